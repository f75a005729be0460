/*
 * Resolves a relative path under a folder one part at a time, matching each part ignoring case,
 * and uses this to tell which game a folder holds. findInFolder and pathInFolder share resolve:
 * the first drops the path once a part is missing, the second keeps it.
 */
#include "games/GamePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kelvarin {

namespace {

QStringList partsOf(const QString& relative) {
    QString unified = relative;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = unified.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "." parts are dropped. A ".." part stays and is matched only by its exact spelling.
    parts.removeAll(QStringLiteral("."));
    return parts;
}

QString join(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

/// The entry of `dir` named `name` ignoring case, or an empty string.
QString findEntry(const QString& dir, const QString& name) {
    // An exact spelling is tried first and returned as given, without listing the folder.
    if (QFileInfo::exists(join(dir, name))) {
        return name;
    }
    if (name == QLatin1String("..")) {
        return {};
    }
    // The listing is sorted by name, so among spellings that differ only in case the first in name
    // order wins. Hidden and System let dot-files and system files match.
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return {};
}

/// Resolves the parts one by one; `missing` tells whether some part wasn't found.
QString resolve(const QString& folder, const QString& relative, bool& missing) {
    const QStringList parts = partsOf(relative);
    QString path = QDir::cleanPath(folder);
    // Once the folder or any part is missing, no folder is listed any more: the remaining parts
    // are appended as given.
    missing = !QFileInfo(path).isDir();
    for (const QString& part : parts) {
        const QString found = missing ? QString() : findEntry(path, part);
        if (found.isEmpty()) {
            missing = true;
            path = join(path, part);
        } else {
            path = join(path, found);
        }
    }
    return path;
}

} // namespace

QString findInFolder(const QString& folder, const QString& relative) {
    bool missing = false;
    const QString path = resolve(folder, relative, missing);
    return missing ? QString() : path;
}

QString pathInFolder(const QString& folder, const QString& relative) {
    bool missing = false;
    return resolve(folder, relative, missing);
}

QString gameListFile(GameKind game) {
    switch (game) {
    case GameKind::Gta3:
        return QStringLiteral("data/gta3.dat");
    case GameKind::ViceCity:
        return QStringLiteral("data/gta_vc.dat");
    case GameKind::Unknown:
        break;
    }
    return {};
}

GameKind detectGame(const QString& folder) {
    // Vice City is tried first, so a folder holding both list files counts as Vice City.
    for (GameKind game : {GameKind::ViceCity, GameKind::Gta3}) {
        const QString path = findInFolder(folder, gameListFile(game));
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            return game;
        }
    }
    return GameKind::Unknown;
}

} // namespace kelvarin
