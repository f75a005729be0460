#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace kelvarin {

/// The steps of a save that touch the disk. Tests hand in steps that fail; every other caller
/// takes the defaults.
struct SaveSteps {
    /// Writes up to `size` bytes to the open temporary file; returns the count written, or -1.
    qint64 (*write)(QFileDevice& file, const char* data, qint64 size) = writeToDevice;
    /// Flushes the temporary file's data to the disk; returns false when that failed.
    bool (*sync)(QFileDevice& file) = syncToDisk;
    /// Gives the temporary file the replaced file's mode; returns false when that failed.
    bool (*setMode)(QFileDevice& file, QFileDevice::Permissions mode) = setModeOf;

    static qint64 writeToDevice(QFileDevice& file, const char* data, qint64 size);
    static bool syncToDisk(QFileDevice& file);
    static bool setModeOf(QFileDevice& file, QFileDevice::Permissions mode);
};

/// Writes a whole file so that it is never left half-written.
///
/// The bytes go to a new temporary file in the target's folder, are flushed to the disk, and
/// only then does that file replace the target (by a rename). So the target is either the old
/// file, whole, or the new one, whole: a failed write, a failed flush, a full disk or a killed
/// process leave it as it was. (A kill at the very end can leave a complete temporary file
/// ".kelvarin-XXXXXXXX.tmp" beside it; its name has the same length for every target, so any
/// name the system allows can be saved.) The target is never written in place: where no new
/// file can be made in its folder, the save fails.
///
/// The new file keeps the replaced file's mode (a failure to set it fails the save) and, where
/// this process may give files away (as root), its owner and group. A new name gets the mode
/// of any new file: 0666 less the umask.
///
/// Only a regular file, or a name that doesn't exist yet, is replaced. A device, a FIFO, a
/// socket, a folder or a read-only file is refused and left alone, as is a folder where no new
/// file may be made (its mode gives nobody write permission, even when the system would let
/// this process write there). A symbolic link to a regular file is written through: the file
/// it points to is replaced, in that file's folder, and the link stays; a link to anything
/// else, or to nothing, is refused. So is a link, anywhere along the path, that sits in a sticky
/// folder everyone may write to and belongs neither to this user nor to the folder's owner:
/// another user may have planted it there.
///
/// Failures throw Error: "Cannot create file "<path>". <reason>" when the file can't be made
/// or replaced, "Stream write error" when writing or flushing fails. Every write of the editor
/// (water files, pictures) goes through here.
void saveFileSafely(const QString& path, const QByteArray& data, const SaveSteps& steps = {});

/// Opens `file` (named by an absolute path) for reading, but only when it is a regular file,
/// checked before opening so that a FIFO or device can't block or be consumed. Throws Error
/// "Cannot open file "<path>". <reason>": "It is a folder.", "It is not a regular file." or
/// the system's reason.
void openRegularFile(QFile& file);

/// The first bytes of a file or stream, read with a bound, and what is known of its length.
struct BoundedRead {
    QByteArray bytes; ///< at most the bound
    /// The whole length: known when the read reached the end, or from the system for a regular
    /// file. Nothing when a stream went on past the bound.
    std::optional<qint64> size;

    /// The source held more than `bytes`.
    bool cutShort() const { return !size || *size > bytes.size(); }
};

/// Reads at most `limit` bytes from the device's current position, and one more to know
/// whether the source is longer; memory stays near what was read. Throws Error "Stream read
/// error" (with the device's reason) when reading fails.
BoundedRead readBounded(QIODevice& device, qint64 limit);

/// The same from the regular file at `path` (opened as openRegularFile does). A failed read
/// throws "Cannot open file "<path>". <reason>".
BoundedRead readBoundedFile(const QString& path, qint64 limit);

/// The most bytes a picture may have: 512 MB.
inline constexpr qint64 PictureByteLimit = qint64(512) * 1024 * 1024;

/// The whole of a picture from a device (standard input), or Error "The picture is larger than
/// 512 MB, the most this program reads." beyond PictureByteLimit.
QByteArray readPictureBytes(QIODevice& device);

/// Opens a picture file as openRegularFile does, but refuses one larger than PictureByteLimit
/// before anything is read: "Cannot open file "<path>". It is larger than 512 MB, ...".
void openPictureFile(QFile& file);

/// The whole of the picture file at `path`, opened as openPictureFile does.
QByteArray readPictureFile(const QString& path);

/// The text of a file name the system handed over as bytes (a command-line argument), or
/// nothing when those bytes don't come back when the text is encoded again: they aren't valid
/// in the system's encoding, and the name the program would use names another file.
std::optional<QString> exactFileName(const QByteArray& bytes);

} // namespace kelvarin
