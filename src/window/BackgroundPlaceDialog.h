#pragma once

#include "images/WorldBackground.h"

#include <QDialog>

class QDoubleSpinBox;

namespace kelvarin {

/// The small dialog in which the four edges of a background's world rectangle are typed: west
/// X, north Y, east X and south Y, with the presets "The water grid" (the grid's own rectangle
/// in the game the map view shows) and "The game's radar map" (the rectangle the games' radar
/// covers). OK takes the edges only when they enclose an area.
class BackgroundPlaceDialog : public QDialog {
    Q_OBJECT

public:
    BackgroundPlaceDialog(const WorldPlace& place, Game game, QWidget* parent = nullptr);

    WorldPlace place() const;
    void setPlace(const WorldPlace& place);

    QDoubleSpinBox* west;
    QDoubleSpinBox* north;
    QDoubleSpinBox* east;
    QDoubleSpinBox* south;
    QPushButton* waterGrid;
    QPushButton* radarMap;
};

} // namespace kelvarin
