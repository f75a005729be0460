#include "cli/Commands.h"

#include "cli/HeadlessWindow.h"
#include "document/Error.h"
#include "document/HeightText.h"
#include "document/WaterFile.h"
#include "images/MapImages.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <bit>
#include <memory>

namespace kelvarin {

namespace {

const char* const usageIntro = R"(Usage: kelvarin-cli COMMAND ARGUMENTS...

Batch work on water map files (waterpro.dat), with the editor's own operations.
LEVEL is 1 to 15, as the editor's level list shows it. HEIGHT is a decimal number with '.'
as the decimal separator (for example 12.5, -3, 1e2). Every command that changes a map
saves it as the editor's Save does (packing the levels first) to OUT, or back to FILE when
-o is not given. Nothing is written when a command fails. A word after "--" is never an
option.

Commands:
)";

const char* const usageEnd = R"(
Exit status: 0 on success, 1 when an operation fails (the message goes to standard error),
2 for wrong arguments.
)";

const SlotSpec fileSlot{ArgKind::File, "FILE"};
const SlotSpec gridSlot{ArgKind::Grid, "high|low"};
const SlotSpec levelSlot{ArgKind::Level, "LEVEL"};

} // namespace

const std::vector<CommandSpec>& cliCommands() {
    static const std::vector<CommandSpec> commands = {
        {"new", {{ArgKind::Out, "OUT"}}, {}, "Start an empty map and save it to OUT."},
        {"info",
         {fileSlot},
         {"json"},
         "Open FILE and print its levels as the editor shows\n"
         "them: height, cells in each grid, dry cells."},
        {"pack", {fileSlot}, {"output"}, "Open FILE and save it (which packs the levels)."},
        {"set-height",
         {fileSlot, levelSlot, {ArgKind::Height, "HEIGHT"}},
         {"output"},
         "Give LEVEL the height HEIGHT, then save."},
        {"clear", {fileSlot, levelSlot}, {"output"}, "Make every cell of LEVEL dry, then save."},
        {"derive",
         {fileSlot},
         {"output"},
         "Derive the 64x64 grid from the 128x128 grid, then save."},
        {"export",
         {fileSlot, gridSlot, {ArgKind::Picture, "PICTURE"}},
         {},
         "Write the 128x128 (high) or 64x64 (low) grid as a 4-bit\nBMP picture."},
        {"import",
         {fileSlot, gridSlot, {ArgKind::Picture, "PICTURE"}},
         {"seed", "output"},
         "Replace the grid from a BMP picture: each level colour\n"
         "becomes a new level with a provisional height from 1.0\n"
         "to 1.999 (--seed N makes them repeatable), then save."},
    };
    return commands;
}

const std::vector<OptionSpec>& cliOptions() {
    static const std::vector<OptionSpec> options = {
        {"output", 'o', "OUT", ArgKind::Out, "Save to OUT instead of FILE."},
        {"json", 0, nullptr, ArgKind::File, "(info) Print one JSON object instead of a table."},
        {"seed", 0, "N", ArgKind::Seed,
         "(import) Seed the random heights with the whole number N."},
        {"help", 'h', nullptr, ArgKind::File, "Show this help."},
    };
    return options;
}

const CliValue* CommandLine::argument(const char* slotName) const {
    for (const CliValue& v : arguments) {
        if (v.name == QLatin1String(slotName)) {
            return &v;
        }
    }
    return nullptr;
}

const CliValue* CommandLine::option(const char* longName) const {
    const QString name = QStringLiteral("--") + QLatin1String(longName);
    for (const CliValue& v : options) {
        if (v.name == name) {
            return &v;
        }
    }
    return nullptr;
}

namespace {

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

// Left column then the help, whose further lines are indented to the help column; a left
// column too wide for it puts the help on the next line.
QString helpRow(const QString& left, const char* help, int column) {
    const QString indent(column, QLatin1Char(' '));
    QString row = QStringLiteral("  ") + left;
    if (row.size() < column) {
        row += QString(column - row.size(), QLatin1Char(' '));
    } else {
        row += QLatin1Char('\n') + indent;
    }
    row += QString::fromUtf8(help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    return row + QLatin1Char('\n');
}

QString usageText() {
    QString text = QLatin1String(usageIntro);
    for (const CommandSpec& c : cliCommands()) {
        text += helpRow(commandSynopsis(c), c.help, 40);
    }
    text += QStringLiteral("\nOptions:\n");
    for (const OptionSpec& o : cliOptions()) {
        QString left = QStringLiteral("--") + QLatin1String(o.longName);
        if (o.shortName) {
            left = QStringLiteral("-%1, ").arg(QLatin1Char(o.shortName)) + left;
        }
        if (o.valueName) {
            left += QLatin1Char(' ') + QLatin1String(o.valueName);
        }
        text += helpRow(left, o.help, 21);
    }
    return text + QLatin1String(usageEnd);
}

bool allDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// A whole number from `low` to `high` written with digits only (no sign, no spaces).
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    if (!allDigits(text)) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value < static_cast<qulonglong>(low) || value > static_cast<qulonglong>(high)) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

// Reads one word as its kind; a word of the wrong form is a usage error naming the argument
// and the form it takes.
CliValue readValue(ArgKind kind, const QString& name, const QString& text, int index) {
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
            v.grid = Grid::High;
        } else if (text == QLatin1String("low")) {
            v.grid = Grid::Low;
        } else {
            throw UsageError{
                QStringLiteral("The grid must be \"high\" or \"low\", not \"%1\".").arg(text)};
        }
        break;
    case ArgKind::Level:
    case ArgKind::Coordinate:
    case ArgKind::Seed: {
        const qint64 low = kind == ArgKind::Level ? 1 : 0;
        const qint64 high = kind == ArgKind::Level        ? LevelCount
                            : kind == ArgKind::Coordinate ? 127
                                                          : 4294967295LL;
        const std::optional<qint64> n = wholeNumber(text, low, high);
        if (!n) {
            throw refuse(QStringLiteral("a whole number from %1 to %2").arg(low).arg(high));
        }
        v.whole = *n;
        break;
    }
    case ArgKind::Height: {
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

CommandLine parse(const QStringList& arguments) {
    CommandLine line;
    struct Word {
        QString text;
        int index;
    };
    std::vector<Word> positional;
    bool help = false;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        std::optional<QString> inlineValue;
        if (!optionsEnded && word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            option = findOption(name.toUtf8().constData());
            if (!option) {
                throw UsageError{QStringLiteral("Unknown option \"%1\".").arg(word)};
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
            positional.push_back({word, i});
            continue;
        }
        const QString name = QStringLiteral("--") + QLatin1String(option->longName);
        if (!option->valueName) {
            if (inlineValue) {
                throw UsageError{QStringLiteral("The option %1 takes no value.").arg(name)};
            }
            help = help || qstrcmp(option->longName, "help") == 0;
            line.options.push_back(CliValue{option->kind, name, QString(), i});
            continue;
        }
        int valueIndex = i;
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                throw UsageError{QStringLiteral("The option %1 needs a value, %2.")
                                     .arg(word, QLatin1String(option->valueName))};
            }
            valueIndex = ++i;
            inlineValue = arguments[i];
        }
        if (line.option(option->longName)) {
            throw UsageError{QStringLiteral("The option %1 is given twice.").arg(name)};
        }
        line.options.push_back(readValue(option->kind, name, *inlineValue, valueIndex));
    }
    if (help) {
        line.options.clear();
        return line;
    }
    if (positional.empty()) {
        throw UsageError{QStringLiteral("No command given.")};
    }
    const QString& name = positional.front().text;
    const auto& commands = cliCommands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const auto& c) { return name == QLatin1String(c.name); });
    if (command == commands.end()) {
        throw UsageError{QStringLiteral("Unknown command \"%1\".").arg(name)};
    }
    line.command = &*command;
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
        return UsageError{QStringLiteral("Wrong number of arguments for \"%1\". It takes: %2")
                              .arg(name, commandSynopsis(*command))};
    };
    const std::vector<Word> words(positional.begin() + 1, positional.end());
    const auto& spec = command->args;
    qsizetype extra = static_cast<qsizetype>(words.size());
    for (const SlotSpec& s : spec) {
        extra -= s.arity == Arity::Optional ? 0 : 1;
    }
    if (extra < 0) {
        throw wrongCount();
    }
    std::size_t next = 0;
    for (std::size_t k = 0; k < spec.size(); ++k) {
        qsizetype take = 1;
        if (spec[k].arity == Arity::Optional) {
            std::size_t groupSize = 1;
            while (spec[k].group != 0 && k + groupSize < spec.size() &&
                   spec[k + groupSize].group == spec[k].group) {
                ++groupSize;
            }
            const bool given = extra >= static_cast<qsizetype>(groupSize);
            for (std::size_t g = 0; given && g < groupSize; ++g, ++next) {
                line.arguments.push_back(readValue(spec[k + g].kind,
                                                   QLatin1String(spec[k + g].name),
                                                   words[next].text, words[next].index));
            }
            extra -= given ? static_cast<qsizetype>(groupSize) : 0;
            k += groupSize - 1;
            continue;
        }
        if (spec[k].arity == Arity::Variadic) {
            take += extra;
            extra = 0;
        }
        for (qsizetype t = 0; t < take; ++t, ++next) {
            line.arguments.push_back(readValue(spec[k].kind, QLatin1String(spec[k].name),
                                               words[next].text, words[next].index));
        }
    }
    if (extra != 0) {
        throw wrongCount();
    }
    return line;
}

QString hexBits(float value) {
    return QStringLiteral("%1")
        .arg(std::bit_cast<quint32>(value), 8, 16, QLatin1Char('0'))
        .toUpper();
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

int cellsHolding(const auto& grid, int code) {
    return static_cast<int>(std::count(grid.begin(), grid.end(), static_cast<std::uint8_t>(code)));
}

int cellsFrom(const auto& grid, int first, int last) {
    return static_cast<int>(std::count_if(grid.begin(), grid.end(),
                                          [=](std::uint8_t c) { return c >= first && c <= last; }));
}

void printInfo(const WaterMap& map, bool json, QTextStream& out) {
    const int dryHigh = cellsFrom(map.HighRes, 15, 255);
    const int dryLow = cellsFrom(map.LowRes, 15, 255);
    const int keptHigh = cellsFrom(map.HighRes, 15, 47);
    const int keptLow = cellsFrom(map.LowRes, 15, 47);
    if (json) {
        QJsonArray levels;
        for (int k = 0; k < LevelCount; ++k) {
            QJsonObject level;
            level[QStringLiteral("level")] = k + 1;
            level[QStringLiteral("height")] =
                formatHeight(map.Levels[k], HeightPattern::Field, QLatin1Char('.'));
            level[QStringLiteral("bits")] = hexBits(map.Levels[k]);
            level[QStringLiteral("used")] = map.IsLevelUsed(static_cast<std::uint8_t>(k));
            level[QStringLiteral("cellsHigh")] = cellsHolding(map.HighRes, k);
            level[QStringLiteral("cellsLow")] = cellsHolding(map.LowRes, k);
            levels.append(level);
        }
        QJsonObject root;
        root[QStringLiteral("file")] = map.FileName;
        root[QStringLiteral("levels")] = levels;
        root[QStringLiteral("dryHigh")] = dryHigh;
        root[QStringLiteral("dryLow")] = dryLow;
        root[QStringLiteral("keptHigh")] = keptHigh;
        root[QStringLiteral("keptLow")] = keptLow;
        out << QJsonDocument(root).toJson(QJsonDocument::Indented);
        return;
    }
    out << "File: " << map.FileName << "\n\n";
    out << "Level  Height          Bits      128x128 cells  64x64 cells\n";
    for (int k = 0; k < LevelCount; ++k) {
        const bool used = map.IsLevelUsed(static_cast<std::uint8_t>(k));
        const QString height =
            used ? formatHeight(map.Levels[k], HeightPattern::Field, QLatin1Char('.'))
                 : QStringLiteral("(not used)");
        out << QStringLiteral("%1     %2  %3  %4  %5\n")
                   .arg(formatLevelNumber(k + 1))
                   .arg(height, -14)
                   .arg(hexBits(map.Levels[k]))
                   .arg(cellsHolding(map.HighRes, k), 13)
                   .arg(cellsHolding(map.LowRes, k), 11);
    }
    out << QStringLiteral("\nDry cells: %1 of 16384 in 128x128, %2 of 4096 in 64x64\n")
               .arg(dryHigh)
               .arg(dryLow);
    if (keptHigh + keptLow > 0) {
        out << QStringLiteral("Cells beyond the 15 levels (dry in the editor, water in the game, "
                              "kept on save): %1 in 128x128, %2 in 64x64\n")
                   .arg(keptHigh)
                   .arg(keptLow);
    }
}

int run(const CommandLine& line, QTextStream& out, QTextStream& err) {
    if (!line.command) {
        out << usageText();
        return CliOk;
    }
    const QString command = QLatin1String(line.command->name);
    const CliValue* output = line.option("output");
    const CliValue* seed = line.option("seed");
    const CliValue* level = line.argument("LEVEL");
    const CliValue* grid = line.argument("high|low");
    const QString first = line.arguments.front().text;

    // The map is large for the stack of a small tool; it lives on the heap here.
    const auto map = std::make_unique<WaterMap>();
    HeadlessWindow window(*map, err);
    auto saveTo = [&](const QString& defaultPath) {
        map->FileName = absolute(output ? output->text : defaultPath);
        SaveWaterFile(*map, window);
    };

    if (command == QLatin1String("new")) {
        map->NewMap(window);
        saveTo(first);
        return CliOk;
    }

    OpenWaterFileAt(*map, window, first);
    if (command == QLatin1String("info")) {
        printInfo(*map, line.option("json") != nullptr, out);
        return CliOk;
    }
    if (command == QLatin1String("set-height")) {
        map->SetLevelHeight(static_cast<int>(level->whole) - 1, line.argument("HEIGHT")->height);
    } else if (command == QLatin1String("clear")) {
        map->ClearLevel(static_cast<int>(level->whole) - 1, window);
    } else if (command == QLatin1String("derive")) {
        map->DeriveLowRes(window);
    } else if (command == QLatin1String("export")) {
        window.picturePath = absolute(line.argument("PICTURE")->text);
        (grid->grid == Grid::High ? ExportHighResImage : ExportLowResImage)(*map, window);
        return CliOk;
    } else if (command == QLatin1String("import")) {
        window.picturePath = absolute(line.argument("PICTURE")->text);
        QRandomGenerator random = seed ? QRandomGenerator(static_cast<quint32>(seed->whole))
                                       : QRandomGenerator::securelySeeded();
        (grid->grid == Grid::High ? ImportHighResImage : ImportLowResImage)(*map, window, random);
    }
    saveTo(first);
    return CliOk;
}

} // namespace

std::variant<CommandLine, UsageError> parseCommandLine(const QStringList& arguments) {
    try {
        return parse(arguments);
    } catch (const UsageError& e) {
        return e;
    }
}

QString cliUsage() {
    return usageText();
}

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // Everything the command needs is read and checked before any file is touched.
    const auto parsed = parseCommandLine(arguments);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        err << "kelvarin-cli: " << usage->message << "\n\n" << usageText();
        err.flush();
        return CliUsage;
    }
    try {
        return run(std::get<CommandLine>(parsed), out, err);
    } catch (const Error& e) {
        err << e.message() << Qt::endl;
        return CliFailed;
    }
}

int runCli(const QList<QByteArray>& rawArguments, QTextStream& out, QTextStream& err) {
    QStringList arguments;
    for (const QByteArray& raw : rawArguments) {
        const QString text = QString::fromLocal8Bit(raw);
        if (text.toLocal8Bit() != raw) {
            err << QStringLiteral("kelvarin-cli: The name \"%1\" can't be used: its bytes are not "
                                  "valid text in this system's encoding, so no file could be "
                                  "read or written under exactly that name.")
                       .arg(text)
                << Qt::endl;
            return CliFailed;
        }
        arguments << text;
    }
    return runCli(arguments, out, err);
}

} // namespace kelvarin
