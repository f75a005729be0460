// The undo history: whole-state round trips of each kind of step, redo dropped by a new step,
// the bound of steps, steps that change nothing, names.
#include "document/MapHistory.h"
#include "document/Painting.h"
#include "support/RecordingWindow.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <span>
#include <stdexcept>

using namespace kelvarin;

namespace {

// A loaded map with several levels in patches over both grids, a few cells of kept codes and
// their heights, and file data that no step touches.
WaterMap patchyMap() {
    // MapLoaded, FileName and LevelExtents are file data; later checks require that undo and redo
    // leave them as they are.
    WaterMap map;
    map.MapLoaded = true;
    map.FileName = QStringLiteral("/maps/waterpro.dat");
    // Levels 01 to 06 get -2, -0.75, 0.5, 1.75, 3 and 4.25. Index 7 keeps its default, which the
    // +0 to -0 row expects to be +0.
    for (int k = 0; k < 6; ++k) {
        map.Levels[static_cast<std::size_t>(k)] = 1.25f * static_cast<float>(k) - 2.0f;
    }
    for (int x = 0; x < HighSize; ++x) {
        for (int y = 0; y < HighSize; ++y) {
            // Patches 13 cells wide and 7 tall cycle through the values 0 to 7, and patches 6 and
            // 7 become NoWater. For example, (26, 14) gives (2 + 2) % 8 = 4, so it holds code 4.
            const int patch = (x / 13 + y / 7) % 8;
            map.HighRes[static_cast<std::size_t>(highCellOf(x, y))] =
                patch >= 6 ? NoWater : static_cast<std::uint8_t>(patch);
        }
    }
    for (int i = 0; i < LowCells; ++i) {
        // Runs of 500 consecutive cells each hold one code, cycling through 0 to 6.
        map.LowRes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 500 % 7);
    }
    // One cell in each grid holds a kept code, and two kept heights are nonzero, so steps that
    // rewrite grids or kept heights have values to restore.
    map.HighRes[300] = 20;
    map.LowRes[40] = 33;
    map.KeptHeights[5] = 3.5f;
    map.KeptHeights[18] = -1.0f;
    map.LevelExtents[4].third = 12.0f;
    return map;
}

using Operation = std::function<void(WaterMap&)>;

// Changes every `stride`-th cell of a grid from `first` on, between codes 1 and 2.
Operation changeEvery(bool high, int first, int stride) {
    // The lambda captures by value, so the Operation stays valid after changeEvery returns and can
    // sit in a test row.
    return [=](WaterMap& map) {
        const std::span<std::uint8_t> grid =
            high ? std::span<std::uint8_t>(map.HighRes) : std::span<std::uint8_t>(map.LowRes);
        for (std::size_t i = static_cast<std::size_t>(first); i < grid.size();
             i += static_cast<std::size_t>(stride)) {
            // Every visited cell changes: a 1 becomes 2 and any other code becomes 1. The number
            // of changed cells therefore depends only on first and stride.
            grid[i] = static_cast<std::uint8_t>(grid[i] == 1 ? 2 : 1);
        }
    };
}

// Compares what a step records. The 'file data only' row shows that FileName and LevelExtents lie
// outside it.
bool sameState(const WaterMap& a, const WaterMap& b) {
    return MapState::of(a).sameAs(b);
}

} // namespace

// Registers the std::function type so it can be a QTest data column.
Q_DECLARE_METATYPE(Operation)

class TestMapHistory : public QObject {
    Q_OBJECT

private slots:
    // Each row must change some part of the state, since the test first requires record to accept
    // the step.
    void undoAndRedoPutBackTheWholeState_data() {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("set height") << Operation([](WaterMap& m) { m.SetLevelHeight(3, 7.5f); });
        // Level 08 holds +0; -0 is equal as a number but another height in the saved bytes.
        QTest::newRow("height +0 to -0") << Operation([](WaterMap& m) {
            QVERIFY(std::signbit(m.Levels[7]) == false && m.Levels[7] == 0.0f);
            m.SetLevelHeight(7, -0.0f);
        });
        QTest::newRow("clear level") << Operation([](WaterMap& m) {
            RecordingWindow window;
            m.ClearLevel(2, window);
        });
        QTest::newRow("derive small map") << Operation([](WaterMap& m) {
            RecordingWindow window;
            m.DeriveLowRes(window);
        });
        // Gives level 02 the height of level 05 and then packs, so a single step holds both a
        // height change and whatever PackLevels does.
        QTest::newRow("pack after a height change") << Operation([](WaterMap& m) {
            RecordingWindow window;
            m.SetLevelHeight(1, m.Levels[4]);
            m.PackLevels(window);
        });
        // Changes the high grid and every kept height in one step.
        QTest::newRow("import: grid and kept heights") << Operation([](WaterMap& m) {
            m.HighRes.fill(NoWater);
            m.HighRes[9000] = 4;
            m.KeptHeights.fill(0.0f);
        });
        QTest::newRow("paint a rectangle on both grids") << Operation([](WaterMap& m) {
            paintRectangle(m, {MapGrid::High, 9, true}, {10, 10}, {40, 25});
        });
        QTest::newRow("fill") << Operation([](WaterMap& m) {
            fillRegion(m, {MapGrid::High, NoWater, true}, {0, 0});
        });
        // Touches index 0 and the last index of both grids, the two ends of each array.
        QTest::newRow("first and last cells") << Operation([](WaterMap& m) {
            m.HighRes.front() = 11;
            m.HighRes.back() = 12;
            m.LowRes.front() = 11;
            m.LowRes.back() = 12;
        });
        // Changes scattered at and around the distance where runs are joined across a gap.
        for (const int stride : {1, 2, 5, 6, 7, 300}) {
            // High changes start at index 1 and low changes at 0, so the two grids are offset from
            // each other.
            QTest::addRow("every %d high cells", stride) << changeEvery(true, 1, stride);
            QTest::addRow("every %d low cells", stride) << changeEvery(false, 0, stride);
        }
    }
    void undoAndRedoPutBackTheWholeState() {
        QFETCH(Operation, operation);
        WaterMap map = patchyMap();
        // These copies of the map from before and after the operation are the targets for undo and
        // redo.
        const WaterMap before = map;
        MapHistory history;
        // The state must be taken before the operation runs; record compares it with the map as it
        // is afterwards.
        const MapState stateBefore = MapState::of(map);
        operation(map);
        const WaterMap after = map;
        QVERIFY(!sameState(before, after));
        QVERIFY(history.record(stateBefore, map, QStringLiteral("Step")));

        // FileName is changed between record and undo. Undo and redo must carry it through
        // untouched, as the checks at the end require.
        map.FileName = QStringLiteral("elsewhere.dat"); // not part of a step
        // Two rounds show that a step survives being undone and redone and can then be undone
        // again. A second undo or redo in a row returns false and leaves the map as it is.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(history.undo(map));
            QVERIFY(sameState(map, before));
            QVERIFY(!history.undo(map));
            QVERIFY(sameState(map, before));
            QVERIFY(history.redo(map));
            QVERIFY(sameState(map, after));
            QVERIFY(!history.redo(map));
            QVERIFY(sameState(map, after));
        }
        QCOMPARE(map.FileName, QStringLiteral("elsewhere.dat"));
        QCOMPARE(map.LevelExtents[4].third, 12.0f);
        QVERIFY(map.MapLoaded);
    }

    // Three steps undone one by one pass through each state in turn, then redo returns.
    void severalStepsUndoneInOrderAndRedone() {
        WaterMap map = patchyMap();
        MapHistory history;
        std::vector<WaterMap> states{map};
        RecordingWindow window;
        const QStringList names{"Set height of level 03", "Paint", "Clear level 01"};
        const std::vector<Operation> operations{
            [](WaterMap& m) { m.SetLevelHeight(2, 40.0f); },
            [](WaterMap& m) {
                paintBrush(m, {MapGrid::High, 2, true}, {64, 64}, 8);
            },
            [&window](WaterMap& m) { m.ClearLevel(0, window); }};
        for (std::size_t i = 0; i < operations.size(); ++i) {
            // Each step is named here and committed by commitNow. Leaving the scope at the end of
            // the iteration must not add a second step, which the three-name walk below checks.
            ScopedMapStep step(history, map, names[static_cast<qsizetype>(i)]);
            operations[i](map);
            QVERIFY(step.commitNow());
            states.push_back(map);
        }
        QCOMPARE(history.undoName(), QStringLiteral("Clear level 01"));
        QCOMPARE(history.redoName(), QString());
        // Going down from the newest step: before each undo, the undo name is that step's. After
        // it, the same name becomes the redo name and the map matches the state one step earlier.
        for (int i = 3; i > 0; --i) {
            QCOMPARE(history.undoName(), names[i - 1]);
            QVERIFY(history.undo(map));
            QVERIFY(sameState(map, states[static_cast<std::size_t>(i - 1)]));
            QCOMPARE(history.redoName(), names[i - 1]);
        }
        QVERIFY(!history.canUndo());
        QCOMPARE(history.undoName(), QString());
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(history.redo(map));
            QVERIFY(sameState(map, states[static_cast<std::size_t>(i)]));
        }
        QVERIFY(!history.canRedo());
    }

    void newStepAfterUndoDropsTheRedoSteps() {
        WaterMap map = patchyMap();
        MapHistory history;
        for (int k = 0; k < 3; ++k) {
            const MapState stateBefore = MapState::of(map);
            map.SetLevelHeight(k, 100.0f + static_cast<float>(k));
            // Names come out as 01, 02 and 03 through two-digit zero padding of k + 1.
            history.record(stateBefore, map,
                           QStringLiteral("Set height of level %1").arg(k + 1, 2, 10, QChar('0')));
        }
        // Two undos leave only the first step applied, with level 01 at 100 and two steps ready to
        // redo.
        history.undo(map);
        history.undo(map);
        QCOMPARE(history.redoName(), QStringLiteral("Set height of level 02"));

        // A step that changes nothing keeps the redo steps.
        MapState stateBefore = MapState::of(map);
        // Setting a height to its own value is no change, so record returns false and the redo
        // steps survive.
        map.SetLevelHeight(0, map.Levels[0]);
        QVERIFY(!history.record(stateBefore, map, QStringLiteral("Set height of level 01")));
        QVERIFY(history.canRedo());

        stateBefore = MapState::of(map);
        paintRectangle(map, {MapGrid::Low, 4, false}, {0, 0}, {3, 3});
        const WaterMap painted = map;
        // A real step after an undo drops both redo steps. Two steps remain: level 01's and this
        // one.
        QVERIFY(history.record(stateBefore, map, QStringLiteral("Rectangle")));
        QVERIFY(!history.canRedo());
        QCOMPARE(history.redoName(), QString());
        QCOMPARE(history.stepCount(), 2);
        QVERIFY(!history.redo(map));
        QVERIFY(sameState(map, painted));
        QCOMPARE(history.undoName(), QStringLiteral("Rectangle"));
        QVERIFY(history.undo(map));
        QCOMPARE(history.undoName(), QStringLiteral("Set height of level 01"));
        // Undoing the rectangle leaves the level 01 step applied, so that height stays 100 while
        // level 02 is back to its starting value.
        QCOMPARE(map.Levels[0], 100.0f);
        QCOMPARE(map.Levels[1], patchyMap().Levels[1]);
    }

    void stepsThatChangeNothingAreNotRecorded_data() {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("same height")
            << Operation([](WaterMap& m) { m.SetLevelHeight(2, m.Levels[2]); });
        QTest::newRow("paint over the same code") << Operation([](WaterMap& m) {
            paintBrush(m, {MapGrid::High, m.HighRes[highCellOf(1, 1)], false}, {1, 1}, 1);
        });
        QTest::newRow("file data only") << Operation([](WaterMap& m) {
            m.FileName = QStringLiteral("other.dat");
            m.LevelExtents[0].first = 99.0f;
        });
        QTest::newRow("changed and changed back") << Operation([](WaterMap& m) {
            const std::uint8_t old = m.LowRes[5];
            m.LowRes[5] = 12;
            m.LowRes[5] = old;
        });
    }
    // Each row is tried three ways: record after the operation, a ScopedMapStep around a second
    // run, and record with a state taken from the map itself. None of them may leave a step.
    void stepsThatChangeNothingAreNotRecorded() {
        QFETCH(Operation, operation);
        WaterMap map = patchyMap();
        MapHistory history;
        const MapState stateBefore = MapState::of(map);
        operation(map);
        QVERIFY(!history.record(stateBefore, map, QStringLiteral("Step")));
        {
            ScopedMapStep step(history, map, QStringLiteral("Step"));
            operation(map);
        }
        QVERIFY(!history.record(MapState::of(map), map, QStringLiteral("Step")));
        QVERIFY(!history.canUndo());
        QCOMPARE(history.stepCount(), 0);
        QCOMPARE(history.undoName(), QString());
    }

    // The oldest steps drop out beyond 1000; the ones kept still undo to the right states.
    void atMost1000StepsAreKept() {
        WaterMap map = patchyMap();
        MapHistory history;
        // Five more steps than the bound, so the five oldest must be dropped.
        const int total = MapHistory::MaxSteps + 5;
        for (int i = 1; i <= total; ++i) {
            const MapState stateBefore = MapState::of(map);
            // Step i writes i into level 01 and i % 15 into high cell i, so each state can be
            // identified afterwards.
            map.Levels[0] = static_cast<float>(i);
            map.HighRes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 15);
            QVERIFY(history.record(stateBefore, map, QString::number(i)));
        }
        QCOMPARE(history.stepCount(), MapHistory::MaxSteps);
        int undone = 0;
        while (history.undo(map)) {
            ++undone;
        }
        QCOMPARE(undone, MapHistory::MaxSteps);
        // After every kept step is undone, the map is in the state right after step 5. Level 01
        // holds 5, cell 5 holds 5 % 15 = 5, cell 6 still holds its starting code, and step 6 is
        // the next redo.
        QCOMPARE(map.Levels[0], 5.0f);
        QCOMPARE(history.redoName(), QStringLiteral("6"));
        QCOMPARE(map.HighRes[6], patchyMap().HighRes[6]);
        QCOMPARE(map.HighRes[5], std::uint8_t{5});
        for (int i = 0; i < MapHistory::MaxSteps; ++i) {
            QVERIFY(history.redo(map));
        }
        QCOMPARE(map.Levels[0], static_cast<float>(total));
    }

    void clearStartsAFreshHistory() {
        WaterMap map = patchyMap();
        MapHistory history;
        for (int i = 0; i < 2; ++i) {
            const MapState stateBefore = MapState::of(map);
            map.SetLevelHeight(i, 50.0f);
            history.record(stateBefore, map, QStringLiteral("Step"));
        }
        // This leaves one step to undo and one to redo, so clear must drop both kinds and keep no
        // memory in use.
        history.undo(map);
        history.clear();
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
        QCOMPARE(history.stepCount(), 0);
        QCOMPARE(history.memoryBytes(), std::size_t{0});
    }

    // An import that stops part-way with an error is a step of what it did change.
    void scopedStepRecordsWhenLeftByAnException() {
        WaterMap map = patchyMap();
        const WaterMap before = map;
        MapHistory history;
        try {
            // The step is left by unwinding, and its destructor still records the fill, so undo
            // returns to the map from before.
            ScopedMapStep step(history, map, QStringLiteral("Import HighRes Map"));
            map.HighRes.fill(NoWater);
            throw std::runtime_error("Bitmap image is not valid");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(history.undoName(), QStringLiteral("Import HighRes Map"));
        QVERIFY(history.undo(map));
        QVERIFY(sameState(map, before));
    }

    // A whole-map step costs about one map, however the changed cells are spread.
    void stepSizeStaysNearOneMap_data() {
        QTest::addColumn<int>("stride");
        for (const int stride : {1, 2, 5, 6}) {
            QTest::addRow("every %d", stride) << stride;
        }
    }
    void stepSizeStaysNearOneMap() {
        QFETCH(int, stride);
        WaterMap map = patchyMap();
        MapHistory history;
        const MapState stateBefore = MapState::of(map);
        // Both grids change at the given stride, plus one level height, so the step spans every
        // part of the state.
        changeEvery(true, 0, stride)(map);
        changeEvery(false, 0, stride)(map);
        map.Levels[0] = 1.0f;
        history.record(stateBefore, map, QStringLiteral("Step"));
        // The step may cost at most one MapState plus 512 bytes, whether the changes are dense or
        // spread every few cells.
        QVERIFY2(history.memoryBytes() <= sizeof(MapState) + 512,
                 qPrintable(QString::number(history.memoryBytes())));
    }
};

QTEST_GUILESS_MAIN(TestMapHistory)
#include "tst_maphistory.moc"
