#include "window/StatusField.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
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
    Line line = layOut(text_);
    std::swap(line, line_);
    setAccessibleName(text_);
    if (!isVisible()) {
        return;
    }
    if (!line.drawn || !line_.drawn || layoutDirection() != Qt::LeftToRight) {
        update();
        return;
    }
    const auto [left, right] = changed(line, line_);
    if (left < right) {
        const int x = qFloor(origin().x());
        update(QRect(x + left, 0, right - left, height()));
    }
}

QSize StatusField::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text_) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

void StatusField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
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
    // Only the glyphs whose ink meets the repainted columns are drawn.
    const QPointF start = origin();
    const int x = qFloor(start.x());
    const int from = event->rect().left() - x;
    const int to = event->rect().right() + 1 - x;
    qsizetype first = 0;
    while (first < line_.inks.size() && line_.inks[first].second <= from) {
        ++first;
    }
    qsizetype last = first;
    while (last < line_.inks.size() && line_.inks[last].first < to) {
        ++last;
    }
    if (first == last) {
        return;
    }
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(line_.indexes.mid(first, last - first));
    run.setPositions(line_.positions.mid(first, last - first));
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
            if (c.isSurrogate() || !raw_.glyphIndexesForChars(&c, 1, &index, &count) ||
                count != 1 || index == 0) {
                return {};
            }
            QPointF advance;
            raw_.advancesForGlyphIndexes(&index, &advance, 1);
            const QRectF ink = raw_.boundingRect(index);
            found = glyphs_.insert(c.unicode(), {index, advance.x(), std::min(ink.left(), 0.0),
                                                 std::max(ink.right(), advance.x())});
        }
        line.indexes.append(found->index);
        line.positions.append(QPointF(x, 0));
        line.inks.append(
            {qFloor(x + found->inkLeft) - InkMargin, qCeil(x + found->inkRight) + InkMargin});
        x += found->advance;
    }
    line.drawn = true;
    return line;
}

QPointF StatusField::origin() const {
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    return {qreal(area.left()),
            qreal(area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent())};
}

std::pair<int, int> StatusField::changed(const Line& before, const Line& after) const {
    int left = 0;
    int right = 0;
    const auto add = [&left, &right](std::pair<int, int> ink) {
        if (left >= right) {
            std::tie(left, right) = ink;
        } else {
            left = std::min(left, ink.first);
            right = std::max(right, ink.second);
        }
    };
    const qsizetype count = std::max(before.indexes.size(), after.indexes.size());
    for (qsizetype k = 0; k < count; ++k) {
        const bool inBefore = k < before.indexes.size();
        const bool inAfter = k < after.indexes.size();
        if (inBefore && inAfter && before.indexes[k] == after.indexes[k] &&
            before.positions[k] == after.positions[k]) {
            continue;
        }
        if (inBefore) {
            add(before.inks[k]);
        }
        if (inAfter) {
            add(after.inks[k]);
        }
    }
    return {left, right};
}

} // namespace kelvarin
