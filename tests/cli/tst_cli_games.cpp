// kelvarin-cli radar and render over a game's radar map or a world-placed picture, run as the
// real program on made-up installations of the games.
#include "support/GameInstallation.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using gameinstall::Kind;

// Registering Kind as a metatype lets it serve as a QTest data column and be read back with QFETCH
// in radar and renderOverTheWorld.
Q_DECLARE_METATYPE(gameinstall::Kind)

namespace {

// Only the exit code and standard error are kept; these tests judge output by the files the
// program writes, never by its standard output.
struct Run {
    int code = -1;
    QString err;
};

// No working directory is set, so callers pass absolute paths built from their temporary folder;
// standard error is decoded as local 8-bit text.
Run runCli(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral(KELVARIN_CLI_PATH), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Colours are compared as hex text so a failing QCOMPARE prints readable values, e.g. opaque red
// 0xffff0000 shows as "ffff0000".
QString hex(QRgb c) {
    return QString::number(c, 16);
}

// The sample water: level 1 (code 0) in the 128x128 block x 0..9, y 0..9; the rest dry.
WaterFileBuilder sampleWater() {
    WaterFileBuilder f;
    // Gives level 1 (water code 0) a height of 2.5.
    f.heights[0] = 2.5f;
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            // Cell (x, y) is stored at index x*128 + 127 - y, so (0,0) is index 127 and (9,9) is
            // 9*128 + 118 = 1270.
            f.high[static_cast<std::size_t>(x * 128 + 127 - y)] = 0;
        }
    }
    return f;
}

} // namespace

class TestCliGames : public QObject {
    Q_OBJECT

private slots:
    // The side is eight times the tile size: 128 by default for 1024, 16 for 128, 4 for 32.
    void radar_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("side");
        QTest::newRow("GTA3") << Kind::Gta3 << QStringList{} << 1024;
        QTest::newRow("Vice City, small tiles")
            << Kind::ViceCity << QStringList{"--tile", "16"} << 128;
        QTest::newRow("unknown game") << Kind::Unknown << QStringList{"--tile", "4"} << 32;
    }

    // The mosaic: 8N x 8N, each tile in its place.
    void radar() {
        QFETCH(Kind, kind);
        QFETCH(QStringList, options);
        QFETCH(int, side);
        QTemporaryDir root;
        gameinstall::write(root.path(), kind, sampleWater());
        const QString out = root.filePath("radar.png");
        const Run r = runCli(QStringList{"radar", root.path(), out} + options);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QImage picture(out);
        QCOMPARE(picture.size(), QSize(side, side));
        // Tiles run row by row from the top left; each probe is the centre of a tile, e.g. tile 27
        // with side 128 (tile 16) is column 3, row 3, pixel (56,56).
        const int tile = side / 8;
        for (int index : {0, 7, 27, 56, 63}) {
            const QPoint at((index % 8) * tile + tile / 2, (index / 8) * tile + tile / 2);
            QCOMPARE(hex(picture.pixel(at)), hex(gamearchive::tileColour(index)));
        }
    }

    // What is refused or left out: exit 1 with no tile at all or no folder, and a warning
    // naming each tile left out by number.
    void radarLeavesOut_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("missing folder") << "gone" << 1 << QStringList{"gone\" does not exist"};
        QTest::newRow("no tiles") << "none" << 1 << QStringList{"No radar tiles were found"};
        QTest::newRow("two tiles left out")
            << "some" << 0 << QStringList{"Radar tile 5 ", "Radar tile 40 "};
    }

    void radarLeavesOut() {
        QFETCH(QString, folder);
        QFETCH(int, code);
        QFETCH(QStringList, said);
        QTemporaryDir root;
        // The last argument false builds an installation that this row expects to give no radar
        // tiles.
        gameinstall::write(root.filePath("none"), Kind::Gta3, sampleWater(), false);
        QList<gamearchive::Entry> tiles = gamearchive::radarTiles(4);
        // Tile 40 is removed before tile 5 so its index has not yet shifted; the other order would
        // drop tile 41.
        tiles.removeAt(40);
        tiles.removeAt(5);
        // "some" is built by hand: an empty gta3.dat, a gta3.img holding the 62 remaining tiles
        // and an empty txd.img.
        QDir().mkpath(root.filePath("some/data"));
        gamearchive::writeFile(root.filePath("some/data/gta3.dat"), "");
        gamearchive::writeImg(root.filePath("some/models/gta3.img"), tiles);
        gamearchive::writeImg(root.filePath("some/models/txd.img"), {});
        const QString out = root.filePath("radar.png");
        const Run r = runCli({"radar", root.filePath(folder), out, "--tile", "4"});
        QCOMPARE(r.code, code);
        for (const QString& text : said) {
            QVERIFY2(r.err.contains(text), qPrintable(r.err));
        }
        // A picture exists only when the run succeeds; refusals write nothing.
        QCOMPARE(QFile::exists(out), code == 0);
        if (code == 0) {
            const QImage picture(out);
            // With 4-pixel tiles, tile 5 sits at column 5 of row 0, centre (22,2); its neighbour
            // tile 6 at (26,2) is still drawn.
            QCOMPARE(qAlpha(picture.pixel(5 * 4 + 2, 2)), 0); // tile 5 is transparent
            QCOMPARE(hex(picture.pixel(6 * 4 + 2, 2)), hex(gamearchive::tileColour(6)));
        }
    }

    // The mosaic keeps the tiles left out transparent: it is written as PNG only.
    void radarIsWrittenAsPng() {
        QTemporaryDir root;
        gameinstall::write(root.path(), Kind::Gta3, sampleWater());
        const Run r = runCli({"radar", root.path(), root.filePath("radar.bmp")});
        // Exit 2 marks a usage error, raised before any file is written.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("OUT must end in .png, not"), qPrintable(r.err));
        QVERIFY(!QFile::exists(root.filePath("radar.bmp")));
    }

    // render draws the grid over the radar (or a placed picture) at its place in the game's
    // world: dry cells show the tile under their centre, white off the radar; water its colour.
    void renderOverTheWorld_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("viceCity");
        // "@" is replaced below by the installation root, and "@name" by that file inside it.
        QTest::newRow("GTA3 folder") << Kind::Gta3 << QStringList{"--game-folder", "@"} << false;
        QTest::newRow("Vice City folder")
            << Kind::ViceCity << QStringList{"--game-folder", "@"} << true;
        // The viceCity column says which world placement the expected colours follow, here forced
        // by --game vc on a GTA3 folder.
        QTest::newRow("GTA3 folder drawn as Vice City")
            << Kind::Gta3 << QStringList{"--game-folder", "@", "--game", "vc"} << true;
        // The first number is WEST and the third EAST, as the refusal row "WEST below EAST" shows;
        // both run from -2000 to 2000.
        QTest::newRow("picture on the radar's place")
            << Kind::Gta3 << QStringList{"--background", "@radar.png", "--place", "-2000",
                                         "2000",         "2000",       "-2000"}
            << false;
        QTest::newRow("picture on the radar's place, Vice City")
            << Kind::Gta3 << QStringList{"--background", "@radar.png", "--game", "vc",   "--place",
                                         "-2000",        "2000",       "2000",   "-2000"}
            << true;
    }

    void renderOverTheWorld() {
        QFETCH(Kind, kind);
        QFETCH(QStringList, options);
        QFETCH(bool, viceCity);
        QTemporaryDir root;
        gameinstall::write(root.path(), kind, sampleWater());
        // A 256 by 256 radar (tile 32) serves as the background for the picture rows.
        QVERIFY(runCli({"radar", root.path(), root.filePath("radar.png"), "--tile", "32"}).code ==
                0);
        for (QString& word : options) {
            if (word.startsWith('@')) {
                word = word == "@" ? root.path() : root.filePath(word.mid(1));
            }
        }
        const QString out = root.filePath("out.png");
        const Run r = runCli(
            QStringList{"render", root.filePath("data/waterpro.dat"), "high", out} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QImage picture(out);
        // Each of the 128 cells takes 4 by 4 pixels, so cell (x, y) is sampled at x*4+2, y*4+2,
        // e.g. cell (120,60) at (482,242).
        QCOMPARE(picture.size(), QSize(512, 512));
        // Every probe has x or y of at least 10, so all lie outside the water block and show the
        // radar.
        const QList<QPoint> probes{{64, 64}, {10, 64}, {40, 15}, {100, 100}, {127, 127}, {120, 60}};
        for (const QPoint& cell : probes) {
            const QPointF world = gameinstall::highCellCentre(cell.x(), cell.y(), viceCity);
            const QRgb expected =
                gameinstall::radarColourAt(world.x(), world.y()).value_or(qRgb(255, 255, 255));
            QVERIFY2(hex(picture.pixel(cell * 4 + QPoint(2, 2))) == hex(expected),
                     qPrintable(QString("cell %1,%2").arg(cell.x()).arg(cell.y())));
        }
        // Cell (2,2) lies inside the 10 by 10 water block, so it shows level 1's colour instead of
        // the radar.
        QCOMPARE(hex(picture.pixel(2 * 4 + 2, 2 * 4 + 2)), hex(qRgb(0, 0, 0))); // level 1's colour
    }

    // Option mistakes exit 2; an oversized picture or missing folder exits 1.
    void renderRefuses_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("place without picture")
            << QStringList{"--place", "0", "1", "1", "0"} << 2 << "--place needs --background";
        QTest::newRow("place without area")
            << QStringList{"--background", "x.png", "--place", "5", "1", "1", "0"} << 2
            << "WEST below EAST";
        QTest::newRow("place cut short")
            << QStringList{"--background", "x.png", "--place", "5", "1"} << 2 << "needs a value";
        QTest::newRow("unknown game") << QStringList{"--game", "sa"} << 2 << "\"gta3\" or \"vc\"";
        QTest::newRow("picture beyond the limit")
            << QStringList{"--background", "huge.png"} << 1
            << "32769 by 2 pixels, larger than 32768 by 32768";
        QTest::newRow("missing game folder")
            << QStringList{"--game-folder", "gone"} << 1 << "gone\" does not exist";
    }

    void renderRefuses() {
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QString, said);
        QTemporaryDir root;
        sampleWater().writeTo(root.filePath("w.dat"));
        // Every row gets w.dat and huge.png; x.png is not created, so those rows rely on the
        // --place checks refusing first.
        QImage huge(32769, 2, QImage::Format_RGB32);
        huge.fill(Qt::red);
        QVERIFY(huge.save(root.filePath("huge.png")));
        const QString out = root.filePath("out.png");
        // Run directly rather than through runCli so the working directory makes the relative
        // w.dat and huge.png resolve.
        QProcess p;
        p.setWorkingDirectory(root.path());
        p.start(QStringLiteral(KELVARIN_CLI_PATH),
                QStringList{"render", "w.dat", "high", out} + options);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitCode(), code);
        QVERIFY2(err.contains(said), qPrintable(err));
        // No refusal may leave an output picture behind.
        QVERIFY(!QFile::exists(out));
    }
};

// A GUI-less main is enough here, since QImage loads and saves without a GUI application.
QTEST_GUILESS_MAIN(TestCliGames)
#include "tst_cli_games.moc"
