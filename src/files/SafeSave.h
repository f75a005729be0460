#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace kelvarin {

/// The two steps of a save that touch the disk. Tests hand in steps that fail; every other
/// caller takes the defaults.
struct SaveSteps {
    /// Writes up to `size` bytes to the open temporary file; returns the count written, or -1.
    qint64 (*write)(QFileDevice& file, const char* data, qint64 size) = writeToDevice;
    /// Flushes the temporary file's data to the disk; returns false when that failed.
    bool (*sync)(QFileDevice& file) = syncToDisk;

    static qint64 writeToDevice(QFileDevice& file, const char* data, qint64 size);
    static bool syncToDisk(QFileDevice& file);
};

/// Writes a whole file so that it is never left half-written.
///
/// The bytes go to a new temporary file in the target's folder, are flushed to the disk, and
/// only then does that file replace the target (by a rename). So the target is either the old
/// file, whole, or the new one, whole: a failed write, a failed flush, a full disk or a killed
/// process leave it as it was. (A kill at the very end can leave a complete temporary file
/// beside it.) The target is never written in place: where no new file can be made in its
/// folder, the save fails.
///
/// Only a regular file, or a name that doesn't exist yet, is replaced. A device, a FIFO, a
/// socket, a folder or a read-only file is refused and left alone, as is a folder where no new
/// file may be made (its mode gives nobody write permission, even when the system would let
/// this process write there). A symbolic link to a regular file is written through: the file
/// it points to is replaced, in that file's folder, and the link stays; a link to anything
/// else, or to nothing, is refused.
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

/// The text of a file name the system handed over as bytes (a command-line argument), or
/// nothing when those bytes don't come back when the text is encoded again: they aren't valid
/// in the system's encoding, and the name the program would use names another file.
std::optional<QString> exactFileName(const QByteArray& bytes);

} // namespace kelvarin
