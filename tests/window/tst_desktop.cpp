// The window as a program of its desktop: the file given on the command line, files and
// pictures dropped on it, its icon, tooltips that leave the read-out visible, and clicks after
// a file dialog.
#include "WindowFixture.h"
#include "document/MapHistory.h"
#include "document/NoWindow.h"
#include "document/WaterFile.h"
#include "images/BmpWriter.h"
#include "images/MapPicture.h"
#include "window/CommandLine.h"
#include "window/Prompts.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <map>

using namespace kelvarin;

Q_DECLARE_METATYPE(QByteArrayList)

namespace {

// The window position of `widget`'s point `pos`.
QPoint inWindow(const QWidget* widget, const QPoint& pos) {
    return widget->mapTo(widget->window(), pos);
}

// Whether two grids have their water in the same cells, grouped into levels alike (the codes
// may differ, as a picture's levels get random heights).
template <std::size_t N>
bool sameLevels(const std::array<std::uint8_t, N>& a, const std::array<std::uint8_t, N>& b) {
    std::map<std::uint8_t, std::uint8_t> aToB;
    std::map<std::uint8_t, std::uint8_t> bToA;
    for (std::size_t i = 0; i < N; ++i) {
        const bool wetA = a[i] < LevelCount;
        if (wetA != (b[i] < LevelCount)) {
            return false;
        }
        if (wetA && (aToB.emplace(a[i], b[i]).first->second != b[i] ||
                     bToA.emplace(b[i], a[i]).first->second != a[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The 128x128 and 64x64 pictures of a map in four bands of levels, as BMP files.
    void writeBandPictures(const QString& high, const QString& low) {
        WaterFileBuilder f;
        for (int i = 0; i < 4; ++i) {
            f.heights[i] = 10.0f + float(i);
        }
        for (std::size_t i = 0; i < f.high.size(); ++i) {
            f.high[i] = i % 128 < 100 ? std::uint8_t(i / 4096) : NoWater;
        }
        for (std::size_t i = 0; i < f.low.size(); ++i) {
            f.low[i] = i % 64 > 10 ? std::uint8_t(3 - i / 1024) : NoWater;
        }
        const QString path = dir.filePath("bands.dat");
        f.writeTo(path);
        WaterMap bands;
        NoWindow none;
        OpenWaterFileAt(bands, none, path);
        WaterFileBuilder::writeBytes(high, encodeBmp4(renderHighRes(bands)));
        WaterFileBuilder::writeBytes(low, encodeBmp4(renderLowRes(bands)));
    }

private slots:
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArrayList>("encoded");
        QTest::addColumn<QString>("file");    // the file to open, or empty
        QTest::addColumn<QString>("refusal"); // the start of the refusal's message, or empty
        const QByteArray latin1Name = "/maps/w\xe4sser.dat"; // not UTF-8
        QTest::newRow("nothing") << QStringList{"kelvarin"} << QByteArrayList{"kelvarin"}
                                 << QString() << QString();
        QTest::newRow("a file") << QStringList{"kelvarin", "/maps/waterpro.dat"}
                                << QByteArrayList{"kelvarin", "/maps/waterpro.dat"}
                                << "/maps/waterpro.dat" << QString();
        QTest::newRow("a relative name")
            << QStringList{"kelvarin", "waterpro.dat"} << QByteArrayList{"kelvarin", "waterpro.dat"}
            << "waterpro.dat" << QString();
        QTest::newRow("a name in the system's encoding")
            << QStringList{"kelvarin", "/maps/w\u00e4sser.dat"}
            << QByteArrayList{"kelvarin", QFile::encodeName("/maps/w\u00e4sser.dat")}
            << "/maps/w\u00e4sser.dat" << QString();
        QTest::newRow("a name that decodes to another")
            << QStringList{"kelvarin", QFile::decodeName(latin1Name)}
            << QByteArrayList{"kelvarin", latin1Name} << QString()
            << "Cannot open file \"" + QFile::decodeName(latin1Name) + "\". Its name is not valid";
        QTest::newRow("text names, no bytes")
            << QStringList{"kelvarin", "C:/maps/waterpro.dat"} << QByteArrayList{}
            << "C:/maps/waterpro.dat" << QString();
        QTest::newRow("two files") << QStringList{"kelvarin", "a.dat", "b.dat"}
                                   << QByteArrayList{"kelvarin", "a.dat", "b.dat"} << QString()
                                   << "The editor opens one file at a time, and the command line "
                                      "names 2: \"a.dat\", \"b.dat\".";
        QTest::newRow("an unknown option")
            << QStringList{"kelvarin", "--bogus", "w.dat"}
            << QByteArrayList{"kelvarin", "--bogus", "w.dat"} << QString()
            << "Unknown option \"--bogus\": the editor takes only --help, --version";
        QTest::newRow("an unknown short option")
            << QStringList{"kelvarin", "-x"} << QByteArrayList{"kelvarin", "-x"} << QString()
            << "Unknown option \"-x\"";
        QTest::newRow("a file after --")
            << QStringList{"kelvarin", "--", "waterpro.dat"}
            << QByteArrayList{"kelvarin", "--", "waterpro.dat"} << "waterpro.dat" << QString();
        QTest::newRow("a name like an option after --")
            << QStringList{"kelvarin", "--", "--help"} << QByteArrayList{"kelvarin", "--", "--help"}
            << "--help" << QString();
        QTest::newRow("a second -- is a name")
            << QStringList{"kelvarin", "--", "--"} << QByteArrayList{"kelvarin", "--", "--"} << "--"
            << QString();
        QTest::newRow("a name that decodes to another, after --")
            << QStringList{"kelvarin", "--", QFile::decodeName(latin1Name)}
            << QByteArrayList{"kelvarin", "--", latin1Name} << QString()
            << "Cannot open file \"" + QFile::decodeName(latin1Name) + "\". Its name is not valid";
        QTest::newRow("two files after --")
            << QStringList{"kelvarin", "--", "a.dat", "b.dat"}
            << QByteArrayList{"kelvarin", "--", "a.dat", "b.dat"} << QString()
            << "The editor opens one file at a time, and the command line names 2";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArrayList, encoded);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        const StartRequest start = StartRequest::read(arguments, encoded);
        QCOMPARE(start.file.value_or(QString()), file);
        QCOMPARE(start.refusal.has_value(), !refusal.isEmpty());
        if (start.refusal) {
            QVERIFY2(start.refusal->message().startsWith(refusal),
                     qPrintable(start.refusal->message()));
        }
    }

    // --help and --version answer on standard output and exit 0 before any window: the real
    // program, without a display to connect to.
    void helpAndVersionWithoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, or empty for unset
        QTest::addColumn<QString>("out");      // standard output, or the start of it
        const QString usage = "Usage: kelvarin [OPTION]... [--] [FILE]\n";
        const QString version = "kelvarin 1.0.0\n";
        QTest::newRow("--help") << QStringList{"--help"} << "" << usage;
        QTest::newRow("-h, on xcb") << QStringList{"-h"} << "xcb" << usage;
        QTest::newRow("--help after a file") << QStringList{"w.dat", "--help"} << "xcb" << usage;
        QTest::newRow("--version") << QStringList{"--version"} << "" << version;
        QTest::newRow("-v, on xcb") << QStringList{"-v"} << "xcb" << version;
        QTest::newRow("with Qt's options")
            << QStringList{"-platform", "xcb", "--version"} << "" << version;
    }
    void helpAndVersionWithoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(QString, out);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(name);
        }
        if (!platform.isEmpty()) {
            env.insert("QT_QPA_PLATFORM", platform);
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(KELVARIN_EDITOR_PATH, args);
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
        const QString printed = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.startsWith("Usage") ? printed.startsWith(out) : printed == out,
                 qPrintable(printed));
        if (out.startsWith("Usage")) {
            QVERIFY(printed.contains("--help") && printed.contains("--version"));
        }
    }

    // The file named on the command line opens as Open would; one that can't be read, or a
    // command line that is refused, shows the error display over the empty window.
    void fileOpenedAtStart() {
        const QString good = dir.filePath("start/waterpro.dat");
        QVERIFY(QDir(dir.path()).mkpath("start"));
        sampleWaterFile().writeTo(good);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.filePath("start")));
        {
            const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
            WindowFixture w;
            w.form->openAtStart(StartRequest::read({"kelvarin", "waterpro.dat"}, {}));
            QVERIFY(w.map.MapLoaded);
            QCOMPARE(w.map.FileName, good);
            QCOMPARE(w.map.Levels[0], 2.5f);
            QVERIFY(w.ui.cbx->isEnabled());
            QVERIFY(w.prompts.boxes.isEmpty() && w.prompts.dialogsRun.isEmpty());
        }
        QCOMPARE(QDir::currentPath(), previous);

        WaterFileBuilder::writeBytes(dir.filePath("short.dat"), QByteArray(100, '\0'));
        for (const QString& bad : {dir.filePath("missing.dat"), dir.filePath("short.dat")}) {
            WindowFixture w;
            w.form->openAtStart(StartRequest::read({"kelvarin", bad}, {}));
            QVERIFY(!w.map.MapLoaded);
            QVERIFY(!w.ui.cbx->isEnabled());
            QCOMPARE(w.prompts.boxes.size(), 1);
            QCOMPARE(w.prompts.boxes[0].title, ApplicationTitle);
            QCOMPARE(w.prompts.boxes[0].icon, QMessageBox::Critical);
            QVERIFY2(w.prompts.boxes[0].text.contains(bad), qPrintable(w.prompts.boxes[0].text));
        }

        WindowFixture w;
        w.form->openAtStart(StartRequest::read({"kelvarin", good, good}, {}));
        QVERIFY(!w.map.MapLoaded);
        QCOMPARE(w.prompts.boxes.size(), 1);
        QVERIFY(w.prompts.boxes[0].text.startsWith("The editor opens one file at a time"));
        QCOMPARE(w.prompts.boxes[0].icon, QMessageBox::Critical);
    }

    // A file dropped anywhere on the window, the pictures included, opens as Open would: all
    // or nothing, with a failure in the error display.
    void droppedFileOpens_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("on the Open button") << "Button2";
        QTest::newRow("on the level list") << "cbx";
        QTest::newRow("on the 128x128 picture") << "Img128";
        QTest::newRow("on the 64x64 picture") << "Img64";
    }
    void droppedFileOpens() {
        QFETCH(QString, where);
        const QString good = dir.filePath("waterpro.dat");
        sampleWaterFile().writeTo(good);
        WaterFileBuilder::writeBytes(dir.filePath("short.dat"), QByteArray(100, '\0'));
        WindowFixture w;
        auto* target = w.form->findChild<QWidget*>(where);
        const QPoint at = inWindow(target, target->rect().center());
        QVERIFY(dropOn(*w.form, {QUrl::fromLocalFile(good)}, at));
        QVERIFY(w.map.MapLoaded);
        QCOMPARE(w.map.FileName, good);
        QVERIFY(w.prompts.boxes.isEmpty() && w.prompts.dialogsRun.isEmpty());
        const auto high = w.map.HighRes;

        // A file that isn't a water file changes nothing and says why.
        QVERIFY(dropOn(*w.form, {QUrl::fromLocalFile(dir.filePath("short.dat"))}, at));
        QCOMPARE(w.map.FileName, good);
        QVERIFY(w.map.HighRes == high);
        QCOMPARE(w.prompts.boxes.size(), 1);
        QCOMPARE(w.prompts.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(w.prompts.boxes[0].text.contains(dir.filePath("short.dat")),
                 qPrintable(w.prompts.boxes[0].text));
    }

    // Drops the window doesn't take: several files, a file of another computer, a picture on a
    // map picture while no map is loaded.
    void refusedDrops() {
        const QString good = dir.filePath("waterpro.dat");
        sampleWaterFile().writeTo(good);
        writeBandPictures(dir.filePath("high.bmp"), dir.filePath("low.bmp"));
        WindowFixture w;
        const QPoint onButton = inWindow(w.ui.Button2, QPoint(5, 5));
        QVERIFY(!dropOn(*w.form, {QUrl::fromLocalFile(good), QUrl::fromLocalFile(good)}, onButton));
        QVERIFY(!dropOn(*w.form, {QUrl("https://example.org/waterpro.dat")}, onButton));
        QVERIFY(!dropOn(*w.form, {}, onButton));
        QVERIFY(!dropOn(*w.form, {QUrl::fromLocalFile(dir.filePath("high.bmp"))},
                        inWindow(w.ui.Img128, QPoint(64, 64))));
        QVERIFY(!w.map.MapLoaded);
        QVERIFY(w.prompts.boxes.isEmpty() && w.prompts.dialogsRun.isEmpty());
    }

    // A picture, known by its name or its first bytes, is never opened as a water file: dropped
    // elsewhere the window doesn't take it, dropped on a map picture only a BMP is imported and
    // any other picture is refused with a message. Nothing changes the map.
    void droppedPictureNeverOpensAsWaterFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("taken");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
        const QByteArray gif = QByteArray("GIF89a") + QByteArray(20, '\1');
        const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0") + QByteArray(20, '\0');
        QTest::newRow("PNG on the 128x128 picture") << "lake.png" << png << "Img128" << true;
        QTest::newRow("PNG on the 64x64 picture") << "lake.png" << png << "Img64" << true;
        QTest::newRow("PNG named as a water file") << "waterpro.dat" << png << "Img128" << true;
        QTest::newRow("PNG on the Open button") << "lake.png" << png << "Button2" << false;
        QTest::newRow("JPEG on the level list") << "lake.jpg" << jpeg << "cbx" << false;
        QTest::newRow("GIF, no extension, on the Save button")
            << "lake" << gif << "Button3" << false;
        QTest::newRow("BMP on the Open button")
            << "lake.bmp" << QByteArray("BM") << "Button2" << false;
    }
    void droppedPictureNeverOpensAsWaterFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        QFETCH(bool, taken);
        WindowFixture w;
        const QString file = w.openSample(dir);
        const MapState before = MapState::of(w.map);
        QDir().mkpath(dir.filePath("pictures"));
        const QString picture = dir.filePath("pictures/" + name);
        WaterFileBuilder::writeBytes(picture, bytes);
        auto* target = w.form->findChild<QWidget*>(where);
        QCOMPARE(dropOn(*w.form, {QUrl::fromLocalFile(picture)},
                        inWindow(target, target->rect().center())),
                 taken);
        QVERIFY(before.sameAs(w.map));
        QCOMPARE(w.map.FileName, file);
        QVERIFY(!w.ui.Undo1->isEnabled());
        QCOMPARE(w.prompts.boxes.size(), taken ? 1 : 0);
        if (taken) {
            QCOMPARE(w.prompts.boxes[0].text,
                     QDir::toNativeSeparators(picture) +
                         " is not a BMP picture: the map's grids are imported from BMP pictures "
                         "only.");
        }
    }

    // A picture dropped on a map picture, or on its panel's edge, replaces that grid as the
    // pop-up's import item does once its dialog has chosen the picture.
    void droppedPictureImportsIntoItsGrid_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("high");
        QTest::newRow("128x128 picture") << "Img128" << QPoint(64, 64) << true;
        QTest::newRow("128x128 panel edge") << "Panel1" << QPoint(0, 129) << true;
        QTest::newRow("64x64 picture") << "Img64" << QPoint(63, 0) << false;
        QTest::newRow("64x64 panel edge") << "Panel2" << QPoint(65, 65) << false;
    }
    void droppedPictureImportsIntoItsGrid() {
        QFETCH(QString, where);
        QFETCH(QPoint, pos);
        QFETCH(bool, high);
        const QString file = dir.filePath("waterpro.dat");
        sampleWaterFile().writeTo(file);
        const QString picture = dir.filePath(high ? "W128.BMP" : "w64.bmp");
        writeBandPictures(high ? picture : dir.filePath("unused.bmp"),
                          high ? dir.filePath("unused.bmp") : picture);

        // Both windows draw the same provisional heights, so the two imports agree cell by cell.
        WindowFixture byMenu;
        byMenu.form->seedImportHeights(7);
        byMenu.openFile(file);
        byMenu.prompts.files.enqueue(picture);
        byMenu.prompts.popupChoice = high ? "Import HighRes Map" : "Import LowRes Map";
        QTest::mouseClick(byMenu.ui.Button6, Qt::LeftButton);

        WindowFixture byDrop;
        byDrop.form->seedImportHeights(7);
        byDrop.openFile(file);
        byDrop.prompts.dialogsRun.clear();
        auto* target = byDrop.form->findChild<QWidget*>(where);
        QVERIFY(dropOn(*byDrop.form, {QUrl::fromLocalFile(picture)}, inWindow(target, pos)));
        QVERIFY(byDrop.prompts.dialogsRun.isEmpty());
        QVERIFY(byDrop.map.HighRes == byMenu.map.HighRes);
        QVERIFY(byDrop.map.LowRes == byMenu.map.LowRes);
        QVERIFY(byDrop.map.Levels == byMenu.map.Levels);
        QCOMPARE(byDrop.map.FileName, file);
        // The imported grid really changed: the sample has water in far fewer cells.
        WaterMap sample;
        NoWindow none;
        OpenWaterFileAt(sample, none, file);
        QVERIFY(high ? !sameLevels(byDrop.map.HighRes, sample.HighRes)
                     : !sameLevels(byDrop.map.LowRes, sample.LowRes));
        QVERIFY(high ? sameLevels(byDrop.map.LowRes, sample.LowRes)
                     : sameLevels(byDrop.map.HighRes, sample.HighRes));
        QCOMPARE(byDrop.ui.Img128->picture(), renderHighRes(byDrop.map));

        // The drop is one undo step, named as the pop-up's import, and undo brings the opened
        // map back.
        QCOMPARE(byDrop.ui.Undo1->text(),
                 high ? QString("&撤销 Import HighRes Map") : QString("&撤销 Import LowRes Map"));
        byDrop.ui.Undo1->trigger();
        QVERIFY(sameLevels(byDrop.map.HighRes, sample.HighRes));
        QVERIFY(sameLevels(byDrop.map.LowRes, sample.LowRes));
        byDrop.ui.Redo1->trigger();
        QVERIFY(byDrop.map.HighRes == byMenu.map.HighRes);

        // A picture that can't be read changes nothing and says why.
        const auto before = byDrop.map.HighRes;
        const auto beforeLow = byDrop.map.LowRes;
        WaterFileBuilder::writeBytes(dir.filePath("broken.bmp"), "BM");
        QVERIFY(dropOn(*byDrop.form, {QUrl::fromLocalFile(dir.filePath("broken.bmp"))},
                       inWindow(target, pos)));
        QVERIFY(byDrop.map.HighRes == before && byDrop.map.LowRes == beforeLow);
        QCOMPARE(byDrop.prompts.boxes.size(), 1);
        QCOMPARE(byDrop.prompts.boxes[0].icon, QMessageBox::Critical);
    }
    // The window, and with it its dialogs and message boxes, shows the program's icon.
    void windowIconIsTheProgramsIcon() {
        WindowFixture w;
        const QIcon icon = w.form->windowIcon();
        QVERIFY(!icon.isNull());
        for (const int size : {16, 24, 32, 48, 64}) {
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
            const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
            const QImage expected = QImage(QStringLiteral(":/icons/kelvarin-%1.png").arg(size))
                                        .convertToFormat(premultiplied);
            QVERIFY(!expected.isNull());
            QCOMPARE(icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(premultiplied),
                     expected);
        }
        QMessageBox box(QMessageBox::NoIcon, "t", "t", QMessageBox::Ok, w.form.get());
        QCOMPARE(box.windowIcon().cacheKey(), icon.cacheKey());
    }

    // The pictures' tooltips keep their texts and show above the pointer, clear of the
    // position and depth read-out and their captions, wherever the pointer rests on them, also
    // when the tip, already shown, follows the pointer.
    void tooltipsLeaveTheReadOutVisible_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("text");
        for (const QPoint& pos : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127)}) {
            QTest::addRow("128x128 at %d, %d", pos.x(), pos.y())
                << "Img128" << pos << "HighRes Map (128x128)";
        }
        for (const QPoint& pos : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)}) {
            QTest::addRow("64x64 at %d, %d", pos.x(), pos.y())
                << "Img64" << pos << "LowRes Map (64x64)";
        }
    }
    void tooltipsLeaveTheReadOutVisible() {
        QFETCH(QString, picture);
        QFETCH(QPoint, pos);
        QFETCH(QString, text);
        WindowFixture w;
        auto* view = w.form->findChild<QWidget*>(picture);
        for (const QPoint& at : {view->rect().center(), pos}) {
            QHelpEvent event(QEvent::ToolTip, at, view->mapToGlobal(at));
            QApplication::sendEvent(view, &event);
        }
        QWidget* tip = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == "qtooltip_label" && window->isVisible()) {
                tip = window;
            }
        }
        QVERIFY(tip);
        QCOMPARE(qobject_cast<QLabel*>(tip)->text(), text);
        const QRect shown = tip->frameGeometry();
        QVERIFY2(shown.bottom() < view->mapToGlobal(pos).y(), "the tip is above the pointer");
        for (const QLabel* label : {w.ui.Label3, w.ui.lblPos, w.ui.Label5, w.ui.lblLevel}) {
            const QRect readOut(label->mapToGlobal(QPoint()), label->size());
            QVERIFY2(!shown.intersects(readOut), qPrintable(label->objectName()));
        }
        QToolTip::hideText();
    }

    // A name typed into the open dialog, its completion list still showing, and Enter: the file
    // opens, and the next click in the window reaches the control under the pointer.
    void clickAfterATypedFileNameReachesItsControl() {
        QTemporaryDir folder;
        sampleWaterFile().writeTo(folder.filePath("waterpro.dat"));
        sampleWaterFile().writeTo(folder.filePath("water-copy.dat"));
        WaterMap map;
        TForm1 form(map, std::make_unique<Prompts>()); // the real dialogs
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Components ui(form);
        QFileDialog* dialog = form.open();
        dialog->setDirectory(folder.path());

        bool typed = false;
        bool listShown = false;
        // What the person does once the dialog has come up.
        QTimer person;
        person.setInterval(20);
        connect(&person, &QTimer::timeout, dialog, [&] {
            if (QApplication::activeModalWidget() != dialog) {
                return;
            }
            person.stop();
            // Whatever happens below, the dialog closes: the test never waits on it.
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            });
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!QTest::qWaitForWindowActive(dialog) || !name || !name->completer()) {
                return; // checked below: nothing was typed
            }
            name->clear();
            for (const QChar c : QStringLiteral("waterpro.dat")) {
                QTest::keyClick(dialog->windowHandle(), c.toLatin1());
            }
            // The completion list shows while typing once the folder has been read: until then,
            // the last letter is typed again.
            for (int i = 0; i < 100 && !name->completer()->popup()->isVisible(); ++i) {
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Backspace);
                QTest::keyClick(dialog->windowHandle(), 't');
                QTest::qWait(50);
            }
            typed = name->text() == QStringLiteral("waterpro.dat");
            listShown = name->completer()->popup()->isVisible();
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        });
        person.start();
        // Should the dialog never come up as the active modal one, it still closes.
        QTimer::singleShot(20000, dialog, &QDialog::reject);
        QTest::mouseClick(ui.Button2, Qt::LeftButton);
        QVERIFY(typed);
        QVERIFY(listShown);
        QVERIFY(map.MapLoaded);
        QCOMPARE(map.FileName, folder.filePath("waterpro.dat"));
        QVERIFY(!dialog->isVisible());

        // Clicked as the window system delivers it: to the window, where a popup still open
        // would take it.
        QSignalSpy clicked(ui.Button4, &QPushButton::clicked);
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                          ui.Button4->mapTo(&form, ui.Button4->rect().center()));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
