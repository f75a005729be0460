#include "window/ToolTips.h"

#include <QApplication>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace kelvarin {

namespace {

// The room left between the tip and what it keeps clear of.
constexpr int Gap = 2;

// The tooltip shown now: Qt's tip label is a window of its own, found among the windows.
QWidget* shownTip() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

void showToolTipAbove(QWidget& widget, const QPoint& pointer, const QRect& keepClear) {
    QToolTip::showText(pointer, widget.toolTip(), &widget, widget.rect());
    QWidget* tip = shownTip();
    if (!tip) {
        return;
    }
    QRect place(QPoint(), tip->frameGeometry().size()); // move() places the frame
    place.moveBottomLeft(pointer - QPoint(0, Gap + 1));
    if (place.intersects(keepClear)) {
        place.moveBottom(keepClear.top() - Gap - 1);
    }
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    const QRect room = (screen ? screen : widget.screen())->availableGeometry();
    if (place.right() > room.right()) {
        place.moveRight(room.right());
    }
    place.moveLeft(std::max(place.left(), room.left()));
    place.moveTop(std::max(place.top(), room.top()));
    tip->move(place.topLeft());
}

} // namespace kelvarin
