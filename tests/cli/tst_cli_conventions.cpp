// kelvarin-cli's conventions for scripts: version, help per command, several files with the
// worst exit status, JSON lines, "-" for standard input and output (in-process and through
// real pipes), error messages naming the file, and the bash completion.
#include "support/CliRun.h"
#include "support/GameFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {

// Parses each non-empty line of the text as a JSON document and keeps its object, so the list's
// size is the count of result lines a command printed; empty text gives an empty list. A line that
// fails to parse stops the whole test program through qFatal, not just the current test function.
QList<QJsonObject> jsonLines(const QString& text) {
    QList<QJsonObject> objects;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        objects << QJsonDocument::fromJson(line.toUtf8(), &error).object();
        if (error.error != QJsonParseError::NoError) {
            qFatal("not a JSON line: %s", qPrintable(line));
        }
    }
    return objects;
}

} // namespace

// Checks kelvarin-cli's script conventions: most cases run it in-process through cli and read back
// its exit code, text output, error text and binary output; the pipe, binary and completion cases
// start real processes.
class TestCliConventions : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // All test functions share this one temporary folder, which lives as long as the test object,
    // so files left by one row or function are still there for the next unless removed.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes the bytes under the given name, replacing any earlier file of that name, and returns
    // the full path.
    QString write(const QString& name, const QByteArray& bytes) {
        WaterFileBuilder::writeBytes(path(name), bytes);
        return path(name);
    }
    // Each call rewrites demo.dat and odd.dat from the fixtures, so a command that changed them in
    // an earlier row starts from the fixture bytes again.
    QString demo() { return write("demo.dat", gamefixtures::demoMap()); }
    QString oddities() { return write("odd.dat", gamefixtures::gameOddities().bytes()); }

    // Replaces the placeholders of a table row's arguments with files.
    QStringList files(QStringList args) {
        // Only an argument that equals a placeholder as a whole, or begins with DISK. or OUT., is
        // replaced; every other argument, such as "-" or an option, passes through unchanged.
        for (QString& a : args) {
            if (a == "DEMO") {
                a = demo();
            } else if (a == "ODD") {
                a = oddities();
            } else if (a == "SHORT") {
                a = write("short.dat", "abc");
            } else if (a == "MISSING" || a == "OUT") {
                // These paths are never written here, so MISSING names a file that doesn't exist.
                // OUT becomes out.dat, which the command itself is expected to create or not.
                a = path(a.toLower() + ".dat");
            } else if (a == "DISK") {
                // DISK is where the toDisk variant of a command writes, to give reference bytes
                // for the same command writing to standard output.
                a = path("disk.dat");
            } else if (a.startsWith("DISK.") || a.startsWith("OUT.")) {
                // Pictures are written in the format their name's extension names.
                a = path(a.section('.', 0, 0).toLower() + ".dat." + a.section('.', 1));
            } else if (a == "NOFOLDER") {
                // The folders no/folder are never created, so writing there fails.
                a = path("no/folder/out.png");
            }
        }
        return args;
    }

private slots:
    // Each row gives the arguments, the text standard output must begin with, texts it must hold
    // and texts it must not hold.
    void versionAndHelp_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("holds");
        QTest::addColumn<QStringList>("lacks");
        // The two leading spaces and the trailing space make each entry match only a line of the
        // command list, not the same word inside a usage line.
        const QStringList allCommands{"  new ",    "  info ",   "  check ", "  diff ",
                                      "  render ", "  pack ",   "  paint ", "  fill ",
                                      "  export ", "  import ", "  help ",  "  completion "};
        // The version is the whole first line, and the Usage text must not follow it.
        QTest::newRow("--version") << QStringList{"--version"} << "kelvarin-cli 1.0.0\n"
                                   << QStringList{} << QStringList{"Usage"};
        QTest::newRow("-v") << QStringList{"-v"} << "kelvarin-cli 1.0.0\n"
                            << QStringList{} << QStringList{"Usage"};
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: kelvarin-cli COMMAND"
                                << allCommands << QStringList{};
        QTest::newRow("help") << QStringList{"help"} << "Usage: kelvarin-cli COMMAND" << allCommands
                              << QStringList{};
        // Options that must appear in paint's own help.
        const QStringList paintOptions{"--both", "--height H", "-o, --output OUT", "--no-backup",
                                       "X2 Y2"};
        // Texts from other commands' help and from the general help; paint's help must show none
        // of them.
        const QStringList others{"--seed", "--json", "--scale", "Commands:", "  fill "};
        QTest::newRow("help paint")
            << QStringList{"help", "paint"}
            << "Usage: kelvarin-cli paint FILE high|low LEVEL X1 Y1 [X2 Y2] [--both]\n"
               "                    [--height H] [-o OUT] [--no-backup]\n"
            << paintOptions << others;
        // Only the start is checked here; the full usage line is pinned by the row before.
        QTest::newRow("paint --help") << QStringList{"paint", "--help"}
                                      << "Usage: kelvarin-cli paint " << paintOptions << others;
        // Help wins over anything else on the line, even arguments that would be refused.
        QTest::newRow("-h after bad arguments")
            << QStringList{"render", "x", "mid", "--scale", "99", "-h"}
            << "Usage: kelvarin-cli render FILE high|low OUT [--scale N] [--grid]\n"
               "                    [--game-folder FOLDER] [--game GAME] [--background PICTURE]\n"
               "                    [--place WEST NORTH EAST SOUTH]\n"
            << QStringList{"--scale N", "--grid", "--background PICTURE", "--game-folder FOLDER",
                           "--place WEST NORTH EAST SOUTH"}
            << QStringList{"--json", "Commands:"};
        // diff writes no file, so its help must not mention -o.
        QTest::newRow("help diff")
            << QStringList{"help", "diff"} << "Usage: kelvarin-cli diff A B [--json]\n"
            << QStringList{"Exit 0 when the water is the same, 3", "diff(1)"} << QStringList{"-o"};
        QTest::newRow("help check")
            << QStringList{"help", "check"} << "Usage: kelvarin-cli check FILE... [--json]\n"
            << QStringList{"Exit 3", "--json"} << QStringList{"-o"};
    }
    // Every row must succeed with nothing on standard error, including the row whose arguments
    // would otherwise be refused.
    void versionAndHelp() {
        QFETCH(QStringList, args);
        QFETCH(QString, start);
        QFETCH(QStringList, holds);
        QFETCH(QStringList, lacks);
        const CliRun r = cli(args);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QVERIFY2(r.out.startsWith(start), qPrintable(r.out));
        for (const QString& h : holds) {
            QVERIFY2(r.out.contains(h), qPrintable(h));
        }
        for (const QString& l : lacks) {
            QVERIFY2(!r.out.contains(l), qPrintable(l));
        }
    }

    // Files are handled one after another; the exit status is the worst of them (a failure
    // before findings before success), and a failure doesn't stop the files after it.
    void severalFilesGiveTheWorstExit_data() {
        // results counts JSON lines on standard output; failures counts lines of standard error
        // starting with "kelvarin-cli: ".
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("results"); // JSON lines, one per file read
        QTest::addColumn<int>("failures");
        QTest::newRow("info, all good")
            << QStringList{"info", "DEMO", "ODD", "--json"} << 0 << 2 << 0;
        // The missing file in the middle still lets ODD be read after it: two results, one
        // failure, exit 1.
        QTest::newRow("info, one missing")
            << QStringList{"info", "DEMO", "MISSING", "ODD", "--json"} << 1 << 2 << 1;
        QTest::newRow("check, clean")
            << QStringList{"check", "DEMO", "DEMO", "--json"} << 0 << 2 << 0;
        // --json before the files works the same as after them; ODD's findings make the exit 3.
        QTest::newRow("check, findings")
            << QStringList{"check", "--json", "DEMO", "ODD"} << 3 << 2 << 0;
        // SHORT fails after ODD's findings, and the failure's 1 wins over findings' 3; the short
        // file prints no JSON line.
        QTest::newRow("check, findings then failure")
            << QStringList{"check", "ODD", "SHORT", "--json"} << 1 << 1 << 1;
        // With the order reversed the result is the same: the failure doesn't stop ODD being read.
        QTest::newRow("check, failure then findings")
            << QStringList{"check", "MISSING", "ODD", "--json"} << 1 << 1 << 1;
        QTest::newRow("diff, same water")
            << QStringList{"diff", "DEMO", "DEMO", "--json"} << 0 << 1 << 0;
        QTest::newRow("diff, other water")
            << QStringList{"diff", "DEMO", "ODD", "--json"} << 3 << 1 << 0;
        // diff reads both files before printing, so a failure on either gives no result line at
        // all.
        QTest::newRow("diff, short file")
            << QStringList{"diff", "DEMO", "SHORT", "--json"} << 1 << 0 << 1;
    }
    // Table rows give placeholders; files turns them into paths under the shared folder.
    void severalFilesGiveTheWorstExit() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(int, results);
        QFETCH(int, failures);
        const CliRun r = cli(files(args));
        QCOMPARE(r.code, code);
        QCOMPARE(jsonLines(r.out).size(), results);
        // MultilineOption lets ^ match at each line start, so every message line counts, not just
        // the first.
        QCOMPARE(
            r.err.count(QRegularExpression("^kelvarin-cli: ", QRegularExpression::MultilineOption)),
            failures);
    }

    // Without --json the text results of several files follow one another, each starting with its
    // file's path.
    void textResultsFollowEachOther() {
        const CliRun r = cli(files({"check", "DEMO", "ODD"}));
        QCOMPARE(r.code, 3);
        const QString d = path("demo.dat");
        // The demo map's result comes first, in argument order, beginning with its path and header
        // word.
        QVERIFY2(r.out.startsWith(d + "\n  Header word: 33\n"), qPrintable(r.out));
        // The end of the demo map's result is followed by one blank line and then the next file's
        // path.
        QVERIFY2(r.out.contains("byte for byte\n\n" + path("odd.dat") + "\n"), qPrintable(r.out));
    }

    // "value" is the height as a JSON number, the shortest text that reads back to the same
    // float, null for an infinity; "height" and "bits" stay.
    void infoJsonHasVersionAndValues() {
        // Two levels with awkward heights, each used by one 128x128 cell.
        WaterFileBuilder b = gamefixtures::reduced();
        // 0.1f is not exactly 0.1; printed at double precision it would read 0.100000001490116...,
        // so "0.1" shows the shortest round-trip text is used.
        b.heights[0] = 0.1f;
        b.heights[1] = std::numeric_limits<float>::infinity();
        b.high[0] = 0;
        b.high[1] = 1;
        // write names the file values.dat and passes its path to info.
        const CliRun r = cli({"info", write("values.dat", b.bytes()), "--json"});
        QCOMPARE(r.code, 0);
        // One file gives one JSON object, and that object must sit on a single line.
        QCOMPARE(r.out.count('\n'), 1); // one object, one line
        // The raw text is searched because a JSON parser would turn the number into a double and
        // hide how it was printed; the value is followed either by the object's end or by another
        // key.
        QVERIFY2(r.out.contains(R"("value":0.1})") || r.out.contains(R"("value":0.1,)"),
                 qPrintable(r.out));
        const QJsonObject o = jsonLines(r.out).front();
        QCOMPARE(o["version"].toString(), QString("1.0.0"));
        const QJsonArray levels = o["levels"].toArray();
        QCOMPARE(levels[0].toObject()["height"].toString(), QString("0.1"));
        // The float's IEEE 754 bits as eight hex digits; 0.1f is 3DCCCCCD.
        QCOMPARE(levels[0].toObject()["bits"].toString(), QString("3DCCCCCD"));
        // JSON has no number for infinity, so value is null while the height text stays "INF".
        QVERIFY(levels[1].toObject()["value"].isNull());
        QCOMPARE(levels[1].toObject()["height"].toString(), QString("INF"));
    }

    // "-" reads standard input and writes standard output; nothing else goes to standard
    // output then, and no file is written.
    void dashIsTheStandardStreams_data() {
        // input picks what is fed to standard input; start and size check the binary output, and a
        // size of -1 skips the size check.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("input"); // "demo", "bmp" or nothing
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");       // the start of the text on standard output
        QTest::addColumn<QStringList>("toDisk"); // the same command writing a file instead
        // Packing from standard input writes the whole water file to standard output; 21444 bytes
        // is the same size the short-input message expects.
        QTest::newRow("pack from and to streams")
            << QStringList{"pack", "-"} << "demo" << QByteArray() << 21444 << ""
            << QStringList{"pack", "-", "-o", "DISK"};
        // "-o -" sends the saved file to standard output instead of writing it back to DEMO.
        QTest::newRow("-o -") << QStringList{"set-height", "DEMO", "1", "7", "-o", "-"} << ""
                              << QByteArray() << 21444 << ""
                              << QStringList{"set-height", "DEMO", "1", "7", "-o", "DISK"};
        // Reading from standard input but writing to OUT leaves standard output empty; the test
        // checks that out.dat exists instead.
        QTest::newRow("paint to a file from input")
            << QStringList{"paint", "-", "high", "1", "0", "0", "-o", "OUT"} << "demo"
            << QByteArray() << 0 << "" << QStringList{};
        // The exported picture must begin with "BM" and be 8310 bytes long.
        QTest::newRow("export to output")
            << QStringList{"export", "DEMO", "high", "-"} << "" << QByteArray("BM") << 8310 << ""
            << QStringList{"export", "DEMO", "high", "DISK.bmp"};
        // Both runs are given seed 3, because the bytes written to standard output are compared
        // with the bytes written to DISK.
        QTest::newRow("import from input")
            << QStringList{"import", "DEMO", "low", "-", "--seed", "3", "-o", "-"} << "bmp"
            << QByteArray() << 21444 << ""
            << QStringList{"import", "DEMO", "low", "-", "--seed", "3", "-o", "DISK"};
        // The PNG's size is not pinned, so only its signature and its equality with the file
        // version are checked.
        QTest::newRow("render to output")
            << QStringList{"render", "DEMO", "low", "-"} << "" << QByteArray("\x89PNG") << -1 << ""
            << QStringList{"render", "DEMO", "low", "DISK.png"};
        // With "-" as FILE, the text names the file "standard input".
        QTest::newRow("info from input")
            << QStringList{"info", "-"} << "demo" << QByteArray() << 0 << "File: standard input\n"
            << QStringList{};
        QTest::newRow("check from input")
            << QStringList{"check", "-"} << "demo" << QByteArray() << 0 << "standard input\n"
            << QStringList{};
        // diff's text output starts with its "--- " line.
        QTest::newRow("diff with input") << QStringList{"diff", "DEMO", "-"} << "demo"
                                         << QByteArray() << 0 << "--- " << QStringList{};
    }
    // Runs the command with the row's input, checks its output, then runs the toDisk version with
    // the same input and requires identical bytes.
    void dashIsTheStandardStreams() {
        QFETCH(QStringList, args);
        QFETCH(QString, input);
        QFETCH(QByteArray, start);
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(QStringList, toDisk);
        QByteArray in;
        // demo feeds the map's bytes; bmp feeds a picture made by exporting the demo map's low
        // grid to standard output.
        if (input == "demo") {
            in = gamefixtures::demoMap();
        } else if (input == "bmp") {
            const CliRun exported = cli({"export", demo(), "low", "-"});
            in = exported.bytes;
        }
        // demo.dat is read before the run, so that a command meant to write to a stream can be
        // caught writing back to its input file.
        const QString d = demo();
        const QByteArray before = readAll(d);
        // files calls demo again, rewriting demo.dat before the command runs.
        const CliRun r = cli(files(args), in);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        // bytes holds the binary standard output; out holds only the text printed alongside it.
        QVERIFY(r.bytes.startsWith(start));
        if (size >= 0) {
            QCOMPARE(r.bytes.size(), size);
        }
        // An empty text column means nothing at all may be printed as text.
        QVERIFY2(text.isEmpty() ? r.out.isEmpty() : r.out.startsWith(text), qPrintable(r.out));
        QCOMPARE(readAll(d), before);
        // Only rows naming OUT may create out.dat. It is removed afterwards because the shared
        // folder would otherwise keep it for later rows.
        const bool toFile = args.contains("OUT");
        QCOMPARE(QFile::exists(path("out.dat")), toFile);
        QFile::remove(path("out.dat"));
        // Rows without a toDisk command have nothing to compare against and stop here.
        if (!toDisk.isEmpty()) {
            // The same bytes as the command writes to a file.
            QCOMPARE(cli(files(toDisk), in).code, 0);
            // Maps DISK.bmp to disk.dat.bmp and DISK to disk.dat, the same names files gives them.
            const QString disk = toDisk.constLast().startsWith("DISK.")
                                     ? path("disk.dat." + toDisk.constLast().section('.', 1))
                                     : path("disk.dat");
            QCOMPARE(r.bytes, readAll(disk));
        }
    }

    // Messages start with "kelvarin-cli: ", name the file where the editor's message doesn't,
    // and add the system's reason.
    void failuresNameTheFile_data() {
        // Each row feeds the input to standard input and expects exactly one error line starting
        // with message.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // Three bytes where a water file needs 21444; the stream is named "standard input" in
        // quotes.
        QTest::newRow("short input")
            << QStringList{"info", "-"} << QByteArray("abc")
            << "kelvarin-cli: \"standard input\" is not a water file: it holds 3 bytes, 21444 "
               "expected\n";
        // Sixty-four 'x' bytes are not a BMP, so the import fails with the picture reader's
        // message prefixed by the stream's name.
        QTest::newRow("picture in input")
            << QStringList{"import", "DEMO", "high", "-", "-o", "OUT"} << QByteArray(64, 'x')
            << "kelvarin-cli: standard input: Bitmap image is not valid\n";
        // MISSING in the message is replaced with the real path before comparing.
        QTest::newRow("missing background")
            << QStringList{"render", "DEMO", "high", "OUT.png", "--background", "MISSING"}
            << QByteArray()
            << "kelvarin-cli: Cannot open file \"MISSING\". No such file or directory\n";
        // The background is read from standard input, and the message names it "standard input".
        QTest::newRow("background not a picture")
            << QStringList{"render", "DEMO", "high", "OUT.png", "--background", "-"}
            << QByteArray("not a picture")
            << "kelvarin-cli: Cannot open file \"standard input\". Unsupported image format\n";
        // Only the start is compared; the system's reason that follows varies, so it is left
        // unchecked.
        QTest::newRow("no folder")
            << QStringList{"render", "DEMO", "high", "NOFOLDER"} << QByteArray()
            << "kelvarin-cli: Cannot create file \"NOFOLDER\". ";
    }
    // Each failure must exit 1, print one line, write no bytes and leave no output file.
    void failuresNameTheFile() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        const CliRun r = cli(files(args), input);
        QCOMPARE(r.code, 1);
        // The placeholders in the message become the same paths files gave the arguments.
        message.replace("MISSING", path("missing.dat"))
            .replace("NOFOLDER", path("no/folder/out.png"));
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.bytes.isEmpty());
        // OUT.png would have become out.dat.png, so both names are checked.
        QVERIFY(!QFile::exists(path("out.dat")));
        QVERIFY(!QFile::exists(path("out.dat.png")));
    }

    // A failed write to standard output is a failure too, with the stream's reason.
    void failedWriteToStandardOutput() {
        // runCli is called directly so that a buffer opened only for reading can stand as standard
        // output. Writing the exported picture to it then fails.
        CliRun r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        r.code = kelvarin::runCli({"export", demo(), "low", "-"}, out, err, {nullptr, &readOnly});
        // The text stream buffers, so it is flushed before r.err is read.
        err.flush();
        QCOMPARE(r.code, 1);
        // The stream's own reason follows in parentheses and is not compared.
        QVERIFY2(r.err.startsWith("kelvarin-cli: standard output: Stream write error ("),
                 qPrintable(r.err));
    }

    // Real pipes between real processes: a map painted from standard input, its picture
    // exported to standard output and imported again from standard input, then described.
    void pipesBetweenProcesses() {
        // Four processes joined by real pipes: paint, then export, then import, then info.
        const QString map = demo();
        QProcess paint;
        QProcess exportPicture;
        QProcess import;
        QProcess info;
        // paint reads the demo map from standard input, from the file on disk.
        paint.setStandardInputFile(map);
        paint.setStandardOutputProcess(&exportPicture);
        exportPicture.setStandardOutputProcess(&import);
        import.setStandardOutputProcess(&info);
        // Paints level 8 over the 10 by 10 square 0..9, 100 cells, at height 77.5.
        paint.start(KELVARIN_CLI_PATH,
                    {"paint", "-", "high", "8", "0", "0", "9", "9", "--height", "77.5"});
        exportPicture.start(KELVARIN_CLI_PATH, {"export", "-", "high", "-"});
        import.start(KELVARIN_CLI_PATH, {"import", map, "high", "-", "--seed", "5", "-o", "-"});
        info.start(KELVARIN_CLI_PATH, {"info", "-", "--json"});
        // Each process is waited for in pipe order; any one failing shows its standard error as
        // the message.
        for (QProcess* p : {&paint, &exportPicture, &import, &info}) {
            QVERIFY(p->waitForFinished());
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        const QList<QJsonObject> objects =
            jsonLines(QString::fromUtf8(info.readAllStandardOutput()));
        QCOMPARE(objects.size(), 1);
        // The painted square came through the picture: an imported level with 100 cells.
        bool found = false;
        // Some level in info's JSON must have exactly 100 cells of the 128x128 grid, the painted
        // square.
        for (const QJsonValue& level : objects.front()["levels"].toArray()) {
            found = found || level.toObject()["cellsHigh"].toInt() == 100;
        }
        QVERIFY(found);
    }

    // Standard output holds the bytes alone, exactly as the file would.
    void binaryWritesOnlyTheBytes() {
        // Through a real process, standard output is a pipe, so nothing but the picture's bytes
        // may appear there.
        QProcess p;
        p.start(KELVARIN_CLI_PATH, {"export", demo(), "low", "-"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
        // The same export written to a file gives the reference bytes.
        QCOMPARE(cli({"export", demo(), "low", path("low.bmp")}).code, 0);
        QCOMPARE(p.readAllStandardOutput(), readAll(path("low.bmp")));
    }

    // The completion script, sourced in bash, completes commands, their arguments and options.
    void bashCompletion_data() {
        // reply is the set of completions separated by spaces, in any order; an empty reply means
        // none.
        QTest::addColumn<QStringList>("words"); // after the program's name; the last is completed
        QTest::addColumn<QString>("reply");
        // "pa" matches two commands, pack and paint.
        QTest::newRow("commands") << QStringList{"pa"} << "pack paint";
        QTest::newRow("global options") << QStringList{"--v"} << "--version";
        QTest::newRow("grid") << QStringList{"paint", "a.dat", "h"} << "high";
        QTest::newRow("paint level") << QStringList{"fill", "a.dat", "low", "d"} << "dry";
        // The level words offered that begin with 1 are 1 and 10 to 15.
        QTest::newRow("level") << QStringList{"clear", "a.dat", "1"} << "1 10 11 12 13 14 15";
        // Coordinates get no completions at all, not even file names.
        QTest::newRow("coordinates are free") << QStringList{"fill", "a.dat", "low", "1", ""} << "";
        QTest::newRow("options of the command")
            << QStringList{"render", "a.dat", "high", "o.png", "--"}
            << "--scale --grid --game-folder --game --background --place --help";
        QTest::newRow("game") << QStringList{"render", "--game", ""} << "gta3 vc";
        // --place takes four words, negative ones included, so the word after the file is the
        // grid.
        QTest::newRow("the four words of a place skipped")
            << QStringList{"render", "--place", "-1", "2", "3", "-4", "a.dat", "l"} << "low";
        // The reply is a file name from the working folder.
        QTest::newRow("radar folder") << QStringList{"radar", "a.d"} << "a.dat";
        QTest::newRow("files") << QStringList{"check", "a.dat", "b"} << "b.dat";
        QTest::newRow("option value is a file")
            << QStringList{"pack", "a.dat", "-o", "b"} << "b.dat";
        QTest::newRow("options skipped")
            << QStringList{"paint", "--height", "3", "a.dat", "l"} << "low";
        QTest::newRow("help topic") << QStringList{"help", "fi"} << "fill";
        QTest::newRow("shell") << QStringList{"completion", ""} << "bash";
    }
    // Sources the script from the completion command in bash, fills COMP_WORDS and COMP_CWORD by
    // hand, calls the completion function and compares COMPREPLY.
    void bashCompletion() {
        QFETCH(QStringList, words);
        QFETCH(QString, reply);
        // Without bash on the path the test is skipped, not failed.
        if (QStandardPaths::findExecutable("bash").isEmpty()) {
            QSKIP("no bash");
        }
        const CliRun script = cli({"completion", "bash"});
        QCOMPARE(script.code, 0);
        // Empty a.dat and b.dat give file-name completion something to find in the working folder,
        // alongside the other files the shared folder already holds.
        WaterFileBuilder::writeBytes(path("a.dat"), "");
        WaterFileBuilder::writeBytes(path("b.dat"), "");
        WaterFileBuilder::writeBytes(path("completion.bash"), script.out.toUtf8());
        // The program's name is word 0; the other words are single-quoted so an empty word stays
        // an element of the array.
        QStringList quoted{"kelvarin-cli"};
        for (const QString& w : words) {
            quoted << "'" + w + "'";
        }
        // COMP_CWORD is the last word's index: for {"pa"}, COMP_WORDS=(kelvarin-cli 'pa') and
        // COMP_CWORD=1.
        const QString program =
            QString("source completion.bash; COMP_WORDS=(%1); COMP_CWORD=%2; _kelvarin_cli; "
                    "printf '%s\\n' \"${COMPREPLY[@]}\"")
                .arg(quoted.join(' '))
                .arg(words.size());
        QProcess bash;
        bash.setWorkingDirectory(dir.path());
        // --norc keeps the user's bash start-up file from adding functions or output.
        bash.start("bash", {"--norc", "-c", program});
        QVERIFY(bash.waitForFinished());
        QCOMPARE(bash.readAllStandardError(), QByteArray());
        QStringList got =
            QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Both lists are sorted, so the order of COMPREPLY doesn't matter.
        got.sort();
        QStringList want = reply.split(' ', Qt::SkipEmptyParts);
        want.sort();
        QCOMPARE(got, want);
    }
};

QTEST_GUILESS_MAIN(TestCliConventions)
#include "tst_cli_conventions.moc"
