// Kept unsaved changes: the recovery file's format read back exactly, damaged files set aside,
// writes that fail leaving a whole file or none, and the keeper's timing; and the copy of the
// original a first save keeps.
#include "document/Recovery.h"
#include "document/WaterFile.h"
#include "files/Error.h"
#include "files/OriginalCopy.h"
#include "support/WaterFileBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <cmath>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kelvarin;

namespace {

// A map as only editing leaves it, which an open and a save would not give back: two levels at
// one height, an unused level with a height, a kept height for code 20, extents of zeros.
WaterMap editedMap() {
    WaterMap map;
    map.MapLoaded = true;
    map.Levels[0] = 2.5f;
    map.Levels[1] = 2.5f;
    map.Levels[4] = -0.0f;
    map.Levels[9] = 7.25f; // no cell uses it
    map.KeptHeights[20 - KeptCodeFirst] = 11.0f;
    map.LowRes.fill(NoWater);
    map.HighRes.fill(NoWater);
    map.HighRes[0] = 0;
    map.HighRes[1] = 1;
    map.HighRes[2] = 4;
    map.HighRes[3] = 20;
    map.HighRes[16383] = 200;
    map.LowRes[7] = 1;
    return map;
}

QByteArray rehashed(QByteArray bytes) {
    bytes.chop(32);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // The kept map comes back bit for bit, with what the offer needs.
    void recordReadsBackExactly() {
        const WaterMap map = editedMap();
        RecoveryRecord record =
            RecoveryRecord::of(map, QStringLiteral("/games/gta3/data/水.dat"), false);
        record.fileSize = 21444;
        record.fileModified = 1234567890123;
        const RecoveryRecord back = decodeRecovery(encodeRecovery(record));
        QCOMPARE(back.path, record.path);
        QCOMPARE(back.newMap, false);
        QCOMPARE(back.written.toMSecsSinceEpoch(), record.written.toMSecsSinceEpoch());
        QCOMPARE(back.fileSize, 21444);
        QCOMPARE(back.fileModified, 1234567890123);

        WaterMap restored;
        restored.FileName = QStringLiteral("kept");
        restoreRecoveredMap(restored, back);
        QVERIFY(restored.MapLoaded);
        QCOMPARE(restored.FileName, QString("kept"));
        QCOMPARE(std::memcmp(restored.Levels.data(), map.Levels.data(), sizeof map.Levels), 0);
        QVERIFY(std::signbit(restored.Levels[4]));
        QCOMPARE(restored.KeptHeights[20 - KeptCodeFirst], 11.0f);
        QCOMPARE(restored.LowRes, map.LowRes);
        QCOMPARE(restored.HighRes, map.HighRes);
        QCOMPARE(encodeWaterFile(restored), encodeWaterFile(map)); // extents of zeros too
    }

    // Anything but a whole file of this format is refused and, read from disk, set aside under
    // another name: neither offered nor overwritten, nor deleted.
    void damagedFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good =
            encodeRecovery(RecoveryRecord::of(editedMap(), "/w/waterpro.dat", false));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut in the header") << good.left(20);
        QTest::newRow("cut in the map") << good.left(good.size() - 5000);
        QTest::newRow("a map byte changed")
            << QByteArray(good).replace(good.size() - 100, 1, "\x7f");
        QTest::newRow("bytes after the end") << good + QByteArray(10, '\0');
        QByteArray otherVersion = good;
        qToLittleEndian<quint32>(2, otherVersion.data() + 8);
        QTest::newRow("another format version") << rehashed(otherVersion);
        QByteArray otherMagic = good;
        otherMagic[0] = 'X';
        QTest::newRow("no signature") << rehashed(otherMagic);
        QByteArray longPath = good;
        qToLittleEndian<quint32>(0x7fffffff, longPath.data() + 40);
        QTest::newRow("a path length past the end") << rehashed(longPath);
        WaterMap nan = editedMap();
        nan.Levels[3] = std::nanf("");
        QTest::newRow("a height that is not a number")
            << encodeRecovery(RecoveryRecord::of(nan, "/w/waterpro.dat", false));
    }
    void damagedFileIsSetAside() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString file = folder.filePath("x.recovery");
        WaterFileBuilder::writeBytes(file, bytes);

        WaterMap map = editedMap();
        const QByteArray before = encodeWaterFile(map);
        bool refused = false;
        try {
            restoreRecoveredMap(map, decodeRecovery(bytes));
        } catch (const Error& e) {
            refused = e.message().startsWith("The recovery file is damaged");
        }
        QVERIFY(refused);
        QCOMPARE(encodeWaterFile(map), before); // nothing half-restored

        QVERIFY(!readRecovery(file));
        const QStringList left = filesIn(folder.path());
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().startsWith("x.recovery.damaged-"), qPrintable(left.first()));
        QCOMPARE(readAll(folder.filePath(left.first())), bytes);
        QVERIFY(!latestRecovery(folder.path()));
    }

    // What isn't a regular file is not read (a pipe would block until a writer came) and is
    // left where it is.
    void onlyARegularFileIsRead() {
        QTemporaryDir folder;
        const QString pipe = folder.filePath("x.recovery");
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        QDir(folder.path()).mkdir("y.recovery");
        QVERIFY(!readRecovery(pipe));
        QVERIFY(!readRecovery(folder.filePath("y.recovery")));
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        QVERIFY(QFileInfo(folder.filePath("y.recovery")).isDir());
    }

    // One file per water file, the same however the path is spelled; one for a new map.
    void oneFilePerWaterFile() {
        const QString f = dir.path();
        const QString a = recoveryFileFor(f, f + "/gta3/waterpro.dat", false);
        QCOMPARE(recoveryFileFor(f, f + "/vc/../gta3/./waterpro.dat", false), a);
        QVERIFY(a != recoveryFileFor(f, f + "/vc/waterpro.dat", false));
        QVERIFY(a != recoveryFileFor(f, f + "/gta3/waterpro.dat", true));
        QCOMPARE(QFileInfo(a).absolutePath(), f);
    }

    // The most recent recovery wins; damaged ones met on the way are set aside.
    void latestIsTheMostRecent() {
        QTemporaryDir folder;
        RecoveryRecord older = RecoveryRecord::of(editedMap(), "/w/a.dat", false);
        older.written = older.written.addSecs(-60);
        RecoveryRecord newer = RecoveryRecord::of(editedMap(), "/w/b.dat", false);
        writeRecovery(folder.filePath("b.recovery"), older);
        writeRecovery(folder.filePath("c.recovery"), newer);
        WaterFileBuilder::writeBytes(folder.filePath("a.recovery"), "junk");
        const auto latest = latestRecovery(folder.path());
        QVERIFY(latest);
        QCOMPARE(latest->first, folder.filePath("c.recovery"));
        QCOMPARE(latest->second.path, QString("/w/b.dat"));
        QVERIFY(!QFile::exists(folder.filePath("a.recovery")));
    }

    // A write that fails part-way or whose flush fails leaves the recovery as it was (whole),
    // or absent when there was none; no temporary file stays.
    void failedWriteLeavesWholeOrNone_data() {
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<bool>("existing");
        QTest::newRow("write fails, none before") << true << false;
        QTest::newRow("write fails, one before") << true << true;
        QTest::newRow("flush fails, none before") << false << false;
        QTest::newRow("flush fails, one before") << false << true;
    }
    void failedWriteLeavesWholeOrNone() {
        QFETCH(bool, failWrite);
        QFETCH(bool, existing);
        QTemporaryDir folder;
        const QString file = folder.filePath("recovery/k.recovery");
        const RecoveryRecord old = RecoveryRecord::of(WaterMap(), "/w/old.dat", false);
        if (existing) {
            writeRecovery(file, old);
        }
        SaveSteps steps;
        if (failWrite) {
            steps.write = [](QFileDevice& f, const char* data, qint64 size) -> qint64 {
                return f.size() > 0 ? -1 : f.write(data, size / 2);
            };
        } else {
            steps.sync = [](QFileDevice&) { return false; };
        }
        QVERIFY_THROWS_EXCEPTION(
            Error,
            writeRecovery(file, RecoveryRecord::of(editedMap(), "/w/new.dat", false), steps));
        if (existing) {
            const std::optional<RecoveryRecord> back = readRecovery(file);
            QVERIFY(back);
            QCOMPARE(back->path, QString("/w/old.dat"));
            QCOMPARE(filesIn(folder.filePath("recovery")), QStringList{"k.recovery"});
        } else {
            QCOMPARE(filesIn(folder.filePath("recovery")), QStringList{});
        }
    }

#ifdef Q_OS_UNIX
    // A process killed (SIGKILL) at any moment while it writes recovery files leaves one that
    // reads back whole, one of the maps it wrote, never a damaged one.
    void killedWriterLeavesAWholeFile() {
        QTemporaryDir folder;
        const QString file = folder.filePath("recovery/k.recovery");
        WaterMap a = editedMap();
        WaterMap b = editedMap();
        b.HighRes.fill(3);
        const RecoveryRecord first = RecoveryRecord::of(a, "/w/waterpro.dat", false);
        const RecoveryRecord second = RecoveryRecord::of(b, "/w/waterpro.dat", false);
        writeRecovery(file, first);
        for (int round = 0; round < 20; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                for (int i = 0;; ++i) {
                    try {
                        writeRecovery(file, i % 2 ? first : second);
                    } catch (...) {
                        _exit(2);
                    }
                }
            }
            QThread::usleep(static_cast<unsigned long>(2000 + 1700 * round));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
            const std::optional<RecoveryRecord> back = readRecovery(file);
            QVERIFY2(back, qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY(back->map == first.map || back->map == second.map);
        }
    }
#endif

    // The keeper writes within a second of a change (not at once), again with each later
    // change, at once on flush(), and removes the file on saved(). A failing disk leaves no
    // file and doesn't stop it.
    void keeperWritesAfterAChangeAndRemovesOnSave() {
        QTemporaryDir folder;
        const QString water = dir.filePath("keeper/waterpro.dat");
        QDir().mkpath(dir.filePath("keeper"));
        WaterFileBuilder().writeTo(water);
        WaterMap map = editedMap();
        RecoveryKeeper keeper(map, folder.path());
        QList<bool> states;
        keeper.setOnUnsavedChanged([&states](bool unsaved) { states << unsaved; });
        keeper.follow(water, false);
        const QString file = keeper.file();
        QCOMPARE(file, recoveryFileFor(folder.path(), water, false));

        keeper.changed();
        QVERIFY(keeper.unsaved());
        QVERIFY(!QFile::exists(file));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 3000);
        std::optional<RecoveryRecord> kept = readRecovery(file);
        QVERIFY(kept);
        QCOMPARE(kept->path, QFileInfo(water).absoluteFilePath());
        QCOMPARE(kept->map, encodeWaterFile(map));
        QCOMPARE(kept->fileSize, 21444);
        QVERIFY(!kept->fileChangedOnDisk());

        map.HighRes[500] = 3;
        keeper.changed();
        keeper.flush();
        QCOMPARE(readRecovery(file)->map, encodeWaterFile(map));

        keeper.saved(water);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!keeper.unsaved());
        QCOMPARE(states, (QList<bool>{true, false}));

        // Every write fails: no file, the map stays unsaved, and a later good write works.
        SaveSteps failing;
        failing.sync = [](QFileDevice&) { return false; };
        keeper.setSaveSteps(failing);
        keeper.changed();
        keeper.flush();
        QVERIFY(keeper.unsaved());
        QCOMPARE(filesIn(folder.path()), QStringList{});
        keeper.setSaveSteps({});
        keeper.changed();
        keeper.flush();
        QVERIFY(readRecovery(file));
    }

    // A change of the water file's size or time on disk since it was opened shows.
    void fileChangedOnDiskSinceOpened() {
        const QString water = dir.filePath("changed.dat");
        WaterFileBuilder().writeTo(water);
        RecoveryRecord record = RecoveryRecord::of(WaterMap(), water, false);
        record.noteFileOnDisk(water);
        QVERIFY(!record.fileChangedOnDisk());
        QFile f(water);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(record.fileChangedOnDisk());
        QFile::remove(water);
        QVERIFY(record.fileChangedOnDisk());
    }

    // The copy of the original: made once, of the bytes before the save, never over an
    // existing copy, none for a file that doesn't exist; a failed copy names NAME.orig and
    // leaves nothing.
    void originalIsCopiedOnce() {
        QTemporaryDir here;
        const QString water = here.filePath("waterpro.dat");
        QVERIFY(!keepOriginal(water));
        QCOMPARE(filesIn(here.path()), QStringList{});
        WaterFileBuilder::writeBytes(water, "first");
        QVERIFY(keepOriginal(water));
        QCOMPARE(readAll(water + ".orig"), QByteArray("first"));
        WaterFileBuilder::writeBytes(water, "second");
        QVERIFY(!keepOriginal(water));
        QCOMPARE(readAll(water + ".orig"), QByteArray("first"));
    }

    void failedOriginalCopyNamesIt() {
        QTemporaryDir here;
        const QString water = here.filePath("waterpro.dat");
        WaterFileBuilder::writeBytes(water, "game bytes");
        SaveSteps failing;
        failing.sync = [](QFileDevice&) { return false; };
        QString message;
        try {
            keepOriginal(water, failing);
        } catch (const Error& e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1.orig\". ").arg(water)),
                 qPrintable(message));
        QCOMPARE(filesIn(here.path()), QStringList{"waterpro.dat"});
    }
};

QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
