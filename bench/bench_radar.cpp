// The games' radar map: reading the 64 radar tiles from a game folder's archives and building
// the mosaic. The goal: under 50 ms for 64 tiles of 128x128 DXT1 from an archive the system
// has cached (every iteration after the first reads from the page cache).
#include "games/GameFolder.h"
#include "games/TextureDictionary.h"
#include "support/GameArchiveWriter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kelvarin;
using namespace gamearchive;

namespace {

// About as many entries as the games' gta3.dir holds besides the radar tiles.
constexpr int OtherEntries = 6000;

/// A picture with a different colour in each 4x4 block, so no two blocks are alike.
QImage gradient(int size, int seed) {
    QImage p(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            p.setPixel(x, y, qRgb((x * 2 + seed) & 255, (y * 2) & 255, (x + y + seed * 7) & 255));
        }
    }
    return p;
}

/// A GTA3 folder whose models/gta3.img holds 64 radar tiles (DXT1 or DXT3 of `size`) among
/// OtherEntries other names.
struct GameFolderFixture {
    QTemporaryDir root;

    GameFolderFixture(int size, bool dxt3) {
        QList<Entry> entries;
        for (int i = 0; i < OtherEntries / 2; ++i) {
            entries.append({"model" + QByteArray::number(i) + ".dff", {}, 10, 0});
        }
        for (int i = 0; i < 64; ++i) {
            Texture t = textureDxt1(gradient(size, i));
            if (dxt3) {
                t.compression = 3;
                t.rasterFormat = F4444;
                QByteArray blocks;
                for (qsizetype b = 0; b < t.levels[0].size(); b += 8) {
                    blocks += QByteArray(8, '\xff') + t.levels[0].mid(b, 8);
                }
                t.levels[0] = blocks;
            }
            entries.append({tileName(i), dictionary({t})});
        }
        for (int i = OtherEntries / 2; i < OtherEntries; ++i) {
            entries.append({"model" + QByteArray::number(i) + ".txd", {}, 10, 0});
        }
        writeImg(root.filePath("models/gta3.img"), entries);
        writeFile(root.filePath("data/gta3.dat"), "IDE DATA\\DEFAULT.IDE\n");
        writeFile(root.filePath("data/waterpro.dat"), QByteArray(21444, '\0'));
    }
};

void readRadar(benchmark::State& state, int tileSize, bool dxt3, int mosaicTile) {
    const GameFolderFixture fixture(tileSize, dxt3);
    const GameFolder folder(fixture.root.path());
    for (auto _ : state) {
        RadarMosaic mosaic = folder.readRadar(mosaicTile);
        if (mosaic.tilesDrawn != 64) {
            state.SkipWithError("not every tile was drawn");
            break;
        }
        benchmark::DoNotOptimize(mosaic);
    }
}

// The goal: 64 tiles of 128x128 DXT1 into a 1024x1024 mosaic.
void BM_RadarMosaic128Dxt1(benchmark::State& state) {
    readRadar(state, 128, false, 128);
}
BENCHMARK(BM_RadarMosaic128Dxt1)->Unit(benchmark::kMillisecond);

// Tiles of a mod (256x256 DXT3) scaled to 128.
void BM_RadarMosaic256Dxt3Scaled(benchmark::State& state) {
    readRadar(state, 256, true, 128);
}
BENCHMARK(BM_RadarMosaic256Dxt3Scaled)->Unit(benchmark::kMillisecond);

// One 128x128 DXT1 tile decoded from memory.
void BM_DecodeDxt1Tile(benchmark::State& state) {
    const QByteArray tile = dictionary({textureDxt1(gradient(128, 1))});
    for (auto _ : state) {
        TextureRead texture = readFirstTexture(tile);
        benchmark::DoNotOptimize(texture);
    }
}
BENCHMARK(BM_DecodeDxt1Tile)->Unit(benchmark::kMicrosecond);

} // namespace
