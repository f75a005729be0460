/*
 * Builds a fixed 140 by 140 framed label and adds it to a Qt-drawn file dialog. The label follows
 * the dialog's current file. For a .bmp it shows what the import reader makes of the file at
 * HighSize. A read error shows "(no preview)". Any other file leaves it blank.
 */
#include "window/PicturePreview.h"

#include "document/WaterMap.h"
#include "files/Error.h"
#include "images/BmpReader.h"

#include <QFileDialog>
#include <QGridLayout>

namespace kelvarin {

PicturePreview::PicturePreview(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("preview"));
    setFixedSize(140, 140);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
}

void PicturePreview::addTo(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) {
        return; // a native dialog has no room for it
    }
    auto* preview = new PicturePreview(&dialog);
    // The preview goes in a new column to the right of every existing column and spans all rows,
    // so it sits beside the whole dialog body.
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::showFile);
}

void PicturePreview::showFile(const QString& path) {
    // Clearing first means a non-BMP file, or one that fails to read, leaves nothing of the
    // previous file's picture.
    clear();
    if (!path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) {
        return;
    }
    try {
        setPixmap(QPixmap::fromImage(readBmpForImport(path, HighSize)));
    } catch (const Error&) {
        setText(QStringLiteral("(no preview)"));
    }
}

} // namespace kelvarin
