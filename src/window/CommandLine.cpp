/*
 * Turns the command line into a StartRequest: --help and --version get their text before any
 * window, and read() either names one file to open or gives an Error to show. Both build the same
 * parser through configure(). read() first refuses any unknown option word on its own, then counts
 * positional arguments. Where raw argument bytes are given, it also checks that the file name
 * survives the round trip through the system encoding.
 */
#include "window/CommandLine.h"

#include "files/SafeSave.h"

#include <QCommandLineParser>

namespace kelvarin {

namespace {

// The --help text, printed as it stands; it has to list the same options that configure() adds.
const char* const usage = R"(Usage: kelvarin [OPTION]... [--] [FILE]

GTA3 & VC Kelvarin, the editor of the water map file (waterpro.dat) of GTA3 and Vice City.
Opens FILE at start as File > Open would (a game's folder as File > Open game folder). A
FILE whose name starts with '-' goes after "--".

Options:
  -h, --help     Print this help and exit.
  -v, --version  Print the version and exit.

Qt's own options (such as -platform or -style) are taken as Qt documents them.
)";

// The editor's options, and "--" as their end, for QCommandLineParser.
void configure(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("version")}));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the file to open"),
                                 QStringLiteral("[FILE]"));
}

// The first word before "--" that looks like an option but is none of the editor's.
std::optional<QString> unknownOption(const QStringList& arguments) {
    for (const QString& word : arguments.mid(1)) {
        if (word == QLatin1String("--")) {
            break;
        }
        // A word of one character or one not starting with '-', such as "-" or "map.dat", is not
        // an option and is left to the parser.
        if (word.size() < 2 || !word.startsWith(QLatin1Char('-'))) {
            continue;
        }
        // A fresh parser for this one word, so a failed parse names exactly that word: "--verbose"
        // fails and is returned, while "-h" parses.
        QCommandLineParser alone;
        configure(alone);
        if (!alone.parse({QStringLiteral("kelvarin"), word})) {
            return word;
        }
    }
    return std::nullopt;
}

// The index in `arguments` of the one positional argument: the first word, after the program's
// name, that is neither an option before "--" nor the first "--".
qsizetype fileIndex(const QStringList& arguments) {
    bool optionsEnded = false;
    // For kelvarin, --, -x.dat the first "--" sets optionsEnded and index 2 is returned; a second
    // "--" would itself be taken as the file.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (optionsEnded || word.size() < 2 || !word.startsWith(QLatin1Char('-'))) {
            return i;
        }
    }
    // -1 when every word is an option or the first "--".
    return -1;
}

} // namespace

StartRequest StartRequest::read(const QStringList& arguments, const QByteArrayList& encoded) {
    if (const std::optional<QString> option = unknownOption(arguments)) {
        return {std::nullopt,
                Error(QStringLiteral("Unknown option \"%1\": the editor takes only --help, "
                                     "--version and the name of a water file to open (after "
                                     "\"--\" when it starts with '-')")
                          .arg(*option))};
    }
    QCommandLineParser parser;
    configure(parser);
    // The parse result is not checked here; unknown options were already refused above.
    parser.parse(arguments);
    const QStringList given = parser.positionalArguments();
    if (given.isEmpty()) {
        return {};
    }
    // For the words a.dat and b.dat the message reads: names 2: "a.dat", "b.dat".
    if (given.size() > 1) {
        return {std::nullopt,
                Error(QStringLiteral("The editor opens one file at a time, and the command line "
                                     "names %1: \"%2\".")
                          .arg(given.size())
                          .arg(given.join(QStringLiteral("\", \""))))};
    }
    const QString& name = given.constFirst();
    const qsizetype index = fileIndex(arguments);
    // The raw bytes are taken at the file word's index in the arguments, which lines up only when
    // both lists have the same length; an empty `encoded`, as on Windows, skips the check. A name
    // that exactFileName rebuilds from its bytes differently from the decoded text is refused.
    if (encoded.size() == arguments.size() && index > 0 &&
        exactFileName(encoded.at(index)) != name) {
        return {std::nullopt,
                Error::cannotOpen(name, QStringLiteral("Its name is not valid in the system's "
                                                       "character encoding; rename the file."))};
    }
    return {name, std::nullopt};
}

std::optional<QString> StartRequest::answerBeforeWindow(const QStringList& arguments,
                                                        const QString& version) {
    QCommandLineParser parser;
    configure(parser);
    parser.parse(arguments); // other words don't matter here; read() judges them
    // When both are given, --help is answered and --version is ignored.
    if (parser.isSet(QStringLiteral("help"))) {
        return QString::fromUtf8(usage);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        return QStringLiteral("kelvarin %1\n").arg(version);
    }
    return std::nullopt;
}

QByteArrayList StartRequest::argumentBytes(int argc, const char* const* argv) {
    QByteArrayList bytes;
#ifndef Q_OS_WIN
    // main passes argc and argv after QApplication removed its own options, so these indexes match
    // those of QCoreApplication::arguments().
    for (int i = 0; i < argc; ++i) {
        bytes << QByteArray(argv[i]);
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    return bytes;
}

} // namespace kelvarin
