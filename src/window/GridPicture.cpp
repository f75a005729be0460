#include "window/GridPicture.h"

#include "window/PointerPosition.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <cstring>
#include <vector>

namespace {

// At a fractional scale factor a picture covers `count` device pixels along one axis for its
// `length` pixels, some picture pixels 1 and others 2 device pixels wide. Device pixel k of
// them (counted from the first, negative before it) shows the picture pixel under its centre.
// The painter and the pointer both go by this rule, so the cell read out is the one painted.
int pictureIndex(int k, int count, int length) {
    const long long numerator = (2LL * k + 1) * length;
    const long long denominator = 2LL * count;
    const long long quotient = numerator / denominator;
    return int(numerator % denominator < 0 ? quotient - 1 : quotient);
}

// The picture with one pixel for each device pixel of `size`, as the rule above fills them.
QImage toDevicePixels(const QImage& picture, QSize size) {
    const QImage source =
        picture.depth() < 8 ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
    const auto bytes = std::size_t(source.depth() / 8);
    QImage out(size, source.format());
    out.setColorTable(source.colorTable());
    std::vector<std::size_t> columns(std::size_t(size.width()));
    for (int k = 0; k < size.width(); ++k) {
        columns[std::size_t(k)] =
            std::size_t(pictureIndex(k, size.width(), source.width())) * bytes;
    }
    for (int row = 0; row < size.height(); ++row) {
        const uchar* from = source.constScanLine(pictureIndex(row, size.height(), source.height()));
        uchar* to = out.scanLine(row);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            std::memcpy(to + k * bytes, from + columns[k], bytes);
        }
    }
    return out;
}

} // namespace

namespace kelvarin {

GridPicture::GridPicture(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void GridPicture::setPicture(const QImage& picture) {
    picture_ = picture; // shared until either side changes: the control keeps its own picture
    update();
}

void GridPicture::setPicture(const QImage& picture, const QRect& changed) {
    if (picture.size() != picture_.size() || devicePixelRatioF() != 1.0) {
        setPicture(picture);
        return;
    }
    picture_ = picture;
    update(changed.translated(origin()));
}

void GridPicture::clear() {
    picture_ = QImage();
    update();
}

void GridPicture::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    const qreal scale = devicePixelRatioF();
    if (scale == 1.0) {
        // The exposed pixels only: a painting step changes a few cells of the picture.
        const QRect shown = QRect(origin(), picture_.size()).intersected(event->rect());
        painter.drawImage(shown.topLeft(), picture_, shown.translated(-origin()));
        return;
    }
    // The paint engine would scale the picture by a rounding of its own: paint device pixels.
    const QRect device = deviceRect();
    QImage pixels = toDevicePixels(picture_, device.size());
    pixels.setDevicePixelRatio(scale);
    painter.drawImage(QPointF(device.topLeft()) / scale - QPointF(mapTo(window(), QPoint())),
                      pixels);
}

QRect GridPicture::deviceRect() const {
    // From the device pixel nearest the picture's top-left corner to the one nearest its
    // bottom-right corner, as the window's device pixels round a control's edges.
    const qreal scale = devicePixelRatioF();
    const QPoint topLeft = mapTo(window(), origin());
    const QPoint start = (QPointF(topLeft) * scale).toPoint();
    const QPoint end =
        (QPointF(topLeft + QPoint(picture_.width(), picture_.height())) * scale).toPoint();
    return QRect(start, QSize(end.x() - start.x(), end.y() - start.y()));
}

QPoint GridPicture::origin() const {
    // Centred in the control, never stretched: the control is the picture's size.
    if (picture_.isNull()) {
        return {};
    }
    return {(width() - picture_.width()) / 2, (height() - picture_.height()) / 2};
}

QPoint GridPicture::pixelAt(const QMouseEvent* event) const {
    // The device pixel under the pointer, then the picture pixel painted on it. A position is a
    // device pixel's corner divided by the scale factor (the small allowance keeps a corner that
    // the division left a hair short in its pixel), taken with its fraction from the window; it
    // lies outside the control while a button pressed on it is held.
    const qreal scale = devicePixelRatioF();
    const QPointF inWindow = windowPosition(*this, *event);
    if (scale == 1.0 || picture_.isNull()) {
        return QPoint(qFloor(inWindow.x()), qFloor(inWindow.y())) - mapTo(window(), origin());
    }
    const QRect device = deviceRect();
    const int k = qFloor(inWindow.x() * scale + 1.0 / 64) - device.left();
    const int row = qFloor(inWindow.y() * scale + 1.0 / 64) - device.top();
    return {pictureIndex(k, device.width(), picture_.width()),
            pictureIndex(row, device.height(), picture_.height())};
}

void GridPicture::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = pixelAt(event);
    emit pointerMoved(p.x(), p.y());
}

void GridPicture::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = pixelAt(event);
    emit buttonReleased(p.x(), p.y());
}

void GridPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !picture_.isNull()) {
        const QPoint p = pixelAt(event);
        emit doubleClicked(p.x(), p.y());
    }
}

} // namespace kelvarin
