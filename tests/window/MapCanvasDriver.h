#pragma once

#include "window/MapWindow.h"

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QPoint>

/// Drives a map window's canvas with the mouse, cell by cell, and reads back what it shows.
struct MapCanvasDriver {
    kelvarin::MapWindow& window;

    QWidget* widget() const { return window.canvas(); }

    /// Sends one mouse event to the canvas at widget position `pos`.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(pos), QPointF(widget()->mapToGlobal(pos)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(widget(), &event);
    }
    void press(QPoint cell) {
        send(QEvent::MouseButtonPress, window.cellCentre(cell), Qt::LeftButton, Qt::LeftButton);
    }
    void dragTo(QPoint cell) {
        send(QEvent::MouseMove, window.cellCentre(cell), Qt::NoButton, Qt::LeftButton);
    }
    void hover(QPoint cell) {
        send(QEvent::MouseMove, window.cellCentre(cell), Qt::NoButton, Qt::NoButton);
    }
    void release(QPoint cell) {
        send(QEvent::MouseButtonRelease, window.cellCentre(cell), Qt::LeftButton, Qt::NoButton);
    }
    /// Presses at the first cell, drags through the others and releases at the last.
    void stroke(const QList<QPoint>& cells) {
        press(cells.first());
        for (qsizetype i = 1; i < cells.size(); ++i) {
            dragTo(cells[i]);
        }
        release(cells.last());
    }
    void click(QPoint cell) {
        press(cell);
        release(cell);
    }

    /// The colour the canvas shows at the centre of a cell.
    QRgb shown(QPoint cell) const {
        const QPoint at = window.cellCentre(cell);
        return widget()->grab(QRect(at, QSize(1, 1))).toImage().pixel(0, 0);
    }
};

/// The colour a level code is drawn in.
inline QRgb levelRgb(int code) {
    return kelvarin::LevelColors(code).rgb();
}

/// The code of the 128x128 (64x64) cell at picture position (x, y).
inline std::uint8_t& highCode(kelvarin::WaterMap& map, int x, int y) {
    return map.HighRes[static_cast<std::size_t>(kelvarin::highCellOf(x, y))];
}
inline std::uint8_t& lowCode(kelvarin::WaterMap& map, int x, int y) {
    return map.LowRes[static_cast<std::size_t>(kelvarin::lowCellOf(x, y))];
}
