#pragma once

#include "games/GamePaths.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace kelvarin {

/// Size of a sector of an IMG archive: offsets and sizes in its directory count in these.
inline constexpr qint64 ImgSectorSize = 2048;

/// The largest entry read from an archive (far above any texture dictionary a game draws).
inline constexpr qint64 MaxImgEntryBytes = 64 * 1024 * 1024;

/// The archives in the order the game reads them, as paths relative to the game folder with
/// '/' between parts: models/gta3.img, then the archive of each "CDIMAGE path" line of the
/// game's list file (data/gta3.dat or data/gta_vc.dat; for Vice City only the lines before
/// the first "IPL" line), and for GTA3 last models/txd.img, the texture cache the game builds
/// and loads after all others. Unknown games have models/gta3.img alone. A list file that is
/// missing or can't be read adds nothing.
QStringList gameArchiveList(const QString& folder, GameKind game);

/// The entries of a game's IMG (version 1) archives by name.
///
/// An archive is NAME.img with its directory NAME.dir beside it: entries of 32 bytes, a
/// little-endian u32 offset and u32 size (both in 2048-byte sectors) and a 24-byte name padded
/// with NUL bytes. Names match ignoring case. Within one directory the first entry of a name
/// counts; an archive added later overrides the entries of the earlier ones. Only the
/// directories are read when an archive is added; an entry's data is read when asked for,
/// from its place in the .img, never beyond the file's end.
class GameArchives {
public:
    /// Adds the archive at `relative` under `folder` (each part found ignoring case). An
    /// archive whose .img or .dir is missing or can't be read is skipped with a problem noted.
    void add(const QString& folder, const QString& relative);

    /// All archives of the game folder, in gameArchiveList() order.
    static GameArchives ofGame(const QString& folder, GameKind game);

    bool contains(const QString& name) const;
    /// The number of archives that could be read.
    int archiveCount() const { return static_cast<int>(images_.size()); }
    /// One text per archive that was skipped, naming it and why.
    const QStringList& problems() const { return problems_; }

    /// The bytes of the entry `name` (ignoring case): its sectors as far as the .img holds
    /// them. Returns false with `error` set when the archive has no such entry, when the
    /// entry starts beyond the file's end, is larger than MaxImgEntryBytes, or can't be read.
    bool read(const QString& name, QByteArray& bytes, QString& error) const;

private:
    struct Entry {
        int archive = 0;
        quint32 offset = 0; // sectors
        quint32 size = 0;   // sectors
    };
    QStringList images_;
    QHash<QString, Entry> entries_; // by lower-case name
    QStringList problems_;
};

} // namespace kelvarin
