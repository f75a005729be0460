// Where the water grids lie in the world of each game: cell to world and world to cell.
#include "document/GameWorld.h"

#include <QTest>

using namespace kelvarin;

Q_DECLARE_METATYPE(kelvarin::Game)
Q_DECLARE_METATYPE(kelvarin::MapGrid)

class TestGameWorld : public QObject {
    Q_OBJECT

private slots:
    void cellsCoverTheirRectangles_data() {
        QTest::addColumn<Game>("game");
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QRect>("world"); // left, bottom, width and height in world units

        const auto row = [](const char* name, Game game, MapGrid grid, QPoint cell, int left,
                            int right, int bottom, int top) {
            QTest::addRow("%s", name)
                << game << grid << cell << QRect(left, bottom, right - left, top - bottom);
        };
        // Corners (top left, bottom right) and the cell right above the centre of each grid.
        row("GTA3 128 top left", Game::Gta3, MapGrid::High, {0, 0}, -2048, -2016, 2016, 2048);
        row("GTA3 128 bottom right", Game::Gta3, MapGrid::High, {127, 127}, 2016, 2048, -2048,
            -2016);
        row("GTA3 128 centre", Game::Gta3, MapGrid::High, {64, 63}, 0, 32, 0, 32);
        row("GTA3 64 top left", Game::Gta3, MapGrid::Low, {0, 0}, -2048, -1984, 1984, 2048);
        row("GTA3 64 bottom right", Game::Gta3, MapGrid::Low, {63, 63}, 1984, 2048, -2048, -1984);
        row("GTA3 64 centre", Game::Gta3, MapGrid::Low, {32, 31}, 0, 64, 0, 64);
        row("VC 128 top left", Game::ViceCity, MapGrid::High, {0, 0}, -2448, -2416, 2016, 2048);
        row("VC 128 bottom right", Game::ViceCity, MapGrid::High, {127, 127}, 1616, 1648, -2048,
            -2016);
        row("VC 128 centre", Game::ViceCity, MapGrid::High, {64, 63}, -400, -368, 0, 32);
        row("VC 64 top left", Game::ViceCity, MapGrid::Low, {0, 0}, -2448, -2384, 1984, 2048);
        row("VC 64 bottom right", Game::ViceCity, MapGrid::Low, {63, 63}, 1584, 1648, -2048, -1984);
        row("VC 64 centre", Game::ViceCity, MapGrid::Low, {32, 31}, -400, -336, 0, 64);
    }

    void cellsCoverTheirRectangles() {
        QFETCH(Game, game);
        QFETCH(MapGrid, grid);
        QFETCH(QPoint, cell);
        QFETCH(QRect, world);
        const GameWorld w(game);

        const WorldRect r = w.rectOf(grid, cell);
        QCOMPARE(QRect(r.left, r.bottom, r.right - r.left, r.top - r.bottom), world);

        // Back from the world: the rectangle's centre and its left bottom corner lie in the
        // cell; its right and top edges belong to the neighbours (or lie off the grid).
        const double cx = world.x() + world.width() / 2.0;
        const double cy = world.y() + world.height() / 2.0;
        QCOMPARE(w.cellAt(grid, cx, cy), std::optional<QPoint>(cell));
        QCOMPARE(w.cellAt(grid, r.left, r.bottom), std::optional<QPoint>(cell));
        const std::optional<QPoint> right = w.cellAt(grid, r.right, cy);
        QCOMPARE(right, cell.x() + 1 < gridSize(grid) ? std::optional<QPoint>(cell + QPoint(1, 0))
                                                      : std::nullopt);
        const std::optional<QPoint> above = w.cellAt(grid, cx, r.top);
        QCOMPARE(above, cell.y() > 0 ? std::optional<QPoint>(cell - QPoint(0, 1)) : std::nullopt);
    }

    void theGridsCoverTheGamesWorlds_data() {
        QTest::addColumn<Game>("game");
        QTest::addColumn<QRect>("world"); // left, bottom, width and height in world units
        QTest::addRow("GTA3") << Game::Gta3 << QRect(-2048, -2048, 4096, 4096);
        QTest::addRow("Vice City") << Game::ViceCity << QRect(-2448, -2048, 4096, 4096);
    }

    void theGridsCoverTheGamesWorlds() {
        QFETCH(Game, game);
        QFETCH(QRect, world);
        const GameWorld w(game);
        const WorldRect e = w.extent();
        QCOMPARE(QRect(e.left, e.bottom, e.right - e.left, e.top - e.bottom), world);

        // The extent is what the corner cells span, in both grids.
        for (MapGrid grid : {MapGrid::High, MapGrid::Low}) {
            const int last = gridSize(grid) - 1;
            QCOMPARE(w.rectOf(grid, {0, 0}).left, e.left);
            QCOMPARE(w.rectOf(grid, {0, 0}).top, e.top);
            QCOMPARE(w.rectOf(grid, {last, last}).right, e.right);
            QCOMPARE(w.rectOf(grid, {last, last}).bottom, e.bottom);

            // Points just outside each side lie on no cell.
            const double l = e.left, r = e.right, b = e.bottom, t = e.top;
            QVERIFY(!w.cellAt(grid, l - 0.5, 0));
            QVERIFY(!w.cellAt(grid, r, 0));
            QVERIFY(!w.cellAt(grid, e.left + 1, b - 0.5));
            QVERIFY(!w.cellAt(grid, e.left + 1, t));
            QCOMPARE(w.cellAt(grid, l, b), std::optional<QPoint>(QPoint(0, last)));
            QCOMPARE(w.cellAt(grid, r - 0.5, t - 0.5), std::optional<QPoint>(QPoint(last, 0)));
        }
    }
};

QTEST_GUILESS_MAIN(TestGameWorld)
#include "tst_gameworld.moc"
