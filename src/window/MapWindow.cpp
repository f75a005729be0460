#include "window/MapWindow.h"

#include "document/GameWorld.h"
#include "document/HeightText.h"
#include "files/Error.h"
#include "files/SafeSave.h"
#include "games/GameFolder.h"
#include "images/MapPicture.h"
#include "window/BackgroundPlaceDialog.h"

#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <array>

namespace kelvarin {

namespace {

/// Zoom steps of Ctrl+plus, Ctrl+minus and the wheel.
constexpr std::array<int, 10> ZoomSteps = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};

/// The zoom step after (direction 1) or before (-1) a zoom, which may lie between steps.
int zoomStep(int zoom, int direction) {
    if (direction > 0) {
        const auto next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), zoom);
        return next == ZoomSteps.end() ? ZoomSteps.back() : *next;
    }
    const auto next = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), zoom);
    return next == ZoomSteps.begin() ? ZoomSteps.front() : *(next - 1);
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
            event->ignore();
        }
    }

private:
    MapWindow& owner_;
};

MapWindow::MapWindow(WaterMap& map, MapEditHost& host, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent, Qt::Window), map_(map), host_(host), prompts_(prompts) {
    setObjectName(QStringLiteral("MapWindow"));
    canvas_ = new MapCanvas(*this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll"));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setWidget(canvas_);
    scroll_->viewport()->installEventFilter(this);
    setCentralWidget(scroll_);

    buildToolbar();
    buildStatusBar();
    resize(800, 640);
    updateTitle();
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
    cbxGame->setToolTip(QStringLiteral("The game whose world coordinates the status bar shows"));
    cbxGame->setFocusPolicy(Qt::NoFocus);
    connect(cbxGame, &QComboBox::currentIndexChanged, this, [this] {
        if (!gameFolder_.isEmpty() && !gameFromFolder_) {
            readGameFolder(); // the archives the game reads differ between the games
        }
        canvas_->update(); // the grid moves over the background
        showCell(hover_);
    });
    bar->addWidget(cbxGame);
    bar->addSeparator();

    actZoomIn = bar->addAction(QStringLiteral("Zoom in"));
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
    actPlace = bar->addAction(QStringLiteral("Place..."));
    actPlace->setToolTip(QStringLiteral("Type the world rectangle the background covers"));
    actPlace->setEnabled(false);
    connect(actPlace, &QAction::triggered, this, &MapWindow::placeBackground);

    bar->addWidget(new QLabel(QStringLiteral(" Water opacity "), bar));
    sldOpacity = new QSlider(Qt::Horizontal, bar);
    sldOpacity->setRange(0, 100);
    sldOpacity->setValue(100);
    sldOpacity->setMaximumWidth(120);
    sldOpacity->setFocusPolicy(Qt::NoFocus);
    sldOpacity->setToolTip(QStringLiteral("Opacity of the water layer (0 to 100 %)"));
    connect(sldOpacity, &QSlider::valueChanged, canvas_, qOverload<>(&QWidget::update));
    bar->addWidget(sldOpacity);

    // The painting tools on a second row.
    addToolBarBreak();
    bar = addToolBar(QStringLiteral("Paint"));
    bar->setObjectName(QStringLiteral("paintToolBar"));
    bar->setMovable(false);

    auto* tools = new QActionGroup(this);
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
    actPick->setChecked(true);
    bar->addActions(tools->actions());

    actErase = bar->addAction(QStringLiteral("Erase"));
    actErase->setCheckable(true);
    actErase->setShortcut(QKeySequence(QStringLiteral("E")));
    actErase->setToolTip(QStringLiteral("Paint dry land instead of the selected level (E)"));

    bar->addWidget(new QLabel(QStringLiteral(" Brush size "), bar));
    cbxBrushSize = new QComboBox(bar);
    for (int size : BrushSizes) {
        cbxBrushSize->addItem(QString::number(size), size);
    }
    cbxBrushSize->setCurrentIndex(2);
    cbxBrushSize->setToolTip(QStringLiteral("Brush size in cells"));
    cbxBrushSize->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(cbxBrushSize);

    actBothGrids = bar->addAction(QStringLiteral("Paint both grids"));
    actBothGrids->setCheckable(true);
    actBothGrids->setChecked(true);
    actBothGrids->setToolTip(
        QStringLiteral("Also paint the 64x64 cell under each painted 128x128 cell"));
}

void MapWindow::buildStatusBar() {
    const auto field = [this](const char* name, int minWidth) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(minWidth);
        statusBar()->addWidget(label);
        return label;
    };
    lblPos = field("lblPos", 70);
    lblLevel = field("lblLevel", 80);
    lblDepth = field("lblDepth", 120);
    lblWorld = field("lblWorld", 260);
    lblBackground = new QLabel(this);
    lblBackground->setObjectName(QStringLiteral("lblBackground"));
    statusBar()->addPermanentWidget(lblBackground);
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
        picture_ = QImage();
        return;
    }
    QImage picture = grid_ == MapGrid::High ? renderHighRes(map_) : renderLowRes(map_);
    // Dry cells are left transparent so that a background picture shows through them; with no
    // background they are drawn on white, as the main window shows them.
    picture.setColor(LevelCount, qRgba(0, 0, 0, 0));
    picture_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void MapWindow::refresh() {
    drag_ = Drag::None;
    before_.reset();
    updatePicture();
    canvas_->update();
    showCell(hover_);
}

void MapWindow::setGrid(MapGrid grid) {
    endDrag();
    grid_ = grid;
    (grid == MapGrid::High ? actHighRes : actLowRes)->setChecked(true);
    actBothGrids->setEnabled(grid == MapGrid::High);
    hover_ = QPoint(-1, -1);
    updateTitle();
    updatePicture();
    fitToWindow();
    canvas_->update();
    showCell(hover_);
}

QWidget* MapWindow::canvas() const {
    return canvas_;
}

QPoint MapWindow::cellCentre(QPoint cell) const {
    return cell * zoom_ + QPoint(zoom_ / 2, zoom_ / 2);
}

void MapWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!fitted_) {
        fitted_ = true;
        fitToWindow();
    }
}

void MapWindow::hideEvent(QHideEvent* event) {
    endDrag(); // a stroke cut short by closing the window is still one step
    remember();
    QMainWindow::hideEvent(event);
}

void MapWindow::setZoom(int zoom) {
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
    setZoom(std::min(room.width(), room.height()) / size);
}

void MapWindow::zoomAround(int zoom, QPoint anchor) {
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    const int side = gridSize(grid_) * zoom;
    if (zoom == zoom_ && canvas_->size() == QSize(side, side)) {
        return;
    }
    // The grid position under the anchor stays under it.
    const QPointF atGrid = QPointF(canvas_->mapFrom(scroll_->viewport(), anchor)) / zoom_;
    zoom_ = zoom;
    canvas_->setFixedSize(side, side);
    const QPointF atCanvas = atGrid * zoom;
    scroll_->horizontalScrollBar()->setValue(qRound(atCanvas.x() - anchor.x()));
    scroll_->verticalScrollBar()->setValue(qRound(atCanvas.y() - anchor.y()));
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
    return QMainWindow::eventFilter(watched, event);
}

bool MapWindow::wheelZoom(QWheelEvent* wheel, QPoint anchor) {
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
    return {qFloor(pos.x() / zoom_), qFloor(pos.y() / zoom_)};
}

bool MapWindow::onGrid(QPoint cell) const {
    const int size = gridSize(grid_);
    return cell.x() >= 0 && cell.y() >= 0 && cell.x() < size && cell.y() < size;
}

QRect MapWindow::canvasRectOf(const QRect& cells) const {
    return {cells.x() * zoom_, cells.y() * zoom_, cells.width() * zoom_, cells.height() * zoom_};
}

void MapWindow::showCell(QPoint cell) {
    hover_ = cell;
    if (!map_.MapLoaded || !onGrid(cell)) {
        for (QLabel* label : {lblPos, lblLevel, lblDepth, lblWorld}) {
            label->clear();
        }
        return;
    }
    const std::uint8_t code = map_.cell(grid_, cell.x(), cell.y());
    const bool dry = code >= LevelCount;
    lblPos->setText(positionText({cell.x(), cell.y()}));
    lblLevel->setText(QStringLiteral("Level ") +
                      (dry ? QStringLiteral("dry") : formatLevelNumber(code + 1)));
    lblDepth->setText(
        QStringLiteral("Depth ") +
        (dry ? QStringLiteral("(none)")
             : formatHeight(map_.Levels[code], HeightPattern::Field, host_.decimalSeparator())));
    const WorldRect w = GameWorld(game()).rectOf(grid_, cell);
    lblWorld->setText(
        QStringLiteral("X %1 to %2, Y %3 to %4").arg(w.left).arg(w.right).arg(w.bottom).arg(w.top));
}

std::optional<PaintTarget> MapWindow::paintTarget() const {
    PaintTarget target;
    target.grid = grid_;
    target.bothGrids = grid_ == MapGrid::High && actBothGrids->isChecked();
    if (actErase->isChecked()) {
        target.code = NoWater;
        return target;
    }
    const int level = host_.selectedLevel();
    if (level < 0 || level >= LevelCount) {
        return std::nullopt;
    }
    target.code = static_cast<std::uint8_t>(level);
    return target;
}

QString MapWindow::stepName(const QString& toolStep) const {
    return target_.code == NoWater ? QStringLiteral("Erase") : toolStep;
}

void MapWindow::showChange(const PaintChange& change) {
    if (!change.changed()) {
        return;
    }
    updatePicture();
    const QRect cells = change.in(grid_);
    if (!cells.isNull()) {
        canvas_->update(canvasRectOf(cells));
    }
    showCell(hover_);
}

void MapWindow::finishStep(const QString& name) {
    drag_ = Drag::None;
    if (!before_) {
        return;
    }
    const bool recorded = host_.history().record(*before_, map_, name);
    before_.reset();
    if (recorded) {
        host_.mapEdited(name);
    }
}

QRect MapWindow::rubberBand() const {
    return canvasRectOf(QRect(anchor_, corner_).normalized());
}

void MapWindow::pressCanvas(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    endDrag(); // a drag whose release went elsewhere
    const QPoint cell = cellAt(event->position());
    if (!map_.MapLoaded || !onGrid(cell)) {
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
    before_ = MapState::of(map_);
    if (actFill->isChecked()) {
        showChange(fillRegion(map_, target_, cell));
        finishStep(stepName(QStringLiteral("Fill")));
    } else if (actRectangle->isChecked()) {
        drag_ = Drag::Rectangle;
        anchor_ = corner_ = cell;
        canvas_->update(rubberBand());
    } else {
        drag_ = Drag::Stroke;
        lastCell_ = cell;
        const PaintChange change =
            paintBrush(map_, target_, cell, cbxBrushSize->currentData().toInt());
        showChange(change);
        if (change.changed()) {
            host_.mapPainting();
        }
    }
}

void MapWindow::moveCanvas(QMouseEvent* event) {
    const QPoint cell = cellAt(event->position());
    if (drag_ != Drag::None && !(event->buttons() & Qt::LeftButton)) {
        endDrag(); // the button was released elsewhere
    }
    if (drag_ == Drag::Stroke) {
        if (cell != lastCell_) {
            const PaintChange change =
                paintBrushLine(map_, target_, lastCell_, cell, cbxBrushSize->currentData().toInt());
            lastCell_ = cell;
            showChange(change);
            if (change.changed()) {
                host_.mapPainting();
            }
        }
    } else if (drag_ == Drag::Rectangle) {
        const int last = gridSize(grid_) - 1;
        const QPoint corner(std::clamp(cell.x(), 0, last), std::clamp(cell.y(), 0, last));
        if (corner != corner_) {
            const QRect old = rubberBand();
            corner_ = corner;
            canvas_->update(old | rubberBand());
        }
    }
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
        canvas_->update(rubberBand());
        showChange(paintRectangle(map_, target_, anchor_, corner_));
        finishStep(stepName(QStringLiteral("Rectangle")));
    }
}

void MapWindow::leaveCanvas() {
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
    const QRect target = canvasRectOf(cells);
    const std::optional<BackgroundPiece> piece =
        background_.isNull() ? std::nullopt
                             : backgroundPiece(background_.size(), place_, game(), grid_, cells);
    painter.fillRect(target, Qt::white); // where the background doesn't reach or shows through
    if (piece) {
        const QRectF& t = piece->target;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(
            QRectF(t.x() * zoom_, t.y() * zoom_, t.width() * zoom_, t.height() * zoom_),
            background_, piece->source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    painter.setOpacity(sldOpacity->value() / 100.0);
    painter.drawImage(target, picture_, cells);
    painter.setOpacity(1.0);

    if (zoom_ >= GridLinesZoom) {
        // Lines along the upper and left edge of each cell, as one-pixel rectangles: filling
        // them is many times quicker than stroking lines with a translucent pen.
        const QColor line(96, 96, 96, 80);
        for (int x = cells.left(); x <= cells.right(); ++x) {
            painter.fillRect(QRect(x * zoom_, target.top(), 1, target.height()), line);
        }
        for (int y = cells.top(); y <= cells.bottom(); ++y) {
            painter.fillRect(QRect(target.left(), y * zoom_, target.width(), 1), line);
        }
    }
    if (drag_ == Drag::Rectangle) {
        const QRect band = rubberBand().adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        painter.drawRect(band);
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(band);
    }
}

void MapWindow::setBackground(const QImage& picture) {
    setBackground(picture, gridPlace(game()));
}

void MapWindow::setBackground(const QImage& picture, const WorldPlace& place) {
    gameFolder_.clear();
    picturePath_.clear();
    lblBackground->clear();
    lblBackground->setToolTip(QString());
    showBackground(picture, place);
}

void MapWindow::showBackground(const QImage& picture, const WorldPlace& place) {
    background_ =
        picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    place_ = place;
    actNoBackground->setEnabled(!background_.isNull());
    actPlace->setEnabled(!background_.isNull());
    canvas_->update();
}

void MapWindow::placeBackground() {
    BackgroundPlaceDialog dialog(place_, game(), this);
    if (prompts_.runDialog(dialog)) {
        setBackgroundPlace(dialog.place());
    }
}

void MapWindow::setBackgroundPlace(const WorldPlace& place) {
    if (place.isValid()) {
        place_ = place;
        canvas_->update();
    }
}

Game MapWindow::game() const {
    return cbxGame->currentIndex() == 1 ? Game::ViceCity : Game::Gta3;
}

void MapWindow::setGame(Game game) {
    cbxGame->setCurrentIndex(game == Game::ViceCity ? 1 : 0);
}

void MapWindow::setGameFolder(const QString& folder) {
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
    lblBackground->setToolTip(radar.warnings.join(QLatin1Char('\n')));
}

void MapWindow::loadBackground() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    QFileDialog dialog(this, QStringLiteral("Background"));
    dialog.setObjectName(QStringLiteral("openBackground"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))),
                           QStringLiteral("All files (*)")});
    const std::optional<QString> path = host_.runFileDialog(dialog, prompts_);
    if (!path) {
        return;
    }
    QString problem;
    const std::optional<QImage> picture = readPicture(*path, problem);
    if (!picture) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kelvarin Map"), problem,
                        QMessageBox::Ok, this);
        prompts_.runMessageBox(box);
        return;
    }
    setBackground(*picture);
    picturePath_ = QFileInfo(*path).absoluteFilePath();
}

std::optional<QImage> MapWindow::readPicture(const QString& path, QString& problem) const {
    // Only a regular file is read (a FIFO or a device could block the program or never end),
    // and only up to the picture limit.
    QFile file(QFileInfo(path).absoluteFilePath());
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
    memory->setValue(pictureKey, shown && gameFolder_.isEmpty() ? picturePath_ : QString());
    memory->setValue(gameFolderKey, shown ? gameFolder_ : QString());
    memory->setValue(placeKey, QVariantList{place_.west, place_.north, place_.east, place_.south});
}

void MapWindow::recall() {
    QSettings* memory = host_.memory();
    if (!memory) {
        return;
    }
    restoreGeometry(memory->value(geometryKey).toByteArray());
    if (memory->contains(zoomKey)) {
        fitted_ = true; // the zoom remembered, not the one that fits
        setZoom(memory->value(zoomKey).toInt());
    }
    const QString folder = memory->value(gameFolderKey).toString();
    const QString picture = memory->value(pictureKey).toString();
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
            if (edges.size() == 4) {
                setBackgroundPlace({edges[0].toDouble(), edges[1].toDouble(), edges[2].toDouble(),
                                    edges[3].toDouble()});
            }
        } else {
            lblBackground->setText(QStringLiteral("The background picture %1 is gone")
                                       .arg(QDir::toNativeSeparators(picture)));
        }
    }
    const QString game = memory->value(gameKey).toString();
    if (!game.isEmpty()) {
        setGame(game == QLatin1String("vc") ? Game::ViceCity : Game::Gta3);
    }
}

} // namespace kelvarin
