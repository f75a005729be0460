#pragma once

#include "document/Painting.h"
#include "document/WaterMap.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvarin {

/// A rectangle of level codes taken from one grid, as the clipboard and a floating block hold
/// it: the codes exactly as the cells held them (codes 15 to 47 included).
class CellBlock {
public:
    CellBlock() = default;

    /// The codes of the cells of `cells` (clipped to the grid); an empty block when nothing of
    /// the rectangle lies on the grid.
    static CellBlock copy(const MapData& map, MapGrid grid, const QRect& cells);

    bool isEmpty() const { return codes_.empty(); }
    QSize size() const { return {width_, height_}; }
    /// The grid the codes came from.
    MapGrid grid() const { return grid_; }
    /// The code at (x, y) of the block, 0 <= x < width, 0 <= y < height.
    std::uint8_t at(int x, int y) const { return codes_[static_cast<std::size_t>(y * width_ + x)]; }

    /// The block as the clipboard carries it between editors: a tag, the grid, the size and the
    /// codes by rows.
    QByteArray toBytes() const;
    /// The block of toBytes(), or nothing when the bytes are not one (wrong tag, size or length).
    static std::optional<CellBlock> fromBytes(const QByteArray& bytes);
    /// One pixel per cell in the map colours, dry cells white, for other programs.
    QImage toImage() const;

    friend bool operator==(const CellBlock&, const CellBlock&) = default;

private:
    MapGrid grid_ = MapGrid::High;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> codes_; ///< by rows from the top, each from the left
};

// Edits of a rectangle of cells of one grid. Each returns what it changed; with bothGrids, on
// the 128x128 grid, the 64x64 cells under the painted 128x128 cells follow as painting paints
// them.

/// Makes the cells of `cells` (clipped to the grid) dry.
PaintChange clearCells(WaterMap& map, MapGrid grid, const QRect& cells, bool bothGrids);

/// Paints the block's codes with its upper left cell at `topLeft`; the parts off the grid are
/// left out.
PaintChange pasteBlock(WaterMap& map, MapGrid grid, const CellBlock& block, QPoint topLeft,
                       bool bothGrids);

/// Moves the codes of `cells` by `offset`: the cells left behind become dry, the cells moved
/// onto take the moved codes, and what is moved off the grid is lost.
PaintChange moveCells(WaterMap& map, MapGrid grid, const QRect& cells, QPoint offset,
                      bool bothGrids);

} // namespace kelvarin
