// Keeping unsaved changes: what the main thread pays after a brush step. The goal is no visible
// cost, under 0.2 ms: a change only starts a timer, and when it fires the main thread copies the
// map's bytes and hands them to the writer thread, which writes and flushes them to the disk.
#include "document/MapHistory.h"
#include "document/Painting.h"
#include "document/Recovery.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kelvarin;

namespace {

std::unique_ptr<WaterMap> loadedMap() {
    auto map = std::make_unique<WaterMap>();
    map->MapLoaded = true;
    map->Levels[0] = 2.5f;
    map->HighRes.fill(NoWater);
    map->LowRes.fill(NoWater);
    return map;
}

// One dab of a 3-cell brush, recorded as a step, then noted by the keeper; arg 1 also counts
// the keeper (arg 0 is the same step without it, for comparison).
void BM_BrushStepKept(benchmark::State& state) {
    QTemporaryDir folder;
    auto map = loadedMap();
    MapHistory history;
    RecoveryKeeper keeper(*map, folder.path());
    keeper.follow(folder.filePath("waterpro.dat"), false);
    const bool kept = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        const MapState before = MapState::of(*map);
        const auto code = static_cast<std::uint8_t>(i % 2);
        paintBrush(*map, {MapGrid::High, code, false}, QPoint(i % 128, (i / 128) % 128), 3);
        history.record(before, *map, QStringLiteral("Paint"));
        if (kept) {
            keeper.changed();
        }
        ++i;
    }
    keeper.discard();
}
BENCHMARK(BM_BrushStepKept)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the timer does on the main thread a second after a change: the map's bytes handed to the
// writer. The write itself (and its flush to the disk) runs on the writer thread, outside the
// timing.
void BM_RecoveryHandOff(benchmark::State& state) {
    QTemporaryDir folder;
    auto map = loadedMap();
    RecoveryKeeper keeper(*map, folder.path());
    keeper.follow(folder.filePath("waterpro.dat"), false);
    for (auto _ : state) {
        keeper.changed();
        keeper.writeInBackground();
        state.PauseTiming();
        keeper.waitForWrites();
        state.ResumeTiming();
    }
    keeper.discard();
}
BENCHMARK(BM_RecoveryHandOff)->Unit(benchmark::kMicrosecond);

// The whole write on the writer thread: encode, checksum, write and flush through the safe
// save, for reference (not on the main thread).
void BM_RecoveryWrite(benchmark::State& state) {
    QTemporaryDir folder;
    auto map = loadedMap();
    const QString file = folder.filePath("k.recovery");
    for (auto _ : state) {
        writeRecovery(file, RecoveryRecord::of(*map, QStringLiteral("/w/waterpro.dat"), false));
    }
}
BENCHMARK(BM_RecoveryWrite)->Unit(benchmark::kMicrosecond);

} // namespace
