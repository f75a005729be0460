#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace kelvarin {

/// The first texture of a texture dictionary, or why it can't be drawn.
struct TextureRead {
    QImage image;  ///< Format_ARGB32, rows top to bottom; null when `error` is set
    QString error; ///< empty when `image` holds the texture
};

/// Reads the first texture of a RenderWare texture dictionary (Direct3D 8 texture natives, the
/// PC format of both games), whatever its name, from its level 0.
///
/// The dictionary is a chunk 0x16 (chunks: u32 type, u32 body size, u32 library id, which is
/// never checked) holding a struct (u16 count, u16 device) and texture natives 0x15. A native's
/// struct holds the platform (8), filter/addressing, name[32], mask[32], the raster format,
/// has-alpha, u16 width and height, depth, mip levels, raster type and compression (0 none,
/// 1 DXT1, 3 DXT3), a palette of 256 RGBA entries for PAL8, then per mip level a u32 size and
/// the pixels. Raster formats: 1555, 565, 4444, LUM8, 8888 (B,G,R,A bytes), 888 (B,G,R,unused),
/// 555, each alone or as the colours of a PAL8 palette (with 888 the palette's alpha is
/// ignored). PAL4 is refused: its layout isn't documented publicly.
///
/// Every size is checked against the bytes present before it is used: a chunk larger than
/// its parent, a level that holds fewer bytes than its pixels need, or anything cut short is
/// refused with an error text, as is another platform or an unknown format. The image is
/// allocated only once its pixels are known to be present, so its size is bounded by the
/// input's (at most 8 pixels per byte, for DXT1).
TextureRead readFirstTexture(QByteArrayView bytes);

} // namespace kelvarin
