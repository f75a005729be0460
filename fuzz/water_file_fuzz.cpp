// Fuzz target of the water file decoder, fed through the bounded read an open makes.
//
// The read gives the layout's bytes alone and the file's whole length. Any bytes either decode or
// are refused with an Error that names the file. A decoded file has no NaN among its level heights.
// Saving it and opening the result again keeps what the game reads: every cell keeps its water
// height (equal as a number) or stays dry with its own code. (The numbering may change on that
// first round trip: an unused level is saved with height 0, and a later level of height 0 then
// merges into it, which is the open's own reduction at work.) From then on the round trip changes
// nothing, bit for bit.

#include "document/WaterFile.h"
#include "files/Error.h"
#include "files/SafeSave.h"

#include "FuzzCheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const QString fuzzPath = QStringLiteral("/fuzz/waterpro.dat");

using fuzzcheck::fail;

// What the game reads in one cell: the height of its code, or the code itself when the code
// names no stored height.
struct CellMeaning {
    bool water;
    float height;
    int code;
    bool operator==(const CellMeaning& o) const {
        return water == o.water && (water ? height == o.height : code == o.code);
    }
};

CellMeaning meaning(const kelvarin::DecodedWaterFile& d, std::uint8_t code) {
    if (code < kelvarin::LevelCount) {
        return {true, d.Levels[code], code};
    }
    if (code >= kelvarin::KeptCodeFirst &&
        code < kelvarin::KeptCodeFirst + kelvarin::KeptCodeCount) {
        return {true, d.KeptHeights[code - kelvarin::KeptCodeFirst], code};
    }
    return {false, 0.0f, code};
}

template <typename Cells>
void compareGrids(const kelvarin::DecodedWaterFile& a, const kelvarin::DecodedWaterFile& b,
                  const Cells& gridA, const Cells& gridB) {
    for (std::size_t i = 0; i < gridA.size(); ++i) {
        if (!(meaning(a, gridA[i]) == meaning(b, gridB[i]))) {
            fail("a cell reads differently after a save and an open");
        }
    }
}

bool sameTables(const kelvarin::DecodedWaterFile& a, const kelvarin::DecodedWaterFile& b) {
    auto sameBits = [](const auto& x, const auto& y) {
        return std::memcmp(x.data(), y.data(), sizeof x) == 0;
    };
    return sameBits(a.Levels, b.Levels) && sameBits(a.KeptHeights, b.KeptHeights) &&
           a.LowRes == b.LowRes && a.HighRes == b.HighRes;
}

std::optional<kelvarin::DecodedWaterFile> decode(const QByteArray& bytes) {
    try {
        return kelvarin::decodeWaterFile(bytes, fuzzPath);
    } catch (const kelvarin::Error& e) {
        if (!e.message().contains(QLatin1Char('"') + fuzzPath + QLatin1Char('"'))) {
            fail("a refusal does not name the file");
        }
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray whole(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bounded read an open makes: the layout's bytes alone, and the whole length known.
    QBuffer file;
    file.setData(whole);
    file.open(QIODevice::ReadOnly);
    const kelvarin::BoundedRead read = kelvarin::readBounded(file, kelvarin::WaterFileSize);
    if (read.bytes != whole.left(kelvarin::WaterFileSize) || read.size != whole.size()) {
        fail("a bounded read does not give the file's start and its length");
    }
    const QByteArray& bytes = read.bytes;
    const std::optional<kelvarin::DecodedWaterFile> first = decode(bytes);
    if (!first) {
        return 0;
    }
    for (float h : first->Levels) {
        if (std::isnan(h)) {
            fail("a level height is NaN");
        }
    }

    // Save what was opened (without the packing a save does first, which changes the
    // numbering on purpose) and open it again.
    const auto map = std::make_unique<kelvarin::WaterMap>();
    map->Levels = first->Levels;
    map->LowRes = first->LowRes;
    map->HighRes = first->HighRes;
    map->KeptHeights = first->KeptHeights;
    map->LevelExtents = kelvarin::fixedExtents();
    const QByteArray saved = kelvarin::encodeWaterFile(*map);
    if (saved.size() != kelvarin::WaterFileSize) {
        fail("a save is not 21444 bytes");
    }
    const std::optional<kelvarin::DecodedWaterFile> second = decode(saved);
    if (!second) {
        fail("a saved file is refused");
    }
    compareGrids(*first, *second, first->HighRes, second->HighRes);
    compareGrids(*first, *second, first->LowRes, second->LowRes);

    // Decoding a file the editor wrote is a fixed point: saving that and opening it again
    // gives the same tables exactly.
    map->Levels = second->Levels;
    map->LowRes = second->LowRes;
    map->HighRes = second->HighRes;
    map->KeptHeights = second->KeptHeights;
    const std::optional<kelvarin::DecodedWaterFile> third = decode(kelvarin::encodeWaterFile(*map));
    if (!third || !sameTables(*second, *third)) {
        fail("opening a file the editor wrote, saving and opening it again changes it");
    }
    return 0;
}
