// Where a world-placed background lies over the grid's cells in each game, and the grid over
// a placed picture as the CLI and the map view draw it.
#include "images/MapPicture.h"
#include "images/WorldBackground.h"

#include <QTest>

using namespace kelvarin;

Q_DECLARE_METATYPE(Game)
Q_DECLARE_METATYPE(MapGrid)
Q_DECLARE_METATYPE(WorldPlace)

namespace {

const WorldPlace Radar{-2000, 2000, 2000, -2000};

} // namespace

class TestWorldBackground : public QObject {
    Q_OBJECT

private slots:
    void pieces_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<WorldPlace>("place");
        QTest::addColumn<Game>("game");
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QRect>("cells");
        QTest::addColumn<QRectF>("source"); // null: the picture doesn't reach the cells
        QTest::addColumn<QRectF>("target");
        // On the grid's own rectangle: cells (x, y, w, h) take x*W/S, y*H/S, w*W/S, h*H/S.
        QTest::newRow("grid's own, whole")
            << QSize(300, 200) << gridPlace(Game::Gta3) << Game::Gta3 << MapGrid::High
            << QRect(0, 0, 128, 128) << QRectF(0, 0, 300, 200) << QRectF(0, 0, 128, 128);
        QTest::newRow("grid's own, part, Vice City")
            << QSize(300, 200) << gridPlace(Game::ViceCity) << Game::ViceCity << MapGrid::Low
            << QRect(3, 5, 7, 11)
            << QRectF(3 * (300.0 / 64), 5 * (200.0 / 64), 7 * (300.0 / 64), 11 * (200.0 / 64))
            << QRectF(3, 5, 7, 11);
        // The radar in GTA3: 48 units (1.5 cells) of margin on every side.
        QTest::newRow("radar, GTA3")
            << QSize(1000, 1000) << Radar << Game::Gta3 << MapGrid::High << QRect(0, 0, 128, 128)
            << QRectF(0, 0, 1000, 1000) << QRectF(1.5, 1.5, 125, 125);
        // In Vice City the grid lies 400 units west: the radar starts at column 14 and its east
        // part (352 units, 88 of 1000 pixels) lies beyond the grid.
        QTest::newRow("radar, Vice City")
            << QSize(1000, 1000) << Radar << Game::ViceCity << MapGrid::High
            << QRect(0, 0, 128, 128) << QRectF(0, 0, 912, 1000) << QRectF(14, 1.5, 114, 125);
        QTest::newRow("cells off the radar")
            << QSize(1000, 1000) << Radar << Game::Gta3 << MapGrid::High << QRect(0, 0, 1, 128)
            << QRectF() << QRectF();
        QTest::newRow("no area") << QSize(10, 10) << WorldPlace{5, 0, 5, -10} << Game::Gta3
                                 << MapGrid::High << QRect(0, 0, 128, 128) << QRectF() << QRectF();
    }

    void pieces() {
        QFETCH(QSize, picture);
        QFETCH(WorldPlace, place);
        QFETCH(Game, game);
        QFETCH(MapGrid, grid);
        QFETCH(QRect, cells);
        QFETCH(QRectF, source);
        QFETCH(QRectF, target);
        const std::optional<BackgroundPiece> piece =
            backgroundPiece(picture, place, game, grid, cells);
        QCOMPARE(piece.has_value(), !source.isNull());
        if (piece) {
            QCOMPARE(piece->source, source);
            QCOMPARE(piece->target, target);
        }
    }

    // The grid drawn over a picture placed on the radar's rectangle: dry cells show the picture
    // under them, white off it; water its level's colour.
    void gridOverAPlacedPicture() {
        QImage map = makeMapPicture(128);
        map.setPixel(64, 64, 3);
        QImage world(400, 400, QImage::Format_RGB32);
        world.fill(qRgb(10, 200, 30));
        const PictureStyle style{2, false, world, 100};
        const QImage gta3 = styledMapPicture(map, style, WorldPlacement{Radar, Game::Gta3});
        QCOMPARE(gta3.size(), QSize(256, 256));
        QCOMPARE(gta3.pixel(1, 1), qRgb(255, 255, 255)); // the margin without radar
        QCOMPARE(gta3.pixel(5, 5), qRgb(10, 200, 30));
        QCOMPARE(gta3.pixel(129, 129), MapPalette()[3]);
        QCOMPARE(gta3.pixel(254, 128), qRgb(255, 255, 255));
        const QImage vc = styledMapPicture(map, style, WorldPlacement{Radar, Game::ViceCity});
        QCOMPARE(vc.pixel(26, 128), qRgb(255, 255, 255)); // column 13: west of the radar
        QCOMPARE(vc.pixel(29, 128), qRgb(10, 200, 30));   // column 14
        QCOMPARE(vc.pixel(254, 128), qRgb(10, 200, 30));
    }
};

QTEST_GUILESS_MAIN(TestWorldBackground)
#include "tst_worldbackground.moc"
