#include "document/WaterFile.h"

#include "document/RawWaterFile.h"
#include "files/Error.h"
#include "files/OriginalCopy.h"
#include "files/SafeSave.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelvarin {

namespace {

void putFloat(char* at, float value) {
    qToLittleEndian(std::bit_cast<quint32>(value), at);
}

// Where a section of the layout starts in a file's bytes.
char* sectionStart(QByteArray& file, FileSection section) {
    return file.data() + sectionOf(section).offset;
}

// Which codes 0 to 255 at least one cell of either grid holds.
template <typename... Grids> std::array<bool, 256> codesPresent(const Grids&... grids) {
    std::array<bool, 256> present{};
    (
        [&present](const auto& grid) {
            for (std::uint8_t cell : grid) {
                present[cell] = true;
            }
        }(grids),
        ...);
    return present;
}

} // namespace

std::array<LevelExtent, StoredHeights> fixedExtents() {
    std::array<LevelExtent, StoredHeights> extents;
    extents[0] = {-3000.0f, 3000.0f, 3000.0f, -3000.0f};
    for (int r = 1; r < StoredHeights; ++r) {
        extents[r] = {1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    }
    return extents;
}

DecodedWaterFile decodeWaterFile(const QByteArray& bytes, const QString& path) {
    // The layout as stored (too short a file is refused there); then the reduction.
    const RawWaterFile file = readRawWaterFile(bytes, path);
    const std::array<float, StoredHeights>& stored = file.Heights;
    DecodedWaterFile out;
    out.LowRes = file.LowRes;
    out.HighRes = file.HighRes;

    const auto present = codesPresent(out.HighRes, out.LowRes);
    for (int c = 0; c < StoredHeights; ++c) {
        if (present[c] && std::isnan(stored[c])) {
            throw Error(QStringLiteral("\"%1\" is not a water file: its cells name stored height "
                                       "%2, which is not a number")
                            .arg(path, QString::number(c)));
        }
    }

    // The distinct stored heights in the order of their first position. A height that is not
    // a number names no cell (checked above) and takes no place in the list. Then the cells
    // are renumbered; codes 48 to 255 stay. A position is never above its code.
    const HeightReduction reduction = reduceHeights(stored);
    const auto& distinct = reduction.distinct;
    renumberCells(out, reduction, StoredHeights);

    // Levels 0 to 14 keep their heights only where a cell holds them; so do the codes 15 to 47
    // that cells still hold, which the editor shows as dry but the game reads as water.
    const auto used = codesPresent(out.HighRes, out.LowRes);
    for (int j = 0; j < LevelCount; ++j) {
        out.Levels[j] = used[j] ? distinct[j] : 0.0f;
    }
    for (int j = 0; j < KeptCodeCount; ++j) {
        const int code = KeptCodeFirst + j;
        out.KeptHeights[j] = used[code] ? distinct[code] : 0.0f;
    }
    return out;
}

QByteArray encodeWaterFile(const WaterMap& map) {
    QByteArray out(WaterFileSize, '\0');
    qToLittleEndian<quint32>(SavedHeaderWord, sectionStart(out, FileSection::Header));

    // The stored heights: the levels for codes 0 to 14, the kept heights for codes 15 to 47.
    char* heights = sectionStart(out, FileSection::Heights);
    for (int c = 0; c < LevelCount; ++c) {
        putFloat(heights + 4 * c, map.Levels[c]);
    }
    const auto present = codesPresent(map.HighRes, map.LowRes);
    for (int j = 0; j < KeptCodeCount; ++j) {
        putFloat(heights + 4 * (KeptCodeFirst + j),
                 present[KeptCodeFirst + j] ? map.KeptHeights[j] : 0.0f);
    }

    char* extents = sectionStart(out, FileSection::Extents);
    for (const LevelExtent& e : map.LevelExtents) {
        putFloat(extents, e.first);
        putFloat(extents + 4, e.second);
        putFloat(extents + 8, e.third);
        putFloat(extents + 12, e.fourth);
        extents += 16;
    }
    std::memcpy(sectionStart(out, FileSection::LowRes), map.LowRes.data(), LowCells);
    std::memcpy(sectionStart(out, FileSection::HighRes), map.HighRes.data(), HighCells);
    return out;
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

void OpenWaterFileAt(WaterMap& map, WindowOps& window, const QString& path) {
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    OpenWaterFileBytes(map, window, readBoundedFile(fullPath, WaterFileSize).bytes, fullPath);
}

void loadDecoded(WaterMap& map, const DecodedWaterFile& decoded) {
    map.MapLoaded = true;
    static_cast<MapData&>(map) = decoded;
    map.LevelExtents = fixedExtents();
}

void OpenWaterFileBytes(WaterMap& map, WindowOps& window, const QByteArray& bytes,
                        const QString& path) {
    const DecodedWaterFile decoded = decodeWaterFile(bytes, path);

    // The file is good: only now does anything change.
    map.FileName = path;
    window.setPictureDialogsFolder(folderOf(path));
    loadDecoded(map, decoded);

    window.selectLevel(0);
    window.showHeight(0);
    window.redrawMaps();
    window.SetEditing(true);
}

void OpenWaterFile(WaterMap& map, WindowOps& window) {
    const std::optional<QString> chosen = window.runOpenDialog();
    if (!chosen) {
        return;
    }
    OpenWaterFileAt(map, window, *chosen);
}

bool SaveWaterFile(WaterMap& map, WindowOps& window, OriginalCopy original) {
    if (!map.MapLoaded) {
        return false;
    }
    const QString& name = map.FileName;
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && name[first].unicode() <= 32) {
        ++first;
    }
    while (last > first && name[last - 1].unicode() <= 32) {
        --last;
    }
    if (first == last) {
        return false;
    }
    if (!window.confirmSave(
            QStringLiteral("Would you like to save all changes\r\nmade to %1?").arg(name))) {
        return false;
    }
    const QByteArray bytes = packedWaterBytes(map, window);
    if (original == OriginalCopy::Keep) {
        keepOriginal(map.FileName);
    }
    saveFileSafely(map.FileName, bytes);
    return true;
}

void SaveWaterFileAs(WaterMap& map, WindowOps& window, const QString& path) {
    if (!map.MapLoaded) {
        return;
    }
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    saveFileSafely(fullPath, packedWaterBytes(map, window));
    map.FileName = fullPath;
    window.setPictureDialogsFolder(folderOf(fullPath));
}

QByteArray packedWaterBytes(WaterMap& map, WindowOps& window) {
    map.PackLevels(window);
    return encodeWaterFile(map);
}

} // namespace kelvarin
