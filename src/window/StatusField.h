#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QWidget>
#include <utility>

namespace kelvarin {

/// A field of a status bar showing one line of plain text, made for texts that change on every
/// move of the pointer. It keeps its size whatever it shows, fills its own background, draws its
/// text from glyphs it keeps (no text layout) and, when its text changes, repaints only the
/// glyphs that changed: a cell position going from "63; 40" to "64; 40" repaints one digit.
/// A text with a character the font lacks is laid out and drawn whole, as a label draws it.
class StatusField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit StatusField(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void clear() { setText(QString()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// The glyphs of a text at their places and the columns their ink may touch, or not `drawn`
    /// when the font lacks a character.
    struct Line {
        bool drawn = false;
        QList<quint32> indexes;
        QList<QPointF> positions;
        QList<std::pair<int, int>> inks;
    };
    struct Glyph {
        quint32 index;
        qreal advance;
        qreal inkLeft;
        qreal inkRight;
    };

    Line layOut(const QString& text);
    /// Where the line starts: the left of the contents and the baseline.
    QPointF origin() const;
    /// The columns that differ between two lines: the ink of every glyph that differs, in
    /// either line, as ranges [left, right) from the start of the line.
    QList<std::pair<int, int>> changed(const Line& before, const Line& after) const;

    QString text_;
    Line line_;
    QRawFont raw_;
    QHash<char16_t, Glyph> glyphs_;
};

} // namespace kelvarin
