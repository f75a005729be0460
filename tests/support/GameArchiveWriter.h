#pragma once

// Writes the games' own files for tests and benchmarks: texture dictionaries, IMG archives
// with their directories, list files and whole made-up game folders.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QString>
#include <QtEndian>
#include <cstdint>

namespace gamearchive {

inline void put8(QByteArray& out, quint8 v) {
    out.append(static_cast<char>(v));
}
inline void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
/// `text` in a field of `size` bytes, padded with NUL bytes (cut when longer).
inline void putName(QByteArray& out, const QByteArray& text, int size) {
    out.append(text.left(size));
    out.append(QByteArray(size - qMin<int>(size, text.size()), '\0'));
}

inline constexpr quint32 LibraryId = 0x0800FFFF; // as the PC games write it

inline QByteArray chunk(quint32 type, const QByteArray& body, quint32 libraryId = LibraryId) {
    QByteArray out;
    put32(out, type);
    put32(out, static_cast<quint32>(body.size()));
    put32(out, libraryId);
    return out + body;
}

/// Raster formats and their flags.
enum : quint32 {
    F1555 = 0x100,
    F565 = 0x200,
    F4444 = 0x300,
    FLum8 = 0x400,
    F8888 = 0x500,
    F888 = 0x600,
    F555 = 0xA00,
    FPal8 = 0x2000,
    FPal4 = 0x4000,
    FMipmaps = 0x8000,
};

/// One texture native, field by field.
struct Texture {
    quint32 platform = 8;
    quint32 filter = 0x1102;
    QByteArray name = "radar";
    QByteArray mask;
    quint32 rasterFormat = F8888;
    quint32 hasAlpha = 0;
    quint16 width = 1;
    quint16 height = 1;
    quint8 depth = 32;
    quint8 rasterType = 4;
    quint8 compression = 0;     // 0 none, 1 DXT1, 3 DXT3
    QByteArray palette;         // 1024 bytes (R,G,B,A) for PAL8
    QList<QByteArray> levels;   // the data of each mip level
    int levelCount = -1;        // -1: levels.size()
    qint64 firstLevelSize = -1; // the size stated for level 0; -1: its data's size

    QByteArray nativeBody() const {
        QByteArray s;
        put32(s, platform);
        put32(s, filter);
        putName(s, name, 32);
        putName(s, mask, 32);
        put32(s, rasterFormat);
        put32(s, hasAlpha);
        put16(s, width);
        put16(s, height);
        put8(s, depth);
        put8(s, static_cast<quint8>(levelCount < 0 ? levels.size() : levelCount));
        put8(s, rasterType);
        put8(s, compression);
        s.append(palette);
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const qint64 stated = i == 0 && firstLevelSize >= 0 ? firstLevelSize : levels[i].size();
            put32(s, static_cast<quint32>(stated));
            s.append(levels[i]);
        }
        return chunk(0x15, chunk(0x01, s) + chunk(0x03, {}));
    }
};

/// A texture dictionary holding the textures in order.
inline QByteArray dictionary(const QList<Texture>& textures, quint32 libraryId = LibraryId) {
    QByteArray info;
    put16(info, static_cast<quint16>(textures.size()));
    put16(info, 0);
    QByteArray body = chunk(0x01, info, libraryId);
    for (const Texture& t : textures) {
        body += t.nativeBody();
    }
    body += chunk(0x03, {}, libraryId);
    return chunk(0x16, body, libraryId);
}

/// An uncompressed 8888 texture of the picture (any format; alpha kept).
inline Texture texture8888(const QImage& picture) {
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    Texture t;
    t.rasterFormat = F8888;
    t.hasAlpha = 1;
    t.width = static_cast<quint16>(p.width());
    t.height = static_cast<quint16>(p.height());
    QByteArray data;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb c = p.pixel(x, y);
            put8(data, static_cast<quint8>(qBlue(c)));
            put8(data, static_cast<quint8>(qGreen(c)));
            put8(data, static_cast<quint8>(qRed(c)));
            put8(data, static_cast<quint8>(qAlpha(c)));
        }
    }
    t.levels = {data};
    return t;
}

/// The 565 value of a colour (its top bits).
inline quint16 rgb565(QRgb c) {
    return static_cast<quint16>((qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3);
}

/// A DXT1 texture whose every 4x4 block has the one colour (its 565 value) of the picture's
/// block's top-left pixel. Width and height are multiples of 4.
inline Texture textureDxt1(const QImage& picture) {
    Texture t;
    t.rasterFormat = F565;
    t.depth = 16;
    t.compression = 1;
    t.width = static_cast<quint16>(picture.width());
    t.height = static_cast<quint16>(picture.height());
    QByteArray data;
    for (int by = 0; by < picture.height() / 4; ++by) {
        for (int bx = 0; bx < picture.width() / 4; ++bx) {
            const quint16 c = rgb565(picture.pixel(4 * bx, 4 * by));
            put16(data, c);
            put16(data, 0);
            put32(data, 0); // every pixel colour 0
        }
    }
    t.levels = {data};
    return t;
}

/// One entry of an IMG archive.
struct Entry {
    QByteArray name;
    QByteArray data;
    qint64 sectors = -1; // -1: the sectors the data fills
    qint64 offset = -1;  // in sectors; -1: after the previous entry
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

/// Writes NAME.img and NAME.dir (`dirPath`): each entry's data at its sector, padded to whole
/// sectors of 2048 bytes.
inline void writeImg(const QString& imgPath, const QString& dirPath, const QList<Entry>& entries) {
    QByteArray img;
    QByteArray dir;
    qint64 next = 0;
    for (const Entry& e : entries) {
        const qint64 offset = e.offset >= 0 ? e.offset : next;
        const qint64 filled = (e.data.size() + 2047) / 2048;
        const qint64 sectors = e.sectors >= 0 ? e.sectors : filled;
        if (filled > 0) { // an entry without data may point anywhere
            if (img.size() < (offset + filled) * 2048) {
                img.resize((offset + filled) * 2048, '\0');
            }
            std::copy(e.data.begin(), e.data.end(), img.begin() + offset * 2048);
            next = qMax(next, offset + filled);
        }
        put32(dir, static_cast<quint32>(offset));
        put32(dir, static_cast<quint32>(sectors));
        putName(dir, e.name, 24);
    }
    writeFile(imgPath, img);
    writeFile(dirPath, dir);
}

/// writeImg() with the .dir beside the .img (its extension replaced, in the same case).
inline void writeImg(const QString& imgPath, const QList<Entry>& entries) {
    QString dirPath = imgPath;
    dirPath.chop(3);
    dirPath += imgPath.endsWith(QLatin1String("IMG")) ? QLatin1String("DIR") : QLatin1String("dir");
    writeImg(imgPath, dirPath, entries);
}

/// A solid colour picture.
inline QImage solid(int size, QRgb colour) {
    QImage p(size, size, QImage::Format_ARGB32);
    p.fill(colour);
    return p;
}

/// A colour of its own for each tile, exact in 565 (so DXT1 keeps it).
inline QRgb tileColour(int index) {
    const int r = (index % 8) * 32 + 8;
    const int g = (index / 8) * 32 + 4;
    const int b = 255 - index * 4;
    const QRgb raw = qRgb(r, g, b);
    const quint16 v = rgb565(raw);
    auto e5 = [](int x) { return (x << 3) | (x >> 2); };
    auto e6 = [](int x) { return (x << 2) | (x >> 4); };
    return qRgb(e5(v >> 11), e6((v >> 5) & 63), e5(v & 31));
}

/// The name of radar tile `index` as the games store it.
inline QByteArray tileName(int index) {
    return QByteArray("radar") + QByteArray::number(index).rightJustified(2, '0') + ".txd";
}

/// 64 radar tiles, each a DXT1 texture of `size` x `size` in tileColour(index).
inline QList<Entry> radarTiles(int size) {
    QList<Entry> entries;
    for (int i = 0; i < 64; ++i) {
        entries.append({tileName(i), dictionary({textureDxt1(solid(size, tileColour(i)))})});
    }
    return entries;
}

} // namespace gamearchive
