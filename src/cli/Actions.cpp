// What each kelvarin-cli command does, once its command line has been read and checked.
#include "cli/Commands.h"
#include "cli/Session.h"

#include "document/HeightJson.h"
#include "document/HeightText.h"
#include "document/NoWindow.h"
#include "document/Painting.h"
#include "document/WaterCheck.h"
#include "document/WaterDiff.h"
#include "document/WaterFile.h"
#include "files/Error.h"
#include "files/SafeSave.h"
#include "games/GameFolder.h"
#include "images/BmpReader.h"
#include "images/BmpWriter.h"
#include "images/MapImages.h"
#include "images/MapPicture.h"
#include "images/PngPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <memory>
#include <new>
#include <numeric>

namespace kelvarin {

namespace {

const QString standardInput = QStringLiteral("standard input");
const QString standardOutput = QStringLiteral("standard output");

bool isStream(const QString& word) {
    return word == QLatin1String("-");
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

/// A file as messages and reports name it: as the command line does, "-" as the stream.
QString inputName(const QString& word) {
    return isStream(word) ? standardInput : word;
}
QString outputName(const QString& word) {
    return isStream(word) ? standardOutput : word;
}

/// A failed operation and the file it was reading or writing, named as inputName or
/// outputName do.
struct FileFailure {
    QString file;
    Error error;
};

/// Runs `step` on behalf of `file`: an Error it throws becomes a FileFailure naming the file.
template <typename F> auto onFile(const QString& file, F&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const Error& e) {
        throw FileFailure{file, e};
    }
}

/// "kelvarin-cli: out.bmp: Stream write error (No space left on device)": the editor's message,
/// after the file's name when the message doesn't hold it, and the system's reason when the
/// message doesn't give it.
QString failureText(const FileFailure& f) {
    const QString& message = f.error.message();
    QString text = QStringLiteral("kelvarin-cli: ");
    if (!f.file.isEmpty() && !message.contains(f.file) && !message.contains(absolute(f.file))) {
        text += f.file + QStringLiteral(": ");
    }
    text += message;
    if (!f.error.reason().isEmpty() && !message.contains(f.error.reason())) {
        text += QStringLiteral(" (") + f.error.reason() + QLatin1Char(')');
    }
    return text;
}

/// How many cells of a grid hold each code, counted in one pass.
struct CodeCounts {
    std::array<int, 256> cells{};

    explicit CodeCounts(const auto& grid) {
        for (const std::uint8_t code : grid) {
            ++cells[code];
        }
    }
    int holding(int code) const { return cells[static_cast<std::size_t>(code)]; }
    int from(int first, int last) const {
        return std::accumulate(cells.begin() + first, cells.begin() + last + 1, 0);
    }
};

void printInfo(const WaterMap& map, bool json, QTextStream& out) {
    const CodeCounts high(map.HighRes);
    const CodeCounts low(map.LowRes);
    const int dryHigh = high.from(15, 255);
    const int dryLow = low.from(15, 255);
    const int keptHigh = high.from(15, 47);
    const int keptLow = low.from(15, 47);
    if (json) {
        QJsonArray levels;
        for (int k = 0; k < LevelCount; ++k) {
            QJsonObject level;
            level[QStringLiteral("level")] = k + 1;
            level[QStringLiteral("height")] =
                formatHeight(map.Levels[k], HeightPattern::Field, QLatin1Char('.'));
            level[QStringLiteral("value")] = heightJsonValue(map.Levels[k]);
            level[QStringLiteral("bits")] = heightBitsText(map.Levels[k]);
            level[QStringLiteral("used")] = high.holding(k) + low.holding(k) > 0;
            level[QStringLiteral("cellsHigh")] = high.holding(k);
            level[QStringLiteral("cellsLow")] = low.holding(k);
            levels.append(level);
        }
        QJsonObject root;
        root[QStringLiteral("version")] = cliVersion();
        root[QStringLiteral("file")] = map.FileName;
        root[QStringLiteral("levels")] = levels;
        root[QStringLiteral("dryHigh")] = dryHigh;
        root[QStringLiteral("dryLow")] = dryLow;
        root[QStringLiteral("keptHigh")] = keptHigh;
        root[QStringLiteral("keptLow")] = keptLow;
        out << QJsonDocument(root).toJson(QJsonDocument::Compact) << '\n';
        return;
    }
    out << "File: " << map.FileName << "\n\n";
    out << "Level  Height          Bits      128x128 cells  64x64 cells\n";
    for (int k = 0; k < LevelCount; ++k) {
        const bool used = high.holding(k) + low.holding(k) > 0;
        const QString height =
            used ? formatHeight(map.Levels[k], HeightPattern::Field, QLatin1Char('.'))
                 : QStringLiteral("(not used)");
        out << QStringLiteral("%1     %2  %3  %4  %5\n")
                   .arg(formatLevelNumber(k + 1))
                   .arg(height, -14)
                   .arg(heightBitsText(map.Levels[k]))
                   .arg(high.holding(k), 13)
                   .arg(low.holding(k), 11);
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

/// The message for a game folder that isn't there.
QString gameFolderMissing(const QString& word) {
    return QStringLiteral("The folder \"%1\" does not exist").arg(QDir::toNativeSeparators(word));
}

/// The file of a picture in `format` ("png", "jpg", ...), in memory.
QByteArray encodePicture(const QImage& picture, const QByteArray& format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture)) {
        throw Error(QStringLiteral("Cannot write the %1 picture: %2")
                        .arg(QString::fromLatin1(format.toUpper()), writer.errorString()));
    }
    return bytes;
}

/// The window operations for the command line: dialogs answer with the paths given as
/// arguments, the save question answers Yes, messages go to the error stream (after
/// "kelvarin-cli: "), and the pictures are drawn with the editor's renderer so that exports
/// write what the editor would.
void showOnCommandLine(NoWindow& window, const WaterMap& map, QTextStream& messages) {
    window.drawPicture = [&map](bool highRes) {
        if (!map.MapLoaded) {
            return QImage();
        }
        return highRes ? renderHighRes(map) : renderLowRes(map);
    };
    window.takeMessage = [&messages](const QString& text) {
        messages << "kelvarin-cli: " << text << Qt::endl;
    };
}

/// Whether the command writes the bytes of a map or picture to standard output: an OUT or
/// PICTURE of "-", or a changed map read from standard input without -o.
bool writesBytesToStandardOutput(const CommandLine& line) {
    for (const auto* values : {&line.arguments, &line.options}) {
        for (const CliValue& v : *values) {
            if (v.kind == ArgKind::Out && isStream(v.text)) {
                return true;
            }
        }
    }
    const bool saves = std::any_of(line.command->options.begin(), line.command->options.end(),
                                   [](const char* o) { return qstrcmp(o, "output") == 0; });
    const CliValue* file = line.argument("FILE");
    return saves && !line.option("output") && file && isStream(file->text);
}

} // namespace

Session::Session(const CommandLine& line, QTextStream& out, QTextStream& err, const CliPipes& pipes)
    : line_(line), out_(out), err_(err), pipes_(pipes), map_(std::make_unique<WaterMap>()) {
    showOnCommandLine(window_, *map_, err);
}

Session::~Session() = default;

QString Session::argument(const char* slot) const {
    return line_.argument(slot)->text;
}

bool Session::given(const char* option) const {
    return line_.option(option) != nullptr;
}

MapGrid Session::grid() const {
    return line_.argument("high|low")->grid;
}

// The start of a water file, or of standard input for "-": its layout and one byte more, to
// know whether it goes on. Failures name the file.
BoundedRead Session::readWater(const QString& word) {
    return onFile(inputName(word), [&] {
        return isStream(word) ? readBounded(input(), WaterFileSize)
                              : readBoundedFile(absolute(word), WaterFileSize);
    });
}

// The whole of a picture file, or of standard input for "-", up to the picture limit.
QByteArray Session::readPicture(const QString& word) {
    return onFile(inputName(word), [&] {
        return isStream(word) ? readPictureBytes(input()) : readPictureFile(absolute(word));
    });
}

QIODevice& Session::input() const {
    if (!pipes_.input) {
        throw Error(QStringLiteral("Cannot read standard input here."));
    }
    return *pipes_.input;
}

// Writes a whole file safely, or the bytes to standard output for "-".
void Session::writeBytes(const QString& word, const QByteArray& bytes) {
    onFile(outputName(word), [&] {
        if (!isStream(word)) {
            saveFileSafely(absolute(word), bytes);
            return;
        }
        out_.flush();
        QIODevice* output = pipes_.output;
        if (!output) {
            throw Error(QStringLiteral("Cannot write standard output here."));
        }
        const bool written = output->write(bytes) == bytes.size();
        auto* file = qobject_cast<QFileDevice*>(output);
        if (!written || (file && !file->flush())) {
            throw Error(QStringLiteral("Stream write error")).withReason(output->errorString());
        }
    });
}

void Session::openMap(const QString& word) {
    if (isStream(word)) {
        const QByteArray bytes = readWater(word).bytes;
        onFile(standardInput, [&] { OpenWaterFileBytes(*map_, window_, bytes, standardInput); });
    } else {
        onFile(word, [&] { OpenWaterFileAt(*map_, window_, word); });
    }
}

// Saves as Save does to OUT, or back to FILE; a map from standard input goes to standard
// output unless -o says otherwise. A save back to FILE (also by -o naming FILE) first keeps
// FILE's original bytes in FILE.orig, unless --no-backup.
void Session::saveMap() {
    const CliValue* output = line_.option("output");
    const QString& file = line_.arguments.front().text;
    const QString target = output ? output->text : file;
    if (isStream(target)) {
        writeBytes(target, packedWaterBytes(*map_, window_));
        return;
    }
    map_->FileName = absolute(target);
    const bool backToFile = line_.arguments.front().kind == ArgKind::File && !isStream(file) &&
                            QFileInfo(absolute(file)) == QFileInfo(map_->FileName);
    const OriginalCopy original =
        backToFile && !given("no-backup") ? OriginalCopy::Keep : OriginalCopy::None;
    onFile(target, [&] { SaveWaterFile(*map_, window_, original); });
}

// Runs `handle` on each FILE in turn; a failure is reported and the next file handled. Returns
// the worst exit of them.
CliExit Session::forEachFile(const std::function<CliExit(const QString&)>& handle) {
    CliExit worst = CliOk;
    for (const CliValue& v : line_.arguments) {
        CliExit exit = CliOk;
        try {
            exit = handle(v.text);
        } catch (const FileFailure& f) {
            out_.flush();
            err_ << failureText(f) << Qt::endl;
            exit = CliFailed;
        }
        worst = worstExit(worst, exit);
    }
    return worst;
}

CliExit Session::paint() {
    openMap(argument("FILE"));
    const CliValue* level = line_.argument("LEVEL");
    if (const CliValue* height = line_.option("height")) {
        map_->SetLevelHeight(static_cast<int>(level->whole) - 1, height->height);
    }
    const PaintTarget target{
        grid(), level->whole == 0 ? NoWater : static_cast<std::uint8_t>(level->whole - 1),
        given("both")};
    const auto at = [&](const char* x, const char* y) {
        return QPoint(static_cast<int>(line_.argument(x)->whole),
                      static_cast<int>(line_.argument(y)->whole));
    };
    if (line_.command->name == QLatin1String("fill")) {
        fillRegion(*map_, target, at("X", "Y"));
    } else {
        const QPoint first = at("X1", "Y1");
        paintRectangle(*map_, target, first, line_.argument("X2") ? at("X2", "Y2") : first);
    }
    saveMap();
    return CliOk;
}

CliExit Session::render() {
    openMap(argument("FILE"));
    PictureStyle style;
    if (const CliValue* scale = line_.option("scale")) {
        style.scale = static_cast<int>(scale->whole);
    }
    style.gridLines = given("grid");
    if (const CliValue* background = line_.option("background")) {
        const QString& word = background->text;
        const QByteArray bytes = readPicture(word);
        style.background = onFile(inputName(word), [&] {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            // No more pixels than the picture drawn has (a cell and its line each).
            const int side = gridSize(grid()) * (style.scale + 1);
            const QString name = isStream(word) ? standardInput : absolute(word);
            limitBackgroundPicture(reader, QSize(side, side), name);
            const QImage picture = reader.read();
            if (picture.isNull()) {
                // As every other file it can't read, the command names it in its own words.
                throw Error::cannotOpen(name, reader.errorString());
            }
            return picture;
        });
    }
    std::optional<WorldPlacement> placement;
    if (const CliValue* place = line_.option("place")) {
        const auto& e = place->edges;
        placement = WorldPlacement{{e[0], e[1], e[2], e[3]}};
    }
    std::optional<GameFolder> folder;
    if (const CliValue* folderOption = line_.option("game-folder")) {
        folder.emplace(folderOption->text);
        if (!folder->exists()) {
            throw FileFailure{folderOption->text, Error(gameFolderMissing(folderOption->text))};
        }
    }
    const GameKind found = folder ? folder->game() : GameKind::Unknown;
    const CliValue* game = line_.option("game");
    const Game world = game ? (game->viceCity ? Game::ViceCity : Game::Gta3)
                            : (found == GameKind::ViceCity ? Game::ViceCity : Game::Gta3);
    if (folder) {
        const RadarMosaic radar = folder->readRadar(
            world == Game::ViceCity ? GameKind::ViceCity : GameKind::Gta3, DefaultRadarTileSize);
        for (const QString& warning : radar.warnings) {
            err_ << "kelvarin-cli: " << warning << '\n';
        }
        style.background = radar.image;
        placement = WorldPlacement{radarPlace()};
    }
    if (placement) {
        placement->game = world;
    }
    const QImage map = renderGrid(*map_, grid());
    const QString out = argument("OUT");
    writeBytes(out, onFile(outputName(out), [&] {
                   return encodePicture(styledMapPicture(map, style, placement), renderFormat(out));
               }));
    return CliOk;
}

CliExit Session::radar() {
    const QString word = argument("FOLDER");
    const GameFolder folder(word);
    if (!folder.exists()) {
        throw FileFailure{word, Error(gameFolderMissing(word))};
    }
    const int tile =
        line_.option("tile") ? static_cast<int>(line_.option("tile")->whole) : DefaultRadarTileSize;
    const RadarMosaic radar = folder.readRadar(tile);
    for (const QString& warning : radar.warnings) {
        err_ << "kelvarin-cli: " << warning << '\n';
    }
    if (radar.tilesDrawn == 0) {
        return CliFailed;
    }
    const QString out = argument("OUT");
    writeBytes(out, onFile(outputName(out), [&] { return encodePicture(radar.image, "png"); }));
    return CliOk;
}

CliExit Session::exportPicture() {
    openMap(argument("FILE"));
    const QString picture = argument("PICTURE");
    const bool png = exportFormat(picture) == "png";
    if (isStream(picture) || png) {
        // The export without its dialog: pack, then the picture the grid's control holds.
        map_->PackLevels(window_);
        const QImage held = window_.heldPicture(grid() == MapGrid::High);
        writeBytes(picture, png ? encodePng4(held) : encodeBmp4(held));
        return CliOk;
    }
    window_.picturePath = absolute(picture);
    onFile(picture, [&] {
        (grid() == MapGrid::High ? ExportHighResImage : ExportLowResImage)(*map_, window_);
    });
    return CliOk;
}

// Whether the file `word` names starts as a PNG file does (an import reads PNG and BMP). A file
// that can't be opened is left to the BMP reader, whose message names the cause.
bool Session::startsAsPng(const QString& word) const {
    QFile file(absolute(word));
    try {
        openRegularFile(file);
    } catch (const Error&) {
        return false;
    }
    return looksLikePng(file.read(8));
}

CliExit Session::importPicture() {
    openMap(argument("FILE"));
    const CliValue* seed = line_.option("seed");
    QRandomGenerator random = seed ? QRandomGenerator(static_cast<quint32>(seed->whole))
                                   : QRandomGenerator::securelySeeded();
    const QString picture = argument("PICTURE");
    if (isStream(picture) || startsAsPng(picture)) {
        QByteArray bytes = readPicture(picture);
        const QImage read = onFile(inputName(picture), [&] {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            return looksLikePng(bytes) ? readPngForImport(buffer, gridSize(grid()))
                                       : readBmpForImport(buffer, gridSize(grid()));
        });
        applyImportedPicture(*map_, window_, grid(), read, random);
    } else {
        window_.picturePath = absolute(picture);
        onFile(picture, [&] {
            (grid() == MapGrid::High ? ImportHighResImage : ImportLowResImage)(*map_, window_,
                                                                               random);
        });
    }
    saveMap();
    return CliOk;
}

CliExit Session::run() {
    return line_.command->run(*this);
}

CliExit Session::help() {
    const CliValue* topic = line_.argument("COMMAND");
    out_ << (topic ? commandUsage(*findCommand(topic->text)) : cliUsage());
    return CliOk;
}

CliExit Session::completion() {
    out_ << bashCompletion();
    return CliOk;
}

CliExit Session::newMap() {
    map_->NewMap(window_);
    saveMap();
    return CliOk;
}

CliExit Session::info() {
    const bool json = given("json");
    bool first = true;
    return forEachFile([&](const QString& file) {
        openMap(file);
        out_ << (first || json ? "" : "\n");
        first = false;
        printInfo(*map_, json, out_);
        return CliOk;
    });
}

CliExit Session::check() {
    const bool json = given("json");
    bool first = true;
    return forEachFile([&](const QString& file) {
        const BoundedRead read = readWater(file);
        const CheckReport report = onFile(inputName(file), [&] {
            return checkWaterFile(read.bytes, inputName(file), read.size);
        });
        if (json) {
            out_ << QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact) << '\n';
        } else {
            out_ << (first ? "" : "\n") << report.toText();
        }
        first = false;
        return report.hasFindings() ? CliFindings : CliOk;
    });
}

CliExit Session::diff() {
    const QString a = argument("A");
    const QString b = argument("B");
    const QByteArray bytesA = readWater(a).bytes;
    const QByteArray bytesB = readWater(b).bytes;
    // A refusal names the file whose bytes are too short.
    const DiffReport report = onFile(
        QString(), [&] { return diffWaterFiles(bytesA, inputName(a), bytesB, inputName(b)); });
    if (given("json")) {
        out_ << QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact) << '\n';
    } else {
        out_ << report.toText();
    }
    return report.sameWater() ? CliOk : CliFindings;
}

CliExit Session::edit(const std::function<void()>& operation) {
    openMap(argument("FILE"));
    operation();
    saveMap();
    return CliOk;
}

CliExit Session::pack() {
    return edit([] {});
}

CliExit Session::setHeight() {
    return edit([this] {
        map_->SetLevelHeight(static_cast<int>(line_.argument("LEVEL")->whole) - 1,
                             line_.argument("HEIGHT")->height);
    });
}

CliExit Session::clear() {
    return edit([this] {
        map_->ClearLevel(static_cast<int>(line_.argument("LEVEL")->whole) - 1, window_);
    });
}

CliExit Session::derive() {
    return edit([this] { map_->DeriveLowRes(window_); });
}

namespace {

const char* const licenceLine =
    "Free software under the MIT licence: use, change and share it freely; no warranty.";

// Flushes the text on standard output. Text that couldn't be written fails the command, as a
// map or picture written there does.
int finishOutput(QTextStream& out, QTextStream& err, int exit) {
    out.flush();
    if (out.status() != QTextStream::WriteFailed) {
        return exit;
    }
    const QString cause = out.device() ? out.device()->errorString() : QString();
    err << failureText(
               {standardOutput, Error(QStringLiteral("Stream write error")).withReason(cause)})
        << Qt::endl;
    return CliFailed;
}

} // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err,
           const CliPipes& pipes) {
    // Everything the command needs is read and checked before any file is touched.
    const auto parsed = parseCommandLine(arguments);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        const bool overview = usage->command.isEmpty() || usage->command == QLatin1String("help");
        err << "kelvarin-cli: " << usage->message << "\nTry 'kelvarin-cli help"
            << (overview ? QString() : QLatin1Char(' ') + usage->command) << "'." << Qt::endl;
        return CliUsage;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.version) {
        out << "kelvarin-cli " << cliVersion() << '\n' << licenceLine << '\n';
        return finishOutput(out, err, CliOk);
    }
    if (!line.command) {
        out << (line.helpTopic ? commandUsage(*line.helpTopic) : cliUsage());
        return finishOutput(out, err, CliOk);
    }
    if (pipes.outputIsTerminal && writesBytesToStandardOutput(line)) {
        // As compressors do: binary bytes would only garble the terminal.
        err << "kelvarin-cli: " << standardOutput
            << " is a terminal: the binary file is not written there. Redirect it to a file "
               "or a pipe, or give a file name."
            << Qt::endl;
        return CliFailed;
    }
    int exit = CliOk;
    try {
        exit = Session(line, out, err, pipes).run();
    } catch (const FileFailure& f) {
        exit = CliFailed;
        out.flush();
        err << failureText(f) << Qt::endl;
    } catch (const Error& e) {
        exit = CliFailed;
        err << failureText(FileFailure{QString(), e}) << Qt::endl;
    } catch (const std::bad_alloc&) {
        // No input may end the tool unreported, however much memory it would take.
        exit = CliFailed;
        out.flush();
        err << "kelvarin-cli: Not enough memory to carry out the command." << Qt::endl;
    }
    exit = finishOutput(out, err, exit);
    err.flush();
    return exit;
}

int runCli(const QList<QByteArray>& rawArguments, QTextStream& out, QTextStream& err,
           const CliPipes& pipes) {
    QStringList arguments;
    for (const QByteArray& raw : rawArguments) {
        const std::optional<QString> text = exactFileName(raw);
        if (!text) {
            err << QStringLiteral("kelvarin-cli: The name \"%1\" can't be used: its bytes are not "
                                  "valid text in this system's encoding, so no file could be "
                                  "read or written under exactly that name.")
                       .arg(QString::fromLocal8Bit(raw))
                << Qt::endl;
            return CliFailed;
        }
        arguments << *text;
    }
    return runCli(arguments, out, err, pipes);
}

} // namespace kelvarin
