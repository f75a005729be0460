/*
 * Describes every command and option of kelvarin-cli in two static tables, and turns a list of
 * argument words into a CommandLine using them. parseCommandLine runs parse. parse answers a help
 * request at once; otherwise it collects the options, names the command, hands the remaining words
 * to the command's argument slots through readValue, and ends with checkCombination. Any broken
 * rule is thrown as a UsageError, caught at the top and tagged with the command the words name.
 * The overview, each command's help and each synopsis are built from the same tables, so an entry
 * added there reaches help and parsing alike. Output picture formats are chosen from file name
 * extensions.
 */
#include "cli/Commands.h"

#include "cli/Session.h"
#include "document/HeightText.h"

#include <QFileInfo>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace kelvarin {

namespace {

// The head of the overview that cliUsage prints, followed by the command list, the option list and
// usageEnd. As a raw string, its line breaks are printed as they stand.
const char* const usageIntro = R"(Usage: kelvarin-cli COMMAND ARGUMENTS...

Batch work on water map files (waterpro.dat), with the editor's own operations.
LEVEL is 1 to 15, as the editor's level list shows it. HEIGHT is a decimal
number with '.' as the decimal separator (for example 12.5, -3, 1e2). X and Y
are cell positions as the editor's read-out shows them: X to the right, Y down,
0 to 127 (high) or 63 (low).
Every command that changes a map saves it as the editor's Save does (packing the
levels first) to OUT, or back to FILE when -o is not given. Nothing is written
when a command fails. "-" as FILE or PICTURE reads standard input, as OUT writes
standard output (a map read from standard input is written there when -o is not
given). The first save back to FILE keeps its original bytes in FILE.orig
(unless --no-backup). A word after "--" is never an option; before it, a word
that starts with '-' and is no option is refused, except a negative number where
a number goes.

Commands:
)";

// Printed last by cliUsage, after the option list; worstExit ranks statuses in the order this text
// gives for several files.
const char* const usageEnd = R"(
Exit status: 0 on success, 1 when an operation fails (the message goes to
standard error), 2 for wrong arguments, 3 when check or diff found something to
report. With several files, the worst of their statuses.
)";

// Slots shared by several commands. Both LEVEL slots carry the same name but different kinds:
// levelSlot reads 1 to LevelCount, while paintLevelSlot also takes "dry" as 0. checkCombination
// tells them apart by kind.
const SlotSpec fileSlot{ArgKind::File, "FILE"};
const SlotSpec gridSlot{ArgKind::Grid, "high|low"};
const SlotSpec levelSlot{ArgKind::Level, "LEVEL"};
const SlotSpec paintLevelSlot{ArgKind::PaintLevel, "LEVEL"};

} // namespace

// Built once, on the first call, as a function-local static, so the pointers that findCommand
// returns and that CommandLine keeps stay valid for the rest of the program. Each entry gives the
// name, the argument slots in order, the long names of the accepted options, the help with '\n'
// where helpRow indents, and the Session member to run. Every option named must exist in
// cliOptions, because commandSynopsis and commandUsage dereference findOption's result. The
// trailing 1 on X2 and Y2 puts them in one optional group.
const std::vector<CommandSpec>& cliCommands() {
    static const std::vector<CommandSpec> commands = {
        {"new",
         {{ArgKind::Out, "OUT"}},
         {},
         "Start an empty map and save it to OUT.",
         [](Session& s) { return s.newMap(); }},
        {"info",
         {{ArgKind::File, "FILE", Arity::Variadic}},
         {"json"},
         "Open each FILE and print its levels as the editor\n"
         "shows them: height, cells in each grid, dry cells.",
         [](Session& s) { return s.info(); }},
        {"check",
         {{ArgKind::File, "FILE", Arity::Variadic}},
         {"json"},
         "Report what the game reads in each FILE that the\n"
         "editor doesn't show: header word, extents, codes 15\n"
         "to 47, more than 15 heights, heights that are not\n"
         "numbers, grids that disagree, and what an open and\n"
         "save would change. Exit 3 when anything is reported.",
         [](Session& s) { return s.check(); }},
        {"diff",
         {{ArgKind::File, "A"}, {ArgKind::File, "B"}},
         {"json"},
         "Compare two water files as the game reads them:\n"
         "header word, stored heights, extents and the cells\n"
         "of each grid. Exit 0 when the water is the same, 3\n"
         "when it differs, 1 when a file can't be read (diff(1)\n"
         "exits 0, 1 and 2 for these).",
         [](Session& s) { return s.diff(); }},
        {"render",
         {fileSlot, gridSlot, {ArgKind::Out, "OUT"}},
         {"scale", "grid", "game-folder", "game", "background", "place"},
         "Write the grid's picture, each cell N by N pixels,\n"
         "in the editor's colours. OUT's extension chooses the\n"
         "format: .png, .bmp, .jpg, .jpeg (and .webp where\n"
         "available); \"-\" writes PNG. Over a game's radar map\n"
         "(--game-folder) or a picture (--background), each at\n"
         "its place in the game's world, dry cells show what\n"
         "lies under them and white where nothing does.",
         [](Session& s) { return s.render(); }},
        {"radar",
         {{ArgKind::Folder, "FOLDER"}, {ArgKind::Out, "OUT"}},
         {"tile"},
         "Write the radar map of the game installed in FOLDER\n"
         "as PNG: its 64 tiles, 8 by 8, each N by N pixels,\n"
         "transparent where a tile is left out (named on\n"
         "standard error). Exit 1 when no tile is found.",
         [](Session& s) { return s.radar(); }},
        {"pack",
         {fileSlot},
         {"output", "no-backup"},
         "Open FILE and save it (which packs the levels).",
         [](Session& s) { return s.pack(); }},
        {"set-height",
         {fileSlot, levelSlot, {ArgKind::Height, "HEIGHT"}},
         {"output", "no-backup"},
         "Give LEVEL the height HEIGHT, then save.",
         [](Session& s) { return s.setHeight(); }},
        {"clear",
         {fileSlot, levelSlot},
         {"output", "no-backup"},
         "Make every cell of LEVEL dry, then save.",
         [](Session& s) { return s.clear(); }},
        {"derive",
         {fileSlot},
         {"output", "no-backup"},
         "Derive the 64x64 grid from the 128x128 grid, then save.",
         [](Session& s) { return s.derive(); }},
        {"paint",
         {fileSlot,
          gridSlot,
          paintLevelSlot,
          {ArgKind::Coordinate, "X1"},
          {ArgKind::Coordinate, "Y1"},
          {ArgKind::Coordinate, "X2", Arity::Optional, 1},
          {ArgKind::Coordinate, "Y2", Arity::Optional, 1}},
         {"both", "height", "output", "no-backup"},
         "Paint LEVEL (1 to 15, or dry) into every cell of the\n"
         "rectangle from X1 Y1 to X2 Y2, both included (one\n"
         "cell without X2 Y2), then save.",
         [](Session& s) { return s.paint(); }},
        {"fill",
         {fileSlot,
          gridSlot,
          paintLevelSlot,
          {ArgKind::Coordinate, "X"},
          {ArgKind::Coordinate, "Y"}},
         {"both", "height", "output", "no-backup"},
         "Paint LEVEL (1 to 15, or dry) into the region of\n"
         "cells alike to the cell X Y (the same level, or both\n"
         "dry) joined through edges, then save.",
         [](Session& s) { return s.paint(); }},
        {"export",
         {fileSlot, gridSlot, {ArgKind::Out, "PICTURE"}},
         {},
         "Write the 128x128 (high) or 64x64 (low) grid as a\n"
         "4-bit picture: BMP for .bmp (and \"-\"), indexed PNG\n"
         "with the same colours for .png.",
         [](Session& s) { return s.exportPicture(); }},
        {"import",
         {fileSlot, gridSlot, {ArgKind::Picture, "PICTURE"}},
         {"seed", "output", "no-backup"},
         "Replace the grid from a BMP or PNG picture: each\n"
         "level colour becomes a new level with a provisional\n"
         "height from 1.0 to 1.999 (--seed N makes them\n"
         "repeatable), then save.",
         [](Session& s) { return s.importPicture(); }},
        {"help",
         {{ArgKind::Command, "COMMAND", Arity::Optional}},
         {},
         "Show the help of COMMAND, or this overview.",
         [](Session& s) { return s.help(); }},
        {"completion",
         {{ArgKind::Shell, "SHELL"}},
         {},
         "Print the completion script for SHELL (bash), for\n"
         "example: source <(kelvarin-cli completion bash)",
         [](Session& s) { return s.completion(); }},
    };
    return commands;
}

// Built once, like the command table. Each entry holds the long name, the one-letter short name or
// 0, the value's name or nullptr for a flag, the kind readValue checks the value as, and the help.
// Flags carry a kind, but no value is ever read for them. --place ends with 4, the number of words
// its value takes; parse joins those words with spaces before readValue splits them again.
const std::vector<OptionSpec>& cliOptions() {
    static const std::vector<OptionSpec> options = {
        {"output", 'o', "OUT", ArgKind::Out,
         "Save to OUT instead of FILE (\"-\": standard output)."},
        {"no-backup", 0, nullptr, ArgKind::File,
         "Don't copy FILE to FILE.orig before the first save\nback to FILE."},
        {"json", 0, nullptr, ArgKind::File,
         "Print one JSON object per file (one a line) instead of\ntext."},
        {"height", 0, "H", ArgKind::Height,
         "Give LEVEL the height H (as set-height reads it)\nbefore painting."},
        {"both", 0, nullptr, ArgKind::File,
         "With high: also paint the 64x64 cell under each\npainted 128x128 cell."},
        {"scale", 0, "N", ArgKind::Scale, "Pixels per cell side, 1 to 64 (default 4)."},
        {"grid", 0, nullptr, ArgKind::File, "Draw lines between the cells."},
        {"game-folder", 0, "FOLDER", ArgKind::Folder,
         "Draw the water over the radar map of the game\ninstalled in FOLDER."},
        {"game", 0, "GAME", ArgKind::Game,
         "The game whose world the grid lies in: gta3 or vc\n"
         "(default: the game FOLDER holds, else gta3)."},
        {"background", 0, "PICTURE", ArgKind::Picture,
         "Draw the water over PICTURE (PNG, JPEG, BMP),\nstretched to the grid (or at --place)."},
        {"place", 0, "WEST NORTH EAST SOUTH", ArgKind::Place,
         "The world rectangle PICTURE covers, its edges in\n"
         "world units (the radar map's: -2000 2000 2000 -2000).",
         4},
        {"tile", 0, "N", ArgKind::TileSize,
         "Pixels per radar tile side, 1 to 1024 (default\n128)."},
        {"seed", 0, "N", ArgKind::Seed, "Seed the random heights with the whole number N."},
        {"help", 'h', nullptr, ArgKind::File, "Show the help (of COMMAND when one is given)."},
        {"version", 'v', nullptr, ArgKind::File, "Print the version."},
    };
    return options;
}

// Ranks CliFailed above CliFindings above anything else, and keeps the first on equal rank.
// Example: worstExit(CliFindings, CliFailed) gives CliFailed, and two statuses of rank 0 give a.
CliExit worstExit(CliExit a, CliExit b) {
    const auto rank = [](CliExit e) { return e == CliFailed ? 2 : e == CliFindings ? 1 : 0; };
    return rank(a) >= rank(b) ? a : b;
}

QString cliVersion() {
    return QStringLiteral(KELVARIN_VERSION);
}

// Lists only the extensions this Qt build can write, in the fixed order png, bmp, jpg, jpeg, webp;
// that order is what the refusal message lists after "must end in .".
QStringList renderExtensions() {
    QStringList extensions;
    const QList<QByteArray> written = QImageWriter::supportedImageFormats();
    for (const char* format : {"png", "bmp", "jpg", "jpeg", "webp"}) {
        if (written.contains(QByteArray(format))) {
            extensions << QLatin1String(format);
        }
    }
    return extensions;
}

// "-" means standard output, written as PNG. Otherwise the suffix after the last dot, lowercased,
// must be one that renderExtensions lists. "map.PNG" gives "png", while "map" or "map.gif" give an
// empty array, which checkCombination refuses.
QByteArray renderFormat(const QString& out) {
    if (out == QLatin1String("-")) {
        return "png";
    }
    const QString extension = QFileInfo(out).suffix().toLower();
    return renderExtensions().contains(extension) ? extension.toLatin1() : QByteArray();
}

// Unlike renderFormat, this does not ask Qt what it can write. "-" or a .bmp name gives bmp, a
// .png name gives png, and any other name gives an empty array, which checkCombination refuses.
// Case is ignored, so "x.BMP" is bmp.
QByteArray exportFormat(const QString& picture) {
    const QString extension = QFileInfo(picture).suffix().toLower();
    if (picture == QLatin1String("-") || extension == QLatin1String("bmp")) {
        return "bmp";
    }
    return extension == QLatin1String("png") ? "png" : QByteArray();
}

// Returns the first argument whose slot name matches, so for a variadic slot it returns the first
// of its words; nullptr when the command has no slot of that name. No command has both LEVEL
// slots, so the name alone picks one.
const CliValue* CommandLine::argument(const char* slotName) const {
    for (const CliValue& v : arguments) {
        if (v.name == QLatin1String(slotName)) {
            return &v;
        }
    }
    return nullptr;
}

// Options are stored under "--" plus their long name, even when given as -o, so callers pass the
// bare long name: option("output") finds both -o and --output.
const CliValue* CommandLine::option(const char* longName) const {
    const QString name = QStringLiteral("--") + QLatin1String(longName);
    for (const CliValue& v : options) {
        if (v.name == name) {
            return &v;
        }
    }
    return nullptr;
}

// Exact, case-sensitive match of the whole word, with no abbreviations.
const CommandSpec* findCommand(const QString& name) {
    for (const CommandSpec& c : cliCommands()) {
        if (name == QLatin1String(c.name)) {
            return &c;
        }
    }
    return nullptr;
}

namespace {

// Looks up by long name only; parse matches short names itself. An unknown name gives nullptr,
// which parse turns into an unknown-option error.
const OptionSpec* findOption(const char* longName) {
    for (const OptionSpec& o : cliOptions()) {
        if (qstrcmp(o.longName, longName) == 0) {
            return &o;
        }
    }
    return nullptr;
}

// "-o OUT" or "--seed N" or "--json", as the synopsis shows an option.
QString optionSynopsis(const OptionSpec& o) {
    QString s = o.shortName ? QStringLiteral("-%1").arg(QLatin1Char(o.shortName))
                            : QStringLiteral("--%1").arg(QLatin1String(o.longName));
    if (o.valueName) {
        s += QLatin1Char(' ') + QLatin1String(o.valueName);
    }
    return s;
}

} // namespace

// Required slots appear by name, variadic ones with "...", and each option in brackets in the
// command's order. Example for paint: "paint FILE high|low LEVEL X1 Y1 [X2 Y2] [--both] [--height
// H] [-o OUT] [--no-backup]".
QString commandSynopsis(const CommandSpec& c) {
    QStringList words{QLatin1String(c.name)};
    for (std::size_t i = 0; i < c.args.size(); ++i) {
        const SlotSpec& slot = c.args[i];
        const QString name = QLatin1String(slot.name);
        if (slot.arity == Arity::One) {
            words << name;
        } else if (slot.arity == Arity::Variadic) {
            words << name + QStringLiteral("...");
        } else {
            // An optional group in one pair of brackets: "[X2 Y2]".
            QStringList group{name};
            // Folds the following optional slots into this bracket only while they share this
            // slot's nonzero group. An optional slot with group 0, like help's COMMAND, gets a
            // bracket of its own. The ++i keeps the outer loop from printing a folded slot a
            // second time.
            while (i + 1 < c.args.size() && c.args[i + 1].arity == Arity::Optional &&
                   slot.group != 0 && c.args[i + 1].group == slot.group) {
                group << QLatin1String(c.args[++i].name);
            }
            words << QLatin1Char('[') + group.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
    }
    for (const char* name : c.options) {
        words << QLatin1Char('[') + optionSynopsis(*findOption(name)) + QLatin1Char(']');
    }
    return words.join(QLatin1Char(' '));
}

namespace {

// Left column then the help, whose further lines are indented to the help column; a left
// column too wide for it puts the help on the next line.
QString helpRow(const QString& left, const QString& help, int column) {
    // Example with column 21: "  -o, --output OUT" is 18 characters and gets 3 spaces of padding.
    // "  --place WEST NORTH EAST SOUTH" is 31 characters, so its help starts on the next line
    // after 21 spaces. Every line break inside the help gets that same indent.
    const QString indent(column, QLatin1Char(' '));
    QString row = QStringLiteral("  ") + left;
    if (row.size() < column) {
        row += QString(column - row.size(), QLatin1Char(' '));
    } else {
        row += QLatin1Char('\n') + indent;
    }
    row += QString(help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    return row + QLatin1Char('\n');
}

// The synopsis of a command after `start`, within 80 columns, broken between its words (never
// inside brackets), the further lines indented as far as `start`.
QString wrappedSynopsis(const QString& start, const CommandSpec& c) {
    QString usage = start;
    qsizetype lineStart = 0;
    int depth = 0;
    QString word;
    // The added space ends the last word, which would otherwise still sit in word when the loop
    // ends.
    const QString synopsis = commandSynopsis(c) + QLatin1Char(' ');
    for (const QChar ch : synopsis) {
        // A depth above 0 means the character is inside brackets, so "[X2 Y2]" or "[-o OUT]" stays
        // one word and is never broken.
        depth += ch == QLatin1Char('[') ? 1 : ch == QLatin1Char(']') ? -1 : 0;
        if (ch != QLatin1Char(' ') || depth > 0) {
            word += ch;
            continue;
        }
        // The first word always goes right after start, even past 80 columns. lineStart marks
        // where the current line begins in usage; it starts at 0, so the first line's length
        // includes start. A further word moves to a new line, indented by start's length, when the
        // space and the word would take the line past 80 characters.
        const bool first = usage.size() == start.size();
        if (!first && usage.size() - lineStart + 1 + word.size() > 80) {
            usage += QLatin1Char('\n');
            lineStart = usage.size();
            usage += QString(start.size(), QLatin1Char(' '));
        } else if (!first) {
            usage += QLatin1Char(' ');
        }
        usage += word;
        word.clear();
    }
    return usage;
}

// "-o, --output OUT" as the option lists show it.
QString optionRowName(const OptionSpec& o) {
    // Unlike optionSynopsis, the long name is always shown, after the short one when there is one.
    QString left = QStringLiteral("--") + QLatin1String(o.longName);
    if (o.shortName) {
        left = QStringLiteral("-%1, ").arg(QLatin1Char(o.shortName)) + left;
    }
    if (o.valueName) {
        left += QLatin1Char(' ') + QLatin1String(o.valueName);
    }
    return left;
}

// The commands that take an option, for the overview: "(paint, fill) ", or nothing for an
// option most commands take (-o) or none (--help).
QString commandsTaking(const OptionSpec& o) {
    // Without a prefix are options taken by no command (--help, --version) and by more than three
    // (-o and --no-backup, each taken by seven). Example: --both gives "(paint, fill)", and --json
    // gives "(info, check, diff)".
    QStringList names;
    for (const CommandSpec& c : cliCommands()) {
        for (const char* name : c.options) {
            if (qstrcmp(name, o.longName) == 0) {
                names << QLatin1String(c.name);
            }
        }
    }
    if (names.isEmpty() || names.size() > 3) {
        return {};
    }
    return QLatin1Char('(') + names.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace

QString cliUsage() {
    QString text = QLatin1String(usageIntro);
    for (const CommandSpec& c : cliCommands()) {
        // The synopsis on its own lines, the help below it.
        text += wrappedSynopsis(QStringLiteral("  "), c) + QLatin1Char('\n');
        text += helpRow(QString(), QString::fromUtf8(c.help), 6);
    }
    text += QStringLiteral("\nOptions:\n");
    for (const OptionSpec& o : cliOptions()) {
        const QString taking = commandsTaking(o);
        QString help = QString::fromUtf8(o.help);
        if (!taking.isEmpty()) {
            help = taking + QLatin1Char('\n') + help;
        }
        text += helpRow(optionRowName(o), help, 21);
    }
    return text + QLatin1String(usageEnd);
}

namespace {

// Accepts only ASCII 0 to 9 and refuses empty text, so signs, spaces and other characters never
// reach toULongLong.
bool allDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// A whole number from `low` to `high` written with digits only (no sign, no spaces).
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    // A word too long for qulonglong fails toULongLong and is refused like one out of range.
    // Leading zeros are accepted: "007" with low 0 gives 7.
    if (!allDigits(text)) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // The bounds are compared as unsigned; every caller passes a low of 0 or 1, so the cast keeps
    // its value.
    if (!ok || value < static_cast<qulonglong>(low) || value > static_cast<qulonglong>(high)) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

// Reads one word as its kind; a word of the wrong form is a usage error naming the argument
// and the form it takes.
CliValue readValue(ArgKind kind, const QString& name, const QString& text, int index) {
    // v starts with the kind, the slot or option name, the raw text and the word's index in the
    // argument list. Each case then checks the form and fills the typed member it needs: grid,
    // whole, viceCity, edges or height. Failures are thrown as UsageError, which rises through
    // parse to parseCommandLine.
    CliValue v{kind, name, text, index};
    auto refuse = [&](const QString& form) {
        return UsageError{QStringLiteral("%1 must be %2, not \"%3\".").arg(name, form, text)};
    };
    switch (kind) {
    case ArgKind::File:
    case ArgKind::Picture:
    case ArgKind::Out:
        if (text.isEmpty()) {
            throw UsageError{QStringLiteral("%1 must be a file name, not empty.").arg(name)};
        }
        break;
    case ArgKind::Grid:
        if (text == QLatin1String("high")) {
            v.grid = MapGrid::High;
        } else if (text == QLatin1String("low")) {
            v.grid = MapGrid::Low;
        } else {
            throw UsageError{
                QStringLiteral("The grid must be \"high\" or \"low\", not \"%1\".").arg(text)};
        }
        break;
    case ArgKind::PaintLevel:
        // "dry" is stored as 0, below every real level, so checkCombination can tell it by whole
        // == 0.
        if (text == QLatin1String("dry")) {
            v.whole = 0;
            break;
        }
        if (const std::optional<qint64> n = wholeNumber(text, 1, LevelCount)) {
            v.whole = *n;
            break;
        }
        throw refuse(QStringLiteral("a whole number from 1 to %1 or \"dry\"").arg(LevelCount));
    case ArgKind::Level:
    case ArgKind::Coordinate:
    case ArgKind::Seed:
    case ArgKind::Scale: {
        // Bounds by kind: Coordinate 0 to HighSize - 1, which checkCombination narrows for the low
        // grid once the grid is known; Seed 0 to 4294967295; Level 1 to LevelCount; Scale 1 to 64.
        // Example: a Scale of "0" is refused as "a whole number from 1 to 64".
        const qint64 low = kind == ArgKind::Coordinate || kind == ArgKind::Seed ? 0 : 1;
        const qint64 high = kind == ArgKind::Level        ? LevelCount
                            : kind == ArgKind::Coordinate ? HighSize - 1
                            : kind == ArgKind::Scale      ? 64
                                                          : 4294967295LL;
        const std::optional<qint64> n = wholeNumber(text, low, high);
        if (!n) {
            throw refuse(QStringLiteral("a whole number from %1 to %2").arg(low).arg(high));
        }
        v.whole = *n;
        break;
    }
    case ArgKind::Command:
        // Help's COMMAND argument must name a command in the table.
        if (!findCommand(text)) {
            throw UsageError{QStringLiteral("Unknown command \"%1\".").arg(text)};
        }
        break;
    case ArgKind::Shell:
        if (text != QLatin1String("bash")) {
            throw refuse(QStringLiteral("\"bash\""));
        }
        break;
    case ArgKind::Folder:
        if (text.isEmpty()) {
            throw UsageError{QStringLiteral("%1 must be a folder name, not empty.").arg(name)};
        }
        break;
    case ArgKind::TileSize: {
        const std::optional<qint64> n = wholeNumber(text, 1, 1024);
        if (!n) {
            throw refuse(QStringLiteral("a whole number from 1 to 1024"));
        }
        v.whole = *n;
        break;
    }
    case ArgKind::Game:
        if (text != QLatin1String("gta3") && text != QLatin1String("vc")) {
            throw refuse(QStringLiteral("\"gta3\" or \"vc\""));
        }
        v.viceCity = text == QLatin1String("vc");
        break;
    case ArgKind::Place: {
        const QStringList words = text.split(QLatin1Char(' '));
        bool ok = words.size() == 4;
        for (int i = 0; ok && i < 4; ++i) {
            v.edges[static_cast<std::size_t>(i)] = words[i].toDouble(&ok);
            ok = ok && std::isfinite(v.edges[static_cast<std::size_t>(i)]);
        }
        if (!ok || !(v.edges[2] > v.edges[0] && v.edges[1] > v.edges[3])) {
            throw refuse(QStringLiteral("four numbers WEST NORTH EAST SOUTH with WEST below "
                                        "EAST and SOUTH below NORTH"));
        }
        break;
    }
    case ArgKind::Height: {
        // The separator is passed as '.', the form the usage text promises for HEIGHT.
        const std::optional<float> h = parseHeight(text, QLatin1Char('.'));
        if (!h) {
            throw refuse(QStringLiteral("a decimal number with '.' as the decimal separator "
                                        "that fits a 32-bit float (for example 12.5, -3, 1e2)"));
        }
        v.height = *h;
        break;
    }
    }
    return v;
}

// What the slots alone can't tell: positions within the named grid, and the arguments and
// options that exclude each other.
void checkCombination(const CommandLine& line) {
    // Runs once all slots are filled, so line.command is set and every argument is typed.
    // readValue already capped coordinates at HighSize - 1; on the low grid they must also stay
    // below LowSize. A command without a grid slot leaves grid null and size HighSize. Only
    // commands with a grid slot have coordinates, so grid->text is reached only when grid is set.
    const CliValue* grid = line.argument("high|low");
    const int size = grid && grid->grid == MapGrid::Low ? LowSize : HighSize;
    for (const CliValue& v : line.arguments) {
        if (v.kind == ArgKind::Coordinate && v.whole >= size) {
            throw UsageError{
                QStringLiteral("%1 must be a whole number from 0 to %2 on the %3 grid, not \"%4\".")
                    .arg(v.name)
                    .arg(size - 1)
                    .arg(grid->text, v.text)};
        }
    }
    const CliValue* level = line.argument("LEVEL");
    // The kind test matters because set-height and clear also have a LEVEL slot, and its whole is
    // never 0.
    if (level && level->kind == ArgKind::PaintLevel && level->whole == 0 && line.option("height")) {
        throw UsageError{QStringLiteral("--height doesn't fit LEVEL dry: dry land has no height.")};
    }
    if (line.option("both") && grid && grid->grid != MapGrid::High) {
        throw UsageError{QStringLiteral("--both only fits the high grid: it paints the 64x64 "
                                        "cell under each painted 128x128 cell.")};
    }
    // The picture's format follows the name it is written to.
    const auto refuseExtension = [](const CliValue& v, const QStringList& extensions) {
        return UsageError{QStringLiteral("%1 must end in .%2, not \"%3\".")
                              .arg(v.name, extensions.join(QStringLiteral(", .")), v.text)};
    };
    // Example: render with OUT "map.gif" is refused with the extensions renderExtensions finds.
    // radar accepts only what renderFormat maps to png: "-", or a .png name when Qt can write PNG.
    const QString command = QLatin1String(line.command->name);
    if (command == QLatin1String("render") && renderFormat(line.argument("OUT")->text).isEmpty()) {
        throw refuseExtension(*line.argument("OUT"), renderExtensions());
    }
    if (command == QLatin1String("radar") &&
        renderFormat(line.argument("OUT")->text) != QByteArrayLiteral("png")) {
        // PNG keeps the tiles left out transparent.
        throw refuseExtension(*line.argument("OUT"), {"png"});
    }
    if (command == QLatin1String("export") &&
        exportFormat(line.argument("PICTURE")->text).isEmpty()) {
        throw refuseExtension(*line.argument("PICTURE"), {"bmp", "png"});
    }
    // Standard input can be read once.
    int fromInput = 0;
    for (const auto* values : {&line.arguments, &line.options}) {
        for (const CliValue& v : *values) {
            const bool read = v.kind == ArgKind::File || v.kind == ArgKind::Picture;
            fromInput += read && v.text == QLatin1String("-") ? 1 : 0;
        }
    }
    if (fromInput > 1) {
        throw UsageError{QStringLiteral("Only one argument can be \"-\", standard input.")};
    }
    if (line.option("place") && !line.option("background")) {
        throw UsageError{QStringLiteral("--place needs --background: it places that picture.")};
    }
    if (line.option("background") && line.option("game-folder")) {
        throw UsageError{QStringLiteral("--background and --game-folder each give the picture "
                                        "under the grid: give one of them.")};
    }
}

// The command a refused line names, for the pointer to its help: the first word that names a
// command.
QString commandNamedIn(const QStringList& arguments) {
    // Stops at "--" like asksForHelp, so a word after "--" that happens to name a command is not
    // taken for one. The first match wins: in "help paint" it is help.
    for (const QString& word : arguments) {
        if (word == QLatin1String("--")) {
            break;
        }
        if (findCommand(word)) {
            return word;
        }
    }
    return {};
}

// A line asking for help is answered whatever else it holds, even arguments that would be
// refused: "-h" or "--help" before any "--".
bool asksForHelp(const QStringList& arguments) {
    // Checked before anything else is parsed, so "paint --help" shows paint's help even though
    // paint's arguments are missing. "--help=x" is not matched here; it goes on to parse, where
    // the flag refuses a value.
    for (const QString& word : arguments) {
        if (word == QLatin1String("--")) {
            return false;
        }
        if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            return true;
        }
    }
    return false;
}

// Whether a word that starts with '-' begins like a negative number ("-3", "-.5").
bool looksNumeric(const QString& word) {
    // "-3" and "-.5" count; "-x", "-." and "-e5" do not. Only the start is looked at, and
    // readValue decides whether the whole word is a number.
    return word.size() > 1 && word[0] == QLatin1Char('-') &&
           (word[1].isDigit() ||
            (word[1] == QLatin1Char('.') && word.size() > 2 && word[2].isDigit()));
}

// These are the kinds whose slot may receive a word starting with '-'. The whole-number kinds
// still refuse it through wholeNumber, but the refusal then names the argument's form instead of
// reporting an unknown option.
bool takesNumber(ArgKind kind) {
    switch (kind) {
    case ArgKind::Level:
    case ArgKind::PaintLevel:
    case ArgKind::Height:
    case ArgKind::Coordinate:
    case ArgKind::Seed:
    case ArgKind::Scale:
        return true;
    default:
        return false;
    }
}

// Also thrown when a dashed word lands in a slot that takes no number, and when such a word stands
// first.
UsageError unknownOption(const QString& word) {
    return UsageError{QStringLiteral("Unknown option \"%1\" (a name that starts with '-' goes "
                                     "after \"--\").")
                          .arg(word)};
}

CommandLine parse(const QStringList& arguments) {
    CommandLine line;
    // A help request skips every check: command is never assigned, and helpTopic is null for the
    // overview.
    if (asksForHelp(arguments)) {
        // The help of the first word naming a command, else the overview.
        const QString topic = commandNamedIn(arguments);
        line.helpTopic = topic.isEmpty() ? nullptr : findCommand(topic);
        return line;
    }
    struct Word {
        QString text;
        int index;
        bool dashed; ///< starts with '-' (but is not "-") and stands before any "--"
    };
    std::vector<Word> positional;
    bool optionsEnded = false;
    // The first pass reads options wherever they stand before "--" and keeps every other word,
    // with its index, for the slots. An option's value words are consumed here even when they
    // start with '-', so "--height -3" works.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        std::optional<QString> inlineValue;
        // In the long form, the value comes after '=' or in the next word or words. Example:
        // "--seed=5" has '=' at index 6, so the name is mid(2, 4), "seed", and the inline value is
        // "5". Names must match whole.
        if (!optionsEnded && word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            option = findOption(name.toUtf8().constData());
            if (!option) {
                throw unknownOption(word);
            }
            if (equals >= 0) {
                inlineValue = word.mid(equals + 1);
            }
        } else if (!optionsEnded && word.size() == 2 && word[0] == QLatin1Char('-')) {
            for (const OptionSpec& o : cliOptions()) {
                if (o.shortName && word[1] == QLatin1Char(o.shortName)) {
                    option = &o;
                }
            }
        }
        if (!option) {
            // A word like an option that is none is refused, unless it stands where a number
            // goes (a negative height); the slots decide that below.
            const bool dashed = !optionsEnded && word.size() > 1 && word[0] == QLatin1Char('-');
            positional.push_back({word, i, dashed});
            continue;
        }
        const QString name = QStringLiteral("--") + QLatin1String(option->longName);
        // A flag refuses a value given after '='. --version is noted so that the line is answered
        // with the version alone below.
        if (!option->valueName) {
            if (inlineValue) {
                throw UsageError{QStringLiteral("The option %1 takes no value.").arg(name)};
            }
            line.version = line.version || qstrcmp(option->longName, "version") == 0;
            line.options.push_back(CliValue{option->kind, name, QString(), i});
            continue;
        }
        int valueIndex = i;
        // A value of several words, as for --place, cannot follow '=', since the equals form gives
        // a single word.
        if (inlineValue && option->valueWords > 1) {
            throw UsageError{QStringLiteral("The option %1 takes its %2 words after a space.")
                                 .arg(name, QLatin1String(option->valueName))};
        }
        if (!inlineValue) {
            // The option needs valueWords more words after it. Example: with 5 words and --place
            // at index 0, 0 + 4 < 5, so words 1 to 4 become its value; at index 1 it fails.
            // valueIndex then points at the first value word.
            if (i + option->valueWords >= arguments.size()) {
                throw UsageError{QStringLiteral("The option %1 needs a value, %2.")
                                     .arg(word, QLatin1String(option->valueName))};
            }
            valueIndex = i + 1;
            inlineValue = arguments.mid(i + 1, option->valueWords).join(QLatin1Char(' '));
            i += option->valueWords;
        }
        // A valued option given twice is refused whatever its forms: "-o a --output=b" counts
        // twice, because both are stored as --output.
        if (line.option(option->longName)) {
            throw UsageError{QStringLiteral("The option %1 is given twice.").arg(name)};
        }
        line.options.push_back(readValue(option->kind, name, *inlineValue, valueIndex));
    }
    // Reached only after the whole line was scanned, so an unknown option anywhere still fails
    // before the version is printed.
    if (line.version) {
        // The version, and nothing else: no file is read or written.
        line.options.clear();
        return line;
    }
    if (positional.empty()) {
        throw UsageError{QStringLiteral("No command given.")};
    }
    // The command must come first among the remaining words. A dashed first word, as in "-x info",
    // reads as an unknown option rather than an unknown command.
    if (positional.front().dashed) {
        throw unknownOption(positional.front().text);
    }
    const QString& name = positional.front().text;
    const CommandSpec* const command = findCommand(name);
    if (!command) {
        throw UsageError{QStringLiteral("Unknown command \"%1\".").arg(name)};
    }
    line.command = command;
    // Options were read before the command was known, so each is checked here against the
    // command's list by its long name, with "--" stripped.
    for (const CliValue& o : line.options) {
        const bool allowed =
            std::any_of(command->options.begin(), command->options.end(),
                        [&](const char* n) { return o.name.mid(2) == QLatin1String(n); });
        if (!allowed) {
            throw UsageError{
                QStringLiteral("The option %1 does not fit the command \"%2\".").arg(o.name, name)};
        }
    }

    // Give the words to the slots: each required slot one, the optional groups in order as
    // long as words are left for a whole group, a variadic slot the rest.
    const auto wrongCount = [&] {
        // A word like an option that is no number is the likelier mistake.
        for (const Word& w : positional) {
            if (w.dashed && !looksNumeric(w.text)) {
                return unknownOption(w.text);
            }
        }
        return UsageError{QStringLiteral("Wrong number of arguments for \"%1\". It takes: %2")
                              .arg(name, commandSynopsis(*command))};
    };
    const std::vector<Word> words(positional.begin() + 1, positional.end());
    // A dashed word may go only to a number slot, where readValue judges it: "-2.5" as HEIGHT
    // passes, and "-x" as X1 is refused with the coordinate's form.
    const auto readSlot = [](const SlotSpec& slot, const Word& word) {
        if (word.dashed && !takesNumber(slot.kind)) {
            throw unknownOption(word.text);
        }
        return readValue(slot.kind, QLatin1String(slot.name), word.text, word.index);
    };
    const auto& spec = command->args;
    // extra is what is left after one word per required or variadic slot. Example for paint: five
    // words give extra 0 and no X2 Y2; seven give extra 2, which fills the group; six give extra
    // 1, too few for the group, so it stays 1 and the line is refused at the end.
    qsizetype extra = static_cast<qsizetype>(words.size());
    for (const SlotSpec& s : spec) {
        extra -= s.arity == Arity::Optional ? 0 : 1;
    }
    // There are fewer words than required slots; for example, info with no FILE gives extra 0 - 1
    // = -1.
    if (extra < 0) {
        throw wrongCount();
    }
    std::size_t next = 0;
    for (std::size_t k = 0; k < spec.size(); ++k) {
        qsizetype take = 1;
        if (spec[k].arity == Arity::Optional) {
            std::size_t groupSize = 1;
            // The group runs on while the following slots share a nonzero group, so group 0 makes
            // a group of one. A group is filled all or nothing, and k skips past it either way.
            while (spec[k].group != 0 && k + groupSize < spec.size() &&
                   spec[k + groupSize].group == spec[k].group) {
                ++groupSize;
            }
            const bool given = extra >= static_cast<qsizetype>(groupSize);
            for (std::size_t g = 0; given && g < groupSize; ++g, ++next) {
                line.arguments.push_back(readSlot(spec[k + g], words[next]));
            }
            extra -= given ? static_cast<qsizetype>(groupSize) : 0;
            k += groupSize - 1;
            continue;
        }
        // A variadic slot takes its one word plus every extra word, which leaves none for later
        // optional groups.
        if (spec[k].arity == Arity::Variadic) {
            take += extra;
            extra = 0;
        }
        // next stays below words.size(), because the words taken are the required count plus the
        // given groups plus the variadic share, and the extra >= 0 check bounds that sum.
        for (qsizetype t = 0; t < take; ++t, ++next) {
            line.arguments.push_back(readSlot(spec[k], words[next]));
        }
    }
    // Leftover words mean more words than the slots take, or an optional group only partly given.
    if (extra != 0) {
        throw wrongCount();
    }
    checkCombination(line);
    return line;
}

} // namespace

QString commandUsage(const CommandSpec& c) {
    // The usage line wraps after the 20-character prefix, and its further lines are indented by
    // that much. The help follows, then, when the command takes options, their rows in the
    // overview's 21-column layout.
    const QString usage = wrappedSynopsis(QStringLiteral("Usage: kelvarin-cli "), c);
    QString text = usage + QStringLiteral("\n\n") + QString::fromUtf8(c.help) + QLatin1Char('\n');
    if (!c.options.empty()) {
        text += QStringLiteral("\nOptions:\n");
        for (const char* name : c.options) {
            const OptionSpec& o = *findOption(name);
            text += helpRow(optionRowName(o), QString::fromUtf8(o.help), 21);
        }
    }
    return text;
}

// Returns the CommandLine or the error. On error, command is set to the first word that names a
// command, so the caller can point to that command's help. A help request or --version returns a
// CommandLine without assigning command.
std::variant<CommandLine, UsageError> parseCommandLine(const QStringList& arguments) {
    try {
        return parse(arguments);
    } catch (UsageError& e) {
        e.command = commandNamedIn(arguments);
        return e;
    }
}

} // namespace kelvarin
