#pragma once

#include "document/Painting.h"

#include <QChar>
#include <QString>

namespace kelvarin {

class MapHistory;

/// What the map window needs from the editor's main window: the level selected in its list,
/// its pick by click, the one undo history, and word of every change the map window makes so
/// that the main window shows the same map at every moment.
class MapEditHost {
public:
    virtual ~MapEditHost() = default;

    /// The row selected in the level list (0 to 14, the level's code), or -1 when none.
    virtual int selectedLevel() const = 0;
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
    /// The decimal separator heights are written with.
    virtual QChar decimalSeparator() const = 0;
};

} // namespace kelvarin
