#pragma once

#include "games/GamePaths.h"
#include "games/RadarMosaic.h"

#include <QString>

namespace kelvarin {

/// A game's installation folder: its water map file, which game it is, and its radar map.
/// Every path inside it is found ignoring case.
class GameFolder {
public:
    explicit GameFolder(QString path);

    const QString& path() const { return path_; }
    /// True when the path names an existing folder.
    bool exists() const;
    /// detectGame() of the folder.
    GameKind game() const;

    /// The water map file data/waterpro.dat as spelled on disk; when it is missing, the path
    /// where it was looked for (pathInFolder()), so that opening it fails with the ordinary
    /// open error naming that path.
    QString waterFilePath() const;
    bool hasWaterFile() const;

    /// The radar mosaic of the game's archives (GameArchives::ofGame() for game()), tiles N x N.
    /// A folder that doesn't exist gives a transparent mosaic with a warning saying so.
    RadarMosaic readRadar(int tileSize = DefaultRadarTileSize) const;
    /// The same for a game chosen by the caller (a folder of unknown kind, or an override).
    RadarMosaic readRadar(GameKind game, int tileSize) const;

private:
    QString path_;
};

} // namespace kelvarin
