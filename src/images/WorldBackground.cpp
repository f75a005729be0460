/*
 * Relates a background picture placed in game-world coordinates to a grid's cells, and reads such
 * pictures with a size limit. WorldPlace gives the picture's world rectangle; backgroundPiece
 * intersects it with a cell rectangle and returns matching source pixels and target cells;
 * placedBackground draws that piece for the whole grid, scaled by the enlarged picture's step.
 * readBackgroundPicture must run limitBackgroundPicture first so an oversized picture is refused
 * or scaled before decoding.
 */
#include "images/WorldBackground.h"

#include "files/Error.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelvarin {

bool WorldPlace::isValid() const {
    // isfinite rejects NaN and infinity, and the strict comparisons reject a rectangle of zero
    // width or height.
    return std::isfinite(west) && std::isfinite(north) && std::isfinite(east) &&
           std::isfinite(south) && east > west && north > south;
}

WorldPlace gridPlace(Game game) {
    const WorldRect e = GameWorld(game).extent();
    // WorldRect's top and bottom are the north and south edges, since world Y grows northward.
    return {double(e.left), double(e.top), double(e.right), double(e.bottom)};
}

WorldPlace radarPlace() {
    return {-2000.0, 2000.0, 2000.0, -2000.0};
}

std::optional<BackgroundPiece> backgroundPiece(QSize pictureSize, const WorldPlace& place,
                                               Game game, MapGrid grid, const QRect& cells) {
    if (pictureSize.isEmpty() || !place.isValid() || cells.isEmpty()) {
        return std::nullopt;
    }
    const WorldRect world = GameWorld(game).extent();
    // World units per cell; cell rows go down while world Y decreases, hence top minus row times
    // unit below.
    const double unit = double(world.right - world.left) / gridSize(grid);
    // The cells' world rectangle, cut to the picture's.
    const double west = std::max(world.left + cells.left() * unit, place.west);
    // QRect's right and bottom are inclusive, so the far edge of the cells is right() + 1 and
    // bottom() + 1.
    const double east = std::min(world.left + (cells.right() + 1) * unit, place.east);
    const double north = std::min(world.top - cells.top() * unit, place.north);
    const double south = std::max(world.top - (cells.bottom() + 1) * unit, place.south);
    // Also false when the rectangles only touch, so no piece of zero area is returned.
    if (!(west < east && south < north)) {
        return std::nullopt;
    }
    // Fractions of the picture first, then pixels: for a picture on the grid's rectangle the
    // fraction of a cell edge is exact (the cells are a power of two of world units).
    const double width = place.east - place.west;
    const double height = place.north - place.south;
    // Each edge becomes a fraction of the placed rectangle, then pixels: a picture 1000 pixels
    // wide placed from west 0 to east 2000 with the cut at 500 gives source x 250.
    const QRectF source(QPointF((west - place.west) / width * pictureSize.width(),
                                (place.north - north) / height * pictureSize.height()),
                        QPointF((east - place.west) / width * pictureSize.width(),
                                (place.north - south) / height * pictureSize.height()));
    // Target edges may be fractions of a cell where the picture's edge crosses a cell.
    const QRectF target(QPointF((west - world.left) / unit, (world.top - north) / unit),
                        QPointF((east - world.left) / unit, (world.top - south) / unit));
    return BackgroundPiece{source, target};
}

void limitBackgroundPicture(QImageReader& reader, QSize fit, const QString& name) {
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Checked before any decoding, so a huge picture costs no memory.
    if (size.width() > MaxBackgroundPictureSide || size.height() > MaxBackgroundPictureSide) {
        throw Error(QStringLiteral("Cannot read the picture %1: it is %2 by %3 pixels, larger than "
                                   "%4 by %4, the largest background this program reads")
                        .arg(name)
                        .arg(size.width())
                        .arg(size.height())
                        .arg(MaxBackgroundPictureSide));
    }
    // boundedTo caps each side on its own, so 4000 by 1000 fitted to 2000 by 2000 becomes 2000 by
    // 1000, changing the aspect ratio; a size the reader can't tell is left unscaled.
    if (size.isValid() && (size.width() > fit.width() || size.height() > fit.height())) {
        reader.setScaledSize(size.boundedTo(fit));
    }
}

QImage readBackgroundPicture(QImageReader& reader, QSize fit, const QString& name) {
    limitBackgroundPicture(reader, fit, name);
    QImage picture = reader.read();
    if (picture.isNull()) {
        throw Error(
            QStringLiteral("Cannot read the picture %1: %2").arg(name, reader.errorString()));
    }
    return picture;
}

QImage placedBackground(const QImage& picture, const WorldPlace& place, Game game, MapGrid grid,
                        int step, int side) {
    QImage out(side, side, QImage::Format_RGB32);
    if (out.isNull()) {
        throw Error(QStringLiteral("Not enough memory for a picture of %1 by %1 pixels").arg(side));
    }
    // White stays wherever the piece doesn't reach, and under any transparency the picture has.
    out.fill(Qt::white);
    const int size = gridSize(grid);
    const std::optional<BackgroundPiece> piece =
        backgroundPiece(picture.size(), place, game, grid, QRect(0, 0, size, size));
    if (piece) {
        const QRectF& t = piece->target;
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Multiplying cells by step lands each cell at pixel (x * step, y * step), the same start
        // the enlarged layer uses with or without grid lines.
        painter.drawImage(QRectF(t.x() * step, t.y() * step, t.width() * step, t.height() * step),
                          picture, piece->source);
    }
    return out;
}

} // namespace kelvarin
