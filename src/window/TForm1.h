#pragma once

#include "document/MapHistory.h"
#include "document/WaterMap.h"
#include "window/CommandLine.h"
#include "window/MapEditHost.h"

#include <QMainWindow>
#include <QRandomGenerator>
#include <QSettings>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QKeyEvent;
class QPainter;
class QRect;

namespace kelvarin {

class GridPicture;
class MapWindow;
class Prompts;
class RecoveryKeeper;
struct RecoveryRecord;
struct LevelRowState;
namespace Ui {
class TForm1;
}

/// The application title: the caption of simple messages and of the error display.
inline const QString ApplicationTitle = QStringLiteral("GTA3 & VC Kelvarin");

/// The editor's main window: two map pictures, the level list with the height field, the
/// buttons, menus and dialogs. Its components are laid out in TForm1.ui and carry their names
/// as object names (Panel1, Img128, cbx, edt, Button1, ...). It is a thin layer over the water
/// map: its handlers call the map's operations, and it answers their window operations
/// (selection, height field, pictures, dialogs). Dialogs and message boxes run through a Prompts
/// object that tests can replace. It keeps the map's undo history: each handler that may change
/// the map records one step around the map's operation, and the Edit menu takes steps back.
/// The map window ("&查看" > "&大地图", Ctrl+M, or a double click on a picture) is built on first
/// use; it paints the level last chosen (paintLevel(), which stays on its water when packing
/// renumbers the levels) and records its steps in the same history, and every change of the
/// map made here redraws it. Between runs it remembers, in its
/// memory (settings), the folder each file dialog was last used in and the water files last opened
/// or saved under a new name, which the File menu lists. Unsaved changes are kept in a recovery
/// file (RecoveryKeeper) and offered again when their file is opened; the first save over an opened
/// file keeps its original bytes as "<name>.orig". A game's folder (File menu, command line or
/// drop) opens its water file and shows the map window with the game's radar map under the water.
class TForm1 : public QMainWindow, private WindowOps, private MapEditHost {
    Q_OBJECT

public:
    /// The editor's window on the one water map, with the real dialogs and the user's settings
    /// as its memory.
    explicit TForm1(QWidget* parent = nullptr);
    /// A window on `map` whose dialogs run through `prompts`, remembering in `memory` (nothing
    /// between runs when it is null).
    TForm1(WaterMap& map, std::unique_ptr<Prompts> prompts,
           std::unique_ptr<QSettings> memory = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    /// The area that stands for the client area of 250 x 198 pixels inside a 2-pixel border.
    QWidget* clientArea() const;
    /// The file dialogs for water files, for opening and for saving pictures. Each is built
    /// when first asked for: they take longer to make than the rest of the window.
    QFileDialog* open();
    QFileDialog* openPic();
    QFileDialog* savePic();
    /// The dialog that asks the name for Save As.
    QFileDialog* saveAs();
    /// The water files the File menu lists, the latest first (at most RecentFileCount).
    QStringList recentFiles() const;
    static constexpr int RecentFileCount = 8;
    /// The decimal separator heights are written and read with (the user's locale's).
    QChar decimalSeparator() const override { return separator_; }
    void setDecimalSeparator(QChar separator);
    /// Seeds the draw of the provisional heights that imports give new levels (seeded from the
    /// clock at start), so that two imports of one picture can be made to agree.
    void seedImportHeights(quint32 seed) { random_.seed(seed); }
    /// Opens the file the command line names as the Open command would, once the window shows;
    /// a refused command line or a file that can't be read shows in the error display. Without
    /// a file, the most recent unsaved changes kept by an earlier run are offered.
    void openAtStart(const StartRequest& request);

    /// The text the About message shows.
    static QString aboutText();
    /// The error display's text for an error message: a full stop is added when the last
    /// character sorts after ".".
    static QString errorDisplayText(const QString& message);

    // Event handlers.
    void ffnen1Click();
    /// Asks for a game's folder and opens it as openGameFolder() does.
    void OpenGameFolder1Click();
    /// Opens the water map data/waterpro.dat of a game's folder (found ignoring case) as the
    /// Open command would, then shows the map window with the game's radar map under the
    /// water and its switch on the folder's game.
    void openGameFolder(const QString& folder);
    void FormCreate();
    void About1Click();
    void cbxDrawItem(QPainter& painter, int index, const QRect& rect, LevelRowState state);
    void cbxChange();
    void Button1Click();
    bool edtKeyDown(QKeyEvent* event);
    void Button3Click();
    void Button4Click();
    void Img128MouseMove(int x, int y);
    void Img64MouseMove(int x, int y);
    void Save1Click();
    void SaveAs1Click();
    void Button2Click();
    void Img128MouseUp(int x, int y);
    void Img64MouseUp(int x, int y);
    void Button5Click();
    void Button6Click();
    void ExportHiResMAp1Click();
    void ExportLowResMap1Click();
    void ImportLowResMap2Click();
    void ImportLowResMap1Click();
    void New1Click();
    void Undo1Click();
    void Redo1Click();
    void ShowMap1Click();
    void Img128DblClick(int x, int y);
    void Img64DblClick(int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A file dropped on the window opens as the Open command would; a picture dropped on one of
    // the map pictures is imported into its grid.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class FileDialog { Open, OpenPic, SavePic, SaveAs };

    // Window operations the map's operations call.
    void selectLevel(int k) override;
    void showHeight(int k) override;
    void repaintLevelList() override;
    void redrawMaps() override;
    QImage heldPicture(bool highRes) const override;
    void SetEditing(bool value) override;
    std::optional<QString> runOpenDialog() override;
    std::optional<QString> runOpenPicDialog() override;
    std::optional<QString> runSavePicDialog() override;
    void setPictureDialogsFolder(const QString& folder) override;
    void setSavePicFileName(const QString& name) override;
    bool confirmSave(const QString& question) override;
    void showMessage(const QString& text) override;

    // What the map window asks of the main window.
    int paintLevel() const override { return paintLevel_; }
    void chooseLevel(int level) override;
    void pickLevel(int x, int y, MapGrid grid) override;
    MapHistory& history() override;
    void mapPainting(const PaintChange& change) override;
    void mapEdited(const QString& stepName) override;
    std::optional<QString> runFileDialog(QFileDialog& dialog, Prompts& prompts) override;
    QSettings* memory() override { return memory_.get(); }
    void openDroppedFile(const QString& path) override;

    void OpenWaterFile();
    bool SaveWaterFile();
    /// Save as the Save item and button run it: the stroke in progress ends as a step, the map
    /// is packed and written, and a successful save removes the kept unsaved changes.
    void saveMap();
    /// Runs work that may replace the map (Open, New, a drop): the unsaved changes are kept on
    /// disk first. Returns whether a map was loaded; the recovery then follows it.
    bool replaceMap(const std::function<void()>& work, bool newMap);
    /// Offers the unsaved changes kept for the file just opened, if there are any.
    void offerKeptChanges();
    /// Offers the most recently kept unsaved changes, at a start without a file.
    void offerLatestKeptChanges();
    /// Asks whether to restore kept changes ("Unsaved changes to ... Restore them?").
    bool askRestore(const RecoveryRecord& kept);
    /// Puts the kept map in place of the loaded one, as one step of unsaved changes.
    void restoreKept(const RecoveryRecord& kept);
    /// A brush stroke or rectangle in progress in the map window becomes its own step.
    void closeStroke();
    /// Tells the recovery when a step was recorded, undone or redone since the last look.
    void noteHistory();
    void DrawMaps();
    /// The two pictures of the main window, drawn from the map.
    void drawPictures();
    /// Makes `level` the level the map window paints, remembering its height as the water it
    /// stands for.
    void setPaintLevel(int level);
    /// After a change of the map: the paint level moves to the level that holds its water now.
    void followPaintWater();
    /// Shows the map window on `grid` (fitted), or on the grid it shows when none is given;
    /// builds it the first time.
    void showMapWindow(std::optional<MapGrid> grid);

    /// What the form can't say: label widths from their texts, the window-wide shortcuts, the
    /// level list's painter and the handlers.
    void completeComponents();
    /// The dialog `which`, built on first use (in the folder it was last used in, when the
    /// memory knows one).
    QFileDialog* fileDialog(FileDialog which);
    /// Runs the dialog `which`; the folder of the chosen file is remembered for it.
    std::optional<QString> runDialog(FileDialog which);
    /// Runs `dialog` and remembers the folder of the file chosen, under the dialog's name.
    std::optional<QString> runRemembering(QFileDialog& dialog);
    /// Sets `dialog`'s folder to the one remembered under its name, when there is one.
    void startInRememberedFolder(QFileDialog& dialog) const;
    /// Puts `path` first in the list of recent files.
    void rememberRecentFile(const QString& path);
    /// The File menu's recent files, greyed out where the file is missing.
    void fillRecentFilesMenu();
    /// Runs a handler's work; an error ends it and is shown in the error display.
    void guarded(const std::function<void()>& work);
    void showError(const QString& message);
    /// Runs a handler's work as guarded() does, recording it as one step named `name` when it
    /// changed the map (also when an error ended it part-way), then updates the Edit menu.
    void recordStep(const QString& name, const std::function<void()>& work);
    /// The map changed as a whole outside a packing (undo, redo): the window shows it as
    /// packing leaves it (level 1 selected with its height, the list and the pictures drawn
    /// anew) and the Edit menu names the steps now at hand.
    void showChangedMap();
    /// The Edit menu's items name the step they would undo or redo; each is enabled only when
    /// a map is loaded and there is such a step.
    void updateEditMenu();

    /// The code of the cell under picture position (x, y), or nothing when no map is loaded or
    /// the position lies off the grid.
    std::optional<std::uint8_t> codeUnder(const GridPicture* view, int x, int y) const;
    /// What a drop does: the file it opens, or the picture it imports and into which grid.
    struct DropWork;
    /// The work of dropping `event`'s data where it is, or nothing when the drop is refused.
    std::optional<DropWork> dropWork(const QDropEvent* event) const;
    /// Opens a water file as the Open command would; true when it was opened.
    bool openFile(const QString& path);
    /// Opens a game's folder or a water file, whichever `path` names.
    void openFileOrFolder(const QString& path);
    void readOut(const GridPicture* view, int x, int y);
    void selectByClick(const GridPicture* view, int x, int y);

    WaterMap& map_;
    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<RecoveryKeeper> recovery_;
    std::unique_ptr<Ui::TForm1> ui;
    MapHistory history_;
    std::uint64_t seenRevision_ = 0; ///< the history's revision last told to the recovery
    std::uint64_t mapsLoaded_ = 0;   ///< counts the maps opened or made new
    /// The file the map was opened from (its FileName then), empty for a new map: only a save
    /// over an opened file keeps the original.
    QString openedFile_;
    /// The Edit menu items' captions, before a step's name is added.
    QString undoCaption_;
    QString redoCaption_;
    std::array<QFileDialog*, 4> dialogs_{};
    /// What the window remembers between runs; null for nothing.
    std::unique_ptr<QSettings> memory_;
    /// The dialog that asks for a game's folder, built on first use.
    QFileDialog* gameFolderDialog_ = nullptr;
    /// The start folder of the picture dialogs, for those not built yet.
    QString pictureFolder_;
    QChar separator_;
    QRandomGenerator random_;
    bool centred_ = false;
    /// The level the map window paints and the height it had when chosen or last followed.
    int paintLevel_ = -1;
    float paintHeight_ = 0.0f;
    /// A map was opened or made new: the paint level becomes the list's once it is shown.
    bool paintLevelFromList_ = false;
    /// Built on first use; destroyed before the members it refers to.
    std::unique_ptr<MapWindow> mapWindow_;
};

} // namespace kelvarin
