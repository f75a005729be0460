// Pointing at the pictures: the position and depth read-out, selection by click, and the
// image button's pop-up menu.
#include "WindowFixture.h"

using namespace kelvarin;

// Drives the main window's two map pictures through WindowFixture; each slot builds its own
// window, and the shared temporary folder holds the corner map that each call of cornersFile
// writes again.
class TestInspection : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Distinct heights at the corner cells so the read-out shows which cell it took.
    QString cornersFile() {
        // Each builder cell holds a level code that indexes heights; for example, code 2 at pixel
        // (127, 0) reads out as heights[2], which is 3.5.
        WaterFileBuilder f;
        const float heights[] = {1.5f, 2.5f, 3.5f, 4.5f, 5.25f, 6.125f};
        for (int i = 0; i < 6; ++i) {
            f.heights[i] = heights[i];
        }
        // The high array is column-major with rows counted from the bottom: index = x * 128 + (127
        // - y), so (127, 0) gives 16383; the low array follows the same rule with 64, so (63, 63)
        // gives 4032.
        f.high[127] = 0;   // pixel (0, 0)
        f.high[0] = 1;     // pixel (0, 127)
        f.high[16383] = 2; // pixel (127, 0)
        f.low[4032] = 3;   // pixel (63, 63)
        f.low[63] = 4;     // pixel (0, 0)
        // By that rule, index 200 falls at pixel (1, 55); no row below points there.
        f.high[200] = 5;
        const QString path = dir.filePath("corners.dat");
        f.writeTo(path);
        return path;
    }

private slots:
    void readOutAtCorners_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("depth");
        QTest::newRow("128 top-left") << true << QPoint(0, 0) << "0; 0"
                                      << "1.5";
        QTest::newRow("128 bottom-left") << true << QPoint(0, 127) << "0; 127"
                                         << "2.5";
        QTest::newRow("128 top-right") << true << QPoint(127, 0) << "127; 0"
                                       << "3.5";
        // The test expects cells that the builder leaves unset to read "(none)" as their depth.
        QTest::newRow("128 dry") << true << QPoint(5, 5) << "5; 5"
                                 << "(none)";
        QTest::newRow("64 bottom-right") << false << QPoint(63, 63) << "63; 63"
                                         << "4.5";
        QTest::newRow("64 top-left") << false << QPoint(0, 0) << "0; 0"
                                     << "5.25";
        QTest::newRow("64 dry") << false << QPoint(12, 40) << "12; 40"
                                << "(none)";
    }
    void readOutAtCorners() {
        QFETCH(bool, high);
        QFETCH(QPoint, pixel);
        QFETCH(QString, position);
        QFETCH(QString, depth);
        WindowFixture w;
        w.openFile(cornersFile());
        // The row's flag picks the picture; the position label shows "x; y" and the depth label
        // shows the height of the cell's level.
        pointerTo(high ? w.ui.Img128 : w.ui.Img64, pixel);
        QCOMPARE(w.ui.lblPos->text(), position);
        QCOMPARE(w.ui.lblLevel->text(), depth);
    }

    void nothingBeforeAMapIsLoaded() {
        WindowFixture w;
        QTest::mouseMove(w.ui.Img128, QPoint(10, 20));
        QTest::mouseClick(w.ui.Img128, Qt::LeftButton, {}, QPoint(10, 20));
        // Without a map, the labels keep their starting text and nothing is selected, whatever the
        // pointer does.
        QCOMPARE(w.ui.lblPos->text(), QString("0; 0"));
        QCOMPARE(w.ui.lblLevel->text(), QString("0.0"));
        QCOMPARE(w.ui.cbx->currentIndex(), -1);
        QVERIFY(w.ui.edt->text().isEmpty());
    }

    void clickSelectsWithAnyButton_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }
    void clickSelectsWithAnyButton() {
        QFETCH(Qt::MouseButton, button);
        WindowFixture w;
        w.openFile(cornersFile());
        // A click selects the cell's level in the combo box, with the index equal to the level
        // code, and puts that level's height in the field.
        QTest::mouseClick(w.ui.Img128, button, {}, QPoint(127, 0));
        QCOMPARE(w.ui.cbx->currentIndex(), 2);
        QCOMPARE(w.ui.edt->text(), QString("3.5"));
        QTest::mouseClick(w.ui.Img64, button, {}, QPoint(63, 63));
        QCOMPARE(w.ui.cbx->currentIndex(), 3);
        QCOMPARE(w.ui.edt->text(), QString("4.5"));
    }

    void clickOnDryCellResetsField() {
        WindowFixture w;
        w.openFile(cornersFile());
        QTest::mouseClick(w.ui.Img128, Qt::LeftButton, {}, QPoint(0, 127));
        w.ui.edt->setText("not applied");
        // Clicking a dry cell keeps level index 1 selected but writes its height back over the
        // typed text.
        QTest::mouseClick(w.ui.Img128, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(w.ui.cbx->currentIndex(), 1);
        QCOMPARE(w.ui.edt->text(), QString("2.5"));
    }

    void readOutKeepsOldHeightUntilPointerMoves() {
        WindowFixture w;
        w.openFile(cornersFile());
        pointerTo(w.ui.Img128, QPoint(0, 0));
        QCOMPARE(w.ui.lblLevel->text(), QString("1.5"));
        w.ui.edt->setText("9.75");
        // Apply changes the height of the level at (0, 0), as the last check shows, yet the depth
        // label keeps the old height until the pointer leaves the cell and comes back.
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        QCOMPARE(w.ui.lblLevel->text(), QString("1.5"));
        pointerTo(w.ui.Img128, QPoint(0, 1));
        pointerTo(w.ui.Img128, QPoint(0, 0));
        QCOMPARE(w.ui.lblLevel->text(), QString("9.75"));
    }

    void dragReleasedOffThePictureIsIgnored() {
        WindowFixture w;
        w.openFile(cornersFile());
        QTest::mouseMove(w.ui.Img64, QPoint(63, 63));
        w.ui.edt->setText("typed");
        QTest::mousePress(w.ui.Img64, Qt::LeftButton, {}, QPoint(63, 63));
        // Press inside and release outside: the read-out keeps the last cell inside the grid, and
        // neither the selection nor the field changes.
        QTest::mouseMove(w.ui.Img64, QPoint(90, 70)); // beyond the 64 by 64 grid
        QTest::mouseRelease(w.ui.Img64, Qt::LeftButton, {}, QPoint(90, 70));
        QCOMPARE(w.ui.lblPos->text(), QString("63; 63"));
        QCOMPARE(w.ui.lblLevel->text(), QString("4.5"));
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
        QCOMPARE(w.ui.edt->text(), QString("typed"));
        QTest::mousePress(w.ui.Img128, Qt::LeftButton, {}, QPoint(3, 3));
        // A release at a negative x counts as off the picture in the same way.
        QTest::mouseRelease(w.ui.Img128, Qt::LeftButton, {}, QPoint(-4, 3));
        QCOMPARE(w.ui.edt->text(), QString("typed"));
    }

    void popupMenuBelowTheButton() {
        WindowFixture w;
        w.openFile(cornersFile());
        QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
        QCOMPARE(w.prompts.popups, 1);
        // The menu opens at the button's bottom-left corner plus two pixels; with a button 25
        // pixels high, it sits 27 pixels below the button's top.
        QCOMPARE(w.prompts.popupPos,
                 w.ui.Button6->mapToGlobal(QPoint(0, 0)) + QPoint(0, w.ui.Button6->height() + 2));
        // "-" stands for the separator between the high- and low-resolution items.
        QCOMPARE(w.prompts.popupItems, (QStringList{"Import HighRes Map", "Export HighRes Map", "-",
                                                    "Import LowRes Map", "Export LowRes Map"}));
    }

    void popupItemsStartTheirOperations() {
        WindowFixture w;
        w.openFile(cornersFile());
        // Opening the file may already have run dialogs; clearing the list leaves only the ones
        // the menu items start.
        w.prompts.dialogsRun.clear();
        for (const char* item : {"Import HighRes Map", "Import LowRes Map"}) {
            w.prompts.popupChoice = item;
            QTest::mouseClick(w.ui.Button6, Qt::LeftButton); // dialog cancelled: nothing changes
        }
        QCOMPARE(w.prompts.dialogsRun, (QStringList{"openPic", "openPic"}));
        // Cell 127 still holds code 0 from cornersFile, so the cancelled imports changed nothing.
        QCOMPARE(w.map.HighRes[127], std::uint8_t(0));

        w.prompts.popupChoice = "Export HighRes Map";
        QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
        QCOMPARE(w.prompts.dialogsRun.last(), QString("savePic"));
        // Each export suggests a file name of its own, set by the resolution.
        QCOMPARE(w.prompts.lastDialogFile, QString("Water128.bmp"));
        w.prompts.popupChoice = "Export LowRes Map";
        QTest::mouseClick(w.ui.Button6, Qt::LeftButton);
        QCOMPARE(w.prompts.lastDialogFile, QString("Water64.bmp"));
    }
};

QTEST_MAIN(TestInspection)
#include "tst_inspection.moc"
