// Blocks of cells: copying, clearing, pasting and moving a rectangle of one grid, on one grid and
// on both, and the block as the clipboard carries it.
#include "document/CellBlock.h"

#include <QTest>

using namespace kelvarin;

Q_DECLARE_METATYPE(kelvarin::MapGrid)

namespace {

// A picture of the upper left corner of a grid, one character a cell: '.' dry (128), 'k' the
// kept code 20, a digit its level code. The rest of the grid is dry.
WaterMap mapWith(MapGrid grid, const QStringList& rows) {
    WaterMap map;
    map.MapLoaded = true;
    map.HighRes.fill(NoWater);
    map.LowRes.fill(NoWater);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x].toLatin1();
            map.cell(grid, x, y) = c == '.' ? NoWater : c == 'k' ? 20 : std::uint8_t(c - '0');
        }
    }
    return map;
}

// The corner of a grid as mapWith() draws it, as wide and high as `like`; codes other than dry,
// 20 and 0 to 9 show as '?'.
QStringList corner(const WaterMap& map, MapGrid grid, const QStringList& like) {
    QStringList rows;
    for (int y = 0; y < like.size(); ++y) {
        QString row;
        for (int x = 0; x < like[y].size(); ++x) {
            const std::uint8_t c = map.cell(grid, x, y);
            row += c == NoWater ? QLatin1Char('.')
                   : c == 20    ? QLatin1Char('k')
                   : c < 10     ? QLatin1Char(char('0' + c))
                                : QLatin1Char('?');
        }
        rows << row;
    }
    return rows;
}

int cellsNot(const WaterMap& map, MapGrid grid, std::uint8_t code, const QRect& outside) {
    int count = 0;
    for (int y = 0; y < gridSize(grid); ++y) {
        for (int x = 0; x < gridSize(grid); ++x) {
            count += !outside.contains(x, y) && map.cell(grid, x, y) != code ? 1 : 0;
        }
    }
    return count;
}

enum class Op { Cut, Delete, CopyPaste, Move };

} // namespace

Q_DECLARE_METATYPE(Op)

class TestCellBlock : public QObject {
    Q_OBJECT

private slots:
    void edits_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<Op>("op");
        QTest::addColumn<QRect>("cells");
        QTest::addColumn<QPoint>("to"); ///< the paste's corner, or the move's offset
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QRect>("changed");

        const QStringList lake = {"......", ".12...", ".3k...", "......"};
        QTest::newRow("cut makes the cells dry")
            << MapGrid::High << lake << Op::Cut << QRect(1, 1, 2, 2) << QPoint()
            << QStringList{"......", "......", "......", "......"} << QRect(1, 1, 2, 2);
        QTest::newRow("delete on the 64x64 grid")
            << MapGrid::Low << lake << Op::Delete << QRect(2, 1, 3, 1) << QPoint()
            << QStringList{"......", ".1....", ".3k...", "......"} << QRect(2, 1, 1, 1);
        QTest::newRow("paste keeps the original and copies dry cells too")
            << MapGrid::High << QStringList{"......", ".12.55", ".3k.55", "......"} << Op::CopyPaste
            << QRect(0, 1, 3, 2) << QPoint(3, 2)
            << QStringList{"......", ".12.55", ".3k.12", "....3k"} << QRect(4, 2, 2, 2);
        QTest::newRow("paste partly off the grid at the top left")
            << MapGrid::High << lake << Op::CopyPaste << QRect(1, 1, 2, 2) << QPoint(-1, -1)
            << QStringList{"k.....", ".12...", ".3k...", "......"} << QRect(0, 0, 1, 1);
        QTest::newRow("move right")
            << MapGrid::High << lake << Op::Move << QRect(1, 1, 2, 2) << QPoint(3, 0)
            << QStringList{"......", "....12", "....3k", "......"} << QRect(1, 1, 5, 2);
        QTest::newRow("move onto itself, one down and left")
            << MapGrid::Low << lake << Op::Move << QRect(1, 1, 2, 2) << QPoint(-1, 1)
            << QStringList{"......", "......", "12....", "3k...."} << QRect(0, 1, 3, 3);
        QTest::newRow("move partly off the grid loses that part")
            << MapGrid::High << lake << Op::Move << QRect(1, 1, 2, 2) << QPoint(-2, 0)
            << QStringList{"......", "2.....", "k.....", "......"} << QRect(0, 1, 3, 2);
        QTest::newRow("a rectangle partly off the grid is clipped")
            << MapGrid::High << lake << Op::Cut << QRect(-3, -3, 5, 5) << QPoint()
            << QStringList{"......", "..2...", ".3k...", "......"} << QRect(1, 1, 1, 1);
    }
    void edits() {
        QFETCH(MapGrid, grid);
        QFETCH(QStringList, before);
        QFETCH(Op, op);
        QFETCH(QRect, cells);
        QFETCH(QPoint, to);
        QFETCH(QStringList, after);
        QFETCH(QRect, changed);
        WaterMap map = mapWith(grid, before);
        const MapGrid other = grid == MapGrid::High ? MapGrid::Low : MapGrid::High;
        const CellBlock copied = CellBlock::copy(map, grid, cells);
        PaintChange change;
        switch (op) {
        case Op::Cut:
        case Op::Delete:
            change = clearCells(map, grid, cells, false);
            break;
        case Op::CopyPaste:
            change = pasteBlock(map, grid, copied, to, false);
            break;
        case Op::Move:
            change = moveCells(map, grid, cells, to, false);
            break;
        }
        QCOMPARE(corner(map, grid, after), after);
        QCOMPARE(cellsNot(map, grid, NoWater, QRect(0, 0, 6, 4)), 0);
        QCOMPARE(cellsNot(map, other, NoWater, QRect()), 0); // the other grid is left alone
        QCOMPARE(change.in(grid), changed);
        QVERIFY(change.in(other).isNull());
        // The copy is the clipped rectangle as it was.
        const QRect on = cells.intersected(QRect(0, 0, gridSize(grid), gridSize(grid)));
        QCOMPARE(copied.size(), on.size());
        QCOMPARE(copied, CellBlock::copy(mapWith(grid, before), grid, on));
    }

    // With both grids, the 64x64 cells under the 128x128 cells painted follow them, each
    // taking the code of the last of its four cells painted (columns from the left, each from
    // the top), as a brush paints them.
    void bothGrids_data() {
        QTest::addColumn<bool>("both");
        QTest::addColumn<QStringList>("low");
        QTest::newRow("both grids") << true << QStringList{"....", "..12", "..12"};
        QTest::newRow("one grid") << false << QStringList{"55..", "55..", "...."};
    }
    void bothGrids() {
        QFETCH(bool, both);
        QFETCH(QStringList, low);
        // A 4x4 lake at 0..3 in the 128x128 grid, whose 64x64 cells 0..1 say level 5.
        WaterMap map = mapWith(MapGrid::High, {"1111", "1122", "1122", "1122"});
        for (int x = 0; x < 2; ++x) {
            for (int y = 0; y < 2; ++y) {
                map.cell(MapGrid::Low, x, y) = 5;
            }
        }
        const PaintChange change = moveCells(map, MapGrid::High, QRect(0, 0, 4, 4), {4, 2}, both);
        QCOMPARE(corner(map, MapGrid::High, {"........", "........", "....1111", "....1122"}),
                 (QStringList{"........", "........", "....1111", "....1122"}));
        QCOMPARE(corner(map, MapGrid::Low, low), low);
        QCOMPARE(change.low.isNull(), !both);
        if (both) {
            QCOMPARE(change.low, QRect(0, 0, 4, 3));
        }
    }

    void clipboardBytes() {
        const WaterMap map = mapWith(MapGrid::Low, {"12.", "k.9"});
        const CellBlock block = CellBlock::copy(map, MapGrid::Low, QRect(0, 0, 3, 2));
        const std::optional<CellBlock> back = CellBlock::fromBytes(block.toBytes());
        QVERIFY(back);
        QCOMPARE(*back, block);
        QCOMPARE(back->grid(), MapGrid::Low);
        QCOMPARE(back->at(0, 1), std::uint8_t(20));
    }

    void foreignBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good =
            CellBlock::copy(mapWith(MapGrid::High, {"12", "34"}), MapGrid::High, QRect(0, 0, 2, 2))
                .toBytes();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte short") << good.chopped(1);
        QTest::newRow("one byte long") << good + 'x';
        QTest::newRow("another tag") << QByteArray("x") + good.mid(1);
        QByteArray wide = good;
        wide[wide.size() - 6] = char(0); // width 0
        QTest::newRow("no width") << wide;
        QByteArray grid = good;
        grid[grid.size() - 7] = char(2);
        QTest::newRow("no such grid") << grid;
        QByteArray low = good.chopped(4);
        low[low.size() - 3] = char(0); // the 64x64 grid
        low[low.size() - 2] = char(65);
        low[low.size() - 1] = char(1);
        QTest::newRow("wider than the 64x64 grid") << low + QByteArray(65, '\0');
    }
    void foreignBytes() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!CellBlock::fromBytes(bytes));
    }

    void pictureInTheMapColours() {
        const WaterMap map = mapWith(MapGrid::High, {"1.", "k3"});
        const QImage image = CellBlock::copy(map, MapGrid::High, QRect(0, 0, 2, 2)).toImage();
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixel(0, 0), LevelColors(1).rgb());
        QCOMPARE(image.pixel(1, 0), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(0, 1), qRgb(255, 255, 255)); // the editor shows code 20 dry
        QCOMPARE(image.pixel(1, 1), LevelColors(3).rgb());
    }
};

QTEST_GUILESS_MAIN(TestCellBlock)
#include "tst_cellblock.moc"
