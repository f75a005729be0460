// The map window: a brush stroke step, from the mouse event to the repainted view (alone, and
// opened from the editor's main window, which redraws its pictures on each step), and a repaint
// of the whole view for comparison. Runs on the offscreen platform unless another one
// is asked for.
#include "document/MapHistory.h"
#include "window/LevelList.h"
#include "window/MapWindow.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

using namespace kelvarin;

namespace {

/// A main window that only holds the history and the selected level.
class BenchHost : public MapEditHost {
public:
    int selected = 0;
    MapHistory steps;

    int selectedLevel() const override { return selected; }
    void pickLevel(int, int, MapGrid) override {}
    MapHistory& history() override { return steps; }
    void mapPainting() override {}
    void mapEdited(const QString&) override {}
    QChar decimalSeparator() const override { return QLatin1Char('.'); }
};

/// Counts the canvas's paint events and the pixels they cover.
class PaintCounter : public QObject {
public:
    long long events = 0;
    long long pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++events;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                pixels += static_cast<long long>(r.width()) * r.height();
            }
        }
        return false;
    }
};

/// A map window at 16x on a dry map, by default large enough to show the whole 128x128 grid.
struct Fixture {
    WaterMap map;
    BenchHost host;
    Prompts prompts;
    std::unique_ptr<MapWindow> window;
    PaintCounter counter;

    explicit Fixture(QSize size = QSize(2200, 2300)) {
        map.MapLoaded = true;
        map.HighRes.fill(NoWater);
        map.LowRes.fill(NoWater);
        map.Levels[0] = 1.0f;
        map.Levels[1] = 2.0f;
        window = std::make_unique<MapWindow>(map, host, prompts);
        window->resize(size);
        window->show();
        window->setZoom(16);
        window->actBrush->trigger();
        QApplication::processEvents();
        window->canvas()->installEventFilter(&counter);
    }
};

void send(MapWindow& window, QEvent::Type type, QPoint cell, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QWidget* canvas = window.canvas();
    const QPoint pos = window.cellCentre(cell);
    QMouseEvent event(type, QPointF(pos), QPointF(canvas->mapToGlobal(pos)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

// One step of a stroke across the grid: the pointer moves one cell with the button held, then
// the pending repaint runs. Passes sweep rows from left to right and back, alternating two levels
// (chosen by `select`) so that every step paints over cells.
void strokeSteps(benchmark::State& state, MapWindow& window, const PaintCounter& counter,
                 const std::function<void(int)>& select) {
    QComboBox* sizes = window.cbxBrushSize;
    sizes->setCurrentIndex(sizes->findData(static_cast<int>(state.range(0))));
    const QSize view = window.scrollArea()->viewport()->size();
    int pass = 0;
    int x = 0;
    const auto startPass = [&] {
        select(pass % 2);
        x = pass % 2 == 0 ? 0 : HighSize - 1;
        send(window, QEvent::MouseButtonPress, QPoint(x, 4 + pass % 120), Qt::LeftButton,
             Qt::LeftButton);
        QApplication::processEvents();
    };
    startPass();
    const long long eventsBefore = counter.events;
    const long long pixelsBefore = counter.pixels;
    for (auto _ : state) {
        x += pass % 2 == 0 ? 1 : -1;
        const QPoint cell(x, 4 + pass % 120);
        send(window, QEvent::MouseMove, cell, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents(); // the repaints the move asked for
        if (x == 0 || x == HighSize - 1) {
            state.PauseTiming();
            send(window, QEvent::MouseButtonRelease, cell, Qt::LeftButton, Qt::NoButton);
            ++pass;
            startPass();
            state.ResumeTiming();
        }
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["paints_per_step"] = static_cast<double>(counter.events - eventsBefore) / steps;
    state.counters["px_per_step"] = static_cast<double>(counter.pixels - pixelsBefore) / steps;
    state.counters["view_w"] = view.width();
    state.counters["view_h"] = view.height();
}

void BM_BrushStrokeStep(benchmark::State& state) {
    Fixture f;
    strokeSteps(state, *f.window, f.counter, [&f](int level) { f.host.selected = level; });
}
BENCHMARK(BM_BrushStrokeStep)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMicrosecond);

// The same stroke in a map window opened from the editor's main window on a new map: each step
// also redraws the main window's two pictures.
void BM_BrushStrokeStepInEditor(benchmark::State& state) {
    WaterMap map;
    TForm1 form(map, std::make_unique<Prompts>());
    form.show();
    form.findChild<QAction*>(QStringLiteral("New1"))->trigger();
    form.findChild<QAction*>(QStringLiteral("ShowMap1"))->trigger();
    auto* window = form.findChild<MapWindow*>();
    auto* levels = form.findChild<LevelList*>(QStringLiteral("cbx"));
    window->resize(2200, 2300);
    window->setZoom(16);
    window->actBrush->trigger();
    QApplication::processEvents();
    PaintCounter counter;
    window->canvas()->installEventFilter(&counter);
    strokeSteps(state, *window, counter, [levels](int level) { levels->setCurrentIndex(level); });
}
BENCHMARK(BM_BrushStrokeStepInEditor)->Arg(3)->Unit(benchmark::kMicrosecond);

// The whole visible view repainted, as after an undo or a change in the main window, in a window
// of the size it opens with and in one that shows the whole grid at 16x.
void BM_RefreshWholeView(benchmark::State& state) {
    Fixture f(QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (auto _ : state) {
        f.window->refresh();
        QApplication::processEvents();
    }
    state.counters["px_per_step"] =
        static_cast<double>(f.counter.pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RefreshWholeView)->Args({800, 640})->Args({2200, 2300})->Unit(benchmark::kMicrosecond);

// A 40x40 selection dragged one cell and released: the mouse events to the repainted view, the
// move recorded as a step (goal: under 2 ms). The selection holds a lake on both grids and goes
// back and forth along a row. Arg: the zoom (4 fits the grid in the window the map window opens
// with; at 16 the selection covers 640 by 640 pixels).
void BM_MoveSelectionOneCell(benchmark::State& state) {
    Fixture f;
    f.window->setZoom(static_cast<int>(state.range(0)));
    for (int x = 20; x < 60; ++x) {
        for (int y = 20; y < 60; ++y) {
            f.map.cell(MapGrid::High, x, y) = static_cast<std::uint8_t>((x + y) % 2);
            f.map.cell(MapGrid::Low, x / 2, y / 2) = 0;
        }
    }
    f.window->refresh();
    f.window->actSelect->trigger();
    f.window->setSelection(QRect(20, 20, 40, 40));
    QApplication::processEvents();
    f.counter.pixels = 0;
    int step = 1;
    for (auto _ : state) {
        const QPoint from = f.window->selection().topLeft() + QPoint(20, 20);
        const QPoint to = from + QPoint(step, 0);
        send(*f.window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(*f.window, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(*f.window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents(); // the repaints the move asked for
        const int left = f.window->selection().left();
        step = left >= 80 ? -1 : left <= 10 ? 1 : step;
    }
    state.counters["px_per_step"] =
        static_cast<double>(f.counter.pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MoveSelectionOneCell)->ArgName("zoom")->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
