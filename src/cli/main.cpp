#include "cli/Commands.h"
#include "document/Platform.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    kelvarin::ignoreFileSizeLimitSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvarin-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
#if defined(Q_OS_WIN)
    // Windows passes the command line as UTF-16, which Qt reads without loss.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return kelvarin::runCli(arguments, out, err);
#else
    // Elsewhere the arguments are bytes; the tool checks that each one reads as text exactly.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    return kelvarin::runCli(arguments, out, err);
#endif
}
