#include "window/TForm1.h"

#include "document/HeightText.h"
#include "document/Recovery.h"
#include "document/WaterFile.h"
#include "files/Error.h"
#include "games/GameFolder.h"
#include "images/MapImages.h"
#include "images/MapPicture.h"
#include "images/PictureKind.h"
#include "ui_TForm1.h"
#include "window/GridPicture.h"
#include "window/LevelList.h"
#include "window/MapWindow.h"
#include "window/PicturePreview.h"
#include "window/Prompts.h"
#include "window/ToolTips.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <chrono>

namespace kelvarin {

namespace {

// The window's font: a plain sans-serif of 11 pixels, with a CJK face for the Chinese captions.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// The program's icon, in the sizes of title bars and task bars. A larger one would only slow
// the start: X11 sends every size to the window manager, and docks take the desktop file's icon.
QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/kelvarin-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// Widens a label to the width of its text, so that a caption in a wider font than the layout
// was made for is not cut off.
void widenToText(QLabel* label) {
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    label->resize(std::max(label->width(), textWidth), label->height());
}

// How one of the window's file dialogs is set up.
struct FileDialogSetup {
    QString name;
    QFileDialog::AcceptMode acceptMode;
    QFileDialog::FileMode fileMode;
    QFileDialog::Options options;
    QStringList nameFilters; ///< the first is selected
    QString defaultSuffix;
    QString fileName; ///< offered at the start
    bool preview;     ///< a preview of the selected picture beside the file list
};

// The setup of the window's file dialogs, in the order of TForm1::FileDialog.
FileDialogSetup fileDialogSetup(int which) {
    switch (which) {
    case 0: // open: water files
        return {QStringLiteral("open"),
                QFileDialog::AcceptOpen,
                QFileDialog::ExistingFile,
                QFileDialog::HideNameFilterDetails,
                {QStringLiteral("Waterpro.dat (waterpro.dat)"), QStringLiteral("All Files (*)")},
                QString(),
                QStringLiteral("waterpro.dat"),
                false};
    case 1: // openPic: pictures to import
        return {QStringLiteral("openPic"),
                QFileDialog::AcceptOpen,
                QFileDialog::ExistingFile,
                {},
                {QStringLiteral("4字节 点阵图 (*.bmp)")},
                QStringLiteral("bmp"),
                QString(),
                true};
    case 2: // savePic: exported pictures; an existing file is replaced without asking
        return {QStringLiteral("savePic"),
                QFileDialog::AcceptSave,
                QFileDialog::AnyFile,
                QFileDialog::DontConfirmOverwrite,
                {QStringLiteral("4bit Bitmaps (*.bmp)")},
                QStringLiteral("bmp"),
                QString(),
                true};
    default: // saveAs: the name for Save As; replacing a file is confirmed
        return {QStringLiteral("saveAs"),
                QFileDialog::AcceptSave,
                QFileDialog::AnyFile,
                QFileDialog::HideNameFilterDetails,
                {QStringLiteral("Waterpro.dat (waterpro.dat)"), QStringLiteral("All Files (*)")},
                QString(),
                QStringLiteral("waterpro.dat"),
                false};
    }
}

// The keys of the window's memory.
const QString recentFilesKey = QStringLiteral("recentFiles");
QString folderKey(const QString& dialogName) {
    return QStringLiteral("folders/") + dialogName;
}

// The name of a step on level k (0 to 14), numbered as the level list shows it: "Clear level 03".
QString levelStepName(const QString& what, int k) {
    return what + QLatin1Char(' ') + formatLevelNumber(k + 1);
}

// The step an import into the grid is, from the pop-up menu or a dropped picture.
QString importStepName(MapGrid grid) {
    return grid == MapGrid::High ? QStringLiteral("Import HighRes Map")
                                 : QStringLiteral("Import LowRes Map");
}

// True when the key pressed is one of the action's shortcuts.
bool isShortcutOf(const QAction* action, const QKeyEvent* event) {
    return action->shortcuts().contains(QKeySequence(event->keyCombination()));
}

// Closes the completion list of a dialog's name field. The list is a popup window of its own,
// which the dialog's closing leaves open when Enter reached the field while the list showed:
// an open popup takes the next click anywhere in the program, and no tooltip shows meanwhile.
void closeCompletionLists(QDialog& dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QWidget* list = completer->popup(); list->isVisible()) {
            list->hide();
        }
    }
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : TForm1(WaterMap::instance(), std::make_unique<Prompts>(), std::make_unique<QSettings>(),
             parent) {}

TForm1::TForm1(WaterMap& map, std::unique_ptr<Prompts> prompts, std::unique_ptr<QSettings> memory,
               QWidget* parent)
    : QMainWindow(parent), map_(map), prompts_(std::move(prompts)),
      recovery_(std::make_unique<RecoveryKeeper>(map, recoveryFolder())),
      ui(std::make_unique<Ui::TForm1>()), memory_(std::move(memory)) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setWindowIcon(programIcon()); // the dialogs and message boxes take it from their window
    const QString point = QLocale::system().decimalPoint();
    separator_ = point.isEmpty() ? QLatin1Char('.') : point.front();
    ui->setupUi(this);
    recovery_->setOnUnsavedChanged([this](bool unsaved) {
        if (mapWindow_) {
            mapWindow_->setUnsaved(unsaved);
        }
    });
    completeComponents();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::completeComponents() {
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label5}) {
        widenToText(label);
    }
    // The shortcuts act from every control: a window-wide action sees the key first (the
    // height field keeps its own undo keys, see eventFilter).
    ui->Redo1->setShortcuts(
        {ui->Redo1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addActions({ui->New1, ui->ffnen1, ui->Save1, ui->SaveAs1, ui->Undo1, ui->Redo1, ui->ShowMap1});
    undoCaption_ = ui->Undo1->text();
    redoCaption_ = ui->Redo1->text();

    ui->cbx->setDrawItem([this](QPainter& painter, int index, const QRect& rect,
                                LevelRowState state) { cbxDrawItem(painter, index, rect, state); });
    ui->edt->installEventFilter(this);
    ui->Img128->installEventFilter(this);
    ui->Img64->installEventFilter(this);
    setAcceptDrops(true);
    connect(ui->cbx, &QComboBox::activated, this, [this] { cbxChange(); });
    // A level the user selects in the list is the one the map window paints; the program's own
    // selections (packing, opening) block the list's signals and leave it.
    connect(ui->cbx, &QComboBox::currentIndexChanged, this, [this](int level) {
        if (level >= 0) {
            setPaintLevel(level);
        }
    });
    connect(ui->cbx, &LevelList::enterPressed, ui->Button2, &QPushButton::click);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(ui->Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(ui->Img128, &GridPicture::pointerMoved, this, &TForm1::Img128MouseMove);
    connect(ui->Img64, &GridPicture::pointerMoved, this, &TForm1::Img64MouseMove);
    connect(ui->Img128, &GridPicture::buttonReleased, this, &TForm1::Img128MouseUp);
    connect(ui->Img64, &GridPicture::buttonReleased, this, &TForm1::Img64MouseUp);
    connect(ui->Img128, &GridPicture::doubleClicked, this, &TForm1::Img128DblClick);
    connect(ui->Img64, &GridPicture::doubleClicked, this, &TForm1::Img64DblClick);

    connect(ui->New1, &QAction::triggered, this, [this] { New1Click(); });
    connect(ui->ffnen1, &QAction::triggered, this, [this] { ffnen1Click(); });
    connect(ui->OpenGameFolder1, &QAction::triggered, this, [this] { OpenGameFolder1Click(); });
    connect(ui->Save1, &QAction::triggered, this, [this] { Save1Click(); });
    connect(ui->SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(); });
    // The list shows whether each file is there as the menu opens.
    connect(ui->RecentFiles1, &QMenu::aboutToShow, this, [this] { fillRecentFilesMenu(); });
    fillRecentFilesMenu();
    // Exit closes the window like its close button. It has no shortcut: Ctrl+X belongs to
    // cutting text in the height field.
    connect(ui->Beenden1, &QAction::triggered, this, &QWidget::close);
    connect(ui->Undo1, &QAction::triggered, this, [this] { Undo1Click(); });
    connect(ui->Redo1, &QAction::triggered, this, [this] { Redo1Click(); });
    connect(ui->ShowMap1, &QAction::triggered, this, [this] { ShowMap1Click(); });
    connect(ui->About1, &QAction::triggered, this, [this] { About1Click(); });
    connect(ui->ImportLowResMap1, &QAction::triggered, this, [this] { ImportLowResMap1Click(); });
    connect(ui->ExportHiResMAp1, &QAction::triggered, this, [this] { ExportHiResMAp1Click(); });
    connect(ui->ImportLowResMap2, &QAction::triggered, this, [this] { ImportLowResMap2Click(); });
    connect(ui->ExportLowResMap1, &QAction::triggered, this, [this] { ExportLowResMap1Click(); });
}

QWidget* TForm1::clientArea() const {
    return ui->client;
}

QFileDialog* TForm1::fileDialog(FileDialog which) {
    const auto index = static_cast<std::size_t>(which);
    QFileDialog*& dialog = dialogs_[index];
    if (dialog) {
        return dialog;
    }
    const FileDialogSetup setup = fileDialogSetup(static_cast<int>(index));
    dialog = new QFileDialog(this);
    dialog->setObjectName(setup.name);
    connect(dialog, &QDialog::finished, dialog, [dialog] { closeCompletionLists(*dialog); });
    dialog->setOptions(setup.options | QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(setup.fileMode);
    dialog->setAcceptMode(setup.acceptMode);
    dialog->setNameFilters(setup.nameFilters);
    dialog->selectNameFilter(setup.nameFilters.constFirst());
    dialog->setDefaultSuffix(setup.defaultSuffix);
    startInRememberedFolder(*dialog);
    if (!setup.fileName.isEmpty()) {
        dialog->selectFile(setup.fileName);
    }
    if (setup.preview) {
        PicturePreview::addTo(*dialog);
        if (!pictureFolder_.isEmpty()) {
            dialog->setDirectory(pictureFolder_);
        }
    }
    return dialog;
}

QFileDialog* TForm1::open() {
    return fileDialog(FileDialog::Open);
}

QFileDialog* TForm1::openPic() {
    return fileDialog(FileDialog::OpenPic);
}

QFileDialog* TForm1::savePic() {
    return fileDialog(FileDialog::SavePic);
}

QFileDialog* TForm1::saveAs() {
    return fileDialog(FileDialog::SaveAs);
}

std::optional<QString> TForm1::runDialog(FileDialog which) {
    return runRemembering(*fileDialog(which));
}

std::optional<QString> TForm1::runRemembering(QFileDialog& dialog) {
    const std::optional<QString> chosen = prompts_->runFileDialog(dialog);
    if (chosen && memory_) {
        memory_->setValue(folderKey(dialog.objectName()), QFileInfo(*chosen).absolutePath());
    }
    return chosen;
}

void TForm1::startInRememberedFolder(QFileDialog& dialog) const {
    if (!memory_) {
        return;
    }
    const QString folder = memory_->value(folderKey(dialog.objectName())).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        dialog.setDirectory(folder);
    }
}

// The map window's dialogs are built each time they are used: each starts where it was last
// used. They run through the same prompts as the main window's.
std::optional<QString> TForm1::runFileDialog(QFileDialog& dialog, Prompts&) {
    startInRememberedFolder(dialog);
    return runRemembering(dialog);
}

QStringList TForm1::recentFiles() const {
    return memory_ ? memory_->value(recentFilesKey).toStringList().mid(0, RecentFileCount)
                   : QStringList();
}

void TForm1::rememberRecentFile(const QString& path) {
    if (!memory_) {
        return;
    }
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    memory_->setValue(recentFilesKey, files.mid(0, RecentFileCount));
    fillRecentFilesMenu();
}

void TForm1::fillRecentFilesMenu() {
    ui->RecentFiles1->clear();
    const QStringList files = recentFiles();
    for (const QString& path : files) {
        // The path as it is: an '&' would otherwise mark an access key.
        QAction* item = ui->RecentFiles1->addAction(
            QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setEnabled(QFileInfo(path).isFile());
        connect(item, &QAction::triggered, this, [this, path] { openFile(path); });
    }
    ui->RecentFiles1->menuAction()->setEnabled(!files.isEmpty());
}

void TForm1::setDecimalSeparator(QChar separator) {
    separator_ = separator;
    ui->cbx->repaintRows();
    if (mapWindow_) {
        mapWindow_->refresh(); // its status bar writes depths with the separator
    }
}

// ---- start-up -------------------------------------------------------------------------------

void TForm1::FormCreate() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    random_.seed(static_cast<quint32>(ticks));
    setWindowTitle(QStringLiteral("Kelvarin 1.0"));
    for (int i = 0; i < LevelCount; ++i) {
        ui->cbx->addItem(QString());
    }
    ui->cbx->setCurrentIndex(-1);
    SetEditing(false);
    ui->Button2->setFocus();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_) {
        centred_ = true;
        setFixedSize(size());
        if (const QScreen* s = screen()) {
            move(s->availableGeometry().center() - frameGeometry().center() + pos());
        }
    }
}

QString TForm1::aboutText() {
    return QStringList{QStringLiteral("Kelvarin"),
                       QStringLiteral("Version 1.0"),
                       QStringLiteral("25. 07. 2003"),
                       QString(),
                       QStringLiteral("An editor for the water map file waterpro.dat."),
                       QStringLiteral("Made by the Kelvarin developers."),
                       QStringLiteral("Source code and issues: the Kelvarin project repository.")}
        .join(QStringLiteral("\r\n"));
}

QString TForm1::errorDisplayText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

// ---- error display and messages -------------------------------------------------------------

void TForm1::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const Error& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
}

void TForm1::recordStep(const QString& name, const std::function<void()>& work) {
    guarded([&] {
        // Committed when the work ends, also by an error: what it changed until then is undone
        // as one step.
        const ScopedMapStep step(history_, map_, name);
        work();
    });
    updateEditMenu();
}

void TForm1::showError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, errorDisplayText(message),
                    QMessageBox::Ok, this);
    prompts_->runMessageBox(box);
}

void TForm1::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, text, QMessageBox::Ok, this);
    prompts_->runMessageBox(box);
}

bool TForm1::confirmSave(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Save Water Map"), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    return prompts_->runMessageBox(box) == QMessageBox::Yes;
}

// ---- window operations ----------------------------------------------------------------------

void TForm1::selectLevel(int k) {
    const QSignalBlocker blocker(ui->cbx);
    ui->cbx->setCurrentIndex(k);
    // The box shows the selected row from the map: paint it again even when the index stays
    // (opening another file selects level 1 again, with other heights).
    ui->cbx->update();
}

void TForm1::showHeight(int k) {
    ui->edt->setText(formatHeight(map_.Levels.at(static_cast<std::size_t>(k)), HeightPattern::Field,
                                  separator_));
}

void TForm1::repaintLevelList() {
    ui->cbx->repaintRows();
}

void TForm1::redrawMaps() {
    DrawMaps();
}

QImage TForm1::heldPicture(bool highRes) const {
    return highRes ? ui->Img128->picture() : ui->Img64->picture();
}

void TForm1::SetEditing(bool value) {
    // Editing starts on a map just opened or made new: its history starts empty, and the map
    // window paints the level the list selects once the map is shown.
    if (value) {
        ++mapsLoaded_;
    }
    history_.clear();
    paintLevelFromList_ = value;
    updateEditMenu();
    ui->cbx->setEnabled(value);
    ui->edt->setEnabled(value);
    ui->Save1->setEnabled(value);
    ui->SaveAs1->setEnabled(value);
    ui->ShowMap1->setEnabled(value);
    ui->Button1->setEnabled(value);
    ui->Button3->setEnabled(value);
    ui->Button4->setEnabled(value);
    ui->Button5->setEnabled(value);
    ui->Button6->setEnabled(value);
    if (!value) {
        ui->Img64->clear();
        ui->Img128->clear();
    }
}

std::optional<QString> TForm1::runOpenDialog() {
    return runDialog(FileDialog::Open);
}

std::optional<QString> TForm1::runOpenPicDialog() {
    return runDialog(FileDialog::OpenPic);
}

std::optional<QString> TForm1::runSavePicDialog() {
    return runDialog(FileDialog::SavePic);
}

void TForm1::setPictureDialogsFolder(const QString& folder) {
    pictureFolder_ = folder;
    for (FileDialog which : {FileDialog::OpenPic, FileDialog::SavePic}) {
        if (QFileDialog* dialog = dialogs_[static_cast<std::size_t>(which)]) {
            dialog->setDirectory(folder);
        }
    }
}

void TForm1::setSavePicFileName(const QString& name) {
    savePic()->selectFile(name);
}

// The open of the dialog's file; a file opened joins the recent files (a failed open throws
// before).
void TForm1::OpenWaterFile() {
    const std::optional<QString> chosen = runOpenDialog();
    if (!chosen) {
        return;
    }
    OpenWaterFileAt(map_, *this, *chosen);
    rememberRecentFile(map_.FileName);
}

void TForm1::SaveAs1Click() {
    if (!map_.MapLoaded) {
        return;
    }
    saveAs()->selectFile(map_.FileName); // offered where the map's file is, under its name
    const std::optional<QString> path = runDialog(FileDialog::SaveAs);
    if (!path) {
        return;
    }
    closeStroke();
    bool written = false;
    recordStep(QStringLiteral("Pack levels"), [this, &path, &written] {
        SaveWaterFileAs(map_, *this, *path);
        written = true;
        rememberRecentFile(map_.FileName);
    });
    if (written) {
        // The file is the editor's own now: a later save over it keeps no original.
        openedFile_.clear();
        recovery_->saved(map_.FileName);
    }
}

bool TForm1::SaveWaterFile() {
    return kelvarin::SaveWaterFile(map_, *this,
                                   openedFile_.isEmpty() ? OriginalCopy::None : OriginalCopy::Keep);
}

void TForm1::saveMap() {
    closeStroke();
    bool written = false;
    // Save packs the map before it writes: a packing that changed it is a step, even when the
    // write then fails.
    recordStep(QStringLiteral("Pack levels"), [this, &written] { written = SaveWaterFile(); });
    if (written) {
        recovery_->saved(map_.FileName);
    }
}

void TForm1::showChangedMap() {
    selectLevel(0);
    showHeight(0);
    repaintLevelList();
    redrawMaps();
    updateEditMenu();
}

void TForm1::updateEditMenu() {
    noteHistory();
    const bool undo = map_.MapLoaded && history_.canUndo();
    const bool redo = map_.MapLoaded && history_.canRedo();
    ui->Undo1->setEnabled(undo);
    ui->Undo1->setText(undo ? undoCaption_ + QLatin1Char(' ') + history_.undoName() : undoCaption_);
    ui->Redo1->setEnabled(redo);
    ui->Redo1->setText(redo ? redoCaption_ + QLatin1Char(' ') + history_.redoName() : redoCaption_);
}

// Every step recorded, undone or redone ends in updateEditMenu(), which looks here.
void TForm1::noteHistory() {
    if (history_.revision() != seenRevision_) {
        seenRevision_ = history_.revision();
        if (map_.MapLoaded) {
            recovery_->changed();
        }
    }
}

void TForm1::closeStroke() {
    if (mapWindow_) {
        mapWindow_->finishStroke();
    }
}

// ---- kept unsaved changes -------------------------------------------------------------------

bool TForm1::replaceMap(const std::function<void()>& work, bool newMap) {
    closeStroke();
    recovery_->flush();
    const std::uint64_t loaded = mapsLoaded_;
    guarded(work);
    if (mapsLoaded_ == loaded) {
        return false;
    }
    openedFile_ = newMap ? QString() : map_.FileName;
    recovery_->follow(map_.FileName, newMap);
    return true;
}

void TForm1::offerKeptChanges() {
    const std::optional<RecoveryRecord> kept = readRecovery(recovery_->file());
    if (!kept) {
        return;
    }
    if (askRestore(*kept)) {
        restoreKept(*kept);
    } else {
        recovery_->discard();
    }
}

void TForm1::offerLatestKeptChanges() {
    const auto latest = latestRecovery(recovery_->folder());
    if (!latest) {
        return;
    }
    const auto& [file, kept] = *latest;
    if (!askRestore(kept)) {
        QFile::remove(file);
        return;
    }
    if (!kept.newMap && QFileInfo(kept.path).isFile()) {
        if (!replaceMap([this, &kept] { OpenWaterFileAt(map_, *this, kept.path); }, false)) {
            return; // the file can't be read now: the kept changes stay for a later try
        }
    } else {
        // A new map, or a file gone since: the kept map alone, to be saved at its path.
        replaceMap([this] { map_.NewMap(*this); }, true);
        map_.FileName = kept.path;
        setPictureDialogsFolder(folderOf(kept.path));
        recovery_->follow(kept.path, kept.newMap);
    }
    restoreKept(kept);
}

bool TForm1::askRestore(const RecoveryRecord& kept) {
    QString text = QStringLiteral("Unsaved changes to %1 from %2 were kept when the editor last "
                                  "closed.")
                       .arg(QDir::toNativeSeparators(kept.path),
                            QLocale().toString(kept.written.toLocalTime(), QLocale::ShortFormat));
    if (!kept.newMap && kept.fileChangedOnDisk()) {
        text += QStringLiteral(" The file has changed on disk since then.");
    }
    text += QStringLiteral(" Restore them?");
    QMessageBox box(QMessageBox::Question, ApplicationTitle, text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    return prompts_->runMessageBox(box) == QMessageBox::Yes;
}

void TForm1::restoreKept(const RecoveryRecord& kept) {
    recordStep(QStringLiteral("Restore unsaved changes"),
               [this, &kept] { restoreRecoveredMap(map_, kept); });
    showChangedMap();
}

// Every change of the map ends here (opening, packing, Apply, undo, redo): the map window, when
// built, shows the same map, painting the same water as before.
void TForm1::DrawMaps() {
    followPaintWater();
    drawPictures();
    if (mapWindow_) {
        mapWindow_->refresh();
    }
}

void TForm1::drawPictures() {
    if (!map_.MapLoaded) {
        return;
    }
    ui->Img128->setPicture(renderHighRes(map_));
    ui->Img64->setPicture(renderLowRes(map_));
}

// ---- the map window -------------------------------------------------------------------------

void TForm1::showMapWindow(std::optional<MapGrid> grid) {
    if (!map_.MapLoaded) {
        return;
    }
    if (!mapWindow_) {
        mapWindow_ =
            std::make_unique<MapWindow>(map_, static_cast<MapEditHost&>(*this), *prompts_, this);
        // Undo, redo and Save act while the map window is the active one as well.
        mapWindow_->addActions({ui->Undo1, ui->Redo1, ui->Save1});
        mapWindow_->setUnsaved(recovery_->unsaved());
        if (!mapWindow_->placeRemembered()) {
            mapWindow_->placeBeside(*this);
        }
    }
    if (grid) {
        mapWindow_->setGrid(*grid);
    }
    mapWindow_->show();
    mapWindow_->raise();
    mapWindow_->activateWindow();
}

void TForm1::setPaintLevel(int level) {
    paintLevel_ = level;
    paintHeight_ = level >= 0 ? map_.Levels.at(static_cast<std::size_t>(level)) : 0.0f;
    if (mapWindow_) {
        mapWindow_->showPaintLevel();
    }
}

// Packing merges equal heights and renumbers the levels in order, and undo and redo bring back
// other numberings: the water painted is found again by its height among the levels that cells
// use. When none holds it (the level was dropped, or undo took back its height) the number
// stays, with the height it has now.
void TForm1::followPaintWater() {
    if (paintLevelFromList_) {
        paintLevelFromList_ = false;
        setPaintLevel(ui->cbx->currentIndex());
        return;
    }
    if (paintLevel_ < 0 || map_.Levels[static_cast<std::size_t>(paintLevel_)] == paintHeight_) {
        return;
    }
    int level = paintLevel_;
    for (int k = 0; k < LevelCount; ++k) {
        if (map_.Levels[static_cast<std::size_t>(k)] == paintHeight_ &&
            map_.IsLevelUsed(static_cast<std::uint8_t>(k))) {
            level = k;
            break;
        }
    }
    setPaintLevel(level);
}

void TForm1::chooseLevel(int level) {
    if (!map_.MapLoaded || level < 0 || level >= LevelCount) {
        return;
    }
    selectLevel(level);
    showHeight(level);
    setPaintLevel(level);
}

void TForm1::pickLevel(int x, int y, MapGrid grid) {
    selectByClick(grid == MapGrid::High ? ui->Img128 : ui->Img64, x, y);
}

MapHistory& TForm1::history() {
    return history_;
}

void TForm1::mapPainting(const PaintChange& change) {
    if (!map_.MapLoaded) {
        return;
    }
    for (const MapGrid grid : {MapGrid::High, MapGrid::Low}) {
        GridPicture* view = grid == MapGrid::High ? ui->Img128 : ui->Img64;
        const QRect cells = change.in(grid);
        if (cells.isNull()) {
            continue;
        }
        QImage picture = view->picture();
        renderCells(map_, grid, cells, picture);
        view->setPicture(picture, cells);
    }
}

// Painting never packs: the selection stays where the user put it.
void TForm1::mapEdited(const QString&) {
    drawPictures();
    repaintLevelList();
    updateEditMenu();
}

void TForm1::openDroppedFile(const QString& path) {
    openFileOrFolder(path);
}

void TForm1::ShowMap1Click() {
    showMapWindow(std::nullopt);
}

void TForm1::Img128DblClick(int, int) {
    showMapWindow(MapGrid::High);
}

void TForm1::Img64DblClick(int, int) {
    showMapWindow(MapGrid::Low);
}

// ---- handlers -------------------------------------------------------------------------------

void TForm1::ffnen1Click() {
    if (replaceMap([this] { OpenWaterFile(); }, false)) {
        offerKeptChanges();
    }
}

void TForm1::OpenGameFolder1Click() {
    if (!gameFolderDialog_) {
        gameFolderDialog_ = new QFileDialog(this, QStringLiteral("Game folder"));
        gameFolderDialog_->setObjectName(QStringLiteral("openGameFolder"));
        gameFolderDialog_->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        gameFolderDialog_->setFileMode(QFileDialog::Directory);
        gameFolderDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        startInRememberedFolder(*gameFolderDialog_);
    }
    if (const std::optional<QString> folder = runRemembering(*gameFolderDialog_)) {
        openGameFolder(*folder);
    }
}

void TForm1::openGameFolder(const QString& folder) {
    const GameFolder game(QFileInfo(folder).absoluteFilePath());
    if (!openFile(game.waterFilePath())) {
        return;
    }
    showMapWindow(std::nullopt);
    mapWindow_->setGameFolder(game.path());
}

void TForm1::Button2Click() {
    ffnen1Click();
}

void TForm1::Save1Click() {
    saveMap();
}

void TForm1::Button3Click() {
    saveMap();
}

void TForm1::New1Click() {
    replaceMap([this] { map_.NewMap(*this); }, true);
}

void TForm1::Undo1Click() {
    closeStroke();
    if (map_.MapLoaded && history_.undo(map_)) {
        showChangedMap();
    }
}

void TForm1::Redo1Click() {
    closeStroke();
    if (map_.MapLoaded && history_.redo(map_)) {
        showChangedMap();
    }
}

void TForm1::About1Click() {
    showMessage(aboutText());
}

void TForm1::cbxDrawItem(QPainter& painter, int index, const QRect& rect, LevelRowState state) {
    paintLevelRow(painter, rect, index, map_,
                  levelRowTextColor(ui->cbx->palette(), state.highlighted), separator_);
    if (state.focused && map_.MapLoaded) {
        QStyleOptionFocusRect focus;
        focus.initFrom(ui->cbx);
        focus.rect = rect;
        focus.backgroundColor = Qt::white;
        ui->cbx->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, ui->cbx);
    }
}

void TForm1::cbxChange() {
    if (!map_.MapLoaded || ui->cbx->currentIndex() < 0) {
        return;
    }
    showHeight(ui->cbx->currentIndex());
}

void TForm1::Button1Click() {
    if (!map_.MapLoaded || ui->cbx->currentIndex() < 0) {
        return;
    }
    const int level = ui->cbx->currentIndex();
    recordStep(levelStepName(QStringLiteral("Set height of level"), level), [this, level] {
        const std::optional<float> height = parseHeight(ui->edt->text(), separator_);
        if (!height) {
            showMessage(QStringLiteral("Please enter a floating point value!"));
            return;
        }
        map_.SetLevelHeight(level, *height);
        if (level == paintLevel_) {
            setPaintLevel(level); // the same water at its new height
        }
        repaintLevelList();
        DrawMaps();
    });
}

bool TForm1::edtKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    ui->Button1->click();
    return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edt &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // In the height field the undo keys undo and redo its text, as in any text field: the
        // field takes them before the Edit menu's window-wide shortcuts see them.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undoKey = isShortcutOf(ui->Undo1, key);
        const bool redoKey = isShortcutOf(ui->Redo1, key);
        if (event->type() == QEvent::ShortcutOverride) {
            if (undoKey || redoKey) {
                event->accept();
                return true;
            }
            return false;
        }
        if (undoKey) {
            ui->edt->undo();
            return true;
        }
        if (redoKey) {
            ui->edt->redo();
            return true;
        }
        return edtKeyDown(key);
    }
    if ((watched == ui->Img128 || watched == ui->Img64) && event->type() == QEvent::ToolTip) {
        // The pictures' tooltips keep clear of the position and depth read-out.
        QRect readOut;
        for (const QWidget* label : {ui->Label3, ui->lblPos, ui->Label5, ui->lblLevel}) {
            readOut |= QRect(label->mapToGlobal(QPoint()), label->size());
        }
        showToolTipAbove(*static_cast<QWidget*>(watched),
                         static_cast<QHelpEvent*>(event)->globalPos(), readOut);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Button4Click() {
    recordStep(QStringLiteral("Generate small map"), [this] { map_.DeriveLowRes(*this); });
}

void TForm1::Button5Click() {
    if (ui->cbx->currentIndex() < 0) {
        return;
    }
    const int level = ui->cbx->currentIndex();
    recordStep(levelStepName(QStringLiteral("Clear level"), level),
               [this, level] { map_.ClearLevel(level, *this); });
}

std::optional<std::uint8_t> TForm1::codeUnder(const GridPicture* view, int x, int y) const {
    if (!map_.MapLoaded) {
        return std::nullopt;
    }
    const MapGrid grid = view == ui->Img128 ? MapGrid::High : MapGrid::Low;
    const int size = gridSize(grid);
    if (x < 0 || y < 0 || x >= size || y >= size) {
        // A button pressed on the picture and held or released off it: no cell there.
        return std::nullopt;
    }
    return map_.cell(grid, x, y);
}

void TForm1::readOut(const GridPicture* view, int x, int y) {
    const std::optional<std::uint8_t> under = codeUnder(view, x, y);
    if (!under) {
        return;
    }
    const std::uint8_t code = *under;
    ui->lblPos->setText(positionText({x, y}));
    ui->lblLevel->setText(code >= LevelCount
                              ? QStringLiteral("(none)")
                              : formatHeight(map_.Levels[code], HeightPattern::Field, separator_));
}

void TForm1::selectByClick(const GridPicture* view, int x, int y) {
    const std::optional<std::uint8_t> code = codeUnder(view, x, y);
    if (!code) {
        return;
    }
    if (*code < LevelCount) {
        selectLevel(*code);
        setPaintLevel(*code);
    }
    if (ui->cbx->currentIndex() >= 0) {
        showHeight(ui->cbx->currentIndex());
    }
}

void TForm1::Img128MouseMove(int x, int y) {
    readOut(ui->Img128, x, y);
}

void TForm1::Img64MouseMove(int x, int y) {
    readOut(ui->Img64, x, y);
}

void TForm1::Img128MouseUp(int x, int y) {
    selectByClick(ui->Img128, x, y);
}

void TForm1::Img64MouseUp(int x, int y) {
    selectByClick(ui->Img64, x, y);
}

void TForm1::Button6Click() {
    const QPoint at = ui->Button6->mapToGlobal(QPoint(0, ui->Button6->height() + 2));
    prompts_->runPopupMenu(*ui->PopupMenu1, at);
}

// An export packs before it asks where to write: a packing that changed the map is a step.
void TForm1::ExportHiResMAp1Click() {
    recordStep(QStringLiteral("Pack levels"), [this] { ExportHighResImage(map_, *this); });
}

void TForm1::ExportLowResMap1Click() {
    recordStep(QStringLiteral("Pack levels"), [this] { ExportLowResImage(map_, *this); });
}

// An import is a step whether it succeeded or stopped part-way; a cancelled dialog changes
// nothing and records none.
void TForm1::ImportLowResMap1Click() {
    recordStep(importStepName(MapGrid::High), [this] { ImportHighResImage(map_, *this, random_); });
}

void TForm1::ImportLowResMap2Click() {
    recordStep(importStepName(MapGrid::Low), [this] { ImportLowResImage(map_, *this, random_); });
}

// ---- files from the desktop -----------------------------------------------------------------

struct TForm1::DropWork {
    QString path;
    std::optional<MapGrid> grid; ///< the grid a picture is imported into; none: the file opens
    bool refused = false;        ///< a picture of a kind the grids are not imported from
};

bool TForm1::openFile(const QString& path) {
    if (replaceMap([this, &path] { OpenWaterFileAt(map_, *this, path); }, false)) {
        rememberRecentFile(map_.FileName);
        offerKeptChanges();
        return true;
    }
    return false;
}

void TForm1::openFileOrFolder(const QString& path) {
    if (QFileInfo(path).isDir()) {
        openGameFolder(path);
    } else {
        openFile(path);
    }
}

void TForm1::openAtStart(const StartRequest& request) {
    if (request.refusal) {
        showError(request.refusal->message());
    } else if (request.file) {
        openFileOrFolder(*request.file);
    } else {
        offerLatestKeptChanges();
    }
}

std::optional<TForm1::DropWork> TForm1::dropWork(const QDropEvent* event) const {
    const QMimeData* data = event->mimeData();
    if (!(event->possibleActions() & Qt::CopyAction) || !data || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile()) {
        return std::nullopt; // one file at a time, from this computer
    }
    DropWork work{urls.constFirst().toLocalFile(), std::nullopt};
    // A picture is never opened as a water file: on a map picture a BMP is imported and any
    // other picture refused with a message, elsewhere the drop is not taken.
    const PictureKind kind = pictureKind(work.path);
    const bool picture = kind != PictureKind::None;
    work.refused = kind == PictureKind::Other;
    const QPoint at = event->position().toPoint();
    const auto over = [this, at](const QWidget* panel) {
        return panel->rect().contains(panel->mapFrom(this, at));
    };
    if (picture && over(ui->Panel1)) {
        work.grid = MapGrid::High;
    } else if (picture && over(ui->Panel2)) {
        work.grid = MapGrid::Low;
    }
    if (work.grid && !map_.MapLoaded) {
        return std::nullopt; // no map to import into, as the import items are disabled
    }
    if (picture && !work.grid) {
        return std::nullopt;
    }
    return work;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (dropWork(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<DropWork> work = dropWork(event);
    if (!work) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The work runs once the drop is over: its messages are modal, and the program the file
    // came from waits for the drop's answer meanwhile.
    QTimer::singleShot(0, this, [this, work = *work] {
        if (work.refused) {
            showMessage(QStringLiteral("%1 is not a BMP picture: the map's grids are imported "
                                       "from BMP pictures only.")
                            .arg(QDir::toNativeSeparators(work.path)));
        } else if (work.grid) {
            recordStep(importStepName(*work.grid), [this, &work] {
                ImportImageFile(map_, *this, *work.grid, work.path, random_);
            });
        } else {
            openFileOrFolder(work.path);
        }
    });
}

} // namespace kelvarin
