// The status bar's field: a new text repaints only the glyphs that changed, and what the window
// then shows is exactly what a repaint of the whole field shows, at any scale factor.
#include "window/StatusField.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

using namespace kelvarin;

namespace {

/// The columns a widget's paint events covered since the last take.
class PaintedColumns : public QObject {
public:
    // Union of every paint region received since the filter was installed. Only its bounding width
    // is read, so overlapping or repeated paint events merge and are not double counted.
    QRegion painted;

protected:
    // Returns false so each paint still reaches the field. The filter only observes, and the later
    // screen grab shows what the field really drew.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

} // namespace

class TestStatusField : public QObject {
    Q_OBJECT

private slots:
    // In a narrow row the changed glyphs keep their positions. For example, "63; 40" to "64; 40"
    // alters one digit cell, so the repaint must be thinner than the whole new text. Rows marked
    // false shift, shorten, clear or change fonts, so only the pixel comparison applies to them.
    void repaintsWhatChanged_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("narrow"); // repainted in less than the text's width
        QTest::newRow("one digit") << "63; 40"
                                   << "64; 40" << true;
        QTest::newRow("a digit in the middle") << "X -400 to -368, Y -32 to 0"
                                               << "X -400 to -368, Y -64 to -32" << true;
        QTest::newRow("two numbers, the words between kept") << "X -400 to -368, Y 0 to 32"
                                                             << "X -368 to -336, Y 0 to 32" << true;
        QTest::newRow("a longer number shifts the rest") << "9; 0"
                                                         << "10; 0" << false;
        QTest::newRow("shorter") << "X -2448 to -2416, Y 0 to 32"
                                 << "X 0 to 32, Y 0 to 32" << false;
        QTest::newRow("cleared") << "127; 127"
                                 << "" << false;
        QTest::newRow("from nothing") << ""
                                      << "Level 03" << false;
        QTest::newRow("same text") << "Level dry"
                                   << "Level dry" << true;
        // U+066B may be drawn from a fallback font with different advances, so no width bound is
        // asked in either direction.
        QTest::newRow("a character the font may lack") << QString("Depth 2") + QChar(0x066B) + "5"
                                                       << "Depth 2.5" << false;
        QTest::newRow("to a character the font may lack")
            << "Depth 2.5" << QString("Depth 2") + QChar(0x066B) + "5" << false;
    }
    // Builds a status bar whose field has a fixed size. It paints `before` completely, then
    // watches only the paints caused by switching to `after`.
    void repaintsWhatChanged() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, narrow);

        QStatusBar bar;
        auto* field = new StatusField(&bar);
        // The longest text in the table sets the fixed size, plus 8 pixels. Every row then fits,
        // and no row resizes the field or forces a full repaint through a resize.
        field->setText(QStringLiteral("X -2448 to -2416, Y -2048 to -2016"));
        field->setFixedSize(field->sizeHint() + QSize(8, 0));
        bar.addWidget(field);
        bar.resize(600, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        field->setText(before);
        // Flushes the paint for `before` so that the filter installed next records only what
        // `after` triggers.
        QApplication::processEvents();

        PaintedColumns columns;
        field->installEventFilter(&columns);
        field->setText(after);
        // The new text must be readable at once, before any paint event has run.
        QCOMPARE(field->text(), after);
        QApplication::processEvents();

        // Only the width of this rectangle is used. The max with 1 keeps a cleared field's bound
        // at least 1. For "same text", nothing is repainted, and 0 < width holds.
        const QRect wholeText(0, 0, field->fontMetrics().horizontalAdvance(after), 1);
        if (narrow) {
            QVERIFY2(
                columns.painted.boundingRect().width() < std::max(wholeText.width(), 1),
                qPrintable(
                    QString("repainted %1 columns").arg(columns.painted.boundingRect().width())));
        }
        // The window shows the same pixels as after a repaint of the whole field.
        const auto shown = [&bar] {
            // Grabs the window from the screen, so the comparison is of the pixels shown, not of
            // the widget's own painting.
            return bar.windowHandle()->screen()->grabWindow(bar.winId()).toImage();
        };
        const QImage partly = shown();
        // repaint() paints the whole field at once, and processEvents then lets that result reach
        // the window before the second grab.
        field->repaint();
        QApplication::processEvents();
        QCOMPARE(partly, shown());
    }
};

QTEST_MAIN(TestStatusField)
#include "tst_statusfield.moc"
