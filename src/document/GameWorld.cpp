/*
 * Converts between grid cells and game-world rectangles and points, with Vice City's grid moved
 * along X.
 */
#include "document/GameWorld.h"

#include <cmath>

namespace kelvarin {

namespace {

constexpr int WorldHalf = GameWorld::Half;

int shiftOf(Game game) {
    return game == Game::ViceCity ? GameWorld::ViceCityShift : 0;
}

} // namespace

WorldRect GameWorld::extent() const {
    const int shift = shiftOf(game_);
    return {-WorldHalf + shift, WorldHalf + shift, -WorldHalf, WorldHalf};
}

WorldRect GameWorld::rectOf(MapGrid grid, QPoint cell) const {
    const int size = gridSize(grid);
    // Cell side in world units: 4096 / 128 gives 32, so 128x128 cell (0, 0) spans X -2048 to -2016
    // and Y 2016 to 2048 in GTA3; rows count down from the top, hence size - 1 - y.
    const int w = 2 * WorldHalf / size;
    const int shift = shiftOf(game_);
    return {-WorldHalf + w * cell.x() + shift, -WorldHalf + w * (cell.x() + 1) + shift,
            -WorldHalf + w * (size - 1 - cell.y()), -WorldHalf + w * (size - cell.y())};
}

std::optional<QPoint> GameWorld::cellAt(MapGrid grid, double x, double y) const {
    const WorldRect world = extent();
    if (!(x >= world.left && x < world.right && y >= world.bottom && y < world.top)) {
        return std::nullopt;
    }
    const int size = gridSize(grid);
    const double w = 2.0 * WorldHalf / size;
    // extent() already holds the shift, so the same arithmetic serves both games.
    const int column = static_cast<int>(std::floor((x - world.left) / w));
    const int rowFromBottom = static_cast<int>(std::floor((y - world.bottom) / w));
    return QPoint(column, size - 1 - rowFromBottom);
}

} // namespace kelvarin
