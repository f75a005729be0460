// The game's view of the grids: 64x64 cells that disagree with their 128x128 cells and cells
// with codes 15 to 47, found whole and kept up to date while painting.
#include "document/GameMarks.h"
#include "document/RawWaterFile.h"
#include "support/MapFixtures.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kelvarin;

Q_DECLARE_METATYPE(kelvarin::MapGrid)

namespace {

// The four 128x128 cells of the 64x64 cell (10, 20) hold these codes, the 64x64 cell `low`.
WaterMap cornerOfFour(std::uint8_t low, std::array<std::uint8_t, 4> high) {
    WaterMap map = dryMap();
    map.cell(MapGrid::Low, 10, 20) = low;
    map.cell(MapGrid::High, 20, 40) = high[0];
    map.cell(MapGrid::High, 21, 40) = high[1];
    map.cell(MapGrid::High, 20, 41) = high[2];
    map.cell(MapGrid::High, 21, 41) = high[3];
    return map;
}

void expectSameMarks(const GameMarks& kept, const WaterMap& map) {
    GameMarks fresh;
    fresh.recompute(map);
    QCOMPARE(kept.disagreeingCount(), fresh.disagreeingCount());
    QCOMPARE(kept.hiddenCount(), fresh.hiddenCount());
    for (int y = 0; y < LowSize; ++y) {
        for (int x = 0; x < LowSize; ++x) {
            QCOMPARE(kept.disagrees({x, y}), fresh.disagrees({x, y}));
            QCOMPARE(kept.hidden(MapGrid::Low, {x, y}), fresh.hidden(MapGrid::Low, {x, y}));
        }
    }
    for (int y = 0; y < HighSize; ++y) {
        for (int x = 0; x < HighSize; ++x) {
            QCOMPARE(kept.hidden(MapGrid::High, {x, y}), fresh.hidden(MapGrid::High, {x, y}));
        }
    }
}

} // namespace

class TestGameMarks : public QObject {
    Q_OBJECT

private slots:
    // The rule the file check uses: water is what the game reads as water (codes below 48).
    void disagreement_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<QList<int>>("high");
        QTest::addColumn<bool>("disagrees");
        QTest::addColumn<int>("hidden");
        QTest::newRow("water over four dry") << 3 << QList<int>{128, 128, 128, 128} << true << 0;
        QTest::newRow("dry over four water") << 128 << QList<int>{0, 1, 2, 3} << true << 0;
        QTest::newRow("water over a coast") << 3 << QList<int>{128, 0, 128, 128} << false << 0;
        QTest::newRow("dry over a coast") << 128 << QList<int>{0, 0, 0, 200} << false << 0;
        QTest::newRow("kept code over four dry: water for the game")
            << 20 << QList<int>{128, 128, 128, 128} << true << 1;
        QTest::newRow("dry over kept codes: water for the game")
            << 128 << QList<int>{15, 47, 47, 16} << true << 4;
        QTest::newRow("code 48 is dry for the game")
            << 48 << QList<int>{128, 48, 255, 128} << false << 0;
        QTest::newRow("kept code over water agrees") << 47 << QList<int>{0, 0, 0, 0} << false << 1;
        QTest::newRow("level 15 over dry") << 14 << QList<int>{128, 128, 128, 128} << true << 0;
    }
    void disagreement() {
        QFETCH(int, low);
        QFETCH(QList<int>, high);
        QFETCH(bool, disagrees);
        QFETCH(int, hidden);
        const WaterMap map =
            cornerOfFour(std::uint8_t(low), {std::uint8_t(high[0]), std::uint8_t(high[1]),
                                             std::uint8_t(high[2]), std::uint8_t(high[3])});
        GameMarks marks;
        marks.recompute(map);
        QCOMPARE(marks.disagrees({10, 20}), disagrees);
        QCOMPARE(marks.disagreeingCount(), disagrees ? 1 : 0);
        QCOMPARE(marks.hiddenCount(), hidden);
        // The hidden marks sit on these five cells and nowhere else.
        int marked = marks.hidden(MapGrid::Low, {10, 20}) ? 1 : 0;
        for (const QPoint cell : {QPoint(20, 40), QPoint(21, 40), QPoint(20, 41), QPoint(21, 41)}) {
            marked += marks.hidden(MapGrid::High, cell) ? 1 : 0;
        }
        QCOMPARE(marked, hidden);
        QVERIFY(!marks.disagrees({11, 20}));
    }

    // Kept up to date from what each operation changed, the marks are those of a fresh look at
    // the whole map, on either grid, with and without both grids, painting water, dry land and
    // kept codes.
    void updatesMatchAFreshLook_data() {
        QTest::addColumn<MapGrid>("grid");
        QTest::addColumn<bool>("both");
        QTest::newRow("128x128") << MapGrid::High << false;
        QTest::newRow("128x128, both grids") << MapGrid::High << true;
        QTest::newRow("64x64") << MapGrid::Low << false;
    }
    void updatesMatchAFreshLook() {
        QFETCH(MapGrid, grid);
        QFETCH(bool, both);
        WaterMap map = dryMap();
        GameMarks marks;
        marks.recompute(map);
        QRandomGenerator random(20);
        const std::array<std::uint8_t, 5> codes = {0, 7, 20, NoWater, 47};
        const int side = gridSize(grid);
        for (int step = 0; step < 200; ++step) {
            const PaintTarget target{grid, codes[random.bounded(int(codes.size()))], both};
            const QPoint at(random.bounded(-4, side + 4), random.bounded(-4, side + 4));
            marks.update(map, paintBrush(map, target, at, 1 + random.bounded(8)));
        }
        expectSameMarks(marks, map);
        QVERIFY(marks.hiddenCount() > 0);
        QVERIFY(marks.disagreeingCount() > 0 || both);
    }
};

QTEST_GUILESS_MAIN(TestGameMarks)
#include "tst_gamemarks.moc"
