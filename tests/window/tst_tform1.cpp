// The main window: start state, layout, menus and shortcuts, New, Open and Save through the
// window, the error display, About and Exit.
#include "WindowFixture.h"
#include "images/BmpWriter.h"
#include "images/MapPicture.h"

#include <QMenuBar>
#include <QSignalSpy>

using namespace kelvarin;

// Test slots each build their own WindowFixture. `dir` is one temporary folder shared by all slots
// and removed when the test object is destroyed.
class TestTForm1 : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The controls that only work with a map loaded. They are disabled in a fresh window and
    // enabled after New.
    QList<QWidget*> editingWidgets(const Components& ui) {
        return {ui.cbx, ui.edt, ui.Button1, ui.Button3, ui.Button4, ui.Button5, ui.Button6};
    }

private slots:
    // A fresh window with no map: only Open and New are usable, the level list holds 15 entries
    // with none selected, and the Open button has focus.
    void startState() {
        WindowFixture w;
        TForm1& f = *w.form;
        QCOMPARE(f.windowTitle(), QString("Kelvarin 1.0"));
        for (QWidget* widget : editingWidgets(w.ui)) {
            QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
        }
        QVERIFY(!w.ui.Save1->isEnabled() && !w.ui.SaveAs1->isEnabled());
        QVERIFY(w.ui.Button2->isEnabled() && w.ui.New1->isEnabled() && w.ui.ffnen1->isEnabled());
        QVERIFY(w.ui.Img128->picture().isNull() && w.ui.Img64->picture().isNull());
        QCOMPARE(w.ui.cbx->count(), 15);
        QCOMPARE(w.ui.cbx->currentIndex(), -1);
        QCOMPARE(w.ui.lblPos->text(), QString("0; 0"));
        QCOMPARE(w.ui.lblLevel->text(), QString("0.0"));
        QVERIFY(w.ui.edt->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.ui.Button2);

        // Enter on the focused Open button runs the open dialog; cancelling it changes nothing.
        QTest::keyClick(w.ui.Button2, Qt::Key_Return);
        // `prompts` records each dialog run by name. With no file chosen, the map stays unloaded
        // and the editing controls stay off.
        QCOMPARE(w.prompts.dialogsRun, QStringList{"open"});
        QVERIFY(!w.map.MapLoaded);
        QVERIFY(!w.ui.cbx->isEnabled());
    }

    // Positions are relative to each widget's parent. Img128 sits at (1,1) inside the 130x130
    // Panel1, so 1+128+1 = 130 and a one-pixel border shows on each side. Img64 in the 66x66
    // Panel2 works the same way with 1+64+1.
    void layoutMatchesTheTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("widensToText"); // a caption label: at least as wide as its text
        QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 130, 130) << false;
        QTest::newRow("Img128") << "Img128" << QRect(1, 1, 128, 128) << false;
        QTest::newRow("Panel2") << "Panel2" << QRect(0, 132, 66, 66) << false;
        QTest::newRow("Img64") << "Img64" << QRect(1, 1, 64, 64) << false;
        QTest::newRow("Label3") << "Label3" << QRect(72, 134, 40, 13) << true;
        QTest::newRow("lblPos") << "lblPos" << QRect(72, 149, 49, 13) << false;
        QTest::newRow("Label5") << "Label5" << QRect(72, 164, 29, 13) << true;
        QTest::newRow("lblLevel") << "lblLevel" << QRect(72, 179, 49, 13) << false;
        QTest::newRow("Bevel3") << "Bevel3" << QRect(128, 133, 2, 64) << false;
        QTest::newRow("Label1") << "Label1" << QRect(136, 0, 66, 13) << true;
        QTest::newRow("cbx") << "cbx" << QRect(136, 16, 113, 22) << false;
        QTest::newRow("Label2") << "Label2" << QRect(136, 40, 74, 13) << true;
        QTest::newRow("edt") << "edt" << QRect(136, 56, 53, 21) << false;
        QTest::newRow("Button1") << "Button1" << QRect(192, 56, 37, 21) << false;
        QTest::newRow("Button5") << "Button5" << QRect(232, 56, 17, 21) << false;
        QTest::newRow("Bevel1") << "Bevel1" << QRect(136, 82, 113, 2) << false;
        QTest::newRow("Label4") << "Label4" << QRect(136, 88, 113, 13) << false;
        QTest::newRow("Button6") << "Button6" << QRect(136, 104, 113, 25) << false;
        QTest::newRow("Button4") << "Button4" << QRect(136, 136, 113, 25) << false;
        QTest::newRow("Bevel2") << "Bevel2" << QRect(136, 166, 113, 2) << false;
        QTest::newRow("Button2") << "Button2" << QRect(136, 172, 53, 25) << false;
        QTest::newRow("Button3") << "Button3" << QRect(196, 172, 53, 25) << false;
    }
    // Caption labels may grow rightwards to fit their text, so for them only position and height
    // are pinned and the table width is a lower bound. Every other widget must match the table
    // exactly.
    void layoutMatchesTheTable() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, widensToText);
        WindowFixture w;
        TForm1& f = *w.form;
        auto* widget = f.findChild<QWidget*>(name);
        QVERIFY(widget);
        if (widensToText) {
            auto* label = qobject_cast<QLabel*>(widget);
            QVERIFY(label);
            QCOMPARE(widget->pos(), geometry.topLeft());
            QCOMPARE(widget->height(), geometry.height());
            // Never narrower than the table, wide enough for the whole caption, and still
            // inside the client area.
            QVERIFY2(widget->width() >= geometry.width(),
                     qPrintable(QString::number(widget->width())));
            QVERIFY(widget->width() >= label->fontMetrics().horizontalAdvance(label->text()));
            // right() is x+width−1, so Label1 at x 136 may widen up to 114 columns: 136+114−1 =
            // 249 < 250.
            QVERIFY(widget->geometry().right() < f.clientArea()->width());
        } else {
            QCOMPARE(widget->geometry(), geometry);
        }
        // Checked on every row: the client area is 250x198 and offset by (2,2) inside the window.
        QCOMPARE(f.clientArea()->size(), QSize(250, 198));
        QCOMPARE(f.clientArea()->pos(), QPoint(2, 2));
    }

    // One row per object name, giving its exact class and the text that shows it. The menu bar,
    // menus, actions and the pop-up menu are all included.
    void everyComponentAndMenuItemHasItsName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption"); // a text, title or tooltip that tells it apart
        const QList<QStringList> rows = {
            {"Panel1", "QFrame", ""},
            {"Img128", "kelvarin::GridPicture", "HighRes Map (128x128)"},
            {"Panel2", "QFrame", ""},
            {"Img64", "kelvarin::GridPicture", "LowRes Map (64x64)"},
            {"Label3", "QLabel", "位置:"},
            {"lblPos", "QLabel", "0; 0"},
            {"Label5", "QLabel", "深度:"},
            {"lblLevel", "QLabel", "0.0"},
            {"Bevel3", "QFrame", ""},
            {"Label1", "QLabel", "水位（好像是颜色）:"},
            {"cbx", "kelvarin::LevelList", ""},
            {"Label2", "QLabel", "改变深度:"},
            {"edt", "QLineEdit", ""},
            {"Button1", "QPushButton", "&应用"},
            {"Button5", "QPushButton", "&X"},
            {"Bevel1", "QFrame", ""},
            {"Label4", "QLabel", "(16色; 白色=没有)"},
            {"Button6", "QPushButton", "&导入/导出地图"},
            {"Button4", "QPushButton", "&生成小地图"},
            {"Bevel2", "QFrame", ""},
            {"Button2", "QPushButton", "&打开"},
            {"Button3", "QPushButton", "&保存"},
            {"MainMenu1", "QMenuBar", ""},
            {"Datei1", "QMenu", "&文件"},
            {"New1", "QAction", "&创建"},
            {"ffnen1", "QAction", "&打开"},
            {"Save1", "QAction", "&保存"},
            {"SaveAs1", "QAction", "另存为..."},
            {"RecentFiles1", "QMenu", "最近打开的文件"},
            {"Beenden1", "QAction", "&退出"},
            {"Edit1", "QMenu", "&编辑"},
            {"Undo1", "QAction", "&撤销"},
            {"Redo1", "QAction", "&重做"},
            {"View1", "QMenu", "&查看"},
            {"ShowMap1", "QAction", "&大地图"},
            {"Help1", "QMenu", "&帮助"},
            {"About1", "QAction", "&关于"},
            {"PopupMenu1", "QMenu", ""},
            {"ImportLowResMap1", "QAction", "Import HighRes Map"},
            {"ExportHiResMAp1", "QAction", "Export HighRes Map"},
            {"ImportLowResMap2", "QAction", "Import LowRes Map"},
            {"ExportLowResMap1", "QAction", "Export LowRes Map"},
        };
        // Each row is named after the object, so a failure points at the component directly.
        for (const QStringList& row : rows) {
            QTest::newRow(qPrintable(row[0])) << row[0] << row[1] << row[2];
        }
    }
    // findChildren searches the whole tree, so a count of 1 proves the name is unique among
    // widgets, menus and actions alike. className is compared exactly, so a subclass fails. The
    // casts run from specific to general. A QLabel is also a QFrame and a QMenu is also a QWidget,
    // so both must be tried before the tooltip branch. Plain frames then compare an empty tooltip.
    void everyComponentAndMenuItemHasItsName() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        WindowFixture w;
        const QList<QObject*> found = w.form->findChildren<QObject*>(name);
        QCOMPARE(found.size(), 1);
        QObject* object = found.first();
        QCOMPARE(QString(object->metaObject()->className()), className);
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(object)) {
            shown = label->text();
        } else if (auto* button = qobject_cast<QPushButton*>(object)) {
            shown = button->text();
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            shown = menu->title();
        } else if (auto* action = qobject_cast<QAction*>(object)) {
            shown = action->text();
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            shown = widget->toolTip();
        }
        QCOMPARE(shown, caption);
    }

    // Order of the four top-level menus and of every item in them. The File menu also holds
    // OpenGameFolder1 between Open and Save, and a separator before Exit.
    void menusHoldTheirItemsInOrder() {
        WindowFixture w;
        const Components& ui = w.ui;
        QCOMPARE(ui.MainMenu1->actions(),
                 (QList<QAction*>{ui.Datei1->menuAction(), ui.Edit1->menuAction(),
                                  ui.View1->menuAction(), ui.Help1->menuAction()}));
        QCOMPARE(w.form->menuBar(), ui.MainMenu1);
        const QList<QAction*> file = ui.Datei1->actions();
        QCOMPARE(file.size(), 8);
        QCOMPARE(file.mid(0, 6), (QList<QAction*>{ui.New1, ui.ffnen1, ui.OpenGameFolder1, ui.Save1,
                                                  ui.SaveAs1, ui.RecentFiles1->menuAction()}));
        QVERIFY(file[6]->isSeparator());
        QCOMPARE(file[7], ui.Beenden1);
        QCOMPARE(ui.Edit1->actions(), (QList<QAction*>{ui.Undo1, ui.Redo1}));
        QCOMPARE(ui.View1->actions(), QList<QAction*>{ui.ShowMap1});
        QCOMPARE(ui.Help1->actions(), QList<QAction*>{ui.About1});
        const QList<QAction*> popup = ui.PopupMenu1->actions();
        QCOMPARE(popup.size(), 5);
        QCOMPARE(popup.mid(0, 2), (QList<QAction*>{ui.ImportLowResMap1, ui.ExportHiResMAp1}));
        QVERIFY(popup[2]->isSeparator());
        QCOMPARE(popup.mid(3), (QList<QAction*>{ui.ImportLowResMap2, ui.ExportLowResMap1}));
        // The four menus fit the bar: its overflow button stays hidden.
        auto* overflow = ui.MainMenu1->findChild<QWidget*>("qt_menubar_ext_button");
        QVERIFY(!overflow || !overflow->isVisible());
        // The pop-up menu belongs to no control: no widget shows it on a right click. Only the
        // menu bar and what it holds (its menus, its overflow button) carry actions.
        auto inMenuBar = [&ui](const QWidget* widget) {
            for (; widget; widget = widget->parentWidget()) {
                if (widget == ui.MainMenu1) {
                    return true;
                }
            }
            return false;
        };
        // Only the pop-up menu and the menu bar's widgets may hold actions. No other widget may
        // hold any pop-up item, so no right-click menu can expose them.
        for (QWidget* widget : w.form->findChildren<QWidget*>()) {
            QVERIFY(widget->actions().isEmpty() || widget == ui.PopupMenu1 || inMenuBar(widget));
            for (QAction* item : popup) {
                QVERIFY(widget == ui.PopupMenu1 || !widget->actions().contains(item));
            }
        }
    }

    // No file dialog exists at start. Opening a file builds only the "open" dialog. The two
    // picture dialogs are built on their first request, yet still start in the opened file's
    // folder. open() then returns the same dialog instead of building a fourth, leaving three in
    // total.
    void dialogsAreBuiltWhenFirstUsed() {
        WindowFixture w;
        TForm1& f = *w.form;
        QVERIFY(f.findChildren<QFileDialog*>().isEmpty());
        // The picture dialogs take the water file's folder even when built after it was opened.
        const QString path = dir.filePath("waterpro.dat");
        sampleWaterFile().writeTo(path);
        w.openFile(path);
        QCOMPARE(f.findChildren<QFileDialog*>().size(), 1);
        QCOMPARE(f.savePic()->directory().absolutePath(), dir.path());
        QCOMPARE(f.openPic()->directory().absolutePath(), dir.path());
        QCOMPARE(f.open(), f.findChild<QFileDialog*>("open"));
        QCOMPARE(f.findChildren<QFileDialog*>().size(), 3);
    }

    // Equal minimum and maximum sizes fix the window's size. Only the minimise button is offered.
    void windowIsFixedWithoutMaximise() {
        WindowFixture w;
        TForm1& f = *w.form;
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w.ui.Button3->font().bold());
        QCOMPARE(w.ui.Button5->toolTip(), QString("Set the current level to non-water"));
        QCOMPARE(w.ui.Img128->toolTip(), QString("HighRes Map (128x128)"));
        QCOMPARE(w.ui.Img64->toolTip(), QString("LowRes Map (64x64)"));
    }

    // Each File item is listed as its text, a space and its shortcut, or "-" for a separator.
    // Items without a shortcut therefore end in a space.
    void menusAndDialogs() {
        WindowFixture w;
        TForm1& f = *w.form;
        QCOMPARE(w.ui.Datei1->title(), QString("&文件"));
        QStringList items;
        for (QAction* a : w.ui.Datei1->actions()) {
            items << (a->isSeparator() ? "-" : a->text() + " " + a->shortcut().toString());
        }
        QCOMPARE(items,
                 (QStringList{"&创建 Ctrl+N", "&打开 Ctrl+O", "打开游戏文件夹... ", "&保存 Ctrl+S",
                              "另存为... Ctrl+Shift+S", "最近打开的文件 ", "-", "&退出 "}));
        QCOMPARE(w.ui.Help1->actions().first()->text(), QString("&关于"));

        // The open dialog accepts one existing file, offers the named filter first and adds no
        // suffix. Both picture dialogs filter .bmp files and carry a "preview" label. The save
        // dialog does not ask before overwriting.
        QCOMPARE(f.open()->nameFilters(),
                 (QStringList{"Waterpro.dat (waterpro.dat)", "All Files (*)"}));
        // Only the descriptions show; the first entry is selected.
        QVERIFY(f.open()->testOption(QFileDialog::HideNameFilterDetails));
        QVERIFY(f.open()->selectedNameFilter().startsWith("Waterpro.dat"));
        QCOMPARE(f.open()->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(f.open()->defaultSuffix(), QString());
        QCOMPARE(f.openPic()->nameFilters(), QStringList{"4字节 点阵图 (*.bmp)"});
        QCOMPARE(f.openPic()->defaultSuffix(), QString("bmp"));
        QCOMPARE(f.openPic()->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(f.savePic()->nameFilters(), QStringList{"4bit Bitmaps (*.bmp)"});
        QCOMPARE(f.savePic()->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(f.savePic()->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(f.openPic()->findChild<QLabel*>("preview"));
        QVERIFY(f.savePic()->findChild<QLabel*>("preview"));

        // The open dialog offers "waterpro.dat" when it runs.
        QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w.prompts.lastDialogFile, QString("waterpro.dat"));
    }

    // The picture dialogs update their "preview" label whenever the current file changes. Emitting
    // currentChanged directly drives that path without running the dialog.
    void pictureDialogsPreviewTheSelectedBmp() {
        WindowFixture w;
        TForm1& f = *w.form;
        QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
        const QString bmp = dir.filePath("preview.bmp");
        // After New, every cell is code 15, and the preview shows it as white at any sampled
        // pixel.
        WaterFileBuilder::writeBytes(bmp, encodeBmp4(renderHighRes(w.map)));
        const QString notBmp = dir.filePath("preview.bmp.txt");
        WaterFileBuilder::writeBytes(notBmp, "text");
        for (QFileDialog* dialog : {f.openPic(), f.savePic()}) {
            auto* preview = dialog->findChild<QLabel*>("preview");
            QVERIFY(preview);
            emit dialog->currentChanged(bmp);
            QCOMPARE(preview->pixmap().size(), QSize(128, 128));
            QCOMPARE(preview->pixmap().toImage().pixelColor(5, 5), QColor(Qt::white));
            // A file without a .bmp name clears the preview pixmap.
            emit dialog->currentChanged(notBmp);
            QVERIFY(preview->pixmap().isNull());
        }
        // A file named .bmp that isn't one shows no picture, and no error.
        const QString fake = dir.filePath("fake.bmp");
        WaterFileBuilder::writeBytes(fake, "not a picture");
        emit f.openPic()->currentChanged(fake);
        QCOMPARE(f.openPic()->findChild<QLabel*>("preview")->text(), QString("(no preview)"));
        QVERIFY(w.prompts.boxes.isEmpty());
    }

    // New loads an empty map: editing controls and Save items turn on, the first level is selected
    // with height "0.0", and both pictures are entirely index 15 in the map palette.
    void newMapShowsWhitePicturesAndEnablesEditing() {
        WindowFixture w;
        TForm1& f = *w.form;
        QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(w.map.MapLoaded);
        for (QWidget* widget : editingWidgets(w.ui)) {
            QVERIFY(widget->isEnabled());
        }
        QVERIFY(w.ui.Save1->isEnabled() && w.ui.SaveAs1->isEnabled());
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
        QCOMPARE(w.ui.edt->text(), QString("0.0"));
        for (const QImage& picture : {w.ui.Img128->picture(), w.ui.Img64->picture()}) {
            QVERIFY(!picture.isNull());
            QCOMPARE(picture.colorTable(), MapPalette());
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    QCOMPARE(picture.pixelIndex(x, y), 15);
                }
            }
        }
        QCOMPARE(w.ui.Img128->picture().size(), QSize(128, 128));
        QCOMPARE(w.ui.Img64->picture().size(), QSize(64, 64));
    }

    // Opening the sample selects level 0, whose height is 2.5. It draws both pictures and points
    // both picture dialogs at the file's folder.
    void openShowsTheMapAndSetsPictureFolders() {
        const QString path = dir.filePath("waterpro.dat");
        sampleWaterFile().writeTo(path);
        WindowFixture w;
        TForm1& f = *w.form;
        w.openFile(path);
        QVERIFY(w.map.MapLoaded);
        QCOMPARE(w.map.FileName, path);
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
        QCOMPARE(w.ui.edt->text(), QString("2.5"));
        // Pictures run column by column from the bottom: cell = x·size + (size−1−y). In the 128
        // picture, (127,0) gives 127·128+127 = 16383. In the 64 picture, (1,63) gives 1·64+0 = 64.
        QCOMPARE(w.ui.Img128->picture().pixelIndex(0, 127), 0); // cell 0, level 1
        QCOMPARE(w.ui.Img128->picture().pixelIndex(127, 0), 1); // cell 16383, level 2
        QCOMPARE(w.ui.Img64->picture().pixelIndex(63, 0), 2);   // cell 4095, level 3
        QCOMPARE(w.ui.Img64->picture().pixelIndex(1, 63), 15);  // cell 64, dry
        QCOMPARE(f.openPic()->directory().absolutePath(), dir.path());
        QCOMPARE(f.savePic()->directory().absolutePath(), dir.path());
        QVERIFY(w.ui.Button6->isEnabled());
    }

    // Save asks first. No leaves the file byte for byte as written; Yes writes it packed. The file
    // is 21444 bytes, and the high map starts at offset 5060: 21444−5060 = 16384 = 128·128.
    void saveQuestionYesAndNo() {
        const QString path = dir.filePath("save.dat");
        WaterFileBuilder file = sampleWaterFile();
        file.heights[3] = 2.5f; // same height as code 0: merged when the save packs
        file.high[500] = 3;
        file.writeTo(path);
        const QByteArray before = file.bytes();
        WindowFixture w;
        w.openFile(path);

        // Each queued answer is consumed by the next message box the window shows.
        w.prompts.answers.enqueue(QMessageBox::No);
        QTest::mouseClick(w.ui.Button3, Qt::LeftButton);
        QCOMPARE(w.prompts.boxes.size(), 1);
        const ShownBox box = w.prompts.boxes.first();
        QCOMPARE(box.title, QString("Save Water Map"));
        // Lines in the question are joined with \r\n, and the full file path is quoted in it.
        QCOMPARE(box.text, "Would you like to save all changes\r\nmade to " + path + "?");
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::Yes);
        QCOMPARE(readAll(path), before);

        w.prompts.answers.enqueue(QMessageBox::Yes);
        QTest::keyClick(w.ui.edt, Qt::Key_S, Qt::ControlModifier); // from the height field
        QCOMPARE(w.prompts.boxes.size(), 2);
        const QByteArray after = readAll(path);
        QCOMPARE(after.size(), 21444);
        // Code 3 was given code 0's height, so packing rewrites cell 500 from 3 to 0.
        QCOMPARE(quint8(after[5060 + 500]), quint8(0)); // merged into level 1
    }

    // Window shortcuts work while the height field has focus. Ctrl+O runs the open dialog. Ctrl+N
    // starts a new map and overwrites the typed "12.5" with "0.0".
    void shortcutsActFromTheHeightField() {
        WindowFixture w;
        TForm1& f = *w.form;
        QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
        w.ui.edt->setFocus();
        w.ui.edt->setText("12.5");
        QTest::keyClick(w.ui.edt, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w.prompts.dialogsRun, QStringList{"open"});
        QTest::keyClick(w.ui.edt, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w.ui.edt->text(), QString("0.0")); // New packed and reset the field
        // Ctrl+X is no shortcut of the window: in the field it cuts as usual.
        w.ui.edt->setText("7.5");
        w.ui.edt->selectAll();
        QTest::keyClick(w.ui.edt, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(f.isVisible());
        QVERIFY(w.ui.edt->text().isEmpty());
    }

    // A full stop is added only when the last character comes after '.' in character order. '5'
    // (0x35) and letters get one. '"' (0x22), '!' (0x21) and '-' (0x2D) come before it and are
    // left alone, as is '.' itself. Empty text stays empty.
    void errorDisplayAddsFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream read error"
                                << "Stream read error.";
        QTest::newRow("quote sorts before") << "x \"a\""
                                            << "x \"a\"";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation sorts before") << "Oops!"
                                                  << "Oops!";
        QTest::newRow("digit sorts after") << "error 5"
                                           << "error 5.";
        QTest::newRow("hyphen sorts before") << "a-"
                                             << "a-";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorDisplayAddsFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TForm1::errorDisplayText(message), shown);
    }

    // A failed open reports the error and keeps the previous map, file name, typed height text,
    // pictures and picture folders. A 100-byte file is rejected by its size against the expected
    // 21444.
    void failedOpenShowsErrorAndLeavesWindow() {
        const QString good = dir.filePath("good.dat");
        sampleWaterFile().writeTo(good);
        const QString bad = dir.filePath("bad.dat");
        WaterFileBuilder::writeBytes(bad, QByteArray(100, '\0'));
        WindowFixture w;
        TForm1& f = *w.form;
        w.openFile(good);
        w.ui.edt->setText("typed");
        const QImage high = w.ui.Img128->picture();

        w.openFile(bad);
        QCOMPARE(w.prompts.boxes.size(), 1);
        const ShownBox box = w.prompts.boxes.first();
        QCOMPARE(box.title, ApplicationTitle);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.text,
                 "\"" + bad + "\" is not a water file: it holds 100 bytes, 21444 expected.");
        QCOMPARE(w.map.FileName, good);
        QCOMPARE(w.ui.edt->text(), QString("typed"));
        QCOMPARE(w.ui.Img128->picture(), high);
        QCOMPARE(f.openPic()->directory().absolutePath(), dir.path());

        // A missing file: the system's reason after the path.
        w.openFile(dir.filePath("gone.dat"));
        QVERIFY(w.prompts.boxes.last().text.startsWith("Cannot open file \"" +
                                                       dir.filePath("gone.dat") + "\". "));
        // After both failures the window stays visible and editing stays enabled.
        QVERIFY(f.isVisible() && w.ui.cbx->isEnabled());
    }

    // About uses the application title and no icon. Exactly six "\r\n" separators give seven
    // lines, the fourth empty, with no trailing line break.
    void aboutHasSevenLines() {
        WindowFixture w;
        w.ui.About1->trigger();
        QCOMPARE(w.prompts.boxes.size(), 1);
        const ShownBox box = w.prompts.boxes.first();
        QCOMPARE(box.title, ApplicationTitle);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        const QStringList lines = box.text.split("\r\n");
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.mid(0, 4), (QStringList{"Kelvarin", "Version 1.0", "25. 07. 2003", ""}));
        QVERIFY(!box.text.endsWith("\n"));
    }

    // Exit closes the window at once, even with a map loaded, and shows no message box.
    void exitClosesWithoutQuestion() {
        WindowFixture w;
        QTest::keyClick(w.form.get(), Qt::Key_N, Qt::ControlModifier);
        w.ui.Beenden1->trigger();
        QVERIFY(!w.form->isVisible());
        QVERIFY(w.prompts.boxes.isEmpty());
    }

    // With the list closed, plain Return acts like the Open button. Shift+Return and Escape run no
    // dialog.
    void enterOnClosedListPressesOpen() {
        WindowFixture w;
        TForm1& f = *w.form;
        QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
        w.ui.cbx->setFocus();
        QTest::keyClick(w.ui.cbx, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(w.prompts.dialogsRun.isEmpty());
        QTest::keyClick(w.ui.cbx, Qt::Key_Return);
        QCOMPARE(w.prompts.dialogsRun, QStringList{"open"});
        QTest::keyClick(w.ui.cbx, Qt::Key_Escape);
        QCOMPARE(w.prompts.dialogsRun.size(), 1);
    }

    // Eight Tab presses from the level list visit the controls in button-number order. Button5
    // therefore comes after Button4, even though it sits beside Button1.
    void tabOrder() {
        WindowFixture w;
        TForm1& f = *w.form;
        QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
        w.ui.cbx->setFocus();
        QList<QWidget*> seen;
        for (int i = 0; i < 8; ++i) {
            seen << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, (QList<QWidget*>{w.ui.cbx, w.ui.edt, w.ui.Button1, w.ui.Button2,
                                        w.ui.Button3, w.ui.Button4, w.ui.Button5, w.ui.Button6}));
    }
};

QTEST_MAIN(TestTForm1)
#include "tst_tform1.moc"
