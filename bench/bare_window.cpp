// A bare Qt window of the editor's size and caption, for tools/measure-startup: the time it
// takes to appear is the floor that the editor's start-up is compared with.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvarin 1.0"));
    // The editor's outer size: the client area with its border (254 x 202) and the menu bar.
    window.setFixedSize(254, 220);
    window.show();
    return app.exec();
}
