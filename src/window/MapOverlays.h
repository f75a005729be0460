#pragma once

#include "document/CellBlock.h"
#include "document/GameMarks.h"
#include "document/GameWorld.h"

#include <QColor>
#include <QPainter>
#include <QRect>

namespace kelvarin {

// What the map window draws over the grid: the selection, a floating block, the game's view of
// the grids and the world grid. Rectangles are canvas pixels unless named cells; `zoom` is the
// side of a cell in canvas pixels.

/// The colour that marks 64x64 cells disagreeing with their 128x128 cells.
inline const QColor DisagreeMark(255, 128, 0);
/// The colour that marks cells with codes 15 to 47.
inline const QColor HiddenMark(0, 90, 200);
/// The colour of the world grid's lines.
inline const QColor WorldGridLine(255, 0, 128);
/// World units between two lines of the world grid.
inline constexpr int WorldGridStep = 500;

/// A dashed black and white outline just inside a canvas rectangle.
void drawOutline(QPainter& painter, const QRect& rect);

/// The block's cells with their corner at canvas pixel `at`, water in the level colours and dry
/// cells white, half transparent, outlined.
void drawFloatingBlock(QPainter& painter, const CellBlock& block, QPoint at, int zoom);

/// Marks on the cells of `cells` of the shown grid: the 64x64 cells that disagree (on the
/// 128x128 grid, the four cells over each), and the cells of the shown grid with codes 15 to 47.
void drawGameMarks(QPainter& painter, const GameMarks& marks, MapGrid shown, const QRect& cells,
                   int zoom);

/// Lines every 500 world units of the game over a canvas of `side` pixels, with their X or Y
/// written along the top and left edges of `visible`.
void drawWorldGrid(QPainter& painter, Game game, int side, const QRect& visible);

/// The canvas pixel (from the left or from the top) of world X or Y on a canvas of `side` pixels.
double worldToCanvasX(Game game, double x, int side);
double worldToCanvasY(Game game, double y, int side);

} // namespace kelvarin
