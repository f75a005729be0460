#pragma once

#include "document/NoWindow.h"
#include "document/WaterMap.h"
#include "files/SafeSave.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>
#include <functional>
#include <memory>

namespace kelvarin {

// From Commands.h, which names Session in its table of commands.
enum CliExit : int;
struct CommandLine;
struct CliPipes;

/// One command line being carried out on a map of its own.
class Session {
public:
    Session(const CommandLine& line, QTextStream& out, QTextStream& err, const CliPipes& pipes);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Runs the command's row of the table.
    CliExit run();

    // What the commands do, one for each row of the table (paint serves paint and fill).
    CliExit help();
    CliExit completion();
    CliExit newMap();
    CliExit info();
    CliExit check();
    CliExit diff();
    CliExit render();
    CliExit radar();
    CliExit pack();
    CliExit setHeight();
    CliExit clear();
    CliExit derive();
    CliExit paint();
    CliExit exportPicture();
    CliExit importPicture();

private:
    QString argument(const char* slot) const;
    bool given(const char* option) const;
    MapGrid grid() const;

    BoundedRead readWater(const QString& word);
    QByteArray readPicture(const QString& word);
    QIODevice& input() const;
    bool startsAsPng(const QString& word) const;
    void writeBytes(const QString& word, const QByteArray& bytes);
    void openMap(const QString& word);
    void saveMap();
    CliExit forEachFile(const std::function<CliExit(const QString&)>& handle);
    /// Opens FILE, runs the operation on the map and saves it as the command says.
    CliExit edit(const std::function<void()>& operation);

    const CommandLine& line_;
    QTextStream& out_;
    QTextStream& err_;
    const CliPipes& pipes_;
    // The map is large for the stack of a small tool; it lives on the heap here.
    std::unique_ptr<WaterMap> map_;
    NoWindow window_;
};

} // namespace kelvarin
