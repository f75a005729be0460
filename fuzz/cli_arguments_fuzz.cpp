// Fuzz target of kelvarin-cli's argument parsing.
//
// The input is an argument list: words separated by NUL bytes, read as UTF-8. The parse must
// either refuse it or give a command line in which
// - every argument and option value is exactly a word that was given, at the position the
//   parse says, and a value option's word follows that option's own word (or is its "=" part);
// - the positional words (those that are not options, their values or the first "--") are,
//   in order, the command's name and then its arguments, so nothing was moved or dropped;
// - a LEVEL is digits only and names the level it was read as (1 to 15), or "dry" for paint
//   and fill, so no word edits a level it didn't name; a position lies in the named grid; a
//   HEIGHT is finite;
// - the file a command writes (OUT of -o, else FILE or PICTURE) is thereby a word given;
// - a name (FILE, OUT, PICTURE, COMMAND, ...) that starts with '-' and is not "-" stands after
//   "--": before it such a word is an unknown option.

#include "cli/Commands.h"

#include "FuzzCheck.h"

#include <QByteArray>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using fuzzcheck::fail;

const kelvarin::OptionSpec& specOf(const kelvarin::CliValue& v) {
    for (const kelvarin::OptionSpec& o : kelvarin::cliOptions()) {
        if (v.name == QStringLiteral("--") + QLatin1String(o.longName)) {
            return o;
        }
    }
    fail("an option that is not in the table");
}

// The option's own word: "--name", or "-s" for its short name.
bool namesOption(const QString& word, const kelvarin::OptionSpec& o) {
    return word == QStringLiteral("--") + QLatin1String(o.longName) ||
           (o.shortName && word == QStringLiteral("-%1").arg(QLatin1Char(o.shortName)));
}

// The index of the last word of an option's value: its value may take several words.
qsizetype lastValueWord(const kelvarin::CliValue& v) {
    return v.index + specOf(v).valueWords - 1;
}

// Returns the index of the option's own word.
qsizetype checkOption(const QStringList& words, const kelvarin::CliValue& v) {
    if (v.index < 0 || v.index >= words.size()) {
        fail("an option's word is out of range");
    }
    const kelvarin::OptionSpec& o = specOf(v);
    const QString& word = words[v.index];
    if (!o.valueName) {
        if (!namesOption(word, o) || !v.text.isEmpty()) {
            fail("a flag does not come from its word");
        }
        return v.index;
    }
    if (o.valueWords == 1 && word == v.name + QLatin1Char('=') + v.text) {
        return v.index;
    }
    if (lastValueWord(v) >= words.size() ||
        words.mid(v.index, o.valueWords).join(QLatin1Char(' ')) != v.text || v.index == 0 ||
        !namesOption(words[v.index - 1], o)) {
        fail("an option value is not the word given after its option");
    }
    return v.index - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList words;
    if (!bytes.isEmpty()) {
        for (const QByteArray& w : bytes.split('\0')) {
            words << QString::fromUtf8(w);
        }
    }
    const auto parsed = kelvarin::parseCommandLine(words);
    const auto* line = std::get_if<kelvarin::CommandLine>(&parsed);
    if (!line) {
        if (std::get<kelvarin::UsageError>(parsed).message.isEmpty()) {
            fail("a refusal without a message");
        }
        return 0;
    }

    // The words taken by options, their values and the first "--".
    std::vector<bool> taken(static_cast<std::size_t>(words.size()), false);
    for (const kelvarin::CliValue& o : line->options) {
        for (qsizetype i = checkOption(words, o); i <= lastValueWord(o); ++i) {
            taken[static_cast<std::size_t>(i)] = true;
        }
    }
    if (!line->command) {
        return 0; // help: nothing is read or written
    }
    qsizetype dashes = -1; // the "--" that ends the options: the first not taken as a value
    for (qsizetype i = 0; i < words.size() && dashes < 0; ++i) {
        if (!taken[static_cast<std::size_t>(i)] && words[i] == QLatin1String("--")) {
            dashes = i;
        }
    }
    QStringList positional;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!taken[static_cast<std::size_t>(i)] && i != dashes) {
            positional << words[i];
        }
    }
    if (positional.isEmpty() || positional.front() != QLatin1String(line->command->name)) {
        fail("the command is not the first positional word");
    }
    if (positional.size() != static_cast<qsizetype>(line->arguments.size()) + 1) {
        fail("positional words were dropped or added");
    }
    int previous = -1;
    for (std::size_t k = 0; k < line->arguments.size(); ++k) {
        const kelvarin::CliValue& a = line->arguments[k];
        if (a.index <= previous || a.index >= words.size() || words[a.index] != a.text ||
            positional[static_cast<qsizetype>(k) + 1] != a.text) {
            fail("an argument is not the word given at its place");
        }
        previous = a.index;
        if (a.kind == kelvarin::ArgKind::Level) {
            bool ok = false;
            const int named = a.text.toInt(&ok);
            if (!ok || a.text.startsWith(QLatin1Char('-')) || a.text.startsWith(QLatin1Char('+')) ||
                named != a.whole || named < 1 || named > 15) {
                fail("a LEVEL is not the level its word names");
            }
        }
        if (a.kind == kelvarin::ArgKind::PaintLevel &&
            !(a.text == QLatin1String("dry")
                  ? a.whole == 0
                  : a.text.toInt() == a.whole && a.whole >= 1 && a.whole <= 15 &&
                        !a.text.startsWith(QLatin1Char('-')) &&
                        !a.text.startsWith(QLatin1Char('+')))) {
            fail("a paint LEVEL is not the level its word names");
        }
        if (a.kind == kelvarin::ArgKind::Coordinate) {
            const kelvarin::CliValue* grid = line->argument("high|low");
            const int size = grid && grid->grid == kelvarin::MapGrid::Low ? 64 : 128;
            if (a.whole < 0 || a.whole >= size || a.text.toInt() != a.whole) {
                fail("a position is outside its grid or not the one its word names");
            }
        }
        if (a.kind == kelvarin::ArgKind::Height && !std::isfinite(a.height)) {
            fail("a HEIGHT is not finite");
        }
        if ((a.kind == kelvarin::ArgKind::File || a.kind == kelvarin::ArgKind::Out ||
             a.kind == kelvarin::ArgKind::Picture) &&
            a.text.isEmpty()) {
            fail("an empty file name");
        }
        const bool number =
            a.kind == kelvarin::ArgKind::Level || a.kind == kelvarin::ArgKind::PaintLevel ||
            a.kind == kelvarin::ArgKind::Height || a.kind == kelvarin::ArgKind::Coordinate ||
            a.kind == kelvarin::ArgKind::Seed || a.kind == kelvarin::ArgKind::Scale;
        if (!number && a.text.size() > 1 && a.text.startsWith(QLatin1Char('-')) &&
            (dashes < 0 || a.index < dashes)) {
            fail("a word like an option was taken as a name before \"--\"");
        }
    }
    return 0;
}
