/*
 * Stores unsaved maps on disk as checksummed recovery files and reads them back, and
 * RecoveryKeeper schedules those writes while the editor runs. encodeRecovery lays the fields out
 * in order and appends a SHA-256 of them; decodeRecovery checks length and checksum first, then
 * reads each section through Reader, and checkLayout guards the map before anything reaches a
 * WaterMap. In RecoveryKeeper, changed() starts a single-shot timer whose timeout copies the map
 * on the calling thread and hands the copy to a one-thread pool. follow(), discard() and flush()
 * stop the timer and wait for that pool before changing state, so writes never overlap or outlive
 * a removal.
 */
#include "document/Recovery.h"

#include "document/WaterFile.h"
#include "files/Error.h"
#include "files/SafeSave.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>
#include <bit>
#include <cmath>

namespace kelvarin {

namespace {

// The first 8 bytes of every recovery file.
const QByteArray Magic = QByteArrayLiteral("KLVRECOV");
constexpr std::uint32_t NewMapFlag = 1;
constexpr qsizetype MaxPathBytes = 64 * 1024;
constexpr qsizetype HashBytes = 32;
// The largest file decodeRecovery accepts: magic, version, flags, three i64 fields, path length,
// the longest path, map length, the map and the hash.
constexpr qsizetype MaxRecoveryBytes =
    8 + 4 + 4 + 3 * 8 + 4 + MaxPathBytes + 4 + WaterFileSize + HashBytes;
const QString Suffix = QStringLiteral(".recovery");

// Converts to little-endian before appending, so the file's byte order does not depend on the
// machine.
template <typename T> void append(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

QByteArray hashOf(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Returns the error rather than throwing, so callers write "throw damaged(...)".
Error damaged(const QString& what) {
    return Error(QStringLiteral("The recovery file is damaged: %1.").arg(what));
}

// Reads the sections of a recovery file in order, each checked against what is left.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    // The bound is written as size minus position, so a large count can't overflow the sum; a
    // negative count is also refused. On success the read position moves past the slice.
    QByteArrayView take(qsizetype count, const char* what) {
        if (count < 0 || count > bytes_.size() - at_) {
            throw damaged(QStringLiteral("it ends inside %1").arg(QLatin1String(what)));
        }
        const QByteArrayView part = bytes_.sliced(at_, count);
        at_ += count;
        return part;
    }
    // Goes through take(), so a truncated buffer throws instead of reading past its end.
    template <typename T> T number(const char* what) {
        return qFromLittleEndian<T>(take(sizeof(T), what).data());
    }
    // Bytes not yet taken; decodeRecovery requires zero at the end.
    qsizetype left() const { return bytes_.size() - at_; }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// The caller must ensure offset + 4 lies within the layout; checkLayout's size check is what
// guarantees this.
float floatAt(const QByteArray& layout, qsizetype offset) {
    return std::bit_cast<float>(qFromLittleEndian<quint32>(layout.constData() + offset));
}

// The first of the 15 levels and 33 kept heights, after the header word.
constexpr qsizetype HeightsOffset = 4;
// The extents start right after the StoredHeights floats: 4 + 4 * 48 = 196.
constexpr qsizetype ExtentsOffset = HeightsOffset + 4 * StoredHeights;

// A kept map must be whole, and no height that is not a number may reach the map.
void checkLayout(const QByteArray& layout) {
    // An exact size is required, because floatAt and the grid copies index the layout without
    // further bounds checks.
    if (layout.size() != WaterFileSize) {
        throw damaged(QStringLiteral("its map is %1 bytes").arg(layout.size()));
    }
    // Only the levels and kept heights are checked for NaN; the extents records are not inspected.
    for (qsizetype at = HeightsOffset; at < ExtentsOffset; at += 4) {
        if (std::isnan(floatAt(layout, at))) {
            throw damaged(QStringLiteral("it holds a height that is not a number"));
        }
    }
}

} // namespace

// fileSize and fileModified stay -1 here; the caller fills them in, as writeInBackground does.
RecoveryRecord RecoveryRecord::of(const WaterMap& map, const QString& path, bool newMap) {
    RecoveryRecord record;
    record.path = path;
    record.newMap = newMap;
    record.written = QDateTime::currentDateTimeUtc();
    record.map = encodeWaterFile(map);
    return record;
}

void RecoveryRecord::noteFileOnDisk(const QString& file) {
    const QFileInfo info(file);
    // A missing path, or one that is not a regular file (for example a folder), gives -1 for both.
    fileSize = info.isFile() ? info.size() : -1;
    fileModified = info.isFile() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

// A file deleted since it was noted now reads -1 and counts as changed. A new map whose path never
// existed compares -1 with -1 and counts as unchanged.
bool RecoveryRecord::fileChangedOnDisk() const {
    RecoveryRecord now;
    now.noteFileOnDisk(path);
    return now.fileSize != fileSize || now.fileModified != fileModified;
}

// The field order must match decodeRecovery exactly. 64 bytes covers the 48 bytes of fixed fields
// with room to spare.
QByteArray encodeRecovery(const RecoveryRecord& record) {
    const QByteArray path = record.path.toUtf8();
    QByteArray out;
    out.reserve(64 + path.size() + record.map.size() + HashBytes);
    out.append(Magic);
    append<quint32>(out, RecoveryRecord::FormatVersion);
    append<quint32>(out, record.newMap ? NewMapFlag : 0);
    append<qint64>(out, record.written.toMSecsSinceEpoch());
    append<qint64>(out, record.fileSize);
    append<qint64>(out, record.fileModified);
    append<quint32>(out, static_cast<quint32>(path.size()));
    out.append(path);
    append<quint32>(out, static_cast<quint32>(record.map.size()));
    out.append(record.map);
    // The hash covers every byte appended so far, the magic included.
    out.append(hashOf(out));
    return out;
}

RecoveryRecord decodeRecovery(const QByteArray& bytes) {
    // Oversized input is refused before it is hashed.
    if (bytes.size() > MaxRecoveryBytes) {
        throw damaged(QStringLiteral("it is too long"));
    }
    // The checksum is verified before any field is trusted, so a changed byte anywhere is caught.
    // The size guard keeps first() from receiving a negative length.
    if (bytes.size() < HashBytes ||
        hashOf(QByteArrayView(bytes).first(bytes.size() - HashBytes)) != bytes.right(HashBytes)) {
        throw damaged(QStringLiteral("its checksum doesn't match"));
    }
    // The reader sees everything except the trailing hash.
    Reader in(QByteArrayView(bytes).first(bytes.size() - HashBytes));
    if (in.take(Magic.size(), "the signature") != Magic) {
        throw damaged(QStringLiteral("it has no recovery signature"));
    }
    const auto version = in.number<quint32>("the version");
    if (version != RecoveryRecord::FormatVersion) {
        throw damaged(QStringLiteral("its format version is %1").arg(version));
    }
    RecoveryRecord record;
    // Only the NewMapFlag bit is read; any other flag bits are ignored.
    record.newMap = (in.number<quint32>("the flags") & NewMapFlag) != 0;
    record.written = QDateTime::fromMSecsSinceEpoch(in.number<qint64>("the time"));
    record.fileSize = in.number<qint64>("the file size");
    record.fileModified = in.number<qint64>("the file time");
    const auto pathBytes = in.number<quint32>("the path length");
    // The path length is bounded before the path is taken, keeping the path within
    // MaxRecoveryBytes' reckoning.
    if (pathBytes > MaxPathBytes) {
        throw damaged(QStringLiteral("its path is too long"));
    }
    record.path = QString::fromUtf8(in.take(pathBytes, "the path"));
    const auto mapBytes = in.number<quint32>("the map length");
    if (mapBytes != WaterFileSize) {
        throw damaged(QStringLiteral("its map is %1 bytes").arg(mapBytes));
    }
    record.map = in.take(mapBytes, "the map").toByteArray();
    // Trailing bytes after the map, or an empty path, mean the record is rejected.
    if (in.left() != 0 || record.path.isEmpty()) {
        throw damaged(QStringLiteral("its sections don't add up"));
    }
    checkLayout(record.map);
    return record;
}

// checkLayout runs before anything is written, so a bad record throws and leaves `map` untouched.
// The offset walk assumes Levels and KeptHeights together hold StoredHeights floats, so that `at`
// reaches ExtentsOffset.
void restoreRecoveredMap(WaterMap& map, const RecoveryRecord& record) {
    const QByteArray& layout = record.map;
    checkLayout(layout);
    // The water file's layout: header word, 15 levels, 33 kept heights, extents, both grids.
    qsizetype at = HeightsOffset;
    for (float& h : map.Levels) {
        h = floatAt(layout, at);
        at += 4;
    }
    for (float& h : map.KeptHeights) {
        h = floatAt(layout, at);
        at += 4;
    }
    for (LevelExtent& e : map.LevelExtents) {
        e = {floatAt(layout, at), floatAt(layout, at + 4), floatAt(layout, at + 8),
             floatAt(layout, at + 12)};
        at += 16;
    }
    // The grids are copied byte for byte; the casts only let copy_n write chars into the uint8
    // arrays.
    std::copy_n(layout.constData() + at, LowCells, reinterpret_cast<char*>(map.LowRes.data()));
    at += LowCells;
    std::copy_n(layout.constData() + at, HighCells, reinterpret_cast<char*>(map.HighRes.data()));
    // FileName is deliberately left alone; the caller decides which file the map belongs to.
    map.MapLoaded = true;
}

QString recoveryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recovery");
}

// Every new map shares one fixed name, so a later new map's recovery replaces an earlier one's. An
// opened file is named by the first 32 hex digits of the SHA-256 of its absolute path, so the same
// file always gets the same name, however its path is spelled.
QString recoveryFileFor(const QString& folder, const QString& path, bool newMap) {
    if (newMap) {
        return folder + QStringLiteral("/new-map") + Suffix;
    }
    const QByteArray key = QFileInfo(path).absoluteFilePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(hash.left(32)) + Suffix;
}

void writeRecovery(const QString& file, const RecoveryRecord& record, const SaveSteps& steps) {
    const QString folder = QFileInfo(file).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throw Error::cannotCreate(file, QStringLiteral("Its folder can't be made."));
    }
    saveFileSafely(file, encodeRecovery(record), steps);
}

std::optional<RecoveryRecord> readRecovery(const QString& file) {
    // Only a regular file is read (a pipe put there would block the start until a writer
    // came), and no further than a recovery is long, plus a byte to see one that is longer.
    QByteArray bytes;
    try {
        // The one-byte allowance lets an oversized file read as too long, so decodeRecovery
        // rejects it. Any read error, such as a missing file, returns nothing without renaming.
        bytes = readBoundedFile(file, MaxRecoveryBytes + 1).bytes;
    } catch (const Error&) {
        return std::nullopt;
    }
    try {
        return decodeRecovery(bytes);
    } catch (const Error&) {
        // Never trusted, never deleted: renamed so that it is neither offered nor overwritten.
        const QString stamp =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        // The millisecond stamp keeps successive damaged files apart. A failed rename is ignored.
        QFile::rename(file, file + QStringLiteral(".damaged-") + stamp);
        return std::nullopt;
    }
}

std::optional<std::pair<QString, RecoveryRecord>> latestRecovery(const QString& folder) {
    std::optional<std::pair<QString, RecoveryRecord>> latest;
    // Only regular files are listed, sorted by name. Because the comparison is strict, the first
    // file by name wins when two records share a write time.
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString file = folder + QLatin1Char('/') + name;
        std::optional<RecoveryRecord> record = readRecovery(file);
        if (record && (!latest || record->written > latest->second.written)) {
            latest.emplace(file, std::move(*record));
        }
    }
    return latest;
}

// ---- RecoveryKeeper --------------------------------------------------------------------------

RecoveryKeeper::RecoveryKeeper(const WaterMap& map, QString folder)
    : map_(map), folder_(std::move(folder)) {
    // Because changed() starts the timer only when it is idle, a burst of changes is written at
    // most WriteDelayMs after its first change; later changes do not postpone the write.
    timer_.setSingleShot(true);
    timer_.setInterval(WriteDelayMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { writeInBackground(); });
    // One thread keeps writes and removals in the order they were given. An expiry of -1 keeps
    // that thread alive between writes.
    writer_.setMaxThreadCount(1);
    writer_.setExpiryTimeout(-1);
}

// An active timer means changes not yet handed over, so they are written before waiting.
RecoveryKeeper::~RecoveryKeeper() {
    if (timer_.isActive()) {
        writeInBackground();
    }
    waitForWrites();
}

void RecoveryKeeper::follow(const QString& path, bool newMap) {
    // Waiting first means earlier writes finish before the followed file changes. Queued writes
    // captured their file name by value, so they still go to the old file.
    timer_.stop();
    waitForWrites();
    path_ = QFileInfo(path).absoluteFilePath();
    newMap_ = newMap;
    file_ = recoveryFileFor(folder_, path_, newMap);
    RecoveryRecord disk;
    disk.noteFileOnDisk(path_);
    // A new map has no file on disk whose size or time could be noted.
    fileSize_ = newMap ? -1 : disk.fileSize;
    fileModified_ = newMap ? -1 : disk.fileModified;
    setUnsaved(false);
}

void RecoveryKeeper::changed() {
    // Before follow() there is no recovery file, so changes are ignored.
    if (file_.isEmpty()) {
        return;
    }
    setUnsaved(true);
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void RecoveryKeeper::flush() {
    if (timer_.isActive()) {
        writeInBackground();
    }
    waitForWrites();
}

void RecoveryKeeper::saved(const QString& path) {
    // This removes the recovery of the old path, such as the new-map file, before following the
    // saved file as an opened one.
    discard();
    // A new map once saved is that file's map from now on.
    follow(path, false);
}

void RecoveryKeeper::discard() {
    // The timer is stopped so no pending write fires, and in-flight writes are awaited so none can
    // recreate the file after it is removed.
    timer_.stop();
    waitForWrites();
    if (!file_.isEmpty()) {
        QFile::remove(file_);
    }
    setUnsaved(false);
}

void RecoveryKeeper::writeInBackground() {
    timer_.stop();
    // unsaved_ stays true after the write, because the changes are still not in the water file
    // itself.
    if (file_.isEmpty() || !unsaved_ || !map_.MapLoaded) {
        return;
    }
    // The map is encoded here on the calling thread, so the worker never reads map_ while painting
    // changes it.
    RecoveryRecord record = RecoveryRecord::of(map_, path_, newMap_);
    record.fileSize = fileSize_;
    record.fileModified = fileModified_;
    writer_.start([file = file_, record = std::move(record), steps = steps_] {
        try {
            writeRecovery(file, record, steps);
        } catch (const Error& error) {
            // The map is still in memory; the next change tries again.
            qWarning("Unsaved changes were not kept: %s", error.what());
        }
    });
}

void RecoveryKeeper::waitForWrites() {
    writer_.waitForDone();
}

void RecoveryKeeper::setUnsaved(bool unsaved) {
    // The callback fires only on an actual change of state.
    if (unsaved == unsaved_) {
        return;
    }
    unsaved_ = unsaved;
    if (onUnsavedChanged_) {
        onUnsavedChanged_(unsaved);
    }
}

} // namespace kelvarin
