// Painting operations: rectangle, brush, brush line and fill, on either grid and on both.
#include "document/Painting.h"

#include <QTest>

using namespace kelvarin;

// Registered so MapGrid can be a QTest data column.
Q_DECLARE_METATYPE(kelvarin::MapGrid)

namespace {

// A water code for painting. It differs from NoWater and from level 9, the backgrounds used below,
// so painted cells stand out.
constexpr std::uint8_t Code = 3;

// Both grids get the same code, and the map counts as loaded.
WaterMap mapFilledWith(std::uint8_t code) {
    WaterMap map;
    map.MapLoaded = true;
    map.HighRes.fill(code);
    map.LowRes.fill(code);
    return map;
}

// Reads a cell by picture position on either grid through highCellOf or lowCellOf, with x growing
// to the right and y growing downward.
std::uint8_t cellAt(const WaterMap& map, MapGrid grid, int x, int y) {
    return grid == MapGrid::High ? map.HighRes[static_cast<std::size_t>(highCellOf(x, y))]
                                 : map.LowRes[static_cast<std::size_t>(lowCellOf(x, y))];
}

// The conditional yields a reference into the chosen array, so the assignment writes that grid's
// cell.
void setCell(WaterMap& map, MapGrid grid, int x, int y, std::uint8_t code) {
    (grid == MapGrid::High ? map.HighRes[static_cast<std::size_t>(highCellOf(x, y))]
                           : map.LowRes[static_cast<std::size_t>(lowCellOf(x, y))]) = code;
}

// Every cell of the grid inside `painted` holds `code`, every other cell `rest`.
bool gridIs(const WaterMap& map, MapGrid grid, const QRect& painted, std::uint8_t code,
            std::uint8_t rest) {
    const int side = gridSize(grid);
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
            // A null QRect contains no point, so passing QRect() checks that the whole grid still
            // holds rest.
            const std::uint8_t want = painted.contains(x, y) ? code : rest;
            if (cellAt(map, grid, x, y) != want) {
                // Reports only the first wrong cell, then stops.
                qWarning("cell (%d, %d): %d, expected %d", x, y, cellAt(map, grid, x, y), want);
                return false;
            }
        }
    }
    return true;
}

// Both corners are inclusive: cells(2, 3, 5, 7) spans 4 columns and 5 rows.
QRect cells(int x1, int y1, int x2, int y2) {
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// A small picture of codes at the upper left corner of a grid, one character a cell: '.' is
// 128, 'a' 15, 'b' 40, 'z' 200, a digit its level code. The rest of the grid holds level 9.
WaterMap mapWithPicture(MapGrid grid, const QStringList& rows) {
    // The level 9 background bounds every fill region the pictures draw, and the grid without a
    // picture keeps it everywhere.
    WaterMap map = mapFilledWith(9);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x].toLatin1();
            // 'a' and 'b' fall among the kept codes and 'z' is a dry code above 128, so fills meet
            // every kind of code.
            const int code = c == '.'   ? 128
                             : c == 'a' ? 15
                             : c == 'b' ? 40
                             : c == 'z' ? 200
                                        : c - '0';
            setCell(map, grid, x, y, static_cast<std::uint8_t>(code));
        }
    }
    return map;
}

} // namespace

class TestPainting : public QObject {
    Q_OBJECT

private slots:
    // Picture position (0, 0) is the upper left pixel, the last cell of the first column.
    void picturePositionsAreTheReadOutsPositions() {
        // As worked numbers, (1, 0) lands at 255 = 128 + 127, the top of the second column. On the
        // low grid, (0, 63), the lower left pixel, is index 0.
        WaterMap map = mapFilledWith(NoWater);
        paintRectangle(map, {MapGrid::High, Code, false}, {0, 0}, {1, 0});
        QCOMPARE(map.HighRes[127], Code);
        QCOMPARE(map.HighRes[255], Code);
        QCOMPARE(std::count(map.HighRes.begin(), map.HighRes.end(), Code), 2);
        paintRectangle(map, {MapGrid::Low, Code, false}, {0, 63}, {0, 63});
        QCOMPARE(map.LowRes[0], Code);
        QCOMPARE(std::count(map.LowRes.begin(), map.LowRes.end(), Code), 1);
    }

    // The rows give the two corners in every order, a single cell, a whole grid and clipped
    // rectangles. The expected rect is the normalised rectangle cut to the grid, or a null QRect
    // when none of it lies on the grid.
    void rectanglePaintsBothCornersInEitherOrder_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::addColumn<QRect>("painted");
        const QRect r = cells(2, 3, 5, 7);
        QTest::newRow("upper left to lower right")
            << MapGrid::High << QPoint(2, 3) << QPoint(5, 7) << r;
        QTest::newRow("lower right to upper left")
            << MapGrid::High << QPoint(5, 7) << QPoint(2, 3) << r;
        QTest::newRow("upper right to lower left")
            << MapGrid::High << QPoint(5, 3) << QPoint(2, 7) << r;
        QTest::newRow("lower left to upper right")
            << MapGrid::High << QPoint(2, 7) << QPoint(5, 3) << r;
        QTest::newRow("one cell") << MapGrid::High << QPoint(4, 4) << QPoint(4, 4)
                                  << cells(4, 4, 4, 4);
        QTest::newRow("whole high grid")
            << MapGrid::High << QPoint(127, 0) << QPoint(0, 127) << cells(0, 0, 127, 127);
        QTest::newRow("low grid, far corner")
            << MapGrid::Low << QPoint(63, 63) << QPoint(60, 62) << cells(60, 62, 63, 63);
        QTest::newRow("clipped at the upper left")
            << MapGrid::High << QPoint(-3, -2) << QPoint(1, 1) << cells(0, 0, 1, 1);
        QTest::newRow("clipped at the lower right")
            << MapGrid::Low << QPoint(62, 61) << QPoint(70, 99) << cells(62, 61, 63, 63);
        QTest::newRow("wholly outside")
            << MapGrid::High << QPoint(130, 5) << QPoint(140, 9) << QRect();
        QTest::newRow("outside the low grid")
            << MapGrid::Low << QPoint(64, 0) << QPoint(64, 10) << QRect();
    }
    void rectanglePaintsBothCornersInEitherOrder() {
        QFETCH(MapGrid, grid);
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QFETCH(QRect, painted);
        WaterMap map = mapFilledWith(NoWater);
        // Only one grid is targeted, so the other grid must stay all NoWater and its change
        // rectangle null. changed() is true exactly when some cell was painted.
        const PaintChange change = paintRectangle(map, {grid, Code, false}, a, b);
        QVERIFY(gridIs(map, grid, painted, Code, NoWater));
        const MapGrid other = grid == MapGrid::High ? MapGrid::Low : MapGrid::High;
        QVERIFY(gridIs(map, other, {}, Code, NoWater));
        QCOMPARE(change.in(grid), painted);
        QVERIFY(change.in(other).isNull());
        QCOMPARE(change.changed(), !painted.isNull());
    }

    // The square reaches (size - 1) / 2 cells up and left of the cell, and size / 2 cells down and
    // right. Size 8 at (10, 20) covers 10 - 3 = 7 to 10 + 4 = 14 across and 17 to 24 down.
    void brushSquareAtEachSizeAndEdge_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("size");
        QTest::addColumn<QRect>("painted");
        const QPoint c(10, 20);
        QTest::newRow("1") << MapGrid::High << c << 1 << cells(10, 20, 10, 20);
        QTest::newRow("2: cell upper left") << MapGrid::High << c << 2 << cells(10, 20, 11, 21);
        QTest::newRow("3: centred") << MapGrid::High << c << 3 << cells(9, 19, 11, 21);
        QTest::newRow("5: centred") << MapGrid::High << c << 5 << cells(8, 18, 12, 22);
        QTest::newRow("8: 3 up left, 4 down right")
            << MapGrid::High << c << 8 << cells(7, 17, 14, 24);
        // The same square at (0, 0) would cover -3 to 4, which is clipped to 0 to 4.
        QTest::newRow("8 at the upper left corner")
            << MapGrid::High << QPoint(0, 0) << 8 << cells(0, 0, 4, 4);
        QTest::newRow("8 at the lower right corner")
            << MapGrid::High << QPoint(127, 127) << 8 << cells(124, 124, 127, 127);
        QTest::newRow("2 at the lower right corner")
            << MapGrid::High << QPoint(127, 127) << 2 << cells(127, 127, 127, 127);
        QTest::newRow("5 at the low grid's right edge")
            << MapGrid::Low << QPoint(63, 0) << 5 << cells(61, 0, 63, 2);
        QTest::newRow("8 at the low grid's bottom edge")
            << MapGrid::Low << QPoint(30, 63) << 8 << cells(27, 60, 34, 63);
        // Size 8 at (-2, -2) covers -5 to 2, so only 0 to 2 lies on the grid. At (-5, 40) it
        // covers -8 to -1 across, and nothing is painted.
        QTest::newRow("centre outside, square reaching in")
            << MapGrid::High << QPoint(-2, -2) << 8 << cells(0, 0, 2, 2);
        QTest::newRow("wholly outside") << MapGrid::High << QPoint(-5, 40) << 8 << QRect();
        // Size 0 paints nothing and reports no change.
        QTest::newRow("size 0") << MapGrid::High << c << 0 << QRect();
    }
    void brushSquareAtEachSizeAndEdge() {
        QFETCH(MapGrid, grid);
        QFETCH(QPoint, cell);
        QFETCH(int, size);
        QFETCH(QRect, painted);
        WaterMap map = mapFilledWith(NoWater);
        const PaintChange change = paintBrush(map, {grid, Code, false}, cell, size);
        QVERIFY(gridIs(map, grid, painted, Code, NoWater));
        QCOMPARE(change.in(grid), painted);
        QCOMPARE(change.changed(), !painted.isNull());
    }

    // A fast pointer move between two events still paints a line without gaps.
    void brushLineLeavesNoGaps() {
        // The same line is painted in both directions and must come out the same shape.
        for (const bool reversed : {false, true}) {
            WaterMap map = mapFilledWith(NoWater);
            // The line runs 38 columns across and 8 rows down, flatter than 45 degrees, so it
            // needs exactly one cell per column, 39 in all.
            const QPoint from(2, 5), to(40, 13);
            const PaintChange change = paintBrushLine(
                map, {MapGrid::High, Code, false}, reversed ? to : from, reversed ? from : to, 1);
            QCOMPARE(change.high, cells(2, 5, 40, 13));
            // One cell in every column, each column's cell next to the one before (8-connected).
            int previousY = 5;
            for (int x = 2; x <= 40; ++x) {
                int found = -1;
                for (int y = 0; y < HighSize; ++y) {
                    if (cellAt(map, MapGrid::High, x, y) == Code) {
                        // A second painted cell in the same column fails here.
                        QCOMPARE(found, -1);
                        found = y;
                    }
                }
                QVERIFY2(found >= 0 && std::abs(found - previousY) <= 1,
                         qPrintable(QString::number(x)));
                previousY = found;
            }
            // The walk must end on the end point's row.
            QCOMPARE(previousY, 13);
            QCOMPARE(std::count(map.HighRes.begin(), map.HighRes.end(), Code), 39);
        }
        // A line from a cell to itself paints one brush square, here of size 3 around (10, 10).
        WaterMap map = mapFilledWith(NoWater);
        const PaintChange change =
            paintBrushLine(map, {MapGrid::Low, Code, false}, {10, 10}, {10, 10}, 3);
        QVERIFY(gridIs(map, MapGrid::Low, cells(9, 9, 11, 11), Code, NoWater));
        QCOMPARE(change.low, cells(9, 9, 11, 11));
    }

    // A fill takes the 4-connected region around the clicked cell. Water cells join only cells of
    // the same code, while every dry code (128, 15, 40, 200) joins every other. The change
    // rectangle bounds only the cells whose code actually changed.
    void fillPaintsTheAlikeRegion_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QRect>("changed");
        // The 2s run from (0, 0) to (3, 2). The 2 at (4, 3) touches them only at a corner, so it
        // and the bottom row stay 2.
        QTest::newRow("water region, not through corners")
            << MapGrid::High << QStringList{"22100", "12100", "12221", "11112", "22222"}
            << QPoint(0, 0) << 5 << QStringList{"55100", "15100", "15551", "11112", "22222"}
            << cells(0, 0, 3, 2);
        QTest::newRow("dry region of mixed dry codes")
            << MapGrid::High << QStringList{".ab11", "z.111", "1a.1.", "11b1."} << QPoint(0, 0) << 4
            << QStringList{"44411", "44111", "1441.", "1141."} << cells(0, 0, 2, 3);
        // Erasing with 128 over a dry region rewrites only the 'a' at (2, 0) and the 'b' at (0,
        // 1), so the change rectangle spans just those two.
        QTest::newRow("erase a dry region: only codes other than 128 change")
            << MapGrid::Low << QStringList{"..a1", "b..1", "1111"} << QPoint(1, 1) << 128
            << QStringList{"...1", "...1", "1111"} << cells(0, 0, 2, 1);
        // The 3 at (2, 1) joins the region through (2, 2). The blank at (1, 1) is not water, so it
        // is outside the region and stays 128.
        QTest::newRow("erase water")
            << MapGrid::Low << QStringList{"3311", "3.31", "3331"} << QPoint(0, 2) << 128
            << QStringList{"..11", "...1", "...1"} << cells(0, 0, 2, 2);
        QTest::newRow("same code: nothing changes")
            << MapGrid::High << QStringList{"33", "33"} << QPoint(1, 1) << 3
            << QStringList{"33", "33"} << QRect();
        // 'a' and 'b' form a dry region of two cells, walled in by water code 1.
        QTest::newRow("a kept code is dry like 128")
            << MapGrid::High << QStringList{"1a1", "1b1", "111"} << QPoint(1, 0) << 2
            << QStringList{"121", "121", "111"} << cells(1, 0, 1, 1);
        // A click off the grid paints nothing.
        QTest::newRow("outside the grid") << MapGrid::High << QStringList{"11"} << QPoint(128, 0)
                                          << 2 << QStringList{"11"} << QRect();
    }
    void fillPaintsTheAlikeRegion() {
        QFETCH(MapGrid, grid);
        QFETCH(QStringList, before);
        QFETCH(QPoint, click);
        QFETCH(int, code);
        QFETCH(QStringList, after);
        QFETCH(QRect, changed);
        WaterMap map = mapWithPicture(grid, before);
        const WaterMap expected = mapWithPicture(grid, after);
        const PaintChange change =
            fillRegion(map, {grid, static_cast<std::uint8_t>(code), false}, click);
        // Whole arrays are compared, so a stray write to the other grid, which holds level 9
        // everywhere, also fails.
        QVERIFY(map.HighRes == expected.HighRes);
        QVERIFY(map.LowRes == expected.LowRes);
        QCOMPARE(change.in(grid), changed);
        QCOMPARE(change.changed(), !changed.isNull());
    }

    void fillOfTheWholeGrid() {
        WaterMap map = mapFilledWith(NoWater);
        // Code 20 among NoWater cells is dry too, so the click still fills the whole grid as one
        // region. With both grids on, every 64x64 cell is painted as well.
        map.HighRes[700] = 20;
        const PaintChange change = fillRegion(map, {MapGrid::High, 0, true}, {64, 64});
        QVERIFY(gridIs(map, MapGrid::High, cells(0, 0, 127, 127), 0, NoWater));
        QVERIFY(gridIs(map, MapGrid::Low, cells(0, 0, 63, 63), 0, NoWater));
        QCOMPARE(change.high, cells(0, 0, 127, 127));
        QCOMPARE(change.low, cells(0, 0, 63, 63));
    }

    // Every 128x128 cell a tool paints also paints the 64x64 cell under it, changed or not.
    void bothGridsPaintTheLowCellUnderEachHighCell_data() {
        // Low rectangles are the high ones halved: cells(3, 3, 4, 6) covers 64x64 cells 1 to 2
        // across and 1 to 3 down. Where the high grid already holds Code, its change is empty, yet
        // the low cells under it are still painted and reported.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<std::uint8_t>("highBefore");
        QTest::addColumn<QRect>("high");
        QTest::addColumn<QRect>("low");
        QTest::addColumn<QRect>("highChanged");
        QTest::newRow("rectangle") << "rect" << MapGrid::High << NoWater << cells(3, 3, 4, 6)
                                   << cells(1, 1, 2, 3) << cells(3, 3, 4, 6);
        QTest::newRow("brush 2 at the corner")
            << "brush" << MapGrid::High << NoWater << cells(127, 127, 127, 127)
            << cells(63, 63, 63, 63) << cells(127, 127, 127, 127);
        QTest::newRow("fill: only the low grid changes")
            << "fill" << MapGrid::High << Code << cells(0, 0, 127, 127) << cells(0, 0, 63, 63)
            << QRect();
        QTest::newRow("brush over its own code: only the low grid changes")
            << "brush" << MapGrid::High << Code << cells(0, 0, 127, 127) << cells(63, 63, 63, 63)
            << QRect();
        // With the low grid as target, the both flag has no effect: only the low grid is painted,
        // and the high grid stays at highBefore.
        QTest::newRow("ignored on the low grid")
            << "rect" << MapGrid::Low << NoWater << QRect() << cells(3, 3, 4, 6) << QRect();
    }
    void bothGridsPaintTheLowCellUnderEachHighCell() {
        QFETCH(QString, tool);
        QFETCH(MapGrid, grid);
        QFETCH(std::uint8_t, highBefore);
        QFETCH(QRect, high);
        QFETCH(QRect, low);
        QFETCH(QRect, highChanged);
        WaterMap map = mapFilledWith(NoWater);
        map.HighRes.fill(highBefore);
        const PaintTarget target{grid, Code, true};
        // Brush size 2 at (127, 127) is clipped to the corner cell, and the fill clicks (5, 5).
        const PaintChange change = tool == "rect"    ? paintRectangle(map, target, {3, 3}, {4, 6})
                                   : tool == "brush" ? paintBrush(map, target, {127, 127}, 2)
                                                     : fillRegion(map, target, {5, 5});
        // High cells outside the painted rectangle must keep highBefore. The low grid starts all
        // NoWater and keeps it outside its rectangle.
        QVERIFY(gridIs(map, MapGrid::High, high, Code, highBefore));
        QVERIFY(gridIs(map, MapGrid::Low, low, Code, NoWater));
        QCOMPARE(change.high, highChanged);
        QCOMPARE(change.low, low);
    }

    // Levels, kept heights and the file's own data are left alone; nothing is packed.
    void paintingTouchesOnlyCells() {
        // Each of these non-cell fields gets a value of its own, so a write from painting would
        // fail the checks below.
        WaterMap map = mapFilledWith(NoWater);
        map.Levels[0] = 1.5f;
        map.KeptHeights[3] = 2.0f;
        map.LevelExtents[2].first = 7.0f;
        map.FileName = QStringLiteral("x.dat");
        const WaterMap before = map;
        paintRectangle(map, {MapGrid::High, 14, true}, {0, 0}, {9, 9});
        QCOMPARE(cellAt(map, MapGrid::High, 0, 0),
                 std::uint8_t{14}); // level 15 alone: not renumbered
        // The arrays are compared whole, so no level or kept height may have moved.
        QVERIFY(map.Levels == before.Levels);
        QVERIFY(map.KeptHeights == before.KeptHeights);
        QCOMPARE(map.LevelExtents[2].first, 7.0f);
        QCOMPARE(map.FileName, before.FileName);
    }
};

// No GUI is needed, so a core application runs the test.
QTEST_GUILESS_MAIN(TestPainting)
#include "tst_painting.moc"
