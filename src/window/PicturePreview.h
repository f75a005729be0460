#pragma once

#include <QLabel>

class QFileDialog;

namespace kelvarin {

/// The preview pane of the picture dialogs: beside the dialog's file list it shows the selected
/// BMP's top-left 128 by 128 pixels as an import would read them, "(no preview)" for a .bmp
/// file that can't be read, and nothing for any other file. Its object name is "preview".
class PicturePreview : public QLabel {
public:
    /// Adds a preview to a (Qt-drawn) file dialog, which owns it.
    static void addTo(QFileDialog& dialog);

    /// Shows the picture in the file at `path`.
    void showFile(const QString& path);

private:
    explicit PicturePreview(QWidget* parent);
};

} // namespace kelvarin
