// The map window opened from the real main window: the View menu, Ctrl+M and a double click on a
// picture open it; its painting shows in the main window and joins the Edit menu's history, and
// every change made in the main window shows in it.
#include "MapCanvasDriver.h"
#include "WindowFixture.h"
#include "document/HeightText.h"
#include "document/MapHistory.h"
#include "images/MapPicture.h"
#include "window/MapWindow.h"

#include "window/LevelPanel.h"
#include <QComboBox>
#include <QDockWidget>

using namespace kelvarin;

namespace {

constexpr QRgb White = qRgb(255, 255, 255);

/// Makes a window the active one, as a click on its title bar would, and waits until the
/// application's shortcuts follow it.
void activate(QWidget* window) {
    window->activateWindow();
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; })) {
        qWarning("%s not active", qPrintable(window->objectName()));
    }
}

} // namespace

class TestMapWiring : public QObject {
    Q_OBJECT

    /// Where w.openSample(dir) puts the sample file: level 1 (code 0) at 2.5 in the 128x128
    /// column x = 0, y 28..127 and the 64x64 column x = 0, y 54..63; level 2 at 4.0 in the
    /// 128x128 cell (127, 0); level 3 at -1.25 in the 64x64 cell (63, 0).
    QTemporaryDir dir;

    static MapWindow* mapWindow(WindowFixture& w) { return w.form->findChild<MapWindow*>(); }

    /// Opens the map window with Ctrl+M from the main window.
    static MapWindow& openMapWindow(WindowFixture& w) {
        QTest::keyClick(w.form.get(), Qt::Key_M, Qt::ControlModifier);
        MapWindow* window = mapWindow(w);
        if (!window) {
            qFatal("Ctrl+M opened no map window");
        }
        activate(window);
        return *window;
    }

private slots:
    void opensFromTheViewMenuOnceAMapIsLoaded() {
        WindowFixture w;
        QCOMPARE(w.ui.ShowMap1->shortcut(), QKeySequence("Ctrl+M"));
        // Built on first use, not at start-up; nothing to show before a map is loaded.
        QVERIFY(!mapWindow(w));
        QVERIFY(!w.ui.ShowMap1->isEnabled());
        QTest::keyClick(w.form.get(), Qt::Key_M, Qt::ControlModifier);
        QTest::mouseDClick(w.ui.Img128, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!mapWindow(w));

        w.openSample(dir);
        QVERIFY(w.ui.ShowMap1->isEnabled());
        w.ui.edt->setFocus(); // the shortcut acts from every control
        QTest::keyClick(w.ui.edt, Qt::Key_M, Qt::ControlModifier);
        MapWindow* window = mapWindow(w);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Kelvarin Map - HighRes 128x128"));
        MapCanvasDriver canvas{*window};
        QCOMPARE(canvas.shown(QPoint(0, 100)), levelRgb(0));
        QCOMPARE(canvas.shown(QPoint(127, 0)), levelRgb(1));

        // Closed, it opens again from the menu: the same window on the same map.
        window->close();
        QVERIFY(!window->isVisible());
        activate(w.form.get());
        w.ui.ShowMap1->trigger();
        QCOMPARE(mapWindow(w), window);
        QVERIFY(window->isVisible());
        QCOMPARE(w.form->findChildren<MapWindow*>().size(), 1);
    }

    void doubleClickOpensThePicturesGrid_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<QString>("title");
        QTest::newRow("128x128") << true << "Kelvarin Map - HighRes 128x128";
        QTest::newRow("64x64") << false << "Kelvarin Map - LowRes 64x64";
    }
    void doubleClickOpensThePicturesGrid() {
        QFETCH(bool, high);
        QFETCH(QString, title);
        WindowFixture w;
        w.openSample(dir);
        // Opened on the other grid first: the double click switches it.
        QTest::mouseDClick(high ? w.ui.Img64 : w.ui.Img128, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(mapWindow(w));
        QVERIFY(mapWindow(w)->windowTitle() != title);
        QTest::mouseDClick(high ? w.ui.Img128 : w.ui.Img64, Qt::LeftButton, {}, QPoint(3, 3));
        MapWindow* window = mapWindow(w);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->grid(), high ? MapGrid::High : MapGrid::Low);
        // Fitted to the window.
        const QSize room = window->scrollArea()->maximumViewportSize();
        QCOMPARE(window->zoom(),
                 std::max(1, std::min(room.width(), room.height()) / (high ? HighSize : LowSize)));
    }

    void strokeIsOneStepThatBothWindowsShow() {
        WindowFixture w;
        w.openSample(dir);
        w.ui.cbx->setCurrentIndex(1); // level 02, the one the brush paints
        MapWindow& window = openMapWindow(w);
        window.actBrush->trigger();
        window.cbxBrushSize->setCurrentIndex(0); // one cell
        const MapState before = MapState::of(w.map);
        const QImage pictureBefore = w.ui.Img128->picture();

        MapCanvasDriver canvas{window};
        canvas.stroke({{40, 40}, {50, 40}, {60, 40}});
        for (int x = 40; x <= 60; ++x) {
            QCOMPARE(highCode(w.map, x, 40), 1);
            QCOMPARE(lowCode(w.map, x / 2, 20), 1); // both grids, by default
        }
        QCOMPARE(highCode(w.map, 39, 40), NoWater);
        // The main window's pictures show the stroke; its selection stays (painting never packs).
        QCOMPARE(pictureBefore.pixel(50, 40), White);
        QCOMPARE(w.ui.Img128->picture().pixel(50, 40), levelRgb(1));
        QCOMPARE(w.ui.Img128->picture(), renderHighRes(w.map));
        QCOMPARE(w.ui.Img64->picture(), renderLowRes(w.map));
        QCOMPARE(w.ui.cbx->currentIndex(), 1);
        QCOMPARE(canvas.shown(QPoint(50, 40)), levelRgb(1));
        const MapState after = MapState::of(w.map);

        // One step, named in the Edit menu, taken back and done again from the map window.
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Paint"));
        QVERIFY(w.ui.Undo1->isEnabled());
        QCOMPARE(QApplication::activeWindow(), &window);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(before.sameAs(w.map));
        QCOMPARE(canvas.shown(QPoint(50, 40)), White);
        QCOMPARE(w.ui.Img128->picture(), renderHighRes(w.map));
        QCOMPARE(w.ui.Redo1->text(), QString("&重做 Paint"));
        QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(after.sameAs(w.map));
        QCOMPARE(canvas.shown(QPoint(50, 40)), levelRgb(1));

        // Closing the map window loses nothing: the stroke stays in the map and the history.
        window.close();
        QVERIFY(after.sameAs(w.map));
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Paint"));
    }

    void mainWindowChangesShowInTheMapWindow() {
        WindowFixture w;
        w.openSample(dir);
        MapWindow& window = openMapWindow(w);
        MapCanvasDriver canvas{window};
        canvas.hover(QPoint(0, 100));
        QCOMPARE(window.lblDepth->text(), QString("Depth 2.5"));

        // Apply: the new height shows in the status bar.
        activate(w.form.get());
        w.ui.cbx->setCurrentIndex(0);
        w.ui.edt->setText("9.75");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        QCOMPARE(window.lblDepth->text(), QString("Depth 9.75"));

        // X makes the level dry (and packs); Ctrl+Z in the main window brings it back.
        QTest::mouseClick(w.ui.Button5, Qt::LeftButton);
        QCOMPARE(highCode(w.map, 0, 100), NoWater);
        QCOMPARE(canvas.shown(QPoint(0, 100)), White);
        QCOMPARE(window.lblLevel->text(), QString("Level dry"));
        pressIn(w.ui.cbx, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(canvas.shown(QPoint(0, 100)), levelRgb(0));
        QCOMPARE(window.lblDepth->text(), QString("Depth 9.75"));

        // Opening another file shows it.
        WaterFileBuilder other;
        other.heights[0] = 7.0f;
        other.high[static_cast<std::size_t>(highCellOf(9, 9))] = 0;
        const QString path = dir.filePath("other/waterpro.dat");
        QDir().mkpath(dir.filePath("other"));
        other.writeTo(path);
        w.openFile(path);
        QCOMPARE(canvas.shown(QPoint(0, 100)), White);
        QCOMPARE(canvas.shown(QPoint(9, 9)), levelRgb(0));
    }

    void pickSelectsTheLevelInTheMainWindow_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("height");
        QTest::newRow("128x128") << true << QPoint(127, 0) << 1 << "4.0";
        QTest::newRow("64x64") << false << QPoint(63, 0) << 2 << "-1.25";
    }
    void pickSelectsTheLevelInTheMainWindow() {
        QFETCH(bool, high);
        QFETCH(QPoint, cell);
        QFETCH(int, level);
        QFETCH(QString, height);
        WindowFixture w;
        w.openSample(dir);
        MapWindow& window = openMapWindow(w);
        window.setGrid(high ? MapGrid::High : MapGrid::Low);
        QVERIFY(window.actPick->isChecked());
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
        const MapState before = MapState::of(w.map);
        MapCanvasDriver{window}.click(cell);
        QCOMPARE(w.ui.cbx->currentIndex(), level);
        QCOMPARE(w.ui.edt->text(), height);
        QVERIFY(before.sameAs(w.map));
        QVERIFY(!w.ui.Undo1->isEnabled());

        // The brush now paints the picked level.
        window.actBrush->trigger();
        window.cbxBrushSize->setCurrentIndex(0);
        MapCanvasDriver{window}.click(QPoint(30, 30));
        QCOMPARE(high ? highCode(w.map, 30, 30) : lowCode(w.map, 30, 30), level);
    }

    // Row 08 at 7.5 applied and painted in the map window: after each step that packs or takes
    // the map back or forth, the brush still paints the water at 7.5, under the number that
    // water has now; the main list shows level 01 after a packing, as it always has.
    void paintLevelStaysOnItsWater_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("level");
        QTest::newRow("save") << "save"
                              << "04";
        QTest::newRow("export") << "export"
                                << "04";
        // Deriving the 64x64 grid drops level 03, which only it held.
        QTest::newRow("generate small map") << "generate"
                                            << "03";
        QTest::newRow("undo") << "undo"
                              << "08";
        QTest::newRow("undo and redo") << "redo"
                                       << "08";
        QTest::newRow("save, then undo the packing") << "save undo"
                                                     << "08";
    }
    void paintLevelStaysOnItsWater() {
        QFETCH(QString, step);
        QFETCH(QString, level);
        WindowFixture w;
        w.openSample(dir);
        w.ui.cbx->setCurrentIndex(7);
        w.ui.edt->setText("7.5");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        MapWindow& window = openMapWindow(w);
        window.actBrush->trigger();
        window.cbxBrushSize->setCurrentIndex(0);
        MapCanvasDriver canvas{window};
        canvas.click(QPoint(40, 40));
        QCOMPARE(highCode(w.map, 40, 40), 7);
        QCOMPARE(window.lblTool->text(), QString("Brush 1: level 08, 7.5"));

        if (step.startsWith("save")) {
            w.prompts.answers.enqueue(QMessageBox::Yes);
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(highCode(w.map, 40, 40), 3);
        } else if (step == "export") {
            w.prompts.files.enqueue(dir.filePath("high.bmp"));
            w.ui.ExportHiResMAp1->trigger();
        } else if (step == "generate") {
            QTest::mouseClick(w.ui.Button4, Qt::LeftButton);
        } else {
            QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(highCode(w.map, 40, 40), NoWater);
        }
        if (step == "save undo") {
            QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        } else if (step == "redo") {
            QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        }
        QCOMPARE(w.ui.cbx->currentIndex(), 0);

        QCOMPARE(window.lblTool->text(), "Brush 1: level " + level + ", 7.5");
        canvas.click(QPoint(60, 60));
        const std::uint8_t code = highCode(w.map, 60, 60);
        QCOMPARE(int(code), level.toInt() - 1);
        QCOMPARE(w.map.Levels[code], 7.5f);
    }

    // The level panel shows the paint level the main window's choices make, and a choice in
    // the panel or by key is the main list's selection too; the status bar says what a click
    // will do.
    void levelPanelAndListAgree_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("height");
        QTest::newRow("click on the panel") << "panel" << 2 << "-1.25";
        QTest::newRow("click on an unused row") << "panel" << 9 << "0.0";
        QTest::newRow("key 2") << "key" << 1 << "4.0";
        QTest::newRow("key 3") << "key" << 2 << "-1.25";
        QTest::newRow("arrow key in the main list") << "list" << 1 << "4.0";
        QTest::newRow("click on the main picture") << "picture" << 2 << "-1.25";
        QTest::newRow("pick tool") << "pick" << 1 << "4.0";
    }
    void levelPanelAndListAgree() {
        QFETCH(QString, how);
        QFETCH(int, level);
        QFETCH(QString, height);
        WindowFixture w;
        w.openSample(dir);
        MapWindow& window = openMapWindow(w);
        LevelPanel* panel = window.levelPanel;
        QVERIFY(panel->isVisible());
        QVERIFY(qobject_cast<QDockWidget*>(panel->parentWidget()));
        window.actBrush->trigger();
        QCOMPARE(window.lblTool->text(), QString("Brush 3: level 01, 2.5"));

        if (how == "panel") {
            QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rowCentre(level));
        } else if (how == "key") {
            QTest::keyClick(&window, Qt::Key(Qt::Key_1 + level));
        } else if (how == "list") {
            activate(w.form.get());
            pressIn(w.ui.cbx, Qt::Key_Down, Qt::NoModifier);
        } else if (how == "picture") {
            activate(w.form.get());
            clickAt(w.ui.Img64, QPoint(63, 0));
        } else {
            window.actPick->trigger();
            MapCanvasDriver{window}.click(QPoint(127, 0));
            window.actBrush->trigger();
        }
        QCOMPARE(w.ui.cbx->currentIndex(), level);
        QCOMPARE(w.ui.edt->text(), height);
        QCOMPARE(window.lblTool->text(),
                 QStringLiteral("Brush 3: level %1, %2").arg(formatLevelNumber(level + 1), height));
        // The panel frames the paint level's row, and only that row, in the highlight colour.
        const QImage shown = panel->grab().toImage();
        const QRgb highlight = panel->palette().highlight().color().rgb();
        for (int row = 0; row < LevelCount; ++row) {
            const QPoint corner = panel->rowCentre(row) - QPoint(panel->width() / 2 - 1, 0);
            QCOMPARE(shown.pixel(corner * shown.devicePixelRatio()) == highlight, row == level);
        }
        // The brush paints it.
        window.cbxBrushSize->setCurrentIndex(0);
        MapCanvasDriver{window}.click(QPoint(70, 70));
        QCOMPARE(int(highCode(w.map, 70, 70)), level);

        window.actErase->trigger();
        QCOMPARE(window.lblTool->text(), QString("Erase"));
        window.actPick->trigger();
        QCOMPARE(window.lblTool->text(), QString("Pick a level"));
    }

    // A picture dropped on the map window becomes its background; a water file dropped there
    // opens as in the main window.
    void dropsOnTheMapWindow() {
        WindowFixture w;
        w.openSample(dir);
        MapWindow& window = openMapWindow(w);
        QVERIFY(!window.hasBackground());
        const QString picture = dir.filePath("world.png");
        QImage(16, 16, QImage::Format_RGB32).save(picture);
        const QPoint at = window.canvas()->mapTo(&window, QPoint(5, 5));
        QVERIFY(dropOn(window, {QUrl::fromLocalFile(picture)}, at));
        QVERIFY(window.hasBackground());

        WaterFileBuilder other;
        other.heights[0] = 7.0f;
        other.high[static_cast<std::size_t>(highCellOf(9, 9))] = 0;
        QDir().mkpath(dir.filePath("dropped"));
        const QString path = dir.filePath("dropped/waterpro.dat");
        other.writeTo(path);
        QVERIFY(dropOn(window, {QUrl::fromLocalFile(path)}, at));
        QCOMPARE(w.map.FileName, QFileInfo(path).absoluteFilePath());
        QCOMPARE(MapCanvasDriver{window}.shown(QPoint(9, 9)), levelRgb(0));
        QVERIFY(w.prompts.boxes.isEmpty());
    }

    // A new lake as a new user makes it: an unused row, its height typed and applied, the lake
    // painted, undone and done again, saved; opened again, the lake is there with that height.
    void newLakeWithAnUnusedLevelIsSaved() {
        WindowFixture w;
        const QString path = w.openSample(dir);
        w.ui.cbx->setCurrentIndex(6); // level 07, not used
        w.ui.edt->setText("12.5");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Set height of level 07"));

        MapWindow& window = openMapWindow(w);
        window.actRectangle->trigger();
        MapCanvasDriver canvas{window};
        canvas.stroke({{80, 70}, {85, 72}, {90, 76}});
        QCOMPARE(highCode(w.map, 85, 73), 6);
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Rectangle"));
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(highCode(w.map, 85, 73), NoWater);
        QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(highCode(w.map, 85, 73), 6);
        QCOMPARE(canvas.shown(QPoint(85, 73)), levelRgb(6));

        // Saved from the map window with Ctrl+S; the packing renumbers the lake to level 04.
        w.prompts.answers.enqueue(QMessageBox::Yes);
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(highCode(w.map, 85, 73), 3);
        QCOMPARE(canvas.shown(QPoint(85, 73)), levelRgb(3));

        activate(w.form.get());
        w.openFile(path);
        QCOMPARE(w.map.FileName, QFileInfo(path).absoluteFilePath());
        for (const QPoint cell : {QPoint(80, 70), QPoint(90, 76), QPoint(85, 73)}) {
            const std::uint8_t code = highCode(w.map, cell.x(), cell.y());
            QVERIFY(code < LevelCount);
            QCOMPARE(w.map.Levels[code], 12.5f);
            QCOMPARE(lowCode(w.map, cell.x() / 2, cell.y() / 2), code);
        }
        QCOMPARE(highCode(w.map, 79, 70), NoWater);
        QCOMPARE(highCode(w.map, 91, 76), NoWater);
        QCOMPARE(w.map.Levels[0], 2.5f);
        QCOMPARE(highCode(w.map, 0, 100), 0);
    }
    // A new lake painted, then selected and dragged elsewhere in one step that both windows show
    // and the Edit menu takes back; saved and opened again, the lake is where it was moved to,
    // in both grids.
    void newLakeMovedInOneStep() {
        WindowFixture w;
        const QString path = w.openSample(dir);
        w.ui.cbx->setCurrentIndex(6); // level 07, not used
        w.ui.edt->setText("7.5");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        MapWindow& window = openMapWindow(w);
        MapCanvasDriver canvas{window};
        QTest::keyClick(&window, Qt::Key_R);
        canvas.stroke({{40, 40}, {49, 47}});
        QCOMPARE(highCode(w.map, 45, 45), 6);
        QCOMPARE(lowCode(w.map, 22, 22), 6);

        QTest::keyClick(&window, Qt::Key_S);
        canvas.stroke({{38, 38}, {51, 49}});
        QCOMPARE(window.selection(), QRect(QPoint(38, 38), QPoint(51, 49)));
        const MapState painted = MapState::of(w.map);
        canvas.stroke({{45, 45}, {55, 60}, {65, 75}}); // by 20 across and 30 down
        const MapState moved = MapState::of(w.map);
        for (int x = 40; x <= 49; ++x) {
            for (int y = 40; y <= 47; ++y) {
                QCOMPARE(highCode(w.map, x, y), NoWater);
                QCOMPARE(highCode(w.map, x + 20, y + 30), 6);
                QCOMPARE(lowCode(w.map, (x + 20) / 2, (y + 30) / 2), 6);
            }
        }
        QCOMPARE(lowCode(w.map, 22, 22), NoWater);
        QCOMPARE(canvas.shown(QPoint(65, 75)), levelRgb(6));
        QCOMPARE(canvas.shown(QPoint(45, 45)), White);
        QCOMPARE(w.ui.Img128->picture(), renderHighRes(w.map));
        QCOMPARE(w.ui.Img64->picture(), renderLowRes(w.map));
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Move"));

        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(painted.sameAs(w.map));
        QCOMPARE(canvas.shown(QPoint(45, 45)), levelRgb(6));
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Rectangle"));
        QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(moved.sameAs(w.map));

        w.prompts.answers.enqueue(QMessageBox::Yes);
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        activate(w.form.get());
        w.openFile(path);
        const std::uint8_t code = highCode(w.map, 65, 75);
        QVERIFY(code < LevelCount);
        QCOMPARE(w.map.Levels[code], 7.5f);
        QCOMPARE(lowCode(w.map, 32, 37), code);
        QCOMPARE(highCode(w.map, 45, 45), NoWater);
    }
};

QTEST_MAIN(TestMapWiring)
#include "tst_mapwiring.moc"
