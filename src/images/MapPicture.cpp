#include "images/MapPicture.h"

#include "files/Error.h"

#include <QPainter>
#include <cstring>
#include <stdexcept>

namespace kelvarin {

namespace {

template <std::size_t N> QImage renderGrid(const std::array<std::uint8_t, N>& grid, int size) {
    QImage picture = makeMapPicture(size);
    for (int i = 0; i < static_cast<int>(N); ++i) {
        const std::uint8_t code = grid[static_cast<std::size_t>(i)];
        if (code < LevelCount) {
            picture.setPixel(i / size, size - 1 - i % size, code);
        }
    }
    return picture;
}

} // namespace

const QList<QRgb>& MapPalette() {
    static const QList<QRgb> palette = [] {
        QList<QRgb> p;
        for (const auto& c : LevelColorsRgb) {
            p.append(qRgb(c[0], c[1], c[2]));
        }
        return p;
    }();
    return palette;
}

QImage makeMapPicture(int size) {
    QImage picture(size, size, QImage::Format_Indexed8);
    picture.setColorTable(MapPalette());
    picture.fill(15);
    return picture;
}

QImage styledMapPicture(const QImage& mapPicture, const PictureStyle& style,
                        const std::optional<WorldPlacement>& placement) {
    if (style.scale < 1 || style.scale > 64) {
        throw std::invalid_argument("scale out of 1 to 64");
    }
    if (style.opacity < 0 || style.opacity > 100) {
        throw std::invalid_argument("opacity out of 0 to 100");
    }
    if (mapPicture.format() != QImage::Format_Indexed8 ||
        mapPicture.width() != mapPicture.height()) {
        throw std::invalid_argument("not a map picture");
    }
    const int cells = mapPicture.width();
    const int line = style.gridLines ? 1 : 0;
    const int step = style.scale + line;
    const int side = cells * step - line;
    constexpr uchar lineIndex = 16;

    QImage layer(side, side, QImage::Format_Indexed8);
    if (layer.isNull()) {
        throw Error(QStringLiteral("Not enough memory for a picture of %1 by %1 pixels").arg(side));
    }
    QList<QRgb> colors = MapPalette();
    if (!style.background.isNull()) {
        colors[15] = qRgba(0, 0, 0, 0);
    }
    colors.append(GridLineColor);
    layer.setColorTable(colors);

    for (int y = 0; y < side; ++y) {
        uchar* out = layer.scanLine(y);
        if (line && y % step == style.scale) {
            std::memset(out, lineIndex, static_cast<std::size_t>(side));
            continue;
        }
        const uchar* in = mapPicture.constScanLine(y / step);
        for (int x = 0; x < cells; ++x) {
            std::memset(out + x * step, in[x], static_cast<std::size_t>(style.scale));
            if (line && x + 1 < cells) {
                out[x * step + style.scale] = lineIndex;
            }
        }
    }
    if (style.background.isNull()) {
        return layer;
    }

    const QImage::Format format = style.background.hasAlphaChannel() && !placement
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    QImage picture =
        placement ? placedBackground(style.background, placement->place, placement->game,
                                     mapPicture.width() == HighSize ? MapGrid::High : MapGrid::Low,
                                     step, side)
                  : style.background.convertToFormat(format).scaled(
                        side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (picture.isNull()) {
        throw Error(QStringLiteral("Not enough memory for a picture of %1 by %1 pixels").arg(side));
    }
    QPainter painter(&picture);
    painter.setOpacity(style.opacity / 100.0);
    painter.drawImage(0, 0, layer);
    painter.end();
    return picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
}

QImage renderHighRes(const WaterMap& map) {
    return renderGrid(map.HighRes, HighSize);
}

QImage renderLowRes(const WaterMap& map) {
    return renderGrid(map.LowRes, LowSize);
}

} // namespace kelvarin
