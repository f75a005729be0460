#pragma once

#include "document/Painting.h"
#include "document/WaterMap.h"

#include <QPoint>
#include <array>
#include <cstdint>

namespace kelvarin {

/// The cells where the game reads the map otherwise than the editor shows it: the 64x64 cells
/// that disagree with their four 128x128 cells (the rule of the file check), and the cells of
/// either grid whose codes 15 to 47 the editor shows as dry but the game reads as water.
///
/// Kept up to date while painting: update() looks again only at the cells an edit changed.
class GameMarks {
public:
    /// Looks at every cell of the map.
    void recompute(const MapData& map);
    /// Looks again at the cells a painting operation changed, and the 64x64 cells they touch.
    /// Returns the 64x64 cells whose disagreement it looked at again (null when none): their
    /// marks cover cells of the 128x128 grid the change may not have touched.
    QRect update(const MapData& map, const PaintChange& change);

    /// Whether the 64x64 cell at picture position `cell` disagrees with its 128x128 cells.
    bool disagrees(QPoint lowCell) const { return disagree_[index(MapGrid::Low, lowCell)] != 0; }
    /// Whether the cell of a grid holds a code from 15 to 47.
    bool hidden(MapGrid grid, QPoint cell) const {
        return grid == MapGrid::High ? hiddenHigh_[index(grid, cell)] != 0
                                     : hiddenLow_[index(grid, cell)] != 0;
    }
    int disagreeingCount() const { return disagreeing_; }
    /// Cells of both grids with codes 15 to 47.
    int hiddenCount() const { return hidden_; }

private:
    static std::size_t index(MapGrid grid, QPoint cell) {
        return static_cast<std::size_t>(cell.y() * gridSize(grid) + cell.x());
    }
    void lookAtDisagreement(const MapData& map, const QRect& lowCells);
    void lookAtHidden(const MapData& map, MapGrid grid, const QRect& cells);

    // One flag per cell, by rows from the top.
    std::array<std::uint8_t, LowCells> disagree_{};
    std::array<std::uint8_t, HighCells> hiddenHigh_{};
    std::array<std::uint8_t, LowCells> hiddenLow_{};
    int disagreeing_ = 0;
    int hidden_ = 0;
};

} // namespace kelvarin
