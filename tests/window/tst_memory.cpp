// What the window keeps beyond the map: Save As, which makes another file the open one, and
// its memory between runs: the recent files of the File menu and the folder of each dialog.
// Each test's memory is a settings file of its own in a temporary folder.
#include "WindowFixture.h"
#include "document/WaterFile.h"
#include "window/MapWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

using namespace kelvarin;

class TestMemory : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int runs = 0;

    // A fresh memory file for one test; memoryAt() opens it again, as a later run would.
    QString newMemory() { return dir.filePath(QString("memory%1.ini").arg(++runs)); }
    static std::unique_ptr<QSettings> memoryAt(const QString& file) {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }

    // A copy of the sample water file at `name` (folders made), by its full path.
    QString sampleAt(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        sampleWaterFile().writeTo(path);
        return QFileInfo(path).absoluteFilePath();
    }

    // The paths the recent-files menu shows, and which of them can be chosen.
    static QStringList menuPaths(const Components& ui, QList<bool>* enabled = nullptr) {
        QStringList paths;
        for (QAction* a : ui.RecentFiles1->actions()) {
            paths << QString(a->text()).replace("&&", "&");
            if (enabled) {
                *enabled << a->isEnabled();
            }
        }
        return paths;
    }

private slots:
    // Save As asks for a name, packs and writes the map there as Save writes it, without the
    // save question, and that file is the open one afterwards: Save writes it, the picture
    // dialogs start in its folder. The file opened before is left as it was.
    void saveAsWritesTheMapUnderANewName_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+Shift+S in the height field") << "keys in edt";
        QTest::newRow("Ctrl+Shift+S on the level list") << "keys in cbx";
        QTest::newRow("the menu item") << "menu";
    }
    void saveAsWritesTheMapUnderANewName() {
        QFETCH(QString, how);
        WindowFixture w;
        const QString first = sampleAt(how + "/waterpro.dat");
        const QByteArray before = readAll(first);
        w.openFile(first);
        // Level 1 takes level 2's height: packing merges the two.
        w.ui.edt->setText("4");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        const QString second = dir.filePath(how + "/copy/waterpro.dat");
        QDir().mkpath(QFileInfo(second).absolutePath());
        w.prompts.files.enqueue(second);
        if (how == "menu") {
            w.ui.SaveAs1->trigger();
        } else {
            pressIn(how.endsWith("edt") ? static_cast<QWidget*>(w.ui.edt) : w.ui.cbx, Qt::Key_S,
                    Qt::ControlModifier | Qt::ShiftModifier);
        }
        QCOMPARE(w.prompts.dialogsRun, (QStringList{"open", "saveAs"}));
        QCOMPARE(w.prompts.lastDialogFile, QString("waterpro.dat"));
        QCOMPARE(QDir(w.prompts.lastDialogFolder), QFileInfo(first).absoluteDir());
        QVERIFY(w.prompts.boxes.isEmpty()); // no save question
        const QByteArray written = readAll(second);
        QCOMPARE(written.size(), 21444);
        QCOMPARE(floatAtOffset(written, 4), 4.0f);   // merged
        QCOMPARE(floatAtOffset(written, 8), -1.25f); // renumbered
        QCOMPARE(readAll(first), before);
        QCOMPARE(w.map.FileName, QFileInfo(second).absoluteFilePath());
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Pack levels"));

        // Save now writes the new file, after the question that names it: the same bytes.
        QFile::remove(second);
        w.prompts.answers.enqueue(QMessageBox::Yes);
        QTest::keyClick(w.form.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.prompts.boxes.size(), 1);
        QVERIFY(w.prompts.boxes[0].text.endsWith(QFileInfo(second).absoluteFilePath() + "?"));
        QCOMPARE(readAll(second), written);
        QCOMPARE(readAll(first), before);
        // The picture dialogs start in the new file's folder, as after opening it.
        w.prompts.popupChoice = "Export HighRes Map";
        QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
        QCOMPARE(QDir(w.prompts.lastDialogFolder), QFileInfo(second).absoluteDir());
    }

    // A cancelled Save As, or one whose file can't be written, leaves the open file as it was.
    void saveAsThatDoesNotWriteKeepsTheOpenFile_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("a folder that isn't there") << false;
    }
    void saveAsThatDoesNotWriteKeepsTheOpenFile() {
        QFETCH(bool, cancel);
        WindowFixture w;
        const QString first = sampleAt(QString("keep%1/waterpro.dat").arg(cancel));
        w.openFile(first);
        const QString nowhere = dir.filePath("no/such/folder/waterpro.dat");
        if (!cancel) {
            w.prompts.files.enqueue(nowhere);
        }
        QTest::keyClick(w.form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.map.FileName, first);
        QVERIFY(!QFile::exists(nowhere));
        QCOMPARE(w.prompts.boxes.size(), cancel ? 0 : 1);
        if (!cancel) {
            QCOMPARE(w.prompts.boxes[0].icon, QMessageBox::Critical);
            QVERIFY2(w.prompts.boxes[0].text.startsWith("Cannot create file"),
                     qPrintable(w.prompts.boxes[0].text));
        }
    }

    void saveAsNeedsAMap() {
        WindowFixture w;
        QVERIFY(!w.ui.SaveAs1->isEnabled());
        QTest::keyClick(w.form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(w.prompts.dialogsRun.isEmpty());
    }

    // The File menu lists the files opened (by the dialog, a drop, the command line, the list
    // itself) and saved under a new name, the latest first, each once, at most eight; a missing
    // one is greyed out; a file that failed to open is not listed.
    void recentFilesInTheFileMenu_data() {
        QTest::addColumn<QStringList>("steps");  // "open N", "save as N", "fail N", "given N", ...
        QTest::addColumn<QStringList>("listed"); // file numbers, the latest first
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("opened, the latest first")
            << QStringList{"open 1", "open 2", "open 3"} << QStringList{"3", "2", "1"}
            << QList<bool>{true, true, true};
        QTest::newRow("opened again moves up") << QStringList{"open 1", "open 2", "open 1"}
                                               << QStringList{"1", "2"} << QList<bool>{true, true};
        QStringList ten;
        for (int i = 1; i <= 10; ++i) {
            ten << QString("open %1").arg(i);
        }
        QTest::newRow("at most eight")
            << ten << QStringList{"10", "9", "8", "7", "6", "5", "4", "3"} << QList<bool>(8, true);
        QTest::newRow("saved under a new name") << QStringList{"open 1", "save as 2"}
                                                << QStringList{"2", "1"} << QList<bool>{true, true};
        QTest::newRow("a failed open is not listed")
            << QStringList{"open 1", "fail 2"} << QStringList{"1"} << QList<bool>{true};
        QTest::newRow("a missing file is greyed out")
            << QStringList{"open 1", "open 2", "remove 1"} << QStringList{"2", "1"}
            << QList<bool>{true, false};
        QTest::newRow("from the command line") << QStringList{"given 1", "start 2"}
                                               << QStringList{"2", "1"} << QList<bool>{true, true};
        QTest::newRow("chosen from the list") << QStringList{"open 1", "open 2", "recent 1"}
                                              << QStringList{"1", "2"} << QList<bool>{true, true};
    }
    void recentFilesInTheFileMenu() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, listed);
        QFETCH(QList<bool>, enabled);
        const QString memory = newMemory();
        const QString folder = QString("recent%1").arg(runs);
        const auto file = [&](const QString& n) {
            return QFileInfo(dir.filePath(folder + "/" + n + "/waterpro.dat")).absoluteFilePath();
        };
        {
            WindowFixture w(memoryAt(memory));
            QVERIFY(menuPaths(w.ui).isEmpty());
            QVERIFY(!w.ui.RecentFiles1->menuAction()->isEnabled());
            for (const QString& step : steps) {
                const QString what = step.section(' ', 0, -2);
                const QString n = step.section(' ', -1);
                if (what == "open") {
                    w.openFile(sampleAt(folder + "/" + n + "/waterpro.dat"));
                } else if (what == "fail") {
                    QDir().mkpath(QFileInfo(file(n)).absolutePath());
                    WaterFileBuilder::writeBytes(file(n), "too short");
                    w.openFile(file(n));
                } else if (what == "save as") {
                    QDir().mkpath(QFileInfo(file(n)).absolutePath());
                    w.prompts.files.enqueue(file(n));
                    w.ui.SaveAs1->trigger();
                } else if (what == "remove") {
                    QVERIFY(QFile::remove(file(n)));
                } else if (what == "given") {
                    w.form->openAtStart(
                        StartRequest{sampleAt(folder + "/" + n + "/waterpro.dat"), std::nullopt});
                } else if (what == "start") {
                    w.form->openAtStart(StartRequest::read(
                        {"kelvarin", "--", sampleAt(folder + "/" + n + "/waterpro.dat")}, {}));
                } else if (what == "recent") {
                    const QList<QAction*> items = w.ui.RecentFiles1->actions();
                    const auto item = std::find_if(items.begin(), items.end(), [&](QAction* a) {
                        return a->text() == file(n);
                    });
                    QVERIFY(item != items.end());
                    (*item)->trigger();
                    QCOMPARE(w.map.FileName, file(n));
                }
            }
            emit w.ui.RecentFiles1->aboutToShow(); // as the menu opens
            QList<bool> shown;
            QStringList want;
            for (const QString& n : listed) {
                want << file(n);
            }
            QCOMPARE(menuPaths(w.ui, &shown), want);
            QCOMPARE(shown, enabled);
            QVERIFY(w.ui.RecentFiles1->menuAction()->isEnabled());
        }
        // The next run shows the same list.
        WindowFixture later(memoryAt(memory));
        QCOMPARE(menuPaths(later.ui).size(), listed.size());
        QCOMPARE(later.form->recentFiles().constFirst(), file(listed.constFirst()));
    }

    // A path with '&' shows as it is, not as an access key.
    void recentFileWithAnAmpersand() {
        WindowFixture w(memoryAt(newMemory()));
        const QString path = sampleAt("Tom & Jerry/waterpro.dat");
        w.openFile(path);
        QCOMPARE(menuPaths(w.ui), QStringList{path});
    }

    // Each dialog starts, in a later run, in the folder it was last used in; within a run the
    // picture dialogs still start in the open file's folder.
    void dialogsRememberTheirFolders_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("open") << "open";
        QTest::newRow("savePic") << "savePic";
        QTest::newRow("openPic") << "openPic";
        QTest::newRow("saveAs") << "saveAs";
        QTest::newRow("the map view's background") << "openBackground";
    }
    void dialogsRememberTheirFolders() {
        QFETCH(QString, dialog);
        const QString memory = newMemory();
        const QString used = QFileInfo(dir.filePath("used-" + dialog)).absoluteFilePath();
        QDir().mkpath(used);
        const QString map = sampleAt("maps-" + dialog + "/waterpro.dat");
        {
            WindowFixture w(memoryAt(memory));
            if (dialog == "open") {
                w.openFile(sampleAt("used-open/waterpro.dat"));
            } else {
                w.openFile(map);
                WaterFileBuilder::writeBytes(used + "/p.bmp", QByteArray());
                w.prompts.files.enqueue(used + (dialog == "saveAs" ? "/waterpro.dat" : "/p.bmp"));
                if (dialog == "saveAs") {
                    w.ui.SaveAs1->trigger();
                } else if (dialog == "openBackground") {
                    w.ui.ShowMap1->trigger();
                    w.form->findChild<MapWindow*>()->actBackground->trigger();
                } else {
                    w.prompts.popupChoice =
                        dialog == "savePic" ? "Export HighRes Map" : "Import HighRes Map";
                    QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
                }
            }
        }
        WindowFixture later(memoryAt(memory));
        if (dialog == "openBackground") {
            // Built each time it is used: it shows the folder as it runs.
            later.openFile(map);
            later.ui.ShowMap1->trigger();
            later.form->findChild<MapWindow*>()->actBackground->trigger();
            QCOMPARE(QDir(later.prompts.lastDialogFolder), QDir(used));
            return;
        }
        QFileDialog* shown = dialog == "open"      ? later.form->open()
                             : dialog == "savePic" ? later.form->savePic()
                             : dialog == "openPic" ? later.form->openPic()
                                                   : later.form->saveAs();
        QCOMPARE(QDir(shown->directory()), QDir(used));
        if (dialog == "savePic" || dialog == "openPic") {
            // Opening a file still sets the start folder of the picture dialogs.
            later.openFile(map);
            QCOMPARE(QDir(shown->directory()), QFileInfo(map).absoluteDir());
        }
    }
};

QTEST_MAIN(TestMemory)
#include "tst_memory.moc"
