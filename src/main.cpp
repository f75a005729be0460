#include "document/Platform.h"
#include "window/TForm1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    kelvarin::ignoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    // The application title; a display name is left unset so that the window's own caption
    // stays "Kelvarin 1.0" on platforms that would append it.
    QApplication::setApplicationName(kelvarin::ApplicationTitle);
    QApplication::setStyle(QStringLiteral("Fusion"));
    kelvarin::TForm1 Form1;
    Form1.show();
    return app.exec();
}
