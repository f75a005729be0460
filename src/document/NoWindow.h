#pragma once

#include "document/WindowOps.h"

namespace kelvarin {

/// A window that shows nothing: for running the map's operations (packing, a save's encoding)
/// where no one looks, as the file check and the benchmarks do. The open dialog is cancelled;
/// the picture dialogs answer with `picturePath` (cancelled while it is empty).
class NoWindow : public WindowOps {
public:
    std::optional<QString> picturePath;

    void selectLevel(int) override {}
    void showHeight(int) override {}
    void repaintLevelList() override {}
    void redrawMaps() override {}
    QImage heldPicture(bool) const override { return {}; }
    void SetEditing(bool) override {}
    std::optional<QString> runOpenDialog() override { return std::nullopt; }
    std::optional<QString> runOpenPicDialog() override { return picturePath; }
    std::optional<QString> runSavePicDialog() override { return picturePath; }
    void setPictureDialogsFolder(const QString&) override {}
    void setSavePicFileName(const QString&) override {}
    bool confirmSave(const QString&) override { return true; }
    void showMessage(const QString&) override {}
};

} // namespace kelvarin
