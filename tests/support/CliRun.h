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
/// (open for reading) as standard input for "-" and standard output a terminal when `terminal`
/// says so.
inline CliRun cli(const QStringList& args, QIODevice& input, bool terminal = false) {
    CliRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QBuffer bytes(&r.bytes);
    bytes.open(QIODevice::WriteOnly);
    r.code = kelvarin::runCli(args, out, err, {&input, &bytes, terminal});
    out.flush();
    err.flush();
    return r;
}

/// The same with the bytes `input` as standard input.
inline CliRun cli(const QStringList& args, QByteArray input = {}, bool terminal = false) {
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    return cli(args, in, terminal);
}
