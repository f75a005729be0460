/*
 * Paints every level as a fixed-size column of slots and turns a left click on a slot into a level
 * choice through the host. The chosen level is asked of the host at each paint, so the panel keeps
 * no selection of its own.
 */
#include "window/LevelPanel.h"

#include "document/WaterMap.h"
#include "window/LevelList.h"
#include "window/MapEditHost.h"

#include <QMouseEvent>
#include <QPainter>

namespace kelvarin {

namespace {

constexpr int Frame = 2;
constexpr int RowWidth = 124;

} // namespace

LevelPanel::LevelPanel(const WaterMap& map, MapEditHost& host, QWidget* parent)
    : QWidget(parent), map_(map), host_(host) {
    setObjectName(QStringLiteral("levelPanel"));
    // The size is fixed to the hint, so the slots always start at the top, as the click arithmetic
    // expects.
    setFixedSize(sizeHint());
    setToolTip(QStringLiteral("The level a click paints; keys 1 to 9 choose levels 01 to 09"));
}

QSize LevelPanel::sizeHint() const {
    return {RowWidth + 2 * Frame, LevelCount * SlotHeight};
}

QRect LevelPanel::slotOf(int level) const {
    return {0, level * SlotHeight, RowWidth + 2 * Frame, SlotHeight};
}

QPoint LevelPanel::rowCentre(int level) const {
    return slotOf(level).center();
}

void LevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // With no map loaded, -1 matches no slot, so nothing is highlighted.
    const int chosen = map_.MapLoaded ? host_.paintLevel() : -1;
    for (int level = 0; level < LevelCount; ++level) {
        const QRect slot = slotOf(level);
        const bool highlighted = level == chosen;
        if (highlighted) {
            // The row is inset by Frame, so the highlight shows as a 2-pixel border around it.
            painter.fillRect(slot, palette().highlight());
        }
        paintLevelRow(painter, slot.adjusted(Frame, Frame, -Frame, -Frame), level, map_,
                      levelRowTextColor(palette(), highlighted), host_.decimalSeparator());
    }
}

void LevelPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !map_.MapLoaded) {
        return;
    }
    // A press at y = 45 falls in slot 45 / 20 = 2, the third level; presses below the last slot
    // are ignored.
    const int level = int(event->position().y()) / SlotHeight;
    if (level >= 0 && level < LevelCount) {
        host_.chooseLevel(level);
    }
}

} // namespace kelvarin
