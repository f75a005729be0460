#pragma once

#include "document/WindowOps.h"

#include <QImage>
#include <functional>

namespace kelvarin {

/// A window that shows nothing: for running the map's operations where no one looks, as the
/// file check, the command-line tool, tests and the benchmarks do. The dialogs answer with the
/// paths set here (cancelled while a path is empty) and the save question with Yes. What a
/// redraw draws and where a message goes is up to the user of the window: by default nothing
/// is drawn and messages are dropped.
class NoWindow : public WindowOps {
public:
    std::optional<QString> openPath;    ///< what the open dialog "chooses"
    std::optional<QString> picturePath; ///< what the picture dialogs "choose"
    /// Draws the 128x128 (true) or the 64x64 picture of the map, once a redraw has shown it.
    /// Pictures are drawn only when asked for: a window that shows nothing needs them only
    /// for an export, which asks right after its own redraw.
    std::function<QImage(bool highRes)> drawPicture;
    /// Takes each simple message.
    std::function<void(const QString& text)> takeMessage;

    void selectLevel(int) override {}
    void showHeight(int) override {}
    void repaintLevelList() override {}
    void redrawMaps() override { drawn_ = true; }
    QImage heldPicture(bool highRes) const override {
        return drawn_ && drawPicture ? drawPicture(highRes) : QImage();
    }
    void SetEditing(bool) override {}
    std::optional<QString> runOpenDialog() override { return openPath; }
    std::optional<QString> runOpenPicDialog() override { return picturePath; }
    std::optional<QString> runSavePicDialog() override { return picturePath; }
    void setPictureDialogsFolder(const QString&) override {}
    void setSavePicFileName(const QString&) override {}
    bool confirmSave(const QString&) override { return true; }
    void showMessage(const QString& text) override {
        if (takeMessage) {
            takeMessage(text);
        }
    }

private:
    bool drawn_ = false;
};

} // namespace kelvarin
