#pragma once

#include "document/WaterMap.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>

namespace kelvarin {

/// A water file as the game reads it: every field exactly as stored, nothing reduced or
/// renumbered. The game reads a cell with a code below 48 as water at the stored height of that
/// code, and codes 48 to 255 as dry; the editor draws the line at 15 instead.
struct RawWaterFile {
    std::uint32_t HeaderWord = 0;
    std::array<float, StoredHeights> Heights{};
    std::array<LevelExtent, StoredHeights> Extents{};
    std::array<std::uint8_t, LowCells> LowRes{};
    std::array<std::uint8_t, HighCells> HighRes{};
};

/// Reads the layout of a water file. Throws Error naming `path` when the bytes are shorter than
/// the layout.
RawWaterFile readRawWaterFile(const QByteArray& bytes, const QString& path);

/// True when the game reads this code as water (codes 0 to 47).
constexpr bool isGameWater(std::uint8_t code) {
    return code < StoredHeights;
}

/// How a 64x64 cell stands to its four 128x128 cells in what the game reads as water. They
/// disagree only when all four say the opposite of it: a coast where some of the four hold water
/// agrees with either, as the editor's own derived 64x64 grid takes one of the four.
enum class GridAgreement { Agree, LowWaterOverDryHigh, LowDryOverHighWater };
constexpr GridAgreement compareWithHigh(std::uint8_t lowCode, int highWaterCells) {
    const bool lowWater = isGameWater(lowCode);
    if (lowWater && highWaterCells == 0) {
        return GridAgreement::LowWaterOverDryHigh;
    }
    if (!lowWater && highWaterCells == 4) {
        return GridAgreement::LowDryOverHighWater;
    }
    return GridAgreement::Agree;
}

/// {"x": x, "y": y}
QJsonObject positionJson(PicturePosition p);

/// Calls f(cellIndex, position) for every cell of an S by S grid in reading order of its
/// picture: rows from the top, each row from the left.
template <typename F> void forEachCellByRows(MapGrid grid, F&& f) {
    const int size = gridSize(grid);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            f(cellIndex(grid, x, y), PicturePosition{x, y});
        }
    }
}

/// A stored height for a report: its shortest text and its bits, "2.5 (40200000)".
QString heightReportText(float height);
/// {"value": the height as a JSON number or null, "bits": "40200000"}
QJsonObject heightReportJson(float height);

/// How many cells of a list a report names one by one before it only counts them.
inline constexpr int FirstFewCells = 5;

/// True when two extents records hold the same 16 bytes.
bool sameBits(const LevelExtent& a, const LevelExtent& b);

} // namespace kelvarin
