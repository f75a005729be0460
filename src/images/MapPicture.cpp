/*
 * Builds the indexed map pictures that show a grid's cell codes, and enlarges them for looking at.
 * MapPalette is built once and shared by every picture; makeMapPicture gives an all-white picture,
 * renderCells writes codes into any rectangle of it, and renderGrid combines the two for the whole
 * grid. styledMapPicture takes such a picture, spreads each pixel over a square of `scale` pixels
 * with optional line rows and columns, and then either returns that indexed layer or paints it
 * over a background, stretched or placed in the world through placedBackground.
 */
#include "images/MapPicture.h"

#include "files/Error.h"

#include <QPainter>
#include <cstring>
#include <stdexcept>

namespace kelvarin {

const QList<QRgb>& MapPalette() {
    // A function-local static, so the table is built on the first call only and every later caller
    // gets the same list; index k is the colour of level code k.
    static const QList<QRgb> palette = [] {
        QList<QRgb> p;
        for (const auto& c : LevelColorsRgb) {
            p.append(qRgb(c[0], c[1], c[2]));
        }
        return p;
    }();
    return palette;
}

QImage makeMapPicture(int size) {
    QImage picture(size, size, QImage::Format_Indexed8);
    picture.setColorTable(MapPalette());
    // Index 15 is white, the colour of dry land, so a fresh picture shows a dry grid.
    picture.fill(15);
    return picture;
}

QImage styledMapPicture(const QImage& mapPicture, const PictureStyle& style,
                        const std::optional<WorldPlacement>& placement) {
    // All three checks run before any allocation, so bad input throws without building anything.
    if (style.scale < 1 || style.scale > 64) {
        throw std::invalid_argument("scale out of 1 to 64");
    }
    if (style.opacity < 0 || style.opacity > 100) {
        throw std::invalid_argument("opacity out of 0 to 100");
    }
    if (mapPicture.format() != QImage::Format_Indexed8 ||
        mapPicture.width() != mapPicture.height()) {
        throw std::invalid_argument("not a map picture");
    }
    const int cells = mapPicture.width();
    const int line = style.gridLines ? 1 : 0;
    const int step = style.scale + line;
    // No line follows the last cell, hence the minus one: with 64 cells, scale 4 and lines, step
    // is 5 and side is 64 * 5 - 1 = 319; without lines it is 256.
    const int side = cells * step - line;
    constexpr uchar lineIndex = 16;

    QImage layer(side, side, QImage::Format_Indexed8);
    if (layer.isNull()) {
        throw Error(QStringLiteral("Not enough memory for a picture of %1 by %1 pixels").arg(side));
    }
    QList<QRgb> colors = MapPalette();
    if (!style.background.isNull()) {
        // Over a background the dry index becomes fully transparent so the background shows
        // through land; the line colour is then appended as index 16.
        colors[15] = qRgba(0, 0, 0, 0);
    }
    colors.append(GridLineColor);
    layer.setColorTable(colors);

    for (int y = 0; y < side; ++y) {
        uchar* out = layer.scanLine(y);
        // A row is a line row when y % step equals scale: with scale 4 these are rows 4, 9, 14 and
        // so on. Any other row copies source row y / step, so row 7 copies row 1.
        if (line && y % step == style.scale) {
            std::memset(out, lineIndex, static_cast<std::size_t>(side));
            continue;
        }
        const uchar* in = mapPicture.constScanLine(y / step);
        for (int x = 0; x < cells; ++x) {
            std::memset(out + x * step, in[x], static_cast<std::size_t>(style.scale));
            // The skipped last column keeps the row exactly `side` pixels wide.
            if (line && x + 1 < cells) {
                out[x * step + style.scale] = lineIndex;
            }
        }
    }
    if (style.background.isNull()) {
        return layer;
    }

    // Only an unplaced background with alpha keeps alpha; placedBackground always gives RGB32.
    const QImage::Format format = style.background.hasAlphaChannel() && !placement
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    QImage picture =
        placement ? placedBackground(style.background, placement->place, placement->game,
                                     mapPicture.width() == HighSize ? MapGrid::High : MapGrid::Low,
                                     step, side)
                  : style.background.convertToFormat(format).scaled(
                        side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (picture.isNull()) {
        throw Error(QStringLiteral("Not enough memory for a picture of %1 by %1 pixels").arg(side));
    }
    QPainter painter(&picture);
    // The opacity applies to the whole layer, water and lines alike; transparent dry pixels leave
    // the background unchanged.
    painter.setOpacity(style.opacity / 100.0);
    painter.drawImage(0, 0, layer);
    painter.end();
    return picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
}

void renderCells(const WaterMap& map, MapGrid grid, const QRect& cells, QImage& picture) {
    const int size = gridSize(grid);
    if (picture.format() != QImage::Format_Indexed8 || picture.size() != QSize(size, size)) {
        throw std::invalid_argument("not a picture of the grid");
    }
    // Clipping to the grid means cells partly outside are drawn only where they overlap, and a
    // rectangle wholly outside changes nothing.
    const QRect area = cells.intersected(QRect(0, 0, size, size));
    if (area.isEmpty()) {
        return;
    }
    const std::uint8_t* codes = grid == MapGrid::High ? map.HighRes.data() : map.LowRes.data();
    // Cell (x, y) is stored at x * size + size - 1 - y: a picture row is a column of the grid.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar* out = picture.scanLine(y);
        // Column offset size - 1 - y, then x * size per pixel: with size 64, y = 0 and x = 2 the
        // code read is at 2 * 64 + 63 = 191.
        const std::uint8_t* column = codes + (size - 1 - y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const std::uint8_t code = column[static_cast<std::ptrdiff_t>(x) * size];
            // Codes at LevelCount or above share the white dry index, so out-of-range codes can
            // never index past the palette.
            out[x] = code < LevelCount ? code : std::uint8_t(LevelCount);
        }
    }
}

QImage renderGrid(const WaterMap& map, MapGrid grid) {
    QImage picture = makeMapPicture(gridSize(grid));
    renderCells(map, grid, picture.rect(), picture);
    return picture;
}

QImage renderHighRes(const WaterMap& map) {
    return renderGrid(map, MapGrid::High);
}

QImage renderLowRes(const WaterMap& map) {
    return renderGrid(map, MapGrid::Low);
}

} // namespace kelvarin
