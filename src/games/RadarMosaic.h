#pragma once

#include "games/GameArchives.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace kelvarin {

inline constexpr int RadarTilesPerSide = 8;
inline constexpr int RadarTileCount = RadarTilesPerSide * RadarTilesPerSide;
inline constexpr int DefaultRadarTileSize = 128;
/// The largest tile size of a mosaic (8192 x 8192 pixels in all).
inline constexpr int MaxRadarTileSize = 1024;

/// The archive name of radar tile `index` (0..63): "radar00.txd" .. "radar63.txd". Tile
/// index = column + 8 * row: radar00 lies at the north-west corner, radar07 north-east,
/// radar56 south-west and radar63 south-east.
QString radarTileName(int index);

/// The games' radar map as one picture.
struct RadarMosaic {
    /// 8N x 8N pixels (Format_ARGB32), tile i at column i % 8, row i / 8, each scaled to N x N;
    /// transparent where a tile is left out.
    QImage image;
    /// One text per tile that was left out, naming it by number and cause ("Radar tile 12 left
    /// out: cut short"), or "No radar tiles were found" when the archives hold none; texts on
    /// archives that couldn't be read come first.
    QStringList warnings;
    int tilesFound = 0; ///< tiles the archives hold
    int tilesDrawn = 0; ///< tiles that could be read and drawn
};

/// The text of a mosaic whose archives hold no radar tile at all.
QString noRadarTilesMessage();

/// Reads tiles radar00 .. radar63 from the archives (the first texture of each) and draws
/// them at tile size N (clamped to 1 .. MaxRadarTileSize).
RadarMosaic buildRadarMosaic(const GameArchives& archives, int tileSize = DefaultRadarTileSize);

} // namespace kelvarin
