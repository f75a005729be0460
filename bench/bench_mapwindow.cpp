// The map window against a bare scrolled canvas of the same view size, in the same run: a brush
// stroke step (from the pointer event to the repainted view) and a repaint of the whole view, at
// 1x, 8x, 16x and 32x in windows of 800x600 and 1600x1000. The bare canvas holds its zoomed
// picture ready and repaints only the 3x3 cells a move paints: it is the floor the map window is
// compared with. Plus a stroke step in a map window opened from the editor's main window, which
// redraws its pictures on each step.
//
// Runs on the offscreen platform unless another one is asked for. On an X display
// (QT_QPA_PLATFORM=xcb, e.g. under Xvfb) the pointer moves and the button are real X events made
// with the XTEST extension, and a step or repaint ends when the X server has handled what the
// window sent for it (a round trip on the window's own connection after its flush).
#include "document/MapHistory.h"
#include "window/LevelList.h"
#include "window/MapWindow.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

#ifdef KELVARIN_BENCH_X11
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

using namespace kelvarin;

namespace {

constexpr int BrushSize = 3;

/// A main window that only holds the history and the selected level.
class BenchHost : public MapEditHost {
public:
    int selected = 0;
    MapHistory steps;

    int paintLevel() const override { return selected; }
    void chooseLevel(int level) override { selected = level; }
    void pickLevel(int, int, MapGrid) override {}
    MapHistory& history() override { return steps; }
    void mapPainting(const PaintChange&) override {}
    void mapEdited(const QString&) override {}
    void openDroppedFile(const QString&) override {}
    QChar decimalSeparator() const override { return QLatin1Char('.'); }
};

/// Counts a widget's paint events and the pixels they cover.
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

/// The floor: a canvas that shows a zoomed 128x128 picture held ready, with the map window's
/// cell lines from 8x, and on a move with the button held fills the 3x3 cells under the pointer
/// in it and repaints just them.
class BareCanvas : public QWidget {
public:
    explicit BareCanvas(int zoom)
        : zoom_(zoom), picture_(HighSize * zoom, HighSize * zoom, QImage::Format_RGB32) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture_.size());
        picture_.fill(Qt::white);
        if (zoom >= MapWindow::GridLinesZoom) {
            QPainter painter(&picture_);
            for (int k = 0; k < HighSize; ++k) {
                painter.fillRect(QRect(k * zoom, 0, 1, picture_.height()), QColor(200, 200, 200));
                painter.fillRect(QRect(0, k * zoom, picture_.width(), 1), QColor(200, 200, 200));
            }
        }
    }
    QPoint cellCentre(QPoint cell) const { return cell * zoom_ + QPoint(zoom_ / 2, zoom_ / 2); }
    int level = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect r = event->rect();
        painter.drawImage(r.topLeft(), picture_, r);
    }
    void mousePressEvent(QMouseEvent* event) override { dab(event); }
    void mouseMoveEvent(QMouseEvent* event) override { dab(event); }

private:
    void dab(QMouseEvent* event) {
        if (!(event->buttons() & Qt::LeftButton)) {
            return;
        }
        const QPoint cell = event->position().toPoint() / zoom_;
        const QRect cells(cell - QPoint(1, 1), QSize(BrushSize, BrushSize));
        const QRect area(cells.topLeft() * zoom_, cells.size() * zoom_);
        QPainter painter(&picture_);
        painter.fillRect(area, level % 2 == 0 ? QColor(0, 0, 255) : QColor(0, 160, 0));
        update(area);
    }

    int zoom_;
    QImage picture_;
};

/// What a benchmark drives: the map window or the bare canvas, in a window of a given size.
struct Scene {
    QWidget* window = nullptr;
    QWidget* canvas = nullptr;
    QScrollArea* scroll = nullptr;
    std::function<QPoint(QPoint)> cellCentre;
    std::function<void(int)> select;
    std::function<void()> repaintAll;
    PaintCounter counter;
};

/// The X display the pointer events go through, when the window is on one.
class Pointer {
public:
    Pointer() {
#ifdef KELVARIN_BENCH_X11
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            return;
        }
        // XTEST is loaded when it is there: the benchmark needs no headers of it.
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!xtst) {
            return;
        }
        motion_ = reinterpret_cast<MotionFn>(dlsym(xtst, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<ButtonFn>(dlsym(xtst, "XTestFakeButtonEvent"));
        display_ = XOpenDisplay(nullptr);
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
#endif
    }
    bool real() const {
#ifdef KELVARIN_BENCH_X11
        return display_ && motion_ && button_ && connection_;
#else
        return false;
#endif
    }

    /// Steps whose repaint never came (the move changed nothing that is painted).
    mutable int missed = 0;

    void press(Scene& s, QPoint cell) {
        act(s, cell, QEvent::MouseButtonPress);
    }
    void move(Scene& s, QPoint cell) {
        act(s, cell, QEvent::MouseMove);
    }
    void release(Scene& s, QPoint cell) {
        act(s, cell, QEvent::MouseButtonRelease);
    }

    /// Runs the events until the canvas has painted and, on a display, the server has drawn it.
    void settle(Scene& s, long long paintsBefore) const {
        if (!real()) {
            QApplication::processEvents();
            return;
        }
        QElapsedTimer waited;
        waited.start();
        QTimer wake; // the wait for events ends at the latest after a second
        wake.start(1000);
        while (s.counter.events == paintsBefore) {
            if (waited.elapsed() >= 1000) {
                ++missed;
                break;
            }
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QApplication::processEvents();
        roundTrip();
    }

private:
    void act(Scene& s, QPoint cell, QEvent::Type type) {
        const QPoint pos = s.cellCentre(cell);
#ifdef KELVARIN_BENCH_X11
        if (real()) {
            const QPoint global = s.canvas->mapToGlobal(pos);
            if (type == QEvent::MouseMove) {
                motion_(display_, -1, global.x(), global.y(), 0);
            } else {
                motion_(display_, -1, global.x(), global.y(), 0);
                button_(display_, 1, type == QEvent::MouseButtonPress ? True : False, 0);
            }
            XFlush(display_);
            return;
        }
#endif
        const bool press = type == QEvent::MouseButtonPress;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(pos), QPointF(s.canvas->mapToGlobal(pos)), button,
                          press || type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(s.canvas, &event);
    }
    void roundTrip() const {
#ifdef KELVARIN_BENCH_X11
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
#endif
    }

#ifdef KELVARIN_BENCH_X11
    using MotionFn = int (*)(Display*, int, int, int, unsigned long);
    using ButtonFn = int (*)(Display*, unsigned int, int, unsigned long);
    Display* display_ = nullptr;
    MotionFn motion_ = nullptr;
    ButtonFn button_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
#endif
};

Pointer& pointer() {
    static Pointer p;
    return p;
}

/// A map window of `size` at `zoom` on a dry map, with the brush.
struct MapScene {
    WaterMap map;
    BenchHost host;
    Prompts prompts;
    std::unique_ptr<MapWindow> window;
    Scene scene;

    MapScene(QSize size, int zoom) {
        map.MapLoaded = true;
        map.HighRes.fill(NoWater);
        map.LowRes.fill(NoWater);
        map.Levels[0] = 1.0f;
        map.Levels[1] = 2.0f;
        window = std::make_unique<MapWindow>(map, host, prompts);
        window->resize(size);
        window->move(0, 0);
        window->show();
        QApplication::processEvents();
        window->setZoom(zoom);
        window->actBrush->trigger();
        window->cbxBrushSize->setCurrentIndex(window->cbxBrushSize->findData(BrushSize));
        QApplication::processEvents();
        scene.window = window.get();
        scene.canvas = window->canvas();
        scene.scroll = window->scrollArea();
        scene.cellCentre = [w = window.get()](QPoint cell) { return w->cellCentre(cell); };
        scene.select = [this](int level) { host.selected = level; };
        scene.repaintAll = [w = window.get()] { w->refresh(); };
        scene.canvas->installEventFilter(&scene.counter);
    }
};

/// The bare canvas in a scroll area whose view is the size of the map window's of `size`.
struct BareScene {
    std::unique_ptr<QScrollArea> scroll;
    BareCanvas* canvas;
    Scene scene;

    BareScene(QSize size, int zoom, QPoint at = QPoint(0, 0)) {
        QSize view;
        {
            MapScene model(size, 1);
            view = model.window->scrollArea()->size();
        }
        scroll = std::make_unique<QScrollArea>();
        canvas = new BareCanvas(zoom);
        scroll->setAlignment(Qt::AlignCenter);
        scroll->setWidget(canvas);
        scroll->resize(view);
        scroll->move(at);
        scroll->show();
        QApplication::processEvents();
        // Centred, as the map window keeps the centre when it zooms.
        for (QScrollBar* bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()}) {
            bar->setValue((bar->minimum() + bar->maximum()) / 2);
        }
        QApplication::processEvents();
        scene.window = scroll.get();
        scene.canvas = canvas;
        scene.scroll = scroll.get();
        scene.cellCentre = [c = canvas](QPoint cell) { return c->cellCentre(cell); };
        scene.select = [c = canvas](int level) { c->level = level; };
        scene.repaintAll = [c = canvas] { c->update(); };
        scene.canvas->installEventFilter(&scene.counter);
    }
};

/// The cells wholly in view, less a border of the brush's reach.
QRect visibleCells(const Scene& s, int zoom) {
    const QRect view =
        QRect(s.canvas->mapFrom(s.scroll->viewport(), QPoint(0, 0)), s.scroll->viewport()->size())
            .intersected(s.canvas->rect());
    const QRect cells(QPoint((view.left() + zoom - 1) / zoom, (view.top() + zoom - 1) / zoom),
                      QPoint((view.right() + 1) / zoom - 1, (view.bottom() + 1) / zoom - 1));
    return cells.adjusted(1, 1, -1, -1);
}

// Steps of strokes across the cells in view: the pointer moves one cell with the button held,
// then the repaint it asked for runs. Passes sweep rows from left to right and back,
// alternating two levels so that every step paints over cells.
void strokeSteps(benchmark::State& state, Scene& s, int zoom) {
    Pointer& p = pointer();
    const QRect cells = visibleCells(s, zoom);
    int pass = 0;
    int x = 0;
    const auto row = [&] { return cells.top() + pass % cells.height(); };
    const auto startPass = [&] {
        s.select(pass % 2);
        x = pass % 2 == 0 ? cells.left() : cells.right();
        const long long before = s.counter.events;
        p.press(s, QPoint(x, row()));
        p.settle(s, before);
    };
    startPass();
    const long long eventsBefore = s.counter.events;
    const long long pixelsBefore = s.counter.pixels;
    for (auto _ : state) {
        x += pass % 2 == 0 ? 1 : -1;
        const QPoint cell(x, row());
        const long long before = s.counter.events;
        p.move(s, cell);
        p.settle(s, before);
        if (x == cells.left() || x == cells.right()) {
            state.PauseTiming();
            p.release(s, cell);
            QApplication::processEvents();
            ++pass;
            startPass();
            state.ResumeTiming();
        }
    }
    const double steps = static_cast<double>(state.iterations());
    p.release(s, QPoint(x, row()));
    QApplication::processEvents();
    state.counters["paints_per_step"] =
        static_cast<double>(s.counter.events - eventsBefore) / steps;
    state.counters["px_per_step"] = static_cast<double>(s.counter.pixels - pixelsBefore) / steps;
    state.counters["view_w"] = s.scroll->viewport()->width();
    state.counters["view_h"] = s.scroll->viewport()->height();
    state.SetLabel(p.real() ? "X display, XTEST pointer" : "sent events");
}

void wholeRepaints(benchmark::State& state, Scene& s) {
    Pointer& p = pointer();
    const long long pixelsBefore = s.counter.pixels;
    for (auto _ : state) {
        const long long before = s.counter.events;
        s.repaintAll();
        p.settle(s, before);
    }
    state.counters["px_per_step"] = static_cast<double>(s.counter.pixels - pixelsBefore) /
                                    static_cast<double>(state.iterations());
    state.SetLabel(p.real() ? "X display" : "offscreen");
}

QSize sizeOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
}
int zoomOf(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_StrokeStep(benchmark::State& state) {
    MapScene m(sizeOf(state), zoomOf(state));
    strokeSteps(state, m.scene, zoomOf(state));
}
void BM_StrokeStepBare(benchmark::State& state) {
    BareScene b(sizeOf(state), zoomOf(state));
    strokeSteps(state, b.scene, zoomOf(state));
}
void BM_WholeView(benchmark::State& state) {
    MapScene m(sizeOf(state), zoomOf(state));
    wholeRepaints(state, m.scene);
}
void BM_WholeViewBare(benchmark::State& state) {
    BareScene b(sizeOf(state), zoomOf(state));
    wholeRepaints(state, b.scene);
}

void sizesAndZooms(benchmark::internal::Benchmark* b) {
    for (const auto& size : {std::pair{800, 600}, std::pair{1600, 1000}}) {
        for (int zoom : {1, 8, 16, 32}) {
            b->Args({zoom, size.first, size.second});
        }
    }
    b->ArgNames({"zoom", "w", "h"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_StrokeStep)->Apply(sizesAndZooms);
BENCHMARK(BM_StrokeStepBare)->Apply(sizesAndZooms);
BENCHMARK(BM_WholeView)->Apply(sizesAndZooms);
BENCHMARK(BM_WholeViewBare)->Apply(sizesAndZooms);

// The map window and the bare canvas side by side in one run, taking turns (a pass of a stroke
// or one repaint each): on a loaded machine both see the same load, and the medians of their
// step times and the ratio of the medians are the result (counters, in microseconds).
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void strokePass(Scene& s, int zoom, int pass, std::vector<double>& times) {
    Pointer& p = pointer();
    const QRect cells = visibleCells(s, zoom);
    const int y = cells.top() + (pass * 7) % cells.height();
    const bool right = pass % 2 == 0;
    s.select(pass % 2);
    int x = right ? cells.left() : cells.right();
    long long before = s.counter.events;
    p.press(s, QPoint(x, y));
    p.settle(s, before);
    QElapsedTimer timer;
    for (int k = 0; k < cells.width() - 1; ++k) {
        x += right ? 1 : -1;
        before = s.counter.events;
        timer.start();
        p.move(s, QPoint(x, y));
        p.settle(s, before);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    p.release(s, QPoint(x, y));
    QApplication::processEvents();
}

void reportAgainstBare(benchmark::State& state, const std::vector<double>& map,
                       const std::vector<double>& bare) {
    state.counters["map_us"] = median(map);
    state.counters["bare_us"] = median(bare);
    state.counters["ratio"] = median(map) / median(bare);
    state.counters["samples"] = static_cast<double>(map.size());
    state.counters["missed"] = pointer().missed;
    pointer().missed = 0;
    state.SetLabel(pointer().real() ? "X display, XTEST pointer, medians" : "offscreen, medians");
}

void BM_StepAgainstBare(benchmark::State& state) {
    MapScene m(sizeOf(state), zoomOf(state));
    BareScene b(sizeOf(state), zoomOf(state), QPoint(sizeOf(state).width() + 20, 0));
    std::vector<double> mapTimes;
    std::vector<double> bareTimes;
    int pass = 0;
    for (auto _ : state) {
        strokePass(m.scene, zoomOf(state), pass, mapTimes);
        strokePass(b.scene, zoomOf(state), pass, bareTimes);
        ++pass;
    }
    reportAgainstBare(state, mapTimes, bareTimes);
}
BENCHMARK(BM_StepAgainstBare)->Apply(sizesAndZooms)->Iterations(24);

void BM_WholeViewAgainstBare(benchmark::State& state) {
    MapScene m(sizeOf(state), zoomOf(state));
    BareScene b(sizeOf(state), zoomOf(state), QPoint(sizeOf(state).width() + 20, 0));
    std::vector<double> mapTimes;
    std::vector<double> bareTimes;
    QElapsedTimer timer;
    for (auto _ : state) {
        for (auto [scene, times] : {std::pair{&m.scene, &mapTimes}, {&b.scene, &bareTimes}}) {
            const long long before = scene->counter.events;
            timer.start();
            scene->repaintAll();
            pointer().settle(*scene, before);
            times->push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
        }
    }
    reportAgainstBare(state, mapTimes, bareTimes);
}
BENCHMARK(BM_WholeViewAgainstBare)->Apply(sizesAndZooms)->Iterations(200);

// The same stroke in a map window opened from the editor's main window on a new map: each step
// also redraws what it changed in the main window's two pictures.
void BM_StrokeStepInEditor(benchmark::State& state) {
    WaterMap map;
    TForm1 form(map, std::make_unique<Prompts>());
    form.show();
    form.findChild<QAction*>(QStringLiteral("New1"))->trigger();
    form.findChild<QAction*>(QStringLiteral("ShowMap1"))->trigger();
    auto* window = form.findChild<MapWindow*>();
    auto* levels = form.findChild<LevelList*>(QStringLiteral("cbx"));
    window->resize(800, 600);
    window->move(0, 0);
    QApplication::processEvents();
    window->setZoom(16);
    window->actBrush->trigger();
    window->cbxBrushSize->setCurrentIndex(window->cbxBrushSize->findData(BrushSize));
    QApplication::processEvents();
    Scene s;
    s.window = window;
    s.canvas = window->canvas();
    s.scroll = window->scrollArea();
    s.cellCentre = [window](QPoint cell) { return window->cellCentre(cell); };
    s.select = [levels](int level) { levels->setCurrentIndex(level); };
    s.canvas->installEventFilter(&s.counter);
    strokeSteps(state, s, 16);
}
BENCHMARK(BM_StrokeStepInEditor)->Unit(benchmark::kMicrosecond);

// A 40x40 selection dragged one cell and released: the pointer events to the repainted view,
// the move recorded as a step (goal: under 2 ms). The selection holds a lake on both grids and
// goes back and forth along a row of the cells in view. Args: the window's size and the zoom
// (at 16 the selection covers 640 by 640 pixels).
void BM_MoveSelectionOneCell(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(2));
    MapScene m(QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), zoom);
    const QRect view = visibleCells(m.scene, zoom);
    const QRect start(view.topLeft(), QSize(40, 40));
    for (int x = start.left(); x <= start.right(); ++x) {
        for (int y = start.top(); y <= start.bottom(); ++y) {
            m.map.cell(MapGrid::High, x, y) = static_cast<std::uint8_t>((x + y) % 2);
            m.map.cell(MapGrid::Low, x / 2, y / 2) = 0;
        }
    }
    m.window->refresh();
    m.window->actSelect->trigger();
    m.window->setSelection(start);
    QApplication::processEvents();
    Pointer& p = pointer();
    const long long pixelsBefore = m.scene.counter.pixels;
    int step = 1;
    for (auto _ : state) {
        const QPoint from = m.window->selection().center();
        const QPoint to = from + QPoint(step, 0);
        const long long paints = m.scene.counter.events;
        p.press(m.scene, from);
        p.move(m.scene, to);
        p.release(m.scene, to);
        p.settle(m.scene, paints);
        const QRect now = m.window->selection();
        step = now.right() >= view.right() ? -1 : now.left() <= view.left() ? 1 : step;
    }
    state.counters["px_per_step"] = static_cast<double>(m.scene.counter.pixels - pixelsBefore) /
                                    static_cast<double>(state.iterations());
    state.counters["steps"] = static_cast<double>(m.host.steps.stepCount());
}
BENCHMARK(BM_MoveSelectionOneCell)
    ->ArgNames({"w", "h", "zoom"})
    ->Args({800, 640, 4})
    ->Args({1400, 1200, 16})
    ->Unit(benchmark::kMicrosecond);

} // namespace
