#include "files/OriginalCopy.h"

#include "files/Error.h"

#include <QFile>
#include <QFileInfo>

namespace kelvarin {

namespace {

// No water file comes near this; a larger file is refused rather than read into memory whole.
constexpr qint64 MaxOriginalBytes = qint64(64) * 1024 * 1024;

Error tooLarge(const QString& copy) {
    return Error::cannotCreate(
        copy, QStringLiteral("The file to copy is larger than %1 bytes.").arg(MaxOriginalBytes));
}

} // namespace

QString originalCopyName(const QString& path) {
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".orig");
}

bool keepOriginal(const QString& path, const SaveSteps& steps) {
    const QFileInfo info(path);
    const QString copy = originalCopyName(path);
    // A dangling link counts as an existing copy too: it is the user's, and is left alone.
    const QFileInfo copyInfo(copy);
    if (!info.exists() || copyInfo.exists() || copyInfo.isSymLink()) {
        return false;
    }
    if (!info.isFile()) {
        return false; // saveFileSafely refuses to replace it anyway, with its own message
    }
    if (info.size() > MaxOriginalBytes) {
        throw tooLarge(copy);
    }
    QFile file(info.absoluteFilePath());
    try {
        openRegularFile(file);
    } catch (const Error& error) {
        throw Error::cannotCreate(copy, file.errorString().isEmpty() ? error.message()
                                                                     : file.errorString());
    }
    const QByteArray bytes = file.read(MaxOriginalBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw Error::cannotCreate(copy, file.errorString());
    }
    if (bytes.size() > MaxOriginalBytes) {
        throw tooLarge(copy); // it grew since it was looked at
    }
    file.close();
    try {
        saveFileSafely(copy, bytes, steps);
    } catch (const Error& error) {
        // "Stream write error" alone wouldn't say which file failed.
        if (error.message().startsWith(QStringLiteral("Cannot create file"))) {
            throw;
        }
        const QString reason = error.reason().isEmpty() ? error.message()
                                                        : error.message() + QStringLiteral(" (") +
                                                              error.reason() + QLatin1Char(')');
        throw Error::cannotCreate(copy, reason);
    }
    return true;
}

} // namespace kelvarin
