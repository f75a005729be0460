// The map pictures: size, palette and the cell-to-pixel mapping.
#include "images/MapPicture.h"
#include "support/MapFixtures.h"

#include <QTest>
#include <stdexcept>

using namespace kelvarin;

class TestMapPicture : public QObject {
    Q_OBJECT

private slots:
    void paletteIsLevelColoursWithWhiteLast() {
        // Each of the 16 palette entries must equal LevelColors of its index and differ from every
        // other, so a colour leads back to exactly one index.
        const QList<QRgb>& palette = MapPalette();
        QCOMPARE(palette.size(), 16);
        QCOMPARE(palette[7], qRgb(128, 128, 128)); // gray before silver
        QCOMPARE(palette[8], qRgb(192, 192, 192));
        QCOMPARE(palette[15], qRgb(255, 255, 255));
        QCOMPARE(palette[3], qRgb(128, 128, 0));
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(palette[i], LevelColors(i).rgb());
            for (int j = 0; j < i; ++j) {
                QVERIFY(palette[i] != palette[j]);
            }
        }
    }

    void cellsLandOnTheirPixels_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("code");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("index");
        // Each row gives a cell and its code, the pixel where it must land, and the palette index
        // expected there. Cell 16383 is column 127, row 127 - 127 = 0, and cell 5 is row 122.
        QTest::newRow("high cell 0 olive") << true << 0 << 3 << QPoint(0, 127) << 3;
        QTest::newRow("high cell 16383") << true << 16383 << 14 << QPoint(127, 0) << 14;
        QTest::newRow("high cell 128") << true << 128 << 0 << QPoint(1, 127) << 0;
        QTest::newRow("gray") << true << 5 << 7 << QPoint(0, 122) << 7;
        QTest::newRow("silver") << true << 5 << 8 << QPoint(0, 122) << 8;
        // Codes 15, 128, 200 and, further down, 40 all appear as white index 15.
        QTest::newRow("code 15 white") << true << 9 << 15 << QPoint(0, 118) << 15;
        QTest::newRow("code 128 white") << true << 9 << 128 << QPoint(0, 118) << 15;
        QTest::newRow("code 200 white") << true << 9 << 200 << QPoint(0, 118) << 15;
        QTest::newRow("low cell 0") << false << 0 << 6 << QPoint(0, 63) << 6;
        QTest::newRow("low cell 63") << false << 63 << 6 << QPoint(0, 0) << 6;
        QTest::newRow("low cell 64") << false << 64 << 6 << QPoint(1, 63) << 6;
        QTest::newRow("low code 40 white") << false << 64 << 40 << QPoint(1, 63) << 15;
    }
    void cellsLandOnTheirPixels() {
        QFETCH(bool, high);
        QFETCH(int, cell);
        QFETCH(int, code);
        QFETCH(QPoint, pixel);
        QFETCH(int, index);
        // The fixture map has every cell dry, so the cell set here is the only one that can be
        // coloured.
        WaterMap map = dryMap();
        (high ? map.HighRes[cell] : map.LowRes[cell]) = static_cast<std::uint8_t>(code);
        const QImage picture = high ? renderHighRes(map) : renderLowRes(map);
        QCOMPARE(picture.size(), high ? QSize(128, 128) : QSize(64, 64));
        QCOMPARE(picture.format(), QImage::Format_Indexed8);
        QCOMPARE(picture.colorTable(), MapPalette());
        QCOMPARE(picture.pixelIndex(pixel), index);
        // Exactly one pixel is not white, unless the code is dry, in which case none is.
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                coloured += picture.pixelIndex(x, y) != 15;
            }
        }
        QCOMPARE(coloured, index == 15 ? 0 : 1);
    }

    // A rectangle of cells drawn into an older picture: inside it the picture is the whole
    // render of the map as it is now, outside it stays as it was.
    void renderCellsDrawsItsRectangleOnly_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<QRect>("cells");
        // The rectangle is checked with contains against picture coordinates, so the rows outside
        // the picture's edge test that such parts are clipped and that a rectangle wholly outside
        // changes nothing.
        QTest::newRow("high, whole grid") << MapGrid::High << QRect(0, 0, 128, 128);
        QTest::newRow("high, one cell top left") << MapGrid::High << QRect(0, 0, 1, 1);
        QTest::newRow("high, one cell bottom right") << MapGrid::High << QRect(127, 127, 1, 1);
        QTest::newRow("high, wide and flat") << MapGrid::High << QRect(3, 70, 90, 2);
        QTest::newRow("high, over the edge") << MapGrid::High << QRect(120, -5, 20, 12);
        QTest::newRow("high, wholly outside") << MapGrid::High << QRect(130, 0, 4, 4);
        QTest::newRow("low, tall and narrow") << MapGrid::Low << QRect(10, 1, 3, 60);
        QTest::newRow("low, over the edge") << MapGrid::Low << QRect(-2, 60, 9, 9);
    }
    void renderCellsDrawsItsRectangleOnly() {
        QFETCH(MapGrid, grid);
        QFETCH(QRect, cells);
        WaterMap map = dryMap();
        // A picture of the dry map, kept as before to show what must stay outside the rectangle.
        QImage picture = renderGrid(map, grid);
        const QImage before = picture;
        // Codes that differ between neighbours in both directions, some of them dry.
        for (int i = 0; i < HighCells; ++i) {
            // Codes 0 to 18, where 15 to 18 are dry. For example, cell 1 gets 7 and cell 128 gets
            // (896 + 1) % 19 = 4.
            map.HighRes[i] = static_cast<std::uint8_t>((i * 7 + i / 128) % 19);
        }
        for (int i = 0; i < LowCells; ++i) {
            map.LowRes[i] = static_cast<std::uint8_t>((i * 5 + i / 64) % 17);
        }
        const QImage now = renderGrid(map, grid);
        // renderGrid gives the same picture as the render for that grid.
        QCOMPARE(now, grid == MapGrid::High ? renderHighRes(map) : renderLowRes(map));
        renderCells(map, grid, cells, picture);
        QCOMPARE(picture.colorTable(), MapPalette());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QImage& expected = cells.contains(x, y) ? now : before;
                if (picture.pixelIndex(x, y) != expected.pixelIndex(x, y)) {
                    // The check stops at the first wrong pixel and names it, rather than comparing
                    // every one of the 16384 pixels.
                    QFAIL(qPrintable(QString("pixel %1, %2").arg(x).arg(y)));
                }
            }
        }
    }

    void renderCellsRefusesAPictureOfAnotherSize() {
        WaterMap map;
        // A 64-pixel picture given for the 128-cell grid.
        QImage low = makeMapPicture(LowSize);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 renderCells(map, MapGrid::High, QRect(0, 0, 1, 1), low));
    }

    void heightsPlayNoPart() {
        WaterMap map;
        map.MapLoaded = true;
        for (int i = 0; i < HighCells; ++i) {
            // Codes i % 20, so both level codes and dry codes appear.
            map.HighRes[i] = static_cast<std::uint8_t>(i % 20);
        }
        const QImage before = renderHighRes(map);
        // The colour depends only on a cell's code, so changing a height leaves the picture as it
        // was.
        map.Levels[3] = 99.0f;
        QCOMPARE(renderHighRes(map), before);
    }
};

QTEST_GUILESS_MAIN(TestMapPicture)
#include "tst_mappicture.moc"
