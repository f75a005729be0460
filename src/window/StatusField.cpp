/*
 * A status bar field that lays out its text itself, glyph by glyph, through a QRawFont. It caches
 * each character's glyph index, advance and ink extent. setText compares the old and new layouts
 * and repaints only the columns of glyphs that changed. paintEvent draws only the glyphs whose ink
 * meets the repainted region. When any character lacks a single glyph, or the direction is
 * right-to-left, the field falls back to a full repaint and drawText. A font change empties the
 * caches and lays the text out again.
 */
#include "window/StatusField.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QtMath>
#include <algorithm>

namespace kelvarin {

namespace {

/// Columns either side of a glyph's ink that antialiasing may still touch.
constexpr int InkMargin = 1;

} // namespace

StatusField::StatusField(QWidget* parent) : QWidget(parent) {
    // Filling its own background makes the field opaque: a new text repaints the field, not the
    // bar under it.
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StatusField::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    // After the swap, `line` holds the old layout, so the two can be compared.
    Line line = layOut(text_);
    std::swap(line, line_);
    setAccessibleName(text_);
    // A hidden field keeps its new layout but needs no repaint.
    if (!isVisible()) {
        return;
    }
    // If either layout failed, or the direction is not left-to-right, glyph spans can't be
    // compared, so the whole field repaints.
    if (!line.drawn || !line_.drawn || layoutDirection() != Qt::LeftToRight) {
        update();
        return;
    }
    const int x = qFloor(origin().x());
    QRegion dirty; // joins the glyphs' overlapping columns
    // Each changed glyph contributes its old and its new ink span. For example, with origin x 3
    // and a span of 10 to 19, columns 13 to 22 repaint over the full height.
    for (const auto& [left, right] : changed(line, line_)) {
        dirty += QRect(x + left, 0, right - left, height());
    }
    update(dirty);
}

QSize StatusField::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text_) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

void StatusField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The cached glyph indexes and the raw font belong to the old font. Resetting raw_ makes
        // layOut build one from the new font.
        glyphs_.clear();
        raw_ = QRawFont();
        line_ = layOut(text_);
        update();
    }
    QWidget::changeEvent(event);
}

void StatusField::paintEvent(QPaintEvent* event) {
    if (text_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    if (!line_.drawn || layoutDirection() != Qt::LeftToRight) {
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text_);
        return;
    }
    // Only the glyphs whose ink meets the repainted columns are drawn, each once.
    const QPointF start = origin();
    const int x = qFloor(start.x());
    QList<quint32> indexes;
    QList<QPointF> positions;
    const QRegion region = event->region();
    for (qsizetype k = 0; k < line_.inks.size(); ++k) {
        const auto [left, right] = line_.inks[k];
        // A glyph is kept when its ink columns, widened by InkMargin, meet the repaint region
        // anywhere over the field's height.
        if (region.intersects(QRect(x + left, 0, right - left, height()))) {
            indexes.append(line_.indexes[k]);
            positions.append(line_.positions[k]);
        }
    }
    if (indexes.isEmpty()) {
        return;
    }
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    // Glyph positions are relative to `start`, the baseline origin that setText also uses for its
    // columns.
    painter.drawGlyphRun(start, run);
}

StatusField::Line StatusField::layOut(const QString& text) {
    Line line;
    if (!raw_.isValid()) {
        raw_ = QRawFont::fromFont(font());
        if (!raw_.isValid()) {
            return line;
        }
    }
    line.indexes.reserve(text.size());
    line.positions.reserve(text.size());
    line.inks.reserve(text.size());
    qreal x = 0;
    for (const QChar c : text) {
        auto found = glyphs_.constFind(c.unicode());
        if (found == glyphs_.constEnd()) {
            quint32 index = 0;
            int count = 1;
            // A surrogate half can't be looked up alone. Getting no glyph, several glyphs, or
            // glyph 0 abandons the whole line with drawn false, which triggers the drawText
            // fallback.
            if (c.isSurrogate() || !raw_.glyphIndexesForChars(&c, 1, &index, &count) ||
                count != 1 || index == 0) {
                return {};
            }
            QPointF advance;
            raw_.advancesForGlyphIndexes(&index, &advance, 1);
            const QRectF ink = raw_.boundingRect(index);
            // Ink is widened to cover at least the advance box. For example, advance 7 with ink
            // 0.5 to 6.2 gives a span of 0 to 7.
            found = glyphs_.insert(c.unicode(), {index, advance.x(), std::min(ink.left(), 0.0),
                                                 std::max(ink.right(), advance.x())});
        }
        line.indexes.append(found->index);
        line.positions.append(QPointF(x, 0));
        // For example, a glyph at x 14 with ink 0 to 7 gets columns 13 to 22: floor 14 minus 1,
        // and ceil 21 plus 1.
        line.inks.append(
            {qFloor(x + found->inkLeft) - InkMargin, qCeil(x + found->inkRight) + InkMargin});
        x += found->advance;
    }
    line.drawn = true;
    return line;
}

// The text is left-aligned in the contents rect and its line is centred vertically. For example,
// top 2, height 20, font height 16 and ascent 12 give a baseline y of 2 + 2 + 12 = 16.
QPointF StatusField::origin() const {
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    return {qreal(area.left()),
            qreal(area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent())};
}

// Glyphs are compared slot by slot. A slot with the same index and position in both lines is
// skipped. Slots beyond the shorter line contribute only the span they have. For example, "5; 7"
// to "5; 12" yields slot 3's old and new spans and slot 4's new span.
QList<std::pair<int, int>> StatusField::changed(const Line& before, const Line& after) const {
    QList<std::pair<int, int>> inks;
    const qsizetype count = std::max(before.indexes.size(), after.indexes.size());
    for (qsizetype k = 0; k < count; ++k) {
        const bool inBefore = k < before.indexes.size();
        const bool inAfter = k < after.indexes.size();
        if (inBefore && inAfter && before.indexes[k] == after.indexes[k] &&
            before.positions[k] == after.positions[k]) {
            continue;
        }
        if (inBefore) {
            inks.append(before.inks[k]);
        }
        if (inAfter) {
            inks.append(after.inks[k]);
        }
    }
    return inks;
}

} // namespace kelvarin
