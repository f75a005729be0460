#include "files/Platform.h"
#include "window/CommandLine.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Prints the answer to --help or --version on standard output; a failed write is reported
// on standard error and fails the program.
int printAnswer(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kelvarin: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything opens a file, which would otherwise take a closed stream's number.
    kelvarin::ensureStandardStreamsOpen();
    kelvarin::ignoreFileSizeLimitSignal();
    // --help and --version are answered before Qt looks for a display, so they work anywhere.
    QStringList early;
    for (int i = 0; i < argc; ++i) {
        early << QFile::decodeName(argv[i]);
    }
    if (const auto answer =
            kelvarin::StartRequest::answerBeforeWindow(early, QStringLiteral(KELVARIN_VERSION))) {
        return printAnswer(*answer);
    }
    QApplication app(argc, argv); // takes Qt's own options (-platform, -style, ...) out of argv
    // The application title; a display name is left unset so that the window's own caption
    // stays "Kelvarin 1.0" on platforms that would append it.
    QApplication::setApplicationName(kelvarin::ApplicationTitle);
    // With the application's name, where the window's memory lives between runs (QSettings).
    QApplication::setOrganizationName(QStringLiteral("Kelvarin"));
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
