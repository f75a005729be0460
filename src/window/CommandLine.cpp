#include "window/CommandLine.h"

#include "files/SafeSave.h"

namespace kelvarin {

StartRequest StartRequest::read(const QStringList& arguments, const QByteArrayList& encoded) {
    const QStringList given = arguments.mid(1);
    if (given.isEmpty()) {
        return {};
    }
    if (given.size() > 1) {
        return {std::nullopt,
                Error(QStringLiteral("The editor opens one file at a time, and the command line "
                                     "names %1: \"%2\".")
                          .arg(given.size())
                          .arg(given.join(QStringLiteral("\", \""))))};
    }
    const QString& name = given.constFirst();
    if (name.startsWith(QLatin1Char('-'))) {
        return {std::nullopt,
                Error(QStringLiteral("Unknown option \"%1\": the editor takes no options, only "
                                     "the name of a water file to open")
                          .arg(name))};
    }
    if (encoded.size() == arguments.size() && exactFileName(encoded.at(1)) != name) {
        return {std::nullopt,
                Error::cannotOpen(name, QStringLiteral("Its name is not valid in the system's "
                                                       "character encoding; rename the file."))};
    }
    return {name, std::nullopt};
}

QByteArrayList StartRequest::argumentBytes(int argc, const char* const* argv) {
    QByteArrayList bytes;
#ifndef Q_OS_WIN
    for (int i = 0; i < argc; ++i) {
        bytes << QByteArray(argv[i]);
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    return bytes;
}

} // namespace kelvarin
