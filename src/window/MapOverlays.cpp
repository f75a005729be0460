/*
 * Draws the layers the map window lays over its grid, in canvas pixels where a cell is `zoom`
 * pixels square. drawOutline gives the dashed frame that drawFloatingBlock and the selection
 * reuse. drawGameMarks hatches cells from the game marks; it turns cell coordinates of the shown
 * grid into 64x64 cells where needed. drawWorldGrid uses the two world-to-canvas functions to
 * place lines and labels every WorldGridStep world units. Each drawing function saves and restores
 * the painter state it changes, except drawOutline, which leaves its pen and brush set.
 */
#include "window/MapOverlays.h"

#include <QPen>
#include <algorithm>
#include <cmath>

namespace kelvarin {

namespace {

/// The first multiple of the grid step at or after `value`.
int firstStepFrom(int value) {
    // Rounds up, which for negatives is toward zero: -2448 gives ceil(-4.896) = -4, so -2000,
    // while 1000 stays 1000.
    return static_cast<int>(std::ceil(double(value) / WorldGridStep)) * WorldGridStep;
}

} // namespace

void drawOutline(QPainter& painter, const QRect& rect) {
    // A one-pixel pen draws a rectangle one pixel wider and taller than the QRect, so shrinking it
    // keeps the outline inside `rect`.
    const QRect inside = rect.adjusted(0, 0, -1, -1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawRect(inside);
    // White dashes over a solid black line leave alternating white and black segments, which show
    // on both light and dark cells.
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(inside);
}

void drawFloatingBlock(QPainter& painter, const CellBlock& block, QPoint at, int zoom) {
    const QRect area(at, block.size() * zoom);
    painter.save();
    painter.setOpacity(0.75);
    painter.drawImage(area, block.toImage());
    painter.restore();
    drawOutline(painter, area);
}

void drawGameMarks(QPainter& painter, const GameMarks& marks, MapGrid shown, const QRect& cells,
                   int zoom) {
    painter.save();
    painter.setPen(Qt::NoPen);
    const int scale = shown == MapGrid::High ? 2 : 1; // shown cells per 64x64 cell
    // The visible cells in 64x64 coordinates: high cells 10 to 21 give low cells 5 to 10, because
    // each low cell spans two high cells per axis.
    const QRect low(QPoint(cells.left() / scale, cells.top() / scale),
                    QPoint(cells.right() / scale, cells.bottom() / scale));
    const QBrush disagree(DisagreeMark, Qt::BDiagPattern);
    // The frame's width grows with zoom and is never under one pixel: zoom 16 gives 2, zoom 4
    // gives 1.
    const int edge = std::max(1, zoom / 8);
    for (int y = low.top(); y <= low.bottom(); ++y) {
        for (int x = low.left(); x <= low.right(); ++x) {
            if (marks.disagrees({x, y})) {
                const QRect r(x * scale * zoom, y * scale * zoom, scale * zoom, scale * zoom);
                painter.fillRect(r, disagree);
                painter.setPen(QPen(DisagreeMark, edge));
                painter.setBrush(Qt::NoBrush);
                // Insets the frame by half its pen width so that the stroke stays inside r: edge 3
                // insets 1 at the top and left and 2 at the right and bottom.
                painter.drawRect(r.adjusted(edge / 2, edge / 2, -(edge + 1) / 2, -(edge + 1) / 2));
                painter.setPen(Qt::NoPen);
            }
        }
    }
    const QBrush hidden(HiddenMark, Qt::DiagCrossPattern);
    // Hidden cells are tested on the shown grid itself, so this loop uses the unscaled cell range.
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        for (int x = cells.left(); x <= cells.right(); ++x) {
            if (marks.hidden(shown, {x, y})) {
                painter.fillRect(QRect(x * zoom, y * zoom, zoom, zoom), hidden);
            }
        }
    }
    painter.restore();
}

double worldToCanvasX(Game game, double x, int side) {
    const WorldRect world = GameWorld(game).extent();
    // Linear in X: world.left maps to pixel 0 and world.right to `side`.
    return (x - world.left) * side / (world.right - world.left);
}

double worldToCanvasY(Game game, double y, int side) {
    const WorldRect world = GameWorld(game).extent();
    // Y grows upward in the world and downward on the canvas, so world.top maps to pixel 0 and
    // world.bottom to `side`.
    return (world.top - y) * side / (world.top - world.bottom);
}

void drawWorldGrid(QPainter& painter, Game game, int side, const QRect& visible) {
    const WorldRect world = GameWorld(game).extent();
    painter.save();
    painter.setPen(QPen(WorldGridLine, 1));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (int x = firstStepFrom(world.left); x <= world.right; x += WorldGridStep) {
        const int at = static_cast<int>(std::floor(worldToCanvasX(game, x, side)));
        painter.drawLine(at, 0, at, side - 1);
        // The label sits at the top of the visible part rather than at canvas row 0, so it stays
        // in view while the canvas is scrolled.
        painter.drawText(at + 2, visible.top() + metrics.ascent() + 1,
                         QStringLiteral("X %1").arg(x));
    }
    for (int y = firstStepFrom(world.bottom); y <= world.top; y += WorldGridStep) {
        const int at = static_cast<int>(std::floor(worldToCanvasY(game, y, side)));
        painter.drawLine(0, at, side - 1, at);
        painter.drawText(visible.left() + 2, at - 2, QStringLiteral("Y %1").arg(y));
    }
    painter.restore();
}

} // namespace kelvarin
