#pragma once

#include "document/Painting.h"
#include "window/Prompts.h"

#include <QChar>
#include <QSettings>
#include <QString>
#include <optional>

namespace kelvarin {

class MapHistory;

/// What the map window needs from the editor's main window: the level it paints, its pick by
/// click, the one undo history, and word of every change the map window makes so that the main
/// window shows the same map at every moment.
class MapEditHost {
public:
    virtual ~MapEditHost() = default;

    /// The level the map window paints (0 to 14, the level's code), or -1 when none: the level
    /// last chosen in the level list, a picture, the pick tool or the map window's level panel.
    /// It stays on the same water (the same height) when packing, undo or redo renumber the
    /// levels, although packing selects level 01 in the list.
    virtual int paintLevel() const = 0;
    /// The user chose level `level` (0 to 14) in the map window: the list selects it and the
    /// height field shows its height, and it becomes the level painted.
    virtual void chooseLevel(int level) = 0;
    /// Acts as a click on the main window's picture of `grid` at picture position (x, y): selects
    /// the level of the cell in the list and shows its height.
    virtual void pickLevel(int x, int y, MapGrid grid) = 0;
    /// The map's one undo history; the map window records its painting steps in it.
    virtual MapHistory& history() = 0;
    /// Cells changed during a stroke that is not yet a step: the main window redraws them in its
    /// pictures.
    virtual void mapPainting(const PaintChange& change) = 0;
    /// A painting step named `stepName` was recorded: the main window redraws its pictures and
    /// level list and renames its undo and redo items.
    virtual void mapEdited(const QString& stepName) = 0;
    /// A file that is no picture was dropped on the map window: it opens as a file dropped on
    /// the main window does.
    virtual void openDroppedFile(const QString& path) = 0;
    /// The decimal separator heights are written with.
    virtual QChar decimalSeparator() const = 0;
    /// Runs one of the map window's file dialogs through `prompts`: the chosen path, or nothing
    /// when cancelled. The main window starts it in the folder it was last used in and
    /// remembers the folder of the file chosen.
    virtual std::optional<QString> runFileDialog(QFileDialog& dialog, Prompts& prompts) {
        return prompts.runFileDialog(dialog);
    }
    /// Where the map window remembers its background, geometry, zoom and game between runs;
    /// null for nothing.
    virtual QSettings* memory() { return nullptr; }
};

} // namespace kelvarin
