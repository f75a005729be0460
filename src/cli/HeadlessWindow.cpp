/*
 * Keeps the map as it stands at each redraw, renders high- or low-resolution pictures from that
 * held map, and writes messages prefixed with the tool's name.
 */
#include "cli/HeadlessWindow.h"

#include "images/MapPicture.h"

namespace kelvarin {

void HeadlessWindow::redrawMaps() {
    if (!map_.MapLoaded) {
        return;
    }
    drawn_ = map_;
}

QImage HeadlessWindow::heldPicture(bool highRes) const {
    // Before any redraw of a loaded map there is nothing to render, so an empty image is returned.
    if (!drawn_) {
        return {};
    }
    return highRes ? renderHighRes(*drawn_) : renderLowRes(*drawn_);
}

void HeadlessWindow::showMessage(const QString& text) {
    messages_ << "kelvarin-cli: " << text << Qt::endl;
}

} // namespace kelvarin
