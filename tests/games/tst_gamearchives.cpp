/*
 * Tests how a game folder is searched and its model archives are read. The path helpers resolve a
 * listed path against the disk without regard to case or separator style. detectGame picks the
 * game from the list file in the data folder, and gameArchiveList turns that file into archive
 * paths in load order. GameArchives opens those archives, records the ones it cannot use, and
 * answers reads by entry name. writeGame fills each archive with one-pixel tiles of distinct
 * colours, so a read entry's first pixel shows which archive or entry supplied it.
 */
#include "games/GameArchives.h"
#include "games/GamePaths.h"
#include "games/TextureDictionary.h"
#include "support/GameArchiveWriter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kelvarin;
using namespace gamearchive;

// QTest::addColumn and QFETCH need GameKind registered as a metatype before it can serve as a data
// column.
Q_DECLARE_METATYPE(kelvarin::GameKind)

namespace {

// The colour of a tile tells which archive (or which entry) it came from.
constexpr QRgb FromGta3Img = 0xFFC80000u;
constexpr QRgb FromCdImage = 0xFF00C800u;
constexpr QRgb FromTxdImg = 0xFF0000C8u;
// Marks the second of two entries in gta3.img whose names differ only in case. The test expects it
// never to be returned.
constexpr QRgb SecondInOneDir = 0xFFC8C8C8u;
// Marks Late.Img. Its CDIMAGE line comes after the IPL line, so only the gta3 rows expect it to
// win.
constexpr QRgb AfterIpl = 0xFFC8C800u;

// A dictionary holding one 1x1 texture of a single colour, so pixel (0,0) of the first texture
// identifies the tile's source.
QByteArray tile(QRgb colour) {
    return dictionary({texture8888(solid(1, colour))});
}

/// A game folder in mixed spellings (one folder MODELS, files in any case): models/gta3.img, an
/// archive named by a CDIMAGE line, one named after the first IPL line, and the texture cache
/// models/txd.img.
void writeGame(const QString& root, GameKind game) {
    // radar02.txd and RADAR02.TXD share one directory. Since lookup ignores case, the first of the
    // two should win. radar03 is overridden by txd.img and radar05 by Late.Img, both only for
    // gta3.
    writeImg(root + "/MODELS/GTA3.IMG", {{"radar00.txd", tile(FromGta3Img)},
                                         {"radar01.txd", tile(FromGta3Img)},
                                         {"radar02.txd", tile(FromGta3Img)},
                                         {"RADAR02.TXD", tile(SecondInOneDir)},
                                         {"radar03.txd", tile(FromGta3Img)},
                                         {"RADAR04.TXD", tile(FromGta3Img)},
                                         {"radar05.txd", tile(FromGta3Img)}});
    writeImg(root + "/MODELS/Extra/extra.img",
             {{"radar01.txd", tile(FromCdImage)}, {"Radar06.txd", tile(FromCdImage)}});
    writeImg(root + "/MODELS/Late.Img", {{"radar05.txd", tile(AfterIpl)}});
    writeImg(root + "/MODELS/txd.img", {{"radar03.txd", tile(FromTxdImg)}});
    // Has CRLF line ends, a comment line, and an IMG line that must not be taken as an archive.
    // The indented lower-case cdimage line carries a trailing comment. Its spellings (EXTRA, late)
    // differ from the disk (Extra, Late), so every path needs the case-blind lookup.
    const QByteArray list = "# archives\r\n"
                            "IMG DATA\\MAPS\\generic.ide\r\n"
                            "  cdimage  MODELS\\EXTRA\\EXTRA.IMG   # more models\r\n"
                            "IPL DATA\\MAPS\\x.ipl\r\n"
                            "CDIMAGE models\\late.img\r\n";
    // Each game gets its list in a different case spelling, so detection is exercised in upper and
    // lower case.
    writeFile(root + (game == GameKind::ViceCity ? "/DATA/GTA_VC.DAT" : "/data/gta3.dat"), list);
}

} // namespace

class TestGameArchives : public QObject {
    Q_OBJECT

private slots:
    void findsPartsIgnoringCase_data();
    void findsPartsIgnoringCase();
    void prefersTheExactSpelling();
    void namesTheMissingPath();
    void detectsTheGame_data();
    void detectsTheGame();
    void listsArchivesInTheGamesOrder_data();
    void listsArchivesInTheGamesOrder();
    void laterArchivesWinFirstEntryOfADirWins_data();
    void laterArchivesWinFirstEntryOfADirWins();
    void notesArchivesThatCantBeRead();
    void boundsEveryEntryByTheFile();
};

void TestGameArchives::findsPartsIgnoringCase_data() {
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    // Asked paths may use backslashes as the list files do; the result keeps the spelling found on
    // disk.
    QTest::newRow("upper case asked") << "data/waterpro.dat"
                                      << "DATA\\WATERPRO.DAT" << true;
    QTest::newRow("upper case on disk") << "MODELS/GTA3.IMG"
                                        << "models/gta3.img" << true;
    QTest::newRow("mixed") << "Data/WaterPro.Dat"
                           << "DATA\\waterpro.dat" << true;
    // In C++ this is A\\b//C.TXT: empty parts between doubled separators are skipped.
    QTest::newRow("doubled separators") << "a/b/c.txt"
                                        << "A\\\\b//C.TXT" << true;
    QTest::newRow("missing file") << "data/other.dat"
                                  << "data/waterpro.dat" << false;
    QTest::newRow("missing folder") << "models/gta3.img"
                                    << "data/gta3.img" << false;
    // A file named data cannot serve as a folder, so the lookup fails instead of matching the
    // name.
    QTest::newRow("file as a folder") << "data"
                                      << "data/waterpro.dat" << false;
}

void TestGameArchives::findsPartsIgnoringCase() {
    QFETCH(QString, onDisk);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    QTemporaryDir root;
    writeFile(root.filePath(onDisk), "x");
    // findInFolder returns root joined with the on-disk spelling of each part, or an empty string
    // when any part is missing.
    QCOMPARE(findInFolder(root.path(), asked), found ? root.filePath(onDisk) : QString());
}

void TestGameArchives::prefersTheExactSpelling() {
    QTemporaryDir root;
    writeFile(root.filePath("data/A.DAT"), "upper");
    writeFile(root.filePath("data/a.dat"), "lower");
    // B.dat sorts before b.dat in name order because upper-case letters precede lower-case ones.
    writeFile(root.filePath("data/B.dat"), "upper");
    writeFile(root.filePath("data/b.dat"), "lower");
    QCOMPARE(findInFolder(root.path(), "data/a.dat"), root.filePath("data/a.dat"));
    QCOMPARE(findInFolder(root.path(), "data/A.DAT"), root.filePath("data/A.DAT"));
    // No exact spelling: the first in name order.
    QCOMPARE(findInFolder(root.path(), "DATA/b.DAT"), root.filePath("data/B.dat"));
}

void TestGameArchives::namesTheMissingPath() {
    QTemporaryDir root;
    writeFile(root.filePath("Data/other.dat"), "x");
    // Parts that exist keep their disk spelling (Data), and the rest keep the asked spelling with
    // slashes. A missing file can therefore still be named in a message.
    QCOMPARE(pathInFolder(root.path(), "data\\waterpro.dat"), root.filePath("Data/waterpro.dat"));
    QCOMPARE(pathInFolder(root.path(), "models/gta3.img"), root.filePath("models/gta3.img"));
    QCOMPARE(pathInFolder(root.filePath("nowhere"), "data/waterpro.dat"),
             root.filePath("nowhere/data/waterpro.dat"));
}

void TestGameArchives::detectsTheGame_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<GameKind>("game");
    QTest::newRow("nothing") << QStringList{"data/waterpro.dat"} << GameKind::Unknown;
    QTest::newRow("gta3") << QStringList{"data/gta3.dat"} << GameKind::Gta3;
    QTest::newRow("vice city, upper case") << QStringList{"DATA/GTA_VC.DAT"} << GameKind::ViceCity;
    // With both list files present, Vice City is chosen.
    QTest::newRow("both: vice city")
        << QStringList{"data/gta3.dat", "data/gta_vc.dat"} << GameKind::ViceCity;
    // Only a regular file counts as a list, and only inside the data folder (see the next row
    // too).
    QTest::newRow("a folder named like the list")
        << QStringList{"data/gta3.dat/x"} << GameKind::Unknown;
    QTest::newRow("list outside data") << QStringList{"gta3.dat"} << GameKind::Unknown;
}

void TestGameArchives::detectsTheGame() {
    QFETCH(QStringList, files);
    QFETCH(GameKind, game);
    QTemporaryDir root;
    for (const QString& f : files) {
        writeFile(root.filePath(f), "");
    }
    QCOMPARE(detectGame(root.path()), game);
}

void TestGameArchives::listsArchivesInTheGamesOrder_data() {
    QTest::addColumn<GameKind>("game");
    QTest::addColumn<QStringList>("archives");
    // models/gta3.img comes first, then each CDIMAGE path in list order as spelled in the list
    // with backslashes turned to slashes, and models/txd.img comes last. The IMG line adds
    // nothing.
    QTest::newRow("gta3: every CDIMAGE line, the texture cache last")
        << GameKind::Gta3
        << QStringList{"models/gta3.img", "MODELS/EXTRA/EXTRA.IMG", "models/late.img",
                       "models/txd.img"};
    // Reading stops at the first IPL line, so late.img is left out, and no texture cache is added.
    QTest::newRow("vice city: lines before the first IPL line")
        << GameKind::ViceCity << QStringList{"models/gta3.img", "MODELS/EXTRA/EXTRA.IMG"};
    // Only gta3.img, although a list file exists in the folder.
    QTest::newRow("unknown") << GameKind::Unknown << QStringList{"models/gta3.img"};
}

void TestGameArchives::listsArchivesInTheGamesOrder() {
    QFETCH(GameKind, game);
    QFETCH(QStringList, archives);
    QTemporaryDir root;
    // Unknown has no layout of its own, so a gta3 folder is written, and its list must then be
    // ignored.
    writeGame(root.path(), game == GameKind::Unknown ? GameKind::Gta3 : game);
    QCOMPARE(gameArchiveList(root.path(), game), archives);
}

void TestGameArchives::laterArchivesWinFirstEntryOfADirWins_data() {
    QTest::addColumn<GameKind>("game");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("colour");
    // Every case is added for both games. The expected colour differs only where gta3 loads more
    // archives.
    for (GameKind game : {GameKind::Gta3, GameKind::ViceCity}) {
        const bool gta3 = game == GameKind::Gta3;
        const char* g = gta3 ? "gta3" : "vc";
        auto row = [&](const char* what, const char* name, QRgb colour) {
            QTest::addRow("%s: %s", g, what) << game << QString(name) << uint(colour);
        };
        row("only in gta3.img", "radar00.txd", FromGta3Img);
        row("CDIMAGE archive over gta3.img", "radar01.txd", FromCdImage);
        row("first entry of one directory", "radar02.txd", FromGta3Img);
        row("texture cache last (gta3 only)", "radar03.txd", gta3 ? FromTxdImg : FromGta3Img);
        row("upper-case entry name", "radar04.txd", FromGta3Img);
        row("upper-case name asked", "RADAR06.TXD", FromCdImage);
        row("CDIMAGE after IPL (gta3 only)", "radar05.txd", gta3 ? AfterIpl : FromGta3Img);
    }
}

void TestGameArchives::laterArchivesWinFirstEntryOfADirWins() {
    QFETCH(GameKind, game);
    QFETCH(QString, name);
    QFETCH(uint, colour);
    QTemporaryDir root;
    writeGame(root.path(), game);
    const GameArchives archives = GameArchives::ofGame(root.path(), game);
    // Joined so that a failure prints every problem in one message.
    QCOMPARE(archives.problems().join('\n'), QString());
    QByteArray bytes;
    QString error;
    QVERIFY2(archives.read(name, bytes, error), qPrintable(error));
    const TextureRead texture = readFirstTexture(bytes);
    QCOMPARE(texture.error, QString());
    // Compared as hex strings so a mismatch prints readable colour values.
    QCOMPARE(QString::number(texture.image.pixel(0, 0), 16), QString::number(colour, 16));
}

void TestGameArchives::notesArchivesThatCantBeRead() {
    QTemporaryDir root;
    writeImg(root.filePath("models/gta3.img"), {{"radar00.txd", tile(FromGta3Img)}});
    writeImg(root.filePath("models/nodir.img"), {{"radar01.txd", tile(FromCdImage)}});
    // Leaves nodir.img with its data but without the directory file beside it.
    QFile::remove(root.filePath("models/nodir.dir"));
    // A folder named like an archive, even with a .dir file present, is reported as missing.
    QVERIFY(QDir().mkpath(root.filePath("models/folder.img")));
    writeFile(root.filePath("models/folder.dir"), QByteArray());
    writeFile(root.filePath("data/gta3.dat"), "CDIMAGE models\\missing.img\n"
                                              "CDIMAGE models\\nodir.img\n"
                                              "CDIMAGE models\\folder.img\n");
    const GameArchives archives = GameArchives::ofGame(root.path(), GameKind::Gta3);
    // Problems follow list order, and each path is spelled as in the list with slashes. The
    // texture cache gta3 always appends is missing too.
    QCOMPARE(
        archives.problems(),
        (QStringList{"Archive models/missing.img is missing",
                     "Archive models/nodir.img has no directory models/nodir.dir",
                     "Archive models/folder.img is missing", "Archive models/txd.img is missing"}));
    // Only gta3.img is usable, so the entry held in nodir.img cannot be found.
    QCOMPARE(archives.archiveCount(), 1);
    QVERIFY(archives.contains("radar00.txd"));
    QVERIFY(!archives.contains("radar01.txd"));
}

void TestGameArchives::boundsEveryEntryByTheFile() {
    QTemporaryDir root;
    const QString img = root.filePath("models/gta3.img");
    const QString dir = root.filePath("models/gta3.dir");
    const QByteArray data(3000, 'x'); // two sectors
    writeImg(img, dir,
             {{"whole", data},
              {"stated long", data, 0x7FFFFFFF, 0},
              {"past the end", {}, 1, 0xFFFFFFFF},
              {"in the last sector", QByteArray(100, 'y'), 5, 2},
              {"name_of_all_24_bytes.txd", {}, 1, 0}});
    // A directory whose length is no multiple of 32: the partial entry is not read.
    QFile f(dir);
    QVERIFY(f.open(QIODevice::Append));
    f.write("partial entry");
    f.close();

    // Adds one archive by root and listed path, without any list file.
    GameArchives archives;
    archives.add(root.path(), "models/gta3.img");
    QByteArray bytes;
    QString error;
    QVERIFY(archives.read("WHOLE", bytes, error));
    // Reads return whole sectors: 3000 bytes fill two sectors of 2048, giving 4096.
    QCOMPARE(bytes.size(), 4096);
    QCOMPARE(bytes.left(3000), data);
    QVERIFY(archives.read("stated long", bytes, error)); // up to the end of the file
    // A stated length running past the file is cut at its end; three sectors (6144 bytes) remain
    // from this entry's start.
    QCOMPARE(bytes.size(), 6144);
    QVERIFY(archives.read("in the last sector", bytes, error));
    // The entry lies in the file's final sector, so only that one sector of 2048 bytes is
    // returned.
    QCOMPARE(bytes.size(), 2048);
    // A failed read names the archive file and empties the buffer the previous read had filled.
    QVERIFY(!archives.read("past the end", bytes, error));
    QCOMPARE(error, QString("its entry lies beyond the end of gta3.img"));
    QVERIFY(bytes.isEmpty());
    // A name absent from every added archive gets its own message.
    QVERIFY(!archives.read("radar00.txd", bytes, error));
    QCOMPARE(error, QString("not found in the archives"));
    // The 13 appended bytes form a partial entry, and its text is never taken as a name.
    QVERIFY(!archives.contains("partial entry"));
    QVERIFY(archives.contains("NAME_OF_ALL_24_BYTES.TXD")); // no NUL byte after it
}

QTEST_GUILESS_MAIN(TestGameArchives)
#include "tst_gamearchives.moc"
