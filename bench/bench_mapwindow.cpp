// The map window against a bare scrolled canvas of the same view size, in the same run: a brush
// stroke step (from the pointer event to the repainted view) and a repaint of the whole view, at
// 1x, 8x, 16x and 32x in windows of 800x600 and 1600x1000. The bare canvas holds its zoomed
// picture ready and repaints only the 3x3 cells a move paints: it is the floor the map window is
// compared with. Plus a stroke step in a map window opened from the editor's main window, which
// redraws its pictures on each step.
//
// Runs on the offscreen platform unless another one is asked for. On an X display
// (QT_QPA_PLATFORM=xcb, e.g. under Xvfb) the pointer moves and the button are real X events made
// with the XTEST extension, and a step or repaint ends when the X server has drawn the canvas:
// at the DAMAGE event the server sends for the canvas's pixels of the window (where the
// benchmark was built with xcb-damage; else at a round trip on the window's own connection after
// its flush). Before the next step starts, a round trip makes sure the server has handled
// everything else the window sent.
//
// A step that paints nothing (the cells already held the level) is left out of the times and
// counted as "unchanged"; one whose event or repaint never came within a second as "missed".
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
#include <numeric>
#include <string>
#include <vector>

#ifdef KELVARIN_BENCH_X11
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif
#ifdef KELVARIN_BENCH_DAMAGE
#include <QHash>
#include <QSocketNotifier>
#include <QtMath>
#include <cstdint>
#include <xcb/damage.h>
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

/// Counts a widget's paint events and the pixels they cover, and the pointer events it gets.
class PaintCounter : public QObject {
public:
    long long events = 0;
    long long pixels = 0;
    long long inputs = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease) {
            ++inputs;
        } else if (event->type() == QEvent::Paint) {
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
    /// Repaints all of the view, as an expose does; nothing in the map changed.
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
        watchDamage();
#endif
    }
    bool real() const {
#ifdef KELVARIN_BENCH_X11
        return display_ && motion_ && button_ && connection_;
#else
        return false;
#endif
    }
    /// Whether a step ends at the server's DAMAGE event for the canvas.
    bool damage() const {
#ifdef KELVARIN_BENCH_DAMAGE
        return real() && watch_ != nullptr;
#else
        return false;
#endif
    }

    /// Where the steps ran and how their ends were seen, for a benchmark's label (on a display
    /// the pointer events are XTEST's); `alone` without a display.
    std::string label(const char* alone) const {
        return damage() ? "X display, DAMAGE" : real() ? "X display" : alone;
    }

    /// Steps whose event or repaint never came within a second.
    int missed = 0;
    /// Steps that painted nothing.
    int unchanged = 0;

    /// A pointer event at the centre of `cell` and what follows it, up to the server's drawing
    /// of the canvas; false when the step painted nothing or never ended.
    bool press(Scene& s, QPoint cell) {
        return step(s, cell, QEvent::MouseButtonPress);
    }
    bool move(Scene& s, QPoint cell) {
        return step(s, cell, QEvent::MouseMove);
    }
    /// A release ends the stroke; it need not paint.
    void release(Scene& s, QPoint cell) {
        const int unchangedBefore = unchanged;
        step(s, cell, QEvent::MouseButtonRelease);
        unchanged = unchangedBefore;
    }
    /// Sends the pointer event alone; `settle` then waits for what follows.
    void send(Scene& s, QPoint cell, QEvent::Type type) {
        act(s, cell, type);
    }

    /// The canvas's counts before a step.
    struct Mark {
        long long inputs;
        long long paints;
        QElapsedTimer started;
    };
    static Mark mark(const Scene& s) {
        Mark m{s.counter.inputs, s.counter.events, {}};
        m.started.start();
        return m;
    }
    /// The time from the mark to the end of the last settle, in microseconds.
    double lastMicros = 0;

    /// Runs the events until the canvas has had `inputs` more pointer events than at `before`,
    /// has painted and, on a display, the server has drawn it.
    bool settle(Scene& s, Mark before, int inputs = 0) {
        const long long paintsBefore = before.paints;
        const long long inputsBefore = before.inputs;
        if (!real()) {
            QApplication::processEvents();
            lastMicros = static_cast<double>(before.started.nsecsElapsed()) / 1000.0;
            return countPainted(s, paintsBefore);
        }
        QElapsedTimer waited;
        waited.start();
        QTimer wake; // the waits for events end at the latest after a second
        wake.start(1000);
        const auto waitFor = [&](const auto& done) {
            while (!done()) {
                if (waited.elapsed() >= 1000) {
                    return false;
                }
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            return true;
        };
        // The pointer events reach the canvas, then the repaint they asked for is made and sent.
        if (!waitFor([&] { return s.counter.inputs >= inputsBefore + inputs; })) {
            forgetDamage();
            ++missed;
            return false;
        }
        QApplication::processEvents();
        if (inputs > 0 && !countPainted(s, paintsBefore)) {
            roundTrip();
            forgetDamage();
            return false;
        }
        if (inputs == 0 && !waitFor([&] { return s.counter.events > paintsBefore; })) {
            forgetDamage();
            ++missed;
            return false;
        }
        // The step ends when the server has drawn the canvas: at its DAMAGE event, or, without
        // DAMAGE, when a round trip shows the server has handled all the window sent.
        bool drawn = true;
#ifdef KELVARIN_BENCH_DAMAGE
        if (damage()) {
            const QRect area = shownArea(s);
            drawn = waitFor([&] { return damaged(s.window->winId(), area); });
        } else {
            roundTrip();
        }
#else
        roundTrip();
#endif
        lastMicros = static_cast<double>(before.started.nsecsElapsed()) / 1000.0;
        // Whatever else the window sent is handled before the next step starts.
        roundTrip();
        forgetDamage();
        if (!drawn) {
            ++missed;
        }
        return drawn;
    }

    /// Starts the count of a window's DAMAGE events, once per window.
    void watch(QWidget* window) {
#ifdef KELVARIN_BENCH_DAMAGE
        if (!damage()) {
            return;
        }
        const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
        if (!damages_.contains(id)) {
            const xcb_damage_damage_t damage = xcb_generate_id(watch_);
            xcb_damage_create(watch_, damage, id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
            damages_.insert(id, damage);
        }
        syncWatch();
#else
        (void)window;
#endif
    }

private:
    bool countPainted(const Scene& s, long long paintsBefore) {
        if (s.counter.events > paintsBefore) {
            return true;
        }
        ++unchanged;
        return false;
    }

    bool step(Scene& s, QPoint cell, QEvent::Type type) {
        const Mark before = mark(s);
        act(s, cell, type);
        return settle(s, before, 1);
    }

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

    void watchDamage() {
#ifdef KELVARIN_BENCH_DAMAGE
        // The DAMAGE events come on a connection of the benchmark's own, so that the window's
        // connection sees none of them; a socket notifier wakes the event loop when one comes.
        xcb_connection_t* watch = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(watch)) {
            xcb_disconnect(watch);
            return;
        }
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(watch, &xcb_damage_id);
        if (!extension || !extension->present) {
            xcb_disconnect(watch);
            return;
        }
        free(xcb_damage_query_version_reply(
            watch,
            xcb_damage_query_version(watch, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        watch_ = watch;
        damageEvent_ = extension->first_event + XCB_DAMAGE_NOTIFY;
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(watch_),
                                                      QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
#endif
    }
#endif

#ifdef KELVARIN_BENCH_DAMAGE
    /// The canvas's pixels on the screen, in the window's coordinates.
    static QRect shownArea(const Scene& s) {
        const QWidget* viewport = s.scroll->viewport();
        const QRect canvas(s.canvas->mapTo(s.window, QPoint(0, 0)), s.canvas->size());
        const QRect view(viewport->mapTo(s.window, QPoint(0, 0)), viewport->size());
        const qreal ratio = s.window->devicePixelRatioF();
        const QRect shown = canvas & view;
        return QRect(QPoint(qFloor(shown.left() * ratio), qFloor(shown.top() * ratio)),
                     QPoint(qCeil((shown.right() + 1) * ratio) - 1,
                            qCeil((shown.bottom() + 1) * ratio) - 1));
    }
    bool damaged(WId window, const QRect& area) {
        drain();
        for (const auto& [id, rect] : damaged_) {
            if (id == window && rect.intersects(area)) {
                return true;
            }
        }
        return false;
    }
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) {
            if ((event->response_type & 0x7f) == damageEvent_) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                damaged_.push_back(
                    {notify->drawable, QRect(notify->area.x, notify->area.y, notify->area.width,
                                             notify->area.height)});
            }
            free(event);
        }
    }
    /// Waits until the server has sent every DAMAGE event of what it has drawn so far.
    void syncWatch() {
        free(xcb_get_input_focus_reply(watch_, xcb_get_input_focus(watch_), nullptr));
        drain();
    }
    void forgetDamage() {
        if (damage()) {
            syncWatch();
            damaged_.clear();
        }
    }

    xcb_connection_t* watch_ = nullptr;
    std::uint8_t damageEvent_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QHash<xcb_window_t, xcb_damage_damage_t> damages_;
    std::vector<std::pair<xcb_drawable_t, QRect>> damaged_;
#else
    void forgetDamage() {}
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
        scene.repaintAll = [w = window.get()] { w->canvas()->update(); };
        scene.canvas->installEventFilter(&scene.counter);
        pointer().watch(window.get());
    }
};

/// The size of the view of a map window of `size`.
QSize mapViewSize(QSize size) {
    MapScene model(size, 1);
    return model.window->scrollArea()->size();
}

/// The bare canvas in a scroll area of the size `view` (a map window's view).
struct BareScene {
    std::unique_ptr<QScrollArea> scroll;
    BareCanvas* canvas;
    Scene scene;

    BareScene(QSize view, int zoom, QPoint at = QPoint(0, 0)) {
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
        pointer().watch(scroll.get());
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

/// Which row a pass of a stroke sweeps and which of two levels it paints, so that every step
/// paints over cells: passes go through the rows in view with a stride that visits each once
/// before any again, and the level of a row flips from one visit to the next.
class PassPlan {
public:
    explicit PassPlan(const QRect& cells) : cells_(cells), stride_(7) {
        while (std::gcd(stride_, cells_.height()) != 1) {
            ++stride_;
        }
    }
    int row(int pass) const { return cells_.top() + (pass * stride_) % cells_.height(); }
    int level(int pass) const { return (pass % cells_.height() + pass / cells_.height()) % 2; }
    int firstColumn(int pass) const { return pass % 2 == 0 ? cells_.left() : cells_.right(); }
    int direction(int pass) const { return pass % 2 == 0 ? 1 : -1; }
    bool lastColumn(int pass, int x) const {
        return x == (pass % 2 == 0 ? cells_.right() : cells_.left());
    }

private:
    QRect cells_;
    int stride_;
};

// Steps of strokes across the cells in view: the pointer moves one cell with the button held,
// then the repaint it asked for runs. Passes sweep rows from left to right and back.
void strokeSteps(benchmark::State& state, Scene& s, int zoom) {
    Pointer& p = pointer();
    const PassPlan plan(visibleCells(s, zoom));
    int pass = 0;
    int x = 0;
    const auto startPass = [&] {
        s.select(plan.level(pass));
        x = plan.firstColumn(pass);
        p.press(s, QPoint(x, plan.row(pass)));
    };
    startPass();
    const long long eventsBefore = s.counter.events;
    const long long pixelsBefore = s.counter.pixels;
    const int unchangedBefore = p.unchanged;
    const int missedBefore = p.missed;
    for (auto _ : state) {
        x += plan.direction(pass);
        const QPoint cell(x, plan.row(pass));
        p.move(s, cell);
        if (plan.lastColumn(pass, x)) {
            state.PauseTiming();
            p.release(s, cell);
            ++pass;
            startPass();
            state.ResumeTiming();
        }
    }
    const double steps = static_cast<double>(state.iterations());
    p.release(s, QPoint(x, plan.row(pass)));
    state.counters["paints_per_step"] =
        static_cast<double>(s.counter.events - eventsBefore) / steps;
    state.counters["px_per_step"] = static_cast<double>(s.counter.pixels - pixelsBefore) / steps;
    state.counters["view_w"] = s.scroll->viewport()->width();
    state.counters["view_h"] = s.scroll->viewport()->height();
    state.counters["unchanged"] = p.unchanged - unchangedBefore;
    state.counters["missed"] = p.missed - missedBefore;
    state.SetLabel(p.label("sent events"));
}

void wholeRepaints(benchmark::State& state, Scene& s) {
    Pointer& p = pointer();
    const long long pixelsBefore = s.counter.pixels;
    for (auto _ : state) {
        const Pointer::Mark before = Pointer::mark(s);
        s.repaintAll();
        p.settle(s, before);
    }
    state.counters["px_per_step"] = static_cast<double>(s.counter.pixels - pixelsBefore) /
                                    static_cast<double>(state.iterations());
    state.SetLabel(p.label("offscreen"));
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
    BareScene b(mapViewSize(sizeOf(state)), zoomOf(state));
    strokeSteps(state, b.scene, zoomOf(state));
}
void BM_WholeView(benchmark::State& state) {
    MapScene m(sizeOf(state), zoomOf(state));
    wholeRepaints(state, m.scene);
}
void BM_WholeViewBare(benchmark::State& state) {
    BareScene b(mapViewSize(sizeOf(state)), zoomOf(state));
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
    const PassPlan plan(visibleCells(s, zoom));
    const int y = plan.row(pass);
    s.select(plan.level(pass));
    int x = plan.firstColumn(pass);
    p.press(s, QPoint(x, y));
    do {
        x += plan.direction(pass);
        if (p.move(s, QPoint(x, y))) {
            times.push_back(p.lastMicros);
        }
    } while (!plan.lastColumn(pass, x));
    p.release(s, QPoint(x, y));
}

void reportAgainstBare(benchmark::State& state, const std::vector<double>& map,
                       const std::vector<double>& bare) {
    state.counters["map_us"] = median(map);
    state.counters["bare_us"] = median(bare);
    state.counters["ratio"] = median(map) / median(bare);
    state.counters["samples"] = static_cast<double>(map.size());
    state.counters["missed"] = pointer().missed;
    state.counters["unchanged"] = pointer().unchanged;
    pointer().missed = 0;
    pointer().unchanged = 0;
    state.SetLabel(pointer().label("offscreen") + ", medians");
}

void BM_StepAgainstBare(benchmark::State& state) {
    MapScene m(sizeOf(state), zoomOf(state));
    BareScene b(m.window->scrollArea()->size(), zoomOf(state),
                QPoint(sizeOf(state).width() + 20, 0));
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
    BareScene b(m.window->scrollArea()->size(), zoomOf(state),
                QPoint(sizeOf(state).width() + 20, 0));
    std::vector<double> mapTimes;
    std::vector<double> bareTimes;
    for (auto _ : state) {
        for (auto [scene, times] : {std::pair{&m.scene, &mapTimes}, {&b.scene, &bareTimes}}) {
            const Pointer::Mark before = Pointer::mark(*scene);
            scene->repaintAll();
            pointer().settle(*scene, before);
            times->push_back(pointer().lastMicros);
        }
    }
    reportAgainstBare(state, mapTimes, bareTimes);
}
BENCHMARK(BM_WholeViewAgainstBare)->Apply(sizesAndZooms)->Iterations(200);

// The host's news that the whole map changed (a new map, an undo of a pack): the grid's picture
// drawn anew, the level panel and the status fields; for what it costs beside a whole-view
// repaint, there is no bare counterpart.
void BM_Refresh(benchmark::State& state) {
    MapScene m(sizeOf(state), zoomOf(state));
    Pointer& p = pointer();
    for (auto _ : state) {
        const Pointer::Mark before = Pointer::mark(m.scene);
        m.window->refresh();
        p.settle(m.scene, before);
    }
    state.SetLabel(p.label("offscreen"));
}
BENCHMARK(BM_Refresh)
    ->ArgNames({"zoom", "w", "h"})
    ->Args({1, 800, 600})
    ->Args({16, 800, 600})
    ->Unit(benchmark::kMicrosecond);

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
        const Pointer::Mark before = Pointer::mark(m.scene);
        p.send(m.scene, from, QEvent::MouseButtonPress);
        p.send(m.scene, to, QEvent::MouseMove);
        p.send(m.scene, to, QEvent::MouseButtonRelease);
        p.settle(m.scene, before, 3);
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
