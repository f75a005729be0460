/*
 * Compares two water files as the game reads them. Both raw views are read; stored heights whose
 * bits differ and extents records that sameBits finds unequal are listed. Each grid is then walked
 * cell by cell in reading order. A cell either holds different water, which is counted, bounded
 * and sampled, or holds the same water under another code, which is counted as renumbered. The
 * report keeps both files' heights so the text and JSON renderers can show each sampled code's
 * height.
 */
#include "document/WaterDiff.h"

#include "document/HeightJson.h"

#include <QJsonArray>
#include <QStringList>
#include <QTextStream>
#include <bit>

namespace kelvarin {

namespace {

bool sameHeight(float a, float b) {
    // == makes +0.0 equal -0.0, and the bit comparison makes a NaN match only a NaN with the same
    // bits, which == alone never would.
    return a == b || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

template <std::size_t N>
GridDifference compareGrid(const std::array<std::uint8_t, N>& a, const RawWaterFile& viewA,
                           const std::array<std::uint8_t, N>& b, const RawWaterFile& viewB,
                           MapGrid grid) {
    GridDifference diff;
    forEachCellByRows(grid, [&](int index, PicturePosition p) {
        const std::uint8_t ca = a[static_cast<std::size_t>(index)];
        const std::uint8_t cb = b[static_cast<std::size_t>(index)];
        const bool waterA = isGameWater(ca);
        const bool waterB = isGameWater(cb);
        // When waterA is false both cells are dry, because waterA == waterB, so the heights table
        // is indexed only by water codes. Code 3 at 2.5 in one file and code 7 at 2.5 in the other
        // counts as renumbered, not different.
        const bool same =
            waterA == waterB && (!waterA || sameHeight(viewA.Heights[ca], viewB.Heights[cb]));
        if (same) {
            diff.renumbered += ca != cb ? 1 : 0;
            return;
        }
        // Only the first FirstFewCells differing cells are sampled, but count covers them all.
        if (diff.first.size() < FirstFewCells) {
            diff.first.append({p, ca, cb});
        }
        // Uniting with the initially null QRect gives just the first cell's rectangle. Cells (4,
        // 2) and (9, 5) give x 4 to 9 and y 2 to 5.
        diff.bounds |= QRect(p.x, p.y, 1, 1);
        ++diff.count;
    });
    return diff;
}

QString codeText(std::uint8_t code, const std::array<float, StoredHeights>& heights) {
    // Dry codes get no height, since only water codes index the stored heights.
    if (!isGameWater(code)) {
        return QStringLiteral("code %1 (dry)").arg(code);
    }
    return QStringLiteral("code %1 (%2)").arg(code).arg(shortestHeightText(heights[code]));
}

QJsonObject codeJson(std::uint8_t code, const std::array<float, StoredHeights>& heights) {
    QJsonObject o;
    if (isGameWater(code)) {
        o = heightReportJson(heights[code]);
    }
    o[QStringLiteral("code")] = code;
    return o;
}

QString extentText(const LevelExtent& e) {
    return QStringLiteral("%1, %2, %3, %4")
        .arg(shortestHeightText(e.first), shortestHeightText(e.second), shortestHeightText(e.third),
             shortestHeightText(e.fourth));
}

QJsonArray extentJson(const LevelExtent& e) {
    return {heightJsonValue(e.first), heightJsonValue(e.second), heightJsonValue(e.third),
            heightJsonValue(e.fourth)};
}

QJsonObject boundsJson(const QRect& r) {
    return {{QStringLiteral("x"), r.x()},
            {QStringLiteral("y"), r.y()},
            {QStringLiteral("width"), r.width()},
            {QStringLiteral("height"), r.height()}};
}

} // namespace

// File A is read first, so when both are too short the Error names A.
DiffReport diffWaterFiles(const QByteArray& a, const QString& pathA, const QByteArray& b,
                          const QString& pathB) {
    const RawWaterFile viewA = readRawWaterFile(a, pathA);
    const RawWaterFile viewB = readRawWaterFile(b, pathB);
    DiffReport report;
    report.pathA = pathA;
    report.pathB = pathB;
    report.headerA = viewA.HeaderWord;
    report.headerB = viewB.HeaderWord;
    report.heightsA = viewA.Heights;
    report.heightsB = viewB.Heights;
    // Heights are compared by bits here, so +0.0 against -0.0 is listed even though cells still
    // count as the same water. A single loop also walks the extents records, indexed by the same
    // number.
    for (int c = 0; c < StoredHeights; ++c) {
        if (std::bit_cast<std::uint32_t>(viewA.Heights[c]) !=
            std::bit_cast<std::uint32_t>(viewB.Heights[c])) {
            report.heights.append({c, viewA.Heights[c], viewB.Heights[c]});
        }
        if (!sameBits(viewA.Extents[c], viewB.Extents[c])) {
            report.extents.append({c, viewA.Extents[c], viewB.Extents[c]});
        }
    }
    report.high = compareGrid(viewA.HighRes, viewA, viewB.HighRes, viewB, MapGrid::High);
    report.low = compareGrid(viewA.LowRes, viewA, viewB.LowRes, viewB, MapGrid::Low);
    return report;
}

bool DiffReport::identical() const {
    // Unlike sameWater, this also fails on renumbered cells and on a header, height or extents
    // difference.
    return headerA == headerB && heights.isEmpty() && extents.isEmpty() && sameWater() &&
           high.renumbered == 0 && low.renumbered == 0;
}

QString DiffReport::toText() const {
    QString text;
    QTextStream out(&text);
    out << "--- " << pathA << "\n+++ " << pathB << "\n";
    if (headerA != headerB) {
        out << "Header word: " << headerA << " -> " << headerB << "\n";
    }
    for (const HeightDifference& h : heights) {
        out << "Stored height " << h.code << ": " << heightReportText(h.a) << " -> "
            << heightReportText(h.b) << "\n";
    }
    for (const ExtentDifference& e : extents) {
        out << "Extents record " << e.record << ": " << extentText(e.a) << " -> " << extentText(e.b)
            << "\n";
    }
    const auto grid = [&](const char* name, const GridDifference& g) {
        // A grid with neither differing nor renumbered cells prints nothing.
        if (g.count == 0 && g.renumbered == 0) {
            return;
        }
        out << name << ": " << g.count << (g.count == 1 ? " cell holds" : " cells hold")
            << " different water";
        if (g.count > 0) {
            // left/right and top/bottom are inclusive, so the range names the first and last
            // differing columns and rows.
            out << ", within x " << g.bounds.left() << " to " << g.bounds.right() << ", y "
                << g.bounds.top() << " to " << g.bounds.bottom();
        }
        if (g.renumbered > 0) {
            out << "; " << g.renumbered << " more with other codes for the same water";
        }
        out << "\n";
        for (const CellDifference& c : g.first) {
            out << "  " << positionText(c.position) << ": " << codeText(c.codeA, heightsA) << " -> "
                << codeText(c.codeB, heightsB) << "\n";
        }
        if (g.count > g.first.size()) {
            out << "  ...\n";
        }
    };
    grid("128x128 grid", high);
    grid("64x64 grid", low);
    // The checks go from strictest to weakest: identical implies sameWater.
    out << (identical()   ? "The files hold the same data for the game.\n"
            : sameWater() ? "The game sees the same water.\n"
                          : "The game sees different water.\n");
    return text;
}

QJsonObject DiffReport::toJson() const {
    QJsonArray heightList;
    for (const HeightDifference& h : heights) {
        heightList.append(QJsonObject{{QStringLiteral("code"), h.code},
                                      {QStringLiteral("a"), heightReportJson(h.a)},
                                      {QStringLiteral("b"), heightReportJson(h.b)}});
    }
    QJsonArray extentList;
    for (const ExtentDifference& e : extents) {
        extentList.append(QJsonObject{{QStringLiteral("record"), e.record},
                                      {QStringLiteral("a"), extentJson(e.a)},
                                      {QStringLiteral("b"), extentJson(e.b)}});
    }
    const auto grid = [&](const GridDifference& g) {
        QJsonArray cells;
        for (const CellDifference& c : g.first) {
            QJsonObject cell = positionJson(c.position);
            cell[QStringLiteral("a")] = codeJson(c.codeA, heightsA);
            cell[QStringLiteral("b")] = codeJson(c.codeB, heightsB);
            cells.append(cell);
        }
        return QJsonObject{{QStringLiteral("count"), g.count},
                           {QStringLiteral("bounds"), g.count > 0 ? QJsonValue(boundsJson(g.bounds))
                                                                  : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("first"), cells},
                           {QStringLiteral("renumbered"), g.renumbered}};
    };
    return {
        {QStringLiteral("a"), pathA},
        {QStringLiteral("b"), pathB},
        {QStringLiteral("headerWord"),
         QJsonObject{{QStringLiteral("a"), static_cast<double>(headerA)},
                     {QStringLiteral("b"), static_cast<double>(headerB)}}},
        {QStringLiteral("heights"), heightList},
        {QStringLiteral("extents"), extentList},
        {QStringLiteral("highRes"), grid(high)},
        {QStringLiteral("lowRes"), grid(low)},
        {QStringLiteral("sameWater"), sameWater()},
        {QStringLiteral("identical"), identical()},
    };
}

} // namespace kelvarin
