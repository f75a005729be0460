/*
 * Checks that the radar picture is put together from 64 numbered tiles held in a game archive.
 * Each test writes tiles into a temporary archive with the writer helpers and builds the mosaic,
 * either straight from a GameArchives or through GameFolder::readRadar. It then inspects the
 * image, the found and drawn counts and the warning list. Tile i lands in column i % 8 and row i /
 * 8, and each cell is scaled to the requested tile size. A tile that cannot be drawn leaves its
 * cell transparent and adds one warning, and the GameFolder tests also cover case-insensitive
 * lookup of the list file, archives and water file.
 */
#include "games/GameFolder.h"
#include "games/RadarMosaic.h"
#include "support/GameArchiveWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvarin;
using namespace gamearchive;

namespace {

// Expected value of a left-out or empty cell: every channel, alpha included, is zero.
constexpr QRgb Transparent = 0u;

/// The colour of the south half of tile i (its north half has tileColour(i)).
QRgb southColour(int index) {
    // XOR with 0x00FFFFFF flips every colour bit but leaves alpha, so the south half differs from
    // the north half in all three channels while staying just as opaque.
    return tileColour(index) ^ 0x00FFFFFFu;
}

/// A size x size picture: the north half in tileColour(index), the south half southColour().
QImage halves(int index, int size) {
    QImage p = solid(size, tileColour(index));
    // Rows from size / 2 down are overwritten; with size 8 that is rows 4 to 7, an even split, so
    // scaling by any factor keeps the top row north and the bottom row south.
    for (int y = size / 2; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            p.setPixel(x, y, southColour(index));
        }
    }
    return p;
}

// One entry per radar tile, named by tileName, each a dictionary with a single 8888 texture of
// halves(i, size).
QList<Entry> halvesTiles(int size) {
    QList<Entry> entries;
    for (int i = 0; i < RadarTileCount; ++i) {
        entries.append({tileName(i), dictionary({texture8888(halves(i, size))})});
    }
    return entries;
}

// Colours are compared as hex strings so a failing QCOMPARE prints readable values instead of two
// bare integers.
QString hex(QRgb c) {
    return QString::number(c, 16);
}

} // namespace

// Each slot builds its own QTemporaryDir, which is removed when the slot returns, so no slot sees
// another's files.
class TestRadarMosaic : public QObject {
    Q_OBJECT

private slots:
    void placesTilesByNumberNorthUp_data();
    void placesTilesByNumberNorthUp();
    void scalesTilesOfAnySize();
    void leavesOutTilesItCantDraw_data();
    void leavesOutTilesItCantDraw();
    void saysWhenNoTileIsFound_data();
    void saysWhenNoTileIsFound();
    void readsTheRadarOfAGameFolder();
    void findsTheWaterFile_data();
    void findsTheWaterFile();
};

// Source tiles are always 8 pixels here; the rows draw them at the same size, at half and at four
// times that size.
void TestRadarMosaic::placesTilesByNumberNorthUp_data() {
    QTest::addColumn<int>("tileSize");
    QTest::newRow("tiles kept at their size") << 8;
    QTest::newRow("tiles scaled down") << 4;
    QTest::newRow("tiles scaled up") << 32;
}

void TestRadarMosaic::placesTilesByNumberNorthUp() {
    QFETCH(int, tileSize);
    QTemporaryDir root;
    writeImg(root.filePath("models/gta3.img"), halvesTiles(8));
    GameArchives archives;
    archives.add(root.path(), "models/gta3.img");
    // The image is 8 by 8 cells of tileSize pixels, so a tile size of 4 gives 32 by 32.
    const RadarMosaic mosaic = buildRadarMosaic(archives, tileSize);

    QCOMPARE(mosaic.warnings, QStringList());
    QCOMPARE(mosaic.tilesFound, 64);
    QCOMPARE(mosaic.tilesDrawn, 64);
    QCOMPARE(mosaic.image.size(), QSize(8 * tileSize, 8 * tileSize));
    QCOMPARE(mosaic.image.format(), QImage::Format_ARGB32);
    const int n = tileSize;
    for (int i = 0; i < RadarTileCount; ++i) {
        // Tile 9, for instance, is column 9 % 8 = 1 and row 9 / 8 = 1, so its cell starts at (n,
        // n).
        const int left = (i % 8) * n;
        const int top = (i / 8) * n;
        // The left and right pixels of each cell's top and bottom rows must be tileColour(i) and
        // southColour(i); a swapped, flipped or misplaced cell fails here.
        for (int x : {left, left + n - 1}) {
            QCOMPARE(hex(mosaic.image.pixel(x, top)), hex(tileColour(i)));
            QCOMPARE(hex(mosaic.image.pixel(x, top + n - 1)), hex(southColour(i)));
        }
    }
    // The corners: radar00 north-west, radar07 north-east, radar56 south-west, radar63 south-east.
    QCOMPARE(hex(mosaic.image.pixel(0, 0)), hex(tileColour(0)));
    QCOMPARE(hex(mosaic.image.pixel(8 * n - 1, 0)), hex(tileColour(7)));
    QCOMPARE(hex(mosaic.image.pixel(0, 8 * n - 1)), hex(southColour(56)));
    QCOMPARE(hex(mosaic.image.pixel(8 * n - 1, 8 * n - 1)), hex(southColour(63)));
}

void TestRadarMosaic::scalesTilesOfAnySize() {
    QTemporaryDir root;
    // All tiles are 128 pixels, but the next lines replace tiles 1 to 3 with a 256-pixel DXT1
    // texture, a single pixel and a 3 by 7 picture, each of which must still fill a 16-pixel cell.
    QList<Entry> entries = radarTiles(128);
    entries[1] = {tileName(1), dictionary({textureDxt1(solid(256, tileColour(1)))})};
    entries[2] = {tileName(2), dictionary({texture8888(solid(1, tileColour(2)))})};
    QImage narrow(3, 7, QImage::Format_ARGB32);
    narrow.fill(tileColour(3));
    entries[3] = {tileName(3), dictionary({texture8888(narrow)})};
    writeImg(root.filePath("models/gta3.img"), entries);
    GameArchives archives;
    archives.add(root.path(), "models/gta3.img");
    // 128 / 8 = 16 pixels per cell, whatever size each source tile has.
    const RadarMosaic mosaic = buildRadarMosaic(archives, 16);
    QCOMPARE(mosaic.image.size(), QSize(128, 128));
    QCOMPARE(mosaic.tilesDrawn, 64);
    for (int i = 0; i < 4; ++i) {
        // Corners and an inner point of each of the first four cells must all be the tile's solid
        // colour, so every tile is stretched over its whole cell, not centred or left partly
        // empty.
        for (const QPoint p : {QPoint(0, 0), QPoint(15, 15), QPoint(7, 3)}) {
            QCOMPARE(hex(mosaic.image.pixel(16 * i + p.x(), p.y())), hex(tileColour(i)));
        }
    }
}

// Each row spoils one tile in its own way and names the single warning expected for it.
void TestRadarMosaic::leavesOutTilesItCantDraw_data() {
    QTest::addColumn<int>("tile");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("cutAt"); // >= 0: the archive ends that many bytes into the tile

    // A valid 8-pixel DXT1 dictionary; the cut rows use its length to end the archive inside it.
    const QByteArray good = dictionary({textureDxt1(solid(8, tileColour(0)))});
    QTest::newRow("missing") << 9 << QByteArray()
                             << "Radar tile 9 left out: not found in the archives" << -1;
    // good.size() - 20 ends the file 20 bytes before the tile's end, inside its pixel data; the
    // next row's 30 ends it inside the header.
    QTest::newRow("archive cut in the tile's pixels")
        << 12 << good << "Radar tile 12 left out: cut short" << int(good.size()) - 20;
    QTest::newRow("archive cut in the tile's header")
        << 40 << good << "Radar tile 40 left out: cut short" << 30;
    // cutAt 0 ends the file exactly where the last entry begins, so that entry lies wholly past
    // the end.
    QTest::newRow("archive ends before the tile")
        << 41 << good << "Radar tile 41 left out: its entry lies beyond the end of gta3.img" << 0;
    // The texture decodes as DXT1; only its platform value, 5, makes it refused.
    Texture xbox = textureDxt1(solid(8, 0xFF102030));
    xbox.platform = 5;
    QTest::newRow("another platform")
        << 63 << dictionary({xbox}) << "Radar tile 63 left out: platform 5 is not Direct3D 8" << -1;
    Texture pal4 = texture8888(solid(2, 0xFF102030));
    pal4.rasterFormat = F8888 | FPal4;
    QTest::newRow("4-bit palette")
        << 0 << dictionary({pal4})
        << "Radar tile 0 left out: 4-bit palettes (raster format 0x4500) are not supported" << -1;
    // 64 bytes of 'x' stand where a dictionary should begin.
    QTest::newRow("not a dictionary")
        << 7 << QByteArray(64, 'x') << "Radar tile 7 left out: not a texture dictionary" << -1;
}

void TestRadarMosaic::leavesOutTilesItCantDraw() {
    QFETCH(int, tile);
    QFETCH(QByteArray, data);
    QFETCH(QString, warning);
    QFETCH(int, cutAt);
    QTemporaryDir root;
    QList<Entry> entries = radarTiles(8); // one sector each
    // An empty data column means the tile is removed from the archive altogether, not replaced.
    if (data.isEmpty()) {
        entries.removeAt(tile);
    } else {
        entries[tile].data = data;
    }
    if (cutAt >= 0) { // the tile last, the archive ending inside it
        // Moving the tile to the end of the archive does not change its cell: the pixel checks
        // below show placement goes by the entry's name, not its order.
        entries.move(tile, entries.size() - 1);
    }
    const QString img = root.filePath("models/gta3.img");
    writeImg(img, entries);
    if (cutAt >= 0) {
        // With one 2048-byte sector per entry, the last entry starts at (size - 1) * 2048, and
        // adding cutAt ends the file that many bytes into it; 64 entries and cutAt 30 give 63 *
        // 2048 + 30 = 129054 bytes.
        QVERIFY(QFile::resize(img, (entries.size() - 1) * 2048 + cutAt));
    }
    GameArchives archives;
    archives.add(root.path(), "models/gta3.img");
    const RadarMosaic mosaic = buildRadarMosaic(archives, 8);

    QCOMPARE(mosaic.warnings, QStringList{warning});
    QCOMPARE(mosaic.tilesDrawn, 63);
    // A removed tile is not counted as found; a spoiled tile is found but not drawn.
    QCOMPARE(mosaic.tilesFound, data.isEmpty() ? 63 : 64);
    const QPoint corner((tile % 8) * 8, (tile / 8) * 8);
    for (int i = 0; i < RadarTileCount; ++i) {
        // The centre of each 8-pixel cell, 4 pixels in from its corner.
        const QPoint at((i % 8) * 8 + 4, (i / 8) * 8 + 4);
        QCOMPARE(hex(mosaic.image.pixel(at)), hex(i == tile ? Transparent : tileColour(i)));
    }
    // The whole left-out cell must be transparent, not only its centre, so nothing of a
    // neighbouring tile may spill into it.
    QCOMPARE(mosaic.image.copy(QRect(corner, QSize(8, 8))), [] {
        QImage empty(8, 8, QImage::Format_ARGB32);
        empty.fill(Transparent);
        return empty;
    }());
}

void TestRadarMosaic::saysWhenNoTileIsFound_data() {
    QTest::addColumn<bool>("withArchive");
    QTest::newRow("archive without tiles") << true;
    QTest::newRow("no archive at all") << false;
}

void TestRadarMosaic::saysWhenNoTileIsFound() {
    QFETCH(bool, withArchive);
    QTemporaryDir root;
    // The list file has no CDIMAGE line; the expected warnings show that models/gta3.img is then
    // the only archive looked for.
    writeFile(root.filePath("data/waterpro.dat"), "water");
    writeFile(root.filePath("data/gta_vc.dat"), "IDE data\\default.ide\n");
    if (withArchive) {
        // An archive holding only a non-radar dictionary: it is read, but no tile is in it.
        writeImg(root.filePath("models/gta3.img"), {{"generic.txd", dictionary({})}});
    }
    // Tile size 4 makes the empty image 8 * 4 = 32 pixels square.
    const RadarMosaic mosaic = GameFolder(root.path()).readRadar(4);
    QStringList expected{noRadarTilesMessage()};
    if (!withArchive) {
        // Without the archive, a missing-archive warning comes first, before the no-tiles message.
        expected.prepend("Archive models/gta3.img is missing");
    }
    QCOMPARE(mosaic.warnings, expected);
    QCOMPARE(mosaic.tilesFound, 0);
    QCOMPARE(mosaic.tilesDrawn, 0);
    QCOMPARE(mosaic.image.size(), QSize(32, 32));
    // Even with no tile the image has its full size and is transparent.
    QCOMPARE(mosaic.image.pixel(5, 5), Transparent);
}

void TestRadarMosaic::readsTheRadarOfAGameFolder() {
    // Vice City with its tiles in an archive of its list file, spelled in upper case.
    QTemporaryDir root;
    writeFile(root.filePath("DATA/WATERPRO.DAT"), "water");
    // The list names the archive in upper case with a backslash, while the file on disk is
    // Models/Radar.img, so the lookup must ignore case and take the backslash as a separator.
    writeFile(root.filePath("DATA/GTA_VC.DAT"), "CDIMAGE MODELS\\RADAR.IMG\nIPL x\n");
    writeImg(root.filePath("Models/gta3.img"), {{"generic.txd", dictionary({})}});
    // Tiles of 4 pixels, which the default tile size scales up.
    writeImg(root.filePath("Models/Radar.img"), radarTiles(4));
    const GameFolder folder(root.path());
    QVERIFY(folder.exists());
    QCOMPARE(folder.game(), GameKind::ViceCity);
    QVERIFY(folder.hasWaterFile());
    QCOMPARE(folder.waterFilePath(), root.filePath("DATA/WATERPRO.DAT"));
    // Without arguments the result is 1024 pixels square, 8 cells of 128.
    const RadarMosaic mosaic = folder.readRadar();
    QCOMPARE(mosaic.warnings, QStringList());
    QCOMPARE(mosaic.image.size(), QSize(1024, 1024));
    // Centre of the south-east cell, tile 63: column 7 and row 7, 64 pixels into the cell.
    QCOMPARE(hex(mosaic.image.pixel(7 * 128 + 64, 7 * 128 + 64)), hex(tileColour(63)));

    // The same folder read as GTA3 finds no CDIMAGE line in a gta3.dat.
    const RadarMosaic asGta3 = folder.readRadar(GameKind::Gta3, 4);
    QCOMPARE(asGta3.warnings,
             (QStringList{"Archive models/txd.img is missing", noRadarTilesMessage()}));

    const QString gone = root.filePath("gone");
    // A folder that does not exist yields one warning with its path in native separators, and
    // still a transparent 32-pixel image for tile size 4.
    const RadarMosaic missing = GameFolder(gone).readRadar(4);
    QCOMPARE(missing.warnings,
             QStringList{
                 QString("The folder \"%1\" does not exist").arg(QDir::toNativeSeparators(gone))});
    QCOMPARE(missing.image.size(), QSize(32, 32));
    QCOMPARE(missing.tilesFound, 0);
}

void TestRadarMosaic::findsTheWaterFile_data() {
    // onDisk is the file written; path is the waterFilePath expected whether or not the file is
    // found.
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("path");
    QTest::newRow("as named") << "data/waterpro.dat" << true << "data/waterpro.dat";
    QTest::newRow("upper case") << "DATA/WATERPRO.DAT" << true << "DATA/WATERPRO.DAT";
    // With the file missing, the expected path keeps the folder's on-disk spelling, Data, and adds
    // the file's default name.
    QTest::newRow("missing, folder in another case")
        << "Data/gta3.dat" << false << "Data/waterpro.dat";
    QTest::newRow("missing folder") << "models/gta3.img" << false << "data/waterpro.dat";
    // A directory named waterpro.dat does not count as the water file.
    QTest::newRow("a folder of that name") << "data/waterpro.dat/x" << false << "data/waterpro.dat";
}

void TestRadarMosaic::findsTheWaterFile() {
    QFETCH(QString, onDisk);
    QFETCH(bool, found);
    QFETCH(QString, path);
    QTemporaryDir root;
    writeFile(root.filePath(onDisk), "x");
    const GameFolder folder(root.path());
    QCOMPARE(folder.hasWaterFile(), found);
    QCOMPARE(folder.waterFilePath(), root.filePath(path));
}

QTEST_GUILESS_MAIN(TestRadarMosaic)
#include "tst_radarmosaic.moc"
