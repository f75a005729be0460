// Enlarged map pictures: cells of N by N pixels, lines between cells, water over a background.
#include "images/MapPicture.h"

#include <QTest>
#include <stdexcept>

using namespace kelvarin;

namespace {

// Olive (level 3) at the top-left pixel and blue (level 12) at the bottom-right pixel of the
// 128x128 picture; red (level 9) at pixel (1, 0) of the 64x64 picture. Everything else dry.
WaterMap sampleMap() {
    WaterMap map;
    map.HighRes.fill(NoWater);
    map.LowRes.fill(NoWater);
    // highCellOf and lowCellOf take picture x, y, so these are the picture's corners and pixel (1,
    // 0).
    map.HighRes[highCellOf(0, 0)] = 3;
    map.HighRes[highCellOf(127, 127)] = 12;
    map.LowRes[lowCellOf(1, 0)] = 9;
    return map;
}

QImage solid(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

// Left half red, right half blue.
QImage halves() {
    QImage image = solid(2, 1, Qt::red);
    image.setPixelColor(1, 0, Qt::blue);
    return image;
}

const QColor olive(128, 128, 0);
const QColor blue(0, 0, 255);
const QColor red(255, 0, 0);
const QColor white(255, 255, 255);
// The grid line colour, used as an expected colour below.
const QColor line = QColor::fromRgb(GridLineColor);
const QColor green(0, 200, 0);

} // namespace

class TestStyledMapPicture : public QObject {
    Q_OBJECT

private slots:
    void drawsEachCellAsASquare_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("gridLines");
        QTest::addColumn<QImage>("background");
        QTest::addColumn<int>("opacity");
        // side is 128 * scale without lines and 128 * scale + 127 with a one-pixel line between
        // cells: 512 + 127 = 639 at scale 4, 128 + 127 = 255 at scale 1. The 64-cell grid at scale
        // 64 gives 4096.
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QColor>>("colors");

        QTest::addRow("128x128, scale 1")
            << true << 1 << false << QImage() << 100 << 128
            << QList<QPoint>{{0, 0}, {1, 0}, {127, 127}} << QList<QColor>{olive, white, blue};
        QTest::addRow("128x128, scale 4")
            << true << 4 << false << QImage() << 100 << 512
            << QList<QPoint>{{0, 0}, {3, 3}, {4, 0}, {0, 4}, {508, 508}, {511, 511}, {507, 507}}
            << QList<QColor>{olive, olive, white, white, blue, blue, white};
        QTest::addRow("64x64, scale 64")
            << false << 64 << false << QImage() << 100 << 4096
            << QList<QPoint>{{64, 0}, {127, 63}, {128, 0}, {64, 64}, {63, 0}}
            << QList<QColor>{red, red, white, white, white};
        // At scale 4 with lines, cell c starts at 5c: pixels 0 to 3 are olive, 4 is a line and 5
        // is the next, white cell. The last cell starts at 635.
        QTest::addRow("128x128, scale 4, grid lines")
            << true << 4 << true << QImage() << 100 << 639
            << QList<QPoint>{{0, 0}, {3, 3},     {4, 0},     {0, 4},
                             {5, 5}, {634, 634}, {635, 635}, {638, 638}}
            << QList<QColor>{olive, olive, line, line, white, line, blue, blue};
        QTest::addRow("128x128, scale 1, grid lines")
            << true << 1 << true << QImage() << 100 << 255
            << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {254, 254}}
            << QList<QColor>{olive, line, white, line, blue};
        QTest::addRow("over a background: dry land shows it")
            << true << 2 << false << solid(3, 7, green) << 100 << 256
            << QList<QPoint>{{0, 0}, {2, 0}, {255, 255}} << QList<QColor>{olive, green, blue};
        // Pixel 0 is water, olive (128, 128, 0) at half strength over green (0, 200, 0): (64, 164,
        // 0). Pixel 2 is the first line, mixed half with green. Pixel 3 is a dry cell and shows
        // green unmixed.
        QTest::addRow("over a background at half opacity")
            << true << 2 << true << solid(3, 7, green) << 50 << 383
            << QList<QPoint>{{0, 0}, {2, 0}, {3, 0}}
            << QList<QColor>{QColor(64, 164, 0), QColor(80, 180, 80), green};
        QTest::addRow("over a background at no opacity")
            << true << 2 << false << solid(3, 7, green) << 0 << 256 << QList<QPoint>{{0, 0}}
            << QList<QColor>{green};
        // The 2x1 halves picture is stretched over the whole 256-pixel picture: dry pixels on the
        // left show red and on the right blue. Pixel (4, 0) lies in the red level-9 cell, which
        // covers x 4 to 7.
        QTest::addRow("background stretched to the whole picture")
            << false << 4 << false << halves() << 100 << 256
            << QList<QPoint>{{0, 200}, {255, 200}, {4, 0}} << QList<QColor>{red, blue, red};
    }
    void drawsEachCellAsASquare() {
        QFETCH(bool, high);
        QFETCH(int, scale);
        QFETCH(bool, gridLines);
        QFETCH(QImage, background);
        QFETCH(int, opacity);
        QFETCH(int, side);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, colors);

        const WaterMap map = sampleMap();
        const QImage source = high ? renderHighRes(map) : renderLowRes(map);
        const QImage picture = styledMapPicture(source, {scale, gridLines, background, opacity});
        QCOMPARE(picture.size(), QSize(side, side));
        // Without a background the picture keeps palette indexes; with one it is true colour.
        QCOMPARE(picture.format(),
                 background.isNull() ? QImage::Format_Indexed8 : QImage::Format_RGB32);
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QColor actual = picture.pixelColor(points[i]);
            const QColor expected = colors[i];
            // Each channel may be off by 2, which allows for rounding when colours are mixed or
            // scaled.
            const bool close = std::abs(actual.red() - expected.red()) <= 2 &&
                               std::abs(actual.green() - expected.green()) <= 2 &&
                               std::abs(actual.blue() - expected.blue()) <= 2;
            if (!close) {
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is %3, expected %4")
                                     .arg(points[i].x())
                                     .arg(points[i].y())
                                     .arg(actual.name(), expected.name())));
            }
        }
    }

    // Scale 1 without lines is the map picture itself: every pixel index and the palette.
    void scaleOneIsTheMapPicture() {
        const QImage source = renderHighRes(sampleMap());
        const QImage picture = styledMapPicture(source, {1, false, QImage(), 100});
        // The table holds the 16 map colours followed by the line colour at index 16, even when no
        // lines are drawn.
        QCOMPARE(picture.colorTable().mid(0, 16), MapPalette());
        QCOMPARE(picture.colorTable().value(16), GridLineColor);
        for (int y = 0; y < 128; ++y) {
            QCOMPARE(QByteArrayView(picture.constScanLine(y), 128),
                     QByteArrayView(source.constScanLine(y), 128));
        }
    }

    void keepsTheBackgroundsTransparency() {
        // A background with alpha 0 everywhere.
        const QImage background = solid(4, 4, QColor(0, 0, 255, 0), QImage::Format_ARGB32);
        const QImage picture =
            styledMapPicture(renderLowRes(sampleMap()), {2, false, background, 100});
        // The output follows the background into a format with alpha.
        QCOMPARE(picture.format(), QImage::Format_ARGB32);
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0); // dry over a clear background
        QCOMPARE(picture.pixelColor(2, 0), red);  // water
    }

    void refusesStylesOutOfRange_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("opacity");
        QTest::addColumn<bool>("mapPicture");
        // The rows exercise scale 0 and 65, opacity -1 and 101, and a source that is not a map
        // picture; each is refused with invalid_argument.
        QTest::addRow("scale 0") << 0 << 100 << true;
        QTest::addRow("scale 65") << 65 << 100 << true;
        QTest::addRow("opacity -1") << 4 << -1 << true;
        QTest::addRow("opacity 101") << 4 << 101 << true;
        QTest::addRow("not a map picture") << 4 << 100 << false;
    }
    void refusesStylesOutOfRange() {
        QFETCH(int, scale);
        QFETCH(int, opacity);
        QFETCH(bool, mapPicture);
        // A 64x64 red RGB32 image has the right size but is not a map picture.
        const QImage source = mapPicture ? renderLowRes(sampleMap()) : solid(64, 64, Qt::red);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 styledMapPicture(source, {scale, false, QImage(), opacity}));
    }
};

// No GUI application: the command-line tool draws these pictures without one.
QTEST_GUILESS_MAIN(TestStyledMapPicture)
#include "tst_styledmappicture.moc"
