/*
 * Parses a chunked texture dictionary and decodes its first texture into an ARGB32 image.
 * readFirstTexture checks the outer dictionary chunk and its info struct, then walks the sibling
 * chunks to the first texture native and hands that native's struct to readNative. readNative
 * reads the fixed header and works out how many bytes level 0 needs. It checks those bytes are
 * present, then decodes DXT blocks, 8-bit palette indices or direct pixels. Every access goes
 * through Bytes, whose holds check comes before each read, and every refusal is returned as a
 * TextureRead carrying an error text rather than thrown.
 */
#include "games/TextureDictionary.h"

#include <QtEndian>
#include <array>
#include <cstdint>
#include <optional>

namespace kelvarin {

namespace {

constexpr quint32 ChunkStruct = 0x01;
constexpr quint32 ChunkTextureNative = 0x15;
constexpr quint32 ChunkTextureDictionary = 0x16;
constexpr qsizetype ChunkHeaderSize = 12;
constexpr quint32 PlatformD3D8 = 8;
// Level data starts here, or after the palette for PAL8.
constexpr qsizetype NativeHeaderSize = 88; // platform .. compression
// 256 entries of 4 bytes each, 1024 bytes.
constexpr qsizetype PaletteSize = 256 * 4;

// Raster format: a base pixel format and flags.
constexpr quint32 BaseMask = 0x0F00;
constexpr quint32 Base1555 = 0x0100;
constexpr quint32 Base565 = 0x0200;
constexpr quint32 Base4444 = 0x0300;
constexpr quint32 BaseLum8 = 0x0400;
constexpr quint32 Base8888 = 0x0500;
constexpr quint32 Base888 = 0x0600;
constexpr quint32 Base555 = 0x0A00;
constexpr quint32 FlagPal8 = 0x2000;
constexpr quint32 FlagPal4 = 0x4000;

constexpr quint8 CompressionNone = 0;
constexpr quint8 CompressionDxt1 = 1;
constexpr quint8 CompressionDxt3 = 3;

/// A checked view of a byte range.
class Bytes {
public:
    Bytes(const uchar* data, qsizetype size) : data_(data), size_(size) {}

    qsizetype size() const { return size_; }
    const uchar* data() const { return data_; }
    // Compares n against size_ - offset instead of adding offset + n, so huge values can't
    // overflow. With size 10, holds(8, 2) and holds(10, 0) are true and holds(8, 3) is false.
    bool holds(qsizetype offset, qsizetype n) const {
        return offset >= 0 && n >= 0 && offset <= size_ && n <= size_ - offset;
    }
    /// The bytes from offset, n long; the caller has checked holds(offset, n).
    Bytes sub(qsizetype offset, qsizetype n) const { return Bytes(data_ + offset, n); }
    // These readers don't check bounds; each caller checks holds() for the range first.
    quint8 u8(qsizetype at) const { return data_[at]; }
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(data_ + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(data_ + at); }

private:
    const uchar* data_;
    qsizetype size_;
};

struct Chunk {
    quint32 type = 0;
    Bytes body{nullptr, 0};
    // The offset of the next sibling, which the dictionary walk uses to step from chunk to chunk.
    qsizetype end = 0; // offset after the chunk inside its parent
};

/// The chunk at `offset` of `parent`, or nothing when its header or body doesn't fit.
std::optional<Chunk> chunkAt(const Bytes& parent, qsizetype offset) {
    if (!parent.holds(offset, ChunkHeaderSize)) {
        return std::nullopt;
    }
    // A stated size larger than the bytes left in the parent makes the next check fail, so the
    // chunk is refused rather than read past its end.
    const quint32 size = parent.u32(offset + 4);
    if (!parent.holds(offset + ChunkHeaderSize, size)) {
        return std::nullopt;
    }
    // The type is at +0 and the size at +4; the u32 at +8 is never read.
    return Chunk{parent.u32(offset), parent.sub(offset + ChunkHeaderSize, size),
                 offset + ChunkHeaderSize + qsizetype(size)};
}

TextureRead failed(const QString& why) {
    return TextureRead{QImage(), why};
}

TextureRead cutShort() {
    return failed(QStringLiteral("cut short"));
}

// Copies the top bits into the low ones, so 0 stays 0, 31 becomes 255 and 16 becomes 128 | 4 =
// 132.
int expand5(unsigned v) {
    return static_cast<int>((v << 3) | (v >> 2));
}
// 63 becomes 252 | 3 = 255.
int expand6(unsigned v) {
    return static_cast<int>((v << 2) | (v >> 4));
}
// 15 * 17 = 255 and 8 gives 136.
int expand4(unsigned v) {
    return static_cast<int>(v * 17);
}

// Red is in bits 11-15, green in bits 5-10 and blue in bits 0-4; 0xF800 is pure red.
QRgb from565(quint16 v) {
    return qRgb(expand5(v >> 11), expand6((v >> 5) & 63), expand5(v & 31));
}

/// The colour of one pixel of a base format, from its bytes.
QRgb pixelOf(quint32 base, const uchar* p) {
    switch (base) {
    case Base1555: {
        const quint16 v = qFromLittleEndian<quint16>(p);
        // Bit 15 is the alpha bit: the pixel is either fully opaque or fully transparent.
        return qRgba(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31),
                     (v & 0x8000) ? 255 : 0);
    }
    case Base565:
        return from565(qFromLittleEndian<quint16>(p));
    case Base4444: {
        const quint16 v = qFromLittleEndian<quint16>(p);
        // The alpha is the high nibble, then red, green and blue.
        return qRgba(expand4((v >> 8) & 15), expand4((v >> 4) & 15), expand4(v & 15),
                     expand4(v >> 12));
    }
    case BaseLum8:
        return qRgb(p[0], p[0], p[0]);
    case Base8888:
        // The bytes are stored B, G, R, A.
        return qRgba(p[2], p[1], p[0], p[3]);
    case Base888:
        return qRgb(p[2], p[1], p[0]);
    case Base555: {
        const quint16 v = qFromLittleEndian<quint16>(p);
        return qRgb(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31));
    }
    default:
        // Unreachable from readNative, which refuses bases that bytesPerPixel doesn't know.
        return 0;
    }
}

// A result of 0 marks an unknown base. 888 takes 4 bytes because its fourth byte is unused.
int bytesPerPixel(quint32 base) {
    switch (base) {
    case BaseLum8:
        return 1;
    case Base1555:
    case Base565:
    case Base4444:
    case Base555:
        return 2;
    case Base8888:
    case Base888:
        return 4;
    default:
        return 0;
    }
}

/// Decodes DXT1 (`blockBytes` 8) or DXT3 (16) blocks into the image.
void decodeDxt(const uchar* data, int blockBytes, QImage& image) {
    const int width = image.width();
    const int height = image.height();
    // Rounds up to whole 4 x 4 blocks: a width of 10 gives 3 blocks, and pixels past the width are
    // skipped further down.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const bool explicitAlpha = blockBytes == 16;
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            // Blocks are stored row by row. readNative has already checked that blocksX * blocksY
            // * blockBytes bytes are present.
            const uchar* block = data + (qsizetype(by) * blocksX + bx) * blockBytes;
            // In DXT3 the first 8 bytes hold 16 alphas of 4 bits each, with pixel i at bits 4i to
            // 4i + 3.
            const quint64 alphas = explicitAlpha ? qFromLittleEndian<quint64>(block) : 0;
            const uchar* colour = explicitAlpha ? block + 8 : block;
            const quint16 c0 = qFromLittleEndian<quint16>(colour);
            const quint16 c1 = qFromLittleEndian<quint16>(colour + 2);
            const quint32 codes = qFromLittleEndian<quint32>(colour + 4);
            const QRgb a = from565(c0);
            const QRgb b = from565(c1);
            std::array<QRgb, 4> palette{a, b, 0, 0};
            // When c0 > c1, or always for DXT3, the block uses two blends at thirds. Otherwise it
            // uses the midpoint plus a transparent black.
            if (c0 > c1 || explicitAlpha) {
                palette[2] = qRgb((2 * qRed(a) + qRed(b)) / 3, (2 * qGreen(a) + qGreen(b)) / 3,
                                  (2 * qBlue(a) + qBlue(b)) / 3);
                palette[3] = qRgb((qRed(a) + 2 * qRed(b)) / 3, (qGreen(a) + 2 * qGreen(b)) / 3,
                                  (qBlue(a) + 2 * qBlue(b)) / 3);
            } else {
                palette[2] = qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2,
                                  (qBlue(a) + qBlue(b)) / 2);
                palette[3] = qRgba(0, 0, 0, 0);
            }
            for (int y = 0; y < 4; ++y) {
                const int py = by * 4 + y;
                if (py >= height) {
                    break;
                }
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
                for (int x = 0; x < 4; ++x) {
                    const int px = bx * 4 + x;
                    if (px >= width) {
                        break;
                    }
                    const int i = 4 * y + x;
                    // Each pixel has a 2-bit code: pixel (x 1, y 2) has i = 9 and reads bits
                    // 18-19.
                    QRgb c = palette[(codes >> (2 * i)) & 3];
                    if (explicitAlpha) {
                        // Replaces the palette's alpha with the block's own alpha for this pixel.
                        c = (c & 0x00FFFFFFu) | (quint32(expand4((alphas >> (4 * i)) & 15)) << 24);
                    }
                    row[px] = c;
                }
            }
        }
    }
}

/// Reads the texture native struct of the first texture.
TextureRead readNative(const Bytes& s) {
    // The 88-byte header must be complete before any field is read.
    if (!s.holds(0, NativeHeaderSize)) {
        return cutShort();
    }
    const quint32 platform = s.u32(0);
    if (platform != PlatformD3D8) {
        return failed(QStringLiteral("platform %1 is not Direct3D 8").arg(platform));
    }
    // Platform, filter/addressing, name[32] and mask[32] fill bytes 0-71, so the raster format is
    // at 72, width at 80, height at 82 and compression at 87.
    const quint32 format = s.u32(72);
    const int width = s.u16(80);
    const int height = s.u16(82);
    const quint8 compression = s.u8(87);
    const quint32 base = format & BaseMask;
    if (width == 0 || height == 0) {
        return failed(QStringLiteral("the texture has no pixels (%1x%2)").arg(width).arg(height));
    }
    if (format & FlagPal4) {
        return failed(QStringLiteral("4-bit palettes (raster format 0x%1) are not supported")
                          .arg(format, 4, 16, QLatin1Char('0')));
    }
    const bool pal8 = (format & FlagPal8) != 0;
    qsizetype at = NativeHeaderSize;
    const uchar* palette = nullptr;
    // Kept in 64 bits so that 65535 x 65535 x 4 can't overflow.
    qint64 needed = 0; // bytes level 0 must hold
    if (compression == CompressionDxt1 || compression == CompressionDxt3) {
        if (pal8) {
            return failed(QStringLiteral("raster format 0x%1 with compression %2 is not understood")
                              .arg(format, 4, 16, QLatin1Char('0'))
                              .arg(compression));
        }
        // A 10 x 6 texture has 3 x 2 = 6 blocks: 48 bytes for DXT1 and 96 for DXT3. The base
        // format isn't checked for DXT.
        const qint64 blocks = qint64((width + 3) / 4) * ((height + 3) / 4);
        needed = blocks * (compression == CompressionDxt1 ? 8 : 16);
    } else if (compression != CompressionNone) {
        return failed(QStringLiteral("compression %1 is not understood").arg(compression));
    } else if (bytesPerPixel(base) == 0) {
        return failed(QStringLiteral("raster format 0x%1 is not understood")
                          .arg(format, 4, 16, QLatin1Char('0')));
    } else if (pal8) {
        if (!s.holds(at, PaletteSize)) {
            return cutShort();
        }
        palette = s.data() + at;
        at += PaletteSize;
        needed = qint64(width) * height;
    } else {
        needed = qint64(width) * height * bytesPerPixel(base);
    }

    if (!s.holds(at, 4)) {
        return cutShort();
    }
    const quint32 levelSize = s.u32(at);
    at += 4;
    // Only level 0 is read; later mip levels are ignored.
    if (!s.holds(at, levelSize)) {
        return cutShort();
    }
    // A level larger than needed is accepted, and its extra bytes are ignored.
    if (qint64(levelSize) < needed) {
        return failed(QStringLiteral("level 0 holds %1 bytes, its %2x%3 pixels need %4")
                          .arg(levelSize)
                          .arg(width)
                          .arg(height)
                          .arg(needed));
    }
    const uchar* pixels = s.data() + at;

    QImage image(width, height, QImage::Format_ARGB32);
    // Allocation can fail for sizes up to 65535 x 65535; a null image is reported instead of being
    // written to.
    if (image.isNull()) {
        return failed(QStringLiteral("the texture is too large (%1x%2)").arg(width).arg(height));
    }
    if (compression != CompressionNone) {
        decodeDxt(pixels, compression == CompressionDxt1 ? 8 : 16, image);
        return TextureRead{image, QString()};
    }
    if (pal8) {
        std::array<QRgb, 256> colours{};
        for (int i = 0; i < 256; ++i) {
            const uchar* e = palette + 4 * i;
            // Palette entries are read as R, G, B, A, unlike 8888 pixels. With 888 the palette
            // alpha is forced to 255.
            colours[i] = qRgba(e[0], e[1], e[2], base == Base888 ? 255 : e[3]);
        }
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Rows are packed with no padding, so row y starts at y * width.
            const uchar* in = pixels + qsizetype(y) * width;
            for (int x = 0; x < width; ++x) {
                row[x] = colours[in[x]];
            }
        }
        return TextureRead{image, QString()};
    }
    const int step = bytesPerPixel(base);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* in = pixels + qsizetype(y) * width * step;
        for (int x = 0; x < width; ++x) {
            row[x] = pixelOf(base, in + qsizetype(x) * step);
        }
    }
    return TextureRead{image, QString()};
}

} // namespace

TextureRead readFirstTexture(QByteArrayView bytes) {
    const Bytes file(reinterpret_cast<const uchar*>(bytes.data()), bytes.size());
    // The type can only be read once a full chunk header is present.
    if (!file.holds(0, ChunkHeaderSize)) {
        return cutShort();
    }
    if (file.u32(0) != ChunkTextureDictionary) {
        return failed(QStringLiteral("not a texture dictionary"));
    }
    // Also checks that the dictionary's stated size fits the file.
    const std::optional<Chunk> dictionary = chunkAt(file, 0);
    if (!dictionary) {
        return cutShort();
    }
    const Bytes& d = dictionary->body;
    const std::optional<Chunk> info = chunkAt(d, 0);
    if (!info) {
        return cutShort();
    }
    // The first child must be a struct of at least 4 bytes; only its texture count is used, and a
    // count of 0 is refused.
    if (info->type != ChunkStruct || !info->body.holds(0, 4)) {
        return failed(QStringLiteral("not a texture dictionary"));
    }
    if (info->body.u16(0) == 0) {
        return failed(QStringLiteral("the dictionary holds no texture"));
    }
    // The first texture native; chunks of other types before it are passed over.
    for (qsizetype at = info->end; at < d.size();) {
        const std::optional<Chunk> chunk = chunkAt(d, at);
        if (!chunk) {
            return cutShort();
        }
        if (chunk->type == ChunkTextureNative) {
            // The native's first child must be its struct.
            const std::optional<Chunk> s = chunkAt(chunk->body, 0);
            if (!s) {
                return cutShort();
            }
            if (s->type != ChunkStruct) {
                return failed(QStringLiteral("the texture has no struct"));
            }
            return readNative(s->body);
        }
        at = chunk->end;
    }
    // Reached when the count is non-zero but no texture native chunk follows.
    return failed(QStringLiteral("the dictionary holds no texture"));
}

} // namespace kelvarin
