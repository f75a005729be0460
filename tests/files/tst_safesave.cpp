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
#include <unistd.h>

using namespace kelvarin;

namespace {

// The user and group "nobody": another user than the one running the tests.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

struct stat statOf(const QString& path) {
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString saveMessage(const QString& path, const QByteArray& data, const SaveSteps& steps = {}) {
    try {
        saveFileSafely(path, data, steps);
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace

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

    // A symbolic link in a sticky folder that everyone may write to is followed only when this
    // user or the folder's owner made it: anyone else could have planted it there to have the
    // save replace a file elsewhere. Links are made here and given to "nobody" as its owner.
    void linksInSharedFolders_data() {
        QTest::addColumn<bool>("sticky"); // the folder holding the link: 1777, else 0777
        QTest::addColumn<uid_t>("folderOwner");
        QTest::addColumn<uid_t>("linkOwner");
        QTest::addColumn<QString>("name"); // saved through "shared/<name>"
        QTest::addColumn<bool>("followed");
        const uid_t me = geteuid();
        QTest::newRow("another user's link") << true << me << Nobody << "out.png" << false;
        QTest::newRow("another user's link to a folder")
            << true << me << Nobody << "folder-link/out.png" << false;
        QTest::newRow("own link") << true << me << me << "out.png" << true;
        QTest::newRow("folder owner's link") << true << Nobody << Nobody << "out.png" << true;
        QTest::newRow("folder not sticky") << false << me << Nobody << "out.png" << true;
    }
    void linksInSharedFolders() {
        if (geteuid() != 0) {
            QSKIP("Giving a link to another user needs root.");
        }
        QFETCH(bool, sticky);
        QFETCH(uid_t, folderOwner);
        QFETCH(uid_t, linkOwner);
        QFETCH(QString, name);
        QFETCH(bool, followed);
        QTemporaryDir here;
        const QDir d(here.path());
        d.mkdir("private");
        d.mkdir("shared");
        const QString victim = d.filePath("private/out.png");
        WaterFileBuilder::writeBytes(victim, "root's own");
        const QByteArray shared = QFile::encodeName(d.filePath("shared"));
        QCOMPARE(chmod(shared.constData(), sticky ? 01777 : 0777), 0);
        QCOMPARE(chown(shared.constData(), folderOwner, NoGroup), 0);
        // Either a link to the file, or a link to its folder with the file named below it.
        const bool toFolder = name.contains('/');
        const QString link = d.filePath(toFolder ? "shared/folder-link" : "shared/out.png");
        QVERIFY(QFile::link(toFolder ? d.filePath("private") : victim, link));
        QCOMPARE(lchown(QFile::encodeName(link).constData(), linkOwner, NoGroup), 0);

        const QString message = saveMessage(d.filePath("shared/" + name), "new");
        if (followed) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(readAll(victim), QByteArray("new"));
            QVERIFY(QFileInfo(link).isSymLink());
            return;
        }
        QVERIFY2(
            message.startsWith("Cannot create file \"" + d.filePath("shared/" + name) + "\". ") &&
                message.contains("belongs to another user"),
            qPrintable(message));
        QCOMPARE(readAll(victim), QByteArray("root's own"));
        QCOMPARE(QDir(d.filePath("private")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"out.png"});
    }

    // A save replaces the file with a new one, which keeps the old one's mode and, where the
    // process may give files away (as root), its owner and group.
    void ownerAndModeKept_data() {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("0644, own file") << 0644u << false;
        QTest::newRow("0600, own file") << 0600u << false;
        QTest::newRow("0664, own file") << 0664u << false;
        QTest::newRow("0640, another user's file") << 0640u << true;
        QTest::newRow("0020, another user's file") << 0020u << true;
        QTest::newRow("0755, another user's file") << 0755u << true;
    }
    void ownerAndModeKept() {
        QFETCH(uint, mode);
        QFETCH(bool, otherOwner);
        if (otherOwner && geteuid() != 0) {
            QSKIP("Saving another user's file needs root.");
        }
        QTemporaryDir here;
        const QString p = QDir(here.path()).filePath("f.dat");
        WaterFileBuilder::writeBytes(p, "old");
        const QByteArray name = QFile::encodeName(p);
        QCOMPARE(chmod(name.constData(), mode), 0);
        if (otherOwner) {
            QCOMPARE(chown(name.constData(), Nobody, NoGroup), 0);
        }
        const struct stat before = statOf(p);

        const QString message = saveMessage(p, "new");
        QVERIFY2(message.isEmpty(), qPrintable(message));
        const struct stat after = statOf(p);
        QCOMPARE(readAll(p), QByteArray("new"));
        QCOMPARE(after.st_mode & 07777, mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QVERIFY(after.st_ino != before.st_ino); // replaced, not written in place
    }

    // A new file gets the mode any new file of this process gets: 0666 less the umask.
    void newFileFollowsUmask() {
        const mode_t old = umask(027);
        const auto restore = qScopeGuard([old] { umask(old); });
        const QString p = dir.filePath("new-under-umask.dat");
        QVERIFY(saveMessage(p, "new").isEmpty());
        QCOMPARE(statOf(p).st_mode & 07777, mode_t(0640));
    }

    // When the old file's mode can't be given to the new one, the save fails and leaves the
    // old file as it was, rather than leaving it with the temporary file's private mode.
    void failedModeFailsTheSave() {
        QTemporaryDir here;
        const QString p = QDir(here.path()).filePath("f.dat");
        WaterFileBuilder::writeBytes(p, "old content");
        QCOMPARE(chmod(QFile::encodeName(p).constData(), 0644), 0);
        SaveSteps steps;
        steps.setMode = [](QFileDevice&, QFileDevice::Permissions) { return false; };
        const QString message = saveMessage(p, "new", steps);
        QVERIFY2(message.startsWith("Cannot create file \"" + p + "\". ") &&
                     message.contains("permissions"),
                 qPrintable(message));
        QCOMPARE(readAll(p), QByteArray("old content"));
        QCOMPARE(statOf(p).st_mode & 07777, mode_t(0644));
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.dat"});
    }

    // Any name the system allows can be saved again, however long: the temporary file's name
    // doesn't grow with the target's.
    void longNamesSave_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("248 bytes") << 248;
        QTest::newRow("249 bytes") << 249;
        QTest::newRow("255 bytes, the longest") << 255;
        QTest::newRow("255 bytes of two-byte letters") << -255;
    }
    void longNamesSave() {
        QFETCH(int, length);
        QTemporaryDir here;
        const QString leaf = length > 0
                                 ? QString(length - 4, 'n') + ".dat"
                                 : QString((-length - 1) / 2, QChar(0x00E9)) + "x"; // é: 2 bytes
        QCOMPARE(QFile::encodeName(leaf).size(), qAbs(length));
        const QString p = QDir(here.path()).filePath(leaf);
        QString message = saveMessage(p, "first");
        QVERIFY2(message.isEmpty(), qPrintable(message));
        message = saveMessage(p, "second");
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(readAll(p), QByteArray("second"));
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{leaf});
    }
};

QTEST_GUILESS_MAIN(TestSafeSave)
#include "tst_safesave.moc"
