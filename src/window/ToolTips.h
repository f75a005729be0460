#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace kelvarin {

/// Shows `widget`'s tooltip just above the pointer at `pointer` (screen coordinates) instead of
/// below it, where Qt puts it, and higher still when it would cover `keepClear` (screen
/// coordinates): a picture's tooltip then never hides the read-out beside the picture. Called for
/// each tooltip event, so the tip follows the pointer across the widget.
void showToolTipAbove(QWidget& widget, const QPoint& pointer, const QRect& keepClear);

} // namespace kelvarin
