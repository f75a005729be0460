#pragma once

#include "document/RawWaterFile.h"
#include "document/WaterLayout.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace kelvarin {

/// Cells of one kind: how many, and the first few in reading order of the picture (rows from
/// the top, each row from the left).
struct CellList {
    int count = 0;
    QList<PicturePosition> first;

    void add(PicturePosition p);
    QJsonObject toJson() const;
    /// "none", or "3 cells: 1; 2, 5; 2, 7; 9" (with ", ..." when more follow).
    QString toText() const;
};

/// A code from 15 to 47 that cells hold: water for the game, and what the editor makes of it.
struct HiddenCode {
    int code = 0;
    float height = 0.0f; ///< the stored height the code stands for
    int cellsHigh = 0;
    int cellsLow = 0;
    /// The level (0 to 14) an open gives these cells, or nothing when the editor shows them dry
    /// (or refuses the file).
    std::optional<int> editorLevel;
};

/// A stored height that is not a number, and how many cells name it.
struct NotANumber {
    int code = 0;
    float height = 0.0f;
    int cellsHigh = 0;
    int cellsLow = 0;
};

/// What the game reads in a water file that the editor doesn't show, and what an open followed
/// by a save would change: the analysis behind `kelvarin-cli check`.
struct CheckReport {
    QString path;
    /// The file's length; nothing when it came from a stream that went on past the layout, of
    /// which only that it is longer is known.
    std::optional<qint64> fileSize;
    std::uint32_t headerWord = 0;
    bool fixedExtents = false;
    /// Codes 15 to 47, in code order, with the cells of each grid that hold one of them.
    QList<HiddenCode> hiddenCodes;
    CellList hiddenHigh;
    CellList hiddenLow;
    /// Distinct stored heights (as numbers: +0.0 equals -0.0) that cells of either grid name.
    int distinctHeightsInUse = 0;
    QList<NotANumber> notNumbers;
    /// 64x64 cells (at 64x64 picture positions) with water whose four 128x128 cells are all
    /// dry, and dry 64x64 cells whose four 128x128 cells all hold water. Water is what the game
    /// reads as water: codes 0 to 47.
    CellList lowWaterOverDryHigh;
    CellList lowDryOverHighWater;
    /// Why the editor refuses to open the file, when it does.
    QString openRefusal;
    /// Bytes an open and a save would change, by section (Trailing: the bytes a save drops; at
    /// least 1 when the file's length is not known).
    std::array<qint64, FileSectionCount> changedBytes{};

    bool opens() const { return openRefusal.isEmpty(); }
    /// The sum of changedBytes: a lower bound when the file's length is not known.
    qint64 changedByteCount() const;
    /// Anything to report: a header word other than the one a save writes, extents other than
    /// the fixed ones, codes 15 to 47, more than 15 heights, stored NaNs, grids that disagree,
    /// a file the editor refuses or one that an open and save would change.
    bool hasFindings() const;
    QString toText() const;
    QJsonObject toJson() const;
};

/// Checks a water file's bytes; `path` names it in the report and in messages. Throws Error
/// when the bytes are too short to be a water file.
CheckReport checkWaterFile(const QByteArray& bytes, const QString& path);

/// The same when `bytes` are only the file's start, read with a bound: `fileSize` is the whole
/// length, or nothing when it is not known (a stream longer than the layout).
CheckReport checkWaterFile(const QByteArray& bytes, const QString& path,
                           std::optional<qint64> fileSize);

} // namespace kelvarin
