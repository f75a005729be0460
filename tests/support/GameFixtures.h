#pragma once

#include "document/WaterMap.h"
#include "support/WaterFileBuilder.h"

#include <limits>

/// Small water files for the analyses of what the game reads.
namespace gamefixtures {

/// A reduced file the editor leaves byte for byte: header 33, the fixed extents, heights 2.5 and
/// 4 for codes 0 and 1, both grids dry but for blocks of level 0 and level 1 that agree.
inline WaterFileBuilder reduced() {
    WaterFileBuilder b;
    b.extents[0] = {-3000.0f, 3000.0f, 3000.0f, -3000.0f};
    for (int r = 1; r < 48; ++r) {
        b.extents[r] = {1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    }
    b.heights[0] = 2.5f;
    b.heights[1] = 4.0f;
    return b;
}

/// Index of the 64x64 cell at picture position (x, y), and of one of its four 128x128 cells
/// (i, j in 0 and 1: right and down).
inline int lowAt(int x, int y) {
    return kelvarin::lowCellOf(x, y);
}
inline int highAt(int x, int y) {
    return kelvarin::highCellOf(x, y);
}
inline int highUnder(int x, int y, int i, int j) {
    return highAt(2 * x + i, 2 * y + j);
}

/// Gives the 64x64 cell at (x, y) and its four 128x128 cells the same code.
inline void setBlock(WaterFileBuilder& b, int x, int y, std::uint8_t code) {
    b.low[lowAt(x, y)] = code;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            b.high[highUnder(x, y, i, j)] = code;
        }
    }
}

/// reduced() with a few blocks of water of both levels.
inline WaterFileBuilder reducedWithWater() {
    WaterFileBuilder b = reduced();
    setBlock(b, 1, 1, 0);
    setBlock(b, 2, 1, 0);
    setBlock(b, 40, 50, 1);
    return b;
}

inline float nan() {
    return std::numeric_limits<float>::quiet_NaN();
}

/// Codes 0 to 15 with 16 different heights in blocks along the top row, so code 15 stays dry
/// in the editor; code 20 has the height of code 3, which an open turns into level 3.
inline WaterFileBuilder codes15to47() {
    WaterFileBuilder b = reduced();
    for (int c = 0; c <= 15; ++c) {
        b.heights[c] = 1.0f + static_cast<float>(c);
        setBlock(b, c, 0, static_cast<std::uint8_t>(c));
    }
    b.heights[20] = b.heights[3];
    setBlock(b, 20, 0, 20);
    return b;
}

/// All that the game reads and the editor doesn't show, in one file: codes15to47(), a NaN at stored
/// height 30 that no cell names, a 64x64 water cell over four dry 128x128 cells at (3, 4) and a dry
/// one over four water cells at (10, 20).
inline WaterFileBuilder gameOddities() {
    WaterFileBuilder b = codes15to47();
    b.heights[30] = nan();
    b.low[lowAt(3, 4)] = 1;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            b.high[highUnder(10, 20, i, j)] = 0;
        }
    }
    return b;
}

inline QByteArray demoMap() {
    const QByteArray bytes = readAll(QStringLiteral(KELVARIN_FIXTURES_DIR "/demo-waterpro.dat"));
    if (bytes.isEmpty()) {
        qFatal("cannot read the demo map");
    }
    return bytes;
}

} // namespace gamefixtures
