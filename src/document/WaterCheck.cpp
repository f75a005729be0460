/*
 * Builds a CheckReport for one water file from its raw bytes. It reads the raw layout, then tries
 * to decode the file as the editor opens it; a refused decode is recorded rather than thrown. It
 * counts how many cells of each grid name each code, and from those counts lists codes the editor
 * cannot show, the distinct heights in use, stored NaNs and 64x64 cells that disagree with the
 * 128x128 cells under them. Only when the decode succeeds is the opened map packed and re-encoded,
 * and the result compared byte by byte with the input. The finished report is rendered as text or
 * JSON.
 */
#include "document/WaterCheck.h"

#include "document/HeightJson.h"
#include "document/HeightText.h"
#include "document/NoWindow.h"
#include "document/WaterFile.h"
#include "files/Error.h"

#include <QJsonArray>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <span>

namespace kelvarin {

namespace {

// The name of a section in the JSON report: the layout's, and "trailing" past it.
QLatin1String sectionKey(int section) {
    // toJson loops over every FileSectionCount index, so the last index, which has no layout
    // entry, falls through to "trailing".
    return QLatin1String(section < static_cast<int>(WaterLayout.size())
                             ? WaterLayout[static_cast<std::size_t>(section)].name
                             : "trailing");
}

// toText indexes this by section number, so the entries must keep the order of the sections.
const std::array<const char*, FileSectionCount> SectionName = {"header word",   "stored heights",
                                                               "extents block", "64x64 grid",
                                                               "128x128 grid",  "past the layout"};

// Bytes by which the editor's save of the file differs from it, by section. Of a file of
// unknown length, only that it goes on past the layout is known: at least one byte.
std::array<qint64, FileSectionCount>
changedBytes(const QByteArray& file, std::optional<qint64> fileSize, const QByteArray& saved) {
    std::array<qint64, FileSectionCount> changed{};
    int section = 0;
    // Walks the layout bytes in order, and relies on both arrays holding at least WaterFileSize
    // bytes.
    for (int i = 0; i < WaterFileSize; ++i) {
        // A while rather than an if, so a section of zero length is stepped over instead of
        // collecting the next section's bytes.
        while (i >= WaterLayout[static_cast<std::size_t>(section)].end()) {
            ++section;
        }
        if (file[i] != saved[i]) {
            ++changed[section];
        }
    }
    // Every byte past the layout counts as changed. A known length of WaterFileSize + 10 gives 10,
    // and a file of exactly WaterFileSize gives 0; an unknown length gives the lower bound 1.
    changed[static_cast<int>(FileSection::Trailing)] = fileSize ? *fileSize - WaterFileSize : 1;
    return changed;
}

// The map an open makes of the file, packed and written as a save writes it.
QByteArray openAndSave(const DecodedWaterFile& decoded) {
    WaterMap map;
    loadDecoded(map, decoded);
    NoWindow window;
    // PackLevels runs on the map before encoding, so the bytes compared are those a real save
    // would write, not those of the map as it was loaded.
    map.PackLevels(window);
    return encodeWaterFile(map);
}

// A histogram of all 256 byte values, so any code indexes it without a range check; a count above
// zero means some cell names that code.
template <std::size_t N>
std::array<int, 256> cellsPerCode(const std::array<std::uint8_t, N>& grid) {
    std::array<int, 256> count{};
    for (std::uint8_t c : grid) {
        ++count[c];
    }
    return count;
}

// Cells of a grid with codes 15 to 47.
template <std::size_t N>
CellList hiddenCells(const std::array<std::uint8_t, N>& grid, MapGrid which) {
    CellList cells;
    forEachCellByRows(which, [&](int index, PicturePosition p) {
        const std::uint8_t code = grid[static_cast<std::size_t>(index)];
        // Keeps only codes the game reads as water that lie at or above the editor's levels. Code
        // 20 is kept, code 3 is an editor level and code 60 is dry for the game.
        if (code >= LevelCount && isGameWater(code)) {
            cells.add(p);
        }
    });
    return cells;
}

int distinctHeightsInUse(const RawWaterFile& view, const std::array<int, 256>& high,
                         const std::array<int, 256>& low) {
    QList<float> distinct;
    // Only codes that a cell of either grid names take part. A NaN is skipped because it never
    // compares equal, so contains() would count every NaN again; == also makes +0.0 and -0.0 one
    // height. For example, codes 0 and 1 both at 2.5 count once.
    for (int c = 0; c < StoredHeights; ++c) {
        const float h = view.Heights[c];
        if ((high[c] > 0 || low[c] > 0) && !std::isnan(h) && !distinct.contains(h)) {
            distinct.append(h);
        }
    }
    return static_cast<int>(distinct.size());
}

// The 64x64 cells that disagree with their four 128x128 cells.
void compareGrids(const RawWaterFile& view, CheckReport& report) {
    // Each 64x64 cell at (x, y) covers 128x128 cells (2x, 2y), (2x+1, 2y), (2x, 2y+1) and (2x+1,
    // 2y+1). highWater ends between 0 and 4, and compareWithHigh classifies the low cell against
    // that count.
    forEachCellByRows(MapGrid::Low, [&](int index, PicturePosition p) {
        int highWater = 0;
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                const int high = cellIndex(MapGrid::High, 2 * p.x + i, 2 * p.y + j);
                highWater += isGameWater(view.HighRes[static_cast<std::size_t>(high)]) ? 1 : 0;
            }
        }
        switch (compareWithHigh(view.LowRes[static_cast<std::size_t>(index)], highWater)) {
        case GridAgreement::LowWaterOverDryHigh:
            report.lowWaterOverDryHigh.add(p);
            break;
        case GridAgreement::LowDryOverHighWater:
            report.lowDryOverHighWater.add(p);
            break;
        case GridAgreement::Agree:
            break;
        }
    });
}

QString cellsOfGrids(int high, int low) {
    return QStringLiteral("%1 cells of 128x128, %2 of 64x64").arg(high).arg(low);
}

} // namespace

void CellList::add(PicturePosition p) {
    // count always grows but only the first FirstFewCells positions are kept, so first.size()
    // never exceeds count.
    if (count < FirstFewCells) {
        first.append(p);
    }
    ++count;
}

QJsonObject CellList::toJson() const {
    QJsonArray positions;
    for (const PicturePosition& p : first) {
        positions.append(positionJson(p));
    }
    return {{QStringLiteral("count"), count}, {QStringLiteral("first"), positions}};
}

QString CellList::toText() const {
    if (count == 0) {
        return QStringLiteral("none");
    }
    QStringList positions;
    for (const PicturePosition& p : first) {
        positions.append(positionText(p));
    }
    // The trailing ", ..." appears when count exceeds the positions kept: 7 cells with 5 kept
    // lists 5 positions, then ", ...".
    return QStringLiteral("%1 %2: %3%4")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("cell") : QStringLiteral("cells"),
             positions.join(QStringLiteral(", ")),
             count > first.size() ? QStringLiteral(", ...") : QString());
}

qint64 CheckReport::changedByteCount() const {
    // Stays 0 for a file the editor refuses, because changedBytes is never filled then. That is
    // why hasFindings checks opens() separately.
    qint64 total = 0;
    for (qint64 n : changedBytes) {
        total += n;
    }
    return total;
}

bool CheckReport::hasFindings() const {
    // More distinct heights than LevelCount cannot all become editor levels, so that alone is a
    // finding.
    return headerWord != SavedHeaderWord || !fixedExtents || !hiddenCodes.isEmpty() ||
           distinctHeightsInUse > LevelCount || !notNumbers.isEmpty() ||
           lowWaterOverDryHigh.count > 0 || lowDryOverHighWater.count > 0 || !opens() ||
           changedByteCount() > 0;
}

CheckReport checkWaterFile(const QByteArray& bytes, const QString& path) {
    // The bytes are the whole file here, so their length is the known file size.
    return checkWaterFile(bytes, path, bytes.size());
}

CheckReport checkWaterFile(const QByteArray& bytes, const QString& path,
                           std::optional<qint64> fileSize) {
    // This runs outside the try, so a failure to read the raw layout reaches the caller. Only a
    // refused decode is absorbed into openRefusal.
    const RawWaterFile view = readRawWaterFile(bytes, path);
    CheckReport report;
    report.path = path;
    report.fileSize = fileSize;
    report.headerWord = view.HeaderWord;
    const auto fixed = fixedExtents();
    // The four-iterator std::equal also fails when the two blocks differ in length.
    report.fixedExtents =
        std::equal(view.Extents.begin(), view.Extents.end(), fixed.begin(), fixed.end(), sameBits);

    std::optional<DecodedWaterFile> decoded;
    // Every check below still runs on the raw view when the decode fails; only editorLevel and
    // changedBytes depend on it.
    try {
        decoded = decodeWaterFile(bytes, path);
    } catch (const Error& e) {
        report.openRefusal = e.message();
    }

    const auto high = cellsPerCode(view.HighRes);
    const auto low = cellsPerCode(view.LowRes);
    // Only codes LevelCount up to StoredHeights - 1 are candidates, and a code that no cell names
    // is skipped.
    for (int c = LevelCount; c < StoredHeights; ++c) {
        if (high[c] == 0 && low[c] == 0) {
            continue;
        }
        HiddenCode hidden{c, view.Heights[c], high[c], low[c], std::nullopt};
        if (decoded) {
            // An open renumbers every cell of one code alike: any cell shows what it became.
            const bool inHigh = high[c] > 0;
            // The grid is chosen by where the code occurs, 128x128 first, so the std::find below
            // always succeeds and at is a valid index. This relies on the decoded grids using the
            // raw grids' cell order.
            const auto raw = inHigh ? std::span<const std::uint8_t>(view.HighRes)
                                    : std::span<const std::uint8_t>(view.LowRes);
            const auto opened = inHigh ? std::span<const std::uint8_t>(decoded->HighRes)
                                       : std::span<const std::uint8_t>(decoded->LowRes);
            const auto at = std::find(raw.begin(), raw.end(), c) - raw.begin();
            // Example: code 20 is first found at 128x128 index 300 and the opened grid holds 4
            // there, so editorLevel is 4 (printed as level 5). An opened code at or above
            // LevelCount leaves it empty, meaning dry in the editor.
            if (opened[static_cast<std::size_t>(at)] < LevelCount) {
                hidden.editorLevel = opened[static_cast<std::size_t>(at)];
            }
        }
        report.hiddenCodes.append(hidden);
    }
    report.hiddenHigh = hiddenCells(view.HighRes, MapGrid::High);
    report.hiddenLow = hiddenCells(view.LowRes, MapGrid::Low);
    report.distinctHeightsInUse = distinctHeightsInUse(view, high, low);
    // Every stored height is checked, including those no cell names, which toText reports as
    // "named by no cell".
    for (int c = 0; c < StoredHeights; ++c) {
        if (std::isnan(view.Heights[c])) {
            report.notNumbers.append({c, view.Heights[c], high[c], low[c]});
        }
    }
    // Compares the raw grids, so it reflects what the game reads whatever the editor would make of
    // them.
    compareGrids(view, report);
    if (decoded) {
        report.changedBytes = changedBytes(bytes, fileSize, openAndSave(*decoded));
    }
    return report;
}

QString CheckReport::toText() const {
    QString text;
    QTextStream out(&text);
    out << path << "\n";
    out << "  Header word: " << headerWord;
    if (headerWord != SavedHeaderWord) {
        out << " (a save writes " << SavedHeaderWord << ")";
    }
    out << "\n  Extents block: "
        << (fixedExtents ? "the fixed extents" : "not the fixed extents (an open resets it)")
        << "\n";

    out << "  Codes 15 to 47 (dry in the editor, water in the game):";
    if (hiddenCodes.isEmpty()) {
        out << " none\n";
    } else {
        out << "\n    128x128: " << hiddenHigh.toText() << "\n    64x64: " << hiddenLow.toText()
            << "\n";
        for (const HiddenCode& h : hiddenCodes) {
            // editorLevel counts from 0, so 1 is added for display.
            out << "    code " << h.code << ", height " << heightReportText(h.height) << ": "
                << cellsOfGrids(h.cellsHigh, h.cellsLow) << ", "
                << (h.editorLevel ? QStringLiteral("level %1 in the editor")
                                        .arg(formatLevelNumber(*h.editorLevel + 1))
                                  : QStringLiteral("dry in the editor"))
                << "\n";
        }
    }

    out << "  Distinct heights in use: " << distinctHeightsInUse;
    if (distinctHeightsInUse > LevelCount) {
        out << ", more than the editor's " << LevelCount << " levels";
    }
    out << "\n  Stored heights that are not numbers: ";
    if (notNumbers.isEmpty()) {
        out << "none\n";
    } else {
        out << notNumbers.size() << "\n";
        for (const NotANumber& n : notNumbers) {
            // A NaN is printed by its bits, since every NaN formats alike as a number.
            out << "    code " << n.code << ", bits " << heightBitsText(n.height) << ": "
                << (n.cellsHigh + n.cellsLow == 0 ? QStringLiteral("named by no cell")
                                                  : cellsOfGrids(n.cellsHigh, n.cellsLow))
                << "\n";
        }
    }
    out << "  64x64 water over dry 128x128: " << lowWaterOverDryHigh.toText() << "\n";
    out << "  64x64 dry over 128x128 water: " << lowDryOverHighWater.toText() << "\n";

    out << "  Open and save: ";
    if (!opens()) {
        out << "the editor refuses to open it: " << openRefusal << "\n";
    } else if (changedByteCount() == 0) {
        out << "leave the file byte for byte\n";
    } else {
        // Past the layout of a stream of unknown length: "at least" the one byte seen.
        const QString atLeast = fileSize ? QString() : QStringLiteral("at least ");
        QStringList parts;
        for (int s = 0; s < FileSectionCount; ++s) {
            if (changedBytes[s] > 0) {
                // arg with two strings fills %1 and %2, and the next arg fills %3 with the count.
                // With an unknown length, 3 changed 64x64 bytes and the dropped tail, this gives
                // "change at least 4 bytes (64x64 grid 3, past the layout at least 1)".
                parts.append(
                    QStringLiteral("%1 %2%3")
                        .arg(QLatin1String(SectionName[s]),
                             s == static_cast<int>(FileSection::Trailing) ? atLeast : QString())
                        .arg(changedBytes[s]));
            }
        }
        out << "change " << atLeast << changedByteCount()
            << (changedByteCount() == 1 ? " byte (" : " bytes (")
            << parts.join(QStringLiteral(", ")) << ")\n";
    }
    return text;
}

QJsonObject CheckReport::toJson() const {
    QJsonArray codes;
    for (const HiddenCode& h : hiddenCodes) {
        QJsonObject code = heightReportJson(h.height);
        code[QStringLiteral("code")] = h.code;
        code[QStringLiteral("cellsHigh")] = h.cellsHigh;
        code[QStringLiteral("cellsLow")] = h.cellsLow;
        // Made 1-based like the text report; null when the cells are dry in the editor.
        code[QStringLiteral("editorLevel")] =
            h.editorLevel ? QJsonValue(*h.editorLevel + 1) : QJsonValue(QJsonValue::Null);
        codes.append(code);
    }
    QJsonArray nans;
    for (const NotANumber& n : notNumbers) {
        nans.append(QJsonObject{{QStringLiteral("code"), n.code},
                                {QStringLiteral("bits"), heightBitsText(n.height)},
                                {QStringLiteral("cellsHigh"), n.cellsHigh},
                                {QStringLiteral("cellsLow"), n.cellsLow}});
    }
    QJsonObject openSave{{QStringLiteral("opens"), opens()}};
    // A refused file gets the error instead of counts, because nothing was saved to compare.
    if (opens()) {
        QJsonObject sections;
        // What is not known (the length of a stream past the layout) is null.
        const auto known = [this](qint64 n) {
            return fileSize ? QJsonValue(static_cast<double>(n)) : QJsonValue(QJsonValue::Null);
        };
        for (int s = 0; s < FileSectionCount; ++s) {
            sections[sectionKey(s)] = s == static_cast<int>(FileSection::Trailing)
                                          ? known(changedBytes[s])
                                          : QJsonValue(double(changedBytes[s]));
        }
        openSave[QStringLiteral("changedBytes")] = known(changedByteCount());
        openSave[QStringLiteral("sections")] = sections;
    } else {
        openSave[QStringLiteral("error")] = openRefusal;
    }
    return {
        {QStringLiteral("file"), path},
        {QStringLiteral("fileSize"),
         fileSize ? QJsonValue(static_cast<double>(*fileSize)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("headerWord"), static_cast<double>(headerWord)},
        {QStringLiteral("fixedExtents"), fixedExtents},
        {QStringLiteral("codes15to47"), codes},
        {QStringLiteral("codes15to47High"), hiddenHigh.toJson()},
        {QStringLiteral("codes15to47Low"), hiddenLow.toJson()},
        {QStringLiteral("distinctHeightsInUse"), distinctHeightsInUse},
        {QStringLiteral("notNumbers"), nans},
        {QStringLiteral("lowWaterOverDryHigh"), lowWaterOverDryHigh.toJson()},
        {QStringLiteral("lowDryOverHighWater"), lowDryOverHighWater.toJson()},
        {QStringLiteral("openAndSave"), openSave},
        {QStringLiteral("findings"), hasFindings()},
    };
}

} // namespace kelvarin
