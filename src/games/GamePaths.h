#pragma once

#include <QString>

namespace kelvarin {

/// The game whose files a folder holds. Unknown when the folder names neither game.
enum class GameKind { Unknown, Gta3, ViceCity };

/// Finds `relative` under `folder`, matching each of its parts ignoring case: the games name
/// their files in upper case on Windows ("MODELS\GTA3.IMG", "DATA\waterpro.dat"), and copies on
/// other systems come in every spelling. Parts are separated by '/' or '\'. Returns the path as
/// it is spelled on disk, or an empty string when some part doesn't exist. An exact spelling
/// wins over other spellings; among several spellings that differ only in case, the first in
/// name order wins.
QString findInFolder(const QString& folder, const QString& relative);

/// The path findInFolder() looks at: the parts that exist in their spelling on disk, the first
/// missing part and the rest as given (joined with '/'). Used to name a missing file.
QString pathInFolder(const QString& folder, const QString& relative);

/// Vice City when the folder holds data/gta_vc.dat, GTA3 when it holds data/gta3.dat (either
/// spelled in any case), otherwise Unknown.
GameKind detectGame(const QString& folder);

/// The game's list of files under the folder ("data/gta3.dat", "data/gta_vc.dat"), or an empty
/// string for Unknown.
QString gameListFile(GameKind game);

} // namespace kelvarin
