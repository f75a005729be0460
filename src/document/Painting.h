#pragma once

#include "document/WaterMap.h"

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>

namespace kelvarin {

/// Brush sizes the editor offers, in cells.
inline constexpr std::array<int, 5> BrushSizes = {1, 2, 3, 5, 8};

/// True when two cells belong to one region for a fill: the same level code, or both dry (any
/// code of 15 or more, which the editor shows as dry).
constexpr bool cellsAlike(std::uint8_t a, std::uint8_t b) {
    return a == b || (a >= LevelCount && b >= LevelCount);
}

/// What a painting operation paints: on which grid, which code (0 to 14 for a level, NoWater to
/// erase), and whether each painted 128x128 cell at (x, y) also paints the 64x64 cell at
/// (x / 2, y / 2). The last is only meaningful on the 128x128 grid and ignored on the 64x64 one.
struct PaintTarget {
    MapGrid grid = MapGrid::High;
    std::uint8_t code = NoWater;
    bool bothGrids = false;
};

/// What an operation changed: for each grid the smallest rectangle, in picture positions, that
/// holds every cell whose code changed (a null rectangle when none did), so that a view repaints
/// only that.
struct PaintChange {
    QRect high;
    QRect low;

    bool changed() const { return !high.isNull() || !low.isNull(); }
    /// The rectangle of one grid.
    QRect in(MapGrid grid) const { return grid == MapGrid::High ? high : low; }
    /// Takes in what another operation changed, as for the dabs of one stroke.
    PaintChange& operator|=(const PaintChange& other) {
        high |= other.high;
        low |= other.low;
        return *this;
    }
};

// Painting operations. Positions are picture positions of the target grid: x to the right, y
// down, 0 to size - 1, as the picture and the position read-out show them. They paint the code
// over whatever the cells hold (codes 15 to 47 included), never pack, and leave heights alone.
// Parts of a shape outside the grid are clipped; a shape wholly outside paints nothing.

/// Paints every cell of the rectangle with corners a and b, both included, in either order.
PaintChange paintRectangle(WaterMap& map, const PaintTarget& target, QPoint a, QPoint b);

/// Paints every cell of the rectangle `cells` (clipped to the grid) with the code `codeAt(x, y)`
/// gives for it, x and y its picture position. With bothGrids, on the 128x128 grid, each painted
/// cell also paints its 64x64 cell with its code, in the order of columns from the left, each
/// from the top, so that the last of the four painted wins.
PaintChange paintCodes(WaterMap& map, MapGrid grid, bool bothGrids, const QRect& cells,
                       const std::function<std::uint8_t(int x, int y)>& codeAt);

/// Paints a square brush of `size` cells a side at `cell`. An odd square is centred on the cell;
/// an even one has the cell as the upper left of its four central cells, so it reaches
/// size / 2 - 1 cells left and up and size / 2 right and down. Sizes below 1 paint nothing.
PaintChange paintBrush(WaterMap& map, const PaintTarget& target, QPoint cell, int size);

/// Paints the brush at every cell of the straight line from `from` to `to` (both included), so
/// that a stroke whose pointer moved several cells between two events leaves no gaps.
PaintChange paintBrushLine(WaterMap& map, const PaintTarget& target, QPoint from, QPoint to,
                           int size);

/// Paints the region of cells alike to `cell` that are joined to it through edges (not corners).
/// With bothGrids the region is found in the 128x128 grid and every cell of it, changed or not,
/// also paints its 64x64 cell.
PaintChange fillRegion(WaterMap& map, const PaintTarget& target, QPoint cell);

} // namespace kelvarin
