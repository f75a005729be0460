// Nothing lost: unsaved changes are kept on disk while the editor runs and offered when their
// file is opened again; the first save over an opened file keeps the original beside it; undo,
// redo and save during a brush stroke find the stroke in a step of its own.
#include "MapCanvasDriver.h"
#include "WindowFixture.h"
#include "document/MapHistory.h"
#include "document/NoWindow.h"
#include "document/Recovery.h"
#include "document/WaterFile.h"
#include "images/MapPicture.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWindow>

using namespace kelvarin;

namespace {

void activate(QWidget* window) {
    window->activateWindow();
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; })) {
        qWarning("%s not active", qPrintable(window->objectName()));
    }
}

/// The recovery file the editor keeps for the water file at `path` (or for a new map).
QString keptFileFor(const QString& path, bool newMap = false) {
    return recoveryFileFor(recoveryFolder(), path, newMap);
}

/// Gives level 1 the height 9.75 through the height field and Apply: one step.
void changeHeight(WindowFixture& w, const QString& height = QStringLiteral("9.75")) {
    w.ui.cbx->setCurrentIndex(0);
    w.ui.edt->setText(height);
    QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
}

void save(WindowFixture& w) {
    w.prompts.answers.enqueue(QMessageBox::Yes);
    QTest::mouseClick(w.ui.Button3, Qt::LeftButton);
}

MapWindow& openMapWindow(WindowFixture& w) {
    QTest::keyClick(w.form.get(), Qt::Key_M, Qt::ControlModifier);
    MapWindow* window = w.form->findChild<MapWindow*>();
    if (!window) {
        qFatal("Ctrl+M opened no map window");
    }
    activate(window);
    return *window;
}

/// The question that offers kept changes, if one was shown.
std::optional<ShownBox> offer(const WindowFixture& w) {
    for (const ShownBox& box : w.prompts.boxes) {
        if (box.text.startsWith("Unsaved changes to ")) {
            return box;
        }
    }
    return std::nullopt;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestKeptChanges : public QObject {
    Q_OBJECT

private slots:
    // A change is kept within a second, not at once; the map window's title marks the unsaved
    // map; a successful Save removes the kept file, and nothing else is written.
    void keptAfterAChangeAndRemovedBySave() {
        QTemporaryDir dir;
        WindowFixture w;
        const QString path = w.openSample(dir);
        MapWindow& window = openMapWindow(w);
        QCOMPARE(window.windowTitle(), QString("Kelvarin Map - HighRes 128x128"));
        const QString kept = keptFileFor(path);

        activate(w.form.get());
        changeHeight(w);
        QCOMPARE(window.windowTitle(), QString("Kelvarin Map - HighRes 128x128 *"));
        QCOMPARE(w.form->windowTitle(), QString("Kelvarin 1.0"));
        QVERIFY(!QFile::exists(kept));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kept), 1500);
        const std::optional<RecoveryRecord> record = readRecovery(kept);
        QVERIFY(record);
        QCOMPARE(record->path, path);
        QCOMPARE(record->map, encodeWaterFile(w.map));

        save(w);
        QVERIFY(!QFile::exists(kept));
        QCOMPARE(window.windowTitle(), QString("Kelvarin Map - HighRes 128x128"));
        QCOMPARE(filesIn(QFileInfo(kept).absolutePath()), QStringList{});
        QCOMPARE(w.prompts.boxes.size(), 1); // the save question only
    }

    // The editor closed with unsaved changes (no question); opened again on the same file, it
    // offers them once. Yes restores them as unsaved changes that Save writes; No deletes
    // them; a damaged file is set aside and not offered; a file changed on disk is said so.
    void offeredWhenTheFileOpensAgain_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("restored") << "restored";
        QTest::newRow("declined") << "declined";
        QTest::newRow("damaged") << "damaged";
        QTest::newRow("file changed on disk") << "changed";
    }
    void offeredWhenTheFileOpensAgain() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        auto data = std::make_shared<UserDataFolder>();
        QString path;
        QByteArray changedMap;
        {
            WindowFixture first(data);
            path = first.openSample(dir);
            changeHeight(first);
            changedMap = encodeWaterFile(first.map);
            first.form->close();
            QCOMPARE(first.prompts.boxes.size(), 0); // closing asks nothing
        }
        const QString kept = keptFileFor(path);
        QVERIFY(QFile::exists(kept));
        const QByteArray original = readAll(path);
        if (what == "damaged") {
            QByteArray bytes = readAll(kept);
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
            WaterFileBuilder::writeBytes(kept, bytes);
        } else if (what == "changed") {
            WaterFileBuilder changedOnDisk = sampleWaterFile();
            changedOnDisk.heights[0] = 3.0f;
            changedOnDisk.writeTo(path);
            QFile touched(path); // another time, even where the disk counts whole seconds
            QVERIFY(touched.open(QIODevice::ReadWrite));
            QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                        QFileDevice::FileModificationTime));
        }

        WindowFixture w(data);
        w.prompts.answers.enqueue(what == "declined" ? QMessageBox::No : QMessageBox::Yes);
        w.openFile(path);
        const std::optional<ShownBox> box = offer(w);
        if (what == "damaged") {
            QVERIFY(!box);
            QCOMPARE(w.map.Levels[0], 2.5f);
            QVERIFY(!QFile::exists(kept));
            QCOMPARE(QDir(QFileInfo(kept).absolutePath())
                         .entryList({QFileInfo(kept).fileName() + ".damaged-*"}, QDir::Files)
                         .size(),
                     1);
            return;
        }
        QVERIFY(box);
        QCOMPARE(box->title, QString("GTA3 & VC Kelvarin"));
        QCOMPARE(box->icon, QMessageBox::Question);
        QCOMPARE(box->buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->defaultButton, QMessageBox::Yes);
        QVERIFY2(
            box->text.startsWith(
                QStringLiteral("Unsaved changes to %1 from ").arg(QDir::toNativeSeparators(path))),
            qPrintable(box->text));
        const QString asked =
            QStringLiteral(" were kept when the editor last closed.%1 Restore them?")
                .arg(what == "changed" ? QStringLiteral(" The file has changed on disk since then.")
                                       : QString());
        QVERIFY2(box->text.endsWith(asked), qPrintable(box->text));

        if (what == "declined") {
            QCOMPARE(encodeWaterFile(w.map), encodeWaterFile([&] {
                         WaterMap m;
                         loadDecoded(m, decodeWaterFile(original, path));
                         return m;
                     }()));
            QVERIFY(!QFile::exists(kept));
            w.openFile(path);
            QCOMPARE(w.prompts.boxes.size(), 1); // asked once, never again
            return;
        }
        QCOMPARE(encodeWaterFile(w.map), changedMap);
        QCOMPARE(w.ui.edt->text(), QString("9.75"));
        QCOMPARE(w.ui.Img128->picture(), renderHighRes(w.map));
        QVERIFY(w.ui.Undo1->isEnabled()); // the restored changes are a step
        QVERIFY(QFile::exists(kept));     // still unsaved
        save(w);
        QVERIFY(!QFile::exists(kept));
        QCOMPARE(readAll(path), encodeWaterFile(w.map));
        QCOMPARE(floatAtOffset(readAll(path), 4), 9.75f);
    }

    // Open, New and a drop replace the map without a question, but keep its unsaved changes on
    // disk first, at once; the next open of that file offers them.
    void keptWhenOpenNewOrDropReplacesTheMap_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Open") << "open";
        QTest::newRow("New") << "new";
        QTest::newRow("drop") << "drop";
    }
    void keptWhenOpenNewOrDropReplacesTheMap() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        WindowFixture w;
        const QString path = w.openSample(dir);
        changeHeight(w);
        const QByteArray changedMap = encodeWaterFile(w.map);
        const QString other = dir.filePath("other.dat");
        WaterFileBuilder().writeTo(other);
        if (how == "open") {
            w.openFile(other);
        } else if (how == "new") {
            QTest::keyClick(w.form.get(), Qt::Key_N, Qt::ControlModifier);
        } else {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(other)});
            const QPoint at = w.ui.Button2->mapTo(w.form.get(), QPoint(5, 5));
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w.form->windowHandle(), &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w.form->windowHandle(), &drop);
            QCoreApplication::processEvents(); // the dropped file opens once the drop is over
        }
        QVERIFY(w.map.MapLoaded);
        QVERIFY(w.map.FileName != path);
        QCOMPARE(w.prompts.boxes.size(), 0);
        const std::optional<RecoveryRecord> kept = readRecovery(keptFileFor(path));
        QVERIFY(kept);
        QCOMPARE(kept->map, changedMap);

        w.prompts.answers.enqueue(QMessageBox::Yes);
        w.openFile(path);
        QVERIFY(offer(w));
        QCOMPARE(encodeWaterFile(w.map), changedMap);
    }

    // A new map's changes are kept in a file of their own, offered at a start without a file,
    // and restored to be saved at the new map's path.
    void newMapOfferedAtAStartWithoutAFile() {
        QTemporaryDir dir;
        auto data = std::make_shared<UserDataFolder>();
        QString newPath;
        QByteArray changedMap;
        {
            WindowFixture first(data);
            QTest::keyClick(first.form.get(), Qt::Key_N, Qt::ControlModifier);
            newPath = first.map.FileName;
            changeHeight(first, "4.5");
            changedMap = encodeWaterFile(first.map);
        }
        QVERIFY(QFile::exists(keptFileFor(newPath, true)));

        WindowFixture w(data);
        w.prompts.answers.enqueue(QMessageBox::Yes);
        w.form->openAtStart(StartRequest{});
        const std::optional<ShownBox> box = offer(w);
        QVERIFY(box);
        QVERIFY(box->text.startsWith("Unsaved changes to " + QDir::toNativeSeparators(newPath)));
        QCOMPARE(encodeWaterFile(w.map), changedMap);
        QCOMPARE(w.map.FileName, newPath);
        QVERIFY(w.ui.Button3->isEnabled());

        // Declined at the next start: deleted.
        w.form.reset();
        WindowFixture again(data);
        again.prompts.answers.enqueue(QMessageBox::No);
        again.form->openAtStart(StartRequest{});
        QVERIFY(offer(again));
        QVERIFY(!again.map.MapLoaded);
        QCOMPARE(filesIn(recoveryFolder()), QStringList{});
    }

    // The first save over an opened file copies it to NAME.orig first; later saves, an existing
    // copy and a save after New leave none or leave it alone; a copy that can't be made fails
    // the save, naming NAME.orig, and nothing is written.
    void originalKeptByTheFirstSave_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("copyMade");
        QTest::newRow("first save") << "first" << true;
        QTest::newRow("second save") << "second" << true;
        QTest::newRow("a copy exists") << "exists" << false;
        QTest::newRow("save after New") << "new" << false;
        QTest::newRow("copy can't be made") << "readonly" << false;
    }
    void originalKeptByTheFirstSave() {
        QFETCH(QString, how);
        QFETCH(bool, copyMade);
        QTemporaryDir dir;
        WindowFixture w;
        const QString path = dir.filePath("waterpro.dat");
        WaterFileBuilder game = sampleWaterFile();
        game.header = 7; // a game's file, which a save doesn't give back
        game.writeTo(path);
        const QByteArray original = readAll(path);
        if (how == "exists") {
            WaterFileBuilder::writeBytes(path + ".orig", "older copy");
        }
        if (how == "new") {
            // New saves to waterpro.dat in the current folder.
            const QString current = QDir::currentPath();
            QDir::setCurrent(dir.path());
            QTest::keyClick(w.form.get(), Qt::Key_N, Qt::ControlModifier);
            QDir::setCurrent(current);
            QCOMPARE(w.map.FileName, path);
        } else {
            w.openFile(path);
        }
        changeHeight(w);
        if (how == "readonly") {
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        save(w);
        if (how == "second") {
            changeHeight(w, "1.5");
            save(w);
        }
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        if (how == "readonly") {
            QCOMPARE(w.prompts.boxes.size(), 2);
            QVERIFY2(w.prompts.boxes.last().text.startsWith(
                         QStringLiteral("Cannot create file \"%1.orig\". ").arg(path)),
                     qPrintable(w.prompts.boxes.last().text));
            QCOMPARE(readAll(path), original);
        } else {
            QCOMPARE(w.prompts.boxes.size(), how == "second" ? 2 : 1);
            NoWindow none;
            QCOMPARE(readAll(path), packedWaterBytes(w.map, none));
        }
        QCOMPARE(QFile::exists(path + ".orig"), copyMade || how == "exists");
        if (copyMade) {
            QCOMPARE(readAll(path + ".orig"), original);
        } else if (how == "exists") {
            QCOMPARE(readAll(path + ".orig"), QByteArray("older copy"));
        }
    }

    // Ctrl+Z, Ctrl+Y or Ctrl+S with the brush's button still held: the stroke so far becomes a
    // step of its own first, so undo takes back the stroke (and redo brings it back), redo has
    // nothing to redo, and save writes the stroke.
    void keyDuringAStrokeClosesItFirst_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Ctrl+Z") << Qt::Key_Z;
        QTest::newRow("Ctrl+Y") << Qt::Key_Y;
        QTest::newRow("Ctrl+S") << Qt::Key_S;
    }
    void keyDuringAStrokeClosesItFirst() {
        QFETCH(Qt::Key, key);
        QTemporaryDir dir;
        WindowFixture w;
        const QString path = w.openSample(dir);
        // An earlier step that a wrong undo would take back instead, and one undone that a
        // wrong redo would do again.
        changeHeight(w);
        changeHeight(w, "1.5");
        pressIn(w.ui.cbx, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.ui.Redo1->isEnabled());
        const MapState beforeStroke = MapState::of(w.map);
        MapWindow& window = openMapWindow(w);
        window.actBrush->trigger();
        w.ui.cbx->setCurrentIndex(1); // level 2
        MapCanvasDriver canvas{window};
        canvas.press(QPoint(50, 50));
        canvas.dragTo(QPoint(60, 50));
        QCOMPARE(highCode(w.map, 55, 50), 1);
        const MapState stroke = MapState::of(w.map);

        if (key == Qt::Key_S) {
            w.prompts.answers.enqueue(QMessageBox::Yes);
        }
        QTest::keyClick(&window, key, Qt::ControlModifier);
        // The button is still down; moving on paints nothing more, and the release ends nothing.
        canvas.dragTo(QPoint(70, 50));
        canvas.release(QPoint(70, 50));
        QCOMPARE(highCode(w.map, 65, 50), NoWater);

        if (key == Qt::Key_Z) {
            QVERIFY(beforeStroke.sameAs(w.map));
            QCOMPARE(w.ui.Undo1->text(), QString("&撤销 Set height of level 01"));
            QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(stroke.sameAs(w.map));
        } else if (key == Qt::Key_Y) {
            QVERIFY(stroke.sameAs(w.map));
            QVERIFY(!w.ui.Redo1->isEnabled());
            QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(beforeStroke.sameAs(w.map));
        } else {
            QCOMPARE(w.prompts.boxes.size(), 1);
            WaterMap saved;
            loadDecoded(saved, decodeWaterFile(readAll(path), path));
            QCOMPARE(saved.HighRes[static_cast<std::size_t>(highCellOf(55, 50))], 1);
            QVERIFY(w.ui.Undo1->text().startsWith("&撤销 Paint"));
        }
    }
};

QTEST_MAIN(TestKeptChanges)
#include "tst_keptchanges.moc"
