/*
 * Writes a map picture as a 4-bit palette PNG by hand and reads a PNG for an import. The writer
 * builds the signature and then the IHDR, PLTE, IDAT and IEND chunks in that order, each framed by
 * appendChunk with its length and CRC. The reader decodes through QImageReader and snaps every
 * pixel to the nearest map colour on an S by S canvas.
 */
#include "images/PngPicture.h"

#include "files/Error.h"
#include "images/BmpReader.h"

#include <QImageReader>
#include <QtEndian>
#include <array>

namespace kelvarin {

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// The CRC-32 of PNG chunks (ISO 3309, reflected polynomial 0xEDB88320).
quint32 crc32(const QByteArray& bytes) {
    // Built once on first use; entry n is the result of eight shift-and-xor steps on byte n alone,
    // so the main loop handles a whole byte per lookup.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end are both part of the PNG CRC; leaving either
    // out gives checksums readers reject.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        c = table[(c ^ static_cast<quint8>(byte)) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// One chunk: length, type, data, and the CRC of type and data.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    appendBigEndian(out, static_cast<quint32>(data.size()));
    // The CRC covers type and data but not the length written before them.
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    appendBigEndian(out, crc32(typed));
}

} // namespace

QByteArray encodePng4(const QImage& picture) {
    const int width = picture.width();
    const int height = picture.height();
    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(width));
    appendBigEndian(header, static_cast<quint32>(height));
    // Bit depth 4, colour type 3 (palette), deflate, adaptive filtering, no interlace.
    header.append("\x04\x03\x00\x00\x00", 5);

    QByteArray palette;
    // Alpha is dropped: PLTE holds three bytes per colour-table entry, so 16 entries give 48
    // bytes.
    for (const QRgb colour : picture.colorTable()) {
        palette.append(static_cast<char>(qRed(colour)));
        palette.append(static_cast<char>(qGreen(colour)));
        palette.append(static_cast<char>(qBlue(colour)));
    }

    // Each row: filter type 0 (none), then two pixels a byte, the left one in the high nibble.
    const int rowBytes = (width + 1) / 2;
    QByteArray rows;
    rows.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* line = picture.constScanLine(y);
        rows.append('\0');
        for (int x = 0; x < width; x += 2) {
            // Masking keeps each index within 0 to 15 so two always share one byte.
            const int left = line[x] & 0x0F;
            const int right = x + 1 < width ? line[x + 1] & 0x0F : 0;
            rows.append(static_cast<char>((left << 4) | right));
        }
    }
    // qCompress puts the uncompressed length in front of the zlib stream; PNG wants the stream.
    const QByteArray compressed = qCompress(rows, 9).mid(4);

    QByteArray png = pngSignature;
    appendChunk(png, "IHDR", header);
    appendChunk(png, "PLTE", palette);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

bool looksLikePng(const QByteArray& start) {
    return start.startsWith(pngSignature);
}

QImage readPngForImport(QIODevice& device, int size) {
    // The format is forced to PNG rather than guessed from the device.
    QImageReader reader(&device, "png");
    const QImage read = reader.read();
    if (read.isNull()) {
        throw Error(QStringLiteral("PNG image is not valid")).withReason(reader.errorString());
    }
    // RGB32 lets each scanline be read as QRgb values below.
    const QImage rgb = read.convertToFormat(QImage::Format_RGB32);
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Bounding both loops by size crops a larger image and leaves the white fill where a smaller
    // one ends.
    for (int y = 0; y < std::min(size, rgb.height()); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < std::min(size, rgb.width()); ++x) {
            to[x] = nearestMapColour(from[x]);
        }
    }
    return picture;
}

} // namespace kelvarin
