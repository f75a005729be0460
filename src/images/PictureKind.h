#pragma once

#include <QString>

namespace kelvarin {

/// What kind of picture a file is: a BMP, another picture, or none.
enum class PictureKind { None, Bmp, Other };

/// The kind of picture a file is, from its name (.bmp, .png, .jpg, .jpeg, .gif) or its first
/// bytes (the marks of BMP, PNG, JPEG, GIF, TIFF and WebP files). Only a regular file is read.
PictureKind pictureKind(const QString& path);

} // namespace kelvarin
