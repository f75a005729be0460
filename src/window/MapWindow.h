#pragma once

#include "document/CellBlock.h"
#include "document/GameMarks.h"
#include "document/GameWorld.h"
#include "document/MapHistory.h"
#include "document/Painting.h"
#include "document/WaterMap.h"
#include "images/WorldBackground.h"
#include "window/MapEditHost.h"
#include "window/Prompts.h"
#include "window/StatusField.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QRegion>
#include <QScrollArea>
#include <QSlider>
#include <QToolBar>
#include <functional>
#include <optional>
#include <vector>

namespace kelvarin {

class MapCanvas;
class LevelPanel;

/// The map window, "Kelvarin Map": one grid of the map shown large, painted with the mouse.
///
/// It shows the 128x128 or the 64x64 grid (toolbar switch), one colour per level and white for
/// dry, scaled by nearest neighbour at an integral zoom of 1x to 32x (Ctrl+wheel around the
/// pointer, Ctrl+plus and Ctrl+minus in the steps 1, 2, 3, 4, 6, 8, 12, 16, 24, 32; Ctrl+0 and
/// opening fit the grid to the window), scrolled when larger than the window, with thin cell
/// lines from 8x. An optional background picture lies under the water layer, whose opacity a
/// slider sets; dry cells leave the background visible. The background covers a rectangle of
/// the game world (a picture starts on the grid's own rectangle, the games' radar map covers
/// its own) and is drawn there for the game the switch names: Vice City's grid lies 400 units
/// west of GTA3's. The background may be the radar map of a game's folder (setGameFolder()).
/// Through the host's memory it remembers its background, geometry, zoom and game between runs.
///
/// The status bar describes the cell under the pointer in four fields, all empty off the grid:
///   position  "x; y"                                  e.g. "5; 7"
///   level     "Level NN" with NN from "01" to "15", or "Level dry" for codes of 15 and more
///   depth     "Depth " + the height as the main window's read-out writes it ("0.0###" with the
///             host's decimal separator), or "Depth (none)" for a dry cell
///   world     "X left to right, Y bottom to top"     e.g. "X -2048 to -2016, Y 2016 to 2048"
///
/// Go to (Ctrl+G) takes a cell "x; y" or a world position "X, Y" of the chosen game, centres
/// the view on its cell and frames it.
///
/// A fifth field says what a click does now: "Pick a level", "Brush 3: level 08, 7.5",
/// "Fill: level 08, 7.5", "Rectangle: level 08, 7.5" or "Erase". The level panel beside the grid
/// shows the levels as the main window's list does, the paint level framed; a click on a row or
/// the keys 1 to 9 choose levels 01 to 09.
///
/// Tools: Pick (P) selects the cell's level in the main window; Brush (B) paints a square of
/// 1, 2, 3, 5 or 8 cells along the pointer's path; Fill (F) paints the region alike to the
/// clicked cell; Rectangle (R) paints the rectangle dragged out. They paint the code of the
/// host's paint level (nothing when there is none), or dry land (128) while Erase (E) is on.
/// "Paint both grids", on the 128x128 grid, also paints the 64x64 cell under each painted cell. One
/// stroke, fill or rectangle is one undo step, "Paint", "Fill", "Rectangle" or "Erase", recorded in
/// the host's history. A stroke repaints only the cells it changed.
///
/// Select (S) drags out a rectangle of cells; dragging inside it moves its cells ("Move").
/// Ctrl+C copies the selected codes to the clipboard (with a PNG of them in the map colours),
/// Ctrl+X copies and makes them dry ("Cut"), Delete makes them dry ("Delete"). Ctrl+V pastes the
/// copied cells as a floating block that follows the pointer or the arrow keys, placed with a
/// click or Enter ("Paste") and dropped with Escape. "Paint both grids" applies to these too.
///
/// "Show what the game sees" marks the 64x64 cells that disagree with their four 128x128 cells
/// and the cells whose codes 15 to 47 the editor shows as dry but the game reads as water, kept
/// up to date while painting, with a count of each in the status bar. "World grid" draws lines
/// every 500 world units of the chosen game, labelled with their X or Y.
///
/// The window only shows the one map: the host calls refresh() whenever the map changed
/// elsewhere (open, new, undo, redo, an edit in the main window).
class MapWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int MinZoom = 1;
    static constexpr int MaxZoom = 32;
    /// Zoom from which cell lines are drawn.
    static constexpr int GridLinesZoom = 8;

    MapWindow(WaterMap& map, MapEditHost& host, Prompts& prompts, QWidget* parent = nullptr);
    ~MapWindow() override;

    /// Shows the map as it is now, after a change made elsewhere. A stroke or rectangle in
    /// progress ends without painting more.
    void refresh();
    /// Ends a stroke or rectangle in progress as its own step, as releasing the button would,
    /// while the button may still be held: a command that acts on the history (undo, redo,
    /// save) then finds the painting so far in a step of its own.
    void finishStroke() { endDrag(); }
    /// The title ends with " *" while the map has unsaved changes.
    void setUnsaved(bool unsaved);
    /// Shows the host's paint level, which changed, in the level panel and the status bar.
    void showPaintLevel();
    /// Moves the window beside `main` on its screen: to its right where the screen has room,
    /// else where it covers the least of it; the window is made to fit the screen.
    void placeBeside(const QWidget& main);
    /// Whether the window took its place and size from its memory of an earlier run.
    bool placeRemembered() const { return placeRemembered_; }

    MapGrid grid() const { return grid_; }
    /// Shows a grid, fitted to the window.
    void setGrid(MapGrid grid);

    int zoom() const { return zoom_; }
    /// Zooms to `zoom` (clamped to 1 to 32) keeping the centre of the view in place.
    void setZoom(int zoom);
    void zoomIn();
    void zoomOut();
    /// The largest zoom at which the whole grid fits in the window (at least 1x).
    void fitToWindow();

    bool hasBackground() const { return !background_.isNull(); }
    /// Lays a picture under the water layer, stretched over the grid; a null picture removes it.
    void setBackground(const QImage& picture);
    /// Lays a picture under the water layer over the world rectangle `place`.
    void setBackground(const QImage& picture, const WorldPlace& place);
    /// The world rectangle the background covers.
    const WorldPlace& backgroundPlace() const { return place_; }
    /// Moves the background to another world rectangle (ignored when it encloses no area).
    void setBackgroundPlace(const WorldPlace& place);
    /// The background as drawn (premultiplied ARGB), null when there is none.
    const QImage& background() const { return background_; }

    /// The game the switch names, whose world the grid is placed in.
    Game game() const;
    void setGame(Game game);

    /// Lays the radar map of the game installed in `folder` under the water, over the world
    /// rectangle the games' radar covers, and sets the switch to the folder's game. When the
    /// folder doesn't tell which game it holds, the switch stays at GTA3, the status bar asks
    /// for the game, and choosing the other game reads the radar again as that game's. A
    /// folder without radar tiles leaves no background, and the status bar says so.
    void setGameFolder(const QString& folder);
    /// The game folder whose radar lies under the water, empty when there is none.
    const QString& gameFolder() const { return gameFolder_; }

    /// The widget the grid is drawn on, and the centre of a cell in its coordinates.
    QWidget* canvas() const;
    QPoint cellCentre(QPoint cell) const;
    /// Asks for a cell "x; y" or a world position "X, Y" of the chosen game, centres the view
    /// on that cell and marks it (Ctrl+G).
    void goTo();
    /// The cell the last go to marked, or (-1, -1).
    QPoint markedCell() const { return marked_; }
    /// The scroll area around the canvas.
    QScrollArea* scrollArea() const { return scroll_; }

    // Toolbar actions and controls.
    QAction* actHighRes;
    QAction* actLowRes;
    QComboBox* cbxGame;
    QAction* actPick;
    QAction* actBrush;
    QAction* actFill;
    QAction* actRectangle;
    QAction* actSelect;
    QAction* actCopy;
    QAction* actCut;
    QAction* actPaste;
    QAction* actDelete;
    QAction* actGameView;
    QAction* actWorldGrid;
    QAction* actErase;
    QComboBox* cbxBrushSize;
    QAction* actBothGrids;
    QAction* actGoTo;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actFit;
    QAction* actBackground;
    QAction* actNoBackground;
    QAction* actPlace;
    QSlider* sldOpacity;
    /// The level panel, in a dock at the window's side.
    LevelPanel* levelPanel;

    // Status bar fields.
    StatusField* lblPos;
    StatusField* lblLevel;
    StatusField* lblDepth;
    StatusField* lblWorld;
    /// What a click does now.
    QLabel* lblTool;
    /// What became of the background: radar tiles left out, a game to choose, a picture gone.
    QLabel* lblBackground;
    StatusField* lblDisagree;
    StatusField* lblHidden;

    /// The selected cells of the shown grid; a null rectangle when none are.
    QRect selection() const { return selection_; }
    /// Selects a rectangle of cells (clipped to the grid).
    void setSelection(const QRect& cells);
    /// The block being pasted and the cell its upper left corner is over; nothing when none is.
    const std::optional<CellBlock>& floatingBlock() const { return floating_; }
    QPoint floatingCorner() const { return floatAt_; }
    const GameMarks& gameMarks() const { return marks_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // One file dropped on the window: a picture becomes the background, any other file opens
    // as in the main window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class MapCanvas;

    void buildToolbar();
    void buildStatusBar();
    void buildLevelPanel();
    /// Says in the status bar what a click does now.
    void showTool();
    void updateTitle();
    /// Brings the shown grid's picture up to the map, redrawing and repainting only the cells
    /// whose codes changed.
    void updatePicture();
    /// The codes of the shown grid in the map.
    const std::uint8_t* gridCodes() const;
    /// Redraws the cells of `cells` in the pictures from the map and repaints them.
    void redrawCells(const QRect& cells);
    /// The water layer's pixels of `cells` from the grid's picture: dry cells transparent.
    void updateWater(const QRect& cells);
    /// Marks cells for drawing again into the zoomed picture and repaints them.
    void invalidate(const QRect& cells);
    /// Marks the whole zoomed picture for drawing again (zoom, background or opacity changed).
    void invalidateAll();
    /// Sets a status bar field's text when it differs; widens the depth field for a height
    /// longer than any before.
    void setField(StatusField* label, const QString& text);
    /// Draws cells as the canvas shows them: background, water layer at its opacity, lines.
    void drawCells(QPainter& painter, const QRect& cells) const;
    /// The zoomed picture, made to the canvas's size and format; false when it can't be.
    bool ensureZoomed();

    /// The cell under a canvas position (possibly off the grid).
    QPoint cellAt(QPointF pos) const;
    /// The cell shown on the device pixel under a pointer event (possibly off the grid).
    QPoint cellUnder(const QMouseEvent* event) const;
    bool onGrid(QPoint cell) const;
    /// The canvas rectangle of a rectangle of cells.
    QRect canvasRectOf(const QRect& cells) const;
    /// Zooms to `zoom` keeping the point of the scroll area's viewport at `anchor` in place.
    void zoomAround(int zoom, QPoint anchor);
    /// Lays the canvas out at the current zoom with grid position `atGrid` (in cells) under the
    /// viewport point `anchor`. The grid may lie anywhere over the viewport, also partly beside
    /// it; the area around the canvas then grows to take in both, so that the point stays
    /// exact. Covering gives that up for a grid wider than the viewport, which then covers it;
    /// tidy also centres a grid narrower than the viewport.
    enum class Placing { Exact, Covering, Tidy };
    void placeGrid(QPointF atGrid, QPointF anchor, Placing placing = Placing::Exact);
    void showCell(QPoint cell);
    /// Zooms by the wheel's notches around `anchor` (a viewport point) when Ctrl is held;
    /// false, leaving the event alone, otherwise.
    bool wheelZoom(QWheelEvent* wheel, QPoint anchor);

    /// What the tools paint now, or nothing when there is no paint level and Erase is off.
    std::optional<PaintTarget> paintTarget() const;
    QString stepName(const QString& toolStep) const;
    /// Shows what a painting operation changed.
    void showChange(const PaintChange& change);
    /// Records the step begun at the press (if it changed anything) and tells the host.
    void finishStep(const QString& name);
    /// Ends a stroke or rectangle in progress as a release of the button does.
    void endDrag();
    /// The canvas rectangle the rectangle tool outlines while dragging.
    QRect rubberBand() const;
    void loadBackground();
    /// Reads a picture file and lays it under the water; says why when it can't.
    void loadBackgroundFrom(const QString& path);
    /// Asks for the background's world rectangle in the place dialog.
    void placeBackground();
    /// Reads a picture file as a background; nothing, with the problem in `problem`, when it
    /// can't be read.
    std::optional<QImage> readPicture(const QString& path, QString& problem) const;
    /// Takes the background, geometry, zoom and game from the host's memory: a background that
    /// is gone is skipped with a word in the status bar.
    void recall();
    /// Writes them to the host's memory.
    void remember() const;
    /// Shows a picture as the background over `place`, whatever it came from.
    void showBackground(const QImage& picture, const WorldPlace& place);
    /// Reads the radar of the game folder for the game the switch names.
    void readGameFolder();

    // Selection and clipboard.
    void buildSelectActions(QToolBar* bar);
    bool bothGridsOn() const;
    void copySelection();
    void cutSelection();
    void deleteSelection();
    void pasteFloating();
    /// Moves the floating block to have its corner at `corner`.
    void floatTo(QPoint corner);
    void placeFloating();
    void dropFloating();
    /// Runs an edit of the selected cells as one step named `name`.
    void editStep(const QString& name, const std::function<PaintChange()>& edit);
    void updateSelectActions();
    /// The canvas rectangle of the selection as drawn, where a move in progress shows it.
    QRect selectionOnCanvas() const;
    /// The status bar's counts of the game's view.
    void showMarkCounts();
    void pressSelect(QPoint cell);

    // Canvas events.
    void paintCanvas(QPainter& painter, const QRect& exposed);
    void pressCanvas(QMouseEvent* event);
    void moveCanvas(QMouseEvent* event);
    void releaseCanvas(QMouseEvent* event);
    void leaveCanvas();

    WaterMap& map_;
    MapEditHost& host_;
    Prompts& prompts_;
    QScrollArea* scroll_;
    QWidget* stage_; ///< the scroll area's widget: the canvas and the room around it
    MapCanvas* canvas_;
    bool placing_ = false; ///< a layout in progress (its scroll bars resize the viewport)

    MapGrid grid_ = MapGrid::High;
    int zoom_ = 1;
    bool fitted_ = false; ///< fitted once, when first shown
    int wheelDelta_ = 0;  ///< Ctrl+wheel rotation not yet a zoom step
    QImage picture_;      ///< the shown grid's picture (indexed, as the renderer makes it)
    std::vector<std::uint8_t> drawnCodes_; ///< the grid's codes as the picture shows them
    QImage water_; ///< the picture premultiplied, dry cells transparent: the water layer
    QImage background_;
    /// The grid as the canvas shows it at the current zoom, with its lines, so that a scroll or
    /// an expose copies pixels; `stale_` holds the cells not yet drawn into it. Opaque.
    QImage zoomed_;
    QRegion stale_;
    WorldPlace place_;
    QString picturePath_;         ///< the file the background picture was read from
    QString gameFolder_;          ///< whose radar the background is
    bool gameFromFolder_ = false; ///< the folder names its game (else the switch chooses)
    QPoint hover_{-1, -1};
    bool unsaved_ = false;
    QPoint marked_{-1, -1};        ///< the cell the last go to marked
    bool placeRemembered_ = false; ///< the geometry came from the memory of an earlier run
    /// What the status bar's fields show now, so that a move makes only the texts that change.
    struct ShownCell {
        QPoint cell;
        MapGrid grid;
        Game game;
        bool operator==(const ShownCell&) const = default;
    };
    struct ShownLevel {
        std::uint8_t code;
        quint32 heightBits;
        QChar separator;
        bool operator==(const ShownLevel&) const = default;
    };
    std::optional<ShownCell> shownCell_;
    std::optional<ShownLevel> shownLevel_;

    enum class Drag { None, Stroke, Rectangle, Select, Move };
    Drag drag_ = Drag::None;
    PaintTarget target_;             ///< what the drag in progress paints
    std::optional<MapState> before_; ///< the map before the drag in progress
    QPoint lastCell_;                ///< the stroke's last cell
    QPoint anchor_;                  ///< the rectangle's first corner
    QPoint corner_;                  ///< the rectangle's other corner, on the grid

    QRect selection_;                   ///< selected cells, null when none
    QPoint moveBy_;                     ///< how far the move in progress has taken the selection
    CellBlock moving_;                  ///< the cells the move in progress carries
    std::optional<CellBlock> floating_; ///< the block being pasted
    QPoint floatAt_;                    ///< its upper left cell
    GameMarks marks_;                   ///< kept while "Show what the game sees" is on
    QList<QAction*> floatingKeys_;      ///< on only while a block floats
};

} // namespace kelvarin
