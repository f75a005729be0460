// kelvarin-cli against inputs that would sink a careless tool: files and streams far longer
// than a water file or a picture, and running out of memory.
#include "support/CliRun.h"
#include "support/GameFixtures.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <new>
#include <sys/resource.h>

namespace {

constexpr qint64 MB = 1024 * 1024;

const QString demoMap = QStringLiteral(KELVARIN_FIXTURES_DIR "/demo-waterpro.dat");

/// Bytes that arrive in order and tell no length, as a pipe does.
class Stream : public QIODevice {
public:
    explicit Stream(const QByteArray& bytes) : bytes_(bytes) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override {
        const qint64 n = std::min(size, bytes_.size() - at_);
        std::copy_n(bytes_.constData() + at_, n, data);
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

/// A stream whose first read finds no memory left, as reading a huge input would.
class Exhausted : public QIODevice {
public:
    Exhausted() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { throw std::bad_alloc(); }
    qint64 writeData(const char*, qint64) override { return -1; }
};

/// The words of a command line with "SPARSE", "OUT" and "DEMO" put in.
QStringList filledIn(QStringList args, const QString& sparse, const QString& out) {
    for (QString& a : args) {
        a.replace("SPARSE", sparse).replace("OUT", out).replace("DEMO", demoMap);
    }
    return args;
}

} // namespace

class TestCliInputs : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString sparse; // 100 GB of zeros that take no room on the disk
    bool sparseMade = false;

private slots:
    void initTestCase() {
        sparse = dir.filePath("sparse.dat");
        QFile f(sparse);
        QVERIFY(f.open(QIODevice::WriteOnly));
        sparseMade = f.resize(100 * 1024 * MB);
    }

    // A file of 100 GB is read only as far as the command needs: a water file's layout and
    // one byte more, and a picture not at all, since it is larger than any picture may be.
    void hugeSparseFile_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected"); // a line of the output, or the message
        QTest::newRow("check") << QStringList{"check", "SPARSE"} << 3
                               << "  Open and save: change 107374161533 bytes (header word 1, "
                                  "extents block 576, past the layout 107374160956)";
        QTest::newRow("check --json")
            << QStringList{"check", "SPARSE", "--json"} << 3 << "\"fileSize\":107374182400";
        QTest::newRow("info") << QStringList{"info", "SPARSE"} << 0
                              << "Dry cells: 0 of 16384 in 128x128, 0 of 4096 in 64x64";
        QTest::newRow("diff") << QStringList{"diff", "SPARSE", "SPARSE"} << 0 << "";
        QTest::newRow("render --background")
            << QStringList{"render", "DEMO", "high", "OUT", "--background", "SPARSE"} << 1
            << "kelvarin-cli: Cannot open file \"SPARSE\". It is larger than 512 MB, the most "
               "this program reads.";
        QTest::newRow("import") << QStringList{"import", "DEMO", "high", "SPARSE", "-o", "OUT"} << 1
                                << "Bitmap image is not valid";
    }
    void hugeSparseFile() {
        if (!sparseMade) {
            QSKIP("This file system can't hold a sparse file of 100 GB.");
        }
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, expected);
        const QString out = dir.filePath("out.png");
        const CliRun r = cli(filledIn(args, sparse, out));
        QVERIFY2(r.code == code, qPrintable(r.err));
        expected.replace("SPARSE", sparse);
        QVERIFY2((r.out + r.err).contains(expected), qPrintable(r.out + r.err));
    }

    // What lies past a water file's layout: counted where the length is known (a file, or a
    // file given as standard input), only known to be there when a stream goes on past the
    // layout and its one byte more.
    void pastTheLayout_data() {
        QTest::addColumn<bool>("stream");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fileSize"); // in the JSON report
        QTest::addColumn<QString>("trailing");
        QTest::newRow("stream, the layout alone")
            << true << 0 << "  Open and save: leave the file byte for byte"
            << "21444"
            << "0";
        QTest::newRow("stream, longer")
            << true << 10 << "  Open and save: change at least 1 byte (past the layout at least 1)"
            << "null"
            << "null";
        QTest::newRow("file as standard input, longer")
            << false << 10 << "  Open and save: change 10 bytes (past the layout 10)"
            << "21454"
            << "10";
    }
    void pastTheLayout() {
        QFETCH(bool, stream);
        QFETCH(int, extra);
        QFETCH(QString, line);
        QFETCH(QString, fileSize);
        QFETCH(QString, trailing);
        const QByteArray bytes =
            gamefixtures::reducedWithWater().bytes() + QByteArray(extra, '\x7f');
        for (const bool json : {false, true}) {
            Stream piped(bytes);
            QBuffer file;
            file.setData(bytes);
            file.open(QIODevice::ReadOnly);
            QStringList args{"check", "-"};
            if (json) {
                args << "--json";
            }
            const CliRun r = cli(args, stream ? static_cast<QIODevice&>(piped) : file);
            QVERIFY2(r.code == (extra > 0 ? 3 : 0), qPrintable(r.out + r.err));
            if (!json) {
                QVERIFY2(r.out.split('\n').contains(line), qPrintable(r.out));
                continue;
            }
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            const auto text = [](const QJsonValue& v) {
                return v.isNull() ? QString("null") : QString::number(v.toInteger());
            };
            QCOMPARE(text(o["fileSize"]), fileSize);
            QCOMPARE(text(o["openAndSave"].toObject()["sections"].toObject()["trailing"]),
                     trailing);
        }
    }

    // Running out of memory while reading ends the command as a failure with a message, never
    // through an exception that nobody catches.
    void outOfMemoryIsAFailure_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("info -") << QStringList{"info", "-"};
        QTest::newRow("check -") << QStringList{"check", "-"};
        QTest::newRow("diff - DEMO") << QStringList{"diff", "-", "DEMO"};
        QTest::newRow("render --background -")
            << QStringList{"render", "DEMO", "high", "OUT", "--background", "-"};
        QTest::newRow("import DEMO high -") << QStringList{"import", "DEMO", "high", "-"};
    }
    void outOfMemoryIsAFailure() {
        QFETCH(QStringList, args);
        Exhausted input;
        const CliRun r = cli(filledIn(args, sparse, dir.filePath("out.png")), input);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("kelvarin-cli: Not enough memory to carry out the command.\n"));
    }

    // The real tool fed an endless stream of zeros (up to 2 GB) on standard input, in a process
    // that may not take 1 GB: it reads what it needs and stops, so the stream it took stays
    // within a small bound, and a picture within the picture limit.
    void endlessStreams_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<qint64>("memoryLimit"); // address space of the process, in MB
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");  // on standard error
        QTest::addColumn<qint64>("mostTaken"); // of the stream, in MB
        QTest::newRow("info -") << QStringList{"info", "-"} << 1024ll << 0 << "" << 64ll;
        QTest::newRow("check -") << QStringList{"check", "-"} << 1024ll << 3 << "" << 64ll;
        QTest::newRow("pack -") << QStringList{"pack", "-"} << 1024ll << 0 << "" << 64ll;
        QTest::newRow("diff - DEMO")
            << QStringList{"diff", "-", "DEMO"} << 1024ll << 3 << "" << 64ll;
        QTest::newRow("render -") << QStringList{"render", "-", "high", "OUT"} << 1024ll << 0 << ""
                                  << 64ll;
        QTest::newRow("render --background -")
            << QStringList{"render", "DEMO", "high", "OUT", "--background", "-"} << 1024ll << 1
            << "kelvarin-cli: standard input: The picture is larger than 512 MB, the most this "
               "program reads.\n"
            << 512ll + 64;
        QTest::newRow("render --background -, memory short")
            << QStringList{"render", "DEMO", "high", "OUT", "--background", "-"} << 256ll << 1
            << "kelvarin-cli: Not enough memory to carry out the command.\n"
            << 512ll + 64;
    }
    void endlessStreams() {
        QFETCH(QStringList, args);
        QFETCH(qint64, memoryLimit);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(qint64, mostTaken);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer reserves far more address space than any limit here would allow.
        memoryLimit = 0;
#endif
        QProcess p;
        p.setChildProcessModifier([memoryLimit] {
            if (memoryLimit > 0) {
                const rlimit limit{rlim_t(memoryLimit * MB), rlim_t(memoryLimit * MB)};
                setrlimit(RLIMIT_AS, &limit);
            }
        });
        qint64 taken = 0;
        connect(&p, &QProcess::bytesWritten, this, [&taken](qint64 n) { taken += n; });
        p.start(KELVARIN_CLI_PATH, filledIn(args, sparse, dir.filePath("out.png")));
        QVERIFY(p.waitForStarted());
        const QByteArray zeros(MB, '\0');
        for (qint64 offered = 0; offered < 2048 * MB && p.state() == QProcess::Running;
             offered += zeros.size()) {
            p.write(zeros);
            while (p.bytesToWrite() > 0 && p.waitForBytesWritten(-1)) {
            }
        }
        p.closeWriteChannel();
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(-1));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(p.exitCode() == code, qPrintable(err));
        if (memoryLimit > 0 || !message.contains("memory")) {
            QCOMPARE(err, message);
        }
        QVERIFY2(taken <= mostTaken * MB, qPrintable(QString::number(taken)));
    }
};

QTEST_GUILESS_MAIN(TestCliInputs)
#include "tst_cli_inputs.moc"
