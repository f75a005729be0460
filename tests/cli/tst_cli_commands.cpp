// kelvarin-cli paint, fill and render: the cells and pixels they write, read back from the
// saved files.
#include "document/WaterFile.h"
#include "images/MapPicture.h"
#include "support/CliRun.h"
#include "support/GameFixtures.h"

#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

using gamefixtures::highAt;
using gamefixtures::lowAt;

namespace {

const float dry = std::numeric_limits<float>::quiet_NaN();

// The height of the water a cell holds in a saved file, as the editor reads it, or NaN for a
// dry cell (the files here hold no NaN heights).
float waterAt(const kelvarin::DecodedWaterFile& d, bool high, int x, int y) {
    const std::uint8_t code = high ? d.HighRes[highAt(x, y)] : d.LowRes[lowAt(x, y)];
    return code >= kelvarin::LevelCount ? dry : d.Levels[code];
}

bool sameWater(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

class TestCliCommands : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Level 1 (2.5) in a 10 by 10 block of the 128x128 grid at 10..19 and a 5 by 5 block of the
    // 64x64 grid at 5..9; dry cells of codes 128 and 200 at (50, 50) and (51, 50), and at
    // (52, 50) a cell of code 20 with height 30, which an open makes a level of its own.
    QString sample() {
        WaterFileBuilder b = gamefixtures::reduced();
        for (int x = 10; x < 20; ++x) {
            for (int y = 10; y < 20; ++y) {
                b.high[highAt(x, y)] = 0;
                b.low[lowAt(x / 2, y / 2)] = 0;
            }
        }
        b.heights[20] = 30.0f;
        b.high[highAt(51, 50)] = 200;
        b.high[highAt(52, 50)] = 20;
        const QString p = path("sample.dat");
        b.writeTo(p);
        return p;
    }

    kelvarin::DecodedWaterFile decoded(const QString& file) {
        return kelvarin::decodeWaterFile(readAll(file), file);
    }

private slots:
    // Every cell of the rectangle, both corners included and in either order, gets the level;
    // every other cell keeps its water. With --both the 64x64 cells under them too.
    void paintRectangle_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("high");
        QTest::addColumn<QRect>("painted");
        QTest::addColumn<QRect>("paintedLow"); // with --both
        QTest::addColumn<float>("height");     // NaN for dry
        QTest::newRow("one cell") << QStringList{"2", "40", "41", "--height", "7"} << true
                                  << QRect(40, 41, 1, 1) << QRect() << 7.0f;
        QTest::newRow("corners in order")
            << QStringList{"3", "20", "30", "25", "32", "--height", "4"} << true
            << QRect(QPoint(20, 30), QPoint(25, 32)) << QRect() << 4.0f;
        QTest::newRow("corners reversed")
            << QStringList{"3", "25", "32", "20", "30", "--height", "4"} << true
            << QRect(QPoint(20, 30), QPoint(25, 32)) << QRect() << 4.0f;
        QTest::newRow("both grids")
            << QStringList{"3", "25", "30", "20", "32", "--both", "--height", "4"} << true
            << QRect(QPoint(20, 30), QPoint(25, 32)) << QRect(QPoint(10, 15), QPoint(12, 16))
            << 4.0f;
        QTest::newRow("over existing water, its own height")
            << QStringList{"1", "0", "0", "12", "12"} << true << QRect(0, 0, 13, 13) << QRect()
            << 2.5f;
        QTest::newRow("erase") << QStringList{"dry", "12", "12", "30", "13"} << true
                               << QRect(QPoint(12, 12), QPoint(30, 13)) << QRect() << dry;
        QTest::newRow("over codes the game reads as water")
            << QStringList{"5", "50", "50", "52", "50", "--height", "-1.5"} << true
            << QRect(50, 50, 3, 1) << QRect() << -1.5f;
        QTest::newRow("low grid corner")
            << QStringList{"2", "63", "63", "60", "62", "--height", "9"} << false
            << QRect(QPoint(60, 62), QPoint(63, 63)) << QRect() << 9.0f;
    }
    void paintRectangle() {
        QFETCH(QStringList, args);
        QFETCH(bool, high);
        QFETCH(QRect, painted);
        QFETCH(QRect, paintedLow);
        QFETCH(float, height);
        const QString file = sample();
        const auto before = decoded(file);
        const QString out = path("out.dat");
        const CliRun r =
            cli(QStringList{"paint", file, high ? "high" : "low"} + args + QStringList{"-o", out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QString());
        const auto after = decoded(out);
        for (const bool grid : {true, false}) {
            const int size = grid ? 128 : 64;
            const QRect rect = grid == high ? painted : paintedLow;
            for (int x = 0; x < size; ++x) {
                for (int y = 0; y < size; ++y) {
                    const float want = rect.contains(x, y) ? height : waterAt(before, grid, x, y);
                    if (!sameWater(waterAt(after, grid, x, y), want)) {
                        QFAIL(qPrintable(
                            QString("cell %1; %2 of the %3 grid").arg(x).arg(y).arg(size)));
                    }
                }
            }
        }
    }

    // A fill paints the cells alike to the clicked one (the same level, or dry of any code)
    // joined through edges.
    void fillRegion_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("cellsHigh"); // with the new height afterwards
        QTest::addColumn<int>("cellsLow");
        QTest::newRow("water block")
            << QStringList{"high", "3", "15", "15", "--height", "6"} << 100 << 0;
        QTest::newRow("water block, both grids")
            << QStringList{"high", "3", "15", "15", "--height", "6", "--both"} << 100 << 25;
        // The dry land around the block, code 200 included, around the cell of code 20.
        QTest::newRow("dry land of mixed codes")
            << QStringList{"high", "3", "0", "0", "--height", "6"} << 16384 - 101 << 0;
        QTest::newRow("low grid") << QStringList{"low", "3", "7", "7", "--height", "6"} << 0 << 25;
    }
    void fillRegion() {
        QFETCH(QStringList, args);
        QFETCH(int, cellsHigh);
        QFETCH(int, cellsLow);
        const QString file = sample();
        const CliRun r = cli(QStringList{"fill", file} + args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const auto after = decoded(file); // saved in place
        int high = 0;
        int low = 0;
        for (int x = 0; x < 128; ++x) {
            for (int y = 0; y < 128; ++y) {
                high += waterAt(after, true, x, y) == 6.0f ? 1 : 0;
                low += x < 64 && y < 64 && waterAt(after, false, x, y) == 6.0f ? 1 : 0;
            }
        }
        QCOMPARE(high, cellsHigh);
        QCOMPARE(low, cellsLow);
    }

    // Erasing every cell of a level drops it at the save, and the level after it moves down,
    // as Save packs.
    void paintSavesAsSaveDoes() {
        const QString file = sample();
        QCOMPARE(cli({"paint", file, "low", "dry", "0", "0", "63", "63"}).code, 0);
        QCOMPARE(cli({"paint", file, "high", "dry", "10", "10", "19", "19"}).code, 0);
        const QByteArray saved = readAll(file);
        QCOMPARE(saved.size(), 21444);
        QCOMPARE(saved.mid(964, 4096), QByteArray(4096, char(128)));
        const auto d = decoded(file);
        QCOMPARE(d.HighRes[highAt(52, 50)], std::uint8_t(0));
        QCOMPARE(floatAtOffset(saved, 4), 30.0f);
        QVERIFY(std::isnan(waterAt(d, true, 10, 10)));
    }

    // render: each cell N by N pixels in the level's colour, optional lines, and a
    // background that shows through the dry land.
    void renderPicture_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("step"); // pixels from one cell to the next
        QTest::newRow("default") << QStringList{} << "high" << 512 << 4;
        QTest::newRow("low, scale 1") << QStringList{"--scale", "1"} << "low" << 64 << 1;
        QTest::newRow("grid lines")
            << QStringList{"--scale", "3", "--grid"} << "high" << 128 * 4 - 1 << 4;
        QTest::newRow("background")
            << QStringList{"--background", "BACKGROUND", "--scale=2"} << "low" << 128 << 2;
    }
    void renderPicture() {
        QFETCH(QStringList, options);
        QFETCH(QString, grid);
        QFETCH(int, side);
        QFETCH(int, step);
        const QString file = sample();
        QImage background(10, 10, QImage::Format_RGB32);
        background.fill(qRgb(1, 2, 3));
        QVERIFY(background.save(path("background.png")));
        options.replaceInStrings("BACKGROUND", path("background.png"));
        const QString out = path("map.png");
        const CliRun r = cli(QStringList{"render", file, grid, out} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QImage picture;
        QVERIFY(picture.loadFromData(readAll(out), "PNG"));
        QCOMPARE(picture.size(), QSize(side, side));
        // Level 1's colour at a cell of the block, dry land white or the background.
        const QRgb water = kelvarin::MapPalette()[0];
        const int cell = grid == "high" ? 15 : 7;
        QCOMPARE(picture.pixel(cell * step, cell * step), water);
        QCOMPARE(picture.pixel(cell * step + step - 1 - (step == 4 && options.contains("--grid")),
                               cell * step),
                 water);
        const QRgb land = options.contains("--background") ? qRgb(1, 2, 3) : qRgb(255, 255, 255);
        QCOMPARE(picture.pixel(0, 0), land);
        if (options.contains("--grid")) {
            QCOMPARE(picture.pixel(3, 0), kelvarin::GridLineColor);
        }
    }

    // Every command that writes back to FILE first keeps FILE's bytes in FILE.orig, once;
    // --no-backup, an existing copy, -o to another file and new make none; a copy that can't
    // be made fails the command, naming FILE.orig, and FILE is left as it was.
    void originalKeptOnTheFirstWriteBack_data() {
        QTest::addColumn<QStringList>("args"); // FILE stands for the file written back
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("copyMade");
        const QStringList pack{"pack", "FILE"};
        QTest::newRow("pack") << pack << "" << true;
        QTest::newRow("set-height") << QStringList{"set-height", "FILE", "1", "7"} << "" << true;
        QTest::newRow("clear") << QStringList{"clear", "FILE", "1"} << "" << true;
        QTest::newRow("derive") << QStringList{"derive", "FILE"} << "" << true;
        QTest::newRow("paint") << QStringList{"paint", "FILE", "high", "2", "3", "3"} << "" << true;
        QTest::newRow("fill") << QStringList{"fill", "FILE", "low", "dry", "0", "0"} << "" << true;
        QTest::newRow("-o naming FILE") << QStringList{"pack", "FILE", "-o", "FILE"} << "" << true;
        QTest::newRow("a second save") << pack << "twice" << true;
        QTest::newRow("--no-backup") << QStringList{"pack", "FILE", "--no-backup"} << "" << false;
        QTest::newRow("a copy exists") << pack << "exists" << false;
        QTest::newRow("-o elsewhere") << QStringList{"pack", "FILE", "-o", "OTHER"} << "" << false;
        QTest::newRow("new over FILE") << QStringList{"new", "FILE"} << "" << false;
        QTest::newRow("copy can't be made") << pack << "readonly" << false;
    }
    void originalKeptOnTheFirstWriteBack() {
        QFETCH(QStringList, args);
        QFETCH(QString, how);
        QFETCH(bool, copyMade);
        QTemporaryDir here;
        const QString file = here.filePath("waterpro.dat");
        const QString other = here.filePath("other.dat");
        WaterFileBuilder game = gamefixtures::reduced();
        game.header = 7; // a save writes 33: the copy holds what no save gives back
        game.high[highAt(3, 3)] = 0;
        game.writeTo(file);
        const QByteArray original = readAll(file);
        if (how == "exists") {
            WaterFileBuilder::writeBytes(file + ".orig", "older copy");
        }
        args.replaceInStrings(QRegularExpression("^FILE$"), file);
        args.replaceInStrings(QRegularExpression("^OTHER$"), other);
        if (how == "readonly") {
            QFile::setPermissions(here.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const CliRun r = cli(args);
        const CliRun again = how == "twice" ? cli(args) : CliRun{0, {}, {}, {}};
        QFile::setPermissions(here.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        if (how == "readonly") {
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("Cannot create file \"%1.orig\". ").arg(file)),
                     qPrintable(r.err));
            QCOMPARE(readAll(file), original);
        } else {
            QVERIFY2(r.code == 0 && again.code == 0, qPrintable(r.err + again.err));
            QVERIFY(readAll(args.contains(other) ? other : file) != original);
        }
        QCOMPARE(QFile::exists(file + ".orig"), copyMade || how == "exists");
        if (copyMade) {
            QCOMPARE(readAll(file + ".orig"), original);
        }
        if (how == "exists") {
            QCOMPARE(readAll(file + ".orig"), QByteArray("older copy"));
        }
        QVERIFY(!QFile::exists(other + ".orig"));
    }
};

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_cli_commands.moc"
