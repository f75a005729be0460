#pragma once

#include "document/WaterLayout.h"
#include "document/WaterMap.h"

#include <QByteArray>
#include <QString>

namespace kelvarin {

inline constexpr std::uint32_t SavedHeaderWord = 33;

/// What opening a water file puts into the map, computed from the file's bytes alone.
///
/// decodeWaterFile checks the whole file before anything is changed, so an open is
/// all-or-nothing: either every table below goes into the map, or nothing does.
struct DecodedWaterFile : MapData {};

/// Reads the layout, reduces the 48 stored heights to at most 15 levels and renumbers the
/// cells. Throws Error naming `path` when the bytes are not a water file (too short, or a cell
/// names a stored height that is not a number). Bytes past the layout are ignored.
DecodedWaterFile decodeWaterFile(const QByteArray& bytes, const QString& path);

/// Puts what an open decoded into the map: its heights, both grids, the kept heights and the
/// fixed extents block, and marks the map loaded. The file name and the window are left alone.
void loadDecoded(WaterMap& map, const DecodedWaterFile& decoded);

/// The 21444 bytes a save writes for the map (header word 33, the levels, the kept heights,
/// the extents block, both grids).
QByteArray encodeWaterFile(const WaterMap& map);

/// The extents block every open puts into the map.
std::array<LevelExtent, StoredHeights> fixedExtents();

/// Open: runs the open dialog, reads and checks the chosen file, and only then replaces the
/// map and shows it. A cancelled dialog or a refused file changes nothing.
void OpenWaterFile(WaterMap& map, WindowOps& window);

/// Opens the water file at `path` without a dialog (as the open dialog would have chosen it).
void OpenWaterFileAt(WaterMap& map, WindowOps& window, const QString& path);

/// The open from bytes already read (standard input, for the command-line tool); `path` names
/// them in messages and becomes the map's FileName.
void OpenWaterFileBytes(WaterMap& map, WindowOps& window, const QByteArray& bytes,
                        const QString& path);

/// Whether a save first keeps the file it replaces as "<name>.orig" (keepOriginal()).
enum class OriginalCopy { None, Keep };

/// Save: asks the save question, packs, and writes the map to its FileName safely. With
/// OriginalCopy::Keep, the file about to be replaced is first copied to "<name>.orig" when no
/// such copy exists; when that fails, nothing is written. Returns whether the file was written
/// (false when nothing is loaded, the name is blank or the question was answered No).
bool SaveWaterFile(WaterMap& map, WindowOps& window, OriginalCopy original = OriginalCopy::None);

/// Save As: packs and writes the map safely to `path` (without the save question: choosing the
/// name was the user's answer); then that file is the map's FileName, and the picture dialogs
/// start in its folder, as after opening it. A failed write throws Error and leaves FileName.
void SaveWaterFileAs(WaterMap& map, WindowOps& window, const QString& path);

/// What a save writes, without the question and the file: packs the map and encodes it.
QByteArray packedWaterBytes(WaterMap& map, WindowOps& window);

/// The folder part of a path, as the picture dialogs take it for their start folder.
QString folderOf(const QString& path);

} // namespace kelvarin
