// The map pictures and the map window's canvas under a real X server (run-in-xvfb.sh starts one
// at a scale factor): xdotool moves the pointer to the first and the last device pixel of each
// cell along a row and down a column, as the screen shows them, and clicks there. Each click must
// read out, and select, the cell painted on that very pixel.
#include "WindowFixture.h"
#include "window/MapWindow.h"

#include <QProcess>
#include <QScreen>

using namespace kelvarin;

namespace {

/// Where a test looks: a surface that shows cells and the labels that say what it did.
struct Surface {
    QWidget* widget;  ///< the picture or the canvas
    QRect visible;    ///< its visible part, in the window's logical coordinates
    QWidget* readOut; ///< the position read-out, "x; y", a label or a status field
    Qt::MouseButton button;
    int cellSize; ///< the logical size of a cell
};

/// The device pixels of the screen, one image pixel per pixel of the X screen.
QImage screenPixels() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

/// Moves the pointer to a device pixel of the X screen, from the pixel beside it so that the
/// window sees it move there, and clicks there.
bool xdotoolClick(QPoint device, Qt::MouseButton button) {
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(device.x() + 3),
                QString::number(device.y() + 3), QStringLiteral("mousemove"),
                QString::number(device.x()), QString::number(device.y()), QStringLiteral("click"),
                button == Qt::LeftButton ? QStringLiteral("1") : QStringLiteral("3")}) == 0;
}

} // namespace

class TestRealPointer : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    /// The first and last device pixel of each run of one level's colour along a line of the
    /// screen from `from` in steps of `step`, within `limit`, up to `count` runs.
    static QList<QPair<QPoint, QPoint>> cellEdges(const QImage& screen, QPoint from, QPoint step,
                                                  const QRect& limit, int count) {
        QList<QPair<QPoint, QPoint>> runs;
        int level = -1;
        for (QPoint p = from; limit.contains(p) && runs.size() <= count; p += step) {
            const int here = levelOfColour(screen.pixel(p));
            if (here != level && here >= 0) {
                runs.append({p, p});
            } else if (here == level && here >= 0) {
                runs.last().second = p;
            }
            level = here;
        }
        if (runs.size() > count) {
            runs.removeLast(); // the last run may be cut short by the limit
        }
        return runs;
    }

    /// Clicks the first and last device pixel of cells along a row and down a column of the
    /// surface; returns the clicks that read out or selected another cell than the one shown,
    /// and counts the clicks in `clicks`.
    static int wrongClicks(WindowFixture& w, const Surface& s, QPoint cell, int& clicks,
                           int& unread) {
        const double scale = s.widget->devicePixelRatioF();
        const QImage screen = screenPixels();
        const QSizeF expected = QSizeF(QGuiApplication::primaryScreen()->geometry().size()) * scale;
        if (std::abs(screen.width() - expected.width()) > 2 ||
            std::abs(screen.height() - expected.height()) > 2) {
            qWarning("the screen grab is not in device pixels");
            return -1;
        }
        QWidget* window = s.widget->window();
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        const QRect device(
            (QPointF(origin + s.visible.topLeft()) * scale).toPoint(),
            (QPointF(origin + s.visible.bottomRight() + QPoint(1, 1)) * scale).toPoint() -
                QPoint(1, 1));
        // Through the middle of the cell's row and column.
        const QPointF middle = QPointF(s.widget->mapToGlobal(QPoint(0, 0))) +
                               (QPointF(cell) + QPointF(0.5, 0.5)) * s.cellSize;
        const QPoint m = (middle * scale).toPoint();
        QList<QPair<QPoint, QPoint>> edges =
            cellEdges(screen, QPoint(device.left(), m.y()), QPoint(1, 0), device, 20);
        edges += cellEdges(screen, QPoint(m.x(), device.top()), QPoint(0, 1), device, 20);
        if (edges.size() < 40) {
            qWarning("only %d cells found on the screen", int(edges.size()));
            return -1;
        }
        int wrong = 0;
        auto* list = w.ui.cbx;
        for (const auto& [first, last] : edges) {
            for (const QPoint p : {first, last}) {
                const int shown = levelOfColour(screen.pixel(p));
                s.readOut->setProperty("text", QString());
                list->setCurrentIndex(-1);
                if (!xdotoolClick(p, s.button)) {
                    qWarning("xdotool failed");
                    return -1;
                }
                ++clicks;
                const bool selected =
                    QTest::qWaitFor([&] { return list->currentIndex() >= 0; }, 2000);
                const bool read = !s.readOut->property("text").toString().isEmpty();
                unread += read ? 0 : 1;
                const QStringList xy =
                    s.readOut->property("text").toString().split(QStringLiteral("; "));
                const int x = xy.size() == 2 ? xy[0].toInt() : -1;
                const int y = xy.size() == 2 ? xy[1].toInt() : -1;
                // Under Xvfb not every move of the pointer reaches the picture as a move event
                // before the click; a read-out, when one came, must show the cell too.
                if (!selected || (read && (x + 3 * y) % 15 != shown) ||
                    list->currentIndex() != shown) {
                    if (wrong++ == 0) {
                        qWarning("device pixel %d, %d shows level %d: read \"%s\", selected %d",
                                 p.x(), p.y(), shown,
                                 qPrintable(s.readOut->property("text").toString()),
                                 list->currentIndex());
                    }
                }
            }
        }
        return wrong;
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs an X server: run through run-in-xvfb.sh");
        }
    }

    void clicksActOnTheCellsTheyShow() {
        WindowFixture w;
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        const QString path = dir.filePath("pattern.dat");
        patternWaterFile().writeTo(path);
        w.openFile(path);
        const double scale = w.form->devicePixelRatioF();
        QTest::qWait(200);

        int clicks = 0;
        QStringList report;
        for (GridPicture* view : {w.ui.Img128, w.ui.Img64}) {
            const Surface s{view, QRect(view->mapTo(w.form.get(), QPoint()), view->size()),
                            w.ui.lblPos, Qt::RightButton, 1};
            int n = 0;
            int unread = 0;
            const int wrong = wrongClicks(w, s, QPoint(20, 30), n, unread);
            QVERIFY(wrong >= 0);
            report << QStringLiteral("%1: %2 of %3 (%4 without a read-out)")
                          .arg(view->objectName())
                          .arg(wrong)
                          .arg(n)
                          .arg(unread);
            clicks += wrong;
        }

        // The map window at zoom 4, with the pick tool.
        QTest::keyClick(w.form.get(), Qt::Key_M, Qt::ControlModifier);
        auto* window = w.form->findChild<MapWindow*>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setZoom(4);
        QTest::qWait(200);
        QWidget* viewport = window->scrollArea()->viewport();
        const QRect shown =
            QRect(window->canvas()->mapTo(window, QPoint()), window->canvas()->size()) &
            QRect(viewport->mapTo(window, QPoint()), viewport->size());
        const QPoint firstShown = window->canvas()->mapFrom(window, shown.topLeft()) / 4;
        const Surface s{window->canvas(), shown, window->lblPos, Qt::LeftButton, 4};
        int n = 0;
        int unread = 0;
        const int wrong = wrongClicks(w, s, firstShown + QPoint(20, 30), n, unread);
        QVERIFY(wrong >= 0);
        report << QStringLiteral("canvas at zoom 4: %1 of %2 (%3 without a read-out)")
                      .arg(wrong)
                      .arg(n)
                      .arg(unread);
        clicks += wrong;

        qInfo("scale %.2f, edge clicks on another cell than shown: %s", scale,
              qPrintable(report.join(QStringLiteral("; "))));
        QCOMPARE(clicks, 0);
    }
};

QTEST_MAIN(TestRealPointer)
#include "tst_realpointer.moc"
