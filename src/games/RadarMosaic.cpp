/*
 * Builds one picture of the radar map from 64 tile textures held in the archives. Each tile is
 * found by name, read, and passed to readFirstTexture. Its first texture is scaled to N x N when
 * its size differs, then copied row by row into its cell of an 8 x 8 grid. A tile that is missing
 * or can't be read or decoded stays transparent and gets a warning. Archive problems come first in
 * the warnings.
 */
#include "games/RadarMosaic.h"

#include "games/TextureDictionary.h"

#include <algorithm>
#include <cstring>

namespace kelvarin {

QString radarTileName(int index) {
    // The index is zero-padded to two digits, so 7 gives "radar07.txd" and 63 gives "radar63.txd".
    return QStringLiteral("radar%1.txd").arg(index, 2, 10, QLatin1Char('0'));
}

QString noRadarTilesMessage() {
    return QStringLiteral("No radar tiles were found");
}

RadarMosaic buildRadarMosaic(const GameArchives& archives, int tileSize) {
    // For example, 0 becomes 1 and 5000 becomes 1024, so the image is never wider than 8192
    // pixels.
    const int n = std::clamp(tileSize, 1, MaxRadarTileSize);
    RadarMosaic mosaic;
    mosaic.warnings = archives.problems();
    mosaic.image = QImage(RadarTilesPerSide * n, RadarTilesPerSide * n, QImage::Format_ARGB32);
    mosaic.image.fill(Qt::transparent);

    QStringList tileWarnings;
    QByteArray bytes;
    QString error;
    for (int index = 0; index < RadarTileCount; ++index) {
        const QString name = radarTileName(index);
        if (!archives.contains(name)) {
            tileWarnings.append(
                QStringLiteral("Radar tile %1 left out: not found in the archives").arg(index));
            continue;
        }
        // Counts every tile the archives hold, even one that fails below, so tilesFound minus
        // tilesDrawn is the number of broken tiles.
        ++mosaic.tilesFound;
        if (!archives.read(name, bytes, error)) {
            tileWarnings.append(QStringLiteral("Radar tile %1 left out: %2").arg(index).arg(error));
            continue;
        }
        const TextureRead texture = readFirstTexture(bytes);
        if (!texture.error.isEmpty()) {
            tileWarnings.append(
                QStringLiteral("Radar tile %1 left out: %2").arg(index).arg(texture.error));
            continue;
        }
        // The conversion makes sure the scaled tile is Format_ARGB32 at 4 bytes a pixel, which the
        // row copy below relies on.
        const QImage tile =
            texture.image.size() == QSize(n, n)
                ? texture.image
                : texture.image.scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32);
        // Tile 12 with n = 128 lies at column 4 and row 1, so left = 512 and top = 128.
        const int left = (index % RadarTilesPerSide) * n;
        const int top = (index / RadarTilesPerSide) * n;
        for (int y = 0; y < n; ++y) {
            // Both images are ARGB32, so a pixel is 4 bytes: n pixels go into row top + y,
            // starting at byte left * 4.
            std::memcpy(mosaic.image.scanLine(top + y) + qsizetype(left) * 4, tile.constScanLine(y),
                        qsizetype(n) * 4);
        }
        ++mosaic.tilesDrawn;
    }
    // With no tile present, the 64 "not found" texts are replaced by the single no-tiles message.
    if (mosaic.tilesFound == 0) {
        mosaic.warnings.append(noRadarTilesMessage());
    } else {
        mosaic.warnings.append(tileWarnings);
    }
    return mosaic;
}

} // namespace kelvarin
