/*
 * Classifies a file as a BMP, another picture or no picture, from its lowercased suffix and the
 * marks in its first twelve bytes.
 */
#include "images/PictureKind.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace kelvarin {

PictureKind pictureKind(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    QByteArray head;
    if (info.isFile()) { // only a regular file is read: a FIFO or a device could block
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Twelve bytes reach the WEBP mark at offsets 8 to 11; a file that can't be opened
            // leaves `head` empty, so only the suffix decides.
            head = file.read(12);
        }
    }
    // BMP is tested first, so a .bmp name wins over any other mark.
    if (suffix == QLatin1String("bmp") || head.startsWith("BM")) {
        return PictureKind::Bmp;
    }
    const bool named = suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
                       suffix == QLatin1String("jpeg") || suffix == QLatin1String("gif");
    const bool riff = head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    const bool marked = head.startsWith("\x89PNG\r\n\x1a\n") || head.startsWith("\xff\xd8\xff") ||
                        head.startsWith("GIF87a") || head.startsWith("GIF89a") ||
                        head.startsWith(QByteArray("II*\0", 4)) ||
                        head.startsWith(QByteArray("MM\0*", 4)) || riff;
    return named || marked ? PictureKind::Other : PictureKind::None;
}

} // namespace kelvarin
