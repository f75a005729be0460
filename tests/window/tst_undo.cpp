// Undo and redo through the main window: every action that changes the map is one step that the
// Edit menu and its shortcuts take back and do again; the height field keeps its own undo keys.
#include "WindowFixture.h"
#include "document/HeightText.h"
#include "document/MapHistory.h"
#include "images/BmpWriter.h"
#include "images/MapPicture.h"

#include <QDir>

using namespace kelvarin;

namespace {

/// A picture of `size` cells in stripes of level colours 0 to 3 and white, as a 4-bit BMP.
QByteArray stripedBmp(int size) {
    // Builds a map whose high-resolution cells run in stripes, so the imported picture differs
    // from the sample map and the import is a real change.
    WaterMap map;
    for (int i = 0; i < HighCells; ++i) {
        // Each run of 700 cells takes the next value, cycling every 3500 cells; for example cell
        // 1400 gets level 2 and cell 2800 gets stripe 4, which becomes NoWater and draws white.
        const int stripe = i / 700 % 5;
        map.HighRes[static_cast<std::size_t>(i)] =
            stripe == 4 ? NoWater : static_cast<std::uint8_t>(stripe);
    }
    // Copies the first LowCells high-resolution values into the low-resolution grid, so both
    // pictures carry the same stripes.
    for (int i = 0; i < LowCells; ++i) {
        map.LowRes[static_cast<std::size_t>(i)] = map.HighRes[static_cast<std::size_t>(i)];
    }
    // Only HighSize picks the high-resolution renderer; any other size gives the low-resolution
    // picture.
    return encodeBmp4(size == HighSize ? renderHighRes(map) : renderLowRes(map));
}

} // namespace

// Drives the main window through WindowFixture, whose queued prompt answers stand in for the user
// at each dialog; dir holds the sample maps, imported pictures and exports that the tests write.
class TestUndo : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    /// Runs one of the window's actions as a user would.
    void perform(WindowFixture& w, const QString& action) {
        // Each branch fills in what its dialogs will ask for before clicking, since the fixture
        // answers prompts from what is queued at the time of the click.
        if (action == "merge") {
            // Level 2 takes the height of level 1, unpacked: the next packing merges the two.
            w.ui.cbx->setCurrentIndex(1);
            // Index 1 is the level that the step names call level 02; "apply" below sets the same
            // level to a different height.
            w.ui.edt->setText("2.5");
            QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        } else if (action == "apply") {
            w.ui.cbx->setCurrentIndex(1);
            w.ui.edt->setText("9.75");
            QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        } else if (action == "clear") {
            w.ui.cbx->setCurrentIndex(0);
            QTest::mouseClick(w.ui.Button5, Qt::LeftButton);
        } else if (action == "derive") {
            QTest::mouseClick(w.ui.Button4, Qt::LeftButton);
        } else if (action == "import high" || action == "import low") {
            const bool high = action == "import high";
            // The picture is written fresh for each import, its path is queued for the file
            // dialog, and the popup choice picks the import entry behind Button6.
            const QString bmp = dir.filePath(high ? "import128.bmp" : "import64.bmp");
            WaterFileBuilder::writeBytes(bmp, stripedBmp(high ? HighSize : LowSize));
            w.prompts.files.enqueue(bmp);
            w.prompts.popupChoice = high ? "Import HighRes Map" : "Import LowRes Map";
            QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
        } else if (action == "save") {
            // Answers Yes to the save question; if levels share a height, the save packs them
            // first, and that packing is the recorded step.
            w.prompts.answers.enqueue(QMessageBox::Yes);
            QTest::mouseClick(w.ui.Button3, Qt::LeftButton);
        } else if (action == "export") {
            // Export goes through the same Button6 popup as import, with the target path queued
            // for the file dialog.
            w.prompts.files.enqueue(dir.filePath("Water128.bmp"));
            w.prompts.popupChoice = "Export HighRes Map";
            QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
        } else {
            QFAIL(qPrintable("no such action: " + action));
        }
    }

    /// The window shows the map as packing leaves it: level 1 selected with its height, both
    /// pictures drawn from the map.
    static void checkWindowShowsMap(WindowFixture& w) {
        // After undo or redo the level list goes back to index 0, and the field shows that level's
        // height in the field pattern with a dot separator.
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
        QCOMPARE(w.ui.edt->text(),
                 formatHeight(w.map.Levels[0], HeightPattern::Field, QLatin1Char('.')));
        QCOMPARE(w.ui.Img128->picture(), renderHighRes(w.map));
        QCOMPARE(w.ui.Img64->picture(), renderLowRes(w.map));
    }

private slots:
    // Rows with merge set first make two levels share a height, because save and export only
    // record a step when there is something to pack.
    void eachActionIsUndoneAndRedone_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("merge"); // first give two levels one height, unpacked
        QTest::newRow("apply") << "apply"
                               << "Set height of level 02" << false;
        QTest::newRow("clear") << "clear"
                               << "Clear level 01" << false;
        QTest::newRow("derive") << "derive"
                                << "Generate small map" << false;
        QTest::newRow("import high") << "import high"
                                     << "Import HighRes Map" << false;
        QTest::newRow("import low") << "import low"
                                    << "Import LowRes Map" << false;
        QTest::newRow("save packs") << "save"
                                    << "Pack levels" << true;
        QTest::newRow("export packs") << "export"
                                      << "Pack levels" << true;
    }
    void eachActionIsUndoneAndRedone() {
        QFETCH(QString, action);
        QFETCH(QString, step);
        QFETCH(bool, merge);
        WindowFixture w;
        const QString path = w.openSample(dir);
        if (merge) {
            perform(w, "merge");
        }
        // The snapshot is taken after any merge, so undoing the action under test must return
        // exactly here.
        const MapState before = MapState::of(w.map);
        const QString fileBefore = w.map.FileName;
        // With merge, the merge itself is an apply on level 02 and stays on the stack below the
        // action; without it the history is empty just after opening, so the item shows only its
        // bare label.
        const QString undoBefore = merge ? "&撤销 Set height of level 02" : "&撤销";

        perform(w, action);
        // Passes when no box was shown or the last one was not an error.
        QVERIFY(w.prompts.boxes.isEmpty() || w.prompts.boxes.last().icon != QMessageBox::Critical);
        const MapState after = MapState::of(w.map);
        // Guards the test itself: an action that changed nothing would make every later comparison
        // pass trivially.
        QVERIFY2(!before.sameAs(w.map), "the action changed nothing");
        QVERIFY(w.ui.Undo1->isEnabled());
        QCOMPARE(w.ui.Undo1->text(), "&撤销 " + step);
        QVERIFY(!w.ui.Redo1->isEnabled());
        // Read after the action, since save writes the file; undo and redo must leave these bytes
        // as they are.
        const QByteArray onDisk = readAll(path);

        // Undo from the level list, redo with either shortcut.
        pressIn(w.ui.cbx, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(before.sameAs(w.map));
        checkWindowShowsMap(w);
        // Undo stays enabled only when the merge step is still below the undone action.
        QCOMPARE(w.ui.Undo1->isEnabled(), merge);
        QCOMPARE(w.ui.Undo1->text(), undoBefore);
        QVERIFY(w.ui.Redo1->isEnabled());
        QCOMPARE(w.ui.Redo1->text(), "&重做 " + step);

        // Ctrl+Y redoes, still with the level list focused.
        pressIn(w.ui.cbx, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(after.sameAs(w.map));
        checkWindowShowsMap(w);
        QCOMPARE(w.ui.Undo1->text(), "&撤销 " + step);
        QVERIFY(!w.ui.Redo1->isEnabled());

        // Triggering the action directly covers the Edit menu path; the second redo below uses
        // Ctrl+Shift+Z with a button focused.
        w.ui.Undo1->trigger(); // from the menu
        QVERIFY(before.sameAs(w.map));
        pressIn(w.ui.Button2, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(after.sameAs(w.map));
        checkWindowShowsMap(w);

        // Undo and redo write nothing and leave the file name alone.
        QCOMPARE(readAll(path), onDisk);
        // Undo restores map content but not the file name, and the map stays loaded.
        QCOMPARE(w.map.FileName, fileBefore);
        QVERIFY(w.map.MapLoaded);
    }

    // Each row is an action that leaves the map as it was and so must push no step.
    void actionsThatChangeNothingRecordNoStep_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("save answered No") << "save no";
        QTest::newRow("save of a packed map") << "save";
        QTest::newRow("import cancelled") << "import cancelled";
        QTest::newRow("apply the height shown") << "apply same";
        QTest::newRow("clear an unused level") << "clear unused";
        QTest::newRow("bad height") << "apply bad";
    }
    void actionsThatChangeNothingRecordNoStep() {
        QFETCH(QString, action);
        WindowFixture w;
        const QString path = w.openSample(dir);
        // The merge gives a Yes something to pack, so answering No really is the choice that would
        // otherwise have changed the map.
        if (action == "save no") {
            perform(w, "merge"); // something a Yes would pack
        }
        const QByteArray onDisk = readAll(path);
        const MapState before = MapState::of(w.map);
        const QString undoText = w.ui.Undo1->text();
        if (action == "save no") {
            w.prompts.answers.enqueue(QMessageBox::No);
            QTest::mouseClick(w.ui.Button3, Qt::LeftButton);
        } else if (action == "save") {
            perform(w, "save");
            // The save did write the file, which is why the file comparison at the end is skipped
            // for this row.
            QCOMPARE(readAll(path).size(), 21444);
        } else if (action == "import cancelled") {
            w.prompts.popupChoice = "Import HighRes Map";
            QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
            // No file is queued, so the picture dialog is shown and the check confirms it was the
            // last dialog run.
            QCOMPARE(w.prompts.dialogsRun.last(), QString("openPic"));
        } else if (action == "apply same") {
            // Applies the height the field already shows after opening.
            QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        } else if (action == "clear unused") {
            // Index 9 is the level the row name calls unused.
            w.ui.cbx->setCurrentIndex(9);
            QTest::mouseClick(w.ui.Button5, Qt::LeftButton);
        } else {
            // A height that is not a number must be refused without touching the map or the
            // history.
            w.ui.edt->setText("deep");
            QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        }
        QVERIFY(before.sameAs(w.map));
        QCOMPARE(w.ui.Undo1->text(), undoText);
        QVERIFY(!w.ui.Redo1->isEnabled());
        // Every row except the plain save must leave the file untouched.
        if (action != "save") {
            QCOMPARE(readAll(path), onDisk);
        }
    }

    // Removing the directory after opening makes the write fail once packing has already changed
    // the map.
    void saveThatFailsAfterPackingIsStillAStep() {
        WindowFixture w;
        QVERIFY(QDir(dir.path()).mkpath("gone"));
        w.openSample(dir, "gone/waterpro.dat");
        perform(w, "merge");
        const MapState before = MapState::of(w.map);
        QVERIFY(QDir(dir.filePath("gone")).removeRecursively());

        w.prompts.answers.enqueue(QMessageBox::Yes);
        QTest::mouseClick(w.ui.Button3, Qt::LeftButton);
        // Two boxes are expected, the last an error; the packing still counts as an undoable step.
        QCOMPARE(w.prompts.boxes.size(), 2);
        QCOMPARE(w.prompts.boxes.last().icon, QMessageBox::Critical);
        QVERIFY(!before.sameAs(w.map)); // packed before the write failed
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Pack levels"));
        w.ui.Undo1->trigger();
        QVERIFY(before.sameAs(w.map));
    }

    // Once a new step is pushed after an undo, the undone step can no longer be redone.
    void newStepDropsTheRedoSteps() {
        WindowFixture w;
        w.openSample(dir);
        const MapState opened = MapState::of(w.map);
        perform(w, "apply");
        pressIn(w.ui.cbx, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ui.Redo1->text(), QString("&重做 Set height of level 02"));

        perform(w, "clear");
        const MapState cleared = MapState::of(w.map);
        QVERIFY(!w.ui.Redo1->isEnabled());
        QCOMPARE(w.ui.Redo1->text(), QString("&重做"));
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Clear level 01"));
        pressIn(w.ui.cbx, Qt::Key_Y, Qt::ControlModifier);
        // With the redo list emptied, Ctrl+Y leaves the cleared map as it is.
        QVERIFY(cleared.sameAs(w.map)); // nothing to redo

        pressIn(w.ui.cbx, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(opened.sameAs(w.map));
        // Only the clear was left to undo, so the history is now empty.
        QVERIFY(!w.ui.Undo1->isEnabled()); // the undone Apply is gone for good
    }

    // Three steps give four states; the first loop undoes back through indices 2, 1 and 0, and the
    // second redoes through 1, 2 and 3.
    void stepsUndoneInTurn() {
        WindowFixture w;
        w.openSample(dir);
        QList<MapState> states{MapState::of(w.map)};
        for (const char* action : {"apply", "derive", "clear"}) {
            perform(w, action);
            states << MapState::of(w.map);
        }
        for (int i = states.size() - 2; i >= 0; --i) {
            pressIn(w.ui.cbx, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(states[i].sameAs(w.map));
        }
        for (int i = 1; i < states.size(); ++i) {
            pressIn(w.ui.cbx, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(states[i].sameAs(w.map));
        }
    }

    // While the height field has focus, the undo and redo keys act on its text, not on the map
    // history.
    void heightFieldKeepsItsOwnUndoKeys() {
        WindowFixture w;
        w.openSample(dir);
        perform(w, "clear"); // a step the Edit menu could undo
        const MapState cleared = MapState::of(w.map);
        // Clearing level 01 leaves it selected with this height shown.
        QCOMPARE(w.ui.edt->text(), QString("4.0"));

        w.ui.edt->setFocus();
        // Puts the cursor at the end without selecting, so the typed digits are appended.
        w.ui.edt->end(false);
        QTest::keyClicks(w.ui.edt, "25");
        QCOMPARE(w.ui.edt->text(), QString("4.025"));
        pressIn(w.ui.edt, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ui.edt->text(), QString("4.0"));
        pressIn(w.ui.edt, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.ui.edt->text(), QString("4.025"));
        pressIn(w.ui.edt, Qt::Key_Z, Qt::ControlModifier);
        // Undoes the typing, then the second redo shortcut brings it back inside the field.
        pressIn(w.ui.edt, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.ui.edt->text(), QString("4.025"));
        // The map and its history were not touched.
        QVERIFY(cleared.sameAs(w.map));
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Clear level 01"));
        QVERIFY(!w.ui.Redo1->isEnabled());

        // Elsewhere the same key undoes the map.
        pressIn(w.ui.Button4, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!cleared.sameAs(w.map));
        QCOMPARE(w.ui.Redo1->text(), QString("&重做 Clear level 01"));
    }

    // Checks the menu labels, both redo shortcuts, and when the history is emptied or kept.
    void editMenuItemsAndTheirStates() {
        WindowFixture w;
        QCOMPARE(w.ui.Edit1->title(), QString("&编辑"));
        QCOMPARE(w.ui.Undo1->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
        QCOMPARE(w.ui.Redo1->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
        // No map: both disabled, and the keys do nothing.
        QVERIFY(!w.ui.Undo1->isEnabled() && !w.ui.Redo1->isEnabled());
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销"));
        QCOMPARE(w.ui.Redo1->text(), QString("&重做"));
        // With no map loaded the disabled action ignores the key, and nothing gets loaded.
        pressIn(w.ui.Button2, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!w.map.MapLoaded);

        // New starts an empty history and is no step itself.
        QTest::keyClick(w.form.get(), Qt::Key_N, Qt::ControlModifier);
        // Ctrl+N makes a new map, which loads one without recording a step.
        QVERIFY(w.map.MapLoaded);
        QVERIFY(!w.ui.Undo1->isEnabled() && !w.ui.Redo1->isEnabled());

        // Opening another map forgets the steps of the one before; a failed open keeps them.
        perform(w, "apply");
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Set height of level 02"));
        // A failed open shows an error and keeps the earlier map's history.
        w.openFile(dir.filePath("missing.dat"));
        QCOMPARE(w.prompts.boxes.last().icon, QMessageBox::Critical);
        QVERIFY(w.ui.Undo1->isEnabled());
        // A successful open drops the whole history, undo and redo alike.
        w.openSample(dir);
        QVERIFY(!w.ui.Undo1->isEnabled() && !w.ui.Redo1->isEnabled());
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销"));
        perform(w, "clear");
        pressIn(w.ui.cbx, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.ui.Redo1->isEnabled());
        // New also drops pending redo steps.
        QTest::keyClick(w.form.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(!w.ui.Undo1->isEnabled() && !w.ui.Redo1->isEnabled());
        QCOMPARE(w.ui.Redo1->text(), QString("&重做"));
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
