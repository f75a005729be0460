/*
 * Holds a game folder's path and answers, through the GamePaths helpers, whether it exists, which
 * game it holds and where its water file is. It also builds the radar mosaic from the game's
 * archives.
 */
#include "games/GameFolder.h"

#include <QDir>
#include <QFileInfo>

namespace kelvarin {

namespace {

constexpr QLatin1String WaterFile("data/waterpro.dat");

} // namespace

GameFolder::GameFolder(QString path) : path_(std::move(path)) {}

bool GameFolder::exists() const {
    return QFileInfo(path_).isDir();
}

GameKind GameFolder::game() const {
    return detectGame(path_);
}

QString GameFolder::waterFilePath() const {
    return pathInFolder(path_, WaterFile);
}

bool GameFolder::hasWaterFile() const {
    const QString found = findInFolder(path_, WaterFile);
    return !found.isEmpty() && QFileInfo(found).isFile();
}

RadarMosaic GameFolder::readRadar(int tileSize) const {
    return readRadar(game(), tileSize);
}

RadarMosaic GameFolder::readRadar(GameKind game, int tileSize) const {
    if (!exists()) {
        // A missing folder gets a mosaic built from no archives. The assignment below replaces any
        // warnings that build produced with this single message.
        RadarMosaic mosaic = buildRadarMosaic(GameArchives(), tileSize);
        mosaic.warnings = QStringList{QStringLiteral("The folder \"%1\" does not exist")
                                          .arg(QDir::toNativeSeparators(path_))};
        return mosaic;
    }
    return buildRadarMosaic(GameArchives::ofGame(path_, game), tileSize);
}

} // namespace kelvarin
