#pragma once

#include "images/MapImages.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QStringList>
#include <QTextStream>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace kelvarin {

/// Exit codes of kelvarin-cli: success, a failed operation, wrong arguments, and a check or
/// comparison that found something to report.
enum CliExit : int { CliOk = 0, CliFailed = 1, CliUsage = 2, CliFindings = 3 };

/// Of two exit codes of files handled one after another, the one to end with: a failure
/// before findings before success.
CliExit worstExit(CliExit a, CliExit b);

/// The tool's version, "1.0.0", from the project's.
QString cliVersion();

/// The extensions of the picture formats `render` writes here, in order: "png", "bmp", "jpg",
/// "jpeg", and "webp" where Qt has a writer for it.
QStringList renderExtensions();

/// The format `render` writes to OUT, by OUT's extension (any case) among renderExtensions();
/// "png" for "-"; empty for any other name.
QByteArray renderFormat(const QString& out);

/// The format `export` writes to PICTURE: "bmp" for a .bmp name and for "-", "png" for a .png
/// name (the same picture as a 4-bit indexed PNG); empty for any other name.
QByteArray exportFormat(const QString& picture);

/// What a positional argument or an option's value is; it decides how the word is read and
/// what a usage error says about it.
enum class ArgKind {
    File,       ///< a path to read (and, without -o, to write back); "-" is standard input
    Picture,    ///< a picture path to read; "-" is standard input
    Out,        ///< a path to write; "-" is standard output
    Grid,       ///< "high" or "low"
    Level,      ///< a level number, 1 to 15
    PaintLevel, ///< a level number, 1 to 15, or "dry" (read as 0)
    Height,     ///< a decimal number that rounds to a finite float
    Coordinate, ///< a cell position, 0 to 127, and below the size of the command's grid
    Seed,       ///< a whole number, 0 to 4294967295
    Scale,      ///< pixels per cell, 1 to 64
    Command,    ///< the name of a command
    Shell,      ///< a shell whose completion the tool can print: "bash"
    Folder,     ///< a path to a folder to read
    TileSize,   ///< pixels per radar tile side, 1 to 1024
    Game,       ///< "gta3" or "vc"
    Place,      ///< four numbers: the west, north, east and south edges in world units
};

/// How many words a positional slot takes.
enum class Arity {
    One,      ///< exactly one
    Optional, ///< none or one; optional slots with the same group are given or left out together
    Variadic, ///< one or more (only as the last slot)
};

/// One positional slot of a command.
struct SlotSpec {
    ArgKind kind;
    const char* name; ///< as the usage shows it: "FILE", "LEVEL", "high|low"
    Arity arity = Arity::One;
    int group = 0;
};

/// One option: "--long", "-s" (when `shortName` is set), with a value when `valueName` is set
/// ("--long VALUE", "--long=VALUE", "-s VALUE"), read as `kind` (which a flag ignores).
struct OptionSpec {
    const char* longName; ///< without the dashes
    char shortName;       ///< 0 when there is none
    const char* valueName;
    ArgKind kind;
    const char* help;
    /// Words the value takes; a value of several words ("--place W N E S") has no "=" form,
    /// and its words are taken as they come, also those that begin with '-'.
    int valueWords = 1;
};

class Session;

/// One command: its name, its positional slots in order, the options it allows (by long
/// name), what it does, for the help, and the action that does it on a session.
struct CommandSpec {
    const char* name;
    std::vector<SlotSpec> args;
    std::vector<const char*> options;
    const char* help;
    CliExit (*run)(Session& session);
};

/// The commands and options kelvarin-cli knows. Adding a command is adding a row to the table
/// in Commands.cpp, with its action in Session; the parser, the help, the completion and the
/// dispatch follow the table.
const std::vector<CommandSpec>& cliCommands();
const std::vector<OptionSpec>& cliOptions();
/// The command of that name, or null.
const CommandSpec* findCommand(const QString& name);

/// One positional argument or option value, read as its kind.
struct CliValue {
    ArgKind kind;
    QString name;     ///< the slot's name, or the option's "--long" name
    QString text;     ///< the word as given (for "--long=VALUE", the part after '=')
    int index = -1;   ///< the position in the argument list of the word that holds it
    qint64 whole = 0; ///< Level, PaintLevel (0 for dry), Coordinate, Seed, Scale
    float height = 0; ///< Height
    MapGrid grid = MapGrid::High;
    bool viceCity = false;            ///< Game: "vc"
    std::array<double, 4> edges = {}; ///< Place: west, north, east, south
};

/// A command line read against the tables: the command, its arguments in slot order and
/// the options given (a flag has an empty text).
struct CommandLine {
    const CommandSpec* command = nullptr; ///< null when help or the version was asked for
    /// With --help: the command whose help to print (the first word naming one), or null for
    /// the overview.
    const CommandSpec* helpTopic = nullptr;
    bool version = false; ///< --version without --help
    std::vector<CliValue> arguments;
    std::vector<CliValue> options;

    const CliValue* argument(const char* slotName) const;
    const CliValue* option(const char* longName) const;
};

/// Why a command line was refused; the tool prints it, points to the command's help and exits
/// with 2.
struct UsageError {
    explicit UsageError(QString text) : message(std::move(text)) {}

    QString message;
    QString command; ///< the command the line names, when it names one
};

/// Reads a command line (without the program name), touching nothing.
///
/// Each word is an option only where an option may stand (before a "--") and when it names a
/// known option. Before "--", any other word that starts with '-' (a lone "-" aside) is refused
/// as an unknown option unless it falls on a slot that takes a number, which reads it by its
/// form: so a negative HEIGHT is a value, a negative LEVEL is refused as a LEVEL, and a FILE
/// named "-5.dat" must follow "--". Other words are positional arguments, given to the
/// command's slots by position; a value must have its slot's form.
std::variant<CommandLine, UsageError> parseCommandLine(const QStringList& arguments);

/// The help text, made from the tables.
QString cliUsage();

/// The help of one command: its synopsis, what it does and its options.
QString commandUsage(const CommandSpec& command);

/// The command's synopsis: "paint FILE high|low LEVEL X1 Y1 [X2 Y2] [--both] ...".
QString commandSynopsis(const CommandSpec& command);

/// The bash completion script, made from the tables.
QString bashCompletion();

/// Binary standard streams for "-": the bytes of a water file or picture read from standard
/// input, written to standard output. Null when the caller has none; then "-" fails.
struct CliPipes {
    QIODevice* input = nullptr;
    QIODevice* output = nullptr;
    /// Standard output is a terminal: the bytes of a map or picture are refused there.
    bool outputIsTerminal = false;
};

/// Runs one kelvarin-cli command line (`arguments` without the program name) on a map of its
/// own, writing results to `out` and messages to `err`. Returns the exit code.
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err,
           const CliPipes& pipes = {});

/// The same from the raw bytes the system passed (local 8-bit encoding). A word that doesn't
/// survive the conversion to text and back unchanged can't be used as a name (the program
/// would open or write another file than the one named): the command is refused with exit 1
/// before anything is read or written.
int runCli(const QList<QByteArray>& rawArguments, QTextStream& out, QTextStream& err,
           const CliPipes& pipes = {});

} // namespace kelvarin
