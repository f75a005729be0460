// A bare Qt window of the editor's size and caption, for tools/measure-startup: the time it
// takes to appear is the floor that the editor's start-up is compared with.
//
// Built twice: bare_window shows nothing inside, so it never loads a font before it appears;
// bare_text_window (KELVARIN_BARE_WITH_TEXT) shows one Chinese caption in the editor's font,
// the floor of any window that shows text.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvarin 1.0"));
    // The editor's outer size: the client area with its border (254 x 202) and the menu bar.
    window.setFixedSize(254, 220);
#ifdef KELVARIN_BARE_WITH_TEXT
    // The editor's window font (TForm1.cpp), written out again so that the baseline links no
    // code of the editor: keep the two alike.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    window.setFont(font);
    QLabel caption(QStringLiteral("水位（好像是颜色）:"), &window);
    caption.adjustSize();
#endif
    window.show();
    return app.exec();
}
