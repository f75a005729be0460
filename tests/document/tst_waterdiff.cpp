// The difference of two water files as the game reads them.
#include "document/WaterDiff.h"
#include "files/Error.h"
#include "support/GameFixtures.h"
#include "support/JsonPath.h"

#include <QTest>

using namespace kelvarin;
using namespace gamefixtures;

class TestWaterDiff : public QObject {
    Q_OBJECT

private slots:
    void comparesWhatTheGameReads_data() {
        QTest::addColumn<QByteArray>("b"); // compared with reducedWithWater()
        QTest::addColumn<bool>("sameWater");
        QTest::addColumn<bool>("identical");
        QTest::addColumn<QStringList>("textLines");
        QTest::addColumn<QStringList>("json"); // "path=compact JSON"

        // Even for identical bytes the JSON keeps every key: empty heights and extents lists, a
        // zero count and null bounds.
        QTest::addRow("same bytes")
            << reducedWithWater().bytes() << true << true
            << QStringList{"--- a.dat", "+++ b.dat", "The files hold the same data for the game."}
            << QStringList{"heights=[]",          "extents=[]",     "highRes.count=0",
                           "highRes.bounds=null", "sameWater=true", "identical=true"};

        WaterFileBuilder header = reducedWithWater();
        // Only the header word changes, so the game's water is judged the same while the files are
        // no longer identical.
        header.header = 7;
        QTest::addRow("header word")
            << header.bytes() << true << false
            << QStringList{"Header word: 33 -> 7", "The game sees the same water."}
            << QStringList{"headerWord={\"a\":33,\"b\":7}", "sameWater=true", "identical=false"};

        WaterFileBuilder unused = reducedWithWater();
        // No cell names position 30, so its height is reported as a change in value and hex bits
        // while sameWater stays true.
        unused.heights[30] = 9.5f;
        QTest::addRow("height no cell names")
            << unused.bytes() << true << false
            << QStringList{"Stored height 30: 0 (00000000) -> 9.5 (41180000)"}
            << QStringList{"heights=[{\"a\":{\"bits\":\"00000000\",\"value\":0},\"b\":{\"bits\":"
                           "\"41180000\",\"value\":9.5},\"code\":30}]",
                           "sameWater=true"};

        WaterFileBuilder used = reducedWithWater();
        // Code 1 uses height 1, so every cell holding code 1 now sees different water: four cells
        // of the 128x128 grid (x 80 to 81, y 100 to 101) and one 64x64 cell. first.3 is the fourth
        // listed cell, the last of that block.
        used.heights[1] = 4.5f;
        QTest::addRow("height cells name")
            << used.bytes() << false << false
            << QStringList{"Stored height 1: 4 (40800000) -> 4.5 (40900000)",
                           "128x128 grid: 4 cells hold different water, within x 80 to 81, y "
                           "100 to 101",
                           "  80; 100: code 1 (4) -> code 1 (4.5)",
                           "64x64 grid: 1 cell holds different water, within x 40 to 40, y 50 "
                           "to 50",
                           "The game sees different water."}
            << QStringList{"highRes.count=4",
                           "highRes.bounds={\"height\":2,\"width\":2,\"x\":80,\"y\":100}",
                           "highRes.first.3={\"a\":{\"bits\":\"40800000\",\"code\":1,\"value\":4},"
                           "\"b\":{\"bits\":\"40900000\",\"code\":1,\"value\":4.5},\"x\":81,\"y\":"
                           "101}",
                           "lowRes.count=1", "sameWater=false"};

        WaterFileBuilder negativeZero = reducedWithWater();
        // -0 equals +0 as a number, so the water is the same, but the bits differ and are
        // reported; the JSON value prints as 0 while the bits keep the sign.
        negativeZero.heights[5] = -0.0f;
        QTest::addRow("-0 for +0")
            << negativeZero.bytes() << true << false
            << QStringList{"Stored height 5: 0 (00000000) -> -0 (80000000)"}
            << QStringList{"heights.0.code=5", "heights.0.b={\"bits\":\"80000000\",\"value\":0}"};

        // Built from reduced() with codes 0 and 1 exchanged: height 4 is code 0, 2.5 is code 1,
        // and the same three blocks are set to match. That gives 12 cells of the 128x128 grid and
        // 3 of the 64x64 grid holding the same water under another code, counted as renumbered
        // rather than as differences.
        WaterFileBuilder swapped = reduced();
        swapped.heights[0] = 4.0f;
        swapped.heights[1] = 2.5f;
        setBlock(swapped, 1, 1, 1);
        setBlock(swapped, 2, 1, 1);
        setBlock(swapped, 40, 50, 0);
        QTest::addRow("codes swapped, same water")
            << swapped.bytes() << true << false
            << QStringList{"128x128 grid: 0 cells hold different water; 12 more with other codes "
                           "for the same water",
                           "64x64 grid: 0 cells hold different water; 3 more with other codes for "
                           "the same water",
                           "The game sees the same water."}
            << QStringList{"highRes.renumbered=12", "lowRes.renumbered=3", "highRes.first=[]"};

        WaterFileBuilder dried = reducedWithWater();
        // Going by the bounds below, setBlock(file, x, y, code) sets 64x64 cell (x, y) and 128x128
        // cells 2x to 2x+1 by 2y to 2y+1. Code 200 makes wet block (1,1) dry; 255 replaces a dry
        // code at (30,30), a change of code only, which gives the "4 more" and
        // lowRes.renumbered=1.
        setBlock(dried, 1, 1, 200);
        setBlock(dried, 30, 30, 255);
        QTest::addRow("water made dry; another dry code")
            << dried.bytes() << false << false
            << QStringList{"128x128 grid: 4 cells hold different water, within x 2 to 3, y 2 to "
                           "3; 4 more with other codes for the same water",
                           "  2; 2: code 0 (2.5) -> code 200 (dry)"}
            << QStringList{"highRes.first.0.b={\"code\":200}", "lowRes.count=1",
                           "lowRes.renumbered=1"};

        WaterFileBuilder extents = reducedWithWater();
        // Extents records do not change the water, so editing one value of record 5 leaves
        // sameWater true and only lists the record.
        extents.extents[5][2] = 7.0f;
        QTest::addRow("extents record")
            << extents.bytes() << true << false
            << QStringList{"Extents record 5: 1e+06, -1e+06, -1e+06, 1e+06 -> 1e+06, -1e+06, 7, "
                           "1e+06"}
            << QStringList{"extents.0.record=5", "extents.0.b=[1000000,-1000000,7,1000000]"};

        WaterFileBuilder nanCells = reducedWithWater();
        // A NaN at a height that cells use makes those cells differ; the JSON writes the value as
        // null and keeps the bits.
        nanCells.heights[1] = nan();
        QTest::addRow("cells at a height that is not a number")
            << nanCells.bytes() << false << false
            << QStringList{"  80; 100: code 1 (4) -> code 1 (NaN)"}
            << QStringList{"highRes.first.0.b={\"bits\":\"7FC00000\",\"code\":1,\"value\":null}"};
    }
    void comparesWhatTheGameReads() {
        QFETCH(QByteArray, b);
        QFETCH(bool, sameWater);
        QFETCH(bool, identical);
        QFETCH(QStringList, textLines);
        QFETCH(QStringList, json);

        // Side a is always reducedWithWater(); the names given here are the ones the text header
        // prints as "--- a.dat" and "+++ b.dat".
        const DiffReport report = diffWaterFiles(
            reducedWithWater().bytes(), QStringLiteral("a.dat"), b, QStringLiteral("b.dat"));
        QCOMPARE(report.sameWater(), sameWater);
        QCOMPARE(report.identical(), identical);

        // Both helpers are compared with an empty string, so a failure prints the first expected
        // line or JSON path that did not match. The expected lists need not cover every line of
        // the report.
        QCOMPARE(firstMissingLine(report.toText(), textLines), QString());
        QCOMPARE(firstJsonMismatch(report.toJson(), json), QString());
    }

    // Heights equal as numbers (+0 and -0), or a NaN of the same bits, are the same water.
    void equalHeightsAreTheSameWater_data() {
        QTest::addColumn<float>("a");
        QTest::addColumn<float>("b");
        QTest::addRow("+0 and -0") << 0.0f << -0.0f;
        QTest::addRow("the same NaN") << nan() << nan();
    }
    void equalHeightsAreTheSameWater() {
        QFETCH(float, a);
        QFETCH(float, b);
        // fileA keeps code 1 at height a; fileB moves block (40,50) to code 7 and gives position 7
        // height b. The same cells therefore name equal heights through different codes, and all 4
        // cells of the 128x128 grid and 1 cell of the 64x64 grid count as renumbered.
        WaterFileBuilder fileA = reducedWithWater();
        fileA.heights[1] = a;
        WaterFileBuilder fileB = reducedWithWater();
        fileB.heights[7] = b;
        setBlock(fileB, 40, 50, 7);
        const DiffReport report =
            diffWaterFiles(fileA.bytes(), QStringLiteral("a"), fileB.bytes(), QStringLiteral("b"));
        QVERIFY(report.sameWater());
        QCOMPARE(report.high.renumbered, 4);
        QCOMPARE(report.low.renumbered, 1);
    }

    void namesTheFirstFewCellsAndBoundsAll() {
        // Every 128x128 cell is set to code 0, so each of the 16384 cells differs from reduced().
        // The bounds cover the whole grid, only FirstFewCells are listed, and the text marks the
        // rest with a "  ..." line.
        WaterFileBuilder wet = reduced();
        wet.high.fill(0);
        const DiffReport report = diffWaterFiles(reduced().bytes(), QStringLiteral("a"),
                                                 wet.bytes(), QStringLiteral("b"));
        QCOMPARE(report.high.count, 128 * 128);
        QCOMPARE(report.high.bounds, QRect(0, 0, 128, 128));
        QCOMPARE(report.high.first.size(), FirstFewCells);
        QVERIFY(report.toText().contains(QStringLiteral("\n  ...\n")));
    }

    void refusesAFileTooShortNamingIt() {
        try {
            // A 100-byte second file must raise an Error whose message quotes the name given for
            // that side.
            diffWaterFiles(reduced().bytes(), QStringLiteral("a.dat"), QByteArray(100, '\0'),
                           QStringLiteral("b.dat"));
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY(e.message().contains(QStringLiteral("\"b.dat\"")));
        }
    }
};

QTEST_APPLESS_MAIN(TestWaterDiff)
#include "tst_waterdiff.moc"
