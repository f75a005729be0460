#pragma once

#include <QImage>
#include <QWidget>

namespace kelvarin {

/// A picture control: shows one map picture unscaled in its middle, keeps its own
/// copy of the picture it was given, and reports pointer movements (with or without a button
/// held), button releases and double clicks in picture pixels.
class GridPicture : public QWidget {
    Q_OBJECT

public:
    explicit GridPicture(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    /// Shows a picture that differs from the one shown only in the pixels of `changed`: only
    /// those are painted again.
    void setPicture(const QImage& picture, const QRect& changed);
    void clear();
    const QImage& picture() const { return picture_; }

signals:
    void pointerMoved(int x, int y);
    void buttonReleased(int x, int y);
    void doubleClicked(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    /// Where the picture's top-left pixel lies in the control.
    QPoint origin() const;
    /// The device pixels of the window that the picture covers (picture present).
    QRect deviceRect() const;
    /// The picture pixel under a pointer event.
    QPoint pixelAt(const QMouseEvent* event) const;

    QImage picture_;
};

} // namespace kelvarin
