#include "document/MapHistory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelvarin {

namespace {

/// Bytes of a run's header: 16-bit start and 16-bit length.
constexpr std::size_t RunHeader = 4;

template <typename T, std::size_t N>
bool sameBits(const std::array<T, N>& a, const std::array<T, N>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(T) * N) == 0;
}

/// The runs of cells where `before` and `after` differ, holding the `before` values. Unchanged
/// gaps no longer than a header are taken into the run around them, so the runs of a grid never
/// take more than the grid's size plus one header, however the changes are scattered.
template <std::size_t N>
std::vector<std::uint8_t> changedRuns(const std::array<std::uint8_t, N>& before,
                                      const std::array<std::uint8_t, N>& after) {
    static_assert(N <= 0xFFFF + 1, "run starts and lengths are 16-bit");
    std::vector<std::uint8_t> runs;
    std::size_t i = 0;
    while (i < N) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        std::size_t last = i;
        std::size_t j = i + 1;
        for (; j < N && j - last <= RunHeader; ++j) {
            if (before[j] != after[j]) {
                last = j;
            }
        }
        const std::size_t length = last + 1 - i;
        runs.push_back(static_cast<std::uint8_t>(i & 0xFF));
        runs.push_back(static_cast<std::uint8_t>(i >> 8));
        runs.push_back(static_cast<std::uint8_t>(length & 0xFF));
        runs.push_back(static_cast<std::uint8_t>(length >> 8));
        runs.insert(runs.end(), before.begin() + static_cast<std::ptrdiff_t>(i),
                    before.begin() + static_cast<std::ptrdiff_t>(last + 1));
        i = j;
    }
    // Exactly sized: a history keeps up to a thousand of these.
    return std::vector<std::uint8_t>(runs.begin(), runs.end());
}

/// Swaps the values held in `runs` with the grid's cells they stand for.
template <std::size_t N>
void swapRuns(std::vector<std::uint8_t>& runs, std::array<std::uint8_t, N>& grid) {
    std::size_t pos = 0;
    while (pos + RunHeader <= runs.size()) {
        const std::size_t start = runs[pos] | (std::size_t{runs[pos + 1]} << 8);
        const std::size_t length = runs[pos + 2] | (std::size_t{runs[pos + 3]} << 8);
        pos += RunHeader;
        std::swap_ranges(runs.begin() + static_cast<std::ptrdiff_t>(pos),
                         runs.begin() + static_cast<std::ptrdiff_t>(pos + length),
                         grid.begin() + static_cast<std::ptrdiff_t>(start));
        pos += length;
    }
}

} // namespace

MapState MapState::of(const WaterMap& map) {
    MapState state;
    static_cast<MapData&>(state) = map;
    return state;
}

bool MapState::sameAs(const WaterMap& map) const {
    return sameBits(Levels, map.Levels) && LowRes == map.LowRes && HighRes == map.HighRes &&
           sameBits(KeptHeights, map.KeptHeights);
}

MapHistory::MapHistory() = default;
MapHistory::~MapHistory() = default;

bool MapHistory::record(const MapState& before, const WaterMap& after, const QString& name) {
    if (before.sameAs(after)) {
        return false;
    }
    Step step;
    step.name = name;
    step.levels = before.Levels;
    step.kept = before.KeptHeights;
    step.lowRuns = changedRuns(before.LowRes, after.LowRes);
    step.highRuns = changedRuns(before.HighRes, after.HighRes);

    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(step));
    while (steps_.size() > static_cast<std::size_t>(MaxSteps)) {
        steps_.pop_front();
    }
    done_ = steps_.size();
    ++revision_;
    return true;
}

void MapHistory::swapWith(Step& step, WaterMap& map) {
    std::swap(step.levels, map.Levels);
    std::swap(step.kept, map.KeptHeights);
    swapRuns(step.lowRuns, map.LowRes);
    swapRuns(step.highRuns, map.HighRes);
}

bool MapHistory::undo(WaterMap& map) {
    if (!canUndo()) {
        return false;
    }
    swapWith(steps_[done_ - 1], map);
    --done_;
    ++revision_;
    return true;
}

bool MapHistory::redo(WaterMap& map) {
    if (!canRedo()) {
        return false;
    }
    swapWith(steps_[done_], map);
    ++done_;
    ++revision_;
    return true;
}

QString MapHistory::undoName() const {
    return canUndo() ? steps_[done_ - 1].name : QString();
}

QString MapHistory::redoName() const {
    return canRedo() ? steps_[done_].name : QString();
}

void MapHistory::clear() {
    steps_.clear();
    done_ = 0;
}

std::size_t MapHistory::memoryBytes() const {
    std::size_t bytes = 0;
    for (const Step& step : steps_) {
        bytes += sizeof(Step) + step.lowRuns.capacity() + step.highRuns.capacity() +
                 static_cast<std::size_t>(step.name.capacity()) * sizeof(QChar);
    }
    return bytes;
}

ScopedMapStep::ScopedMapStep(MapHistory& history, const WaterMap& map, QString name)
    : history_(history), map_(map), name_(std::move(name)),
      before_(std::make_unique<MapState>(MapState::of(map))) {}

ScopedMapStep::~ScopedMapStep() {
    // A step that can't be stored (out of memory) is lost rather than ending the program.
    try {
        commitNow();
    } catch (...) {
    }
}

bool ScopedMapStep::commitNow() {
    if (!before_) {
        return false;
    }
    const std::unique_ptr<MapState> before = std::move(before_);
    return history_.record(*before, map_, name_);
}

} // namespace kelvarin
