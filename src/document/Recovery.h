#pragma once

#include "document/WaterMap.h"
#include "files/SafeSave.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <optional>

namespace kelvarin {

/// Unsaved changes kept on disk, so that a close, a crash or an Open doesn't lose them.
///
/// A recovery file holds the map in the water file's own layout (the bytes a save would write,
/// without the packing), the path of the water file it belongs to, when it was written, and the
/// size and modification time the water file had when it was opened, so that a later open can
/// tell whether the file changed on disk since. Layout, all numbers little-endian:
///
///   magic "KLVRECOV" (8 bytes), format version (u32), flags (u32, 1: a map started with New),
///   time written (i64, ms since 1970 UTC), water file size (i64, -1: none),
///   water file modification time (i64, ms since 1970 UTC, -1: none),
///   path length (u32) and the path in UTF-8, map length (u32, 21444) and the map,
///   SHA-256 of everything before it (32 bytes).
struct RecoveryRecord {
    static constexpr std::uint32_t FormatVersion = 1;

    QString path;             ///< the water file's absolute path (the map's FileName)
    bool newMap = false;      ///< the map was started with New, not opened
    QDateTime written;        ///< when the record was made
    qint64 fileSize = -1;     ///< the water file's size when opened, or -1
    qint64 fileModified = -1; ///< its modification time then (ms since 1970 UTC), or -1
    QByteArray map;           ///< the map in the water file's layout (WaterFileSize bytes)

    /// The record of `map` as it is now, belonging to `path`.
    static RecoveryRecord of(const WaterMap& map, const QString& path, bool newMap);
    /// Notes the size and modification time `path` has now (none when it doesn't exist).
    void noteFileOnDisk(const QString& path);
    /// True when the water file's size or modification time differs from those noted.
    bool fileChangedOnDisk() const;
};

/// The bytes of a recovery file.
QByteArray encodeRecovery(const RecoveryRecord& record);
/// Reads a recovery file's bytes, checking each section's size, the version and the checksum.
/// Throws Error when they are not a whole recovery file of this version.
RecoveryRecord decodeRecovery(const QByteArray& bytes);

/// Puts the kept map into `map` exactly as it was kept (levels, kept heights, extents, both
/// grids; nothing reduced or packed) and marks it loaded. The file name is left alone. Throws
/// Error when the map's bytes are not whole or hold a height that is not a number.
void restoreRecoveredMap(WaterMap& map, const RecoveryRecord& record);

/// The folder recovery files live in: "recovery" in the user's application data folder.
QString recoveryFolder();
/// The recovery file in `folder` for the water file at `path` (named by a hash of the absolute
/// path), or the one for a map started with New.
QString recoveryFileFor(const QString& folder, const QString& path, bool newMap);

/// Writes a recovery file through saveFileSafely (making its folder when needed): it is whole
/// or absent. Throws Error when it can't be written.
void writeRecovery(const QString& file, const RecoveryRecord& record, const SaveSteps& steps = {});

/// A recovery file read back. A damaged file is set aside (renamed with ".damaged" and a time)
/// and nothing is returned, as for a file that doesn't exist.
std::optional<RecoveryRecord> readRecovery(const QString& file);

/// The most recently written recovery in `folder` and its file, or nothing. Damaged files met
/// on the way are set aside.
std::optional<std::pair<QString, RecoveryRecord>> latestRecovery(const QString& folder);

/// Keeps the unsaved changes of one map in its recovery file while the editor runs.
///
/// The window tells it when the map was opened or made new (follow()), when a step changed it
/// (changed()) and when it was saved (saved()). After a change the map is written at most one
/// second later: the main thread only copies the map's bytes, and a worker thread writes them,
/// one write after another in order, so painting never waits for the disk. flush() writes at
/// once and waits, before something replaces the map; a successful save removes the file.
class RecoveryKeeper {
public:
    /// The most a change waits before it is kept.
    static constexpr int WriteDelayMs = 1000;

    RecoveryKeeper(const WaterMap& map, QString folder);
    /// Keeps changes not yet written (a close), and waits for the writes under way.
    ~RecoveryKeeper();
    RecoveryKeeper(const RecoveryKeeper&) = delete;
    RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

    const QString& folder() const { return folder_; }
    /// The recovery file of the map followed now (empty before follow()).
    const QString& file() const { return file_; }
    bool unsaved() const { return unsaved_; }
    /// Called with the new state whenever unsaved() changes.
    void setOnUnsavedChanged(std::function<void(bool)> callback) {
        onUnsavedChanged_ = std::move(callback);
    }
    /// The disk steps of the writes (tests hand in failing ones).
    void setSaveSteps(const SaveSteps& steps) { steps_ = steps; }

    /// The map now belongs to the water file `path` just opened, or is a new map to be saved at
    /// `path`: it has no unsaved changes, and the file's size and modification time are noted.
    void follow(const QString& path, bool newMap);
    /// A step changed the map: it has unsaved changes, written within WriteDelayMs.
    void changed();
    /// Writes the unsaved changes now, if any, and waits until they are on the disk.
    void flush();
    /// The map was saved to `path`: nothing is unsaved, and the recovery file is removed.
    void saved(const QString& path);
    /// Removes the recovery file of the map followed now (and forgets pending writes).
    void discard();
    /// Hands the map's bytes to the writer now (what the timer does); returns at once.
    void writeInBackground();
    /// Waits until every write handed over is done.
    void waitForWrites();

private:
    void setUnsaved(bool unsaved);

    const WaterMap& map_;
    QString folder_;
    QString file_;
    QString path_;
    bool newMap_ = false;
    qint64 fileSize_ = -1;
    qint64 fileModified_ = -1;
    bool unsaved_ = false;
    SaveSteps steps_;
    std::function<void(bool)> onUnsavedChanged_;
    QTimer timer_;
    QThreadPool writer_; ///< one thread, so writes and removals happen in the order given
};

} // namespace kelvarin
