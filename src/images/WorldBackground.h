#pragma once

#include "document/GameWorld.h"

#include <QImage>
#include <QImageReader>
#include <QRectF>
#include <optional>

namespace kelvarin {

/// The rectangle of the game world a background picture covers: the X of its west (left) and
/// east (right) edges and the Y of its north (top) and south (bottom) edges. The picture's top
/// row lies along the north edge, stretched to the rectangle.
struct WorldPlace {
    double west = 0;
    double north = 0;
    double east = 0;
    double south = 0;

    /// True when the edges are finite numbers and enclose an area (east of west, north of
    /// south).
    bool isValid() const;
    friend bool operator==(const WorldPlace&, const WorldPlace&) = default;
};

/// The grid's own rectangle in a game's world: a picture placed there covers the grid exactly.
WorldPlace gridPlace(Game game);

/// Where the games' radar map lies in their world, in both games: X and Y from -2000 to 2000,
/// north at the top of the picture.
WorldPlace radarPlace();

/// The part of a world-placed picture that lies over a rectangle of grid cells.
struct BackgroundPiece {
    QRectF source; ///< in the picture's pixels
    QRectF target; ///< in cells, from the grid's top-left corner
};

/// Which part of a picture of `pictureSize` pixels placed at `place` lies over the `cells` of a
/// grid of the game, and where; nothing when the picture doesn't reach them. A picture on the
/// grid's own rectangle gives, for cells (x, y, w, h), the source x * W/S, y * H/S, w * W/S,
/// h * H/S of a picture of W x H over a grid of S x S.
std::optional<BackgroundPiece> backgroundPiece(QSize pictureSize, const WorldPlace& place,
                                               Game game, MapGrid grid, const QRect& cells);

/// A world-placed picture as a grid picture sees it: `side` x `side` pixels (RGB32) where the
/// cell (x, y) starts at pixel (x * step, y * step); white where the picture doesn't reach or
/// is transparent. Throws Error when the picture can't be allocated.
QImage placedBackground(const QImage& picture, const WorldPlace& place, Game game, MapGrid grid,
                        int step, int side);

/// The largest side, in pixels, of a picture read as a background: larger ones are refused.
inline constexpr int MaxBackgroundPictureSide = 32768;

/// Reads a background picture, scaled down at decode time (QImageReader::setScaledSize) to at
/// most `fit` when it is larger, so that a picture up to MaxBackgroundPictureSide pixels a side
/// loads without holding all its pixels at once (where the format's reader scales while it
/// decodes, as PNG's and JPEG's do). `name` names the picture in the errors it throws: a
/// picture that can't be read, or one larger than the limit (the message says the limit).
QImage readBackgroundPicture(QImageReader& reader, QSize fit, const QString& name);

/// What readBackgroundPicture() does before it reads: turns the picture as its orientation tag
/// says, refuses a picture larger than the limit (throws Error naming it by `name`) and asks the
/// reader to scale one larger than `fit` down.
void limitBackgroundPicture(QImageReader& reader, QSize fit, const QString& name);

} // namespace kelvarin
