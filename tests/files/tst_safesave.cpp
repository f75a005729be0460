// The one helper every write goes through: a file is replaced whole or not at all.
#include "files/Error.h"
#include "files/SafeSave.h"
#include "support/WaterFileBuilder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kelvarin;

class TestSafeSave : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void writesNewAndReplacesExisting() {
        const QString p = dir.filePath("f.bin");
        saveFileSafely(p, QByteArray(5000, 'a'));
        QCOMPARE(readAll(p), QByteArray(5000, 'a'));
        saveFileSafely(p, "short");
        QCOMPARE(readAll(p), QByteArray("short"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.bin"});
    }

    // What a save does to each kind of target. Only a regular file (or a new name) is
    // replaced; anything else is refused and left as it was. The device is reached through a
    // link to /dev/null, so a save that wrongly replaced it would replace the link only.
    void targets_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: the save succeeds
        QTest::newRow("new name") << "new.bin"
                                  << "";
        QTest::newRow("ordinary file") << "plain.bin"
                                       << "";
        QTest::newRow("link to ordinary file") << "link-to-plain"
                                               << "";
        QTest::newRow("device") << "link-to-device"
                                << "It is not a regular file.";
        QTest::newRow("fifo") << "fifo"
                              << "It is not a regular file.";
        QTest::newRow("link to nothing") << "dangling"
                                         << "It is not a regular file.";
        QTest::newRow("folder") << "sub"
                                << "It is a folder.";
        QTest::newRow("missing folder") << "no/such/folder/f.bin"
                                        << "No such file or directory";
        QTest::newRow("read-only file") << "ro.bin"
                                        << "Permission denied";
        QTest::newRow("file in read-only folder") << "rofolder/f.bin"
                                                  << "read-only";
        QTest::newRow("new name in read-only folder") << "rofolder/new.bin"
                                                      << "read-only";
    }
    void targets() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir here;
        const QDir d(here.path());
        WaterFileBuilder::writeBytes(d.filePath("plain.bin"), "old");
        WaterFileBuilder::writeBytes(d.filePath("ro.bin"), "old");
        QFile::setPermissions(d.filePath("ro.bin"),
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QVERIFY(QFile::link(d.filePath("plain.bin"), d.filePath("link-to-plain")));
        QVERIFY(QFile::link("/dev/null", d.filePath("link-to-device")));
        QVERIFY(QFile::link(d.filePath("missing"), d.filePath("dangling")));
        QCOMPARE(mkfifo(QFile::encodeName(d.filePath("fifo")).constData(), 0644), 0);
        d.mkdir("sub");
        d.mkdir("rofolder");
        WaterFileBuilder::writeBytes(d.filePath("rofolder/f.bin"), "old");
        // Read and enter only. As root the system would still let this process write there;
        // the save goes by the folder's mode, as it does for a read-only file.
        QFile::setPermissions(d.filePath("rofolder"),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(d.filePath("rofolder"), QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
        });
        const QString p = d.filePath(name);
        const QFileInfo before(p);

        QString message;
        try {
            saveFileSafely(p, "new");
        } catch (const Error& e) {
            message = e.message();
        }
        if (reason.isEmpty()) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(readAll(p), QByteArray("new"));
            // A link is written through: it stays a link, and the file it names is replaced.
            QCOMPARE(QFileInfo(p).isSymLink(), before.isSymLink());
            QStringList expected{"dangling",  "fifo",   "link-to-device", "link-to-plain",
                                 "plain.bin", "ro.bin", "rofolder",       "sub"};
            if (name == "new.bin") {
                expected << name;
            }
            expected.sort();
            QCOMPARE(
                d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
                expected); // and no temporary file left
            return;
        }
        const QString prefix = "Cannot create file \"" + p + "\". ";
        QVERIFY2(message.startsWith(prefix) && message.contains(reason), qPrintable(message));
        // Left as it was: still a link to the device, still a FIFO, the old bytes kept.
        QCOMPARE(QFileInfo(d.filePath("link-to-device")).symLinkTarget(), QString("/dev/null"));
        QVERIFY(!QFileInfo("/dev/null").isFile() && QFileInfo("/dev/null").exists());
        QVERIFY(!QFileInfo(d.filePath("fifo")).isFile());
        QVERIFY(QFileInfo(d.filePath("dangling")).isSymLink());
        QVERIFY(!QFile::exists(d.filePath("missing")));
        QCOMPARE(readAll(d.filePath("ro.bin")), QByteArray("old"));
        QCOMPARE(readAll(d.filePath("rofolder/f.bin")), QByteArray("old"));
        QCOMPARE(QDir(d.filePath("rofolder")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"f.bin"});
        QVERIFY(!QFile::exists(d.filePath("rofolder/new.bin")));
    }

    // Failures injected into the two disk steps: the old file stays whole, no temporary file
    // is left, and the message is the one of any failed write.
    void failedWriteOrFlushKeepsOldFile_data() {
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<bool>("failSync");
        QTest::newRow("write fails part-way") << true << false;
        QTest::newRow("flush to disk fails") << false << true;
    }
    void failedWriteOrFlushKeepsOldFile() {
        QFETCH(bool, failWrite);
        QFETCH(bool, failSync);
        QTemporaryDir here;
        const QString p = QDir(here.path()).filePath("f.bin");
        WaterFileBuilder::writeBytes(p, "old content");
        SaveSteps steps;
        if (failWrite) {
            // Half of the bytes go through, then the write fails.
            steps.write = [](QFileDevice& f, const char* data, qint64 size) -> qint64 {
                return f.size() > 0 ? -1 : f.write(data, size / 2);
            };
        }
        if (failSync) {
            steps.sync = [](QFileDevice&) { return false; };
        }
        QString message;
        try {
            saveFileSafely(p, QByteArray(21444, 'x'), steps);
        } catch (const Error& e) {
            message = e.message();
        }
        QCOMPARE(message, QString("Stream write error"));
        QCOMPARE(readAll(p), QByteArray("old content"));
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.bin"});
    }

    // A write that fails part-way (here: the process may not make files larger than 4 KiB)
    // reports "Stream write error" and leaves the old file as it was.
    void failedWriteLeavesOldFileUntouched() {
        const QString p = dir.filePath("big.bin");
        WaterFileBuilder::writeBytes(p, "old content");
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            saveFileSafely(p, QByteArray(21444, 'x'));
        } catch (const Error& e) {
            message = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(message, QString("Stream write error"));
        QCOMPARE(readAll(p), QByteArray("old content"));
        QCOMPARE(QDir(dir.path()).entryList({"big*"}, QDir::Files), QStringList{"big.bin"});
    }
};

QTEST_GUILESS_MAIN(TestSafeSave)
#include "tst_safesave.moc"
