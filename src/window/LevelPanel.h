#pragma once

#include <QWidget>

namespace kelvarin {

class MapEditHost;
class WaterMap;

/// The map window's level panel: the 15 levels as the main window's level list paints them
/// (number, colour swatch, height or "(not used)"), the level the map window paints framed in
/// the highlight colour. A click on a row chooses its level through the host, which selects it
/// in the main window's list too.
class LevelPanel : public QWidget {
    Q_OBJECT

public:
    /// Height of a row's slot: a list row of 16 pixels inside a frame of 2.
    static constexpr int SlotHeight = 20;

    LevelPanel(const WaterMap& map, MapEditHost& host, QWidget* parent = nullptr);

    /// The panel position of the centre of level `level`'s row.
    QPoint rowCentre(int level) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect slotOf(int level) const;

    const WaterMap& map_;
    MapEditHost& host_;
};

} // namespace kelvarin
