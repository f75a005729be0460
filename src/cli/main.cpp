#include "cli/Commands.h"
#include "files/Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Before anything opens a file, which would otherwise take a closed stream's number.
    kelvarin::ensureStandardStreamsOpen();
    kelvarin::ignoreFileSizeLimitSignal();
    kelvarin::setBinaryStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvarin-cli"));
    // Text and the bytes of "-" share standard output through one device, so they can't
    // overtake each other.
    QFile input;
    QFile output;
    input.open(stdin, QIODevice::ReadOnly);
    output.open(stdout, QIODevice::WriteOnly);
    QTextStream out(&output);
    QTextStream err(stderr);
    const kelvarin::CliPipes pipes{&input, &output, kelvarin::standardOutputIsTerminal()};
#if defined(Q_OS_WIN)
    // Windows passes the command line as UTF-16, which Qt reads without loss.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return kelvarin::runCli(arguments, out, err, pipes);
#else
    // Elsewhere the arguments are bytes; the tool checks that each one reads as text exactly.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    return kelvarin::runCli(arguments, out, err, pipes);
#endif
}
