// What each kelvarin-cli command does, once its command line has been read and checked.
#include "cli/Commands.h"

#include "cli/HeadlessWindow.h"
#include "document/Error.h"
#include "document/HeightJson.h"
#include "document/HeightText.h"
#include "document/Painting.h"
#include "document/SafeSave.h"
#include "document/WaterCheck.h"
#include "document/WaterDiff.h"
#include "document/WaterFile.h"
#include "images/BmpReader.h"
#include "images/BmpWriter.h"
#include "images/MapImages.h"
#include "images/MapPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <memory>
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

/// The PNG file of a picture, in memory.
QByteArray encodePng(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) {
        throw Error(QStringLiteral("Cannot write the PNG picture: %1").arg(writer.errorString()));
    }
    return bytes;
}

/// One command line being carried out on a map of its own.
class Session {
public:
    Session(const CommandLine& line, QTextStream& out, QTextStream& err, const CliPipes& pipes)
        : line_(line), out_(out), err_(err), pipes_(pipes), map_(std::make_unique<WaterMap>()),
          window_(*map_, err) {}

    CliExit run();

private:
    QString argument(const char* slot) const { return line_.argument(slot)->text; }
    bool given(const char* option) const { return line_.option(option) != nullptr; }
    MapGrid grid() const { return line_.argument("high|low")->grid; }

    QByteArray readBytes(const QString& word);
    void writeBytes(const QString& word, const QByteArray& bytes);
    void openMap(const QString& word);
    void saveMap();
    CliExit forEachFile(const std::function<CliExit(const QString&)>& handle);
    CliExit paint();
    CliExit render();
    CliExit exportPicture();
    CliExit importPicture();

    const CommandLine& line_;
    QTextStream& out_;
    QTextStream& err_;
    const CliPipes& pipes_;
    // The map is large for the stack of a small tool; it lives on the heap here.
    std::unique_ptr<WaterMap> map_;
    HeadlessWindow window_;
};

// The whole of a file, or of standard input for "-". Failures name the file.
QByteArray Session::readBytes(const QString& word) {
    return onFile(inputName(word), [&] {
        if (isStream(word)) {
            if (!pipes_.input) {
                throw Error(QStringLiteral("Cannot read standard input here."));
            }
            return pipes_.input->readAll();
        }
        QFile file(absolute(word));
        openRegularFile(file);
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw Error::cannotOpen(file.fileName(), file.errorString());
        }
        return bytes;
    });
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
        const QByteArray bytes = readBytes(word);
        onFile(standardInput, [&] { OpenWaterFileBytes(*map_, window_, bytes, standardInput); });
    } else {
        onFile(word, [&] { OpenWaterFileAt(*map_, window_, word); });
    }
}

// Saves as Save does to OUT, or back to FILE; a map from standard input goes to standard
// output unless -o says otherwise.
void Session::saveMap() {
    const CliValue* output = line_.option("output");
    const QString target = output ? output->text : line_.arguments.front().text;
    if (isStream(target)) {
        writeBytes(target, packedWaterBytes(*map_, window_));
        return;
    }
    map_->FileName = absolute(target);
    onFile(target, [&] { SaveWaterFile(*map_, window_); });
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
        const QByteArray bytes = readBytes(word);
        style.background = onFile(inputName(word), [&] {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QImage picture = reader.read();
            if (picture.isNull()) {
                throw Error::cannotOpen(isStream(word) ? standardInput : absolute(word),
                                        reader.errorString());
            }
            return picture;
        });
    }
    const QImage map = grid() == MapGrid::High ? renderHighRes(*map_) : renderLowRes(*map_);
    const QString out = argument("OUT");
    writeBytes(out,
               onFile(outputName(out), [&] { return encodePng(styledMapPicture(map, style)); }));
    return CliOk;
}

CliExit Session::exportPicture() {
    openMap(argument("FILE"));
    const QString picture = argument("PICTURE");
    if (isStream(picture)) {
        // The export without its dialog: pack, then the picture the grid's control holds.
        map_->PackLevels(window_);
        writeBytes(picture, encodeBmp4(window_.heldPicture(grid() == MapGrid::High)));
        return CliOk;
    }
    window_.picturePath = absolute(picture);
    onFile(picture, [&] {
        (grid() == MapGrid::High ? ExportHighResImage : ExportLowResImage)(*map_, window_);
    });
    return CliOk;
}

CliExit Session::importPicture() {
    openMap(argument("FILE"));
    const CliValue* seed = line_.option("seed");
    QRandomGenerator random = seed ? QRandomGenerator(static_cast<quint32>(seed->whole))
                                   : QRandomGenerator::securelySeeded();
    const QString picture = argument("PICTURE");
    if (isStream(picture)) {
        QByteArray bytes = readBytes(picture);
        const QImage read = onFile(standardInput, [&] {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            return readBmpForImport(buffer, gridSize(grid()));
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
    const QString command = QLatin1String(line_.command->name);
    const bool json = given("json");
    if (command == QLatin1String("help")) {
        const CliValue* topic = line_.argument("COMMAND");
        out_ << (topic ? commandUsage(*findCommand(topic->text)) : cliUsage());
        return CliOk;
    }
    if (command == QLatin1String("completion")) {
        out_ << bashCompletion();
        return CliOk;
    }
    if (command == QLatin1String("new")) {
        map_->NewMap(window_);
        saveMap();
        return CliOk;
    }
    if (command == QLatin1String("info")) {
        bool first = true;
        return forEachFile([&](const QString& file) {
            openMap(file);
            out_ << (first || json ? "" : "\n");
            first = false;
            printInfo(*map_, json, out_);
            return CliOk;
        });
    }
    if (command == QLatin1String("check")) {
        bool first = true;
        return forEachFile([&](const QString& file) {
            const QByteArray bytes = readBytes(file);
            const CheckReport report =
                onFile(inputName(file), [&] { return checkWaterFile(bytes, inputName(file)); });
            if (json) {
                out_ << QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact) << '\n';
            } else {
                out_ << (first ? "" : "\n") << report.toText();
            }
            first = false;
            return report.hasFindings() ? CliFindings : CliOk;
        });
    }
    if (command == QLatin1String("diff")) {
        const QString a = argument("A");
        const QString b = argument("B");
        const QByteArray bytesA = readBytes(a);
        const QByteArray bytesB = readBytes(b);
        // A refusal names the file whose bytes are too short.
        const DiffReport report = onFile(
            QString(), [&] { return diffWaterFiles(bytesA, inputName(a), bytesB, inputName(b)); });
        if (json) {
            out_ << QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact) << '\n';
        } else {
            out_ << report.toText();
        }
        return report.sameWater() ? CliOk : CliFindings;
    }
    if (command == QLatin1String("render")) {
        return render();
    }
    if (command == QLatin1String("paint") || command == QLatin1String("fill")) {
        return paint();
    }
    if (command == QLatin1String("export")) {
        return exportPicture();
    }
    if (command == QLatin1String("import")) {
        return importPicture();
    }

    openMap(argument("FILE"));
    const CliValue* level = line_.argument("LEVEL");
    if (command == QLatin1String("set-height")) {
        map_->SetLevelHeight(static_cast<int>(level->whole) - 1, line_.argument("HEIGHT")->height);
    } else if (command == QLatin1String("clear")) {
        map_->ClearLevel(static_cast<int>(level->whole) - 1, window_);
    } else if (command == QLatin1String("derive")) {
        map_->DeriveLowRes(window_);
    }
    saveMap();
    return CliOk;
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
        out << "kelvarin-cli " << cliVersion() << Qt::endl;
        return CliOk;
    }
    if (!line.command) {
        out << (line.helpTopic ? commandUsage(*line.helpTopic) : cliUsage());
        out.flush();
        return CliOk;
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
    }
    out.flush();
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
