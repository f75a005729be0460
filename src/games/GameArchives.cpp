/*
 * Finds a game's IMG archives through its list file, indexes the directory (.dir) of each by
 * lower-case name, and reads an entry's bytes from its .img only when asked. gameArchiveList gives
 * the order, ofGame hands each path to add, and add appends the .img path to images_ and records
 * entries that point at it by index. read turns that index back into the .img path. Because
 * entries_.insert replaces an existing key, a later archive wins over an earlier one. Within one
 * directory, seen keeps the first entry of a name. Failures are collected in problems_ rather than
 * thrown.
 */
#include "games/GameArchives.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <algorithm>

namespace kelvarin {

namespace {

// A directory entry has the offset at byte 0, the size at byte 4 and the name in bytes 8 to 31.
constexpr qint64 DirEntrySize = 32;
constexpr int NameSize = 24;
// A game's list file is a few kilobytes; lines past this are not read.
constexpr qint64 MaxListFileBytes = 4 * 1024 * 1024;
// The directory is read in pieces of this many entries.
constexpr qint64 EntriesPerRead = 4096;

/// The words of a line of a list file, without its comment.
QStringList wordsOf(QString line) {
    // Everything from the first '#' on is dropped, so "CDIMAGE models/x.img # note" gives two
    // words.
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        line.truncate(hash);
    }
    return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

/// Replaces the extension of an archive's path by ".dir" (a path without one gets it added).
QString directoryOf(const QString& imgPath) {
    // The dot only counts when it follows the last separator, so "my.game/models/gta3" becomes
    // "my.game/models/gta3.dir" rather than "my.dir".
    const qsizetype slash =
        std::max(imgPath.lastIndexOf(QLatin1Char('/')), imgPath.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = imgPath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? imgPath.left(dot) : imgPath;
    return stem + QStringLiteral(".dir");
}

/// Reads exactly n bytes at offset; false when the file doesn't give them.
bool readAt(QFile& file, qint64 offset, char* out, qint64 n) {
    if (!file.seek(offset)) {
        return false;
    }
    // read may return fewer bytes than asked, so it loops until all n arrive; 0 (end of file) or
    // -1 (error) fails the whole read.
    while (n > 0) {
        const qint64 got = file.read(out, n);
        if (got <= 0) {
            return false;
        }
        out += got;
        n -= got;
    }
    return true;
}

} // namespace

QStringList gameArchiveList(const QString& folder, GameKind game) {
    // models/gta3.img comes first for every game, even when there is no list file.
    QStringList list{QStringLiteral("models/gta3.img")};
    const QString listFile = gameListFile(game);
    const QString path = listFile.isEmpty() ? QString() : findInFolder(folder, listFile);
    QFile file(path);
    // Only a regular file: opening a pipe or a device could wait for ever.
    if (!path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        // Only the first MaxListFileBytes are read; a longer file is cut there, possibly in the
        // middle of a line.
        const QByteArray text = file.read(MaxListFileBytes);
        for (const QByteArray& raw : text.split('\n')) {
            // Latin-1 maps every byte to a character, so any bytes decode.
            const QStringList words = wordsOf(QString::fromLatin1(raw));
            if (words.isEmpty()) {
                continue;
            }
            if (game == GameKind::ViceCity &&
                words[0].compare(QLatin1String("IPL"), Qt::CaseInsensitive) == 0) {
                break;
            }
            // A CDIMAGE line without a path is skipped; words after the path are ignored.
            if (words.size() >= 2 &&
                words[0].compare(QLatin1String("CDIMAGE"), Qt::CaseInsensitive) == 0) {
                QString archive = words[1];
                archive.replace(QLatin1Char('\\'), QLatin1Char('/'));
                list.append(archive);
            }
        }
    }
    // txd.img goes last, after the list file's archives, so its entries override theirs.
    if (game == GameKind::Gta3) {
        list.append(QStringLiteral("models/txd.img"));
    }
    return list;
}

GameArchives GameArchives::ofGame(const QString& folder, GameKind game) {
    GameArchives archives;
    for (const QString& relative : gameArchiveList(folder, game)) {
        archives.add(folder, relative);
    }
    return archives;
}

void GameArchives::add(const QString& folder, const QString& relative) {
    const QString imgPath = findInFolder(folder, relative);
    const QString dirPath = findInFolder(folder, directoryOf(relative));
    if (imgPath.isEmpty() || !QFileInfo(imgPath).isFile()) {
        problems_.append(QStringLiteral("Archive %1 is missing").arg(relative));
        return;
    }
    if (dirPath.isEmpty() || !QFileInfo(dirPath).isFile()) {
        problems_.append(
            QStringLiteral("Archive %1 has no directory %2").arg(relative, directoryOf(relative)));
        return;
    }
    QFile dir(dirPath);
    if (!dir.open(QIODevice::ReadOnly)) {
        problems_.append(QStringLiteral("Archive %1: %2").arg(relative, dir.errorString()));
        return;
    }
    // An archive gets its index only once its .dir has opened. A directory that fails partway
    // still keeps its image and the entries already read.
    const int archive = static_cast<int>(images_.size());
    images_.append(imgPath);

    // The count rounds down, so a trailing partial entry is ignored: a 100-byte directory gives 3
    // entries.
    const qint64 count = dir.size() / DirEntrySize;
    QSet<QString> seen; // names this directory already gave
    QByteArray chunk;
    // Each piece is at most 4096 x 32 bytes (128 KiB), so the buffer does not grow with the
    // directory.
    for (qint64 first = 0; first < count; first += EntriesPerRead) {
        const qint64 n = std::min(EntriesPerRead, count - first);
        chunk.resize(n * DirEntrySize);
        if (!readAt(dir, first * DirEntrySize, chunk.data(), chunk.size())) {
            problems_.append(QStringLiteral("Archive %1: its directory can't be read past "
                                            "entry %2")
                                 .arg(relative)
                                 .arg(first));
            return;
        }
        for (qint64 i = 0; i < n; ++i) {
            const char* e = chunk.constData() + i * DirEntrySize;
            const char* name = e + 8;
            // A name ends at its first NUL, or after all 24 bytes when there is none.
            const int length = static_cast<int>(std::find(name, name + NameSize, '\0') - name);
            const QString key = QString::fromLatin1(name, length).toLower();
            // Empty names and repeats within this directory are skipped. Names from earlier
            // archives are not in seen, so insert replaces those.
            if (key.isEmpty() || seen.contains(key)) {
                continue;
            }
            seen.insert(key);
            entries_.insert(key, Entry{archive, qFromLittleEndian<quint32>(e),
                                       qFromLittleEndian<quint32>(e + 4)});
        }
    }
}

bool GameArchives::contains(const QString& name) const {
    return entries_.contains(name.toLower());
}

bool GameArchives::read(const QString& name, QByteArray& bytes, QString& error) const {
    bytes.clear();
    const auto it = entries_.constFind(name.toLower());
    if (it == entries_.cend()) {
        error = QStringLiteral("not found in the archives");
        return false;
    }
    const QString& imgPath = images_[it->archive];
    QFile img(imgPath);
    if (!img.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(QFileInfo(imgPath).fileName(), img.errorString());
        return false;
    }
    // Both values are widened to 64 bits before multiplying, so large sector counts can't
    // overflow: offset 3 gives byte 6144.
    const qint64 start = qint64(it->offset) * ImgSectorSize;
    const qint64 stated = qint64(it->size) * ImgSectorSize;
    const qint64 fileSize = img.size();
    // An entry that starts exactly at the end of the file also fails.
    if (start >= fileSize) {
        error = QStringLiteral("its entry lies beyond the end of %1")
                    .arg(QFileInfo(imgPath).fileName());
        return false;
    }
    // The length is clamped to what the file holds: 4 sectors (8192 bytes) with 5000 bytes left
    // gives 5000.
    const qint64 length = std::min(stated, fileSize - start);
    // The limit is checked after clamping, so an oversized stated size passes when the file holds
    // less.
    if (length > MaxImgEntryBytes) {
        error = QStringLiteral("its entry is larger than %1 bytes").arg(MaxImgEntryBytes);
        return false;
    }
    bytes.resize(length);
    if (!readAt(img, start, bytes.data(), length)) {
        // The buffer is cleared, so a failed read never hands back partial data.
        bytes.clear();
        error = QStringLiteral("%1 can't be read").arg(QFileInfo(imgPath).fileName());
        return false;
    }
    return true;
}

} // namespace kelvarin
