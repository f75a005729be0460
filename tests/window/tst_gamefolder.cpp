// Game folders in the real editor window: opened from the File menu, the command line and a
// drop, with the radar map under the map view at its place in each game's world; and
// backgrounds placed in world coordinates.
#include "MapCanvasDriver.h"
#include "WindowFixture.h"
#include "games/GameFolder.h"
#include "support/GameInstallation.h"
#include "window/MapWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QWindow>

using namespace kelvarin;
using gameinstall::Kind;

Q_DECLARE_METATYPE(gameinstall::Kind)

namespace {

enum class Way { Menu, CommandLine, Drop, DropOnMapView };

// Drops the local file or folder `path` on the middle of the window, as the window system does.
bool dropOn(QWidget& form, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(form.width() / 2, 10);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.windowHandle(), &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.windowHandle(), &drop);
    QCoreApplication::processEvents(); // the drop's work runs once it is over
    return drop.isAccepted();
}

// Opens `folder` in the window the way `way` names.
void openFolder(WindowFixture& w, const QString& folder, Way way) {
    switch (way) {
    case Way::Menu:
        w.prompts.files.enqueue(folder);
        w.form->findChild<QAction*>("OpenGameFolder1")->trigger();
        break;
    case Way::CommandLine: {
        const QStringList arguments{"kelvarin", folder};
        w.form->openAtStart(StartRequest::read(arguments, {}));
        break;
    }
    case Way::Drop:
        QVERIFY(dropOn(*w.form, folder));
        break;
    case Way::DropOnMapView: {
        // The map view of another map, open beside the main window.
        static QTemporaryDir other;
        w.openSample(other);
        w.ui.ShowMap1->trigger();
        QWidget* view = w.form->findChild<MapWindow*>();
        QVERIFY(view && QTest::qWaitForWindowExposed(view));
        QVERIFY(dropOn(*view, folder));
        break;
    }
    }
}

MapWindow* mapWindowOf(WindowFixture& w) {
    return w.form->findChild<MapWindow*>();
}

QString hex(QRgb c) {
    return QString::number(c & 0xFFFFFF, 16);
}

// Dry 128x128 cells of sampleWaterFile() spread over the grid, some off the radar in one game.
const QList<QPoint> probeCells{{64, 64}, {10, 64}, {40, 15}, {100, 100}, {127, 127}, {120, 60}};

// The canvas shows at each probe cell the radar tile under the cell's centre in the game's world,
// or white off the radar.
void checkRadarUnder(MapWindow& window, bool viceCity) {
    window.setZoom(8);
    MapCanvasDriver canvas{window};
    for (const QPoint& cell : probeCells) {
        window.scrollArea()->ensureVisible(window.cellCentre(cell).x(),
                                           window.cellCentre(cell).y());
        const QPointF world = gameinstall::highCellCentre(cell.x(), cell.y(), viceCity);
        const QRgb expected =
            gameinstall::radarColourAt(world.x(), world.y()).value_or(qRgb(255, 255, 255));
        QVERIFY2(hex(canvas.shown(cell)) == hex(expected),
                 qPrintable(QString("cell %1,%2 (world %3, %4): shown %5, expected %6")
                                .arg(cell.x())
                                .arg(cell.y())
                                .arg(world.x())
                                .arg(world.y())
                                .arg(hex(canvas.shown(cell)), hex(expected))));
    }
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestGameFolder : public QObject {
    Q_OBJECT

private slots:
    void menuItemFollowsOpen() {
        WindowFixture w;
        const QList<QAction*> items = w.ui.Datei1->actions();
        const qsizetype open = items.indexOf(w.ui.ffnen1);
        QAction* item = w.form->findChild<QAction*>("OpenGameFolder1");
        QCOMPARE(items.value(open + 1), item);
        QCOMPARE(item->text(), QString("打开游戏文件夹..."));
        QVERIFY(item->toolTip().contains("game's folder"));
    }

    // Each way of opening a made-up installation of each game: the water file opens, the map
    // view shows with its switch on the game and the radar under the grid where the game has it.
    void opensAnInstallation_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("viceCity");
        const QList<std::pair<const char*, Way>> ways{{"menu", Way::Menu},
                                                      {"command line", Way::CommandLine},
                                                      {"drop", Way::Drop},
                                                      {"drop on the map view", Way::DropOnMapView}};
        for (const auto& [name, way] : ways) {
            QTest::addRow("%s, GTA3", name) << way << Kind::Gta3 << false;
            QTest::addRow("%s, Vice City", name) << way << Kind::ViceCity << true;
        }
    }

    void opensAnInstallation() {
        QFETCH(Way, way);
        QFETCH(Kind, kind);
        QFETCH(bool, viceCity);
        QTemporaryDir root;
        gameinstall::write(root.path(), kind, sampleWaterFile());
        WindowFixture w;
        openFolder(w, root.path(), way);
        QVERIFY2(w.prompts.boxes.isEmpty(),
                 qPrintable(w.prompts.boxes.isEmpty() ? "" : w.prompts.boxes[0].text));
        QVERIFY(w.map.MapLoaded);
        QCOMPARE(w.map.FileName, QDir(root.path()).filePath("data/waterpro.dat"));
        QCOMPARE(w.map.Levels[0], 2.5f);
        MapWindow* window = mapWindowOf(w);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->game(), viceCity ? Game::ViceCity : Game::Gta3);
        QCOMPARE(window->cbxGame->currentText(), QString(viceCity ? "Vice City" : "GTA3"));
        QCOMPARE(window->gameFolder(), root.path());
        QVERIFY(window->hasBackground());
        QCOMPARE(window->lblBackground->text(), QString());
        checkRadarUnder(*window, viceCity);
        // The water still covers the radar.
        QCOMPARE(MapCanvasDriver{*window}.shown(QPoint(0, 127)), levelRgb(0));
    }

    // A folder whose game is not known: GTA3 in the switch, and the status bar asks; choosing
    // Vice City moves the grid over the radar.
    void unknownGameIsAskedInTheSwitch() {
        QTemporaryDir root;
        gameinstall::write(root.path(), Kind::Unknown, sampleWaterFile());
        WindowFixture w;
        openFolder(w, root.path(), Way::Menu);
        MapWindow* window = mapWindowOf(w);
        QVERIFY(window);
        QCOMPARE(window->game(), Game::Gta3);
        QVERIFY2(window->lblBackground->text().contains("choose it in the switch"),
                 qPrintable(window->lblBackground->text()));
        checkRadarUnder(*window, false);
        window->cbxGame->setCurrentIndex(1);
        QCOMPARE(window->game(), Game::ViceCity);
        QVERIFY(window->hasBackground());
        checkRadarUnder(*window, true);
    }

    // A folder without radar tiles opens its map, and the map view says no tiles were found.
    void folderWithoutRadarTiles() {
        QTemporaryDir root;
        gameinstall::write(root.path(), Kind::Gta3, sampleWaterFile(), false);
        WindowFixture w;
        openFolder(w, root.path(), Way::Menu);
        QVERIFY(w.prompts.boxes.isEmpty());
        QVERIFY(w.map.MapLoaded);
        MapWindow* window = mapWindowOf(w);
        QVERIFY(window && window->isVisible());
        QVERIFY(!window->hasBackground());
        QVERIFY2(window->lblBackground->text().contains(noRadarTilesMessage()),
                 qPrintable(window->lblBackground->text()));
    }

    // A folder without the water file: the open error naming the path looked at; the map open
    // before stays, and no map view opens.
    void folderWithoutTheWaterFile() {
        QTemporaryDir root;
        gameinstall::write(root.path(), Kind::Gta3, sampleWaterFile(), true, false);
        WindowFixture w;
        QTemporaryDir other;
        const QString before = w.openSample(other);
        w.prompts.boxes.clear();
        openFolder(w, root.path(), Way::Menu);
        QCOMPARE(w.prompts.boxes.size(), 1);
        const QString missing =
            QDir::toNativeSeparators(QDir(root.path()).filePath("data/waterpro.dat"));
        QVERIFY2(w.prompts.boxes[0].text.contains(missing), qPrintable(w.prompts.boxes[0].text));
        QCOMPARE(w.map.FileName, before);
        QVERIFY(!mapWindowOf(w) || !mapWindowOf(w)->hasBackground());
    }

    // A picture from "Background..." starts on the grid's own rectangle; placed on the radar's
    // rectangle it lies as the radar would, and the game switch moves the grid over it.
    void pictureInWorldCoordinates() {
        QTemporaryDir root;
        gameinstall::write(root.path(), Kind::Gta3, sampleWaterFile());
        const QString mosaic = root.filePath("radar.png");
        QVERIFY(GameFolder(root.path()).readRadar(16).image.save(mosaic));
        WindowFixture w;
        w.openSample(root);
        w.ui.ShowMap1->trigger();
        MapWindow* window = mapWindowOf(w);
        QVERIFY(window);
        w.prompts.files.enqueue(mosaic);
        window->actBackground->trigger();
        QVERIFY(window->hasBackground());
        QCOMPARE(window->backgroundPlace(), gridPlace(Game::Gta3));

        // The preset of the radar map, in the place dialog.
        w.prompts.fillDialog = [](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>("radarMap"), Qt::LeftButton);
            return true;
        };
        window->actPlace->trigger();
        QCOMPARE(w.prompts.dialogsRun.last(), QString("backgroundPlace"));
        QCOMPARE(window->backgroundPlace(), (WorldPlace{-2000, 2000, 2000, -2000}));
        checkRadarUnder(*window, false);
        window->setGame(Game::ViceCity);
        checkRadarUnder(*window, true);

        // Edges typed in the dialog; the grid's preset; edges that enclose nothing are refused.
        const auto typeEdges = [](const QStringList& edges) {
            return [edges](QDialog& dialog) {
                const QStringList names{"west", "north", "east", "south"};
                for (int i = 0; i < 4; ++i) {
                    auto* box = dialog.findChild<QDoubleSpinBox*>(names[i]);
                    box->selectAll();
                    QTest::keyClicks(box, edges[i]);
                    box->interpretText();
                }
                return true;
            };
        };
        w.prompts.fillDialog = typeEdges({"-1000", "1500", "500", "-250"});
        window->actPlace->trigger();
        QCOMPARE(window->backgroundPlace(), (WorldPlace{-1000, 1500, 500, -250}));
        w.prompts.fillDialog = typeEdges({"100", "1500", "-100", "-250"});
        window->actPlace->trigger();
        QCOMPARE(window->backgroundPlace(), (WorldPlace{-1000, 1500, 500, -250}));
        w.prompts.fillDialog = [](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>("waterGrid"), Qt::LeftButton);
            return true;
        };
        window->actPlace->trigger();
        QCOMPARE(window->backgroundPlace(), gridPlace(Game::ViceCity));
    }

    // Pictures are read scaled down to what the largest zoom shows (4096 pixels a side), up to
    // 32768 pixels a side; a larger one is refused with a message that says the limit.
    void largePictures_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("read");
        QTest::newRow("small, as it is") << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("wide, scaled down") << QSize(5000, 3) << QSize(4096, 3);
        QTest::newRow("at the limit") << QSize(32768, 2) << QSize(4096, 2);
        QTest::newRow("beyond the limit") << QSize(32769, 2) << QSize();
    }

    void largePictures() {
        QFETCH(QSize, size);
        QFETCH(QSize, read);
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.png");
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(20, 120, 220));
        QVERIFY(picture.save(path));
        WindowFixture w;
        w.openSample(dir);
        w.ui.ShowMap1->trigger();
        MapWindow* window = mapWindowOf(w);
        w.prompts.files.enqueue(path);
        window->actBackground->trigger();
        if (read.isValid()) {
            QVERIFY(w.prompts.boxes.isEmpty());
            QCOMPARE(window->background().size(), read);
            QCOMPARE(window->background().pixel(read.width() - 1, 0), qRgb(20, 120, 220));
        } else {
            QVERIFY(!window->hasBackground());
            QCOMPARE(w.prompts.boxes.size(), 1);
            const QString& text = w.prompts.boxes[0].text;
            QVERIFY2(text.contains("32769 by 2") && text.contains("32768 by 32768") &&
                         text.contains("wide.png"),
                     qPrintable(text));
        }
    }

    // The map view remembers its background (a game folder, or a picture and its place), its
    // place, size, zoom and game between runs; a background that is gone by the next run is skipped
    // with a word in the status bar. Each run's memory is a settings file in a temporary folder.
    void rememberedBetweenRuns_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("gone");
        QTest::newRow("game folder") << true << false;
        QTest::newRow("picture and its place") << false << false;
        QTest::newRow("game folder gone") << true << true;
        QTest::newRow("picture gone") << false << true;
    }

    void rememberedBetweenRuns() {
        QFETCH(bool, folder);
        QFETCH(bool, gone);
        QTemporaryDir root;
        const QString game = root.filePath("game");
        gameinstall::write(game, Kind::ViceCity, sampleWaterFile());
        const QString picture = root.filePath("radar.png");
        QVERIFY(GameFolder(game).readRadar(16).image.save(picture));
        const QString memory = root.filePath("memory.ini");
        const WorldPlace placed{-1000, 1500, 500, -250};
        {
            WindowFixture w(std::make_unique<QSettings>(memory, QSettings::IniFormat));
            if (folder) {
                openFolder(w, game, Way::Menu);
            } else {
                w.openSample(root);
                w.ui.ShowMap1->trigger();
                w.prompts.files.enqueue(picture);
                mapWindowOf(w)->actBackground->trigger();
                mapWindowOf(w)->setBackgroundPlace(placed);
                mapWindowOf(w)->setGame(Game::ViceCity);
            }
            MapWindow* window = mapWindowOf(w);
            QVERIFY(window && window->hasBackground());
            window->resize(700, 500);
            window->move(window->screen()->availableGeometry().topLeft() + QPoint(40, 30));
            window->setZoom(12);
        }
        if (gone) {
            QVERIFY(folder ? QDir(game).removeRecursively() : QFile::remove(picture));
        }
        WindowFixture w(std::make_unique<QSettings>(memory, QSettings::IniFormat));
        w.openSample(root, "other.dat");
        w.ui.ShowMap1->trigger();
        MapWindow* window = mapWindowOf(w);
        QVERIFY(window);
        QCOMPARE(window->zoom(), 12);
        QCOMPARE(window->size(), QSize(700, 500));
        // Its place too: it doesn't move beside the main window again.
        QCOMPARE(window->pos(), window->screen()->availableGeometry().topLeft() + QPoint(40, 30));
        QCOMPARE(window->game(), Game::ViceCity);
        QCOMPARE(window->hasBackground(), !gone);
        if (gone) {
            const QString word = folder ? "The game folder" : "The background picture";
            QVERIFY2(window->lblBackground->text().startsWith(word) &&
                         window->lblBackground->text().endsWith("is gone"),
                     qPrintable(window->lblBackground->text()));
        } else if (folder) {
            QCOMPARE(window->gameFolder(), game);
            checkRadarUnder(*window, true);
        } else {
            QCOMPARE(window->backgroundPlace(), placed);
            QCOMPARE(window->gameFolder(), QString());
        }
    }
};

QTEST_MAIN(TestGameFolder)
#include "tst_gamefolder.moc"
