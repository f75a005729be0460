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
/// as standard input for "-" and standard output a terminal when `terminal` says so.
inline CliRun cli(const QStringList& args, QByteArray input = {}, bool terminal = false) {
    CliRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QBuffer in(&input);
    QBuffer bytes(&r.bytes);
    in.open(QIODevice::ReadOnly);
    bytes.open(QIODevice::WriteOnly);
    r.code = kelvarin::runCli(args, out, err, {&in, &bytes, terminal});
    out.flush();
    err.flush();
    return r;
}
