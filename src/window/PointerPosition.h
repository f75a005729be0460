#pragma once

#include <QPointF>

class QSinglePointEvent;
class QWidget;

namespace kelvarin {

/// Where a pointer event lies in the coordinates of `widget`'s window, with the fraction the
/// platform reports. At a fractional scale factor a child widget's own position may arrive
/// rounded to whole logical pixels (X11 does so), while the position in its window keeps the
/// fraction. An event the program made itself carries no window position of its own; its
/// position in the widget then holds.
QPointF windowPosition(const QWidget& widget, const QSinglePointEvent& event);

/// The centre of the device pixel under a pointer event, in `widget` coordinates. What the
/// window draws on a device pixel is what lies under the pixel's centre, so a pointer on a
/// device pixel acts on what that pixel shows when it goes by this position.
QPointF devicePixelCentre(const QWidget& widget, const QSinglePointEvent& event);

} // namespace kelvarin
