#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

namespace kelvarin {

/// The bytes of a 4-bit indexed PNG file for a map picture: the same 16-entry colour table and
/// the same pixel indices as the BMP export holds, rows top-down as PNG stores them.
/// `picture` is a map picture as encodeBmp4 takes it: Format_Indexed8, a colour table of 16
/// entries, every index below 16.
QByteArray encodePng4(const QImage& picture);

/// Whether `start` (the first bytes of a file) begins with the PNG signature.
bool looksLikePng(const QByteArray& start);

/// Reads a PNG picture for an import, as readBmpForImport reads a BMP one: an S by S image
/// (Format_RGB32) of the top-left S by S pixels, cut or padded with white, each pixel the
/// MapPalette colour nearest to its own. A picture that can't be decoded throws Error
/// "PNG image is not valid" with the decoder's reason.
QImage readPngForImport(QIODevice& device, int size);

} // namespace kelvarin
