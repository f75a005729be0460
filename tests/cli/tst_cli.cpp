// kelvarin-cli: its commands in-process, and the real binary's exit codes and streams.
#include "support/CliRun.h"
#include "support/WaterFileBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {} // namespace

// Each test builds its own sample map in the temporary folder. Commands run in-process through
// cli(), which yields the exit code and the text of both streams. The built binary, at
// KELVARIN_CLI_PATH, is run only where exit status, signals or real process streams matter.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Resolves a name inside the temporary folder, so no test touches files outside it; the folder
    // goes when the test object does.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Two levels: 2.5 in 120 high cells and 30 low cells, 4.0 in 5 high cells; one cell with a
    // code beyond the 15 levels.
    QString sample() {
        // Each call writes sample.dat anew, so a test that edits it in place leaves nothing for
        // the next test.
        WaterFileBuilder f;
        // Every one of the 48 heights first gets a distinct value (100, 101, ...), so an unused
        // level still has a height of its own; the two lines after this loop then set levels 1 and
        // 2.
        for (int c = 0; c < 48; ++c) {
            f.heights[c] = 100.0f + static_cast<float>(c);
        }
        f.heights[0] = 2.5f;
        f.heights[1] = 4.0f;
        // Codes 0 and 1 stand for levels 1 and 2: 120 high cells and 30 low cells on level 1, and
        // 5 high cells from index 200 on level 2.
        std::fill_n(f.high.begin(), 120, 0);
        std::fill_n(f.high.begin() + 200, 5, 1);
        std::fill_n(f.low.begin(), 30, 0);
        // Code 40 lies beyond the 15 levels; info counts this cell as kept (keptHigh 1), not as
        // wet or dry.
        f.high[1000] = 40;
        const QString p = path("sample.dat");
        f.writeTo(p);
        return p;
    }

private slots:
    void infoJsonDescribesTheMap() {
        const QString file = sample();
        // info with --json writes one JSON object to standard output; parsing it must report no
        // error.
        const CliRun r = cli({"info", file, "--json"});
        QCOMPARE(r.code, 0);
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o["file"].toString(), file);
        const QJsonArray levels = o["levels"].toArray();
        // All 15 levels are listed, used or not.
        QCOMPARE(levels.size(), 15);
        const QJsonObject first = levels[0].toObject();
        QCOMPARE(first["level"].toInt(), 1);
        QCOMPARE(first["height"].toString(), QString("2.5"));
        // "bits" is the level's float in hexadecimal, here the IEEE-754 pattern of 2.5.
        QCOMPARE(first["bits"].toString(), QString("40200000"));
        QCOMPARE(first["used"].toBool(), true);
        QCOMPARE(first["cellsHigh"].toInt(), 120);
        QCOMPARE(first["cellsLow"].toInt(), 30);
        QCOMPARE(levels[1].toObject()["cellsHigh"].toInt(), 5);
        // Level 3 has a height (102) but no cells, so it is reported unused.
        QCOMPARE(levels[2].toObject()["used"].toBool(), false);
        // The high grid has 16384 cells; 120 + 5 = 125 of them are wet, so 16259 are dry. The kept
        // cell with code 40 is counted as neither.
        QCOMPARE(o["dryHigh"].toInt(), 16384 - 125);
        // The low grid has 4096 cells and only its 30 level-1 cells are wet.
        QCOMPARE(o["dryLow"].toInt(), 4096 - 30);
        QCOMPARE(o["keptHigh"].toInt(), 1);
        QCOMPARE(o["keptLow"].toInt(), 0);
    }

    void infoTableShowsHeightsAndUnusedLevels() {
        const CliRun r = cli({"info", sample()});
        QCOMPARE(r.code, 0);
        // The table row gives the two-digit level, height, bits, and high and low cell counts,
        // separated by white space.
        QVERIFY(r.out.contains(QRegularExpression("01\\s+2.5\\s+40200000\\s+120\\s+30")));
        // A level without cells shows "(not used)" in place of its figures.
        QVERIFY(r.out.contains(QRegularExpression("03\\s+\\(not used\\)")));
    }

    void editingCommandsSaveToOutputOrInPlace() {
        const QString file = sample();
        const QByteArray before = readAll(file);
        QCOMPARE(cli({"set-height", file, "2", "7.25", "-o", path("out.dat")}).code, 0);
        QCOMPARE(readAll(file), before); // -o leaves FILE alone
        const QByteArray out = readAll(path("out.dat"));
        // A written map is always 21444 bytes; "new" below gives the same size.
        QCOMPARE(out.size(), 21444);
        // Setting level 2 to 7.25 shows at byte offset 8.
        QCOMPARE(floatAtOffset(out, 8), 7.25f);

        // A negative height is a value, not an option, also before -o.
        QCOMPARE(cli({"set-height", file, "2", "-3.5", "-o", path("neg.dat")}).code, 0);
        // "-3.5" is taken as HEIGHT rather than an unknown option even though "-o" follows it.
        QCOMPARE(floatAtOffset(readAll(path("neg.dat")), 8), -3.5f);

        // Without -o the command rewrites FILE itself.
        QCOMPARE(cli({"clear", file, "1"}).code, 0);
        const QByteArray cleared = readAll(file);
        // After level 1 is cleared, level 2's height 4.0 is found at offset 4, where level 1's
        // was.
        QCOMPARE(floatAtOffset(cleared, 4), 4.0f); // level 2 moved down to 1
        // The byte at offset 5060 reads 128 once level 1 is cleared.
        QCOMPARE(quint8(cleared[5060]), quint8(128));

        QCOMPARE(cli({"derive", file}).code, 0);
        QCOMPARE(quint8(readAll(file)[964]), quint8(128)); // low cell 0 from high cell 0

        // new creates a file from nothing; pack then reads and rewrites it with exit 0.
        QCOMPARE(cli({"new", path("new.dat")}).code, 0);
        QCOMPARE(readAll(path("new.dat")).size(), 21444);
        QCOMPARE(cli({"pack", path("new.dat")}).code, 0);
    }

    // Each row holds a command that must fail with exit 1 and a part of the error text expected on
    // standard error.
    void failuresExitOneAndWriteNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringList{"pack", "MISSING"} << "Cannot open file";
        QTest::newRow("unwritable output")
            << QStringList{"pack", "SAMPLE", "-o", "NOFOLDER"} << "Cannot create file";
    }
    // The placeholders MISSING, SAMPLE and NOFOLDER stand for paths in the temporary folder, which
    // exists only while the test runs, so they are put in here and not in the data function.
    void failuresExitOneAndWriteNothing() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString file = sample();
        const QByteArray before = readAll(file);
        args.replaceInStrings("SAMPLE", file);
        args.replaceInStrings("MISSING", path("missing.dat"));
        args.replaceInStrings("NOFOLDER", path("no/folder/x.dat"));
        const CliRun r = cli(args);
        // Exit 1 marks a failure of the work itself, apart from the exit 2 that wrong arguments
        // give.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(readAll(file), before);
        // Even a failed pack of a missing file must not create it.
        QVERIFY(!QFile::exists(path("missing.dat")));
    }

    // Wrong arguments: exit 2, a message naming the argument and its form, nothing written.
    void wrongArgumentsExitTwo_data() {
        // The rows cover command words, LEVEL and HEIGHT ranges, options, grid names, paint
        // positions, scales and standard input.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "No command given.";
        QTest::newRow("unknown command") << QStringList{"frobnicate", "x"} << "Unknown command";
        QTest::newRow("missing argument")
            << QStringList{"set-height", "SAMPLE", "1"} << "FILE LEVEL HEIGHT [-o OUT]";
        QTest::newRow("extra argument") << QStringList{"clear", "SAMPLE", "1", "2"} << "FILE LEVEL";
        QTest::newRow("level 0") << QStringList{"clear", "SAMPLE", "0"} << "LEVEL must be";
        QTest::newRow("level 16") << QStringList{"clear", "SAMPLE", "16"} << "LEVEL must be";
        // A negative LEVEL used to move behind the HEIGHT and edit another level.
        QTest::newRow("negative level") << QStringList{"set-height", "SAMPLE", "-1", "5"}
                                        << "LEVEL must be a whole number from 1 to 15, not \"-1\"";
        QTest::newRow("fraction level")
            << QStringList{"set-height", "SAMPLE", "-.5", "5"} << "LEVEL must be";
        QTest::newRow("level with sign") << QStringList{"clear", "SAMPLE", "+2"} << "LEVEL must be";
        // Each refused height becomes a row named after it: a space after the sign, infinity, NaN,
        // a value past float's range, a comma separator, trailing text and the empty string.
        for (const char* height : {"- 5", "-inf", "nan", "1e39", "1,5", "5 units", ""}) {
            QTest::addRow("height \"%s\"", height)
                << QStringList{"set-height", "SAMPLE", "1", height, "-o", "OUT"}
                << QString("HEIGHT must be a decimal number with '.' as the decimal separator "
                           "that fits a 32-bit float (for example 12.5, -3, 1e2), not \"%1\".")
                       .arg(height);
        }
        QTest::newRow("negative seed")
            << QStringList{"import", "SAMPLE", "high", "p.bmp", "--seed", "-3", "-o", "OUT"}
            << "--seed must be a whole number from 0 to 4294967295";
        // "-o" as the last word lacks its value.
        QTest::newRow("output without value") << QStringList{"pack", "SAMPLE", "-o"} << "-o needs";
        QTest::newRow("json on pack") << QStringList{"pack", "SAMPLE", "--json"} << "--json";
        QTest::newRow("unknown option") << QStringList{"info", "SAMPLE", "--frob"} << "--frob";
        // "-o" and "--output" are one option, so giving both counts as twice.
        QTest::newRow("option twice")
            << QStringList{"pack", "SAMPLE", "-o", "OUT", "--output", "OUT"} << "twice";
        QTest::newRow("bad grid") << QStringList{"export", "SAMPLE", "mid", "OUT"} << "\"mid\"";
        QTest::newRow("empty file name") << QStringList{"pack", ""} << "FILE must be a file name";
        // On the low grid positions run from 0 to 63, so 64 is refused with the grid named in the
        // message.
        QTest::newRow("paint outside the low grid")
            << QStringList{"paint", "SAMPLE", "low", "1", "10", "64", "-o", "OUT"}
            << "Y1 must be a whole number from 0 to 63 on the low grid, not \"64\".";
        QTest::newRow("paint outside the high grid")
            << QStringList{"paint", "SAMPLE", "high", "1", "0", "0", "128", "0"}
            << "X2 must be a whole number from 0 to 127, not \"128\".";
        QTest::newRow("paint negative position")
            << QStringList{"fill", "SAMPLE", "high", "1", "-1", "0"} << "X must be";
        // Three numbers after LEVEL are neither one point nor two corners.
        QTest::newRow("paint half a corner")
            << QStringList{"paint", "SAMPLE", "high", "1", "0", "0", "5"} << "Wrong number";
        QTest::newRow("paint level 0") << QStringList{"paint", "SAMPLE", "high", "0", "1", "1"}
                                       << "LEVEL must be a whole number from 1 to 15 or \"dry\"";
        QTest::newRow("paint dry with height")
            << QStringList{"fill", "SAMPLE", "high", "dry", "1", "1", "--height", "3"}
            << "--height doesn't fit LEVEL dry";
        QTest::newRow("both on low")
            << QStringList{"fill", "SAMPLE", "low", "2", "1", "1", "--both"} << "--both only fits";
        QTest::newRow("paint bad height")
            << QStringList{"paint", "SAMPLE", "high", "2", "1", "1", "--height", "nan"}
            << "--height must be a decimal number";
        QTest::newRow("render scale 0")
            << QStringList{"render", "SAMPLE", "high", "OUT", "--scale", "0"}
            << "--scale must be a whole number from 1 to 64, not \"0\".";
        QTest::newRow("render scale 65")
            << QStringList{"render", "SAMPLE", "high", "OUT", "--scale=65"} << "--scale must be";
        QTest::newRow("check nothing") << QStringList{"check"} << "Wrong number";
        QTest::newRow("diff one file") << QStringList{"diff", "SAMPLE"} << "Wrong number";
        // Standard input can be read once, so only one argument may name it as "-".
        QTest::newRow("two from standard input")
            << QStringList{"diff", "-", "-"} << "Only one argument can be \"-\"";
        QTest::newRow("map and picture from standard input")
            << QStringList{"import", "-", "high", "-", "-o", "OUT"} << "Only one argument";
        QTest::newRow("help of no command") << QStringList{"help", "frob"} << "Unknown command";
        QTest::newRow("completion of another shell")
            << QStringList{"completion", "zsh"} << "SHELL must be \"bash\", not \"zsh\".";
        QTest::newRow("json on render")
            << QStringList{"render", "SAMPLE", "high", "OUT", "--json"} << "does not fit";
    }
    // SAMPLE and OUT are put in per row; OUT names never.dat, which no row may create.
    void wrongArgumentsExitTwo() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString file = sample();
        const QByteArray before = readAll(file);
        args.replaceInStrings("SAMPLE", file);
        args.replaceInStrings("OUT", path("never.dat"));
        const CliRun r = cli(args);
        QCOMPARE(r.code, 2);
        // One line, then the pointer to the command's help.
        const QStringList lines = r.err.split('\n');
        // Splitting on '\n' gives three parts because the second line also ends in a newline,
        // leaving an empty last part.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("kelvarin-cli: ") && lines[0].contains(message),
                 qPrintable(r.err));
        // The pointer names a command only when the first word is a known command: rows with no
        // words, "frobnicate" or "help" first get the general help pointer.
        const bool known = !args.isEmpty() && args[0] != "frobnicate" && args[0] != "help";
        QCOMPARE(lines[1], known ? QString("Try 'kelvarin-cli help %1'.").arg(args[0])
                                 : QString("Try 'kelvarin-cli help'."));
        // A refused command writes nothing to standard output.
        QVERIFY(r.out.isEmpty());
        QCOMPARE(readAll(file), before);
        QVERIFY(!QFile::exists(path("never.dat")));
    }

    // Words are read by position: a word is an option only before "--" and when it names one.
    void argumentsAreReadByPosition() {
        const QString file = sample();
        const QDir d(dir.path());
        const QString previous = QDir::currentPath();
        // The current folder moves to the temporary folder so that the relative name "-5.dat" is
        // found there.
        QDir::setCurrent(dir.path());
        // The guard puts the current folder back even when a QCOMPARE below returns from the test
        // early.
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        QVERIFY(QFile::copy(file, "-5.dat"));
        // Before "--" such a name reads as an unknown option; a value where a number goes.
        QCOMPARE(cli({"set-height", "-5.dat", "2", "-.5"}).code, 2);
        // After "--", "-5.dat" is FILE and "-.5" is HEIGHT.
        QCOMPARE(cli({"set-height", "--", "-5.dat", "2", "-.5"}).code, 0);
        QCOMPARE(floatAtOffset(readAll("-5.dat"), 8), -0.5f);
        // A second "--" is an ordinary word, which makes one argument too many.
        QCOMPARE(cli({"set-height", "--", "-5.dat", "2", "-7", "--"}).code, 2); // "--" is a word
        QCOMPARE(cli({"set-height", "--", "-5.dat", "2", "-7"}).code, 0);
        QCOMPARE(floatAtOffset(readAll("-5.dat"), 8), -7.0f);
        // An option given before "--" still counts; the output goes to cleared.dat and -5.dat
        // stays.
        QCOMPARE(cli({"clear", "--output=cleared.dat", "--", "-5.dat", "1"}).code, 0);
        QCOMPARE(readAll("cleared.dat").size(), 21444);
        QCOMPARE(floatAtOffset(readAll("cleared.dat"), 4), -7.0f); // level 2 moved down to 1
    }

    // A name whose bytes are not text in the system's encoding would become another name.
    void namesThatDoNotSurviveTheTextRoundTripAreRefused() {
        const QString file = sample();
        const QByteArray before = readAll(file);
        const QByteArray folder = QFile::encodeName(dir.path());
        // runCli is called directly with byte arguments so that the picture name can hold the byte
        // 0xFF, which a QString argument could not carry unchanged.
        const CliRun r = [&] {
            CliRun run;
            QTextStream out(&run.out);
            QTextStream err(&run.err);
            run.code = kelvarin::runCli(QList<QByteArray>{"export", QFile::encodeName(file), "high",
                                                          folder + "/pic\xFF.bmp"},
                                        out, err);
            return run;
        }();
        // The name is refused with exit 1, not 2.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("can't be used"), qPrintable(r.err));
        // No file starting with "pic" may have been created under any name.
        QCOMPARE(QDir(dir.path()).entryList({"pic*"}), QStringList{});
        QCOMPARE(readAll(file), before);
    }

    // A FIFO never blocks the tool: it is neither opened nor replaced.
    void specialFilesAreRefused_data() {
        // Each row names the text that must precede "It is not a regular file.".
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("open") << QStringList{"info", "FIFO"} << "Cannot open file \"FIFO\". ";
        QTest::newRow("import") << QStringList{"import", "SAMPLE", "low", "FIFO"}
                                << "Cannot open file \"FIFO\". ";
        QTest::newRow("export") << QStringList{"export", "SAMPLE", "low", "FIFO"}
                                << "Cannot create file \"FIFO\". ";
        QTest::newRow("save") << QStringList{"pack", "SAMPLE", "-o", "FIFO"}
                              << "Cannot create file \"FIFO\". ";
    }
    void specialFilesAreRefused() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString file = sample();
        const QByteArray before = readAll(file);
        // The FIFO gets a picture's extension so export accepts the name and reaches the file
        // check.
        const QString fifo = path("fifo.bmp"); // a picture's name, which export takes
        QFile::remove(fifo);
        // mkfifo returns 0 once the FIFO exists; any earlier one was removed just before.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        args.replaceInStrings("SAMPLE", file);
        args.replaceInStrings("FIFO", fifo);
        const CliRun r = cli(args);
        QCOMPARE(r.code, 1);
        // The message is compared whole: the tool's prefix, the row's text with the FIFO's path,
        // the reason and one newline.
        QCOMPARE(r.err,
                 "kelvarin-cli: " + message.replace("FIFO", fifo) + "It is not a regular file.\n");
        // The FIFO is still there and still not a regular file, so it was neither opened for
        // writing nor replaced.
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        QCOMPARE(readAll(file), before);
    }

    // Past the file-size limit the tool reports a failed write instead of being killed, and
    // the old file stays.
    void fileSizeLimitIsAFailedWrite() {
        const QString file = sample();
        const QByteArray before = readAll(file);
        const QStringList files = QDir(dir.path()).entryList({"sample*"});
        QProcess p;
        // In the child before the tool starts: SIGXFSZ goes back to its default action, so the
        // tool gets no ignored signal from the test and must deal with it itself. Files are capped
        // at 4096 bytes, below the 21444 a map takes.
        p.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &small);
        });
        // --no-backup leaves the save as the only write.
        p.start(KELVARIN_CLI_PATH, {"pack", file, "--no-backup"}); // the save itself fails
        QVERIFY(p.waitForFinished());
        // A normal exit shows the tool was not killed by SIGXFSZ.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        // The editor's message, the file it concerns and the system's reason.
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()),
                 QString("kelvarin-cli: %1: Stream write error (File too large)\n").arg(file));
        QCOMPARE(readAll(file), before);
        // No extra sample* file, such as a partly written one, is left behind.
        QCOMPARE(QDir(dir.path()).entryList({"sample*"}), files);
    }

    void binaryHelpAndStreams() {
        QProcess p;
        p.start(KELVARIN_CLI_PATH, {"--help"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        // The help lists each command indented by two spaces and followed by a space.
        const QString help = p.readAllStandardOutput();
        for (const char* command :
             {"new", "info", "pack", "set-height", "clear", "derive", "export", "import"}) {
            QVERIFY2(help.contains(QString("  ") + command + " "), command);
        }
        // The same QProcess runs again once the first run has finished.
        p.start(KELVARIN_CLI_PATH, {"pack", path("missing.dat")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().startsWith("kelvarin-cli: Cannot open file"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
