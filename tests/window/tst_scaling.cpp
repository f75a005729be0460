// The map pictures at the scale factor CTest sets (none, so 1, then QT_SCALE_FACTOR 1.2, 1.25,
// 1.5 and 1.75): every device pixel of a painted cell reads out, and selects, that very cell.
#include "WindowFixture.h"

#include <QPixmap>

using namespace kelvarin;

class TestScaling : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Every cell is water, and no two neighbouring cells (sideways, up, down or diagonal) share a
    // level: level (x + 3y) mod 15 at picture pixel (x, y), each level at a height of its own.
    QString patternFile() {
        WaterFileBuilder f;
        for (int i = 0; i < 15; ++i) {
            f.heights[i] = 1.0f + float(i);
        }
        for (int x = 0; x < 128; ++x) {
            for (int y = 0; y < 128; ++y) {
                f.high[highCellOf(x, y)] = std::uint8_t((x + 3 * y) % 15);
            }
        }
        for (int x = 0; x < 64; ++x) {
            for (int y = 0; y < 64; ++y) {
                f.low[lowCellOf(x, y)] = std::uint8_t((x + 3 * y) % 15);
            }
        }
        const QString path = dir.filePath("pattern.dat");
        f.writeTo(path);
        return path;
    }

    // The level painted in `colour`, or -1 for a colour of no level.
    static int levelOfColour(QRgb colour) {
        for (int code = 0; code < LevelCount; ++code) {
            if (LevelColors(code).rgb() == colour) {
                return code;
            }
        }
        return -1;
    }

    // A pointer event at window position `windowPos` as the window hands it to `view`.
    static void send(QWidget* view, QEvent::Type type, const QPointF& windowPos,
                     Qt::MouseButton button = Qt::NoButton) {
        const QPointF local = windowPos - QPointF(view->mapTo(view->window(), QPoint(0, 0)));
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent event(type, local, windowPos, view->window()->mapToGlobal(windowPos), button,
                          held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

private slots:
    void everyPaintedCellReadsOutAsItself_data() {
        QTest::addColumn<bool>("high");
        QTest::newRow("128x128") << true;
        QTest::newRow("64x64") << false;
    }
    void everyPaintedCellReadsOutAsItself() {
        QFETCH(bool, high);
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
                send(view, QEvent::MouseMove, windowPos);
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
    void clickSelectsThePaintedLevel() {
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
            send(w.ui.Img128, QEvent::MouseButtonPress, windowPos, Qt::LeftButton);
            send(w.ui.Img128, QEvent::MouseButtonRelease, windowPos, Qt::LeftButton);
            QCOMPARE(w.ui.cbx->currentIndex(), level);
            ++clicks;
        }
        QVERIFY(clicks >= 128);
    }
};

QTEST_MAIN(TestScaling)
#include "tst_scaling.moc"
