#include "window/PointerPosition.h"

#include <QSinglePointEvent>
#include <QWidget>
#include <QtMath>

namespace kelvarin {

QPointF windowPosition(const QWidget& widget, const QSinglePointEvent& event) {
    const QPointF local = widget.mapTo(widget.window(), event.position());
    const QPointF scene = event.scenePosition();
    // The platform's window position differs from the local one by less than a pixel; an
    // event made by the program repeats its local position as the window position.
    return (scene - local).manhattanLength() < 1.0 ? scene : local;
}

QPointF devicePixelCentre(const QWidget& widget, const QSinglePointEvent& event) {
    const qreal scale = widget.devicePixelRatioF();
    const QPointF inWindow = windowPosition(widget, event);
    // A pointer on device pixel k lies at its corner k / scale; the small allowance keeps a
    // corner that the division left a hair short in its pixel.
    const auto centre = [scale](qreal at) { return (qFloor(at * scale + 1.0 / 64) + 0.5) / scale; };
    return QPointF(centre(inWindow.x()), centre(inWindow.y())) -
           QPointF(widget.mapTo(widget.window(), QPoint()));
}

} // namespace kelvarin
