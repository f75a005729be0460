#pragma once

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

/// The value at a dotted path ("openAndSave.sections.header", "codes15to47.1.code") as compact
/// JSON text.
inline QString jsonAt(const QJsonObject& root, const QString& path) {
    QJsonValue v = root;
    for (const QString& key : path.split(QLatin1Char('.'))) {
        bool isIndex = false;
        const int index = key.toInt(&isIndex);
        v = isIndex ? v.toArray().at(index) : v.toObject().value(key);
    }
    if (v.isObject()) {
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    if (v.isArray()) {
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    }
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

/// Compares every "path=compact JSON" check against the object; returns the first mismatch as
/// "path: actual", or an empty text.
inline QString firstJsonMismatch(const QJsonObject& root, const QStringList& checks) {
    for (const QString& check : checks) {
        const qsizetype eq = check.indexOf(QLatin1Char('='));
        const QString actual = jsonAt(root, check.left(eq));
        if (actual != check.mid(eq + 1)) {
            return check.left(eq) + QStringLiteral(": ") + actual;
        }
    }
    return {};
}

/// Checks that every wanted line is a whole line of a text report; returns the first one that
/// isn't as "missing line: ...", or an empty text. On a miss the whole report goes to the log.
inline QString firstMissingLine(const QString& text, const QStringList& wanted) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : wanted) {
        if (!lines.contains(line)) {
            qWarning().noquote() << text;
            return QStringLiteral("missing line: ") + line;
        }
    }
    return {};
}
