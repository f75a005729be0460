#pragma once

#include "cli/Commands.h"
#include "support/WaterFileBuilder.h"

#include <QBuffer>
#include <QString>
#include <QStringList>
#include <QTextStream>

/// The result of one kelvarin-cli command line run in-process.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
    QByteArray bytes; ///< what "-" wrote to standard output
};

/// Runs a kelvarin-cli command line (without the program name) in this process, with `input`
/// as standard input for "-".
inline CliRun cli(const QStringList& args, QByteArray input = {}) {
    CliRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QBuffer in(&input);
    QBuffer bytes(&r.bytes);
    in.open(QIODevice::ReadOnly);
    bytes.open(QIODevice::WriteOnly);
    r.code = kelvarin::runCli(args, out, err, {&in, &bytes});
    out.flush();
    err.flush();
    return r;
}
