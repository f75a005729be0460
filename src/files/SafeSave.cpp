#include "files/SafeSave.h"

#include "files/Error.h"
#include "files/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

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

// The path with every symbolic link along it resolved, one level at a time from the root
// down, each only when mayFollowLink allows it. Throws for a link planted by another user.
QString followedLinks(const QString& fullPath) {
    QString path = QDir::cleanPath(fullPath);
    for (int hops = 0;; ++hops) {
        QStringList ancestors;
        for (QString p = path; !ancestors.contains(p); p = QFileInfo(p).absolutePath()) {
            ancestors.prepend(p);
        }
        const auto link = std::find_if(ancestors.cbegin(), ancestors.cend(),
                                       [](const QString& p) { return QFileInfo(p).isSymLink(); });
        if (link == ancestors.cend()) {
            return path;
        }
        if (!mayFollowLink(*link)) {
            const QString where = *link == QDir::cleanPath(fullPath)
                                      ? QStringLiteral("It is a symbolic link that")
                                      : QStringLiteral("The symbolic link \"%1\"").arg(*link);
            throw Error::cannotCreate(
                fullPath, where + QStringLiteral(" belongs to another user and sits in a "
                                                 "folder that everyone may write to; it is "
                                                 "not followed."));
        }
        if (hops == 40) { // as the system gives up
            throw Error::cannotCreate(fullPath,
                                      QStringLiteral("Too many levels of symbolic links"));
        }
        path = QDir::cleanPath(QFileInfo(*link).symLinkTarget() + path.mid(link->size()));
    }
}

// The file a save replaces: the path itself, or the regular file its symbolic links lead to.
// Throws when the path names anything that must not be replaced.
QString checkedTarget(const QString& fullPath) {
    const QFileInfo info(fullPath); // follows links; stat never blocks, even on a FIFO
    if (info.isDir()) {
        throw Error::cannotCreate(fullPath, QStringLiteral("It is a folder."));
    }
    if (info.isSymLink() && !info.exists()) {
        throw Error::cannotCreate(fullPath, notRegular); // a link to nothing
    }
    if (info.exists() && !info.isFile()) {
        throw Error::cannotCreate(fullPath, notRegular);
    }
    if (info.exists() && !modeAllowsWriting(info)) {
        throw Error::cannotCreate(fullPath, QStringLiteral("Permission denied"));
    }
    return followedLinks(fullPath);
}

// The mode bits of a file: QFileInfo adds what this process may do (the "User" flags), which
// are not part of the mode.
QFileDevice::Permissions modeOf(const QFileInfo& info) {
    return info.permissions() &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// A new file in `folder` under a name of fixed length, made for this save alone, removed
// again unless it was put in the target's place.
class TemporaryFile {
public:
    TemporaryFile(const QString& folder, const QString& fullPath, bool replacing) {
        // A file that replaces another is private until it has that one's mode; a new name gets
        // 0666 less the umask, as any new file.
        const QFileDevice::Permissions mode =
            replacing
                ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        for (int attempt = 0;; ++attempt) {
            file.setFileName(
                QStringLiteral("%1/.kelvarin-%2.tmp")
                    .arg(folder)
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                          mode)) {
                return;
            }
            if (!file.exists() || attempt == 100) {
                throw Error::cannotCreate(fullPath, file.errorString());
            }
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!placed) {
            file.close();
            file.remove();
        }
    }

    QFile file;
    bool placed = false;
};

} // namespace

qint64 SaveSteps::writeToDevice(QFileDevice& file, const char* data, qint64 size) {
    return file.write(data, size);
}

bool SaveSteps::syncToDisk(QFileDevice& file) {
    return file.flush() && syncFileData(file.handle());
}

bool SaveSteps::setModeOf(QFileDevice& file, QFileDevice::Permissions mode) {
    return file.setPermissions(mode);
}

void saveFileSafely(const QString& path, const QByteArray& data, const SaveSteps& steps) {
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const QString target = checkedTarget(fullPath);
    const QFileInfo old(target);
    const QFileInfo folder(old.absolutePath());
    if (folder.isDir() && !modeAllowsWriting(folder)) {
        throw Error::cannotCreate(
            fullPath, QStringLiteral("Permission denied: the folder \"%1\" is read-only.")
                          .arg(folder.absoluteFilePath()));
    }

    TemporaryFile temporary(folder.absoluteFilePath(), fullPath, old.exists());
    QFile& file = temporary.file;
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 n = steps.write(file, data.constData() + written, data.size() - written);
        if (n <= 0) {
            throw streamWriteError(file);
        }
        written += n;
    }
    // A file whose data may not have reached the disk must not replace the old one.
    errno = 0;
    if (!steps.sync(file)) {
        throw failedSyncError(file, errno);
    }
    if (old.exists()) {
        // The owner first: giving a file away may clear mode bits.
        keepOwner(file.handle(), old.ownerId(), old.groupId());
        if (!steps.setMode(file, modeOf(old))) {
            Error error = Error::cannotCreate(
                fullPath, QStringLiteral("The file's permissions could not be kept."));
            if (file.error() != QFileDevice::NoError) {
                error.withReason(file.errorString());
            }
            throw error;
        }
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        throw streamWriteError(file);
    }
    std::error_code failure;
    std::filesystem::rename(QFileInfo(file.fileName()).filesystemFilePath(),
                            old.filesystemFilePath(), failure);
    if (failure) {
        throw Error::cannotCreate(fullPath, QString::fromStdString(failure.message()));
    }
    temporary.placed = true;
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

namespace kelvarin {

BoundedRead readBounded(QIODevice& device, qint64 limit) {
    // A regular file tells its length; a stream is read in pieces, so that memory grows only
    // with what actually arrives.
    const std::optional<qint64> told =
        device.isSequential()
            ? std::nullopt
            : std::optional<qint64>(std::max<qint64>(0, device.size() - device.pos()));
    constexpr qint64 Piece = 64 * 1024;
    BoundedRead read;
    read.bytes.reserve(std::min(told ? *told + 1 : Piece, limit + 1));
    qint64 got = 0;
    while (got <= limit) {
        const qint64 want = std::min(Piece, limit + 1 - got);
        if (got + want > read.bytes.capacity()) {
            // Doubling, but never past the bound.
            read.bytes.reserve(
                std::min(std::max(2 * read.bytes.capacity(), got + want), limit + 1));
        }
        read.bytes.resize(got + want);
        const qint64 n = device.read(read.bytes.data() + got, want);
        if (n < 0) {
            throw Error(QStringLiteral("Stream read error")).withReason(device.errorString());
        }
        got += n;
        if (n == 0 && (device.atEnd() || !device.waitForReadyRead(-1))) {
            break;
        }
    }
    read.bytes.resize(std::min(got, limit));
    if (got <= limit) {
        read.size = got;
    } else if (told && *told > limit) {
        read.size = told;
    }
    return read;
}

BoundedRead readBoundedFile(const QString& path, qint64 limit) {
    QFile file(QFileInfo(path).absoluteFilePath());
    openRegularFile(file);
    try {
        return readBounded(file, limit);
    } catch (const Error&) {
        throw Error::cannotOpen(file.fileName(), file.errorString());
    }
}

namespace {

const QString pictureTooLarge = QStringLiteral("larger than 512 MB, the most this program reads.");

} // namespace

QByteArray readPictureBytes(QIODevice& device) {
    BoundedRead read = readBounded(device, PictureByteLimit);
    if (read.cutShort()) {
        throw Error(QStringLiteral("The picture is ") + pictureTooLarge);
    }
    return std::move(read.bytes);
}

void openPictureFile(QFile& file) {
    openRegularFile(file);
    if (file.size() > PictureByteLimit) {
        throw Error::cannotOpen(file.fileName(), QStringLiteral("It is ") + pictureTooLarge);
    }
}

QByteArray readPictureFile(const QString& path) {
    QFile file(QFileInfo(path).absoluteFilePath());
    openPictureFile(file);
    BoundedRead read;
    try {
        read = readBounded(file, PictureByteLimit);
    } catch (const Error&) {
        throw Error::cannotOpen(file.fileName(), file.errorString());
    }
    if (read.cutShort()) { // it grew since
        throw Error::cannotOpen(file.fileName(), QStringLiteral("It is ") + pictureTooLarge);
    }
    return std::move(read.bytes);
}

} // namespace kelvarin
