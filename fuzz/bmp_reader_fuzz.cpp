// Fuzz target of the picture import's BMP reader.
//
// Feeds the bytes through a QBuffer at both import sizes. A refused picture must be refused
// with the reader's own error; an accepted one must come back as an S by S RGB image, and the
// 64 by 64 read must be the top-left corner of the 128 by 128 read, since both keep the
// picture's top-left pixels. The same bytes are then read through the file-path entry the
// import uses, from a file, which must give the same result as the buffer.

#include "files/Error.h"
#include "images/BmpReader.h"

#include "FuzzCheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using fuzzcheck::fail;

namespace {

std::optional<QImage> read(const QByteArray& bytes, int size, const QString& path = {}) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        fail("cannot open the buffer");
    }
    try {
        QImage image = path.isEmpty() ? kelvarin::readBmpForImport(buffer, size)
                                      : kelvarin::readBmpForImport(path, size);
        if (image.size() != QSize(size, size) || image.format() != QImage::Format_RGB32) {
            fail("wrong result shape");
        }
        return image;
    } catch (const kelvarin::Error& e) {
        const QString& m = e.message();
        if (m != QLatin1String("Bitmap image is not valid") &&
            m != QLatin1String("Stream read error")) {
            fail("unexpected message", m);
        }
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QImage> large = read(bytes, 128);
    const std::optional<QImage> small = read(bytes, 64);
    if (large.has_value() != small.has_value()) {
        fail("read at one size only");
    }
    if (large && large->copy(0, 0, 64, 64) != *small) {
        fail("64 by 64 read is not the corner of the 128 by 128 read");
    }

    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        fail("cannot write the picture file");
    }
    file.close();
    if (read(bytes, 128, path) != large) {
        fail("the file-path read differs from the buffer read");
    }
    return 0;
}
