// The level list and the height field: selection, Apply by button and Enter, refused texts,
// the X and derive buttons, and the painted rows.
#include "WindowFixture.h"
#include "window/LevelList.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

using namespace kelvarin;

class TestLevelList : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString sample() {
        const QString path = dir.filePath("waterpro.dat");
        sampleWaterFile().writeTo(path);
        return path;
    }

    // Row `index` painted by the window's handler into a white-on-magenta image.
    static QImage paintedRow(WindowFixture& w, int index, LevelRowState state = {}) {
        QImage image(113, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.setFont(w.ui.cbx->font());
        w.form->cbxDrawItem(painter, index, QRect(0, 0, 113, 16), state);
        return image;
    }

    // The darkest pixel of the level number (x 2 to 16) in a painted row.
    static QColor darkestNumberPixel(const QImage& row) {
        QColor darkest = Qt::white;
        for (int y = 0; y < row.height(); ++y) {
            for (int x = 2; x < 17; ++x) {
                const QColor c = row.pixelColor(x, y);
                if (contrastOnWhite(c) > contrastOnWhite(darkest)) {
                    darkest = c;
                }
            }
        }
        return darkest;
    }

    static QPalette darkPalette(const QColor& highlight, const QColor& highlightedText) {
        QPalette p(QColor(0x35, 0x35, 0x35)); // a dark window colour; derived roles follow
        p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::Highlight, highlight);
        p.setColor(QPalette::HighlightedText, highlightedText);
        return p;
    }

private slots:
    void arrowKeysInClosedListShowEachHeight() {
        WindowFixture w;
        w.openFile(sample());
        w.ui.cbx->setFocus();
        QTest::keyClick(w.ui.cbx, Qt::Key_Down);
        QCOMPARE(w.ui.cbx->currentIndex(), 1);
        QCOMPARE(w.ui.edt->text(), QString("4.0"));
        QTest::keyClick(w.ui.cbx, Qt::Key_Down);
        QCOMPARE(w.ui.edt->text(), QString("-1.25"));
        QTest::keyClick(w.ui.cbx, Qt::Key_Up);
        QTest::keyClick(w.ui.cbx, Qt::Key_Up);
        QCOMPARE(w.ui.edt->text(), QString("2.5"));
    }

    // Opening another file selects level 1 again: the closed box must show the new file's row.
    void closedBoxRepaintsWhenAnotherFileOpens() {
        WindowFixture w;
        w.openFile(sample());
        QTest::qWait(50);
        WaterFileBuilder other = sampleWaterFile();
        other.heights[0] = 7.0f;
        const QString second = dir.filePath("second.dat");
        other.writeTo(second);

        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        w.ui.cbx->installEventFilter(&counter);
        w.openFile(second);
        QTRY_VERIFY(counter.paints > 0);
        w.ui.cbx->removeEventFilter(&counter);
        QCOMPARE(w.ui.edt->text(), QString("7.0"));
    }

    void applyByButtonAndByEnter_data() {
        QTest::addColumn<int>("how"); // 0 button, 1 Enter, 2 Ctrl+Enter, 3 keypad Enter
        QTest::newRow("button") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("Ctrl+Enter") << 2;
        QTest::newRow("keypad Enter") << 3;
    }
    void applyByButtonAndByEnter() {
        QFETCH(int, how);
        WindowFixture w;
        w.openFile(sample());
        w.prompts.dialogsRun.clear();
        w.ui.edt->setFocus();
        w.ui.edt->setText("  12.75 ");
        switch (how) {
        case 0:
            QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(w.ui.edt, Qt::Key_Return);
            break;
        case 2:
            QTest::keyClick(w.ui.edt, Qt::Key_Return, Qt::ControlModifier);
            break;
        default:
            QTest::keyClick(w.ui.edt, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        }
        QCOMPARE(w.map.Levels[0], 12.75f);
        QCOMPARE(w.ui.edt->text(), QString("  12.75 ")); // kept as typed
        QVERIFY(w.prompts.dialogsRun.isEmpty());         // Enter never reaches the Open button
        QVERIFY(w.prompts.boxes.isEmpty());
        // Heights changed; the pictures show the same codes.
        QCOMPARE(w.ui.Img128->picture().pixelIndex(0, 127), 0);
    }

    void refusedTextShowsMessageAndChangesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("unit") << "5 units";
        QTest::newRow("grouping") << "1,000.5";
        QTest::newRow("comma") << "2,5";
        QTest::newRow("too large") << "1e39";
    }
    void refusedTextShowsMessageAndChangesNothing() {
        QFETCH(QString, text);
        WindowFixture w;
        w.openFile(sample());
        w.ui.edt->setText(text);
        QTest::keyClick(w.ui.edt, Qt::Key_Return);
        QCOMPARE(w.map.Levels[0], 2.5f);
        QCOMPARE(w.prompts.boxes.size(), 1);
        const ShownBox box = w.prompts.boxes.first();
        QCOMPARE(box.text, QString("Please enter a floating point value!"));
        QCOMPARE(box.title, ApplicationTitle);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(w.ui.edt->text(), text);
    }

    void commaSeparatorFromLocale() {
        WindowFixture w;
        TForm1& f = *w.form;
        f.setDecimalSeparator(QLatin1Char(','));
        w.openFile(sample());
        QCOMPARE(w.ui.edt->text(), QString("2,5"));
        w.ui.edt->setText("3,25");
        QTest::keyClick(w.ui.edt, Qt::Key_Return);
        QCOMPARE(w.map.Levels[0], 3.25f);
        w.ui.edt->setText("3.5");
        QTest::keyClick(w.ui.edt, Qt::Key_Return);
        QCOMPARE(w.map.Levels[0], 3.25f);
        QCOMPARE(w.prompts.boxes.size(), 1);
    }

    void equalHeightsStaySeparateUntilSave() {
        const QString path = sample();
        WindowFixture w;
        w.openFile(path);
        w.ui.cbx->setFocus();
        QTest::keyClick(w.ui.cbx, Qt::Key_Down); // level 2
        w.ui.edt->setText("2.5");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        QCOMPARE(w.map.HighRes[16383], std::uint8_t(1)); // still its own level
        QCOMPARE(w.map.Levels[1], 2.5f);
        w.prompts.answers.enqueue(QMessageBox::Yes);
        QTest::mouseClick(w.ui.Button3, Qt::LeftButton);
        QCOMPARE(w.map.HighRes[16383], std::uint8_t(0)); // merged
        QCOMPARE(w.map.LowRes[4095], std::uint8_t(1));   // level 3 moved down
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
    }

    void xButtonAndDeriveButton() {
        WindowFixture w;
        w.openFile(sample());
        w.ui.cbx->setFocus();
        QTest::keyClick(w.ui.cbx, Qt::Key_Down);
        QTest::mouseClick(w.ui.Button5, Qt::LeftButton); // level 2 becomes dry
        QCOMPARE(w.map.HighRes[16383], NoWater);
        QCOMPARE(w.map.LowRes[4095], std::uint8_t(1)); // level 3 moved down
        QCOMPARE(w.ui.cbx->currentIndex(), 0);
        QCOMPARE(w.ui.Img128->picture().pixelIndex(127, 0), 15);

        QTest::mouseClick(w.ui.Button4, Qt::LeftButton); // derive
        QCOMPARE(w.map.LowRes[0], std::uint8_t(0));      // from high cell 0
        QCOMPARE(w.map.LowRes[4095], NoWater);
        QVERIFY(!w.map.IsLevelUsed(1));
        QCOMPARE(w.ui.Img64->picture().pixelIndex(0, 63), 0);
    }

    void rowPaintingInPixels() {
        WindowFixture w;
        // No map: a plain white row.
        const QImage blank = paintedRow(w, 3);
        for (int x = 0; x < 113; ++x) {
            QCOMPARE(blank.pixelColor(x, 8), QColor(Qt::white));
        }
        w.openFile(sample());
        for (int level : {0, 7, 8, 14}) {
            const QImage row = paintedRow(w, level);
            const QColor colour = LevelColors(level);
            QCOMPARE(row.pixelColor(0, 0), QColor(Qt::white)); // whole row white first
            QCOMPARE(row.pixelColor(112, 15), QColor(Qt::white));
            // The swatch spans x 17..31 and y 1..14 with a black outline.
            QCOMPARE(row.pixelColor(17, 8), QColor(Qt::black));
            QCOMPARE(row.pixelColor(31, 8), QColor(Qt::black));
            QCOMPARE(row.pixelColor(24, 1), QColor(Qt::black));
            QCOMPARE(row.pixelColor(24, 14), QColor(Qt::black));
            QCOMPARE(row.pixelColor(24, 8), colour);
            QCOMPARE(row.pixelColor(18, 2), colour);
            QCOMPARE(row.pixelColor(32, 8), QColor(Qt::white));
            QCOMPARE(row.pixelColor(24, 15), QColor(Qt::white));
            QCOMPARE(row.pixelColor(17, 1), QColor(Qt::white)); // rounded corner
        }
        // Text right-aligned 3 pixels from the right edge: the last 3 columns stay white,
        // and something dark is drawn just left of them.
        const QImage row = paintedRow(w, 0);
        bool dark = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 110; x < 113; ++x) {
                QCOMPARE(row.pixelColor(x, y), QColor(Qt::white));
            }
            for (int x = 100; x < 110; ++x) {
                dark = dark || row.pixelColor(x, y).lightness() < 128;
            }
        }
        QVERIFY(dark);
    }

    void rowTextFollowsUsedHeightsOnly() {
        WindowFixture w;
        w.openFile(sample());
        // A used level's row shows its height: a new height paints another row.
        const QImage used = paintedRow(w, 0);
        w.ui.edt->setText("99");
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        QVERIFY(paintedRow(w, 0) != used);
        // Level 4 is not used: a height applied to it leaves the row at "(not used)".
        const QImage unused = paintedRow(w, 3);
        w.ui.cbx->setCurrentIndex(3);
        QTest::mouseClick(w.ui.Button1, Qt::LeftButton);
        QCOMPARE(w.map.Levels[3], 99.0f);
        QCOMPARE(paintedRow(w, 3), unused);
    }

    void highlightedRowKeepsWhiteAndReadableText() {
        WindowFixture w;
        w.openFile(sample());
        const QImage row = paintedRow(w, 0, LevelRowState{true, true});
        QCOMPARE(row.pixelColor(50, 8), QColor(Qt::white));
        const QColor text = levelRowTextColor(w.ui.cbx->palette(), true);
        QVERIFY(text.lightness() <= 160);
    }

    // Rows stay white under any palette, so their texts must read on white: black on an
    // ordinary row, a dark enough colour on the highlighted one.
    void rowTextsReadOnWhiteInLightAndDarkPalettes_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("highlighted");
        const QPalette light =
            std::unique_ptr<QStyle>(QStyleFactory::create("Fusion"))->standardPalette();
        const QPalette dark = darkPalette(QColor(0x2a, 0x82, 0xda), Qt::white);
        const QPalette darkPaleHighlight = darkPalette(QColor(0x8a, 0xb4, 0xf8), Qt::white);
        const QPalette darkLightText = darkPalette(QColor(0x8a, 0xb4, 0xf8), Qt::black);
        QTest::newRow("light") << light << false;
        QTest::newRow("light, highlighted") << light << true;
        QTest::newRow("dark") << dark << false;
        QTest::newRow("dark, highlighted") << dark << true;
        QTest::newRow("dark, pale highlight") << darkPaleHighlight << true;
        QTest::newRow("dark, black highlighted text") << darkLightText << true;
    }
    void rowTextsReadOnWhiteInLightAndDarkPalettes() {
        QFETCH(QPalette, palette);
        QFETCH(bool, highlighted);
        const QPalette before = QApplication::palette();
        QApplication::setPalette(palette);
        WindowFixture w;
        w.openFile(sample());
        // Without antialiasing every text pixel has the text colour itself.
        QFont font = w.ui.cbx->font();
        font.setStyleStrategy(QFont::NoAntialias);
        w.ui.cbx->setFont(font);
        const QImage row = paintedRow(w, 0, LevelRowState{highlighted, false});
        QApplication::setPalette(before);

        QCOMPARE(row.pixelColor(50, 8), QColor(Qt::white));
        QCOMPARE(row.pixelColor(0, 0), QColor(Qt::white));
        const QColor text = darkestNumberPixel(row);
        QVERIFY2(contrastOnWhite(text) >= MinimumRowTextContrast, qPrintable(text.name()));
        const QColor highlightedText = palette.color(QPalette::HighlightedText);
        if (!highlighted) {
            QCOMPARE(text, QColor(Qt::black));
        } else if (contrastOnWhite(highlightedText) >= MinimumRowTextContrast) {
            QCOMPARE(text, highlightedText);
        } else {
            // A pale highlighted-text colour gives way to the highlight's own hue, so the
            // highlighted row still stands out from the black ones.
            QVERIFY2(std::abs(text.hsvHue() - palette.color(QPalette::Highlight).hsvHue()) <= 4,
                     qPrintable(text.name()));
        }
    }

    // The list's style is the application's, whatever the desktop or QT_STYLE_OVERRIDE says
    // (CTest runs this once more with QT_STYLE_OVERRIDE set to another style).
    void listFollowsTheApplicationStyle_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << "Fusion";
        QTest::newRow("Windows") << "Windows";
    }
    void listFollowsTheApplicationStyle() {
        QFETCH(QString, style);
        const QString before = QApplication::style()->name();
        QApplication::setStyle(style);
        LevelList list;
        QApplication::setStyle(before);
        auto* proxy = qobject_cast<QProxyStyle*>(list.style());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name(), style.toLower());
        // The drop-down behaviour of the proxy stays.
        QCOMPARE(proxy->styleHint(QStyle::SH_ComboBox_Popup, nullptr, &list), 0);
    }

    void openListShowsEightRowsOf16() {
        WindowFixture w;
        w.openFile(sample());
        QCOMPARE(w.ui.cbx->maxVisibleItems(), 8);
        w.ui.cbx->showPopup();
        QAbstractItemView* view = w.ui.cbx->view();
        QCOMPARE(view->visualRect(w.ui.cbx->model()->index(1, 0)).height(), 16);
        w.ui.cbx->hidePopup();
    }
};

QTEST_MAIN(TestLevelList)
#include "tst_levellist.moc"
