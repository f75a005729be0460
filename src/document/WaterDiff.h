#pragma once

#include "document/RawWaterFile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>

namespace kelvarin {

/// A stored height whose bits differ between the two files.
struct HeightDifference {
    int code = 0;
    float a = 0.0f;
    float b = 0.0f;
};

/// An extents record whose bits differ between the two files.
struct ExtentDifference {
    int record = 0;
    LevelExtent a;
    LevelExtent b;
};

/// A cell that holds different water in the two files, with both codes.
struct CellDifference {
    PicturePosition position;
    std::uint8_t codeA = 0;
    std::uint8_t codeB = 0;
};

/// The cells of one grid that hold different water in the two files.
struct GridDifference {
    int count = 0;
    /// The smallest rectangle of picture positions holding every differing cell.
    QRect bounds;
    QList<CellDifference> first;
    /// Cells whose codes differ but name the same water (both dry, or equal heights).
    int renumbered = 0;
};

/// Two water files compared as the game reads them: the analysis behind `kelvarin-cli diff`.
///
/// A cell holds the same water in both files when both codes are dry for the game (48 to 255)
/// or both are water (0 to 47) at equal stored heights: equal as numbers (+0.0 equals -0.0), or
/// the same bits for a height that is not a number. The header word and the extents block are
/// compared bit for bit and listed, but the editor rewrites both on every save, so they don't
/// count against the same water.
struct DiffReport {
    QString pathA;
    QString pathB;
    std::uint32_t headerA = 0;
    std::uint32_t headerB = 0;
    QList<HeightDifference> heights;
    QList<ExtentDifference> extents;
    GridDifference high;
    GridDifference low;
    /// The stored heights of both files, for the heights of the cells listed.
    std::array<float, StoredHeights> heightsA{};
    std::array<float, StoredHeights> heightsB{};

    /// Every cell of both grids holds the same water.
    bool sameWater() const { return high.count == 0 && low.count == 0; }
    /// Nothing that the game reads differs: header word, stored heights, extents and codes.
    bool identical() const;
    QString toText() const;
    QJsonObject toJson() const;
};

/// Compares two water files' bytes. Throws Error naming the file whose bytes are too short.
DiffReport diffWaterFiles(const QByteArray& a, const QString& pathA, const QByteArray& b,
                          const QString& pathB);

} // namespace kelvarin
