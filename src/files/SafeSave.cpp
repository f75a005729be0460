#include "files/SafeSave.h"

#include "files/Error.h"
#include "files/Platform.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace kelvarin {

namespace {

// A mode that gives nobody write permission counts as read-only even for a user (root) whom
// the system would let write anyway: writing would defeat the owner's intent. (WriteUser is
// left out: it says what this process may do.)
bool modeAllowsWriting(const QFileInfo& info) {
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (info.permissions() & anyWrite) && info.isWritable();
}

const QString notRegular = QStringLiteral("It is not a regular file.");

// "Stream write error", with the reason the file reports when it has one.
Error streamWriteError(const QFileDevice& file) {
    Error error(QStringLiteral("Stream write error"));
    if (file.error() != QFileDevice::NoError) {
        error.withReason(file.errorString());
    }
    return error;
}

// The same after a failed flush to the disk, whose reason only the system's error number holds.
Error failedSyncError(const QFileDevice& file, int systemError) {
    Error error = streamWriteError(file);
    if (error.reason().isEmpty() && systemError != 0) {
        error.withReason(qt_error_string(systemError));
    }
    return error;
}

// The file a save replaces: the path itself, or the regular file a symbolic link leads to.
// Throws when the path names anything that must not be replaced.
QString checkedTarget(const QString& fullPath) {
    const QFileInfo info(fullPath); // follows links; stat never blocks, even on a FIFO
    if (info.isDir()) {
        throw Error::cannotCreate(fullPath, QStringLiteral("It is a folder."));
    }
    if (info.isSymLink() && !info.exists()) {
        throw Error::cannotCreate(fullPath, notRegular); // a link to nothing
    }
    if (!info.exists()) {
        return fullPath;
    }
    if (!info.isFile()) {
        throw Error::cannotCreate(fullPath, notRegular);
    }
    if (!modeAllowsWriting(info)) {
        throw Error::cannotCreate(fullPath, QStringLiteral("Permission denied"));
    }
    return info.canonicalFilePath();
}

} // namespace

qint64 SaveSteps::writeToDevice(QFileDevice& file, const char* data, qint64 size) {
    return file.write(data, size);
}

bool SaveSteps::syncToDisk(QFileDevice& file) {
    return file.flush() && syncFileData(file.handle());
}

void saveFileSafely(const QString& path, const QByteArray& data, const SaveSteps& steps) {
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const QString target = checkedTarget(fullPath);
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (folder.isDir() && !modeAllowsWriting(folder)) {
        throw Error::cannotCreate(
            fullPath, QStringLiteral("Permission denied: the folder \"%1\" is read-only.")
                          .arg(folder.absoluteFilePath()));
    }

    QSaveFile file(target);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw Error::cannotCreate(fullPath, file.errorString());
    }
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 n = steps.write(file, data.constData() + written, data.size() - written);
        if (n <= 0) {
            Error error = streamWriteError(file);
            file.cancelWriting();
            throw error;
        }
        written += n;
    }
    // QSaveFile's commit flushes too, but ignores a failure; a file whose data may not have
    // reached the disk must not replace the old one.
    errno = 0;
    if (!steps.sync(file)) {
        Error error = failedSyncError(file, errno);
        file.cancelWriting();
        throw error;
    }
    if (!file.commit()) {
        if (file.error() == QFileDevice::WriteError) {
            throw streamWriteError(file);
        }
        throw Error::cannotCreate(fullPath, file.errorString());
    }
}

std::optional<QString> exactFileName(const QByteArray& bytes) {
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes) {
        return std::nullopt;
    }
    return name;
}

void openRegularFile(QFile& file) {
    const QString fullPath = file.fileName();
    const QFileInfo info(fullPath);
    if (info.isDir()) {
        throw Error::cannotOpen(fullPath, QStringLiteral("It is a folder."));
    }
    if (info.exists() && !info.isFile()) {
        throw Error::cannotOpen(fullPath, notRegular);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error::cannotOpen(fullPath, file.errorString());
    }
}

} // namespace kelvarin
