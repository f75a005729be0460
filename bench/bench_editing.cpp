// Editing: undo and redo of a step, the memory of a full history, the painting tools, and the
// game's view of the grids kept up to date while painting.
#include "document/GameMarks.h"
#include "document/MapHistory.h"
#include "document/Painting.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#ifdef __linux__
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace kelvarin;

namespace {

// A map in diagonal bands of eight levels with dry gaps, over both grids.
std::unique_ptr<WaterMap> bandedMap() {
    auto map = std::make_unique<WaterMap>();
    map->MapLoaded = true;
    for (int k = 0; k < 8; ++k) {
        map->Levels[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k);
    }
    for (int x = 0; x < HighSize; ++x) {
        for (int y = 0; y < HighSize; ++y) {
            const int band = (x + y) / 10 % 10;
            map->HighRes[static_cast<std::size_t>(highCellOf(x, y))] =
                band >= 8 ? NoWater : static_cast<std::uint8_t>(band);
        }
    }
    for (int x = 0; x < LowSize; ++x) {
        for (int y = 0; y < LowSize; ++y) {
            map->LowRes[static_cast<std::size_t>(lowCellOf(x, y))] =
                map->HighRes[static_cast<std::size_t>(highCellOf(2 * x, 2 * y))];
        }
    }
    return map;
}

// Changes every height and every cell of both grids: the largest step there is.
void changeEverything(WaterMap& map) {
    for (float& h : map.Levels) {
        h += 1.0f;
    }
    for (float& h : map.KeptHeights) {
        h += 1.0f;
    }
    for (auto& c : map.HighRes) {
        c = static_cast<std::uint8_t>(c == 1 ? 2 : 1);
    }
    for (auto& c : map.LowRes) {
        c = static_cast<std::uint8_t>(c == 1 ? 2 : 1);
    }
}

// One stroke of a 3-cell brush across 40 cells of the 128x128 grid and the 64x64 one under it.
void strokeStep(WaterMap& map, int i) {
    const int y = 5 + i % 110;
    const auto code = static_cast<std::uint8_t>(i % 15);
    paintBrushLine(map, {MapGrid::High, code, true}, {i % 80, y}, {i % 80 + 40, y + 7}, 3);
}

void fillHistory(MapHistory& history, WaterMap& map, int kind) {
    for (int i = 0; i < MapHistory::MaxSteps; ++i) {
        const MapState before = MapState::of(map);
        if (kind == 0) {
            changeEverything(map);
        } else {
            strokeStep(map, i);
        }
        history.record(before, map, QStringLiteral("Paint"));
    }
}

// The process's resident memory, after handing freed heap memory back to the system so that
// what an earlier benchmark freed doesn't hide what the next one takes.
std::size_t residentBytes() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
#ifdef __linux__
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

// Undo and redo of one step, the top of a full history; arg 0: a step that changed the whole
// map (an import, a derive), 1: one brush stroke.
void BM_UndoRedoStep(benchmark::State& state) {
    auto map = bandedMap();
    MapHistory history;
    fillHistory(history, *map, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        history.undo(*map);
        history.redo(*map);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UndoRedoStep)->ArgName("stroke")->Arg(0)->Arg(1);

// A full history of 1000 steps; arg 0: every step changed the whole map, 1: brush strokes.
// "history_bytes" is what the history holds by its own count, "rss_bytes" how much the
// process grew while it was built (allocator overhead included; Linux only).
void BM_FullHistoryMemory(benchmark::State& state) {
    std::size_t bytes = 0;
    std::size_t rss = 0;
    for (auto _ : state) {
        auto map = bandedMap();
        const std::size_t rssBefore = residentBytes();
        auto history = std::make_unique<MapHistory>();
        fillHistory(*history, *map, static_cast<int>(state.range(0)));
        const std::size_t rssAfter = residentBytes();
        rss = rssAfter > rssBefore ? rssAfter - rssBefore : 0; // the process may shrink
        bytes = history->memoryBytes();
        benchmark::DoNotOptimize(history.get());
    }
    state.counters["history_bytes"] = static_cast<double>(bytes);
    state.counters["rss_bytes"] = static_cast<double>(rss);
}
BENCHMARK(BM_FullHistoryMemory)
    ->ArgName("stroke")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A fill of the whole 128x128 grid, each time with another code so every cell changes;
// arg 1 paints both grids.
void BM_FillWholeHighGrid(benchmark::State& state) {
    WaterMap map;
    map.HighRes.fill(NoWater);
    map.LowRes.fill(NoWater);
    const bool both = state.range(0) != 0;
    std::uint8_t code = 0;
    for (auto _ : state) {
        code = static_cast<std::uint8_t>(code == 0 ? 1 : 0);
        const PaintChange change = fillRegion(map, {MapGrid::High, code, both}, {64, 64});
        benchmark::DoNotOptimize(change);
    }
}
BENCHMARK(BM_FillWholeHighGrid)->ArgName("both")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One dab of the largest brush on both grids, as a stroke paints it per pointer move.
void BM_BrushDab(benchmark::State& state) {
    auto map = bandedMap();
    int i = 0;
    for (auto _ : state) {
        ++i;
        const PaintChange change = paintBrush(
            *map, {MapGrid::High, static_cast<std::uint8_t>(i % 15), true}, {i % 128, 64}, 8);
        benchmark::DoNotOptimize(change);
    }
}
BENCHMARK(BM_BrushDab);

// The marks of the game's view brought up to date after one dab of a brush on the banded map
// (arg: the brush's size; the dab itself is outside the timing), and looked at whole for
// comparison. Goal: under 0.5 ms after a brush step.
void BM_GameMarksAfterBrushStep(benchmark::State& state) {
    auto map = bandedMap();
    GameMarks marks;
    marks.recompute(*map);
    const int size = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++i;
        const PaintChange change =
            paintBrush(*map, {MapGrid::High, static_cast<std::uint8_t>(i % 15), i % 2 == 0},
                       {i % 128, 64}, size);
        state.ResumeTiming();
        marks.update(*map, change);
        benchmark::DoNotOptimize(marks.disagreeingCount());
    }
}
BENCHMARK(BM_GameMarksAfterBrushStep)
    ->ArgName("size")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

void BM_GameMarksWholeMap(benchmark::State& state) {
    auto map = bandedMap();
    GameMarks marks;
    for (auto _ : state) {
        marks.recompute(*map);
        benchmark::DoNotOptimize(marks.hiddenCount());
    }
}
BENCHMARK(BM_GameMarksWholeMap)->Unit(benchmark::kMicrosecond);

} // namespace
