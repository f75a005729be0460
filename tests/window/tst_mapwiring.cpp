// The map window opened from the real main window: the View menu, Ctrl+M and a double click on a
// picture open it; its painting shows in the main window and joins the Edit menu's history, and
// every change made in the main window shows in it.
#include "WindowFixture.h"
#include "document/HeightText.h"
#include "document/MapHistory.h"
#include "images/MapPicture.h"
#include "window/MapWindow.h"

#include <QComboBox>

using namespace kelvarin;

namespace {

std::uint8_t highAt(const WaterMap& map, int x, int y) {
    return map.HighRes[static_cast<std::size_t>(highCellOf(x, y))];
}
std::uint8_t lowAt(const WaterMap& map, int x, int y) {
    return map.LowRes[static_cast<std::size_t>(lowCellOf(x, y))];
}

/// Drives the map window's canvas with the mouse, cell by cell.
struct CanvasDriver {
    MapWindow& window;

    void send(QEvent::Type type, QPoint cell, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* canvas = window.canvas();
        const QPoint pos = window.cellCentre(cell);
        QMouseEvent event(type, QPointF(pos), QPointF(canvas->mapToGlobal(pos)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    /// Presses at the first cell, drags through the others and releases at the last.
    void stroke(const QList<QPoint>& cells) {
        send(QEvent::MouseButtonPress, cells.first(), Qt::LeftButton, Qt::LeftButton);
        for (qsizetype i = 1; i < cells.size(); ++i) {
            send(QEvent::MouseMove, cells[i], Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, cells.last(), Qt::LeftButton, Qt::NoButton);
    }
    void click(QPoint cell) { stroke({cell}); }
    void hover(QPoint cell) { send(QEvent::MouseMove, cell, Qt::NoButton, Qt::NoButton); }
    /// The colour the canvas shows at the centre of a cell.
    QRgb shown(QPoint cell) {
        return window.canvas()
            ->grab(QRect(window.cellCentre(cell), QSize(1, 1)))
            .toImage()
            .pixel(0, 0);
    }
};

constexpr QRgb White = qRgb(255, 255, 255);

QRgb levelRgb(int code) {
    return LevelColors(code).rgb();
}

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

    QTemporaryDir dir;

    /// Opens a fresh copy of the sample file: level 1 (code 0) at 2.5 in the 128x128 column
    /// x = 0, y 28..127 and the 64x64 column x = 0, y 54..63; level 2 at 4.0 in the 128x128 cell
    /// (127, 0); level 3 at -1.25 in the 64x64 cell (63, 0).
    QString openSample(WindowFixture& w) {
        const QString path = dir.filePath("waterpro.dat");
        sampleWaterFile().writeTo(path);
        w.openFile(path);
        return path;
    }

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

        openSample(w);
        QVERIFY(w.ui.ShowMap1->isEnabled());
        w.ui.edt->setFocus(); // the shortcut acts from every control
        QTest::keyClick(w.ui.edt, Qt::Key_M, Qt::ControlModifier);
        MapWindow* window = mapWindow(w);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Kelvarin Map - HighRes 128x128"));
        CanvasDriver canvas{*window};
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
        openSample(w);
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
        openSample(w);
        w.ui.cbx->setCurrentIndex(1); // level 02, the one the brush paints
        MapWindow& window = openMapWindow(w);
        window.actBrush->trigger();
        window.cbxBrushSize->setCurrentIndex(0); // one cell
        const MapState before = MapState::of(w.map);
        const QImage pictureBefore = w.ui.Img128->picture();

        CanvasDriver canvas{window};
        canvas.stroke({{40, 40}, {50, 40}, {60, 40}});
        for (int x = 40; x <= 60; ++x) {
            QCOMPARE(highAt(w.map, x, 40), 1);
            QCOMPARE(lowAt(w.map, x / 2, 20), 1); // both grids, by default
        }
        QCOMPARE(highAt(w.map, 39, 40), NoWater);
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
        openSample(w);
        MapWindow& window = openMapWindow(w);
        CanvasDriver canvas{window};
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
        QCOMPARE(highAt(w.map, 0, 100), NoWater);
        QCOMPARE(canvas.shown(QPoint(0, 100)), White);
        QCOMPARE(window.lblLevel->text(), QString("Level dry"));
        pressIn(w.ui.cbx, Qt::Key_Z);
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
        openSample(w);
        MapWindow& window = openMapWindow(w);
        window.setGrid(high ? MapGrid::High : MapGrid::Low);
        QVERIFY(window.actPick->isChecked());
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
        const MapState before = MapState::of(w.map);
        CanvasDriver{window}.click(cell);
        QCOMPARE(w.ui.cbx->currentIndex(), level);
        QCOMPARE(w.ui.edt->text(), height);
        QVERIFY(before.sameAs(w.map));
        QVERIFY(!w.ui.Undo1->isEnabled());

        // The brush now paints the picked level.
        window.actBrush->trigger();
        window.cbxBrushSize->setCurrentIndex(0);
        CanvasDriver{window}.click(QPoint(30, 30));
        QCOMPARE(high ? highAt(w.map, 30, 30) : lowAt(w.map, 30, 30), level);
    }

    // A new lake as a new user makes it: an unused row, its height typed and applied, the lake
    // painted, undone and done again, saved; opened again, the lake is there with that height.
    void newLakeWithAnUnusedLevelIsSaved() {
        WindowFixture w;
        const QString path = openSample(w);
        w.ui.cbx->setCurrentIndex(6); // level 07, not used
        w.ui.edt->setText("12.5");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Set height of level 07"));

        MapWindow& window = openMapWindow(w);
        window.actRectangle->trigger();
        CanvasDriver canvas{window};
        canvas.stroke({{80, 70}, {85, 72}, {90, 76}});
        QCOMPARE(highAt(w.map, 85, 73), 6);
        QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Rectangle"));
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(highAt(w.map, 85, 73), NoWater);
        QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(highAt(w.map, 85, 73), 6);
        QCOMPARE(canvas.shown(QPoint(85, 73)), levelRgb(6));

        // Saved from the map window with Ctrl+S; the packing renumbers the lake to level 04.
        w.prompts.answers.enqueue(QMessageBox::Yes);
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(highAt(w.map, 85, 73), 3);
        QCOMPARE(canvas.shown(QPoint(85, 73)), levelRgb(3));

        activate(w.form.get());
        w.openFile(path);
        QCOMPARE(w.map.FileName, QFileInfo(path).absoluteFilePath());
        for (const QPoint cell : {QPoint(80, 70), QPoint(90, 76), QPoint(85, 73)}) {
            const std::uint8_t code = highAt(w.map, cell.x(), cell.y());
            QVERIFY(code < LevelCount);
            QCOMPARE(w.map.Levels[code], 12.5f);
            QCOMPARE(lowAt(w.map, cell.x() / 2, cell.y() / 2), code);
        }
        QCOMPARE(highAt(w.map, 79, 70), NoWater);
        QCOMPARE(highAt(w.map, 91, 76), NoWater);
        QCOMPARE(w.map.Levels[0], 2.5f);
        QCOMPARE(highAt(w.map, 0, 100), 0);
    }

private:
    /// Presses Ctrl with a key with the focus in `widget`, as a user would.
    static void pressIn(QWidget* widget, Qt::Key key) {
        widget->setFocus();
        QTest::keyClick(widget, key, Qt::ControlModifier);
    }
};

QTEST_MAIN(TestMapWiring)
#include "tst_mapwiring.moc"
