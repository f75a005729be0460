#include "document/Platform.h"
#include "window/CommandLine.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    kelvarin::ignoreFileSizeLimitSignal();
    QApplication app(argc, argv); // takes Qt's own options (-platform, -style, ...) out of argv
    // The application title; a display name is left unset so that the window's own caption
    // stays "Kelvarin 1.0" on platforms that would append it.
    QApplication::setApplicationName(kelvarin::ApplicationTitle);
    // Names the desktop file, so that docks and task bars match the window to its launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvarin.Kelvarin"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const kelvarin::StartRequest start = kelvarin::StartRequest::read(
        QCoreApplication::arguments(), kelvarin::StartRequest::argumentBytes(argc, argv));
    kelvarin::TForm1 Form1;
    Form1.show();
    // Once the window has come up, so that an error or a question shows over it.
    QTimer::singleShot(0, &Form1, [&Form1, &start] { Form1.openAtStart(start); });
    return app.exec();
}
