#pragma once

#include "document/WaterMap.h"

#include <array>
#include <cstddef>

namespace kelvarin {

/// The sections of the water file, in file order, then the bytes past its end.
enum class FileSection { Header, Heights, Extents, LowRes, HighRes, Trailing };
inline constexpr int FileSectionCount = 6;

/// One section of the water file: its name and the bytes it takes.
struct WaterSection {
    const char* name;
    int offset;
    int size;

    constexpr int end() const { return offset + size; }
};

/// The water file's fixed layout, all little-endian and without signature or checksum: a 32-bit
/// header word, 48 stored heights (32-bit floats), the extents block of 48 records of four
/// floats, then the 64 by 64 and the 128 by 128 grid of level codes, one byte per cell in cell
/// index order. Every reader and writer of the file takes its places from here.
inline constexpr std::array<WaterSection, 5> WaterLayout = {{
    {"header", 0, 4},
    {"heights", 4, StoredHeights * 4},
    {"extents", 196, StoredHeights * 16},
    {"lowRes", 964, LowCells},
    {"highRes", 5060, HighCells},
}};

/// The size of a water file; bytes past it are ignored by the game and by the editor.
inline constexpr int WaterFileSize = 21444;

/// The place of one section of the layout (not Trailing).
constexpr const WaterSection& sectionOf(FileSection section) {
    return WaterLayout[static_cast<std::size_t>(section)];
}

static_assert(WaterLayout.front().offset == 0);
static_assert(WaterLayout[1].offset == WaterLayout[0].end() &&
              WaterLayout[2].offset == WaterLayout[1].end() &&
              WaterLayout[3].offset == WaterLayout[2].end() &&
              WaterLayout[4].offset == WaterLayout[3].end());
static_assert(WaterLayout.back().end() == WaterFileSize);
static_assert(WaterLayout.size() + 1 == FileSectionCount);

} // namespace kelvarin
