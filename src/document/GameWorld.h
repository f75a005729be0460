#pragma once

#include "document/WaterMap.h"

#include <QPoint>
#include <optional>

namespace kelvarin {

/// The game whose world a map belongs to; they place the grid differently on the world's X axis.
enum class Game { Gta3, ViceCity };

/// A rectangle of the game world, in world units: X grows to the east (right), Y to the north
/// (up).
struct WorldRect {
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
    friend bool operator==(const WorldRect&, const WorldRect&) = default;
};

/// Where the water grids lie in a game's world, and the mappings between grid cells and world
/// points.
///
/// Both grids cover the same square of 4096 by 4096 world units, so a cell is 4096 / S units
/// square. Y runs from -2048 at the bottom (the picture's last row) to 2048 at the top. X runs
/// from -2048 at the left to 2048 in GTA3; Vice City adds 400 to X before it looks a cell up, so
/// its grid covers X from -2448 to 1648.
class GameWorld {
public:
    /// Half the side of the square the grids cover.
    static constexpr int Half = 2048;
    /// How far Vice City's grid lies from GTA3's along X.
    static constexpr int ViceCityShift = -400;

    explicit constexpr GameWorld(Game game) : game_(game) {}

    /// The world rectangle the grids cover.
    WorldRect extent() const;
    /// The world rectangle of the cell at picture position `cell` (y counted down from the top)
    /// of a grid.
    WorldRect rectOf(MapGrid grid, QPoint cell) const;
    /// The picture position of the cell of a grid that holds the world point (x, y), or nothing
    /// off the grid. A cell holds its left and bottom edges, not its right and top ones.
    std::optional<QPoint> cellAt(MapGrid grid, double x, double y) const;

private:
    Game game_;
};

} // namespace kelvarin
