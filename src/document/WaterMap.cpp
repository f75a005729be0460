#include "document/WaterMap.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace kelvarin {

QColor LevelColors(int code) {
    const auto& c = LevelColorsRgb.at(static_cast<std::size_t>(code));
    return QColor(c[0], c[1], c[2]);
}

QString positionText(PicturePosition p) {
    return QStringLiteral("%1; %2").arg(p.x).arg(p.y);
}

HeightReduction reduceHeights(std::span<const float> heights) {
    Q_ASSERT(heights.size() <= StoredHeights);
    HeightReduction r;
    for (std::size_t c = 0; c < heights.size(); ++c) {
        if (std::isnan(heights[c])) {
            continue;
        }
        const auto* end = r.distinct.begin() + r.count;
        const auto* found = std::find(r.distinct.cbegin(), end, heights[c]);
        if (found == end) {
            r.distinct[static_cast<std::size_t>(r.count++)] = heights[c];
        }
        r.position[c] = static_cast<std::uint8_t>(found - r.distinct.cbegin());
    }
    return r;
}

void renumberCells(MapData& data, const HeightReduction& reduction, int codes) {
    auto renumber = [&](auto& grid) {
        for (auto& cell : grid) {
            if (cell < codes) {
                cell = reduction.position[cell];
            }
        }
    };
    renumber(data.HighRes);
    renumber(data.LowRes);
}

WaterMap& WaterMap::instance() {
    static WaterMap map;
    return map;
}

bool WaterMap::IsLevelUsedLow(std::uint8_t code) const {
    if (code > 15) {
        return false;
    }
    return std::find(LowRes.begin(), LowRes.end(), code) != LowRes.end();
}

bool WaterMap::IsLevelUsedHigh(std::uint8_t code) const {
    if (code > 15) {
        return false;
    }
    return std::find(HighRes.begin(), HighRes.end(), code) != HighRes.end();
}

void WaterMap::NewMap(WindowOps& window) {
    FileName = QDir::current().absoluteFilePath(QStringLiteral("waterpro.dat"));
    MapLoaded = true;
    LowRes.fill(NoWater);
    HighRes.fill(NoWater);
    KeptHeights.fill(0.0f);
    window.SetEditing(true);
    PackLevels(window);
}

void WaterMap::SetLevelHeight(int level, float height) {
    Levels.at(static_cast<std::size_t>(level)) = height;
}

void WaterMap::ClearLevel(int level, WindowOps& window) {
    const auto code = static_cast<std::uint8_t>(level);
    std::replace(HighRes.begin(), HighRes.end(), code, NoWater);
    std::replace(LowRes.begin(), LowRes.end(), code, NoWater);
    PackLevels(window);
}

void WaterMap::DeriveLowRes(WindowOps& window) {
    // Each 64x64 cell takes the lower left of the four 128x128 cells it covers.
    for (int x = 0; x < LowSize; ++x) {
        for (int y = 0; y < LowSize; ++y) {
            cell(MapGrid::Low, x, y) = cell(MapGrid::High, 2 * x, 2 * y + 1);
        }
    }
    PackLevels(window);
}

void WaterMap::PackLevels(WindowOps& window) {
    if (!MapLoaded) {
        return;
    }

    // The distinct heights in the order of the first slot that holds each, counting slots
    // that no cell holds (Levels never holds a NaN); every water cell renumbered to its
    // height's position in that list.
    const HeightReduction reduction = reduceHeights(Levels);
    const auto& distinct = reduction.distinct;
    renumberCells(*this, reduction, LevelCount);

    // Compact: the positions in use become levels 0, 1, 2, ... in order. j never exceeds k,
    // so a renumbering never creates a code that a later k tests.
    int j = 0;
    for (int k = 0; k < LevelCount; ++k) {
        const auto code = static_cast<std::uint8_t>(k);
        if (!IsLevelUsed(code)) {
            continue;
        }
        Levels[j] = distinct[k];
        if (j != k) {
            const auto to = static_cast<std::uint8_t>(j);
            std::replace(HighRes.begin(), HighRes.end(), code, to);
            std::replace(LowRes.begin(), LowRes.end(), code, to);
        }
        ++j;
    }
    std::fill(Levels.begin() + j, Levels.end(), 0.0f);

    window.selectLevel(0);
    window.showHeight(0);
    window.repaintLevelList();
    window.redrawMaps();
}

} // namespace kelvarin
