// kelvarin-cli at the edges scripts meet, on the real program: words that look like options,
// standard output that can't be written or is a terminal, picture formats chosen by the name,
// and help that fits a terminal.
#include "support/CliRun.h"
#include "support/GameFixtures.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>

namespace {

/// One run of the real kelvarin-cli.
struct Run {
    int code = -1;
    QByteArray out;
    QString err;
};

/// Runs kelvarin-cli with `args` in the folder `cwd`, `input` on standard input and standard
/// output into `outputFile` when one is given.
Run runCli(const QStringList& args, const QString& cwd, const QByteArray& input = {},
           const QString& outputFile = {}) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    // Under AddressSanitizer, LeakSanitizer's check at exit crashes in a process that loaded
    // Qt's JPEG plugin (as render does for .jpg); leaks are not what these tests look for.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    if (!outputFile.isEmpty()) {
        p.setStandardOutputFile(outputFile);
    }
    p.start(KELVARIN_CLI_PATH, args);
    p.write(input);
    p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished() || p.exitStatus() != QProcess::NormalExit) {
        return r;
    }
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestCliEdges : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A fresh folder holding demo.dat (the demo map) and odd.dat (a file with findings).
    QString folder() {
        static int n = 0;
        const QString f = dir.filePath(QString("case%1").arg(++n));
        QDir().mkpath(f);
        WaterFileBuilder::writeBytes(f + "/demo.dat", gamefixtures::demoMap());
        WaterFileBuilder::writeBytes(f + "/odd.dat", gamefixtures::gameOddities().bytes());
        return f;
    }

private slots:
    // Before "--", a word that starts with '-' and is no option is refused with exit 2 and
    // nothing written, unless it falls where a number goes; after "--" it is a name.
    void wordsLikeOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // in the first line of standard error
        QTest::addColumn<QString>("written"); // the one new file, or empty
        const QString unknown = "kelvarin-cli: Unknown option \"%1\"";
        QTest::newRow("new -x") << QStringList{"new", "-x"} << 2 << unknown.arg("-x") << "";
        QTest::newRow("export to -j")
            << QStringList{"export", "demo.dat", "high", "-j"} << 2 << unknown.arg("-j") << "";
        QTest::newRow("among files")
            << QStringList{"info", "demo.dat", "-q"} << 2 << unknown.arg("-q") << "";
        QTest::newRow("before the command")
            << QStringList{"-x", "info", "demo.dat"} << 2 << unknown.arg("-x") << "";
        QTest::newRow("a word too many")
            << QStringList{"new", "a.dat", "-x"} << 2 << unknown.arg("-x") << "";
        QTest::newRow("a file named like a negative number")
            << QStringList{"pack", "-5.dat"} << 2 << unknown.arg("-5.dat") << "";
        QTest::newRow("where a coordinate goes")
            << QStringList{"paint", "demo.dat", "high", "3", "-x", "0"} << 2
            << "X1 must be a whole number from 0 to 127, not \"-x\""
            << "";
        QTest::newRow("a negative height")
            << QStringList{"set-height", "demo.dat", "1", "-3.5", "-o", "neg.dat"} << 0 << ""
            << "neg.dat";
        QTest::newRow("after --") << QStringList{"new", "--", "-x"} << 0 << ""
                                  << "-x";
        QTest::newRow("a value of -o") << QStringList{"pack", "demo.dat", "-o", "-y.dat"} << 0 << ""
                                       << "-y.dat";
    }
    void wordsLikeOptions() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, written);
        const QString f = folder();
        const QStringList before = filesIn(f);
        const QByteArray demo = readAll(f + "/demo.dat");
        const Run r = runCli(args, f);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.section('\n', 0, 0).contains(message), qPrintable(r.err));
        QStringList after = filesIn(f);
        if (!written.isEmpty()) {
            QVERIFY2(after.removeOne(written), qPrintable(after.join(' ')));
            QCOMPARE(readAll(f + "/" + written).size(), 21444);
        }
        QCOMPARE(after, before);
        QCOMPARE(readAll(f + "/demo.dat"), demo);
    }

    // Text written to a full device fails as a map written there does: one message, exit 1.
    void failedWritesToStandardOutput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("info") << QStringList{"info", "demo.dat"};
        QTest::newRow("info --json") << QStringList{"info", "demo.dat", "--json"};
        QTest::newRow("check with findings") << QStringList{"check", "odd.dat"};
        QTest::newRow("check --json") << QStringList{"check", "demo.dat", "--json"};
        QTest::newRow("diff") << QStringList{"diff", "demo.dat", "odd.dat"};
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("help paint") << QStringList{"help", "paint"};
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("completion") << QStringList{"completion", "bash"};
        QTest::newRow("export -") << QStringList{"export", "demo.dat", "high", "-"};
        QTest::newRow("render -") << QStringList{"render", "demo.dat", "low", "-"};
        QTest::newRow("pack -o -") << QStringList{"pack", "demo.dat", "-o", "-"};
    }
    void failedWritesToStandardOutput() {
        QFETCH(QStringList, args);
        if (!QFile::exists("/dev/full")) {
            QSKIP("no /dev/full here");
        }
        const QString f = folder();
        const Run r = runCli(args, f, {}, "/dev/full");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("kelvarin-cli: standard output: Stream write error (No space "
                                "left on device)\n"));
    }

    // The bytes of a map or picture are not written to a terminal; text is, and so are the
    // bytes to a file.
    void binaryOutputRefusedOnATerminal_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("refused");
        const QByteArray demo = gamefixtures::demoMap();
        QTest::newRow("export -") << QStringList{"export", "DEMO", "high", "-"} << QByteArray()
                                  << true;
        QTest::newRow("render -") << QStringList{"render", "DEMO", "low", "-"} << QByteArray()
                                  << true;
        QTest::newRow("-o -") << QStringList{"set-height", "DEMO", "1", "2", "-o", "-"}
                              << QByteArray() << true;
        QTest::newRow("a map from input back to output")
            << QStringList{"pack", "-"} << demo << true;
        QTest::newRow("new -") << QStringList{"new", "-"} << QByteArray() << true;
        QTest::newRow("a map from input to a file")
            << QStringList{"pack", "-", "-o", "OUT"} << demo << false;
        QTest::newRow("text") << QStringList{"info", "DEMO"} << QByteArray() << false;
        QTest::newRow("export to a file")
            << QStringList{"export", "DEMO", "high", "OUT.bmp"} << QByteArray() << false;
    }
    void binaryOutputRefusedOnATerminal() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(bool, refused);
        const QString f = folder();
        args.replaceInStrings("DEMO", f + "/demo.dat").replaceInStrings("OUT", f + "/out");
        const CliRun r = cli(args, input, true);
        QCOMPARE(r.code, refused ? 1 : 0);
        QCOMPARE(r.err.startsWith("kelvarin-cli: standard output is a terminal"), refused);
        QVERIFY(r.bytes.isEmpty());
        QCOMPARE(filesIn(f).size(), refused ? 2 : 2 + int(args.join(' ').contains("/out")));
    }

    // The real program on a real terminal (a pseudo-terminal made by script(1)).
    void terminalSeenByTheProgram() {
        if (QStandardPaths::findExecutable("script").isEmpty()) {
            QSKIP("no script(1)");
        }
        const QString f = folder();
        QProcess p;
        p.setWorkingDirectory(f);
        const QString command =
            QString("'%1' export demo.dat high -; echo \"exit $?\"").arg(KELVARIN_CLI_PATH);
        p.start("script", {"-qec", command, "/dev/null"});
        QVERIFY(p.waitForFinished());
        const QString seen = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(seen.contains("standard output is a terminal"), qPrintable(seen));
        QVERIFY2(seen.contains("exit 1"), qPrintable(seen));
        QVERIFY2(!seen.contains("BM"), qPrintable(seen));
    }

    // render writes the format OUT's extension names, PNG for "-"; another name is a usage
    // error and writes nothing.
    void renderFormatFollowsTheName_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QByteArray>("format"); // as QImageReader names it; empty: refused
        QTest::newRow("png") << "m.png" << QByteArray("png");
        QTest::newRow("PNG") << "m.PNG" << QByteArray("png");
        QTest::newRow("bmp") << "m.bmp" << QByteArray("bmp");
        QTest::newRow("jpg") << "m.jpg" << QByteArray("jpeg");
        QTest::newRow("jpeg") << "m.jpeg" << QByteArray("jpeg");
        const bool webp = QImageWriter::supportedImageFormats().contains("webp");
        QTest::newRow("webp") << "m.webp" << (webp ? QByteArray("webp") : QByteArray());
        QTest::newRow("no extension") << "m" << QByteArray();
        QTest::newRow("gif") << "m.gif" << QByteArray();
        QTest::newRow("dat") << "m.dat" << QByteArray();
        QTest::newRow("standard output") << "-" << QByteArray("png");
    }
    void renderFormatFollowsTheName() {
        QFETCH(QString, out);
        QFETCH(QByteArray, format);
        const QString f = folder();
        const Run r = runCli({"render", "demo.dat", "low", out, "--scale", "2"}, f);
        if (format.isEmpty()) {
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.startsWith("kelvarin-cli: OUT must end in .png, .bmp, .jpg, .jpeg"),
                     qPrintable(r.err));
            QCOMPARE(filesIn(f).size(), 2);
            return;
        }
        QCOMPARE(r.code, 0);
        QByteArray bytes = out == "-" ? r.out : readAll(f + "/" + out);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.read().size(), QSize(128, 128));
    }

    // export writes the same picture as a 4-bit BMP for .bmp and as a 4-bit indexed PNG for
    // .png, with the same palette and pixels; import reads either to the same map.
    void exportAndImportPng() {
        const QString f = folder();
        QCOMPARE(runCli({"export", "demo.dat", "high", "w.png"}, f).code, 0);
        QCOMPARE(runCli({"export", "demo.dat", "high", "W.BMP"}, f).code, 0);
        const QByteArray png = readAll(f + "/w.png");
        const QByteArray bmp = readAll(f + "/W.BMP");
        QCOMPARE(bmp.size(), 8310);
        QCOMPARE(bmp, runCli({"export", "demo.dat", "high", "-"}, f).out);
        // IHDR: 128 by 128, bit depth 4, colour type 3 (palette); PLTE: the BMP's 16 colours.
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(qFromBigEndian<quint32>(png.constData() + 16), 128u);
        QCOMPARE(qFromBigEndian<quint32>(png.constData() + 20), 128u);
        QCOMPARE(int(png[24]), 4);
        QCOMPARE(int(png[25]), 3);
        QCOMPARE(png.mid(37, 4), QByteArray("PLTE"));
        QCOMPARE(qFromBigEndian<quint32>(png.constData() + 33), 48u);
        for (int i = 0; i < 16; ++i) {
            const QByteArray rgb = png.mid(41 + 3 * i, 3);
            QByteArray bgr = bmp.mid(54 + 4 * i, 3);
            std::reverse(bgr.begin(), bgr.end());
            QCOMPARE(rgb, bgr);
        }
        const QImage fromPng = QImage::fromData(png, "png");
        const QImage fromBmp = QImage::fromData(bmp, "bmp");
        QCOMPARE(fromPng.size(), fromBmp.size());
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                QCOMPARE(fromPng.pixel(x, y), fromBmp.pixel(x, y));
            }
        }
        // Imported from either picture, from a file or standard input: the same map.
        QCOMPARE(
            runCli({"import", "demo.dat", "high", "w.png", "--seed", "4", "-o", "a.dat"}, f).code,
            0);
        QCOMPARE(
            runCli({"import", "demo.dat", "high", "W.BMP", "--seed", "4", "-o", "b.dat"}, f).code,
            0);
        const Run piped =
            runCli({"import", "demo.dat", "high", "-", "--seed", "4", "-o", "-"}, f, png);
        QCOMPARE(piped.code, 0);
        QCOMPARE(readAll(f + "/a.dat"), readAll(f + "/b.dat"));
        QCOMPARE(piped.out, readAll(f + "/b.dat"));
    }

    void exportRefusesOtherNames_data() {
        QTest::addColumn<QString>("picture");
        QTest::newRow("no extension") << "Water128";
        QTest::newRow("jpg") << "w.jpg";
        QTest::newRow("dat") << "w.dat";
    }
    void exportRefusesOtherNames() {
        QFETCH(QString, picture);
        const QString f = folder();
        const Run r = runCli({"export", "demo.dat", "high", picture}, f);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith("kelvarin-cli: PICTURE must end in .bmp, .png, not"),
                 qPrintable(r.err));
        QCOMPARE(filesIn(f).size(), 2);
    }

    // Every line of the help fits 80 columns; the version names the licence.
    void helpFitsATerminal_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--help") << QStringList{"--help"};
        for (const kelvarin::CommandSpec& c : kelvarin::cliCommands()) {
            QTest::addRow("help %s", c.name) << QStringList{"help", c.name};
        }
    }
    void helpFitsATerminal() {
        QFETCH(QStringList, args);
        const Run r = runCli(args, dir.path());
        QCOMPARE(r.code, 0);
        for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
            QVERIFY2(line.size() <= 80, qPrintable(line));
        }
    }

    void versionNamesTheLicence() {
        const Run r = runCli({"--version"}, dir.path());
        QCOMPARE(r.code, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("kelvarin-cli 1.0.0"));
        QVERIFY2(lines[1].contains("MIT licence"), qPrintable(lines[1]));
        QCOMPARE(lines[2], QString());
    }
};

QTEST_GUILESS_MAIN(TestCliEdges)
#include "tst_cli_edges.moc"
