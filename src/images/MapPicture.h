#pragma once

#include "document/WaterMap.h"
#include "images/WorldBackground.h"

#include <QImage>
#include <QList>
#include <QRgb>

namespace kelvarin {

/// The colour table of the map pictures and of exported BMP files: LevelColors in order,
/// index 0 (black) to 15 (white).
const QList<QRgb>& MapPalette();

/// A new map picture of S by S pixels: Format_Indexed8 with MapPalette, every pixel white (15).
QImage makeMapPicture(int size);

/// Draws a grid as its map picture: the pixel of cell i holds the cell's code when it is below
/// 15 and 15 (white) otherwise. One renderer serves the window, the exports and the CLI.
QImage renderHighRes(const WaterMap& map);
QImage renderLowRes(const WaterMap& map);
QImage renderGrid(const WaterMap& map, MapGrid grid);

/// Draws the cells of `cells` (picture positions, clipped to the grid) of a grid into its map
/// picture, as the whole-picture renders above draw them: they are this over the whole grid.
/// A painting step redraws only what it changed with it. `picture` must be the grid's size.
void renderCells(const WaterMap& map, MapGrid grid, const QRect& cells, QImage& picture);

/// How a map picture is enlarged for looking at: each cell a square of `scale` pixels, lines
/// between the cells if asked, and optionally a background picture under the water.
struct PictureStyle {
    int scale = 4;          ///< pixels per cell side, 1 to 64
    bool gridLines = false; ///< a 1-pixel line of GridLineColor between neighbouring cells
    QImage background;      ///< none when null; else stretched to the whole picture
    int opacity = 100;      ///< of the water layer over the background, 0 to 100 percent
};

/// Where a background lies in a game's world, when it is not stretched to the grid.
struct WorldPlacement {
    WorldPlace place;
    Game game = Game::Gta3; ///< the game whose world the grid lies in
};

/// The colour of the lines between cells.
inline constexpr QRgb GridLineColor = qRgb(160, 160, 160);

/// Enlarges a map picture made by renderHighRes or renderLowRes. Without a background the result
/// is an indexed picture: MapPalette and GridLineColor as entry 16, dry land white. Over a
/// background, dry cells are transparent so that the background shows through the land, and
/// the water cells and lines are drawn over it at the given opacity; the result is RGB (ARGB
/// when the background has an alpha channel). The picture is S * scale pixels wide, plus S - 1
/// with grid lines, so every cell keeps its scale by scale pixels. Throws std::invalid_argument
/// for a scale or an opacity out of range, and Error when the picture can't be allocated.
/// With a `placement`, the background is drawn at its place in the game's world
/// (placedBackground()), white where it doesn't reach, and the result is RGB.
QImage styledMapPicture(const QImage& mapPicture, const PictureStyle& style,
                        const std::optional<WorldPlacement>& placement = std::nullopt);

} // namespace kelvarin
