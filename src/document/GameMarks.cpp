/*
 * Keeps per-cell flags for where the game reads the map otherwise than the editor shows it, with
 * running counts of the set flags. recompute() looks at every cell; update() looks only at a
 * PaintChange's cells and at the 64x64 cells under its changed 128x128 cells, so the counts stay
 * right only while every edit goes through one of the two.
 */
#include "document/GameMarks.h"

#include "document/RawWaterFile.h"

#include <span>

namespace kelvarin {

namespace {

/// Sets a flag and keeps the count of set flags.
void setFlag(std::uint8_t& flag, bool on, int& count) {
    // The count moves only when the flag changes, so it equals the number of set flags and looking
    // at a cell twice does no harm.
    if ((flag != 0) != on) {
        flag = on ? 1 : 0;
        count += on ? 1 : -1;
    }
}

} // namespace

void GameMarks::recompute(const MapData& map) {
    lookAtDisagreement(map, QRect(0, 0, LowSize, LowSize));
    lookAtHidden(map, MapGrid::High, QRect(0, 0, HighSize, HighSize));
    lookAtHidden(map, MapGrid::Low, QRect(0, 0, LowSize, LowSize));
}

QRect GameMarks::update(const MapData& map, const PaintChange& change) {
    QRect low = change.low;
    if (!change.high.isNull()) {
        // Halving both corners gives the 64x64 cells under the rectangle: 128x128 columns 5 to 8
        // lie over 64x64 columns 2 to 4.
        const QRect under(QPoint(change.high.left() / 2, change.high.top() / 2),
                          QPoint(change.high.right() / 2, change.high.bottom() / 2));
        low = low.isNull() ? under : low | under;
        lookAtHidden(map, MapGrid::High, change.high);
    }
    if (!change.low.isNull()) {
        lookAtHidden(map, MapGrid::Low, change.low);
    }
    if (!low.isNull()) {
        lookAtDisagreement(map, low);
    }
    return low;
}

void GameMarks::lookAtDisagreement(const MapData& map, const QRect& lowCells) {
    const QRect cells = lowCells.intersected(QRect(0, 0, LowSize, LowSize));
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        for (int x = cells.left(); x <= cells.right(); ++x) {
            int highWater = 0;
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    // Counts how many of the four 128x128 cells under (x, y) the game reads as
                    // water.
                    highWater += isGameWater(map.cell(MapGrid::High, 2 * x + i, 2 * y + j)) ? 1 : 0;
                }
            }
            const bool off =
                compareWithHigh(map.cell(MapGrid::Low, x, y), highWater) == GridAgreement::Agree;
            setFlag(disagree_[index(MapGrid::Low, {x, y})], !off, disagreeing_);
        }
    }
}

void GameMarks::lookAtHidden(const MapData& map, MapGrid grid, const QRect& area) {
    const int side = gridSize(grid);
    const QRect cells = area.intersected(QRect(0, 0, side, side));
    const std::span<std::uint8_t> flags = grid == MapGrid::High
                                              ? std::span<std::uint8_t>(hiddenHigh_)
                                              : std::span<std::uint8_t>(hiddenLow_);
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        for (int x = cells.left(); x <= cells.right(); ++x) {
            const std::uint8_t code = map.cell(grid, x, y);
            // Both grids add to the one count hidden_.
            setFlag(flags[index(grid, {x, y})], code >= LevelCount && isGameWater(code), hidden_);
        }
    }
}

} // namespace kelvarin
