/*
 * A top-level window that shows one grid of the water map zoomed on a canvas inside a scroll area
 * and edits it with pick, brush, fill, rectangle, selection and clipboard tools. Mouse events on
 * the canvas become paint calls on the shared map; showChange redraws the changed cells, and
 * finishStep records the step in the host's one history and tells the host. Drawing goes from
 * picture_ (one code byte per cell) to water_ (colours) to the zoomed_ cache, which is rebuilt
 * only inside the stale_ region. drawnCodes_ mirrors the codes last drawn, so that updatePicture
 * can find what changed after edits from elsewhere. A background picture, game marks and a world
 * grid can be laid under or over the water, and the window's settings are saved through the host's
 * memory.
 */
#include "window/MapWindow.h"

#include "document/GameWorld.h"
#include "document/HeightText.h"
#include "files/Error.h"
#include "files/SafeSave.h"
#include "games/GameFolder.h"
#include "images/MapPicture.h"
#include "images/PictureKind.h"
#include "window/BackgroundPlaceDialog.h"
#include "window/LevelPanel.h"
#include "window/MapOverlays.h"
#include "window/PointerPosition.h"

#include <QActionGroup>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace kelvarin {

namespace {

/// Zoom steps of Ctrl+plus, Ctrl+minus and the wheel.
constexpr std::array<int, 10> ZoomSteps = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};

/// The zoom step after (direction 1) or before (-1) a zoom, which may lie between steps.
int zoomStep(int zoom, int direction) {
    // upper_bound finds the first step greater than the zoom: 5 goes to 6 and 6 goes to 8. At 32
    // or above, the zoom stays at the last step.
    if (direction > 0) {
        const auto next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), zoom);
        return next == ZoomSteps.end() ? ZoomSteps.back() : *next;
    }
    // lower_bound finds the first step at or above the zoom, and the step before it is taken: both
    // 5 and 6 go to 4. At 1 or below, the zoom stays at the first step.
    const auto next = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), zoom);
    return next == ZoomSteps.begin() ? ZoomSteps.front() : *(next - 1);
}

/// What a go to typed: a cell "x; y" (possibly off the grid), a world position "X, Y", or
/// nothing for another text.
struct GoToText {
    std::optional<QPoint> cell;
    std::optional<QPointF> world;
};

GoToText parseGoTo(const QString& text) {
    // Two integers joined by a semicolon, with spaces allowed: "12; 40" gives cell (12, 40).
    // Negative numbers are accepted here so that goTo can report them as outside the map instead
    // of as a bad format.
    static const QRegularExpression cell(QStringLiteral(R"(^\s*(-?\d+)\s*;\s*(-?\d+)\s*$)"));
    // Two decimals joined by a comma, with a dot as the decimal point: "-1200.5, 300" gives world
    // (-1200.5, 300). Because the two patterns use different separators, a text matches at most
    // one of them.
    static const QRegularExpression world(
        QStringLiteral(R"(^\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*$)"));
    if (const QRegularExpressionMatch m = cell.match(text); m.hasMatch()) {
        return {QPoint(m.captured(1).toInt(), m.captured(2).toInt()), std::nullopt};
    }
    if (const QRegularExpressionMatch m = world.match(text); m.hasMatch()) {
        return {std::nullopt, QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())};
    }
    // Neither field is set, which goTo reports as a text it cannot read.
    return {};
}

QString gridCaption(MapGrid grid) {
    return grid == MapGrid::High ? QStringLiteral("HighRes 128x128")
                                 : QStringLiteral("LowRes 64x64");
}

} // namespace

/// The widget the grid is drawn on, as large as the zoomed grid; it hands its events to the
/// map window.
class MapCanvas : public QWidget {
public:
    // Mouse tracking lets moves without a pressed button update the status bar. The opaque flag
    // lets Qt skip erasing the widget, since paintCanvas draws every pixel it is asked to.
    explicit MapCanvas(MapWindow& owner) : owner_(owner) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        owner_.paintCanvas(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override { owner_.pressCanvas(event); }
    void mouseMoveEvent(QMouseEvent* event) override { owner_.moveCanvas(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { owner_.releaseCanvas(event); }
    void leaveEvent(QEvent*) override { owner_.leaveCanvas(); }
    void wheelEvent(QWheelEvent* event) override {
        // Ctrl+wheel zooms; the plain wheel goes on to the scroll area's viewport, which scrolls.
        const QPoint anchor = mapTo(owner_.scroll_->viewport(), event->position().toPoint());
        if (!owner_.wheelZoom(event, anchor)) {
            // Ignoring the event passes it on to the canvas's parents, so the scroll area scrolls.
            event->ignore();
        }
    }

private:
    MapWindow& owner_;
};

// The canvas sits on a stage that can be larger than itself, so placeGrid can put the grid
// anywhere in the viewport, even partly off it. Order matters: buildToolbar creates the tool
// actions that buildStatusBar connects, and it also calls buildSelectActions, which uses canvas_
// and scroll_. recall comes last, so a remembered zoom and background replace the setZoom(1)
// start.
MapWindow::MapWindow(WaterMap& map, MapEditHost& host, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent, Qt::Window), map_(map), host_(host), prompts_(prompts) {
    setObjectName(QStringLiteral("MapWindow"));
    stage_ = new QWidget;
    stage_->setObjectName(QStringLiteral("stage"));
    canvas_ = new MapCanvas(*this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    // The canvas has no layout; placeGrid sizes and moves it by hand.
    canvas_->setParent(stage_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll"));
    // Top-left alignment keeps the scroll area from moving the stage, since placeGrid does all the
    // centring.
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setWidget(stage_);
    // The filter lets the window zoom with the wheel over the empty viewport and re-place the grid
    // when the viewport is resized.
    scroll_->viewport()->installEventFilter(this);
    setCentralWidget(scroll_);

    buildToolbar();
    buildStatusBar();
    buildLevelPanel();
    setAcceptDrops(true);
    resize(800, 640);
    updateTitle();
    // Gives the canvas its first size; the first show then fits the grid to the window unless
    // recall restored a zoom.
    setZoom(1);
    updatePicture();
    recall();
}

MapWindow::~MapWindow() {
    remember();
}

void MapWindow::buildToolbar() {
    QToolBar* bar = addToolBar(QStringLiteral("View"));
    bar->setObjectName(QStringLiteral("viewToolBar"));
    bar->setMovable(false);

    // A QActionGroup is exclusive by default, so exactly one grid button stays checked.
    auto* grids = new QActionGroup(this);
    actHighRes = grids->addAction(QStringLiteral("HighRes"));
    actLowRes = grids->addAction(QStringLiteral("LowRes"));
    for (QAction* a : grids->actions()) {
        a->setCheckable(true);
    }
    actHighRes->setChecked(true);
    actHighRes->setToolTip(QStringLiteral("Show the 128x128 grid"));
    actLowRes->setToolTip(QStringLiteral("Show the 64x64 grid"));
    connect(actHighRes, &QAction::triggered, this, [this] { setGrid(MapGrid::High); });
    connect(actLowRes, &QAction::triggered, this, [this] { setGrid(MapGrid::Low); });
    bar->addActions(grids->actions());

    cbxGame = new QComboBox(bar);
    cbxGame->addItems({QStringLiteral("GTA3"), QStringLiteral("Vice City")});
    cbxGame->setToolTip(QStringLiteral("The game whose world the grid lies in: the coordinates the "
                                       "status bar shows and where the background lies"));
    cbxGame->setFocusPolicy(Qt::NoFocus);
    // Changing the game re-reads the game folder only when the folder did not tell which game it
    // holds. A folder whose game was detected keeps its own radar picture.
    connect(cbxGame, &QComboBox::currentIndexChanged, this, [this] {
        if (!gameFolder_.isEmpty() && !gameFromFolder_) {
            readGameFolder(); // the archives the game reads differ between the games
        }
        // World rectangles depend on the game, so the whole canvas and the status fields of the
        // hovered cell change.
        invalidateAll(); // the grid moves over the background
        showCell(hover_);
    });
    bar->addWidget(cbxGame);
    bar->addSeparator();

    actGoTo = bar->addAction(QStringLiteral("Go to..."));
    actGoTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    actGoTo->setToolTip(QStringLiteral("Go to a cell or a world position (Ctrl+G)"));
    connect(actGoTo, &QAction::triggered, this, &MapWindow::goTo);
    actZoomIn = bar->addAction(QStringLiteral("Zoom in"));
    // Two shortcuts: on many layouts the standard zoom-in key needs Shift, which Ctrl+= does not.
    actZoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(actZoomIn, &QAction::triggered, this, &MapWindow::zoomIn);
    actZoomOut = bar->addAction(QStringLiteral("Zoom out"));
    actZoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(actZoomOut, &QAction::triggered, this, &MapWindow::zoomOut);
    actFit = bar->addAction(QStringLiteral("Fit"));
    actFit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    actFit->setToolTip(QStringLiteral("Fit the grid to the window (Ctrl+0)"));
    connect(actFit, &QAction::triggered, this, &MapWindow::fitToWindow);
    bar->addSeparator();

    actBackground = bar->addAction(QStringLiteral("Background..."));
    actBackground->setToolTip(QStringLiteral("Lay a picture of the game world under the water"));
    connect(actBackground, &QAction::triggered, this, &MapWindow::loadBackground);
    actNoBackground = bar->addAction(QStringLiteral("No background"));
    actNoBackground->setEnabled(false);
    connect(actNoBackground, &QAction::triggered, this, [this] { setBackground(QImage()); });

    bar->addWidget(new QLabel(QStringLiteral(" Water opacity "), bar));
    sldOpacity = new QSlider(Qt::Horizontal, bar);
    sldOpacity->setRange(0, 100);
    sldOpacity->setValue(100);
    sldOpacity->setMaximumWidth(120);
    sldOpacity->setFocusPolicy(Qt::NoFocus);
    sldOpacity->setToolTip(QStringLiteral("Opacity of the water layer (0 to 100 %)"));
    // The opacity applies to every cell, so each slider change redraws the whole cache.
    connect(sldOpacity, &QSlider::valueChanged, this, &MapWindow::invalidateAll);
    bar->addWidget(sldOpacity);

    // The painting tools on a second row.
    addToolBarBreak();
    bar = addToolBar(QStringLiteral("Paint"));
    bar->setObjectName(QStringLiteral("paintToolBar"));
    bar->setMovable(false);

    auto* tools = new QActionGroup(this);
    // Each tool is checkable in one exclusive group, and its tooltip shows its single-key
    // shortcut, for example "Fill region (F)".
    const auto tool = [&](const QString& text, const QString& key, const QString& tip) {
        QAction* a = tools->addAction(text);
        a->setCheckable(true);
        a->setShortcut(QKeySequence(key));
        a->setToolTip(QStringLiteral("%1 (%2)").arg(tip, key));
        return a;
    };
    actPick = tool(QStringLiteral("Pick"), QStringLiteral("P"),
                   QStringLiteral("Select the level of a cell in the main window"));
    actBrush = tool(QStringLiteral("Brush"), QStringLiteral("B"),
                    QStringLiteral("Paint the selected level with a square brush"));
    actFill = tool(QStringLiteral("Fill"), QStringLiteral("F"),
                   QStringLiteral("Paint the region alike to a cell"));
    actRectangle = tool(QStringLiteral("Rectangle"), QStringLiteral("R"),
                        QStringLiteral("Paint a rectangle dragged out"));
    actSelect = tool(QStringLiteral("Select"), QStringLiteral("S"),
                     QStringLiteral("Select a rectangle of cells to copy, cut, delete or move"));
    actPick->setChecked(true);
    bar->addActions(tools->actions());

    // Erase is outside the tool group, so it combines with brush, fill and rectangle; paintTarget
    // tests it before the chosen level.
    actErase = bar->addAction(QStringLiteral("Erase"));
    actErase->setCheckable(true);
    actErase->setShortcut(QKeySequence(QStringLiteral("E")));
    actErase->setToolTip(QStringLiteral("Paint dry land instead of the selected level (E)"));

    bar->addWidget(new QLabel(QStringLiteral(" Brush size "), bar));
    cbxBrushSize = new QComboBox(bar);
    for (int size : BrushSizes) {
        cbxBrushSize->addItem(QString::number(size), size);
    }
    // The third size in BrushSizes is the starting brush.
    cbxBrushSize->setCurrentIndex(2);
    cbxBrushSize->setToolTip(QStringLiteral("Brush size in cells"));
    cbxBrushSize->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(cbxBrushSize);

    // Enabled only on the 128x128 grid; setGrid keeps this in step.
    actBothGrids = bar->addAction(QStringLiteral("Paint both grids"));
    actBothGrids->setCheckable(true);
    actBothGrids->setChecked(true);
    actBothGrids->setToolTip(
        QStringLiteral("Also paint the 64x64 cell under each painted 128x128 cell"));

    // On this row, where there is room: the first keeps the water opacity in sight.
    bar->addSeparator();
    actPlace = bar->addAction(QStringLiteral("Place background..."));
    actPlace->setToolTip(QStringLiteral("Type the world rectangle the background covers"));
    actPlace->setEnabled(false);
    connect(actPlace, &QAction::triggered, this, &MapWindow::placeBackground);
    buildSelectActions(bar);
}

void MapWindow::buildStatusBar() {
    // Fixed sizes, wide enough for the usual longest texts: a new text then repaints its label
    // alone and never lays out the bar again (setField widens a field for a longer text).
    const auto field = [this](const char* name, int minWidth, const QString& longest) {
        auto* label = new StatusField(this);
        label->setText(longest);
        label->setObjectName(QLatin1String(name));
        const QSize hint = label->sizeHint();
        label->setFixedSize(std::max(minWidth, hint.width() + 8), hint.height());
        label->clear();
        statusBar()->addWidget(label);
        return label;
    };
    lblPos = field("lblPos", 70, QStringLiteral("127; 127"));
    lblLevel = field("lblLevel", 80, QStringLiteral("Level dry"));
    lblDepth = field("lblDepth", 120, QStringLiteral("Depth -9999.9999"));
    lblWorld = field("lblWorld", 260, QStringLiteral("X -2448 to -2416, Y -2048 to -2016"));
    lblDisagree = field("lblDisagree", 0, QStringLiteral("64x64 disagree: 4096"));
    lblHidden = field("lblHidden", 0, QStringLiteral("Hidden water: 20480"));
    // These two appear only while the game marks are shown; showMarkCounts toggles them.
    lblDisagree->hide(); // shown with the marks
    lblHidden->hide();
    lblTool = new QLabel(this);
    lblTool->setObjectName(QStringLiteral("lblTool"));
    statusBar()->addPermanentWidget(lblTool);
    lblBackground = new QLabel(this);
    lblBackground->setObjectName(QStringLiteral("lblBackground"));
    statusBar()->addPermanentWidget(lblBackground);
    // Any change of tool, erase or brush size rewrites the tool label.
    for (QAction* a : {actPick, actBrush, actFill, actRectangle, actSelect, actErase}) {
        connect(a, &QAction::toggled, this, &MapWindow::showTool);
    }
    connect(cbxBrushSize, &QComboBox::currentIndexChanged, this, &MapWindow::showTool);
    showTool();
}

void MapWindow::buildLevelPanel() {
    auto* dock = new QDockWidget(QStringLiteral("Levels"), this);
    dock->setObjectName(QStringLiteral("levelDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    levelPanel = new LevelPanel(map_, host_, dock);
    dock->setWidget(levelPanel);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    // The keys 1 to 9 choose levels 01 to 09.
    for (int level = 0; level < 9; ++level) {
        auto* choose = new QAction(this);
        choose->setShortcut(QKeySequence(Qt::Key_1 + level));
        connect(choose, &QAction::triggered, this, [this, level] { host_.chooseLevel(level); });
        addAction(choose);
    }
}

void MapWindow::showTool() {
    // Erase overrides the tool's name. With no map or no valid level the label says so, otherwise
    // it shows the level and its height: code 2 gives "Fill: level 03, " followed by the height.
    const auto paints = [this](const QString& tool) {
        if (actErase->isChecked()) {
            return QStringLiteral("Erase");
        }
        const int level = host_.paintLevel();
        if (!map_.MapLoaded || level < 0 || level >= LevelCount) {
            return tool + QStringLiteral(": no level chosen");
        }
        return QStringLiteral("%1: level %2, %3")
            .arg(tool, formatLevelNumber(level + 1),
                 formatHeight(map_.Levels[std::size_t(level)], HeightPattern::Field,
                              host_.decimalSeparator()));
    };
    QString text;
    if (actPick->isChecked()) {
        text = QStringLiteral("Pick a level");
    } else if (actBrush->isChecked()) {
        text = paints(QStringLiteral("Brush ") + cbxBrushSize->currentText());
    } else if (actFill->isChecked()) {
        text = paints(QStringLiteral("Fill"));
    } else if (actSelect->isChecked()) {
        text = QStringLiteral("Select cells; drag inside to move them");
    } else {
        text = paints(QStringLiteral("Rectangle"));
    }
    lblTool->setText(text);
}

void MapWindow::showPaintLevel() {
    // The level panel repaints the level it highlights, and the tool label shows the level's
    // number and height.
    levelPanel->update();
    showTool();
}

void MapWindow::setField(StatusField* label, const QString& text) {
    // An unchanged text is skipped, so the label is not repainted.
    if (label->text() == text) {
        return;
    }
    // Positions, levels and world rectangles are never longer than the texts the fields were
    // sized for; a height can be, and widens its field.
    if (label == lblDepth) {
        // Uses the same 8-pixel padding as the sizing in buildStatusBar. The field only widens and
        // never shrinks back.
        const int needed = label->fontMetrics().horizontalAdvance(text) + 8;
        if (needed > label->width()) {
            label->setFixedWidth(needed);
        }
    }
    label->setText(text);
}

void MapWindow::updateTitle() {
    setWindowTitle(QStringLiteral("Kelvarin Map - ") + gridCaption(grid_) +
                   (unsaved_ ? QStringLiteral(" *") : QString()));
}

void MapWindow::setUnsaved(bool unsaved) {
    unsaved_ = unsaved;
    updateTitle();
}

void MapWindow::updatePicture() {
    if (!map_.MapLoaded) {
        // With no map there is nothing to draw; a null picture_ makes paintCanvas fill the canvas
        // with the window colour.
        picture_ = water_ = QImage();
        drawnCodes_.clear();
        invalidateAll();
        return;
    }
    const int size = gridSize(grid_);
    const std::uint8_t* codes = gridCodes();
    const std::size_t count = static_cast<std::size_t>(size) * size;
    // A full render runs when the grid size differs from the picture's, as after setGrid nulls
    // picture_ (width 0), or when the remembered codes don't match the grid's count. Otherwise
    // only the changed cells are redrawn.
    if (picture_.width() != size || drawnCodes_.size() != count) {
        picture_ = renderGrid(map_, grid_);
        water_ = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
        updateWater(picture_.rect());
        drawnCodes_.assign(codes, codes + count);
        invalidateAll();
        return;
    }
    // The changed cells lie between the first and the last code that differ from those drawn;
    // a grid column is a run of codes, so that span covers whole columns but where it lies in one.
    const auto first = std::mismatch(codes, codes + count, drawnCodes_.cbegin()).first;
    // No code differs from what was drawn, so nothing is redrawn.
    if (first == codes + count) {
        return;
    }
    // The search runs back from the end and stops at `first`, which is known to differ, so `last`
    // is never before it. base() - 1 turns the reverse iterator into a pointer to the last
    // differing code.
    const auto last = std::mismatch(std::reverse_iterator(codes + count),
                                    std::reverse_iterator(first), drawnCodes_.crbegin())
                          .first.base() -
                      1;
    const int i0 = static_cast<int>(first - codes);
    const int i1 = static_cast<int>(last - codes);
    const int x0 = i0 / size;
    const int x1 = i1 / size;
    // One column gives a run of rows: on a 128 grid, indices 130 and 140 both lie in column 1, at
    // rows 127 - 12 = 115 to 127 - 2 = 125. Changes in columns 1 and 3 redraw columns 1 to 3 at
    // full height.
    redrawCells(x0 == x1 ? QRect(QPoint(x0, size - 1 - i1 % size), QPoint(x0, size - 1 - i0 % size))
                         : QRect(x0, 0, x1 - x0 + 1, size));
}

const std::uint8_t* MapWindow::gridCodes() const {
    return grid_ == MapGrid::High ? map_.HighRes.data() : map_.LowRes.data();
}

void MapWindow::redrawCells(const QRect& cells) {
    if (picture_.isNull()) {
        return;
    }
    const int size = gridSize(grid_);
    // Clipped to the grid, so callers may pass rectangles reaching past its edges.
    const QRect area = cells.intersected(QRect(0, 0, size, size));
    renderCells(map_, grid_, area, picture_);
    updateWater(area);
    const std::uint8_t* codes = gridCodes();
    // The redrawn cells' codes are copied into drawnCodes_ so that the next updatePicture does not
    // find them changed again.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto i = static_cast<std::size_t>(x * size + size - 1 - y);
            drawnCodes_[i] = codes[i];
        }
    }
    // Marks the cells stale in the zoomed cache and schedules a repaint of their pixels.
    invalidate(area);
}

void MapWindow::updateWater(const QRect& cells) {
    // Dry cells are left transparent so that a background picture shows through them; with no
    // background they are drawn on white, as the main window shows them.
    const QRect area = cells.intersected(picture_.rect());
    const QList<QRgb>& palette = MapPalette();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* in = picture_.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(water_.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            // picture_ holds one code per byte. Codes below LevelCount take that level's palette
            // colour, and any other code is dry and fully transparent.
            out[x] = in[x] < LevelCount ? palette[in[x]] : qRgba(0, 0, 0, 0);
        }
    }
}

void MapWindow::invalidate(const QRect& cells) {
    if (cells.isEmpty()) {
        return;
    }
    // stale_ is kept in cells, while the canvas update is in pixels.
    stale_ += cells;
    canvas_->update(canvasRectOf(cells));
}

void MapWindow::invalidateAll() {
    const int size = gridSize(grid_);
    stale_ = QRegion(0, 0, size, size);
    canvas_->update();
}

void MapWindow::refresh() {
    // The map changed outside this window, so any drag is dropped and its snapshot is discarded
    // unrecorded, because it no longer describes the map.
    drag_ = Drag::None;
    before_.reset();
    if (actGameView->isChecked()) {
        // The marks may differ anywhere, so they are rebuilt rather than updated.
        marks_.recompute(map_);
        showMarkCounts();
    }
    updatePicture();
    canvas_->update();
    showCell(hover_);
    showPaintLevel(); // heights and used levels may have changed
}

void MapWindow::setGrid(MapGrid grid) {
    // Ends any drag first, so that a stroke on the old grid is recorded while grid_ still names
    // that grid.
    endDrag();
    grid_ = grid;
    // A go-to mark is a cell of the old grid and has no meaning on the new one.
    marked_ = QPoint(-1, -1);
    (grid == MapGrid::High ? actHighRes : actLowRes)->setChecked(true);
    actBothGrids->setEnabled(grid == MapGrid::High);
    hover_ = QPoint(-1, -1);
    setSelection(QRect());
    updateTitle();
    // A null picture has width 0, so updatePicture renders the new grid in full instead of
    // comparing it with codes of the other grid.
    picture_ = QImage(); // another grid: its picture is drawn anew
    updatePicture();
    fitToWindow();
    canvas_->update();
    showCell(hover_);
}

QWidget* MapWindow::canvas() const {
    return canvas_;
}

QPoint MapWindow::cellCentre(QPoint cell) const {
    // The pixel at a cell's middle: cell (3, 4) at zoom 8 gives (28, 36).
    return cell * zoom_ + QPoint(zoom_ / 2, zoom_ / 2);
}

void MapWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The grid is fitted on the first show only, once the window has its shown size. recall sets
    // fitted_ when it restores a zoom.
    if (!fitted_) {
        fitted_ = true;
        fitToWindow();
    }
}

void MapWindow::hideEvent(QHideEvent* event) {
    // Saving on hide as well as on destruction keeps the memory current while the window is merely
    // closed.
    endDrag(); // a stroke cut short by closing the window is still one step
    remember();
    QMainWindow::hideEvent(event);
}

void MapWindow::setZoom(int zoom) {
    // Zooming from the keys or the toolbar keeps the viewport's centre in place.
    zoomAround(zoom, scroll_->viewport()->rect().center());
}

void MapWindow::zoomIn() {
    setZoom(zoomStep(zoom_, 1));
}

void MapWindow::zoomOut() {
    setZoom(zoomStep(zoom_, -1));
}

void MapWindow::fitToWindow() {
    const QSize room = scroll_->maximumViewportSize();
    const int size = gridSize(grid_);
    // The largest whole zoom at which the grid fits the smaller side: room 600x500 gives 500 / 128
    // = 3 on the 128x128 grid and 7 on the 64x64 grid, within MinZoom and MaxZoom.
    zoom_ = std::clamp(std::min(room.width(), room.height()) / size, MinZoom, MaxZoom);
    // Centred in the viewport.
    placeGrid(QPointF(size, size) / 2, QRectF(scroll_->viewport()->rect()).center());
}

void MapWindow::zoomAround(int zoom, QPoint anchor) {
    // After a grid change the zoom may be the same while the canvas has the wrong side, so both
    // must match for nothing to be done.
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    const int side = gridSize(grid_) * zoom;
    if (zoom == zoom_ && canvas_->size() == QSize(side, side)) {
        return;
    }
    // The grid position under the anchor stays under it.
    const QPointF atGrid = QPointF(canvas_->mapFrom(scroll_->viewport(), anchor)) / zoom_;
    const bool zoomingOut = zoom < zoom_;
    zoom_ = zoom;
    // Zooming out may pull the grid in from the viewport's edges so that it keeps covering the
    // viewport; zooming in keeps the anchor exact.
    placeGrid(atGrid, anchor, zoomingOut ? Placing::Covering : Placing::Exact);
}

void MapWindow::placeGrid(QPointF atGrid, QPointF anchor, Placing placing) {
    const int side = gridSize(grid_) * zoom_;
    const QSize view = scroll_->viewport()->size();
    // Along one axis: where the grid's first pixel lies in the viewport, the extent of the
    // stage that holds the grid and the viewport, the canvas's place on it and the scroll.
    struct Axis {
        int extent;
        int canvas;
        int scroll;
    };
    // `start` is where the grid's first pixel lands in the viewport. The stage spans from min(0,
    // start) to max(view, start + side), so it holds both the viewport and the grid; the canvas
    // sits at start - first, and scrolling to -first puts it back at `start`. For example, view
    // 500, side 1024 and start -300 give an extent of 1024, canvas 0 and scroll 300.
    const auto lay = [side, placing, this](qreal grid, qreal at, int view) {
        int start = qRound(at - grid * zoom_);
        if (placing == Placing::Tidy && side <= view) {
            // Tidy centres a grid that fits: side 256 in a view of 500 starts at 122.
            start = (view - side) / 2;
        } else if (placing != Placing::Exact && side > view) {
            // Zoomed out, a grid still wider than the viewport covers it: scrolled, with no
            // room left beside it.
            start = std::clamp(start, view - side, 0);
        }
        const int first = std::min(0, start);
        const int last = std::max(view, start + side);
        return Axis{last - first, start - first, -first};
    };
    const Axis x = lay(atGrid.x(), anchor.x(), view.width());
    const Axis y = lay(atGrid.y(), anchor.y(), view.height());
    // Resizing the stage and scrolling can resize the viewport; placing_ makes eventFilter ignore
    // those resizes so that placing does not restart itself. The exchange restores the previous
    // value for nested calls.
    const bool wasPlacing = std::exchange(placing_, true);
    if (canvas_->size() != QSize(side, side)) {
        canvas_->setFixedSize(side, side);
        // A new canvas size means a new zoom, so every cell in the cache must be drawn again.
        invalidateAll();
    }
    // The stage is resized before the scroll bars are set, since their ranges come from the
    // stage's size.
    canvas_->move(x.canvas, y.canvas);
    stage_->resize(x.extent, y.extent);
    scroll_->horizontalScrollBar()->setValue(x.scroll);
    scroll_->verticalScrollBar()->setValue(y.scroll);
    placing_ = wasPlacing;
    canvas_->update();
}

bool MapWindow::eventFilter(QObject* watched, QEvent* event) {
    // Over the viewport around a canvas smaller than the window.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheelZoom(wheel, wheel->position().toPoint())) {
            return true;
        }
    }
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && !placing_) {
        // The stage keeps covering the viewport; what shows at its top-left corner stays.
        placeGrid(QPointF(canvas_->mapFrom(scroll_->viewport(), QPoint())) / zoom_, QPointF());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MapWindow::wheelZoom(QWheelEvent* wheel, QPoint anchor) {
    // Without Ctrl the event is not taken, and the caller lets it scroll.
    if (!(wheel->modifiers() & Qt::ControlModifier)) {
        return false;
    }
    // A notch is one zoom step; finer wheels add up to notches.
    wheelDelta_ += wheel->angleDelta().y();
    for (; wheelDelta_ >= QWheelEvent::DefaultDeltasPerStep;
         wheelDelta_ -= QWheelEvent::DefaultDeltasPerStep) {
        zoomAround(zoomStep(zoom_, 1), anchor);
    }
    for (; wheelDelta_ <= -QWheelEvent::DefaultDeltasPerStep;
         wheelDelta_ += QWheelEvent::DefaultDeltasPerStep) {
        zoomAround(zoomStep(zoom_, -1), anchor);
    }
    wheel->accept();
    return true;
}

QPoint MapWindow::cellAt(QPointF pos) const {
    // Floors rather than truncates, so pixel -1 at zoom 8 is cell -1 and off the grid, not cell 0.
    return {qFloor(pos.x() / zoom_), qFloor(pos.y() / zoom_)};
}

QPoint MapWindow::cellUnder(const QMouseEvent* event) const {
    // The paint engine fills a device pixel when its centre lies past a cell's first edge, up
    // to and including its last: a centre right on an edge shows the cell before it.
    const QPointF centre = devicePixelCentre(*canvas_, *event);
    // At zoom 8, a centre at 8.0 gives ceil(1) - 1 = cell 0, matching the drawn cell before the
    // edge; 8.5 gives cell 1.
    return {qCeil(centre.x() / zoom_) - 1, qCeil(centre.y() / zoom_) - 1};
}

bool MapWindow::onGrid(QPoint cell) const {
    const int size = gridSize(grid_);
    return cell.x() >= 0 && cell.y() >= 0 && cell.x() < size && cell.y() < size;
}

QRect MapWindow::canvasRectOf(const QRect& cells) const {
    // Cells (2, 3) of size 4x1 at zoom 8 cover pixels (16, 24), 32x8.
    return {cells.x() * zoom_, cells.y() * zoom_, cells.width() * zoom_, cells.height() * zoom_};
}

void MapWindow::showCell(QPoint cell) {
    // hover_ is kept even when off the grid; pasting and refreshing use it.
    hover_ = cell;
    if (!map_.MapLoaded || !onGrid(cell)) {
        for (StatusField* label : {lblPos, lblLevel, lblDepth, lblWorld}) {
            setField(label, QString());
        }
        shownCell_.reset();
        shownLevel_.reset();
        return;
    }
    // Texts are made only for what differs from the fields' last: most moves change the
    // position and the world rectangle alone.
    const ShownCell place{cell, grid_, game()};
    if (shownCell_ != place) {
        shownCell_ = place;
        setField(lblPos, positionText({cell.x(), cell.y()}));
        const WorldRect w = GameWorld(place.game).rectOf(grid_, cell);
        setField(lblWorld, QLatin1String("X ") + QString::number(w.left) + QLatin1String(" to ") +
                               QString::number(w.right) + QLatin1String(", Y ") +
                               QString::number(w.bottom) + QLatin1String(" to ") +
                               QString::number(w.top));
    }
    const std::uint8_t code = map_.cell(grid_, cell.x(), cell.y());
    const bool dry = code >= LevelCount;
    // The height is compared by its bit pattern, so any change of stored height counts, even one
    // that == on floats would miss or equate, such as 0.0 and -0.0. The separator is part of the
    // key because it changes the text.
    const ShownLevel level{dry ? NoWater : code,
                           dry ? 0u : std::bit_cast<quint32>(map_.Levels[code]),
                           host_.decimalSeparator()};
    if (shownLevel_ != level) {
        shownLevel_ = level;
        setField(lblLevel, QStringLiteral("Level ") +
                               (dry ? QStringLiteral("dry") : formatLevelNumber(code + 1)));
        setField(lblDepth, QStringLiteral("Depth ") +
                               (dry ? QStringLiteral("(none)")
                                    : formatHeight(map_.Levels[code], HeightPattern::Field,
                                                   level.separator)));
    }
}

std::optional<PaintTarget> MapWindow::paintTarget() const {
    PaintTarget target;
    target.grid = grid_;
    // Painting both grids only applies on the 128x128 grid, as in bothGridsOn.
    target.bothGrids = grid_ == MapGrid::High && actBothGrids->isChecked();
    if (actErase->isChecked()) {
        // Erase paints dry land whatever level is chosen.
        target.code = NoWater;
        return target;
    }
    const int level = host_.paintLevel();
    // With no level chosen the tool paints nothing; pressCanvas then starts no step.
    if (level < 0 || level >= LevelCount) {
        return std::nullopt;
    }
    target.code = static_cast<std::uint8_t>(level);
    return target;
}

QString MapWindow::stepName(const QString& toolStep) const {
    // An erasing tool names its step Erase whatever the tool is.
    return target_.code == NoWater ? QStringLiteral("Erase") : toolStep;
}

void MapWindow::showChange(const PaintChange& change) {
    // A paint that changed no cell costs no redraw and no status update.
    if (!change.changed()) {
        return;
    }
    // Only the changed cells in the shown grid are redrawn.
    redrawCells(change.in(grid_));
    if (actGameView->isChecked()) {
        // update returns the 64x64 cells whose marks changed, or a null rectangle when none did.
        const QRect low = marks_.update(map_, change);
        showMarkCounts();
        // Marks of the 64x64 grid on the 128x128 view cover the four cells under each.
        if (!low.isNull()) {
            // On the 128x128 view each low cell covers two by two shown cells: low (5, 5) of size
            // 2x2 becomes cells (10, 10) of size 4x4.
            canvas_->update(canvasRectOf(
                grid_ == MapGrid::High ? QRect(low.topLeft() * 2, low.size() * 2) : low));
        }
    }
    showCell(hover_);
}

void MapWindow::finishStep(const QString& name) {
    // The drag ends even when nothing is recorded.
    drag_ = Drag::None;
    // No snapshot means no step was begun, or refresh discarded it.
    if (!before_) {
        return;
    }
    const bool recorded = host_.history().record(*before_, map_, name);
    before_.reset();
    // The host hears only of steps the history actually records.
    if (recorded) {
        host_.mapEdited(name);
    }
}

QRect MapWindow::rubberBand() const {
    // QRect of two points includes both corners, and normalising lets the drag go up or left:
    // anchor (5, 5) and corner (2, 3) cover cells 2 to 5 and 3 to 5.
    return canvasRectOf(QRect(anchor_, corner_).normalized());
}

void MapWindow::pressCanvas(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Ends a drag whose button release was missed, recording it as its own step before a new one
    // starts.
    endDrag(); // a drag whose release went elsewhere
    const QPoint cell = cellUnder(event);
    // A floating block is placed centred on the clicked cell, whatever the tool, even when the
    // click is off the grid.
    if (floating_ && map_.MapLoaded) {
        floatTo(cell - QPoint(floating_->size().width() / 2, floating_->size().height() / 2));
        placeFloating();
        return;
    }
    if (!map_.MapLoaded || !onGrid(cell)) {
        return;
    }
    // Select and pick are checked before painting, since they change nothing in the map.
    if (actSelect->isChecked()) {
        pressSelect(cell);
        return;
    }
    if (actPick->isChecked()) {
        host_.pickLevel(cell.x(), cell.y(), grid_);
        return;
    }
    const std::optional<PaintTarget> target = paintTarget();
    if (!target) {
        return;
    }
    target_ = *target;
    // The snapshot before any cell changes; finishStep hands it to the history with the map after.
    before_ = MapState::of(map_);
    if (actFill->isChecked()) {
        // Fill paints and records at once, on the press.
        showChange(fillRegion(map_, target_, cell));
        finishStep(stepName(QStringLiteral("Fill")));
    } else if (actRectangle->isChecked()) {
        drag_ = Drag::Rectangle;
        // The rectangle is only outlined while dragging; endDrag paints it on release.
        anchor_ = corner_ = cell;
        canvas_->update(rubberBand());
    } else {
        drag_ = Drag::Stroke;
        lastCell_ = cell;
        // A stroke paints on the press and tells the host of each change, which is not yet a step.
        const PaintChange change =
            paintBrush(map_, target_, cell, cbxBrushSize->currentData().toInt());
        showChange(change);
        if (change.changed()) {
            host_.mapPainting(change);
        }
    }
}

void MapWindow::moveCanvas(QMouseEvent* event) {
    const QPoint cell = cellUnder(event);
    // The left button is no longer down, so its release went elsewhere; the drag ends as if
    // released.
    if (drag_ != Drag::None && !(event->buttons() & Qt::LeftButton)) {
        endDrag(); // the button was released elsewhere
    }
    if (floating_) {
        // The floating block follows the pointer, centred on it.
        floatTo(cell - QPoint(floating_->size().width() / 2, floating_->size().height() / 2));
    }
    if (drag_ == Drag::Stroke) {
        if (cell != lastCell_) {
            // A line from the last cell fills the gap when a fast move skips cells.
            const PaintChange change =
                paintBrushLine(map_, target_, lastCell_, cell, cbxBrushSize->currentData().toInt());
            lastCell_ = cell;
            showChange(change);
            if (change.changed()) {
                host_.mapPainting(change);
            }
        }
    } else if (drag_ == Drag::Select || drag_ == Drag::Move) {
        const int last = gridSize(grid_) - 1;
        // The corner is clamped to the grid: on a 128 grid, cell (-3, 200) becomes (0, 127).
        const QPoint corner(std::clamp(cell.x(), 0, last), std::clamp(cell.y(), 0, last));
        const QRect old = selectionOnCanvas();
        if (drag_ == Drag::Select) {
            selection_ =
                QRect(QPoint(std::min(anchor_.x(), corner.x()), std::min(anchor_.y(), corner.y())),
                      QPoint(std::max(anchor_.x(), corner.x()), std::max(anchor_.y(), corner.y())));
        } else {
            // The move is measured from the pressed cell, so the lifted block keeps its place
            // under the pointer.
            moveBy_ = corner - anchor_;
        }
        // The union of the old and new areas is repainted, clearing the old outline and drawing
        // the new one.
        canvas_->update(old | selectionOnCanvas());
    } else if (drag_ == Drag::Rectangle) {
        const int last = gridSize(grid_) - 1;
        const QPoint corner(std::clamp(cell.x(), 0, last), std::clamp(cell.y(), 0, last));
        // The rubber band is repainted only when its corner changes cell.
        if (corner != corner_) {
            const QRect old = rubberBand();
            corner_ = corner;
            canvas_->update(old | rubberBand());
        }
    }
    // The status follows the pointer during drags too, off the grid included.
    showCell(cell);
}

void MapWindow::releaseCanvas(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endDrag();
    }
}

void MapWindow::endDrag() {
    if (drag_ == Drag::Stroke) {
        finishStep(stepName(QStringLiteral("Paint")));
    } else if (drag_ == Drag::Rectangle) {
        // Clears the rubber band before painting the rectangle, since drag_ changes in finishStep.
        canvas_->update(rubberBand());
        showChange(paintRectangle(map_, target_, anchor_, corner_));
        finishStep(stepName(QStringLiteral("Rectangle")));
    } else if (drag_ == Drag::Select) {
        drag_ = Drag::None;
        updateSelectActions();
    } else if (drag_ == Drag::Move) {
        drag_ = Drag::None;
        // Resetting moveBy_ ends the drawn offset, and the union repaints both the source and
        // target areas.
        const QPoint by = std::exchange(moveBy_, QPoint());
        canvas_->update(canvasRectOf(selection_ | selection_.translated(by)));
        if (!by.isNull()) {
            const QRect from = selection_;
            // editStep calls endDrag again, but drag_ is already None, so nothing repeats. `from`
            // keeps the old selection for setSelection.
            editStep(QStringLiteral("Move"),
                     [&] { return moveCells(map_, grid_, from, by, bothGridsOn()); });
            // The selection follows the moved cells, clipped to the grid.
            setSelection(from.translated(by));
        }
    }
}

void MapWindow::leaveCanvas() {
    // During a drag the last cell stays shown while the pointer is outside.
    if (drag_ == Drag::None) {
        showCell(QPoint(-1, -1));
    }
}

void MapWindow::paintCanvas(QPainter& painter, const QRect& exposed) {
    const int size = gridSize(grid_);
    if (picture_.isNull()) {
        painter.fillRect(exposed, palette().window());
        return;
    }
    // Whole cells only, so that each cell is exactly zoom pixels square.
    const QRect cells = QRect(cellAt(exposed.topLeft()), cellAt(exposed.bottomRight()))
                            .intersected(QRect(0, 0, size, size));
    // With a cache, only the stale cells inside the exposed area are drawn into it and the rest is
    // copied; without one, drawing goes straight to the canvas.
    if (ensureZoomed()) {
        const QRegion due = stale_.intersected(cells);
        if (!due.isEmpty()) {
            // In bands of at most 64 pixel rows: the paint engine hands taller translucent
            // fills to its thread pool, which costs a step more than the fill itself.
            QPainter zoomed(&zoomed_);
            // Cells per band for at most 64 pixels: 16 cells at zoom 4, 2 at zoom 32, and at least
            // one cell.
            const int band = std::max(1, 64 / zoom_);
            for (const QRect& r : due) {
                for (int top = r.top(); top <= r.bottom(); top += band) {
                    drawCells(zoomed, QRect(r.left(), top, r.width(),
                                            std::min(band, r.bottom() + 1 - top)));
                }
            }
            // Only the cells just drawn stop being stale; others outside the exposed area stay
            // stale.
            stale_ -= due;
        }
        const QRect copied = exposed.intersected(zoomed_.rect());
        painter.drawImage(copied.topLeft(), zoomed_, copied);
    } else {
        drawCells(painter, cells);
    }
    if (onGrid(marked_)) {
        // A 2-pixel red frame around the go-to cell, moved up and left so it centres on the cell's
        // border.
        const QRect mark = canvasRectOf(QRect(marked_, QSize(1, 1))).adjusted(-1, -1, 0, 0);
        painter.setPen(QPen(Qt::red, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(mark);
    }
    if (actGameView->isChecked()) {
        drawGameMarks(painter, marks_, grid_, cells, zoom_);
    }
    if (actWorldGrid->isChecked()) {
        // The visible area's bounding rectangle, in canvas pixels, keeps the labels at the view's
        // edges.
        drawWorldGrid(painter, game(), size * zoom_, canvas_->visibleRegion().boundingRect());
    }
    if (drag_ == Drag::Rectangle) {
        drawOutline(painter, rubberBand());
    }
    if (drag_ == Drag::Move) {
        // The cells lifted out of the selection, and where they go.
        painter.fillRect(canvasRectOf(selection_), QColor(255, 255, 255, 160));
        drawFloatingBlock(painter, moving_, canvasRectOf(selection_.translated(moveBy_)).topLeft(),
                          zoom_);
    } else if (!selection_.isNull()) {
        drawOutline(painter, canvasRectOf(selection_));
    }
    if (floating_) {
        // floatAt_ is in cells, so it is scaled to pixels.
        drawFloatingBlock(painter, *floating_, floatAt_ * zoom_, zoom_);
    }
}

bool MapWindow::ensureZoomed() {
    // Opaque: drawCells() lays white under the background.
    const QImage::Format format = QImage::Format_RGB32;
    const QSize side = canvas_->size();
    // A resized canvas or another format needs a new cache, and every cell of the new one starts
    // stale.
    if (zoomed_.size() != side || zoomed_.format() != format) {
        zoomed_ = QImage(side, format);
        const int size = gridSize(grid_);
        stale_ = QRegion(0, 0, size, size);
    }
    // A null image means the allocation failed, and paintCanvas then draws without the cache.
    return !zoomed_.isNull();
}

void MapWindow::drawCells(QPainter& painter, const QRect& cells) const {
    const QRect target = canvasRectOf(cells);
    // The part of the background picture that covers these cells, if any; without it only white
    // shows under the water.
    const std::optional<BackgroundPiece> piece =
        background_.isNull() ? std::nullopt
                             : backgroundPiece(background_.size(), place_, game(), grid_, cells);
    // White where the background doesn't reach or shows through.
    painter.fillRect(target, Qt::white);
    if (piece) {
        const QRectF& t = piece->target;
        // Smoothing scales the background, then is turned off so that water cells keep sharp
        // edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(
            QRectF(t.x() * zoom_, t.y() * zoom_, t.width() * zoom_, t.height() * zoom_),
            background_, piece->source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    // Slider 0 to 100 maps to opacity 0.0 to 1.0.
    painter.setOpacity(sldOpacity->value() / 100.0);
    // water_ has one pixel per cell, so `cells` is also its source rectangle, scaled up to
    // `target`.
    painter.drawImage(target, water_, cells);
    painter.setOpacity(1.0);

    // Lines appear only from GridLinesZoom up.
    if (zoom_ >= GridLinesZoom) {
        // Lines along the upper and left edge of each cell, as one-pixel rectangles: filling
        // them is many times quicker than stroking lines with a translucent pen.
        const QColor line(96, 96, 96, 80);
        // Only each cell's left and top edge is drawn; its right and bottom edge is its
        // neighbour's left and top.
        for (int x = cells.left(); x <= cells.right(); ++x) {
            painter.fillRect(QRect(x * zoom_, target.top(), 1, target.height()), line);
        }
        for (int y = cells.top(); y <= cells.bottom(); ++y) {
            painter.fillRect(QRect(target.left(), y * zoom_, target.width(), 1), line);
        }
    }
}

namespace {

/// The one local file a drag carries, or nothing.
std::optional<QString> droppedFile(const QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Accepts only a single local file offered with a copy action; several files or remote URLs
    // are refused.
    if (!(event->possibleActions() & Qt::CopyAction) || !data || !data->hasUrls() ||
        data->urls().size() != 1 || !data->urls().constFirst().isLocalFile()) {
        return std::nullopt;
    }
    return data->urls().constFirst().toLocalFile();
}

} // namespace

void MapWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the same test as moving, so the cursor shows refusal at once.
    dragMoveEvent(event);
}

void MapWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (droppedFile(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MapWindow::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = droppedFile(event);
    if (!path) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The work runs once the drop is over: its messages are modal, and the program the file
    // came from waits for the drop's answer meanwhile.
    QTimer::singleShot(0, this, [this, path = *path] {
        // Picture files become the background; any other file goes to the main window.
        if (pictureKind(path) != PictureKind::None) {
            loadBackgroundFrom(path);
        } else {
            host_.openDroppedFile(path);
        }
    });
}

void MapWindow::placeBeside(const QWidget& main) {
    const QScreen* screen = main.screen();
    if (!screen) {
        return;
    }
    const QRect room = screen->availableGeometry();
    const QRect mainFrame = main.frameGeometry();
    // Not shown yet, the window has no frame of its own: it gets one like the main window's.
    const QMargins frame(
        main.geometry().left() - mainFrame.left(), main.geometry().top() - mainFrame.top(),
        mainFrame.right() - main.geometry().right(), mainFrame.bottom() - main.geometry().bottom());
    // The framed size is cut to the screen's room, and the window's client size is that minus the
    // frame.
    const QSize framed = (size().grownBy(frame)).boundedTo(room.size());
    resize(framed.shrunkBy(frame));

    // Beside the main window on each side, moved onto the screen where it would leave it.
    const auto onScreen = [&room](QRect r) {
        // Each candidate is pushed back onto the screen: in a room 0 to 1919 wide, a window 800
        // wide at left 1500 moves to 1120.
        r.moveLeft(std::clamp(r.left(), room.left(), room.right() + 1 - r.width()));
        r.moveTop(std::clamp(r.top(), room.top(), room.bottom() + 1 - r.height()));
        return r;
    };
    // Candidates right of, left of, below and above the main window, in that order.
    const QList<QRect> places = {
        onScreen(QRect(QPoint(mainFrame.right() + 1, mainFrame.top()), framed)),
        onScreen(QRect(QPoint(mainFrame.left() - framed.width(), mainFrame.top()), framed)),
        onScreen(QRect(QPoint(mainFrame.left(), mainFrame.bottom() + 1), framed)),
        onScreen(QRect(QPoint(mainFrame.left(), mainFrame.top() - framed.height()), framed)),
    };
    const auto covered = [&mainFrame](const QRect& r) {
        const QRect common = r.intersected(mainFrame);
        // The overlap area in 64 bits, so width times height cannot overflow.
        return common.isEmpty() ? 0LL : qint64(common.width()) * common.height();
    };
    // min_element keeps the first of equal overlaps, so the right side wins ties.
    const QRect best =
        *std::min_element(places.begin(), places.end(),
                          [&](const QRect& a, const QRect& b) { return covered(a) < covered(b); });
    move(best.topLeft());
}

void MapWindow::goTo() {
    const Game game = this->game();
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("goTo"));
    dialog.setWindowTitle(QStringLiteral("Go to"));
    dialog.setLabelText(QStringLiteral("Cell \"x; y\" or world position \"X, Y\" (%1):")
                            .arg(cbxGame->currentText()));
    // Nothing comes back when cancelled, and nothing happens.
    const std::optional<QString> text = prompts_.runInputDialog(dialog);
    if (!text) {
        return;
    }
    const GoToText typed = parseGoTo(*text);
    std::optional<QPoint> cell = typed.cell;
    if (typed.world) {
        // A world position becomes a cell of the shown grid in the chosen game; the lookup may
        // give nothing.
        cell = GameWorld(game).cellAt(grid_, typed.world->x(), typed.world->y());
    }
    QString problem;
    // A text matching neither form is a format problem; a parsed place outside the grid is another
    // problem.
    if (!typed.cell && !typed.world) {
        problem = QStringLiteral("Type a cell as \"x; y\" or a world position as \"X, Y\".");
    } else if (!cell || !onGrid(*cell)) {
        problem = QStringLiteral("%1 lies outside the map.").arg(text->trimmed());
    }
    if (!problem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kelvarin Map"), problem,
                        QMessageBox::Ok, this);
        prompts_.runMessageBox(box);
        return;
    }
    // Grown by 2 pixels so that the repaint covers the old mark's 2-pixel frame.
    const QRect old = canvasRectOf(QRect(marked_, QSize(1, 1))).adjusted(-2, -2, 2, 2);
    marked_ = *cell;
    // The cell's middle goes to the viewport's centre, and a grid that fits the view is centred
    // instead.
    placeGrid(QPointF(*cell) + QPointF(0.5, 0.5), QRectF(scroll_->viewport()->rect()).center(),
              Placing::Tidy);
    canvas_->update(old);
    canvas_->update(canvasRectOf(QRect(marked_, QSize(1, 1))).adjusted(-2, -2, 2, 2));
    showCell(marked_);
}

void MapWindow::setBackground(const QImage& picture) {
    // A new picture covers the place gridPlace gives for the current game.
    setBackground(picture, gridPlace(game()));
}

void MapWindow::setBackground(const QImage& picture, const WorldPlace& place) {
    // A background set this way is neither the game folder's radar nor a remembered file;
    // loadBackgroundFrom sets the path after this.
    gameFolder_.clear();
    picturePath_.clear();
    lblBackground->clear();
    lblBackground->setToolTip(QString());
    showBackground(picture, place);
}

void MapWindow::showBackground(const QImage& picture, const WorldPlace& place) {
    // Kept premultiplied, the format used for drawing.
    background_ =
        picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    place_ = place;
    actNoBackground->setEnabled(!background_.isNull());
    actPlace->setEnabled(!background_.isNull());
    invalidateAll();
}

void MapWindow::placeBackground() {
    BackgroundPlaceDialog dialog(place_, game(), this);
    if (prompts_.runDialog(dialog)) {
        setBackgroundPlace(dialog.place());
    }
}

void MapWindow::setBackgroundPlace(const WorldPlace& place) {
    // An invalid place leaves the old one.
    if (place.isValid()) {
        place_ = place;
        invalidateAll();
    }
}

Game MapWindow::game() const {
    // The second switch entry is Vice City, and every other index is GTA3.
    return cbxGame->currentIndex() == 1 ? Game::ViceCity : Game::Gta3;
}

void MapWindow::setGame(Game game) {
    cbxGame->setCurrentIndex(game == Game::ViceCity ? 1 : 0);
}

void MapWindow::setGameFolder(const QString& folder) {
    // gameFromFolder_ is set and gameFolder_ cleared before setGame, so the switch's handler reads
    // nothing. The folder is then read once here, for the game set.
    const GameKind kind = detectGame(folder);
    gameFromFolder_ = kind != GameKind::Unknown;
    gameFolder_.clear(); // the switch below reads nothing yet
    setGame(kind == GameKind::ViceCity ? Game::ViceCity : Game::Gta3);
    gameFolder_ = folder;
    readGameFolder();
}

void MapWindow::readGameFolder() {
    const GameKind kind = game() == Game::ViceCity ? GameKind::ViceCity : GameKind::Gta3;
    const RadarMosaic radar = GameFolder(gameFolder_).readRadar(kind, DefaultRadarTileSize);
    // With no tiles there is no picture, but the place is still set to the radar's.
    showBackground(radar.tilesDrawn == 0 ? QImage() : radar.image, radarPlace());
    QStringList notes;
    if (radar.tilesDrawn == 0) {
        notes << noRadarTilesMessage();
    } else if (radar.tilesDrawn < RadarTileCount) {
        notes << QStringLiteral("Radar tiles left out: %1 of %2")
                     .arg(RadarTileCount - radar.tilesDrawn)
                     .arg(RadarTileCount);
    }
    if (!gameFromFolder_) {
        notes << QStringLiteral("The folder doesn't say which game it holds: choose it in the "
                                "switch");
    }
    lblBackground->setText(notes.join(QStringLiteral(". ")));
    // The full warnings go to the tooltip, one per line.
    lblBackground->setToolTip(radar.warnings.join(QLatin1Char('\n')));
}

void MapWindow::loadBackground() {
    QStringList patterns;
    // The filter lists every format the image reader supports.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    QFileDialog dialog(this, QStringLiteral("Background"));
    dialog.setObjectName(QStringLiteral("openBackground"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))),
                           QStringLiteral("All files (*)")});
    // The host's dialog runner starts in the last folder used and remembers the chosen one.
    if (const std::optional<QString> path = host_.runFileDialog(dialog, prompts_)) {
        loadBackgroundFrom(*path);
    }
}

void MapWindow::loadBackgroundFrom(const QString& path) {
    QString problem;
    const std::optional<QImage> picture = readPicture(path, problem);
    if (!picture) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kelvarin Map"), problem,
                        QMessageBox::Ok, this);
        prompts_.runMessageBox(box);
        return;
    }
    setBackground(*picture);
    // setBackground clears picturePath_, so the path is stored after it.
    picturePath_ = QFileInfo(path).absoluteFilePath();
}

std::optional<QImage> MapWindow::readPicture(const QString& path, QString& problem) const {
    // Only a regular file is read (a FIFO or a device could block the program or never end),
    // and only up to the picture limit.
    QFile file(QFileInfo(path).absoluteFilePath());
    // openPictureFile and readBackgroundPicture report failures by throwing Error, whose message
    // becomes the problem.
    try {
        openPictureFile(file);
        QImageReader reader(&file);
        // No more pixels than the grid shows at the largest zoom.
        const int side = HighSize * MaxZoom;
        return readBackgroundPicture(reader, QSize(side, side), QDir::toNativeSeparators(path));
    } catch (const Error& e) {
        problem = e.message();
    }
    return std::nullopt;
}

namespace {

// The keys of the map window's memory.
const QString geometryKey = QStringLiteral("mapView/geometry");
const QString zoomKey = QStringLiteral("mapView/zoom");
const QString gameKey = QStringLiteral("mapView/game");
const QString pictureKey = QStringLiteral("mapView/background/picture");
const QString gameFolderKey = QStringLiteral("mapView/background/gameFolder");
const QString placeKey = QStringLiteral("mapView/background/place");

} // namespace

void MapWindow::remember() const {
    QSettings* memory = host_.memory();
    if (!memory) {
        return;
    }
    memory->setValue(geometryKey, saveGeometry());
    memory->setValue(zoomKey, zoom_);
    memory->setValue(gameKey,
                     game() == Game::ViceCity ? QStringLiteral("vc") : QStringLiteral("gta3"));
    const bool shown = !background_.isNull();
    // The picture path is saved only for a shown background not from a game folder, and the folder
    // only for a shown one. After "No background", neither is saved.
    memory->setValue(pictureKey, shown && gameFolder_.isEmpty() ? picturePath_ : QString());
    memory->setValue(gameFolderKey, shown ? gameFolder_ : QString());
    // The place is saved in every case, as west, north, east and south.
    memory->setValue(placeKey, QVariantList{place_.west, place_.north, place_.east, place_.south});
}

void MapWindow::recall() {
    QSettings* memory = host_.memory();
    if (!memory) {
        return;
    }
    // placeRemembered_ records whether a saved geometry was restored.
    placeRemembered_ = restoreGeometry(memory->value(geometryKey).toByteArray());
    if (memory->contains(zoomKey)) {
        // Stops the first show's fit from replacing the saved zoom.
        fitted_ = true; // the zoom remembered, not the one that fits
        setZoom(memory->value(zoomKey).toInt());
    }
    const QString folder = memory->value(gameFolderKey).toString();
    const QString picture = memory->value(pictureKey).toString();
    // A saved game folder wins over a saved picture; remember saves only one of the two.
    if (!folder.isEmpty()) {
        if (QFileInfo(folder).isDir()) {
            setGameFolder(folder);
        } else {
            lblBackground->setText(
                QStringLiteral("The game folder %1 is gone").arg(QDir::toNativeSeparators(folder)));
        }
    } else if (!picture.isEmpty()) {
        QString problem;
        if (const std::optional<QImage> read = readPicture(picture, problem)) {
            setBackground(*read);
            picturePath_ = picture;
            const QVariantList edges = memory->value(placeKey).toList();
            // The place is applied only when all four edges were saved, and setBackgroundPlace
            // ignores an invalid one.
            if (edges.size() == 4) {
                setBackgroundPlace({edges[0].toDouble(), edges[1].toDouble(), edges[2].toDouble(),
                                    edges[3].toDouble()});
            }
        } else {
            lblBackground->setText(QStringLiteral("The background picture %1 is gone")
                                       .arg(QDir::toNativeSeparators(picture)));
        }
    }
    // The game is set last; a change of index re-reads a folder whose game wasn't detected,
    // through the switch's handler.
    const QString game = memory->value(gameKey).toString();
    if (!game.isEmpty()) {
        setGame(game == QLatin1String("vc") ? Game::ViceCity : Game::Gta3);
    }
}

namespace {

/// The clipboard format of a block of cells between editors.
const QString CellsMimeType = QStringLiteral("application/x-kelvarin-cells");

} // namespace

void MapWindow::buildSelectActions(QToolBar* bar) {
    const auto command = [this](const QString& text, const QKeySequence& key) {
        // Added to the window as well as the toolbar, so the shortcut works wherever focus is in
        // the window.
        QAction* a = new QAction(text, this);
        a->setShortcut(key);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        addAction(a);
        return a;
    };
    actCopy = command(QStringLiteral("Copy"), QKeySequence(QKeySequence::Copy));
    connect(actCopy, &QAction::triggered, this, &MapWindow::copySelection);
    actCut = command(QStringLiteral("Cut"), QKeySequence(QKeySequence::Cut));
    connect(actCut, &QAction::triggered, this, &MapWindow::cutSelection);
    actPaste = command(QStringLiteral("Paste"), QKeySequence(QKeySequence::Paste));
    connect(actPaste, &QAction::triggered, this, &MapWindow::pasteFloating);
    actDelete = command(QStringLiteral("Delete"), QKeySequence(QKeySequence::Delete));
    connect(actDelete, &QAction::triggered, this, &MapWindow::deleteSelection);
    bar->addSeparator();
    bar->addActions({actCopy, actCut, actPaste, actDelete});

    // Keys of a floating block, on only while there is one, so that the arrows scroll otherwise.
    const auto floatingKey = [this](const QList<QKeySequence>& keys, auto slot) {
        QAction* a = new QAction(this);
        a->setShortcuts(keys);
        a->setEnabled(false);
        floatingKeys_.append(a);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    floatingKey({Qt::Key_Return, Qt::Key_Enter}, [this] { placeFloating(); });
    floatingKey({Qt::Key_Escape}, [this] { dropFloating(); });
    floatingKey({Qt::Key_Left}, [this] { floatTo(floatAt_ + QPoint(-1, 0)); });
    floatingKey({Qt::Key_Right}, [this] { floatTo(floatAt_ + QPoint(1, 0)); });
    floatingKey({Qt::Key_Up}, [this] { floatTo(floatAt_ + QPoint(0, -1)); });
    floatingKey({Qt::Key_Down}, [this] { floatTo(floatAt_ + QPoint(0, 1)); });

    bar->addSeparator();
    actGameView = bar->addAction(QStringLiteral("Show what the game sees"));
    actGameView->setCheckable(true);
    actGameView->setToolTip(
        QStringLiteral("Mark 64x64 cells that disagree with their 128x128 cells, and cells of "
                       "codes 15 to 47 that the game reads as water"));
    // marks_ is updated by showChange only while the marks are shown, so turning them on rebuilds
    // them from the map.
    connect(actGameView, &QAction::toggled, this, [this](bool on) {
        if (on) {
            marks_.recompute(map_);
        }
        showMarkCounts();
        canvas_->update();
    });
    actWorldGrid = bar->addAction(QStringLiteral("World grid"));
    actWorldGrid->setCheckable(true);
    actWorldGrid->setToolTip(
        QStringLiteral("Lines every 500 units in the chosen game's world coordinates"));
    connect(actWorldGrid, &QAction::toggled, canvas_, qOverload<>(&QWidget::update));
    // The world grid's labels keep to the view's edges, so a scroll redraws the whole view.
    for (QScrollBar* bar : {scroll_->horizontalScrollBar(), scroll_->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (actWorldGrid->isChecked()) {
                canvas_->update();
            }
        });
    }
    updateSelectActions();
}

bool MapWindow::bothGridsOn() const {
    return grid_ == MapGrid::High && actBothGrids->isChecked();
}

void MapWindow::setSelection(const QRect& cells) {
    // The old outline area is repainted before the selection changes.
    canvas_->update(canvasRectOf(selection_));
    const int side = gridSize(grid_);
    // Clipped to the grid; an empty result becomes a null QRect, which the selection tests check
    // with isNull.
    selection_ = cells.intersected(QRect(0, 0, side, side));
    if (selection_.isEmpty()) {
        selection_ = QRect();
    }
    canvas_->update(canvasRectOf(selection_));
    updateSelectActions();
}

void MapWindow::updateSelectActions() {
    // Copy, cut and delete need both a selection and a map.
    const bool selected = !selection_.isNull() && map_.MapLoaded;
    actCopy->setEnabled(selected);
    actCut->setEnabled(selected);
    actDelete->setEnabled(selected);
    for (QAction* a : floatingKeys_) {
        a->setEnabled(floating_.has_value());
    }
}

QRect MapWindow::selectionOnCanvas() const {
    return canvasRectOf(drag_ == Drag::Move ? selection_ | selection_.translated(moveBy_)
                                            : selection_);
}

void MapWindow::pressSelect(QPoint cell) {
    // A press inside the selection starts a move and copies the cells then; elsewhere it starts a
    // new one-cell selection.
    if (selection_.contains(cell)) {
        drag_ = Drag::Move;
        anchor_ = cell;
        moveBy_ = QPoint();
        moving_ = CellBlock::copy(map_, grid_, selection_);
    } else {
        setSelection(QRect(cell, cell));
        drag_ = Drag::Select;
        anchor_ = cell;
    }
    canvas_->update(selectionOnCanvas());
}

void MapWindow::editStep(const QString& name, const std::function<PaintChange()>& edit) {
    // Ends any drag first, so an open stroke is recorded as its own step before this one.
    endDrag();
    before_ = MapState::of(map_);
    showChange(edit());
    finishStep(name);
}

void MapWindow::copySelection() {
    if (selection_.isNull()) {
        return;
    }
    const CellBlock block = CellBlock::copy(map_, grid_, selection_);
    auto* data = new QMimeData;
    // Two formats: the cell bytes for pasting into the editor, and a PNG for picture programs.
    data->setData(CellsMimeType, block.toBytes());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    block.toImage().save(&buffer, "PNG");
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the QMimeData.
    QGuiApplication::clipboard()->setMimeData(data);
}

void MapWindow::cutSelection() {
    if (selection_.isNull()) {
        return;
    }
    // Copies before clearing, so the clipboard holds the cells as they were.
    copySelection();
    editStep(QStringLiteral("Cut"),
             [this] { return clearCells(map_, grid_, selection_, bothGridsOn()); });
}

void MapWindow::deleteSelection() {
    if (selection_.isNull()) {
        return;
    }
    editStep(QStringLiteral("Delete"),
             [this] { return clearCells(map_, grid_, selection_, bothGridsOn()); });
}

void MapWindow::pasteFloating() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Only the editor's own cell format can be pasted; a plain picture cannot.
    if (!map_.MapLoaded || data == nullptr || !data->hasFormat(CellsMimeType)) {
        return;
    }
    std::optional<CellBlock> block = CellBlock::fromBytes(data->data(CellsMimeType));
    if (!block) {
        return;
    }
    endDrag();
    // Switches to the select tool, so that clicks place or move the block rather than paint.
    actSelect->setChecked(true);
    // Under the pointer when it is over the grid, else in the middle of the view.
    QPoint centre = hover_;
    if (!onGrid(centre)) {
        const QRect view = canvas_->visibleRegion().boundingRect();
        centre = cellAt(QPointF(view.center()));
    }
    // Any block already floating is discarded.
    dropFloating();
    floating_ = std::move(block);
    // The block's top-left cell: centre (10, 10) and size 5x4 give (8, 8).
    floatAt_ = centre - QPoint(floating_->size().width() / 2, floating_->size().height() / 2);
    canvas_->update(canvasRectOf(QRect(floatAt_, floating_->size())));
    updateSelectActions();
}

void MapWindow::floatTo(QPoint corner) {
    // A move to the same cell repaints nothing.
    if (!floating_ || corner == floatAt_) {
        return;
    }
    canvas_->update(canvasRectOf(QRect(floatAt_, floating_->size())));
    floatAt_ = corner;
    canvas_->update(canvasRectOf(QRect(floatAt_, floating_->size())));
}

void MapWindow::placeFloating() {
    if (!floating_) {
        return;
    }
    // The block and its place are copied before dropFloating resets floating_.
    const CellBlock block = *floating_;
    const QPoint at = floatAt_;
    dropFloating();
    editStep(QStringLiteral("Paste"),
             [&] { return pasteBlock(map_, grid_, block, at, bothGridsOn()); });
    // The pasted area becomes the selection, clipped to the grid.
    setSelection(QRect(at, block.size()));
}

void MapWindow::dropFloating() {
    if (floating_) {
        canvas_->update(canvasRectOf(QRect(floatAt_, floating_->size())));
        floating_.reset();
    }
    updateSelectActions();
}

void MapWindow::showMarkCounts() {
    // The counts take room in the status bar only while the marks are shown: a narrow window
    // would otherwise squeeze the cell's own fields.
    const bool shown = actGameView->isChecked() && map_.MapLoaded;
    lblDisagree->setVisible(shown);
    lblHidden->setVisible(shown);
    if (!shown) {
        lblDisagree->clear();
        lblHidden->clear();
        return;
    }
    // setField skips unchanged counts, so they repaint only when they change.
    setField(lblDisagree, QStringLiteral("64x64 disagree: %1").arg(marks_.disagreeingCount()));
    setField(lblHidden, QStringLiteral("Hidden water: %1").arg(marks_.hiddenCount()));
}

} // namespace kelvarin
