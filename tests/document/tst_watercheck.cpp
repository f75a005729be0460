// The check of a water file: what the game reads that the editor doesn't show, and what an open
// and a save would change.
#include "document/WaterCheck.h"
#include "files/Error.h"
#include "support/GameFixtures.h"
#include "support/JsonPath.h"

#include <QTest>

using namespace kelvarin;
using namespace gamefixtures;

namespace {

// Builds a reduced map whose 64x64 and 128x128 grids disagree in exactly two places each way the
// check reports, along with cases that must not be reported; the "disagreeing grids" row expects
// the low cells 3;4 and 5;4 as water over dry and only 10;20 as dry over water.
WaterFileBuilder disagreeingGrids() {
    WaterFileBuilder b = reducedWithWater();
    b.low[lowAt(3, 4)] = 1;       // water over four dry cells
    // The game treats codes 15 to 47 as water, so this cell counts as water over dry, just as code
    // 1 above does.
    b.low[lowAt(5, 4)] = 40;      // code 40 is water for the game too
    // i picks the row under the low cell: row 0 gets code 0 and row 1 gets code 30, which is also
    // water for the game, so all four are water under a dry 64x64 cell.
    for (int i = 0; i < 2; ++i) { // four water cells under a dry cell
        for (int j = 0; j < 2; ++j) {
            b.high[highUnder(10, 20, i, j)] = static_cast<std::uint8_t>(i == 0 ? 0 : 30);
        }
    }
    // i runs 0 to 2, so i % 2 and i / 2 give the offsets (0,0), (1,0) and (0,1). That leaves one
    // cell of four as it was, and a partly wet block is not counted as dry over water.
    for (int i = 0; i < 3; ++i) { // three of four under a dry cell: a coast
        b.high[highUnder(11, 20, i % 2, i / 2)] = 1;
    }
    // A 64x64 water cell with even one 128x128 water cell under it is not reported.
    b.low[lowAt(7, 7)] = 0; // water over one water cell of four: agrees
    b.high[highUnder(7, 7, 0, 1)] = 0;
    // Code 200 counts as dry, so it agrees with the dry low cell above it.
    b.high[highUnder(12, 12, 0, 0)] = 200; // another dry code: agrees with dry
    return b;
}

} // namespace

class TestWaterCheck : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the file bytes and whether findings are expected. It also gives text lines
    // that must all appear somewhere in the report and "path=compact JSON" pairs that must match,
    // so each row checks only the parts it names.
    void reportsWhatTheGameSees_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("findings");
        QTest::addColumn<QStringList>("textLines");
        QTest::addColumn<QStringList>("json"); // "path=compact JSON"

        QTest::addRow("demo map") << demoMap() << false
                                  << QStringList{"  Header word: 33",
                                                 "  Extents block: the fixed extents",
                                                 "  Codes 15 to 47 (dry in the editor, water "
                                                 "in the game): none",
                                                 "  Distinct heights in use: 7",
                                                 "  Stored heights that are not numbers: none",
                                                 "  64x64 water over dry 128x128: none",
                                                 "  64x64 dry over 128x128 water: none",
                                                 "  Open and save: leave the file byte for byte"}
                                  << QStringList{"headerWord=33",
                                                 "fixedExtents=true",
                                                 "codes15to47=[]",
                                                 "distinctHeightsInUse=7",
                                                 "openAndSave.changedBytes=0",
                                                 "findings=false"};
        // Bytes that open and save unchanged give no findings, even with water present.
        QTest::addRow("reduced") << reducedWithWater().bytes() << false
                                 << QStringList{"  Distinct heights in use: 2"}
                                 << QStringList{"lowWaterOverDryHigh={\"count\":0,\"first\":[]}"};

        // A save always writes 33 in the header word, so any other value changes exactly one byte.
        WaterFileBuilder header = reducedWithWater();
        header.header = 7;
        QTest::addRow("header word 7")
            << header.bytes() << true
            << QStringList{"  Header word: 7 (a save writes 33)",
                           "  Open and save: change 1 byte (header word 1)"}
            << QStringList{"headerWord=7", "openAndSave.sections.header=1", "findings=true"};

        // An open resets all 576 bytes of the extents block to the fixed extents.
        WaterFileBuilder zeros = reducedWithWater();
        zeros.extents = {};
        QTest::addRow("extents of zeros")
            << zeros.bytes() << true
            << QStringList{"  Extents block: not the fixed extents (an open resets it)",
                           "  Open and save: change 576 bytes (extents block 576)"}
            << QStringList{"fixedExtents=false", "openAndSave.sections.extents=576"};

        // The 7 changed bytes are 2 stored heights, 1 64x64 cell and 4 128x128 cells. Sixteen
        // heights in use is more than the editor's 15 levels.
        QTest::addRow("codes 15 to 47")
            << codes15to47().bytes() << true
            << QStringList{"    128x128: 8 cells: 30; 0, 31; 0, 40; 0, 41; 0, 30; 1, ...",
                           "    64x64: 2 cells: 15; 0, 20; 0",
                           "    code 15, height 16 (41800000): 4 cells of 128x128, 1 of 64x64, "
                           "dry in the editor",
                           "    code 20, height 4 (40800000): 4 cells of 128x128, 1 of 64x64, "
                           "level 04 in the editor",
                           "  Distinct heights in use: 16, more than the editor's 15 levels",
                           "  Open and save: change 7 bytes (stored heights 2, 64x64 grid 1, "
                           "128x128 grid 4)"}
            << QStringList{"codes15to47.0={\"bits\":\"41800000\",\"cellsHigh\":4,\"cellsLow\":1,"
                           "\"code\":15,\"editorLevel\":null,\"value\":16}",
                           "codes15to47.1.editorLevel=4",
                           "codes15to47High.count=8",
                           "codes15to47Low.first.1={\"x\":20,\"y\":0}",
                           "distinctHeightsInUse=16",
                           "openAndSave.sections.lowRes=1"};

        // A NaN height that no cell uses still lets the editor open the file; only its stored
        // bytes change.
        WaterFileBuilder unnamed = reducedWithWater();
        unnamed.heights[30] = nan();
        QTest::addRow("NaN that no cell names")
            << unnamed.bytes() << true
            << QStringList{"  Stored heights that are not numbers: 1",
                           "    code 30, bits 7FC00000: named by no cell",
                           "  Open and save: change 2 bytes (stored heights 2)"}
            << QStringList{"notNumbers=[{\"bits\":\"7FC00000\",\"cellsHigh\":0,\"cellsLow\":0,"
                           "\"code\":30}]",
                           "openAndSave.opens=true", "distinctHeightsInUse=2"};

        // setBlock makes block 9;9 use code 5, which covers 4 cells of 128x128 and 1 of 64x64, so
        // the open is refused and the refusal is reported as text.
        WaterFileBuilder named = reducedWithWater();
        named.heights[5] = nan();
        setBlock(named, 9, 9, 5);
        QTest::addRow("NaN that cells name")
            << named.bytes() << true
            << QStringList{"    code 5, bits 7FC00000: 4 cells of 128x128, 1 of 64x64",
                           "  Open and save: the editor refuses to open it: \"named.dat\" is not "
                           "a water file: its cells name stored height 5, which is not a number"}
            << QStringList{"openAndSave.opens=false", "distinctHeightsInUse=2"};

        QTest::addRow("disagreeing grids")
            << disagreeingGrids().bytes() << true
            << QStringList{"  64x64 water over dry 128x128: 2 cells: 3; 4, 5; 4",
                           "  64x64 dry over 128x128 water: 1 cell: 10; 20"}
            << QStringList{"lowWaterOverDryHigh={\"count\":2,\"first\":[{\"x\":3,\"y\":4},"
                           "{\"x\":5,\"y\":4}]}",
                           "lowDryOverHighWater.count=1"};

        // The combined fixture must report each kind of oddity at once.
        QTest::addRow("all at once")
            << gameOddities().bytes() << true
            << QStringList{"    code 15, height 16 (41800000): 4 cells of 128x128, 1 of 64x64, "
                           "dry in the editor",
                           "    code 30, bits 7FC00000: named by no cell",
                           "  64x64 water over dry 128x128: 1 cell: 3; 4",
                           "  64x64 dry over 128x128 water: 1 cell: 10; 20"}
            << QStringList{"codes15to47.1.editorLevel=4", "openAndSave.opens=true"};

        // 21454 is the 21444-byte layout plus the 10 extra bytes, and a save drops all 10.
        QTest::addRow("bytes past the layout")
            << reducedWithWater().bytes() + QByteArray(10, 'x') << true
            << QStringList{"  Open and save: change 10 bytes (past the layout 10)"}
            << QStringList{"fileSize=21454", "openAndSave.sections.trailing=10"};
    }
    void reportsWhatTheGameSees() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, findings);
        QFETCH(QStringList, textLines);
        QFETCH(QStringList, json);

        // The name given here is only used for the report's first line, its "file" key and
        // messages; the bytes are never read from disk.
        const CheckReport report = checkWaterFile(bytes, QStringLiteral("named.dat"));
        QCOMPARE(report.hasFindings(), findings);

        const QString text = report.toText();
        // The first line of the text report is the file name alone.
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("named.dat"));
        // An empty result means every expected line was found; otherwise the first missing line is
        // shown in the failure.
        QCOMPARE(firstMissingLine(text, textLines), QString());

        const QJsonObject object = report.toJson();
        QCOMPARE(object.value(QStringLiteral("file")).toString(), QStringLiteral("named.dat"));
        QCOMPARE(firstJsonMismatch(object, json), QString());
    }

    // A file of dry 64x64 cells over 128x128 water everywhere: only the first few are named.
    void namesTheFirstFewCellsAndCountsAll() {
        // Filling every 128x128 cell with code 0 leaves all 4096 dry 64x64 cells over water.
        WaterFileBuilder b = reduced();
        b.high.fill(0);
        const CheckReport report = checkWaterFile(b.bytes(), QStringLiteral("f"));
        QCOMPARE(report.lowDryOverHighWater.count, 64 * 64);
        // The list holds only the first five positions in row order (x first along row 0), while
        // count still covers every cell.
        QCOMPARE(report.lowDryOverHighWater.first,
                 (QList<PicturePosition>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
        QCOMPARE(report.lowWaterOverDryHigh.count, 0);
    }

    void refusesBytesTooShortForAWaterFile() {
        // This is one byte short of the 21444-byte layout, so no part of the check can run.
        const QByteArray bytes = reduced().bytes().left(21443);
        try {
            checkWaterFile(bytes, QStringLiteral("short.dat"));
            // Reaching this line means the short input was not rejected.
            QFAIL("accepted");
        } catch (const Error& e) {
            // The message must name the file it was given.
            QVERIFY(e.message().contains(QStringLiteral("short.dat")));
        }
    }
};

// This runs the slots with no application object created.
QTEST_APPLESS_MAIN(TestWaterCheck)
#include "tst_watercheck.moc"
