#pragma once

#include "document/WindowOps.h"

namespace kelvarin {

/// A window that shows nothing and answers every dialog with a cancel: for running the map's
/// operations (packing, a save's encoding) where no one looks, as the file check does.
class NoWindow : public WindowOps {
public:
    void selectLevel(int) override {}
    void showHeight(int) override {}
    void repaintLevelList() override {}
    void redrawMaps() override {}
    QImage heldPicture(bool) const override { return {}; }
    void SetEditing(bool) override {}
    std::optional<QString> runOpenDialog() override { return std::nullopt; }
    std::optional<QString> runOpenPicDialog() override { return std::nullopt; }
    std::optional<QString> runSavePicDialog() override { return std::nullopt; }
    void setPictureDialogsFolder(const QString&) override {}
    void setSavePicFileName(const QString&) override {}
    bool confirmSave(const QString&) override { return true; }
    void showMessage(const QString&) override {}
};

} // namespace kelvarin
