/*
 * Edits the four edges of a background's world rectangle in spin boxes, which are filled from a
 * given place at construction and read back by place(). Two preset buttons overwrite all four
 * boxes through setPlace(), and OK accepts only when the typed edges make a valid place.
 */
#include "window/BackgroundPlaceDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvarin {

BackgroundPlaceDialog::BackgroundPlaceDialog(const WorldPlace& place, Game game, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("backgroundPlace"));
    setWindowTitle(QStringLiteral("Background place"));
    // Each edge box takes -100000 to 100000 with one decimal; QDoubleSpinBox clamps and rounds any
    // value set into it to match.
    const auto edge = [this](const char* name) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(-100000.0, 100000.0);
        box->setDecimals(1);
        return box;
    };
    west = edge("west");
    north = edge("north");
    east = edge("east");
    south = edge("south");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("West X"), west);
    form->addRow(QStringLiteral("North Y"), north);
    form->addRow(QStringLiteral("East X"), east);
    form->addRow(QStringLiteral("South Y"), south);

    waterGrid = new QPushButton(QStringLiteral("The water grid"), this);
    waterGrid->setObjectName(QStringLiteral("waterGrid"));
    radarMap = new QPushButton(QStringLiteral("The game's radar map"), this);
    radarMap->setObjectName(QStringLiteral("radarMap"));
    for (QPushButton* b : {waterGrid, radarMap}) {
        // Without auto-default, Enter in an edge box goes to OK rather than to a focused preset
        // button.
        b->setAutoDefault(false);
    }
    // The game is captured by value, so the grid preset stays that of the game given at
    // construction.
    connect(waterGrid, &QPushButton::clicked, this, [this, game] { setPlace(gridPlace(game)); });
    connect(radarMap, &QPushButton::clicked, this, [this] { setPlace(radarPlace()); });
    auto* presets = new QHBoxLayout;
    presets->addWidget(waterGrid);
    presets->addWidget(radarMap);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // An invalid place leaves the dialog open, so OK does nothing until the edges are
        // corrected.
        if (this->place().isValid()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(presets);
    layout->addWidget(buttons);
    // Last, once all four boxes exist, since setPlace() writes into each of them.
    setPlace(place);
}

WorldPlace BackgroundPlaceDialog::place() const {
    return {west->value(), north->value(), east->value(), south->value()};
}

void BackgroundPlaceDialog::setPlace(const WorldPlace& place) {
    west->setValue(place.west);
    north->setValue(place.north);
    east->setValue(place.east);
    south->setValue(place.south);
}

} // namespace kelvarin
