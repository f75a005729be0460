// The map pictures and the map window's canvas at the scale factor CTest sets (none, so 1, then
// QT_SCALE_FACTOR 1.2, 1.25, 1.5 and 1.75): every device pixel of a painted cell reads out, and
// selects, that very cell, also when the platform rounds a widget's own pointer position to
// whole logical pixels (X11 does) and only the window position keeps the fraction.
#include "MapCanvasDriver.h"
#include "WindowFixture.h"
#include "window/MapWindow.h"

#include <QPixmap>

using namespace kelvarin;

// How the platform hands a widget its own pointer position.
enum class Local { Exact, Rounded };
Q_DECLARE_METATYPE(Local)

class TestScaling : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString patternFile() {
        const QString path = dir.filePath("pattern.dat");
        patternWaterFile().writeTo(path);
        return path;
    }

    static void addLocalRows(const char* name, bool high) {
        QTest::newRow(qPrintable(QString::fromLatin1(name) + " exact")) << high << Local::Exact;
        QTest::newRow(qPrintable(QString::fromLatin1(name) + " rounded")) << high << Local::Rounded;
    }

    // A pointer event at window position `windowPos` as the window hands it to `view`.
    static void send(QWidget* view, QEvent::Type type, const QPointF& windowPos,
                     Qt::MouseButton button = Qt::NoButton, Local given = Local::Exact) {
        QPointF local = windowPos - QPointF(view->mapTo(view->window(), QPoint(0, 0)));
        if (given == Local::Rounded) {
            local = local.toPoint();
        }
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent event(type, local, windowPos, view->window()->mapToGlobal(windowPos), button,
                          held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

private slots:
    void everyPaintedCellReadsOutAsItself_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<Local>("given");
        addLocalRows("128x128", true);
        addLocalRows("64x64", false);
    }
    void everyPaintedCellReadsOutAsItself() {
        QFETCH(bool, high);
        QFETCH(Local, given);
        WindowFixture w;
        TForm1& f = *w.form;
        // The factor as Qt keeps it (close to, not always exactly, the one asked for), and the
        // one asked for.
        const double scale = f.devicePixelRatioF();
        const double asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                 ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                 : 1.0;
        QVERIFY2(std::abs(scale - asked) < 1e-3, qPrintable(QString::number(scale)));
        w.openFile(patternFile());
        GridPicture* view = high ? w.ui.Img128 : w.ui.Img64;
        const int side = high ? 128 : 64;
        const std::uint8_t* cells = high ? w.map.HighRes.data() : w.map.LowRes.data();

        // The window as it is painted, one image pixel per device pixel.
        const QImage painted = f.grab().toImage();
        QVERIFY(std::abs(painted.devicePixelRatio() - scale) < 1e-3);
        const QRect area(view->mapTo(&f, QPoint(0, 0)), view->size());
        const int left = int(area.left() * scale);
        const int top = int(area.top() * scale);
        const int right = int(std::ceil((area.right() + 1) * scale));
        const int bottom = int(std::ceil((area.bottom() + 1) * scale));

        std::vector<bool> seen(std::size_t(side * side), false);
        int mismatches = 0;
        QString first;
        for (int dy = top; dy < bottom; ++dy) {
            for (int dx = left; dx < right; ++dx) {
                const int level = levelOfColour(painted.pixel(dx, dy));
                if (level < 0) {
                    continue; // a pixel beside the picture
                }
                // A pointer on device pixel (dx, dy) arrives at (dx, dy) / scale.
                const QPointF windowPos(dx / scale, dy / scale);
                w.ui.lblPos->clear();
                send(view, QEvent::MouseMove, windowPos, Qt::NoButton, given);
                const QStringList xy = w.ui.lblPos->text().split(QStringLiteral("; "));
                bool read = xy.size() == 2;
                const int x = read ? xy[0].toInt() : -1;
                const int y = read ? xy[1].toInt() : -1;
                read = read && x >= 0 && x < side && y >= 0 && y < side;
                if (!read || cells[side * x + side - 1 - y] != level) {
                    if (mismatches++ == 0) {
                        first = QStringLiteral("device pixel %1, %2 shows level %3, reads \"%4\"")
                                    .arg(dx)
                                    .arg(dy)
                                    .arg(level)
                                    .arg(w.ui.lblPos->text());
                    }
                    continue;
                }
                seen[std::size_t(side * x + y)] = true;
            }
        }
        QVERIFY2(mismatches == 0,
                 qPrintable(QString::number(mismatches) + " mismatches, " + first));
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
    }

    // A click selects the level painted under the pointer, along a row of device pixels.
    void clickSelectsThePaintedLevel_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<Local>("given");
        addLocalRows("128x128", true);
    }
    void clickSelectsThePaintedLevel() {
        QFETCH(Local, given);
        WindowFixture w;
        TForm1& f = *w.form;
        w.openFile(patternFile());
        const double scale = f.devicePixelRatioF();
        const QImage painted = f.grab().toImage();
        const QRect area(w.ui.Img128->mapTo(&f, QPoint(0, 0)), w.ui.Img128->size());
        const int dy = int((area.top() + 40.5) * scale);
        int clicks = 0;
        for (int dx = int(area.left() * scale); dx < int((area.right() + 1) * scale); ++dx) {
            const int level = levelOfColour(painted.pixel(dx, dy));
            if (level < 0) {
                continue;
            }
            const QPointF windowPos(dx / scale, dy / scale);
            send(w.ui.Img128, QEvent::MouseButtonPress, windowPos, Qt::LeftButton, given);
            send(w.ui.Img128, QEvent::MouseButtonRelease, windowPos, Qt::LeftButton, given);
            QCOMPARE(w.ui.cbx->currentIndex(), level);
            ++clicks;
        }
        QVERIFY(clicks >= 128);
    }

    // The map window's canvas at zoom 4 (no cell lines): along a row and a column of device
    // pixels, each pixel that shows a cell reads out that cell in the status bar, and a click
    // with the pick tool selects its level.
    void canvasCellsActAsPainted_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<Local>("given");
        addLocalRows("128x128", true);
    }
    void canvasCellsActAsPainted() {
        QFETCH(Local, given);
        WindowFixture w;
        w.openFile(patternFile());
        QTest::keyClick(w.form.get(), Qt::Key_M, Qt::ControlModifier);
        MapWindow* window = w.form->findChild<MapWindow*>();
        QVERIFY(window);
        // It opened within the screen, as large as the screen lets it be.
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        window->setZoom(4);
        QWidget* canvas = window->canvas();
        const double scale = window->devicePixelRatioF();
        const QImage painted = window->grab().toImage();
        const QRect area(canvas->mapTo(window, QPoint(0, 0)), canvas->size());
        const QRect shown = area & window->scrollArea()->viewport()->geometry().translated(
                                       window->scrollArea()->mapTo(window, QPoint(0, 0)));
        const auto check = [&](int dx, int dy) {
            const int level = levelOfColour(painted.pixel(dx, dy));
            if (level < 0) {
                return 0;
            }
            const QPointF windowPos(dx / scale, dy / scale);
            // The pointer leaves first, which empties the read-out: the move must fill it.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(canvas, &leave);
            send(canvas, QEvent::MouseMove, windowPos, Qt::NoButton, given);
            const QStringList xy = window->lblPos->text().split(QStringLiteral("; "));
            const bool read = xy.size() == 2;
            const int x = read ? xy[0].toInt() : -1;
            const int y = read ? xy[1].toInt() : -1;
            if (!read || (x + 3 * y) % 15 != level) {
                qWarning("device pixel %d, %d shows level %d, reads \"%s\"", dx, dy, level,
                         qPrintable(window->lblPos->text()));
                return -1;
            }
            send(canvas, QEvent::MouseButtonPress, windowPos, Qt::LeftButton, given);
            send(canvas, QEvent::MouseButtonRelease, windowPos, Qt::LeftButton, given);
            return w.ui.cbx->currentIndex() == level ? 1 : -1;
        };
        int right = 0;
        int wrong = 0;
        const int rowY = int((shown.top() + 41.5 * 4) * scale);
        for (int dx = int(shown.left() * scale); dx < int((shown.right() + 1) * scale); ++dx) {
            const int result = check(dx, rowY);
            right += result > 0;
            wrong += result < 0;
        }
        const int columnX = int((shown.left() + 30.5 * 4) * scale);
        for (int dy = int(shown.top() * scale); dy < int((shown.bottom() + 1) * scale); ++dy) {
            const int result = check(columnX, dy);
            right += result > 0;
            wrong += result < 0;
        }
        QCOMPARE(wrong, 0);
        QVERIFY(right > 100);
    }
};

QTEST_MAIN(TestScaling)
#include "tst_scaling.moc"
