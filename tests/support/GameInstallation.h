#pragma once

#include "support/GameArchiveWriter.h"
#include "support/WaterFileBuilder.h"

#include <QDir>
#include <QPointF>
#include <QString>
#include <cmath>
#include <optional>

/// Made-up installations of the games: a water file, the game's list file and radar tiles of one
/// colour each (gamearchive::tileColour) in the archives where the game looks for them.
namespace gameinstall {

enum class Kind { Gta3, ViceCity, Unknown };

/// Writes an installation of `kind` under `root`: data/waterpro.dat from `water` (none when
/// `withWater` is false); GTA3 with data/gta3.dat and the tiles in models/gta3.img (its texture
/// cache models/txd.img empty); Vice City with data/gta_vc.dat naming a CDIMAGE archive
/// models/radar.img that holds the tiles; Unknown with no list file and the tiles in
/// models/gta3.img. Without `withTiles` the archives hold no tile.
inline void write(const QString& root, Kind kind, const WaterFileBuilder& water,
                  bool withTiles = true, bool withWater = true, int tileSize = 8) {
    using namespace gamearchive;
    const QDir dir(root);
    QDir().mkpath(dir.filePath("data"));
    if (withWater) {
        water.writeTo(dir.filePath("data/waterpro.dat"));
    }
    const QList<Entry> tiles = withTiles ? radarTiles(tileSize) : QList<Entry>{};
    const QList<Entry> generic{{"generic.txd", dictionary({})}};
    switch (kind) {
    case Kind::Gta3:
        writeFile(dir.filePath("data/gta3.dat"), "IDE data\\default.ide\n");
        writeImg(dir.filePath("models/gta3.img"), generic + tiles);
        writeImg(dir.filePath("models/txd.img"), generic);
        break;
    case Kind::ViceCity:
        writeFile(dir.filePath("data/gta_vc.dat"), "CDIMAGE models\\radar.img\nIPL x\n");
        writeImg(dir.filePath("models/gta3.img"), generic);
        writeImg(dir.filePath("models/radar.img"), generic + tiles);
        break;
    case Kind::Unknown:
        writeImg(dir.filePath("models/gta3.img"), generic + tiles);
        break;
    }
}

/// The colour of the radar at world point (x, y), or nothing off the radar map (X and Y from
/// -2000 to 2000, tiles of 500 units, radar00 at the north-west corner).
inline std::optional<QRgb> radarColourAt(double x, double y) {
    if (x < -2000 || x >= 2000 || y <= -2000 || y > 2000) {
        return std::nullopt;
    }
    const int column = static_cast<int>(std::floor((x + 2000) / 500));
    const int row = static_cast<int>(std::floor((2000 - y) / 500));
    return gamearchive::tileColour(column + 8 * row);
}

/// The world point at the centre of the 128x128 cell at picture position (x, y) of a game
/// (Vice City's grid lies 400 units west of GTA3's).
inline QPointF highCellCentre(int x, int y, bool viceCity) {
    return {-2048 + (x + 0.5) * 32 - (viceCity ? 400 : 0), 2048 - (y + 0.5) * 32};
}

} // namespace gameinstall
