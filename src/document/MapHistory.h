#pragma once

#include "document/WaterMap.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kelvarin {

/// The part of a water map that undo and redo put back: the heights, both grids and the heights
/// kept for codes 15 to 47. The file name, the extents block and the loaded flag are not part of
/// it: they belong to the file, not to an edit.
struct MapState : MapData {
    static MapState of(const WaterMap& map);
    /// Equal bit for bit (so -0.0 and +0.0 differ: a height typed as -0 is a change).
    bool sameAs(const WaterMap& map) const;
};

/// The undo history of a water map: a bounded list of named steps with a cursor.
///
/// A step is recorded around an operation that the map's own code runs unaware of it: take the
/// state before (a MapState, or a ScopedMapStep), run the operation, then record() the step
/// with its name.
/// An operation that changed nothing records no step. A new step drops the steps that undo
/// had taken back; beyond MaxSteps the oldest step drops out.
///
/// Each step keeps only what it changed: the 15 heights and 33 kept heights whole (192 bytes),
/// and for each grid the runs of changed cells with one value per cell. Undo and redo swap those
/// values with the map's, so a step holds the values of the side it is not on and a whole-map
/// step costs about one map (20.7 KB), a brush dab a few dozen bytes.
class MapHistory {
public:
    static constexpr int MaxSteps = 1000;

    MapHistory();
    ~MapHistory();
    MapHistory(const MapHistory&) = delete;
    MapHistory& operator=(const MapHistory&) = delete;

    /// Records a step from a state taken earlier to the map's present state; false when equal.
    bool record(const MapState& before, const WaterMap& after, const QString& name);

    /// Puts the map back as it was before the last step still done; false when there is none.
    bool undo(WaterMap& map);
    /// Puts the map back as it was after the first step undone; false when there is none.
    bool redo(WaterMap& map);

    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    /// The name of the step undo (redo) would take back (do again); empty when there is none.
    QString undoName() const;
    QString redoName() const;
    /// Counts every step recorded, undone or redone: when it moved, the map changed by a step.
    std::uint64_t revision() const { return revision_; }

    /// Steps recorded, done or undone.
    int stepCount() const { return static_cast<int>(steps_.size()); }

    /// Forgets every step: a fresh history for a newly opened or new map.
    void clear();

    /// Bytes the history holds on the heap for its steps (names included, allocator overhead
    /// not).
    std::size_t memoryBytes() const;

private:
    struct Step {
        QString name;
        std::array<float, LevelCount> levels{};
        std::array<float, KeptCodeCount> kept{};
        /// Runs of changed cells, low grid then high grid: a little-endian 16-bit start, a
        /// 16-bit length, then one value per cell of the run.
        std::vector<std::uint8_t> lowRuns;
        std::vector<std::uint8_t> highRuns;
    };

    static void swapWith(Step& step, WaterMap& map);

    std::deque<Step> steps_;
    std::size_t done_ = 0; ///< steps_[0, done_) are done, the rest undone
    std::uint64_t revision_ = 0;
};

/// Records one step around a scope: the state is taken on construction and the step committed
/// when the scope ends, also when it ends by an exception (an import stopped part-way is a step
/// too). commitNow() commits earlier and returns whether a step was recorded.
class ScopedMapStep {
public:
    ScopedMapStep(MapHistory& history, const WaterMap& map, QString name);
    ~ScopedMapStep();
    ScopedMapStep(const ScopedMapStep&) = delete;
    ScopedMapStep& operator=(const ScopedMapStep&) = delete;

    bool commitNow();

private:
    MapHistory& history_;
    const WaterMap& map_;
    QString name_;
    std::unique_ptr<MapState> before_; ///< null once committed
};

} // namespace kelvarin
