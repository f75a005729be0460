#pragma once

#include "FakePrompts.h"
#include "support/WaterFileBuilder.h"
#include "window/GridPicture.h"
#include "window/LevelList.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

/// The window's components and menu items, found by their object names.
struct Components {
    explicit Components(QWidget& form) : form(form) {}

    QWidget& form;
    QFrame* Panel1 = part<QFrame>("Panel1");
    kelvarin::GridPicture* Img128 = part<kelvarin::GridPicture>("Img128");
    QFrame* Panel2 = part<QFrame>("Panel2");
    kelvarin::GridPicture* Img64 = part<kelvarin::GridPicture>("Img64");
    QLabel* Label3 = part<QLabel>("Label3");
    QLabel* lblPos = part<QLabel>("lblPos");
    QLabel* Label5 = part<QLabel>("Label5");
    QLabel* lblLevel = part<QLabel>("lblLevel");
    QFrame* Bevel3 = part<QFrame>("Bevel3");
    QLabel* Label1 = part<QLabel>("Label1");
    kelvarin::LevelList* cbx = part<kelvarin::LevelList>("cbx");
    QLabel* Label2 = part<QLabel>("Label2");
    QLineEdit* edt = part<QLineEdit>("edt");
    QPushButton* Button1 = part<QPushButton>("Button1");
    QPushButton* Button5 = part<QPushButton>("Button5");
    QFrame* Bevel1 = part<QFrame>("Bevel1");
    QLabel* Label4 = part<QLabel>("Label4");
    QPushButton* Button6 = part<QPushButton>("Button6");
    QPushButton* Button4 = part<QPushButton>("Button4");
    QFrame* Bevel2 = part<QFrame>("Bevel2");
    QPushButton* Button2 = part<QPushButton>("Button2");
    QPushButton* Button3 = part<QPushButton>("Button3");

    QMenuBar* MainMenu1 = part<QMenuBar>("MainMenu1");
    QMenu* Datei1 = part<QMenu>("Datei1");
    QAction* New1 = part<QAction>("New1");
    QAction* ffnen1 = part<QAction>("ffnen1");
    QAction* Save1 = part<QAction>("Save1");
    QAction* OpenGameFolder1 = part<QAction>("OpenGameFolder1");
    QAction* SaveAs1 = part<QAction>("SaveAs1");
    QMenu* RecentFiles1 = part<QMenu>("RecentFiles1");
    QAction* Beenden1 = part<QAction>("Beenden1");
    QMenu* Edit1 = part<QMenu>("Edit1");
    QAction* Undo1 = part<QAction>("Undo1");
    QAction* Redo1 = part<QAction>("Redo1");
    QMenu* View1 = part<QMenu>("View1");
    QAction* ShowMap1 = part<QAction>("ShowMap1");
    QMenu* Help1 = part<QMenu>("Help1");
    QAction* About1 = part<QAction>("About1");

    QMenu* PopupMenu1 = part<QMenu>("PopupMenu1");
    QAction* ImportLowResMap1 = part<QAction>("ImportLowResMap1");
    QAction* ExportHiResMAp1 = part<QAction>("ExportHiResMAp1");
    QAction* ImportLowResMap2 = part<QAction>("ImportLowResMap2");
    QAction* ExportLowResMap1 = part<QAction>("ExportLowResMap1");

private:
    template <typename T> T* part(const char* name) {
        T* found = form.findChild<T*>(QString::fromLatin1(name));
        if (!found) {
            qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
        }
        return found;
    }
};

/// A user data folder of its own (where the editor keeps unsaved changes), in a temporary
/// folder named by XDG_DATA_HOME from now on; shared by the windows handed the same one, as by
/// the runs of one user.
struct UserDataFolder {
    UserDataFolder() { use(); }
    void use() const { qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit()); }

    QTemporaryDir dir;
};

/// One real editor window on a map of its own, shown on the offscreen platform, with its
/// dialogs answered by FakePrompts. It remembers nothing between runs unless given `memory`
/// (settings in a test's own file), and never touches the user's settings. Each window has a
/// user data folder of its own unless it is handed one.
struct WindowFixture {
    std::shared_ptr<UserDataFolder> userData;
    kelvarin::WaterMap map;
    FakePrompts::Shared prompts;
    std::unique_ptr<kelvarin::TForm1> form;
    Components ui;

    explicit WindowFixture(
        std::unique_ptr<QSettings> memory = nullptr,
        std::shared_ptr<UserDataFolder> data = std::make_shared<UserDataFolder>())
        : userData(usedFolder(std::move(data))),
          form(std::make_unique<kelvarin::TForm1>(map, std::make_unique<FakePrompts>(prompts),
                                                  std::move(memory))),
          ui(*form) {
        form->setDecimalSeparator(QLatin1Char('.'));
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get())) {
            qWarning("window not active");
        }
    }

    explicit WindowFixture(std::shared_ptr<UserDataFolder> data)
        : WindowFixture(nullptr, std::move(data)) {}

    static std::shared_ptr<UserDataFolder> usedFolder(std::shared_ptr<UserDataFolder> data) {
        data->use();
        return data;
    }

    /// Opens a water file through the Open button, as a user choosing `path` would.
    void openFile(const QString& path) {
        prompts.files.enqueue(path);
        QTest::mouseClick(ui.Button2, Qt::LeftButton);
    }

    /// Writes a fresh copy of sampleWaterFile() to `name` in `dir` and opens it (opening packs
    /// it); returns its path.
    QString openSample(const QTemporaryDir& dir,
                       const QString& name = QStringLiteral("waterpro.dat"));
};

/// Drags `urls` over the window to window position `at` and drops them there, as the window
//// system hands a drag to the window (which passes it on to the control under the pointer that
//// takes drops). Whether the window took the drop.
inline bool dropOn(QWidget& form, const QList<QUrl>& urls, const QPoint& at) {
    QMimeData data;
    data.setUrls(urls);
    QWindow* window = form.windowHandle();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QCoreApplication::processEvents(); /// the dropped file is opened once the drop is over
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

/// Presses a key combination with the focus in `widget`, as a user would.
inline void pressIn(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    widget->setFocus();
    QTest::keyClick(widget, key, modifiers);
}

/// Moves the pointer over `widget` to `pos` (QTest would take (0, 0) for the widget's centre).
inline void pointerTo(QWidget* widget, const QPoint& pos, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

/// Presses and releases `button` over `widget` at `pos`, (0, 0) included.
inline void clickAt(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                        button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

/// A small water file: level 1 (code 0) at 2.5 in the high-res cells 0 to 99 and low-res cells
/// 0 to 9, level 2 (code 1) at 4.0 in high-res cell 16383, level 3 (code 2) at -1.25 in low-res
/// cell 4095; every other cell dry.
inline WaterFileBuilder sampleWaterFile() {
    WaterFileBuilder f;
    f.heights[0] = 2.5f;
    f.heights[1] = 4.0f;
    f.heights[2] = -1.25f;
    std::fill_n(f.high.begin(), 100, 0);
    f.high[16383] = 1;
    std::fill_n(f.low.begin(), 10, 0);
    f.low[4095] = 2;
    return f;
}

/// A water file in which every cell is water and no two neighbouring cells (sideways, up, down
/// or diagonal) share a level: level (x + 3y) mod 15 at picture pixel (x, y) of both grids, each
/// level at a height of its own (1 to 15).
inline WaterFileBuilder patternWaterFile() {
    WaterFileBuilder f;
    for (int i = 0; i < 15; ++i) {
        f.heights[std::size_t(i)] = 1.0f + float(i);
    }
    for (int x = 0; x < 128; ++x) {
        for (int y = 0; y < 128; ++y) {
            f.high[std::size_t(kelvarin::highCellOf(x, y))] = std::uint8_t((x + 3 * y) % 15);
        }
    }
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 64; ++y) {
            f.low[std::size_t(kelvarin::lowCellOf(x, y))] = std::uint8_t((x + 3 * y) % 15);
        }
    }
    return f;
}

/// The level drawn in `colour`, or -1 for a colour of no level.
inline int levelOfColour(QRgb colour) {
    for (int code = 0; code < kelvarin::LevelCount; ++code) {
        if (kelvarin::LevelColors(code).rgb() == colour) {
            return code;
        }
    }
    return -1;
}

inline QString WindowFixture::openSample(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    sampleWaterFile().writeTo(path);
    openFile(path);
    return path;
}
