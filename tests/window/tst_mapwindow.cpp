// The map window on the offscreen platform, driven by mouse, wheel and key events, with a host
// that stands in for the main window.
#include "FakePrompts.h"
#include "MapCanvasDriver.h"
#include "WindowFixture.h"
#include "support/WaterFileBuilder.h"
#include "window/MapWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <tuple>

using namespace kelvarin;

namespace {

/// The main window as the map window sees it: a selected row, the picks it was asked for, the
/// steps it was told of, and the one history.
class FakeHost : public MapEditHost {
public:
    // The level the window paints with: paintLevel returns it and chooseLevel overwrites it. Tests
    // set it before a stroke, and set -1 to have no level at all, which leaves every tool except
    // Erase without effect.
    int selected = 0;
    // Returned by decimalSeparator; the status bar writes depths with it, so ',' turns level 1's
    // height 2.5 into "Depth 2,5".
    QChar separator = QLatin1Char('.');
    // Each pickLevel call is appended as (x, y, grid) in call order, so a test can compare the
    // whole sequence of Pick clicks at once.
    QList<std::tuple<int, int, MapGrid>> picks;
    // One step name per mapEdited call, such as "Paint", "Fill" or "Move"; it stays empty while a
    // stroke is still held, which lets tests tell a finished step from one in progress.
    QStringList edited;
    QStringList dropped;
    // Counts mapPainting calls; it already rises on a brush press, before any release, so tests
    // can see changes reported during a stroke.
    int paintings = 0;
    // The one history: the window records its steps here through history(), and tests undo and
    // redo through the same object, so both sides see the same steps.
    MapHistory steps;

    int paintLevel() const override { return selected; }
    void chooseLevel(int level) override { selected = level; }
    void pickLevel(int x, int y, MapGrid grid) override { picks.append({x, y, grid}); }
    // Returns the member itself and not a copy, so steps the window pushes are the ones stepCount,
    // undo and redo then work on.
    MapHistory& history() override { return steps; }
    void mapPainting(const PaintChange&) override { ++paintings; }
    void mapEdited(const QString& stepName) override { edited << stepName; }
    void openDroppedFile(const QString& path) override { dropped << path; }
    QChar decimalSeparator() const override { return separator; }
};

/// The picture positions of the cells of one grid whose code differs between two maps.
QList<QPoint> changedCells(const MapState& before, const WaterMap& after, MapGrid grid) {
    // Only the grid named by `grid` is compared; a change on the other grid needs a second call,
    // which is how tests check high and low changes apart.
    QList<QPoint> cells;
    const int size = gridSize(grid);
    // Rows outer, columns inner: the cells come out in reading order, the same order cellsOf
    // gives, so the two lists can be compared directly with QCOMPARE.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // highCellOf and lowCellOf turn a picture position into the index of the code array,
            // so `before` and `after` are compared cell by cell at the same position.
            const bool differs =
                grid == MapGrid::High
                    ? before.HighRes[highCellOf(x, y)] != after.HighRes[highCellOf(x, y)]
                    : before.LowRes[lowCellOf(x, y)] != after.LowRes[lowCellOf(x, y)];
            if (differs) {
                cells << QPoint(x, y);
            }
        }
    }
    return cells;
}

// Lists every cell of `rect` with both edges included, since QRect's right() and bottom() are its
// last column and row; QRect(2, 2, 4, 1) gives (2, 2) to (5, 2), and an empty QRect gives no
// cells.
QList<QPoint> cellsOf(const QRect& rect) {
    QList<QPoint> cells;
    // Same row-by-row order as changedCells, which the tests rely on when they compare the two
    // lists.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            cells << QPoint(x, y);
        }
    }
    return cells;
}

/// A map window shown on a small map: level 1 (code 0) at 2.5 in the 128x128 block x 0..9,
/// y 0..9 and the 64x64 block x 0..4, y 0..4; level 3 (code 2) at -1.25 in the 64x64 cell
/// (10, 63); kept code 20 in the 64x64 cell (63, 0); everything else dry.
struct MapFixture {
    // Members are built in declaration order: the map and host exist before the window that works
    // on them, the prompts after the shared state they are given, and the canvas driver after the
    // window it drives.
    WaterMap map = smallMap();
    FakeHost host;
    // The shared state holds what the prompts are to answer and what they showed; tests queue
    // texts and files here and read back boxes, input labels and the dialogs run.
    FakePrompts::Shared shared;
    FakePrompts prompts{shared};
    std::unique_ptr<MapWindow> window = std::make_unique<MapWindow>(map, host, prompts);
    MapCanvasDriver canvas{*window};

    // The window is shown and activated so that the shortcuts the tests press, such as B, S or
    // Ctrl+G, can reach it; if activation times out the fixture only warns and the test goes on.
    MapFixture() {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) {
            qWarning("map window not active");
        }
    }

    // The map every test starts from; its low block of 5x5 cells lies exactly under the high block
    // of 10x10, as each low cell covers a 2x2 square of high cells.
    static WaterMap smallMap() {
        WaterMap map;
        // Marks a map as loaded; nothingWithoutAMap clears it to show that the tools then change
        // nothing.
        map.MapLoaded = true;
        // Every cell of both grids starts dry before the water blocks are written in.
        map.HighRes.fill(NoWater);
        map.LowRes.fill(NoWater);
        map.Levels[0] = 2.5f;
        // Level 2 (code 1) has no cells on this map; most tests select it, so anything painted
        // stands out from the lake's code 0.
        map.Levels[1] = 4.0f;
        map.Levels[2] = -1.25f;
        for (int x = 0; x < 10; ++x) {
            for (int y = 0; y < 10; ++y) {
                highCode(map, x, y) = 0;
            }
        }
        for (int x = 0; x < 5; ++x) {
            for (int y = 0; y < 5; ++y) {
                lowCode(map, x, y) = 0;
            }
        }
        // A single low cell with no high water above it, one of the two cells the game view counts
        // as disagreeing at the start.
        lowCode(map, 10, 63) = 2;
        // Code 20 is not a level of this map: the canvas shows it white like dry land, and a
        // low-grid fill paints over it.
        lowCode(map, 63, 0) = 20;
        return map;
    }

    /// Sends a wheel turn of `steps` notches over `widget` at `pos`; true when it was taken.
    bool wheel(QWidget* widget, QPoint pos, int steps, Qt::KeyboardModifiers modifiers) {
        // The vertical angle delta is `steps` notches of DefaultDeltasPerStep (120, one notch), so
        // 1 turns one notch forward and -2 two notches back; the pixel delta is empty, there is no
        // scroll phase and the delta is not inverted.
        QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(),
                          QPoint(0, steps * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // sendEvent delivers only to `widget`; an ignored event is not passed up to the parent as
        // a real one would be, so the result tells what this widget alone did.
        QApplication::sendEvent(widget, &event);
        // A wheel event starts accepted and a widget that does not handle it ignores it, so false
        // means the widget left the turn to someone else.
        return event.isAccepted();
    }
};

} // namespace

// Registers MapGrid as a meta-type so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(MapGrid)

class TestMapWindow : public QObject {
    Q_OBJECT

private slots:
    void opensFittedOnTheHighResGrid() {
        MapFixture f;
        QCOMPARE(f.window->windowTitle(), QString("Kelvarin Map - HighRes 128x128"));
        QCOMPARE(f.window->grid(), MapGrid::High);
        const QSize room = f.window->scrollArea()->maximumViewportSize();
        // The fit zoom is the number of whole pixels per cell that lets all 128 cells fit the
        // shorter side of the space the scroll area offers; a 600x520 room gives 520 / 128 = 4.
        const int fit = std::min(room.width(), room.height()) / 128;
        QVERIFY(fit >= 1);
        QCOMPARE(f.window->zoom(), fit);
        QCOMPARE(f.canvas.widget()->size(), QSize(128 * fit, 128 * fit));
        QVERIFY(f.window->actPick->isChecked());
        QVERIFY(f.window->actBothGrids->isChecked() && f.window->actBothGrids->isEnabled());

        // Switching grids refits the zoom to the same room over 64 cells, so the 520 room would
        // give 8; the both-grids switch is disabled because it only applies on the high grid.
        f.window->actLowRes->trigger();
        QCOMPARE(f.window->windowTitle(), QString("Kelvarin Map - LowRes 64x64"));
        QCOMPARE(f.window->zoom(), std::min(room.width(), room.height()) / 64);
        QVERIFY(!f.window->actBothGrids->isEnabled());
        QCOMPARE(f.canvas.shown(QPoint(0, 0)), levelRgb(0));
        QCOMPARE(f.canvas.shown(QPoint(10, 63)), levelRgb(2));
        // Code 20 gets no level colour: the canvas shows it white, the same as NoWater.
        QCOMPARE(f.canvas.shown(QPoint(63, 0)), qRgb(255, 255, 255)); // code 20 is shown dry
    }

    // Each row gives a brush size, the cells of one stroke (pressed on the first, dragged through
    // the others) and the rectangles of cells it must change on each grid, nothing more and
    // nothing less.
    void brushStroke_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<QRect>("painted"); // in the 128x128 grid
        QTest::addColumn<QRect>("paintedLow");
        // Size 3 covers one cell around each cell of the path: x 20..40 and y 40 become x 19..41
        // and y 39..41. The low cells are the halves, 19 / 2 = 9 to 41 / 2 = 20 and 39 / 2 = 19 to
        // 41 / 2 = 20.
        QTest::newRow("size 3 across")
            << 3 << QList<QPoint>{{20, 40}, {30, 40}, {40, 40}}
            << QRect(QPoint(19, 39), QPoint(41, 41)) << QRect(QPoint(9, 19), QPoint(20, 20));
        // Size 2 covers the cell and the one right of and below it: x 50 gives 50..51, and y
        // 50..53 gives 50..54; on the low grid 25..25 by 25..27.
        QTest::newRow("size 2 down")
            << 2 << QList<QPoint>{{50, 50}, {50, 53}} << QRect(QPoint(50, 50), QPoint(51, 54))
            << QRect(QPoint(25, 25), QPoint(25, 27));
        // Size 8 at the far corner is cut at the grid's edge and keeps only 124..127 on both axes,
        // low cells 62..63.
        QTest::newRow("size 8 at the edge")
            << 8 << QList<QPoint>{{127, 127}} << QRect(QPoint(124, 124), QPoint(127, 127))
            << QRect(QPoint(62, 62), QPoint(63, 63));
    }
    void brushStroke() {
        QFETCH(int, size);
        QFETCH(QList<QPoint>, path);
        QFETCH(QRect, painted);
        QFETCH(QRect, paintedLow);
        MapFixture f;
        f.host.selected = 1;
        // The B key selects the brush tool; the test checks the action to be sure the key reached
        // the window.
        QTest::keyClick(f.window.get(), Qt::Key_B);
        QVERIFY(f.window->actBrush->isChecked());
        // The size box carries each brush size as item data, so findData turns a size into its row
        // in the box.
        f.window->cbxBrushSize->setCurrentIndex(f.window->cbxBrushSize->findData(size));
        const MapState before = MapState::of(f.map);

        f.canvas.press(path.first());
        // The press alone already reports a change to the main window, before any drag or release.
        QVERIFY(f.host.paintings > 0); // the main window redraws during the stroke
        for (qsizetype i = 1; i < path.size(); ++i) {
            f.canvas.dragTo(path[i]);
        }
        // No step is named while the button is held, however far the stroke has gone.
        QVERIFY(f.host.edited.isEmpty()); // not a step before the release
        f.canvas.release(path.last());

        // The both-grids switch starts checked (see opensFittedOnTheHighResGrid), so the high
        // stroke changes the low cells beneath it as well.
        QCOMPARE(changedCells(before, f.map, MapGrid::High), cellsOf(painted));
        QCOMPARE(changedCells(before, f.map, MapGrid::Low), cellsOf(paintedLow));
        QCOMPARE(highCode(f.map, painted.left(), painted.top()), std::uint8_t(1));
        QCOMPARE(f.host.edited, QStringList{"Paint"});
        // The whole stroke, every dab of it, is a single step in the history under the name
        // "Paint".
        QCOMPARE(f.host.steps.stepCount(), 1);
        QCOMPARE(f.host.steps.undoName(), QString("Paint"));
        QCOMPARE(f.canvas.shown(painted.topLeft()), levelRgb(1));
        QCOMPARE(f.canvas.shown(painted.bottomRight()), levelRgb(1));
    }

    void strokeCutShortIsStillAStep() {
        MapFixture f;
        f.host.selected = 1;
        f.window->actBrush->trigger();
        const MapState before = MapState::of(f.map);
        f.canvas.press(QPoint(60, 60));
        f.canvas.dragTo(QPoint(70, 60));
        // A move with no button held tells the window the release happened elsewhere: the stroke
        // ends at the last dragged cell (70, 60), so (80, 60) stays dry.
        f.canvas.hover(QPoint(80, 60)); // the release went elsewhere: the stroke ends where it was
        QCOMPARE(f.host.edited, QStringList{"Paint"});
        QCOMPARE(highCode(f.map, 80, 60), NoWater);

        f.canvas.press(QPoint(60, 90));
        // Closing the window with the button still held also ends the second stroke and records it
        // as a step.
        f.window->close();
        QCOMPARE(f.host.edited, (QStringList{"Paint", "Paint"}));
        // Each stroke is exactly one step, so two undos bring back the map as it was before the
        // first press.
        QVERIFY(f.host.history().undo(f.map) && f.host.history().undo(f.map));
        QVERIFY(before.sameAs(f.map));
    }

    void fastStrokeLeavesNoGaps() {
        MapFixture f;
        f.host.selected = 2;
        f.window->actBrush->trigger();
        // Row 0 of the size box is a brush one cell wide, as the 21 changed cells below show.
        f.window->cbxBrushSize->setCurrentIndex(0);
        // With the switch off only the high grid is painted, so the low grid must stay unchanged.
        f.window->actBothGrids->setChecked(false);
        const MapState before = MapState::of(f.map);
        // A single move spanning 20 columns and 7 rows must fill in the line: 21 cells, one in
        // each column from 20 to 40, none skipped or painted twice.
        f.canvas.stroke({{20, 20}, {40, 27}}); // one move of 20 cells
        const QList<QPoint> cells = changedCells(before, f.map, MapGrid::High);
        QCOMPARE(cells.size(), 21);
        QList<int> columns;
        for (const QPoint& c : cells) {
            columns << c.x();
        }
        std::sort(columns.begin(), columns.end());
        for (int i = 0; i < 21; ++i) {
            QCOMPARE(columns[i], 20 + i);
        }
        QVERIFY(changedCells(before, f.map, MapGrid::Low).isEmpty());
    }

    void fill_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("changed");
        // The water block of code 0 becomes level 2; with both grids its 64x64 cells too.
        QTest::newRow("water, high") << MapGrid::High << QPoint(3, 3) << 100 + 25;
        // The dry 64x64 land, codes 128 and 20 alike, except the water cells.
        QTest::newRow("dry with a kept code, low") << MapGrid::Low << QPoint(40, 40) << 4096 - 26;
    }
    // The counts in the data: a high fill at (3, 3) covers the 10x10 lake (100 cells) and, with
    // both grids on, the 5x5 low cells under it (25). A low fill at (40, 40) covers all 4096 low
    // cells but the 25 of the lake and the one at (10, 63).
    void fill() {
        QFETCH(MapGrid, grid);
        QFETCH(QPoint, at);
        QFETCH(int, changed);
        MapFixture f;
        // The grid is chosen before the tool, and the fill works on that grid only.
        f.window->setGrid(grid);
        f.host.selected = 1;
        QTest::keyClick(f.window.get(), Qt::Key_F);
        QVERIFY(f.window->actFill->isChecked());
        const MapState before = MapState::of(f.map);
        f.canvas.click(at);
        // High and low changes are added up, so a fill that touched a grid it should not have
        // would show in the count.
        const int count = static_cast<int>(changedCells(before, f.map, MapGrid::High).size() +
                                           changedCells(before, f.map, MapGrid::Low).size());
        QCOMPARE(count, changed);
        QCOMPARE(grid == MapGrid::High ? highCode(f.map, at.x(), at.y())
                                       : lowCode(f.map, at.x(), at.y()),
                 std::uint8_t(1));
        QCOMPARE(f.host.edited, QStringList{"Fill"});
        QCOMPARE(f.canvas.shown(at), levelRgb(1));
        if (grid == MapGrid::Low) {
            // The kept code is treated as dry land and filled, while the other water body at (10,
            // 63) keeps code 2.
            QCOMPARE(lowCode(f.map, 63, 0), std::uint8_t(1)); // the kept code is painted over
            QCOMPARE(lowCode(f.map, 10, 63), std::uint8_t(2));
        }
    }

    void rectangle_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("dragTo"); // a cell, possibly off the grid
        QTest::addColumn<QRect>("painted");
        // The drag goes up and left from where it began; the rectangle still takes both corners,
        // 25..30 by 20..30.
        QTest::newRow("up and left")
            << QPoint(30, 30) << QPoint(25, 20) << QRect(QPoint(25, 20), QPoint(30, 30));
        QTest::newRow("one cell") << QPoint(60, 61) << QPoint(60, 61) << QRect(60, 61, 1, 1);
        // A release beyond the grid is cut at its edge, so the rectangle ends at 127 on both axes.
        QTest::newRow("released off the grid")
            << QPoint(120, 100) << QPoint(140, 135) << QRect(QPoint(120, 100), QPoint(127, 127));
    }
    void rectangle() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, dragTo);
        QFETCH(QRect, painted);
        MapFixture f;
        f.host.selected = 1;
        QTest::keyClick(f.window.get(), Qt::Key_R);
        QVERIFY(f.window->actRectangle->isChecked());
        // Both grids off, so only the high grid may change.
        f.window->actBothGrids->setChecked(false);
        const MapState before = MapState::of(f.map);
        f.canvas.press(from);
        f.canvas.dragTo(dragTo);
        // While the button is held the rectangle is only outlined; the cells change on release.
        QVERIFY(changedCells(before, f.map, MapGrid::High).isEmpty()); // only outlined yet
        f.canvas.release(dragTo);
        QCOMPARE(changedCells(before, f.map, MapGrid::High), cellsOf(painted));
        QVERIFY(changedCells(before, f.map, MapGrid::Low).isEmpty());
        QCOMPARE(f.host.edited, QStringList{"Rectangle"});
        QCOMPARE(f.canvas.shown(painted.center()), levelRgb(1));
    }

    void eraseMakesDryLandWithoutASelection() {
        MapFixture f;
        f.host.selected = -1;
        f.window->actBrush->trigger();
        f.window->cbxBrushSize->setCurrentIndex(0);

        // Without a selected level and without Erase the brush paints nothing.
        const MapState before = MapState::of(f.map);
        // With no level selected and Erase off, a stroke changes no cell and records no step.
        f.canvas.stroke({{2, 2}, {5, 2}});
        QVERIFY(before.sameAs(f.map));
        QVERIFY(f.host.edited.isEmpty());
        QCOMPARE(f.host.steps.stepCount(), 0);

        // E turns Erase on; the brush, fill and rectangle then make cells dry instead of painting
        // a level.
        QTest::keyClick(f.window.get(), Qt::Key_E);
        QVERIFY(f.window->actErase->isChecked());
        f.canvas.stroke({{2, 2}, {5, 2}});
        // Cells (2, 2) to (5, 2): four cells of the lake made dry.
        QCOMPARE(changedCells(before, f.map, MapGrid::High), cellsOf(QRect(2, 2, 4, 1)));
        QCOMPARE(highCode(f.map, 3, 2), NoWater);
        // Both grids are still on, so the low cells (1, 1) and (2, 1) under the erased row go dry
        // as well.
        QCOMPARE(lowCode(f.map, 1, 1), NoWater);
        QCOMPARE(f.canvas.shown(QPoint(3, 2)), qRgb(255, 255, 255));
        f.window->actFill->trigger();
        // An erasing fill at (0, 0) dries the rest of the connected lake.
        f.canvas.click(QPoint(0, 0));
        f.window->actRectangle->trigger();
        // A one-cell rectangle on land already dry changes nothing and so records no step.
        f.canvas.click(QPoint(70, 70)); // dry already: no step
        QCOMPARE(f.host.edited, (QStringList{"Erase", "Erase"}));
        // All 100 cells of the 10x10 lake differ from the start: four by the brush, the rest by
        // the fill.
        QCOMPARE(changedCells(before, f.map, MapGrid::High).size(), 100);
    }

    void pickAsksTheMainWindow() {
        MapFixture f;
        QTest::keyClick(f.window.get(), Qt::Key_B);
        // P after B switches from the brush back to Pick.
        QTest::keyClick(f.window.get(), Qt::Key_P);
        QVERIFY(f.window->actPick->isChecked());
        const MapState before = MapState::of(f.map);
        // Pick only passes the cell and the grid to the host; it changes nothing in the map and
        // records no step.
        f.canvas.click(QPoint(4, 7));
        f.window->setGrid(MapGrid::Low);
        f.canvas.click(QPoint(10, 63));
        QCOMPARE(f.host.picks, (QList<std::tuple<int, int, MapGrid>>{{4, 7, MapGrid::High},
                                                                     {10, 63, MapGrid::Low}}));
        QVERIFY(before.sameAs(f.map));
        QVERIFY(f.host.edited.isEmpty());
    }

    void zoomKeys() {
        MapFixture f;
        const int fit = f.window->zoom();
        QTest::keyClick(f.window.get(), Qt::Key_Plus, Qt::ControlModifier);
        const int in = f.window->zoom();
        QVERIFY(in > fit);
        // The canvas is always 128 cells times the zoom in pixels wide.
        QCOMPARE(f.canvas.widget()->width(), 128 * in);
        QTest::keyClick(f.window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(f.window->zoom() < in);
        // Twelve presses are more than enough to reach the top; the zoom stops at MaxZoom, and the
        // canvas is then wider than the viewport, so the scroll bar gets a range.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(f.window.get(), Qt::Key_Plus, Qt::ControlModifier);
        }
        QCOMPARE(f.window->zoom(), MapWindow::MaxZoom);
        QVERIFY(f.window->scrollArea()->horizontalScrollBar()->maximum() > 0);
        // Ctrl+0 brings back the fit zoom, whatever the zoom was.
        QTest::keyClick(f.window.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(f.window->zoom(), fit);
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(f.window.get(), Qt::Key_Minus, Qt::ControlModifier);
        }
        QCOMPARE(f.window->zoom(), MapWindow::MinZoom);
        // The smallest zoom shows the canvas at 128x128 pixels, one pixel per cell.
        QCOMPARE(f.canvas.widget()->size(), QSize(128, 128));
    }

    void ctrlWheelZoomsAroundThePointer() {
        MapFixture f;
        f.window->setZoom(8);
        QWidget* viewport = f.window->scrollArea()->viewport();
        const QPoint cell(70, 60);
        // The cell is scrolled into view first so that its viewport position is a real place under
        // a pointer.
        f.window->scrollArea()->ensureVisible(f.window->cellCentre(cell).x(),
                                              f.window->cellCentre(cell).y());
        // Where the cell's centre lies in the viewport before the zoom; after the zoom the same
        // viewport spot must still lie over the same cell.
        const QPoint atViewport = f.canvas.widget()->mapTo(viewport, f.window->cellCentre(cell));

        // One notch forward goes from 8 to the next zoom step, 12.
        f.wheel(f.canvas.widget(), f.window->cellCentre(cell), 1, Qt::ControlModifier);
        QCOMPARE(f.window->zoom(), 12);
        const QPoint under = f.canvas.widget()->mapFrom(viewport, atViewport);
        // The remembered viewport spot, mapped back into the canvas and divided by 12 pixels per
        // cell, must give (70, 60) again.
        QCOMPARE(QPoint(under.x() / 12, under.y() / 12), cell);

        // Two notches back go from 12 down to 6.
        f.wheel(f.canvas.widget(), f.canvas.widget()->mapFrom(viewport, atViewport), -2,
                Qt::ControlModifier);
        QCOMPARE(f.window->zoom(), 6);

        // The plain wheel leaves the zoom alone and scrolls: the canvas leaves the event to the
        // viewport (a sent event is not passed on to the parent, so it is sent there too).
        f.window->setZoom(16);
        QScrollBar* bar = f.window->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int value = bar->value();
        const QPoint centre = viewport->rect().center();
        // The canvas does not take a plain wheel turn, so the event comes back ignored.
        QVERIFY(!f.wheel(f.canvas.widget(), f.canvas.widget()->mapFrom(viewport, centre), -1,
                         Qt::NoModifier));
        QCOMPARE(f.window->zoom(), 16);
        // Sent to the viewport the same turn scrolls: one notch back moves the vertical bar down,
        // so its value grows, and the zoom stays.
        f.wheel(viewport, centre, -1, Qt::NoModifier);
        QCOMPARE(f.window->zoom(), 16);
        QVERIFY(bar->value() > value);

        // Ctrl+wheel over the viewport beside a small canvas zooms too.
        f.window->setZoom(1);
        // At zoom 1 the canvas is smaller than the viewport, and (2, 2) of the viewport lies
        // beside it; Ctrl+wheel there still zooms and takes the event.
        QVERIFY(f.wheel(viewport, QPoint(2, 2), 1, Qt::ControlModifier));
        QCOMPARE(f.window->zoom(), 2);
    }

    // While the grid is narrower than the viewport it is centred; Ctrl+wheel still keeps the
    // cell under the pointer where it is, as the status bar then shows.
    void ctrlWheelKeepsTheCellOverANarrowGrid_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("to");
        QTest::newRow("4x to 6x") << 4 << 1 << QPoint(30, 40) << 6;
        QTest::newRow("1x to 2x, far corner") << 1 << 1 << QPoint(120, 5) << 2;
        QTest::newRow("2x to 3x") << 2 << 1 << QPoint(3, 100) << 3;
        QTest::newRow("3x to 1x") << 3 << -2 << QPoint(90, 90) << 1;
    }
    void ctrlWheelKeepsTheCellOverANarrowGrid() {
        QFETCH(int, from);
        QFETCH(int, steps);
        QFETCH(QPoint, cell);
        QFETCH(int, to);
        MapFixture f;
        f.window->setZoom(from);
        QWidget* viewport = f.window->scrollArea()->viewport();
        // Precondition of every row: the grid is narrower than the viewport, so it is centred
        // there.
        QVERIFY(f.canvas.widget()->width() < viewport->width());
        const QPoint atViewport = f.canvas.widget()->mapTo(viewport, f.window->cellCentre(cell));
        // The cell must be visible before the wheel, or the check after it would mean nothing.
        QVERIFY(viewport->rect().contains(atViewport));

        QVERIFY(f.wheel(f.canvas.widget(), f.window->cellCentre(cell), steps, Qt::ControlModifier));
        QCOMPARE(f.window->zoom(), to);
        // The pointer is put back on the remembered viewport spot so the status bar reads the cell
        // now under it.
        pointerTo(f.canvas.widget(), f.canvas.widget()->mapFrom(viewport, atViewport));
        QCOMPARE(f.window->lblPos->text(), QStringLiteral("%1; %2").arg(cell.x()).arg(cell.y()));
        // Fitting centres the grid again.
        f.window->fitToWindow();
        const QPoint centre =
            f.canvas.widget()->mapTo(viewport, f.canvas.widget()->rect().center());
        // Within one pixel, since an odd difference between the two widths cannot be split evenly.
        QVERIFY(std::abs(centre.x() - viewport->rect().center().x()) <= 1);
    }

    // The map window opens beside the main window: to its right where the screen has room, else
    // where it covers the least of it, and always within the screen.
    void opensBesideTheMainWindow_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("size");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A small main window near the top left leaves room to its right.
        QTest::newRow("room on the right")
            << QRect(screen.topLeft() + QPoint(10, 20), QSize(250, 200)) << QSize(400, 300);
        // The main window ends 10 pixels short of the screen's right edge, so only the left side
        // has room.
        QTest::newRow("room on the left only")
            << QRect(screen.topRight() + QPoint(-260, 50), QSize(250, 200)) << QSize(400, 300);
        // The map window is nearly as wide as the screen, so neither side has room and it must go
        // below.
        QTest::newRow("room below only")
            << QRect(screen.topLeft() + QPoint(screen.width() / 2 - 200, 0), QSize(400, 150))
            << QSize(screen.width() - 100, 300);
        // The map window is as tall as the screen and nearly as wide, so it has to cover part of
        // the main window.
        QTest::newRow("no room") << QRect(screen.topLeft() + QPoint(10, 10), QSize(250, 200))
                                 << QSize(screen.width() - 20, screen.height());
        // Twice the screen in both directions: the placed frame must still lie inside the screen,
        // so the window ends smaller than asked.
        QTest::newRow("larger than the screen")
            << QRect(screen.topLeft() + QPoint(10, 10), QSize(250, 200)) << screen.size() * 2;
    }
    void opensBesideTheMainWindow() {
        QFETCH(QRect, main);
        QFETCH(QSize, size);
        QWidget mainWindow;
        mainWindow.setGeometry(main);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        MapFixture f;
        f.window->resize(size);
        f.window->placeBeside(mainWindow);
        // The frame includes the window's decoration, which is what has to fit on the screen.
        const QRect placed = f.window->frameGeometry();
        const QRect screen = mainWindow.screen()->availableGeometry();
        QVERIFY(screen.contains(placed));
        const QRect mainFrame = mainWindow.frameGeometry();
        // The area the main window's frame shares with a rectangle, 0 when they do not meet.
        const auto covered = [&mainFrame](const QRect& r) {
            const QRect common = r & mainFrame;
            return common.isEmpty() ? 0 : common.width() * common.height();
        };
        // No place on the screen covers less of the main window.
        int least = covered(placed);
        // Every position of the placed size inside the screen is tried, one pixel at a time; none
        // may cover less of the main window than the chosen place.
        for (int y = screen.top(); y + placed.height() <= screen.bottom() + 1; ++y) {
            for (int x = screen.left(); x + placed.width() <= screen.right() + 1; ++x) {
                least = std::min(least, covered(QRect(QPoint(x, y), placed.size())));
            }
        }
        QCOMPARE(covered(placed), least);
        if (QTest::currentDataTag() == QByteArray("room on the right")) {
            // With room on the right the window sits right against the main frame's right edge, at
            // the same top.
            QCOMPARE(placed.left(), mainFrame.right() + 1);
            QCOMPARE(placed.top(), mainFrame.top());
        }
    }

    // Go to (Ctrl+G) takes a cell or a world position of the chosen game, centres the view on
    // its cell, frames it and reads it out; anything else is refused with a message.
    void goTo_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("game");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QString>("message");
        // The cell markedCell reports when nothing is marked; goToCancelledChangesNothing shows
        // the same.
        const QPoint none(-1, -1);
        QTest::newRow("cell") << "30; 40" << 0 << QPoint(30, 40) << "";
        QTest::newRow("cell with spaces") << " 127 ;0 " << 0 << QPoint(127, 0) << "";
        // Each high cell spans 32 world units and world Y runs upward, so X -2048 is column 0 and
        // Y 2047 row 0.
        QTest::newRow("world, top-left corner") << "-2048, 2047" << 0 << QPoint(0, 0) << "";
        // X 0 gives (0 + 2048) / 32 = 64; Y 0 lies on the line between rows 63 and 64 and goes to
        // 63, whose span the status bar gives as Y 0 to 32.
        QTest::newRow("world, the centre") << "0, 0" << 0 << QPoint(64, 63) << "";
        // X (100.5 + 2048) / 32 = 67.1 and Y (2048 + 100.25) / 32 = 67.1, both cut down to cell
        // 67.
        QTest::newRow("world with decimals") << "100.5, -100.25" << 0 << QPoint(67, 67) << "";
        // Game index 1 starts its X 400 units further left, at -2448, so that X is column 0 there.
        QTest::newRow("world of Vice City") << "-2448, 2047" << 1 << QPoint(0, 0) << "";
        // (1647 + 2448) / 32 = 127.97, the last column.
        QTest::newRow("world of Vice City, right edge")
            << "1647, -2048" << 1 << QPoint(127, 127) << "";
        QTest::newRow("cell off the map")
            << "128; 0" << 0 << none << "128; 0 lies outside the map.";
        QTest::newRow("world off the map")
            << "3000, 0" << 0 << none << "3000, 0 lies outside the map.";
        // The same X that starts game 1's map lies outside game 0's, so the game chosen decides
        // what is refused.
        QTest::newRow("Vice City position off GTA3's world")
            << "-2448, 0" << 0 << none << "-2448, 0 lies outside the map.";
        QTest::newRow("no position")
            << "lake" << 0 << none << "Type a cell as \"x; y\" or a world position as \"X, Y\".";
    }
    void goTo() {
        QFETCH(QString, typed);
        QFETCH(int, game);
        QFETCH(QPoint, cell);
        QFETCH(QString, message);
        MapFixture f;
        f.window->cbxGame->setCurrentIndex(game);
        f.window->setZoom(16);
        // The queued text is what the input dialog answers; with no text queued it counts as
        // cancelled.
        f.shared.texts.enqueue(typed);
        QTest::keyClick(f.window.get(), Qt::Key_G, Qt::ControlModifier);
        // Exactly one input dialog runs, and its label names the game chosen in the box.
        QCOMPARE(f.shared.inputLabels.size(), 1);
        QVERIFY(f.shared.inputLabels[0].contains(f.window->cbxGame->currentText()));
        // A refused text leaves no mark, so markedCell stays at (-1, -1).
        QCOMPARE(f.window->markedCell(), cell);
        if (!message.isEmpty()) {
            QCOMPARE(f.shared.boxes.size(), 1);
            QCOMPARE(f.shared.boxes[0].text, message);
            return;
        }
        QVERIFY(f.shared.boxes.isEmpty());
        QCOMPARE(f.window->lblPos->text(), QStringLiteral("%1; %2").arg(cell.x()).arg(cell.y()));
        // Centred as far as the grid's edges let it be, and framed in red.
        QWidget* viewport = f.window->scrollArea()->viewport();
        const QPoint shown = f.canvas.widget()->mapTo(viewport, f.window->cellCentre(cell));
        QVERIFY(viewport->rect().contains(shown));
        // Only cells away from the edges are checked for centring; a corner cell such as (127, 0)
        // can only be brought as far as the scroll bars go.
        if (cell == QPoint(30, 40) || cell == QPoint(64, 63)) {
            QVERIFY((shown - viewport->rect().center()).manhattanLength() <= 16);
        }
        // A 20x20 square around the cell's centre at zoom 16 must hold at least one pure red pixel
        // of the frame.
        const QRect around(f.window->cellCentre(cell) - QPoint(10, 10), QSize(20, 20));
        const QImage mark = f.canvas.widget()->grab(around).toImage();
        bool red = false;
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                red = red || mark.pixel(x, y) == qRgb(255, 0, 0);
            }
        }
        QVERIFY(red);
    }

    void goToCancelledChangesNothing() {
        MapFixture f;
        // Nothing is queued for the input dialog, so it returns as cancelled.
        f.window->actGoTo->trigger(); // no text queued: the dialog is cancelled
        QCOMPARE(f.window->markedCell(), QPoint(-1, -1));
        QVERIFY(f.shared.boxes.isEmpty());
    }

    void cellLinesFromEightTimes() {
        MapFixture f;
        f.window->setZoom(4);
        const QPoint dry(50, 50);
        // The top-left pixel of the dry cell at zoom 4, where a cell line would lie if one were
        // drawn.
        const QPoint corner = dry * 4;
        QCOMPARE(f.canvas.widget()->grab(QRect(corner, QSize(1, 1))).toImage().pixel(0, 0),
                 qRgb(255, 255, 255));
        f.window->setZoom(8);
        // At zoom 8 the same corner now holds a line colour instead of white.
        const QRgb line =
            f.canvas.widget()->grab(QRect(dry * 8, QSize(1, 1))).toImage().pixel(0, 0);
        QVERIFY(line != qRgb(255, 255, 255));
        // The cell itself still reads as dry white; only its edge carries the line.
        QCOMPARE(f.canvas.shown(dry), qRgb(255, 255, 255));
    }

    void statusBar_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<int>("game");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QStringList>("texts");
        // Cell (0, 0) spans X -2048 to -2016 and Y 2016 to 2048, 32 units each way.
        QTest::newRow("GTA3 high water")
            << MapGrid::High << 0 << QChar('.') << QPoint(0, 0)
            << QStringList{"0; 0", "Level 01", "Depth 2.5", "X -2048 to -2016, Y 2016 to 2048"};
        // Game 1 starts at -2448, so cell column 9 spans -2448 + 9 * 32 = -2160 to -2128; the
        // separator ',' shows in the depth.
        QTest::newRow("Vice City high water")
            << MapGrid::High << 1 << QChar(',') << QPoint(9, 0)
            << QStringList{"9; 0", "Level 01", "Depth 2,5", "X -2160 to -2128, Y 2016 to 2048"};
        QTest::newRow("GTA3 high dry") << MapGrid::High << 0 << QChar('.') << QPoint(127, 127)
                                       << QStringList{"127; 127", "Level dry", "Depth (none)",
                                                      "X 2016 to 2048, Y -2048 to -2016"};
        // Low cells span 64 units: column 10 is -2048 + 640 = -1408 to -1344, and row 63 is the
        // bottom, -2048 to -1984.
        QTest::newRow("GTA3 low water") << MapGrid::Low << 0 << QChar('.') << QPoint(10, 63)
                                        << QStringList{"10; 63", "Level 03", "Depth -1.25",
                                                       "X -1408 to -1344, Y -2048 to -1984"};
        // The low cell with code 20 reads as dry with no depth; in game 1 its X is -2448 + 63 * 64
        // = 1584 to 1648.
        QTest::newRow("Vice City low kept code")
            << MapGrid::Low << 1 << QChar('.') << QPoint(63, 0)
            << QStringList{"63; 0", "Level dry", "Depth (none)", "X 1584 to 1648, Y 1984 to 2048"};
    }
    void statusBar() {
        QFETCH(MapGrid, grid);
        QFETCH(int, game);
        QFETCH(QChar, separator);
        QFETCH(QPoint, cell);
        QFETCH(QStringList, texts);
        MapFixture f;
        f.host.separator = separator;
        f.window->setGrid(grid);
        f.window->cbxGame->setCurrentIndex(game);
        f.canvas.hover(cell);
        const QStringList shown = {f.window->lblPos->text(), f.window->lblLevel->text(),
                                   f.window->lblDepth->text(), f.window->lblWorld->text()};
        QCOMPARE(shown, texts);

        // Off the grid the fields are empty.
        f.canvas.send(QEvent::MouseMove, QPoint(-3, -3), Qt::NoButton, Qt::NoButton);
        QVERIFY(f.window->lblPos->text().isEmpty() && f.window->lblWorld->text().isEmpty());
    }

    // The fields keep their size whatever they show, so that a new text repaints its field and
    // never lays out the bar; only a height longer than the field has room for widens it.
    void statusFieldsKeepTheirPlace() {
        MapFixture f;
        f.window->cbxGame->setCurrentIndex(1);
        QApplication::processEvents();
        // The geometry of the four fields, to compare before and after texts change.
        const auto places = [&f] {
            QList<QRect> rects;
            for (StatusField* label :
                 {f.window->lblPos, f.window->lblLevel, f.window->lblDepth, f.window->lblWorld}) {
                rects << label->geometry();
            }
            return rects;
        };
        const QList<QRect> empty = places();
        // Cells with short and long position and world texts: the fields keep their places and
        // each text fits its field.
        for (const QPoint cell : {QPoint(0, 0), QPoint(127, 127), QPoint(9, 0), QPoint(60, 64)}) {
            f.canvas.hover(cell);
            QApplication::processEvents();
            QCOMPARE(places(), empty);
            for (StatusField* label : {f.window->lblPos, f.window->lblWorld}) {
                QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <=
                        label->contentsRect().width());
            }
        }

        // A height with more digits than the depth field has room for.
        f.map.Levels[0] = -123456.789f;
        // refresh makes the window read the changed height before the hover.
        f.window->refresh();
        f.canvas.hover(QPoint(1, 1));
        QApplication::processEvents();
        StatusField* depth = f.window->lblDepth;
        QVERIFY(depth->text().startsWith("Depth -123456.7"));
        // The depth field has grown so that the long text still fits whole.
        QVERIFY(depth->fontMetrics().horizontalAdvance(depth->text()) <=
                depth->contentsRect().width());
    }

    // A field draws its text: dark pixels where the text lies and none past its end.
    void statusFieldsDrawTheirText_data() {
        QTest::addColumn<QChar>("separator");
        QTest::newRow("Latin text") << QChar('.');
        QTest::newRow("a separator the font may lack") << QChar(0x066B);
    }
    void statusFieldsDrawTheirText() {
        QFETCH(QChar, separator);
        MapFixture f;
        f.host.separator = separator;
        f.canvas.hover(QPoint(3, 3));
        StatusField* depth = f.window->lblDepth;
        // The field's text uses the host's separator, whichever character it is.
        QCOMPARE(depth->text(), QString("Depth 2") + separator + "5");
        const QImage shown = depth->grab().toImage();
        // Where the text ends, in pixels, by the field's own font metrics.
        const int end = depth->fontMetrics().horizontalAdvance(depth->text());
        // The field's background colour, read at its far right, where no text is drawn.
        const QRgb background = shown.pixel(shown.width() - 1, shown.height() / 2);
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // A pixel counts as ink when it is more than 60 grey levels darker than the
                // background.
                if (qGray(shown.pixel(x, y)) < qGray(background) - 60) {
                    // No ink may lie past the end the metrics give, with one pixel to spare.
                    QVERIFY2(x <= end + 1, qPrintable(QString("ink at %1, %2").arg(x).arg(y)));
                    ++inked;
                }
            }
        }
        // More than 20 ink pixels: the text was drawn and not left out.
        QVERIFY(inked > 20);
    }

    // The view keeps its zoomed picture between repaints: after edits, zooms, scrolls and an
    // opacity change it shows exactly what a new window showing the same map draws.
    void keptViewMatchesAFreshOne() {
        MapFixture f;
        f.window->resize(700, 500);
        f.window->setZoom(16);
        f.window->actBrush->trigger();
        f.canvas.stroke({{20, 20}, {30, 24}});
        f.window->scrollArea()->verticalScrollBar()->setValue(200);
        f.window->setZoom(8);
        f.host.selected = 2;
        f.canvas.stroke({{40, 40}, {41, 45}});
        highCode(f.map, 50, 50) = 1; // a change made elsewhere
        highCode(f.map, 5, 90) = 0;
        f.window->refresh();
        f.window->setZoom(12);
        // Grabbing paints the kept picture at zoom 12; the opacity change and the map change after
        // it must both reach that picture.
        f.window->canvas()->grab(); // the kept picture is drawn at this zoom, then changes
        f.window->sldOpacity->setValue(60);
        highCode(f.map, 6, 90) = 2;
        f.window->refresh();

        // A second window on the same map, with its own host and prompts, shows what a first paint
        // of the current state draws.
        FakeHost host;
        FakePrompts::Shared shared;
        FakePrompts prompts{shared};
        MapWindow fresh(f.map, host, prompts);
        fresh.resize(f.window->size());
        fresh.show();
        fresh.setZoom(12);
        fresh.sldOpacity->setValue(60);
        QCOMPARE(fresh.canvas()->size(), f.window->canvas()->size());
        // The two canvases must be equal pixel for pixel, showing the kept picture has followed
        // every change.
        QCOMPARE(f.window->canvas()->grab().toImage(), fresh.canvas()->grab().toImage());
    }

    // A brush step repaints the cell it painted and the glyphs of the status fields whose text
    // changed, and nothing else in the window.
    void aStepRepaintsWhatItChanged() {
        MapFixture f;
        f.window->resize(700, 500);
        f.window->setZoom(16);
        f.window->actBrush->trigger();
        // A brush of one cell, so the step touches a single cell.
        f.window->cbxBrushSize->setCurrentIndex(f.window->cbxBrushSize->findData(1));
        QApplication::processEvents();
        const QWidget* viewport = f.window->scrollArea()->viewport();
        // The cell under the middle of the viewport: viewport centre in canvas pixels divided by
        // 16 pixels per cell.
        const QPoint cell = f.window->canvas()->mapFrom(viewport, viewport->rect().center()) / 16;
        const QPoint next = cell + QPoint(1, 0);
        f.canvas.hover(cell);
        f.canvas.press(cell);
        // Repaints caused by the press are handled here, before the filter is installed, so only
        // the drag's repaints are counted.
        QApplication::processEvents();

        // The regions each widget of the window paints during the step.
        class Painted : public QObject {
        public:
            QHash<QWidget*, QRegion> regions;

        protected:
            // Adds up the region of every paint event of each widget, and returns false so the
            // paint still goes through.
            bool eventFilter(QObject* object, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    regions[static_cast<QWidget*>(object)] +=
                        static_cast<QPaintEvent*>(event)->region();
                }
                return false;
            }
        } painted;
        // Every child widget of the window is watched, so any stray repaint shows up in `regions`.
        const QList<QWidget*> widgets = f.window->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            widget->installEventFilter(&painted);
        }
        f.canvas.dragTo(next);
        QApplication::processEvents();
        f.canvas.release(next);

        // The default selection 0 paints code 0 on the dragged-to cell.
        QCOMPARE(highCode(f.map, next.x(), next.y()), std::uint8_t(0));
        QWidget* canvas = f.window->canvas();
        QVERIFY(painted.regions.contains(canvas));
        // The canvas repaints only inside the 16x16 square of the new cell.
        QVERIFY(QRect(next * 16, QSize(16, 16)).contains(painted.regions[canvas].boundingRect()));
        for (StatusField* field : {f.window->lblPos, f.window->lblWorld}) {
            QVERIFY2(painted.regions.contains(field), qPrintable(field->objectName()));
            // Each changed field repaints less than its whole text width, only the glyphs that
            // changed.
            QVERIFY2(painted.regions[field].boundingRect().width() <
                         field->fontMetrics().horizontalAdvance(field->text()),
                     qPrintable(field->objectName()));
        }
        QStringList others;
        // Any other widget that painted during the step is listed and fails the check.
        for (auto [widget, region] : painted.regions.asKeyValueRange()) {
            if (widget != canvas && widget != f.window->lblPos && widget != f.window->lblWorld) {
                others << QString("%1 (%2)").arg(widget->metaObject()->className(),
                                                 widget->objectName());
            }
        }
        QVERIFY2(others.isEmpty(), qPrintable(others.join(", ")));
    }

    void gameChoiceRewritesTheWorldRectangle() {
        MapFixture f;
        QCOMPARE(f.window->cbxGame->itemText(0), QString("GTA3"));
        f.canvas.hover(QPoint(64, 64));
        // Cell (64, 64) in game 0 spans X 0 to 32 and Y -32 to 0.
        QCOMPARE(f.window->lblWorld->text(), QString("X 0 to 32, Y -32 to 0"));
        f.window->cbxGame->setCurrentIndex(1);
        // Changing the game rewrites the shown text at once, without a new hover: X moves 400
        // units left.
        QCOMPARE(f.window->lblWorld->text(), QString("X -400 to -368, Y -32 to 0"));
    }

    void bothGrids_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<bool>("both");
        QTest::addColumn<int>("highChanged");
        QTest::addColumn<int>("lowChanged");
        // On the high grid with both grids on, a one-cell dab also changes the low cell under it.
        QTest::newRow("high, both") << MapGrid::High << true << 1 << 1;
        QTest::newRow("high only") << MapGrid::High << false << 1 << 0;
        // On the low grid the switch does nothing: only the low cell changes.
        QTest::newRow("low ignores the switch") << MapGrid::Low << true << 0 << 1;
    }
    void bothGrids() {
        QFETCH(MapGrid, grid);
        QFETCH(bool, both);
        QFETCH(int, highChanged);
        QFETCH(int, lowChanged);
        MapFixture f;
        f.window->setGrid(grid);
        f.window->actBothGrids->setChecked(both);
        f.host.selected = 4;
        f.window->actBrush->trigger();
        f.window->cbxBrushSize->setCurrentIndex(0);
        const MapState before = MapState::of(f.map);
        // One cell at (41, 31); the low cell under it is (41 / 2, 31 / 2) = (20, 15).
        f.canvas.click(QPoint(41, 31));
        QCOMPARE(changedCells(before, f.map, MapGrid::High).size(), highChanged);
        QCOMPARE(changedCells(before, f.map, MapGrid::Low).size(), lowChanged);
        if (lowChanged && grid == MapGrid::High) {
            QCOMPARE(lowCode(f.map, 20, 15), std::uint8_t(4));
        }
    }

    void undoOfAStroke() {
        MapFixture f;
        f.host.selected = 5;
        f.window->actBrush->trigger();
        const MapState before = MapState::of(f.map);
        // Three points with a turn in the middle, still one stroke and so one step.
        f.canvas.stroke({{3, 3}, {20, 3}, {20, 12}});
        const MapState after = MapState::of(f.map);
        QCOMPARE(f.canvas.shown(QPoint(20, 12)), levelRgb(5));
        QCOMPARE(f.host.steps.stepCount(), 1);

        // The main window undoes and tells the map window.
        QVERIFY(f.host.history().undo(f.map));
        f.window->refresh();
        QVERIFY(before.sameAs(f.map));
        QCOMPARE(f.canvas.shown(QPoint(20, 12)), qRgb(255, 255, 255));
        // (3, 3) lay in the lake and shows level 1's colour again.
        QCOMPARE(f.canvas.shown(QPoint(3, 3)), levelRgb(0));

        QVERIFY(f.host.history().redo(f.map));
        f.window->refresh();
        QVERIFY(after.sameAs(f.map));
        QCOMPARE(f.canvas.shown(QPoint(20, 12)), levelRgb(5));
    }

    void backgroundUnderTheWater() {
        MapFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath("world.png");
        // A picture larger than the canvas at this zoom.
        QImage world(256, 256, QImage::Format_RGB32);
        world.fill(qRgb(10, 200, 30));
        QVERIFY(world.save(path));

        // The queued path answers the next open-file dialog.
        f.shared.files.enqueue(path);
        f.window->actBackground->trigger();
        // dialogsRun names each dialog that ran, here the background picker.
        QCOMPARE(f.shared.dialogsRun, QStringList{"openBackground"});
        QVERIFY(f.window->hasBackground());
        QVERIFY(f.window->actNoBackground->isEnabled());
        QCOMPARE(f.canvas.shown(QPoint(100, 100)), qRgb(10, 200, 30)); // dry shows the background
        // At 100 % opacity water hides the background completely.
        QCOMPARE(f.canvas.shown(QPoint(1, 1)), levelRgb(0));           // water covers it at 100 %
        f.window->sldOpacity->setValue(0);
        QCOMPARE(f.canvas.shown(QPoint(1, 1)), qRgb(10, 200, 30));
        f.window->sldOpacity->setValue(50);
        const QColor half(f.canvas.shown(QPoint(1, 1))); // black water over green
        // Half opacity: level 1's colour mixes with the green, which halves the green 200 to about
        // 100 and keeps red near 10 / 2 = 5.
        QVERIFY(std::abs(half.green() - 100) <= 2 && half.red() <= 6);

        f.window->actNoBackground->trigger();
        QVERIFY(!f.window->hasBackground());
        QCOMPARE(f.canvas.shown(QPoint(100, 100)), qRgb(255, 255, 255));

        // A file that is not a picture: a message naming it, nothing changes.
        const QString bad = dir.filePath("notes.png");
        // A file with a picture's extension whose bytes are not a picture.
        WaterFileBuilder::writeBytes(bad, "not a picture");
        f.shared.files.enqueue(bad);
        f.window->actBackground->trigger();
        QCOMPARE(f.shared.boxes.size(), 1);
        QVERIFY2(f.shared.boxes[0].text.contains("notes.png"), qPrintable(f.shared.boxes[0].text));
        QVERIFY(!f.window->hasBackground());

        // A FIFO is refused at once instead of blocking the program until a writer comes.
        const QString fifo = dir.filePath("world.fifo.png");
        // mkfifo returns 0 when it has made the pipe.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        f.shared.files.enqueue(fifo);
        f.window->actBackground->trigger();
        QCOMPARE(f.shared.boxes.size(), 2);
        QVERIFY2(f.shared.boxes[1].text.contains("It is not a regular file."),
                 qPrintable(f.shared.boxes[1].text));
        QVERIFY(!f.window->hasBackground());

        // A cancelled dialog changes nothing.
        f.window->actBackground->trigger();
        QCOMPARE(f.shared.boxes.size(), 2);
        QVERIFY(!f.window->hasBackground());
    }

    // The Select tool and its commands on the fixture's lake (level 1 in the 128x128 cells
    // 0..9 and the 64x64 cells 0..4): the cells 2..5 across and 2..4 down are selected, then
    // one command runs. Each is one step that undo takes back whole.
    void selectionEdits_data() {
        QTest::addColumn<QString>("keys"); ///< what is done after selecting, see below
        QTest::addColumn<bool>("both");
        QTest::addColumn<QRect>("dried");  ///< 128x128 cells made dry
        QTest::addColumn<QRect>("wetted"); ///< 128x128 cells given level 1
        QTest::addColumn<int>("lowChanged");
        QTest::addColumn<QString>("step");
        // Cells 2..5 across and 2..4 down.
        const QRect selected(2, 2, 4, 3);
        QTest::newRow("delete") << "delete" << false << selected << QRect() << 0 << "Delete";
        // The low cells under the selection are 1..2 by 1..2, four cells of the low lake.
        QTest::newRow("delete, both grids")
            << "delete" << true << selected << QRect() << 4 << "Delete";
        QTest::newRow("cut") << "cut" << true << selected << QRect() << 4 << "Cut";
        // Pasted with its corner at (28, 29), on land away from the lake.
        QTest::newRow("copy, paste placed with a click")
            << "paste-click" << false << QRect() << QRect(28, 29, 4, 3) << 0 << "Paste";
        // Two steps right and one down from (28, 29) give (30, 30); both grids on add the four low
        // cells 15..16 by 15..16.
        QTest::newRow("copy, paste moved by the arrows, placed with Enter, both grids")
            << "paste-arrows" << true << QRect() << QRect(30, 30, 4, 3) << 4 << "Paste";
        QTest::newRow("paste dropped with Escape")
            << "paste-escape" << true << QRect() << QRect() << 0 << "";
        QTest::newRow("drag inside moves the cells")
            << "move" << false << selected << QRect(12, 22, 4, 3) << 0 << "Move";
        // Both grids: the four old low cells go dry and the four under the new place, 6..7 by
        // 11..12, get water: 8.
        QTest::newRow("drag inside moves the cells, both grids")
            << "move" << true << selected << QRect(12, 22, 4, 3) << 8 << "Move";
        // The drag returns to where it began, so nothing changes and no step is recorded.
        QTest::newRow("a drag that ends where it began moves nothing")
            << "move-back" << true << QRect() << QRect() << 0 << "";
    }
    void selectionEdits() {
        QFETCH(QString, keys);
        QFETCH(bool, both);
        QFETCH(QRect, dried);
        QFETCH(QRect, wetted);
        QFETCH(int, lowChanged);
        QFETCH(QString, step);
        MapFixture f;
        f.window->actBothGrids->setChecked(both);
        QTest::keyClick(f.window.get(), Qt::Key_S);
        QVERIFY(f.window->actSelect->isChecked());
        QCOMPARE(f.window->lblTool->text(), QString("Select cells; drag inside to move them"));
        // Copy stays disabled until something is selected.
        QVERIFY(!f.window->actCopy->isEnabled());
        f.canvas.press(QPoint(5, 4));
        f.canvas.dragTo(QPoint(3, 2));
        f.canvas.dragTo(QPoint(2, 2));
        f.canvas.release(QPoint(2, 2));
        // Pressed at (5, 4) and released at (2, 2): the rectangle spans both corners, cells 2..5
        // by 2..4.
        QCOMPARE(f.window->selection(), QRect(2, 2, 4, 3));
        const MapState before = MapState::of(f.map);
        QVERIFY(f.window->actCopy->isEnabled());

        QWidget* w = f.window.get();
        if (keys == "delete") {
            QTest::keyClick(w, Qt::Key_Delete);
        } else if (keys == "cut") {
            QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
        } else if (keys.startsWith("paste")) {
            QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
            QVERIFY(before.sameAs(f.map)); // copying changes nothing
            // The pointer's place decides where the pasted block appears.
            f.canvas.hover(QPoint(30, 30));
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            QVERIFY(f.window->floatingBlock());
            // The block is centred on the pointer: (30 - 4 / 2, 30 - 3 / 2) = (28, 29).
            QCOMPARE(f.window->floatingCorner(), QPoint(28, 29)); // centred on the pointer
            // The floating block is drawn on the canvas though the map is not yet changed.
            QCOMPARE(f.canvas.shown(QPoint(29, 30)) == qRgb(255, 255, 255), false);
            if (keys == "paste-click") {
                f.canvas.hover(QPoint(31, 31));
                // Moving to (31, 31) moves the corner to (29, 30).
                QCOMPARE(f.window->floatingCorner(), QPoint(29, 30)); // it follows the pointer
                // The click first moves the block back to (28, 29) and then places it there.
                f.canvas.click(QPoint(30, 30));
            } else if (keys == "paste-arrows") {
                QTest::keyClick(w, Qt::Key_Right);
                QTest::keyClick(w, Qt::Key_Right);
                QTest::keyClick(w, Qt::Key_Down);
                QCOMPARE(f.window->floatingCorner(), QPoint(30, 30));
                QVERIFY(before.sameAs(f.map)); // nothing is painted while it floats
                QTest::keyClick(w, Qt::Key_Return);
            } else {
                QTest::keyClick(w, Qt::Key_Escape);
                QCOMPARE(f.canvas.shown(QPoint(29, 30)), qRgb(255, 255, 255));
            }
            QVERIFY(!f.window->floatingBlock());
        } else if (keys == "move") {
            // A press inside the selection starts a move and not a new selection.
            f.canvas.press(QPoint(3, 3));
            f.canvas.dragTo(QPoint(8, 13));
            f.canvas.dragTo(QPoint(13, 23));
            QVERIFY(before.sameAs(f.map)); // the cells go when the button is released
            f.canvas.release(QPoint(13, 23));
            // The drag moved by (10, 20), so the selection goes from (2, 2) to (12, 22).
            QCOMPARE(f.window->selection(), QRect(12, 22, 4, 3)); // the selection goes along
        } else if (keys == "move-back") {
            f.canvas.press(QPoint(3, 3));
            f.canvas.dragTo(QPoint(8, 13));
            f.canvas.dragTo(QPoint(3, 3));
            f.canvas.release(QPoint(3, 3));
        }

        // Sorted into reading order, the order changedCells gives; no row's rectangles overlap.
        QList<QPoint> expected = cellsOf(dried) + cellsOf(wetted);
        std::sort(expected.begin(), expected.end(), [](QPoint a, QPoint b) {
            return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
        });
        QCOMPARE(changedCells(before, f.map, MapGrid::High), expected);
        for (const QPoint& cell : cellsOf(wetted)) {
            QCOMPARE(highCode(f.map, cell.x(), cell.y()), std::uint8_t(0));
            QCOMPARE(f.canvas.shown(cell), levelRgb(0));
        }
        for (const QPoint& cell : cellsOf(dried)) {
            // A cell both dried and wetted would end up wet; the check skips such a cell.
            if (!wetted.contains(cell)) {
                QCOMPARE(highCode(f.map, cell.x(), cell.y()), NoWater);
                QCOMPARE(f.canvas.shown(cell), qRgb(255, 255, 255));
            }
        }
        QCOMPARE(changedCells(before, f.map, MapGrid::Low).size(), lowChanged);
        QCOMPARE(f.host.edited, step.isEmpty() ? QStringList() : QStringList{step});
        QCOMPARE(f.host.steps.stepCount(), step.isEmpty() ? 0 : 1);
        // Undo takes the whole command back in a single step.
        if (!step.isEmpty()) {
            QVERIFY(f.host.history().undo(f.map));
            QVERIFY(before.sameAs(f.map));
        }
    }

    // The clipboard carries the codes for another map window and a picture for other programs.
    void clipboardBetweenWindows() {
        MapFixture f;
        f.window->actSelect->trigger();
        f.canvas.press(QPoint(8, 8));
        f.canvas.dragTo(QPoint(11, 9));
        f.canvas.release(QPoint(11, 9)); // two cells of the lake, two dry, in two rows
        QTest::keyClick(f.window.get(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QImage picture;
        // The copied cells are also offered as a PNG for other programs.
        QVERIFY(picture.loadFromData(data->data("image/png"), "PNG"));
        // Four cells by two rows, one pixel per cell.
        QCOMPARE(picture.size(), QSize(4, 2));
        // Pixel (1, 1) is cell (9, 9), inside the lake.
        QCOMPARE(picture.pixel(1, 1), levelRgb(0));
        // Pixel (2, 0) is cell (10, 8), just outside the lake.
        QCOMPARE(picture.pixel(2, 0), qRgb(255, 255, 255));

        // A second window on its own map, to paste into.
        MapFixture other;
        other.map.HighRes.fill(5);
        other.window->refresh();
        // The pointer at (100, 100) puts the block's corner at (100 - 2, 100 - 1) = (98, 99).
        other.canvas.hover(QPoint(100, 100));
        QTest::keyClick(other.window.get(), Qt::Key_V, Qt::ControlModifier);
        // Pasting selects the Select tool.
        QVERIFY(other.window->actSelect->isChecked());
        QTest::keyClick(other.window.get(), Qt::Key_Enter);
        // (99, 100) is block cell (1, 1), lake water copied as code 0.
        QCOMPARE(highCode(other.map, 99, 100), std::uint8_t(0));
        // (100, 100) is block cell (2, 1), dry, and its dryness overwrites code 5.
        QCOMPARE(highCode(other.map, 100, 100), NoWater); // dry cells are pasted too
        // (102, 99) lies beyond the block's columns 98..101 and keeps code 5.
        QCOMPARE(highCode(other.map, 102, 99), std::uint8_t(5));

        // Something else on the clipboard pastes nothing.
        QGuiApplication::clipboard()->setText("8; 8");
        QTest::keyClick(other.window.get(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!other.window->floatingBlock());
    }

    // "Show what the game sees": counts in the status bar, live while the stroke goes on.
    void gameView_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<bool>("both");
        QTest::addColumn<bool>("erase");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QString>("disagree");
        QTest::newRow("water on the 128x128 grid alone")
            << MapGrid::High << false << false << QPoint(40, 30) << "64x64 disagree: 1";
        QTest::newRow("water on both grids")
            << MapGrid::High << true << false << QPoint(40, 30) << "64x64 disagree: 0";
        QTest::newRow("a coast agrees")
            << MapGrid::High << false << false << QPoint(41, 31) << "64x64 disagree: 0";
        QTest::newRow("64x64 cell erased under water")
            << MapGrid::Low << false << true << QPoint(2, 2) << "64x64 disagree: 1";
        QTest::newRow("64x64 water over dry")
            << MapGrid::Low << false << false << QPoint(30, 30) << "64x64 disagree: 1";
    }
    void gameView() {
        QFETCH(MapGrid, grid);
        QFETCH(bool, both);
        QFETCH(bool, erase);
        QFETCH(QPoint, cell);
        QFETCH(QString, disagree);
        MapFixture f;
        f.window->setGrid(grid);
        f.window->actBothGrids->setChecked(both);
        f.window->actErase->setChecked(erase);
        f.window->actBrush->trigger();
        // Two cells across on the 128x128 grid, one on the 64x64 grid: one 64x64 cell either way.
        f.window->cbxBrushSize->setCurrentIndex(grid == MapGrid::High && cell.x() % 2 == 0 ? 1 : 0);
        f.host.selected = 4;
        // The count field stays empty until the game view is on.
        QVERIFY(f.window->lblDisagree->text().isEmpty());
        const QImage plain = f.window->canvas()->grab().toImage();
        f.window->actGameView->setChecked(true);
        // The fixture's 64x64 cell (63, 0) holds the kept code 20 and (10, 63) level 3, both
        // over dry 128x128 cells.
        QCOMPARE(f.window->lblHidden->text(), QString("Hidden water: 1"));
        // The two low cells over dry high ones that the fixture starts with.
        QCOMPARE(f.window->lblDisagree->text(), QString("64x64 disagree: 2"));
        QVERIFY(f.window->canvas()->grab().toImage() != plain); // marks on either grid

        f.canvas.press(cell);
        // The start count of 2, which each row's own change adds to.
        const int kept = 2;
        // The last word of the expected text, the number of disagreeing cells that the stroke
        // adds.
        const int found = disagree.section(' ', -1).toInt();
        // The count is updated while the button is still held.
        QCOMPARE(f.window->lblDisagree->text(),
                 QStringLiteral("64x64 disagree: %1").arg(found + kept));
        f.canvas.release(cell);
        QCOMPARE(f.window->gameMarks().disagreeingCount(), found + kept);

        // Undone in the main window, which refreshes the map window.
        QVERIFY(f.host.history().undo(f.map));
        f.window->refresh();
        // After undo and refresh the count goes back to the start value.
        QCOMPARE(f.window->lblDisagree->text(), QString("64x64 disagree: 2"));
        f.window->actGameView->setChecked(false);
        QVERIFY(f.window->lblDisagree->text().isEmpty());
        // Turning the view off removes every mark: the canvas is back to what it showed before.
        QCOMPARE(f.window->canvas()->grab().toImage(), plain);
    }

    // A dab of one 128x128 cell changes the mark of the 64x64 cell above it, drawn over four
    // 128x128 cells (the dab wets the last dry one of the four under a dry 64x64 cell): the
    // window shows all four as a repaint of the whole view does.
    void oneCellDabRepaintsItsMarkWhole() {
        MapFixture f;
        // Only the high grid is painted, so the low cell keeps its state.
        f.window->actBothGrids->setChecked(false);
        f.window->actBrush->trigger();
        f.window->cbxBrushSize->setCurrentIndex(f.window->cbxBrushSize->findData(1));
        f.window->actGameView->setChecked(true);
        f.window->setZoom(8);
        QApplication::processEvents();
        const QWidget* viewport = f.window->scrollArea()->viewport();
        // The cell under the middle of the viewport at 8 pixels per cell.
        const QPoint centre = f.window->canvas()->mapFrom(viewport, viewport->rect().center()) / 8;
        // Halves and doubles to even coordinates: the top-left of the 2x2 high cells under one low
        // cell.
        const QPoint cell(centre.x() / 2 * 2, centre.y() / 2 * 2); // top left of a 64x64 cell
        // Three of the four are made wet, leaving only the top-left one dry.
        for (const QPoint wet : {QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
            highCode(f.map, cell.x() + wet.x(), cell.y() + wet.y()) = 0;
        }
        f.window->refresh();
        const int before = f.window->gameMarks().disagreeingCount();
        f.canvas.hover(cell);
        QApplication::processEvents();
        f.canvas.press(cell);
        f.canvas.release(cell);
        // Wetting the last dry cell adds one disagreeing cell.
        QCOMPARE(f.window->gameMarks().disagreeingCount(), before + 1);
        QApplication::processEvents();
        const auto shown = [&f] {
            // A grab of the window as it stands on screen, not a fresh paint of it.
            return f.window->windowHandle()->screen()->grabWindow(f.window->winId()).toImage();
        };
        const QImage afterStep = shown();
        // A full repaint of the canvas shows what the view should show.
        f.window->canvas()->repaint();
        QApplication::processEvents();
        // The screen after the step must already equal the full repaint.
        QVERIFY(afterStep == shown());
    }

    // Lines every 500 units in the chosen game's coordinates: X 0 lies half-way across in GTA3,
    // and 400 units further right in Vice City, whose grid starts at X -2448.
    void worldGrid_data() {
        QTest::addColumn<int>("game");
        QTest::addColumn<int>("zeroAt");
        QTest::addColumn<int>("minus2000At");
        // At 4 pixels per cell and 32 units per cell in game 0: X 0 is (0 + 2048) / 32 * 4 = 256
        // and X -2000 is 48 / 32 * 4 = 6.
        QTest::newRow("GTA3") << 0 << 256 << 6;
        // Game 1's X starts at -2448: X 0 is 2448 / 32 * 4 = 306 and X -2000 is 448 / 32 * 4 = 56.
        QTest::newRow("Vice City") << 1 << 306 << 56;
    }
    void worldGrid() {
        QFETCH(int, game);
        QFETCH(int, zeroAt);
        QFETCH(int, minus2000At);
        MapFixture f;
        // 128 cells at 4 pixels each is 512 pixels.
        f.window->setZoom(4); // 512 pixels across
        f.window->cbxGame->setCurrentIndex(game);
        // The colour of the grid lines.
        const QRgb line = QColor(255, 0, 128).rgb();
        const auto pixel = [&](int x) {
            return f.window->canvas()->grab(QRect(x, 300, 1, 1)).toImage().pixel(0, 0);
        };
        QVERIFY(pixel(zeroAt) != line);
        f.window->actWorldGrid->setChecked(true);
        QCOMPARE(pixel(zeroAt), line);
        QCOMPARE(pixel(minus2000At), line);
        // The line is one pixel wide: its neighbours do not have the line colour.
        QVERIFY(pixel(zeroAt + 1) != line);
        QVERIFY(pixel(zeroAt - 1) != line);
        f.window->actWorldGrid->setChecked(false);
        QVERIFY(pixel(zeroAt) != line);
    }

    void nothingWithoutAMap() {
        MapFixture f;
        // A map that is not loaded: tools and the status bar must do nothing.
        f.map.MapLoaded = false;
        f.window->refresh();
        f.window->actBrush->trigger();
        const MapState before = MapState::of(f.map);
        // Without a map the stroke changes no cell.
        f.canvas.stroke({{3, 3}, {9, 9}});
        QVERIFY(before.sameAs(f.map));
        QVERIFY(f.window->lblPos->text().isEmpty());
        QCOMPARE(f.host.steps.stepCount(), 0);
    }
};

// Creates the application and runs each private slot, once for each data row it has.
QTEST_MAIN(TestMapWindow)
#include "tst_mapwindow.moc"
