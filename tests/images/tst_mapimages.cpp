// Picture export and import of the water map: the written bytes, what an import makes of the
// picture's colours and the levels the other grid already uses, and what a refused picture
// leaves alone.
#include "files/Error.h"
#include "images/BmpWriter.h"
#include "images/MapImages.h"
#include "images/MapPicture.h"
#include "support/RecordingWindow.h"
#include "support/WaterFileBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <bit>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

using namespace kelvarin;

namespace {

// The four window calls one packing makes, in this order; an export starts with them, and an
// import that reads a picture makes them twice after its dialog.
const QStringList packCalls{"select 0", "height 0", "repaint", "redraw"};

// The map is marked loaded and both grids are filled with NoWater, so every test starts from a
// loaded map without water; Levels is not set here. It lives on the heap because each
// RecordingWindow is given its address.
std::unique_ptr<WaterMap> loadedMap() {
    auto map = std::make_unique<WaterMap>();
    map->MapLoaded = true;
    map->FileName = QStringLiteral("/maps/waterpro.dat");
    map->HighRes.fill(NoWater);
    map->LowRes.fill(NoWater);
    return map;
}

// Returns the first cell of the chosen grid, so the helpers below can write either grid with one
// piece of code.
std::uint8_t* cellsOf(WaterMap& map, MapGrid grid) {
    return grid == MapGrid::High ? map.HighRes.data() : map.LowRes.data();
}

// The grid an import does not replace; its used levels decide where the import's codes start.
MapGrid otherOf(MapGrid grid) {
    return grid == MapGrid::High ? MapGrid::Low : MapGrid::High;
}

// Picks the import for the grid; the generator is passed in so a test can replay the same draws
// with drawnHeights.
void runImport(MapGrid grid, WaterMap& map, WindowOps& window, QRandomGenerator& random) {
    (grid == MapGrid::High ? ImportHighResImage : ImportLowResImage)(map, window, random);
}

// Picks the export for the grid; the window supplies the save dialog's answer.
void runExport(MapGrid grid, WaterMap& map, WindowOps& window) {
    (grid == MapGrid::High ? ExportHighResImage : ExportLowResImage)(map, window);
}

// Copies a grid into a QByteArray so QCOMPARE reports the first byte that differs rather than just
// "not equal".
template <std::size_t N> QByteArray bytesOf(const std::array<std::uint8_t, N>& grid) {
    return QByteArray(reinterpret_cast<const char*>(grid.data()), static_cast<qsizetype>(N));
}

// Heights are compared by their bit patterns, so 0.0 and -0.0, or two NaNs, count as different
// where a float comparison would not.
QList<quint32> bitsOf(const std::array<float, LevelCount>& levels) {
    QList<quint32> bits;
    for (float h : levels) {
        bits << std::bit_cast<quint32>(h);
    }
    return bits;
}

// Compares every table of two maps, heights bit for bit.
void compareMaps(const WaterMap& actual, const WaterMap& expected) {
    QCOMPARE(bitsOf(actual.Levels), bitsOf(expected.Levels));
    QCOMPARE(bytesOf(actual.HighRes), bytesOf(expected.HighRes));
    QCOMPARE(bytesOf(actual.LowRes), bytesOf(expected.LowRes));
    QCOMPARE(actual.FileName, expected.FileName);
    QCOMPARE(actual.MapLoaded, expected.MapLoaded);
    // KeptHeights and LevelExtents are compared byte for byte over their whole size.
    QVERIFY(std::memcmp(&actual.KeptHeights, &expected.KeptHeights, sizeof actual.KeptHeights) ==
            0);
    QVERIFY(std::memcmp(&actual.LevelExtents, &expected.LevelExtents, sizeof actual.LevelExtents) ==
            0);
}

// Packs an expected map with a throwaway window, so the expected map goes through the same
// PackLevels as the import while the test's own window records nothing.
void packed(WaterMap& map) {
    RecordingWindow quiet;
    map.PackLevels(quiet);
}

// The heights an import draws for levels base to 14 from a generator seeded with `seed`.
QList<float> drawnHeights(quint32 seed, int base) {
    QRandomGenerator random(seed);
    QList<float> heights;
    for (int l = base; l < LevelCount; ++l) {
        heights << provisionalHeight(random.bounded(1000u));
    }
    return heights;
}

// A set holds each float once, so it is smaller than the list exactly when two drawn heights are
// equal.
bool hasRepeat(const QList<float>& heights) {
    return std::set<float>(heights.begin(), heights.end()).size() != std::size_t(heights.size());
}

// The first seed from 1 up whose draws for levels 0 to 14 repeat a height (or don't).
quint32 seedWhoseDrawsRepeat(bool repeat) {
    // With 15 draws from 1000 values, a repeat comes up for roughly one seed in ten (1 -
    // e^(-105/1000) ≈ 0.10), so both kinds of seed are found within a few steps.
    quint32 seed = 1;
    while (hasRepeat(drawnHeights(seed, 0)) != repeat) {
        ++seed;
    }
    return seed;
}

// A map picture of S by S whose pixel of cell i has the colour of code codeOf(i) (15: white).
QImage pictureOf(int size, const std::function<int(int)>& codeOf) {
    // Cell i lies at column i / size and row size - 1 - i % size, so cells run up each column from
    // the bottom: with size 128, cell 0 is pixel (0, 127) and cell 128 is pixel (1, 127). The code
    // is stored as the pixel's palette index.
    QImage picture = makeMapPicture(size);
    for (int i = 0; i < size * size; ++i) {
        picture.setPixel(i / size, size - 1 - i % size, static_cast<uint>(codeOf(i)));
    }
    return picture;
}

// An irregular colour for each cell, depending on both picture coordinates; 15 is white.
int patternCode(int i, int size) {
    // The result is always 0 to 15, so some cells come out white. For size 64 and cell 70: 70 % 13
    // = 5, 70 / 64 = 1, giving code 6.
    return (i % 13 + i / size) % 16;
}

// The other grid holds levels 0 to n - 1 (three cells each) with heights 10 + k, and a cell
// with the dry code 15 when asked to.
void useLevels(WaterMap& map, MapGrid grid, int n, bool withCode15) {
    // Level k takes cells 3k to 3k + 2, so even 15 levels stay within cells 0 to 44, and the code
    // 15 in cell 200 never overwrites a level cell.
    std::uint8_t* cells = cellsOf(map, grid);
    for (int k = 0; k < n; ++k) {
        std::fill_n(cells + 3 * k, 3, static_cast<std::uint8_t>(k));
        map.Levels[static_cast<std::size_t>(k)] = 10.0f + static_cast<float>(k);
    }
    if (withCode15) {
        cells[200] = 15;
    }
}

} // namespace

// Each test writes its pictures into dir, a temporary folder removed together with the test
// object.
class TestMapImages : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void exportWritesThePackedGrid();
    void exportOfNewMap_data();
    void exportOfNewMap();
    void cancelledExportPacksAndWritesNothing();
    void failedExportLeavesNoFile();
    void nothingHappensWithoutMap_data();
    void nothingHappensWithoutMap();

    void roundTripKeepsCodes_data();
    void roundTripKeepsCodes();
    void importStartsAtBaseCode_data();
    void importStartsAtBaseCode();
    void singleDryCellMessage();
    void pictureWithoutLevelColoursLeavesGridDry_data();
    void pictureWithoutLevelColoursLeavesGridDry();
    void unreadablePictureChangesNothing_data();
    void unreadablePictureChangesNothing();
    void cancelledImportChangesNothing();
    void emptyFileImportsAsDry();
    void sameSeedGivesSameHeights();
    void provisionalHeightIsNearestFloat();
    void pictureOfWrongSizeIsRefused();
};

void TestMapImages::exportWritesThePackedGrid() {
    // Slot 2 repeats slot 0's height and slot 4 is held by no cell, so packing turns code 5
    // into 3: cell 0 is written as 3, cell 128 (dry 200) as 15.
    auto map = loadedMap();
    // Only the first six heights are given here; levels 6 to 14 keep whatever the map started
    // with.
    map->Levels = {1.0f, 2.0f, 1.0f, 3.0f, 0.0f, 4.0f};
    map->HighRes[0] = 5;
    map->HighRes[128] = 200;
    map->HighRes[256] = 3;
    map->HighRes[1] = 1;
    map->HighRes[129] = 2;
    RecordingWindow window(map.get());
    // The name the save dialog of RecordingWindow returns, as if the user had picked it.
    window.savePicAnswer = path("packed.bmp");
    ExportHighResImage(*map, window);

    const QByteArray bytes = readAll(path("packed.bmp"));
    // 118 bytes of header (14 file, 40 info, 16 palette entries of 4 bytes each) plus 128 rows of
    // 64 bytes, two 4-bit pixels per byte: 118 + 8192 = 8310.
    QCOMPARE(bytes.size(), 8310);
    // The first pixel byte holds the bottom picture row, y = 127, where cells 0 and 128 sit at x =
    // 0 and 1. The left pixel is the high nibble: code 5 packed to 3, and dry 200 written as 15.
    QCOMPARE(quint8(bytes[118]), quint8(0x3F));      // cells 0 and 128
    // Cell 256 is at x = 2, the high nibble of the next byte; its code 3 becomes 2 because codes
    // 0, 1, 3 and 5 are renumbered 0 to 3 once slots 2 and 4 are gone.
    QCOMPARE(quint8(bytes[119]) >> 4, 2);            // cell 256
    // Row y = 126 holds cell 1 (code 1, kept as 1) and cell 129, whose code 2 had slot 0's height
    // 1.0 and so became 0.
    QCOMPARE(quint8(bytes[118 + 64]), quint8(0x10)); // second stored row: cells 1 and 129
    // The export packs the map itself, not only the written copy.
    QCOMPARE(map->HighRes[0], std::uint8_t(3));
}

void TestMapImages::exportOfNewMap_data() {
    QTest::addColumn<MapGrid>("grid");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("fileSize");
    QTest::newRow("high") << MapGrid::High << "Water128.bmp" << 8310;
    QTest::newRow("low") << MapGrid::Low << "Water64.bmp" << 2166;
}

void TestMapImages::exportOfNewMap() {
    QFETCH(MapGrid, grid);
    QFETCH(QString, preset);
    QFETCH(int, fileSize);
    auto map = loadedMap();
    RecordingWindow window(map.get());
    window.savePicAnswer = path(preset);

    runExport(grid, *map, window);
    const QByteArray bytes = readAll(path(preset));
    QCOMPARE(bytes.size(), fileSize);
    // A new map has no water, so every 4-bit pixel is white index 15 and every pixel byte is 0xFF.
    QCOMPARE(bytes.mid(118), QByteArray(fileSize - 118, '\xFF'));
    // The packing comes first, then the dialog is given the preset name, then it is shown.
    QCOMPARE(window.calls, (packCalls + QStringList{"savePic name " + preset, "savePic dialog"}));

    // The preset name is offered again on the next export, whatever the dialog was left with.
    window.calls.clear();
    // The dialog is left with another name and set to cancel, to check that the second export puts
    // the preset name back.
    window.savePicName = QStringLiteral("elsewhere.bmp");
    window.savePicAnswer.reset();
    runExport(grid, *map, window);
    QCOMPARE(window.savePicName, preset);
    QCOMPARE(window.calls, (packCalls + QStringList{"savePic name " + preset, "savePic dialog"}));
}

void TestMapImages::cancelledExportPacksAndWritesNothing() {
    auto map = loadedMap();
    map->Levels[7] = 6.5f;
    map->LowRes[10] = 7;
    // No savePicAnswer is set, so the save dialog returns nothing, as a cancel would.
    RecordingWindow window(map.get());
    // Run in an empty folder, where a write to the preset name would show.
    QTemporaryDir folder;
    // A write under the preset name is relative to the working folder, so it would land in this
    // empty folder. The folder is restored before any check, so a failing check cannot leave the
    // process in the wrong folder.
    const QString home = QDir::currentPath();
    QDir::setCurrent(folder.path());
    ExportLowResImage(*map, window);
    QDir::setCurrent(home);

    QVERIFY(QDir(folder.path()).isEmpty());
    // Level 7 is the only level in use, so packing moves it to slot 0, and its height 6.5 moves
    // with it.
    QCOMPARE(map->LowRes[10], std::uint8_t(0));
    QCOMPARE(map->Levels[0], 6.5f);
    QCOMPARE(window.calls.mid(0, 4), packCalls);
    // Cell 10 of the 64-cell grid is pixel (0, 63 - 10 = 53) of the window's held low picture,
    // which the packing's repaint updated to code 0.
    QCOMPARE(window.low.pixelIndex(0, 53), 0); // the held picture shows the packed grid
}

void TestMapImages::failedExportLeavesNoFile() {
    auto map = loadedMap();
    RecordingWindow window(map.get());
    QTemporaryDir folder;
    // The parent folders do not exist, so creating the file fails; the error message must start
    // with the quoted path.
    window.savePicAnswer = folder.filePath("no/such/folder/Water128.bmp");
    try {
        ExportHighResImage(*map, window);
        QFAIL("the export did not fail");
    } catch (const Error& e) {
        QVERIFY2(e.message().startsWith("Cannot create file \"" + *window.savePicAnswer + "\". "),
                 qPrintable(e.message()));
    }
    // The failed export creates none of the missing folders.
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestMapImages::nothingHappensWithoutMap_data() {
    QTest::addColumn<bool>("isExport");
    QTest::addColumn<MapGrid>("grid");
    QTest::newRow("export high") << true << MapGrid::High;
    QTest::newRow("export low") << true << MapGrid::Low;
    QTest::newRow("import high") << false << MapGrid::High;
    QTest::newRow("import low") << false << MapGrid::Low;
}

void TestMapImages::nothingHappensWithoutMap() {
    QFETCH(bool, isExport);
    QFETCH(MapGrid, grid);
    // This map is never marked loaded, unlike the ones from loadedMap.
    WaterMap map;
    map.Levels[3] = 5.0f;
    const WaterMap before = map;
    RecordingWindow window(&map);
    // Both dialogs would answer with the same file, so any use of them would create or need x.bmp.
    window.savePicAnswer = path("x.bmp");
    window.openPicAnswer = path("x.bmp");
    QRandomGenerator random(1);
    if (isExport) {
        runExport(grid, map, window);
    } else {
        runImport(grid, map, window, random);
    }
    // Not even a dialog is opened.
    QVERIFY(window.calls.isEmpty());
    QVERIFY(!QFile::exists(path("x.bmp")));
    compareMaps(map, before);
}

void TestMapImages::roundTripKeepsCodes_data() {
    QTest::addColumn<MapGrid>("grid");
    QTest::addColumn<bool>("repeat");
    QTest::newRow("high, distinct heights") << MapGrid::High << false;
    QTest::newRow("low, distinct heights") << MapGrid::Low << false;
    QTest::newRow("high, a height drawn twice") << MapGrid::High << true;
}

void TestMapImages::roundTripKeepsCodes() {
    QFETCH(MapGrid, grid);
    QFETCH(bool, repeat);
    const int size = gridSize(grid);
    const int cellCount = size * size;

    // All 15 levels in use, and the dry codes 15, 200 and 128 among them; the other grid holds
    // no water, only a dry code.
    auto map = loadedMap();
    // Fifteen distinct heights, 20 to 34, so the export's packing merges no levels.
    for (int k = 0; k < LevelCount; ++k) {
        map->Levels[static_cast<std::size_t>(k)] = 20.0f + static_cast<float>(k);
    }
    std::uint8_t* cells = cellsOf(*map, grid);
    const std::uint8_t dryCodes[] = {15, 200, 128};
    for (int i = 0; i < cellCount; ++i) {
        // Every seventeenth cell (i % 17 == 16) takes a dry code in turn: cell 16 gets 15, cell 33
        // gets 200, cell 50 gets 128. All other cells take runs of seven, so cell 20 gets code 20
        // / 7 = 2.
        cells[i] = i % 17 == 16 ? dryCodes[i / 17 % 3] : static_cast<std::uint8_t>(i / 7 % 15);
    }
    // The other grid has no level codes, only a dry one, so the import's codes start at 0.
    cellsOf(*map, otherOf(grid))[5] = 200;

    RecordingWindow window(map.get());
    window.savePicAnswer = path("roundtrip.bmp");
    runExport(grid, *map, window);

    // What the import must give: the same water cells, every dry cell 128, new heights for all
    // 15 levels, then one packing.
    WaterMap expected = *map;
    std::uint8_t* expectedCells = cellsOf(expected, grid);
    // Every code from 15 up is dry and comes back from the picture as NoWater.
    std::replace_if(
        expectedCells, expectedCells + cellCount, [](std::uint8_t c) { return c >= 15; }, NoWater);
    // The row decides whether the replayed draws contain two equal heights, and with them a merge
    // during packing.
    const quint32 seed = seedWhoseDrawsRepeat(repeat);
    const QList<float> heights = drawnHeights(seed, 0);
    std::copy(heights.begin(), heights.end(), expected.Levels.begin());
    // The codes are taken before packing, because a merge would renumber them.
    const QByteArray codesBeforePacking =
        QByteArray(reinterpret_cast<const char*>(expectedCells), cellCount);
    packed(expected);

    window.openPicAnswer = path("roundtrip.bmp");
    window.calls.clear();
    QRandomGenerator random(seed);
    runImport(grid, *map, window, random);

    compareMaps(*map, expected);
    // The test's window records the open dialog and then two whole packings.
    QCOMPARE(window.calls, QStringList{"openPic dialog"} + packCalls + packCalls);
    QVERIFY(window.messages.isEmpty());
    const std::set<float> distinct(heights.begin(), heights.end());
    // After packing, the first distinct.size() slots hold drawn heights in [1, 1.999] and the
    // remaining slots are +0.0. With one repeat, for example, 14 slots hold heights and slot 14 is
    // zero.
    for (int k = 0; k < LevelCount; ++k) {
        const float h = map->Levels[static_cast<std::size_t>(k)];
        if (k < int(distinct.size())) {
            QVERIFY2(h >= 1.0f && h <= 1.999f, qPrintable(QString::number(h)));
        } else {
            QCOMPARE(std::bit_cast<quint32>(h), 0u);
        }
    }
    // With a repeat, merged codes shift, so cells cannot be matched against the codes they were
    // exported with.
    if (!repeat) {
        // No two levels merged, so every cell holds the code it was exported with.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(cellsOf(*map, grid)), cellCount),
                 codesBeforePacking);
    }
}

void TestMapImages::importStartsAtBaseCode_data() {
    QTest::addColumn<MapGrid>("grid");
    QTest::addColumn<int>("otherLevels");
    QTest::addColumn<bool>("otherHasCode15");
    QTest::addColumn<int>("base");
    // base is the first code the import may use: the number of levels the other grid holds. Code
    // 15 in the other grid raises it only when all 15 levels are in use, so 3 stays 3 but 15
    // becomes 16.
    QTest::newRow("high, other grid dry") << MapGrid::High << 0 << false << 0;
    QTest::newRow("high, 10 levels in the other grid") << MapGrid::High << 10 << false << 10;
    QTest::newRow("low, 3 levels in the other grid") << MapGrid::Low << 3 << false << 3;
    QTest::newRow("low, code 15 with 3 levels") << MapGrid::Low << 3 << true << 3;
    QTest::newRow("high, all 15 levels") << MapGrid::High << 15 << false << 15;
    QTest::newRow("low, all 15 levels") << MapGrid::Low << 15 << false << 15;
    QTest::newRow("high, 15 levels and code 15") << MapGrid::High << 15 << true << 16;
    QTest::newRow("low, 15 levels and code 15") << MapGrid::Low << 15 << true << 16;
}

void TestMapImages::importStartsAtBaseCode() {
    QFETCH(MapGrid, grid);
    QFETCH(int, otherLevels);
    QFETCH(bool, otherHasCode15);
    QFETCH(int, base);
    const int size = gridSize(grid);
    const int cellCount = size * size;
    const quint32 seed = 99;

    auto map = loadedMap();
    useLevels(*map, otherOf(grid), otherLevels, otherHasCode15);
    // The grid is set to code 0 first, so a cell the import failed to write would show as 0, not
    // as NoWater.
    std::fill_n(cellsOf(*map, grid), cellCount, std::uint8_t(0)); // replaced by the import
    const auto codeOf = [size](int i) { return patternCode(i, size); };
    WaterFileBuilder::writeBytes(path("pattern.bmp"), encodeBmp4(pictureOf(size, codeOf)));

    // Colour k becomes code base + k while that is a level code; the other painted cells stay
    // dry and are counted.
    WaterMap expected = *map;
    int stayedDry = 0;
    for (int i = 0; i < cellCount; ++i) {
        const int k = codeOf(i);
        // For example, with base 10: colour 3 becomes code 13, colour 6 would be code 16, which is
        // no level, so the cell stays dry and counts, and white 15 stays dry without counting.
        const bool fits = k < 15 && base + k < 15;
        stayedDry += k < 15 && !fits;
        cellsOf(expected, grid)[i] = fits ? static_cast<std::uint8_t>(base + k) : NoWater;
    }
    // Heights are drawn only for levels base to 14; with base 15 or 16 the loop draws nothing.
    const QList<float> heights = drawnHeights(seed, base);
    std::copy(heights.begin(), heights.end(), expected.Levels.begin() + base);
    packed(expected);

    RecordingWindow window(map.get());
    window.openPicAnswer = path("pattern.bmp");
    QRandomGenerator random(seed);
    runImport(grid, *map, window, random);

    compareMaps(*map, expected);
    if (base >= 15) {
        QVERIFY(std::all_of(cellsOf(*map, grid), cellsOf(*map, grid) + cellCount,
                            [](std::uint8_t c) { return c == NoWater; }));
        // The generator's next number equals a fresh generator's first, so the import used no
        // draw.
        QCOMPARE(random.generate(), QRandomGenerator(seed).generate()); // nothing drawn
    }
    if (stayedDry == 0) {
        QVERIFY(window.messages.isEmpty());
        QCOMPARE(window.calls.last(), QString("redraw"));
    } else {
        // The message comes after the final packing.
        QCOMPARE(window.calls.last(), QString("message"));
        // The message names the other grid's size and the levels it uses, capped at 15, so base 16
        // still reads "15 of the 15".
        QCOMPARE(window.messages,
                 QStringList{QString("%1 painted cells stayed dry: the %2 map already uses %3 of "
                                     "the 15 levels.")
                                 .arg(stayedDry)
                                 .arg(grid == MapGrid::High ? "64x64" : "128x128")
                                 .arg(std::min(base, 15))});
    }
}

void TestMapImages::singleDryCellMessage() {
    auto map = loadedMap();
    // The high grid holds all 15 levels, so base is 15 and the one painted cell of the low picture
    // cannot get a level.
    useLevels(*map, MapGrid::High, 15, false);
    WaterFileBuilder::writeBytes(
        path("one.bmp"), encodeBmp4(pictureOf(LowSize, [](int i) { return i == 77 ? 9 : 15; })));
    RecordingWindow window(map.get());
    window.openPicAnswer = path("one.bmp");
    QRandomGenerator random(3);
    ImportLowResImage(*map, window, random);
    // With a count of one the message says "cell", not "cells".
    QCOMPARE(window.messages,
             QStringList{"1 painted cell stayed dry: the 128x128 map already uses 15 of the 15 "
                         "levels."});
}

void TestMapImages::pictureWithoutLevelColoursLeavesGridDry_data() {
    QTest::addColumn<bool>("ownTable");
    QTest::newRow("only white") << false;
    QTest::newRow("4-bit table of other colours") << true;
}

void TestMapImages::pictureWithoutLevelColoursLeavesGridDry() {
    QFETCH(bool, ownTable);
    auto map = loadedMap();
    // The low grid holds levels 0 to 2 with heights 10 to 12, so an import into the high grid
    // would start at code 3.
    useLevels(*map, MapGrid::Low, 3, false);
    // Cells of code 1 that the import must replace with dry ones.
    std::fill_n(map->HighRes.begin(), 500, std::uint8_t(1));
    map->Levels[9] = 77.0f; // held by no cell

    // With its own table, each index 0 to 15 refers to a colour from that table rather than to the
    // map palette.
    QImage picture = pictureOf(HighSize, [ownTable](int i) { return ownTable ? i % 16 : 15; });
    if (ownTable) {
        QList<QRgb> table;
        for (int k = 0; k < 16; ++k) {
            table << qRgb(250, 10, k); // near the level colours, equal to none
        }
        picture.setColorTable(table);
    }
    WaterFileBuilder::writeBytes(path("nolevels.bmp"), encodeBmp4(picture));

    RecordingWindow window(map.get());
    window.openPicAnswer = path("nolevels.bmp");
    QRandomGenerator random(5);
    ImportHighResImage(*map, window, random);

    // No pixel's colour matches a level colour, so every cell is dry.
    QCOMPARE(bytesOf(map->HighRes), QByteArray(HighCells, char(NoWater)));
    const QList<quint32> bits = bitsOf(map->Levels);
    // The other grid's three heights are kept.
    QCOMPARE(bits.mid(0, 3),
             (QList<quint32>{std::bit_cast<quint32>(10.0f), std::bit_cast<quint32>(11.0f),
                             std::bit_cast<quint32>(12.0f)}));
    // Slots 3 to 14 end as zero: slot 9's 77 was held by no cell, and no drawn height is kept.
    QCOMPARE(bits.mid(3), QList<quint32>(12, 0u));
    QVERIFY(window.messages.isEmpty());
}

void TestMapImages::unreadablePictureChangesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Bytes that are not a BMP at all.
    QTest::newRow("JPEG") << QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9")
                          << "Bitmap image is not valid";
    QTest::newRow("shorter than the file header")
        << QByteArray("BM\x10\0", 4) << "Stream read error";
    // A valid map picture with its last 100 bytes removed.
    QByteArray cut = encodeBmp4(makeMapPicture(HighSize));
    cut.chop(100);
    QTest::newRow("pixel data cut short") << cut << "Bitmap image is not valid";
    // No content is written for this row; the file is looked up under a name that does not exist.
    QTest::newRow("missing file") << QByteArray() << "Cannot open file \"";
}

void TestMapImages::unreadablePictureChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const bool missing = message.startsWith("Cannot open");
    const QString picture = path(missing ? "missing.bmp" : "bad.bmp");
    if (!missing) {
        WaterFileBuilder::writeBytes(picture, content);
    }

    // An unpacked map, so that a packing would show: slot 0 held by no cell, level 4 repeats
    // level 2's height.
    auto map = loadedMap();
    // Only five heights are given: slot 0 is held by no cell, and level 4's height 3 equals level
    // 2's, so a packing would change both the codes and the heights.
    map->Levels = {9.0f, 0.0f, 3.0f, 0.0f, 3.0f};
    std::fill_n(map->HighRes.begin(), 40, std::uint8_t(2));
    std::fill_n(map->HighRes.begin() + 40, 40, std::uint8_t(4));
    std::fill_n(map->LowRes.begin(), 10, std::uint8_t(4));
    const WaterMap before = *map;

    // Both imports run against the same map; it must be unchanged after each, so the second starts
    // from the same state.
    for (MapGrid grid : {MapGrid::High, MapGrid::Low}) {
        RecordingWindow window(map.get());
        window.openPicAnswer = picture;
        QRandomGenerator random(11);
        try {
            runImport(grid, *map, window, random);
            QFAIL("the import did not fail");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
        compareMaps(*map, before);
        // Only the dialog is called: the read fails before any packing.
        QCOMPARE(window.calls, QStringList{"openPic dialog"});
        // No draw was used.
        QCOMPARE(random.generate(), QRandomGenerator(11).generate());
    }
}

void TestMapImages::cancelledImportChangesNothing() {
    auto map = loadedMap();
    // Level 5 is used alone, so a packing would move cell 0 to code 0; the unchanged map shows
    // none ran.
    map->Levels[5] = 2.0f;
    map->HighRes[0] = 5;
    const WaterMap before = *map;
    // No openPicAnswer is set, so the open dialog returns nothing, as a cancel would.
    RecordingWindow window(map.get());
    QRandomGenerator random(1);
    ImportHighResImage(*map, window, random);
    compareMaps(*map, before);
    QCOMPARE(window.calls, QStringList{"openPic dialog"});
}

void TestMapImages::emptyFileImportsAsDry() {
    // A zero-byte file, unlike the cut files above, is taken as a picture without water.
    WaterFileBuilder::writeBytes(path("empty.bmp"), QByteArray());
    auto map = loadedMap();
    map->Levels[0] = 4.0f;
    // The first 100 cells of both grids hold level 0.
    std::fill_n(map->LowRes.begin(), 100, std::uint8_t(0));
    std::fill_n(map->HighRes.begin(), 100, std::uint8_t(0));
    RecordingWindow window(map.get());
    window.openPicAnswer = path("empty.bmp");
    QRandomGenerator random(1);
    ImportLowResImage(*map, window, random);
    QCOMPARE(bytesOf(map->LowRes), QByteArray(LowCells, char(NoWater)));
    // The high grid is left alone and still holds level 0, so that level and its height 4 survive
    // the packing.
    QCOMPARE(map->HighRes[99], std::uint8_t(0));
    QCOMPARE(map->Levels[0], 4.0f);
    QCOMPARE(map->Levels[1], 0.0f);
    // The packings run twice, as after any read picture.
    QCOMPARE(window.calls, QStringList{"openPic dialog"} + packCalls + packCalls);
}

void TestMapImages::sameSeedGivesSameHeights() {
    WaterFileBuilder::writeBytes(path("seeded.bmp"), encodeBmp4(pictureOf(HighSize, [](int i) {
                                     return patternCode(i, HighSize);
                                 })));
    QList<QList<quint32>> results;
    // Two runs share a seed and the third uses another, so equal seeds must give equal heights and
    // different seeds different ones.
    for (quint32 seed : {2024u, 2024u, 2025u}) {
        auto map = loadedMap();
        RecordingWindow window(map.get());
        window.openPicAnswer = path("seeded.bmp");
        QRandomGenerator random(seed);
        ImportHighResImage(*map, window, random);
        results << bitsOf(map->Levels);
    }
    QCOMPARE(results[0], results[1]);
    QVERIFY(results[0] != results[2]);
}

void TestMapImages::provisionalHeightIsNearestFloat() {
    QCOMPARE(provisionalHeight(0), 1.0f);
    QCOMPARE(provisionalHeight(675), 1.675f);
    QCOMPARE(provisionalHeight(999), 1.999f);
    // Every height lies in [1, 2), where a float is m / 2^23. The nearest to (1000 + r) / 1000
    // is m = round((1000 + r) * 2^23 / 1000), computed here in whole numbers.
    for (quint32 r = 0; r < 1000; ++r) {
        // (1000 + r) * 2^23 in whole numbers; at most 1999 * 2^23, well inside qint64.
        const qint64 scaled = qint64(1000 + r) << 23;
        // Division rounded half up by the remainder: for r = 0, the quotient is 2^23 with
        // remainder 0, which is m for 1.0.
        const qint64 nearest = scaled / 1000 + (2 * (scaled % 1000) >= 1000 ? 1 : 0);
        // Multiplying by 2^23 in double is exact, so m is the float's step count within [1, 2).
        const double m = double(provisionalHeight(r)) * double(1 << 23);
        QCOMPARE(m, double(nearest));
    }
}

void TestMapImages::pictureOfWrongSizeIsRefused() {
    auto map = loadedMap();
    map->HighRes[0] = 3;
    const WaterMap before = *map;
    RecordingWindow window(map.get());
    QRandomGenerator random(1);
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        applyImportedPicture(*map, window, MapGrid::Low, makeMapPicture(128), random));
    compareMaps(*map, before);
    QVERIFY(window.calls.isEmpty());
}

QTEST_GUILESS_MAIN(TestMapImages)
#include "tst_mapimages.moc"
