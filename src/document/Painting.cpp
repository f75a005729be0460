#include "document/Painting.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kelvarin {

namespace {

/// The smallest rectangle around the cells added to it, kept as numbers while painting.
class Bounds {
public:
    void add(int x, int y) {
        left_ = std::min(left_, x);
        top_ = std::min(top_, y);
        right_ = std::max(right_, x);
        bottom_ = std::max(bottom_, y);
    }
    QRect rect() const {
        return right_ < left_ ? QRect() : QRect(QPoint(left_, top_), QPoint(right_, bottom_));
    }

private:
    int left_ = INT_MAX;
    int top_ = INT_MAX;
    int right_ = INT_MIN;
    int bottom_ = INT_MIN;
};

/// Paints cells of the target grid, one at a time, and notes what changed.
class Painter {
public:
    Painter(WaterMap& map, const PaintTarget& target)
        : map_(map), code_(target.code), high_(target.grid == MapGrid::High),
          both_(high_ && target.bothGrids) {}

    /// Paints the cell at picture position (x, y) of the target grid, which must lie inside it.
    void paint(int x, int y) { paint(x, y, code_); }
    /// The same with a code of its own for this cell.
    void paint(int x, int y, std::uint8_t code) {
        if (high_) {
            set(map_.cell(MapGrid::High, x, y), code, highBounds_, x, y);
            if (both_) {
                paintLow(x / 2, y / 2, code);
            }
        } else {
            paintLow(x, y, code);
        }
    }

    PaintChange change() const { return {highBounds_.rect(), lowBounds_.rect()}; }

private:
    void paintLow(int x, int y, std::uint8_t code) {
        set(map_.cell(MapGrid::Low, x, y), code, lowBounds_, x, y);
    }
    static void set(std::uint8_t& cell, std::uint8_t code, Bounds& bounds, int x, int y) {
        if (cell != code) {
            cell = code;
            bounds.add(x, y);
        }
    }

    WaterMap& map_;
    std::uint8_t code_;
    bool high_;
    bool both_;
    Bounds highBounds_;
    Bounds lowBounds_;
};

void paintClippedRectangle(Painter& painter, int size, QPoint a, QPoint b) {
    const int left = std::max(0, std::min(a.x(), b.x()));
    const int right = std::min(size - 1, std::max(a.x(), b.x()));
    const int top = std::max(0, std::min(a.y(), b.y()));
    const int bottom = std::min(size - 1, std::max(a.y(), b.y()));
    for (int x = left; x <= right; ++x) {
        for (int y = top; y <= bottom; ++y) {
            painter.paint(x, y);
        }
    }
}

void paintBrushAt(Painter& painter, int gridSide, QPoint cell, int size) {
    if (size < 1) {
        return;
    }
    const QPoint before((size - 1) / 2, (size - 1) / 2);
    const QPoint after(size / 2, size / 2);
    paintClippedRectangle(painter, gridSide, cell - before, cell + after);
}

} // namespace

PaintChange paintRectangle(WaterMap& map, const PaintTarget& target, QPoint a, QPoint b) {
    Painter painter(map, target);
    paintClippedRectangle(painter, gridSize(target.grid), a, b);
    return painter.change();
}

PaintChange paintCodes(WaterMap& map, MapGrid grid, bool bothGrids, const QRect& cells,
                       const std::function<std::uint8_t(int x, int y)>& codeAt) {
    PaintTarget target;
    target.grid = grid;
    target.bothGrids = bothGrids;
    Painter painter(map, target);
    const QRect clipped = cells.intersected(QRect(0, 0, gridSize(grid), gridSize(grid)));
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            painter.paint(x, y, codeAt(x, y));
        }
    }
    return painter.change();
}

PaintChange paintBrush(WaterMap& map, const PaintTarget& target, QPoint cell, int size) {
    Painter painter(map, target);
    paintBrushAt(painter, gridSize(target.grid), cell, size);
    return painter.change();
}

PaintChange paintBrushLine(WaterMap& map, const PaintTarget& target, QPoint from, QPoint to,
                           int size) {
    Painter painter(map, target);
    const int side = gridSize(target.grid);
    // Bresenham's line: every cell the straight line passes, one step per cell of its longer axis.
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1;
    const int sy = from.y() < to.y() ? 1 : -1;
    int error = dx + dy;
    QPoint p = from;
    for (;;) {
        paintBrushAt(painter, side, p, size);
        if (p == to) {
            break;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.rx() += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.ry() += sy;
        }
    }
    return painter.change();
}

PaintChange fillRegion(WaterMap& map, const PaintTarget& target, QPoint cell) {
    const int side = gridSize(target.grid);
    if (cell.x() < 0 || cell.y() < 0 || cell.x() >= side || cell.y() >= side) {
        return {};
    }
    const std::uint8_t seed = map.cell(target.grid, cell.x(), cell.y());

    // A breadth-first walk by picture position (index y * side + x). Each cell is painted when
    // it is first reached; the cells not yet reached still hold their old codes, so the region
    // stays the one alike to the seed whatever code is painted.
    const auto cells = static_cast<std::size_t>(side * side);
    std::vector<std::uint8_t> seen(cells, 0);
    std::vector<int> queue;
    queue.reserve(cells);
    Painter painter(map, target);
    const auto visit = [&](int x, int y) {
        const int index = y * side + x;
        if (!seen[static_cast<std::size_t>(index)] &&
            cellsAlike(map.cell(target.grid, x, y), seed)) {
            seen[static_cast<std::size_t>(index)] = 1;
            queue.push_back(index);
            painter.paint(x, y);
        }
    };
    visit(cell.x(), cell.y());
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const int x = queue[next] % side;
        const int y = queue[next] / side;
        if (x > 0) {
            visit(x - 1, y);
        }
        if (x + 1 < side) {
            visit(x + 1, y);
        }
        if (y > 0) {
            visit(x, y - 1);
        }
        if (y + 1 < side) {
            visit(x, y + 1);
        }
    }
    return painter.change();
}

} // namespace kelvarin
