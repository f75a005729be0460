/*
 * Copies rectangles of grid cells into blocks, carries them through the clipboard as tagged bytes
 * or as a one-pixel-per-cell image, and paints them back. Clearing and pasting both go through
 * paintCodes with a function giving each cell's new code; moving is a copy, a clear and a paste in
 * that order, with the two changes joined.
 */
#include "document/CellBlock.h"

namespace kelvarin {

namespace {

/// The first bytes of a block on the clipboard.
constexpr char BlockTag[] = "KelvarinCells1";

// The whole grid as a rectangle of cell coordinates, for clipping the rectangles callers pass.
QRect gridRect(MapGrid grid) {
    return {0, 0, gridSize(grid), gridSize(grid)};
}

} // namespace

CellBlock CellBlock::copy(const MapData& map, MapGrid grid, const QRect& cells) {
    const QRect on = cells.intersected(gridRect(grid));
    CellBlock block;
    block.grid_ = grid;
    if (on.isEmpty()) {
        return block;
    }
    block.width_ = on.width();
    block.height_ = on.height();
    // Rows from top to bottom, each from left to right, the order at() reads them back by.
    block.codes_.reserve(static_cast<std::size_t>(on.width() * on.height()));
    for (int y = on.top(); y <= on.bottom(); ++y) {
        for (int x = on.left(); x <= on.right(); ++x) {
            block.codes_.push_back(map.cell(grid, x, y));
        }
    }
    return block;
}

QByteArray CellBlock::toBytes() const {
    QByteArray bytes(BlockTag);
    // One byte each for the grid (1 for the high grid) and the two sizes, then the codes.
    bytes.append(static_cast<char>(grid_ == MapGrid::High ? 1 : 0));
    bytes.append(static_cast<char>(width_));
    bytes.append(static_cast<char>(height_));
    bytes.append(reinterpret_cast<const char*>(codes_.data()),
                 static_cast<qsizetype>(codes_.size()));
    return bytes;
}

std::optional<CellBlock> CellBlock::fromBytes(const QByteArray& bytes) {
    const qsizetype tag = sizeof(BlockTag) - 1;
    if (bytes.size() < tag + 3 || !bytes.startsWith(BlockTag)) {
        return std::nullopt;
    }
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[tag + i]); };
    CellBlock block;
    if (byte(0) > 1) {
        return std::nullopt;
    }
    block.grid_ = byte(0) == 1 ? MapGrid::High : MapGrid::Low;
    block.width_ = byte(1);
    block.height_ = byte(2);
    const int side = gridSize(block.grid_);
    const qsizetype cells = qsizetype(block.width_) * block.height_;
    // The length must be exact: a 2x3 block is the tag, three bytes and six codes, nothing more or
    // less.
    if (block.width_ < 1 || block.height_ < 1 || block.width_ > side || block.height_ > side ||
        bytes.size() != tag + 3 + cells) {
        return std::nullopt;
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.constData() + tag + 3);
    block.codes_.assign(first, first + cells);
    return block;
}

QImage CellBlock::toImage() const {
    QImage image(width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t code = at(x, y);
            // Every code from LevelCount up, such as the codes the editor shows as dry, takes the
            // one colour at index LevelCount.
            image.setPixel(x, y, LevelColors(code < LevelCount ? code : LevelCount).rgb());
        }
    }
    return image;
}

PaintChange clearCells(WaterMap& map, MapGrid grid, const QRect& cells, bool bothGrids) {
    return paintCodes(map, grid, bothGrids, cells, [](int, int) { return NoWater; });
}

PaintChange pasteBlock(WaterMap& map, MapGrid grid, const CellBlock& block, QPoint topLeft,
                       bool bothGrids) {
    if (block.isEmpty()) {
        return {};
    }
    return paintCodes(map, grid, bothGrids, QRect(topLeft, block.size()),
                      [&](int x, int y) { return block.at(x - topLeft.x(), y - topLeft.y()); });
}

PaintChange moveCells(WaterMap& map, MapGrid grid, const QRect& cells, QPoint offset,
                      bool bothGrids) {
    const QRect from = cells.intersected(gridRect(grid));
    if (from.isEmpty() || offset.isNull()) {
        return {};
    }
    // The codes are copied before the clear dries them, and the paste comes after the clear so an
    // overlapping target keeps the moved codes: moving cells 0 to 3 right by one leaves only cell
    // 0 dry.
    const CellBlock block = CellBlock::copy(map, grid, from);
    PaintChange change = clearCells(map, grid, from, bothGrids);
    change |= pasteBlock(map, grid, block, from.topLeft() + offset, bothGrids);
    return change;
}

} // namespace kelvarin
