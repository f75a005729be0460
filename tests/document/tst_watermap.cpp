// The map's operations: usage tests, new map, clear, derive and level packing.
#include "document/WaterMap.h"
#include "support/MapFixtures.h"
#include "support/RecordingWindow.h"

#include <QDir>
#include <QTest>
#include <bit>
#include <cmath>

using namespace kelvarin;

namespace {

// Compares bit patterns, so a check for 0.0 also rejects -0.0.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// These are the four window calls each packing makes, in this order.
const QStringList packUpdates = {"select 0", "height 0", "repaint", "redraw"};

} // namespace

class TestWaterMap : public QObject {
    Q_OBJECT

private slots:
    void usageTestsLookOnlyAtTheirGridAndCodesUpTo15_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("inHigh");
        QTest::addColumn<bool>("used");
        QTest::newRow("level code") << 3 << 3 << true << true;
        QTest::newRow("other code") << 3 << 4 << true << false;
        QTest::newRow("15 is looked up") << 15 << 15 << true << true;
        QTest::newRow("16 never") << 16 << 16 << true << false;
        QTest::newRow("200 never") << 200 << 200 << false << false;
        QTest::newRow("low only") << 5 << 5 << false << true;
    }
    // The stored code goes into fine cell 777 or coarse cell 77. A code counts as used only if it
    // is at most 15 and a cell of the grid asked holds it, so 16 and 200 never count even when
    // stored, and the other grid always answers false.
    void usageTestsLookOnlyAtTheirGridAndCodesUpTo15() {
        QFETCH(int, stored);
        QFETCH(int, asked);
        QFETCH(bool, inHigh);
        QFETCH(bool, used);
        WaterMap map = dryMap();
        (inHigh ? map.HighRes[777] : map.LowRes[77]) = static_cast<std::uint8_t>(stored);
        const auto code = static_cast<std::uint8_t>(asked);
        QCOMPARE(inHigh ? map.IsLevelUsedHigh(code) : map.IsLevelUsedLow(code), used);
        QCOMPARE(inHigh ? map.IsLevelUsedLow(code) : map.IsLevelUsedHigh(code), false);
    }

    void newMapIsDryAtDefaultPathAndRepeatable() {
        // The map is dirtied first and NewMap runs twice, so each round must reset the heights,
        // grids, name and kept heights whatever came before.
        WaterMap map;
        map.Levels.fill(7.0f);
        map.HighRes[5] = 2;
        map.LevelExtents[3].second = 9.0f;
        map.KeptHeights[0] = 4.0f;
        RecordingWindow window(&map);
        for (int round = 0; round < 2; ++round) {
            window.calls.clear();
            map.NewMap(window);
            QVERIFY(map.MapLoaded);
            QCOMPARE(map.FileName, QDir::current().absoluteFilePath("waterpro.dat"));
            QVERIFY(std::all_of(map.HighRes.begin(), map.HighRes.end(),
                                [](auto c) { return c == NoWater; }));
            QVERIFY(std::all_of(map.LowRes.begin(), map.LowRes.end(),
                                [](auto c) { return c == NoWater; }));
            for (float h : map.Levels) {
                QCOMPARE(bits(h), 0u);
            }
            // NewMap turns editing on and then packs, hence the pack's calls after "editing true".
            QCOMPARE(window.calls, QStringList{"editing true"} + packUpdates);
        }
        QCOMPARE(map.LevelExtents[3].second, 9.0f); // left alone
        QCOMPARE(map.KeptHeights[0], 0.0f);         // nothing of an old file survives
    }

    void packWithoutMapDoesNothing() {
        // A default map is not loaded, so packing must return before touching levels, codes or the
        // window.
        WaterMap map;
        map.Levels[0] = 5.0f;
        map.HighRes[0] = 3;
        RecordingWindow window;
        map.PackLevels(window);
        QVERIFY(window.calls.isEmpty());
        QCOMPARE(map.Levels[0], 5.0f);
        QCOMPARE(map.HighRes[0], std::uint8_t(3));
    }

    // Heights 5, 3, 5 in slots 0 to 2 with only codes 1 and 2 in use: the order follows the
    // first slot of each height, counting slot 0 that no cell holds.
    void packOrdersByFirstSlotCountingUnusedSlots() {
        WaterMap map = dryMap();
        map.Levels[0] = 5.0f;
        map.Levels[1] = 3.0f;
        map.Levels[2] = 5.0f;
        map.HighRes[10] = 1;
        map.LowRes[20] = 2;
        RecordingWindow window;
        // Code 2 (height 5) moves to level 0 because 5 first appears in slot 0, code 1 keeps level
        // 1, and every slot from 2 on is zeroed.
        map.PackLevels(window);
        QCOMPARE(map.Levels[0], 5.0f);
        QCOMPARE(map.Levels[1], 3.0f);
        QCOMPARE(map.LowRes[20], std::uint8_t(0));
        QCOMPARE(map.HighRes[10], std::uint8_t(1));
        for (int i = 2; i < 15; ++i) {
            QCOMPARE(bits(map.Levels[i]), 0u);
        }
        QCOMPARE(window.calls, packUpdates);
    }

    void packMergesEqualHeightsAndKeepsFirstSlotBits() {
        WaterMap map = dryMap();
        // Heights -0, 2, +0, 2, 7 with codes 0 to 4 in use reduce to three levels: codes 0 and 2
        // go to 0, codes 1 and 3 go to 1, and code 4 goes to 2. Codes 200 and 15 are left as they
        // stand.
        map.Levels = {-0.0f, 2.0f, 0.0f, 2.0f, 7.0f};
        map.HighRes[0] = 2; // +0.0 merges into slot 0's -0.0
        map.HighRes[1] = 0;
        map.HighRes[2] = 3; // 2.0 merges into slot 1
        map.LowRes[0] = 1;
        map.LowRes[1] = 4;
        map.HighRes[3] = 200; // dry codes never change
        map.LowRes[2] = 15;
        RecordingWindow window;
        map.PackLevels(window);
        QCOMPARE(bits(map.Levels[0]), bits(-0.0f));
        QCOMPARE(map.Levels[1], 2.0f);
        QCOMPARE(map.Levels[2], 7.0f);
        QCOMPARE(map.HighRes[0], std::uint8_t(0));
        QCOMPARE(map.HighRes[1], std::uint8_t(0));
        QCOMPARE(map.HighRes[2], std::uint8_t(1));
        QCOMPARE(map.LowRes[0], std::uint8_t(1));
        QCOMPARE(map.LowRes[1], std::uint8_t(2));
        QCOMPARE(map.HighRes[3], std::uint8_t(200));
        QCOMPARE(map.LowRes[2], std::uint8_t(15));

        // Packing a packed map changes nothing.
        const WaterMap before = map;
        // A second packing must find nothing to move.
        map.PackLevels(window);
        QCOMPARE(map.Levels, before.Levels);
        QVERIFY(map.HighRes == before.HighRes && map.LowRes == before.LowRes);
    }

    void packKeepsFifteenDistinctLevelsAndInfinities() {
        WaterMap map = dryMap();
        // There are 15 distinct heights from -7 to 7, two of them replaced by infinities, and each
        // is held by a cell. The map is already packed, so nothing changes, and infinities count
        // as ordinary distinct heights.
        for (int i = 0; i < 15; ++i) {
            map.Levels[i] = static_cast<float>(i) - 7.0f;
            map.HighRes[i * 3] = static_cast<std::uint8_t>(i);
        }
        map.Levels[4] = INFINITY;
        map.Levels[9] = -INFINITY;
        const WaterMap before = map;
        RecordingWindow window;
        map.PackLevels(window);
        QCOMPARE(map.Levels, before.Levels);
        QVERIFY(map.HighRes == before.HighRes);
    }

    void packDropsGapsLevels0And7() {
        WaterMap map = dryMap();
        map.Levels[0] = 1.5f;
        map.Levels[7] = 2.5f;
        // The 9.0 in slot 3 and the zero slots are held by no cell and are dropped, so level 7
        // moves down to 1.
        map.Levels[3] = 9.0f; // no cell holds it
        map.HighRes[100] = 7;
        map.LowRes[100] = 0;
        RecordingWindow window;
        map.PackLevels(window);
        QCOMPARE(map.Levels[0], 1.5f);
        QCOMPARE(map.Levels[1], 2.5f);
        QCOMPARE(map.HighRes[100], std::uint8_t(1));
        QCOMPARE(map.LowRes[100], std::uint8_t(0));
        for (int i = 2; i < 15; ++i) {
            QCOMPARE(map.Levels[i], 0.0f);
        }
    }

    void clearLevelMovesHigherLevelsDown() {
        WaterMap map = dryMap();
        // Levels 10 to 13 are held by codes 0 to 3 in cells 0 to 3 of both grids.
        for (int i = 0; i < 4; ++i) {
            map.Levels[i] = 10.0f + static_cast<float>(i);
            map.HighRes[i] = static_cast<std::uint8_t>(i);
            map.LowRes[i] = static_cast<std::uint8_t>(i);
        }
        map.HighRes[50] = 33; // a dry code from a file stays
        RecordingWindow window;
        // Clearing level 1 dries its cells and then packs. Codes 2 and 3 move down to 1 and 2 with
        // their heights, the freed slot becomes 0.0, and dry code 33 stays.
        map.ClearLevel(1, window);
        QCOMPARE(map.HighRes[1], NoWater);
        QCOMPARE(map.LowRes[1], NoWater);
        QCOMPARE(map.HighRes[2], std::uint8_t(1));
        QCOMPARE(map.HighRes[3], std::uint8_t(2));
        QCOMPARE(map.HighRes[50], std::uint8_t(33));
        QCOMPARE(map.Levels[0], 10.0f);
        QCOMPARE(map.Levels[1], 12.0f);
        QCOMPARE(map.Levels[2], 13.0f);
        QCOMPARE(map.Levels[3], 0.0f);
        QCOMPARE(window.calls, packUpdates);

        // A level no cell holds: no cell changes, packing still runs.
        const WaterMap before = map;
        window.calls.clear();
        // No cell holds level 9.
        map.ClearLevel(9, window);
        QVERIFY(map.HighRes == before.HighRes && map.LowRes == before.LowRes);
        QCOMPARE(window.calls, packUpdates);
    }

    void deriveTakesLowerLeftPixelOfEachBlock() {
        WaterMap map = dryMap();
        // Fine cells hold a repeating pattern of codes 0 to 14, plus a few set by hand. Fine cells
        // 0, 2, 126 and 256 must land in coarse cells 0, 1, 63 and 64.
        for (int i = 0; i < HighCells; ++i) {
            map.HighRes[i] = static_cast<std::uint8_t>((i * 7) % 15);
        }
        map.HighRes[0] = 3;
        map.HighRes[2] = 200; // copied as it stands
        map.HighRes[126] = 5;
        map.HighRes[256] = 9;
        for (int i = 0; i < 15; ++i) {
            map.Levels[i] = static_cast<float>(i);
        }
        map.LowRes[5] = 1; // overwritten
        RecordingWindow window;
        // Every coarse cell is overwritten, including LowRes[5]; the loop then checks all 64x64
        // cells against highCellOf(2x, 2y+1).
        map.DeriveLowRes(window);
        QCOMPARE(map.LowRes[0], std::uint8_t(3));
        QCOMPARE(map.LowRes[1], std::uint8_t(200));
        QCOMPARE(map.LowRes[63], std::uint8_t(5));
        QCOMPARE(map.LowRes[64], std::uint8_t(9));
        for (int x = 0; x < 64; ++x) {
            for (int y = 0; y < 64; ++y) {
                const auto hi = map.HighRes[highCellOf(2 * x, 2 * y + 1)];
                QCOMPARE(map.LowRes[lowCellOf(x, y)], hi);
            }
        }
    }

    void deriveFromDryGridLeavesNoWater() {
        WaterMap map = dryMap();
        // Coarse cell 3 held level 0. Deriving from an all-dry fine grid dries it, and level 0's
        // height returns to 0.0 because no cell holds it any more.
        map.LowRes[3] = 0;
        map.Levels[0] = 4.0f;
        RecordingWindow window;
        map.DeriveLowRes(window);
        QVERIFY(
            std::all_of(map.LowRes.begin(), map.LowRes.end(), [](auto c) { return c == NoWater; }));
        QCOMPARE(map.Levels[0], 0.0f);
    }

    void setHeightMakesTwinsThatPackingMerges() {
        WaterMap map = dryMap();
        map.Levels = {1.0f, 2.0f, 3.0f};
        map.HighRes[0] = 0;
        map.HighRes[1] = 1;
        map.HighRes[2] = 2;
        // SetLevelHeight only changes the height, so levels 0 and 1 both read 2.0 under separate
        // codes. PackLevels then merges them into level 0 and moves 3.0 to level 1.
        map.SetLevelHeight(0, 2.0f);
        QCOMPARE(map.HighRes[0], std::uint8_t(0)); // still separate
        RecordingWindow window;
        map.PackLevels(window);
        QCOMPARE(map.HighRes[0], std::uint8_t(0));
        QCOMPARE(map.HighRes[1], std::uint8_t(0));
        QCOMPARE(map.HighRes[2], std::uint8_t(1));
        QCOMPARE(map.Levels[1], 3.0f);
    }
};

QTEST_GUILESS_MAIN(TestWaterMap)
#include "tst_watermap.moc"
