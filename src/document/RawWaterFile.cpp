/*
 * Decodes a water file's bytes into a RawWaterFile with every field as stored, and supplies small
 * helpers that format positions and heights for reports. Section offsets come from the shared file
 * layout, and all numbers are little-endian.
 */
#include "document/RawWaterFile.h"

#include "document/HeightJson.h"
#include "document/WaterLayout.h"
#include "files/Error.h"

#include <QtEndian>
#include <bit>
#include <cstring>

namespace kelvarin {

namespace {

// Byte offsets of the sections, taken from the one layout table so that reading can't drift from
// writing.
constexpr int HeightsOffset = sectionOf(FileSection::Heights).offset;
constexpr int ExtentsOffset = sectionOf(FileSection::Extents).offset;
constexpr int LowResOffset = sectionOf(FileSection::LowRes).offset;
constexpr int HighResOffset = sectionOf(FileSection::HighRes).offset;

// Reads four little-endian bytes and reinterprets their bits as a float; NaN bit patterns pass
// through unchanged.
float floatAt(const char* p) {
    return std::bit_cast<float>(qFromLittleEndian<quint32>(p));
}

} // namespace

RawWaterFile readRawWaterFile(const QByteArray& bytes, const QString& path) {
    // Longer input is accepted: only the first WaterFileSize bytes are read.
    if (bytes.size() < WaterFileSize) {
        throw Error(QStringLiteral("\"%1\" is not a water file: it holds %2 bytes, %3 expected")
                        .arg(path, QString::number(bytes.size()), QString::number(WaterFileSize)));
    }
    const char* data = bytes.constData();

    RawWaterFile view;
    view.HeaderWord = qFromLittleEndian<quint32>(data);
    // Heights and extents records are parallel: entry c of each is one stored code, 4 and 16 bytes
    // apart.
    for (int c = 0; c < StoredHeights; ++c) {
        view.Heights[c] = floatAt(data + HeightsOffset + 4 * c);
        const char* record = data + ExtentsOffset + 16 * c;
        view.Extents[c] = {floatAt(record), floatAt(record + 4), floatAt(record + 8),
                           floatAt(record + 12)};
    }
    std::memcpy(view.LowRes.data(), data + LowResOffset, LowCells);
    std::memcpy(view.HighRes.data(), data + HighResOffset, HighCells);
    return view;
}

QJsonObject positionJson(PicturePosition p) {
    return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}};
}

QString heightReportText(float height) {
    return QStringLiteral("%1 (%2)").arg(shortestHeightText(height), heightBitsText(height));
}

QJsonObject heightReportJson(float height) {
    return {{QStringLiteral("value"), heightJsonValue(height)},
            {QStringLiteral("bits"), heightBitsText(height)}};
}

bool sameBits(const LevelExtent& a, const LevelExtent& b) {
    return std::bit_cast<std::array<std::uint32_t, 4>>(a) ==
           std::bit_cast<std::array<std::uint32_t, 4>>(b);
}

} // namespace kelvarin
