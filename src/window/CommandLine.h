#pragma once

#include "files/Error.h"

#include <QByteArrayList>
#include <QStringList>
#include <optional>

namespace kelvarin {

/// What the editor's command line asks for: nothing, or one file to open at start as the Open
/// command would. Its own options are --help and --version, answered before any window
/// (answerBeforeWindow); "--" ends the options, so a file whose name starts with '-' follows
/// it. Qt takes its own options, such as -platform, before the editor sees the rest.
struct StartRequest {
    /// The file to open, as given (a relative name is taken from the current folder).
    std::optional<QString> file;
    /// Why the command line can't be followed: shown in the error display over the window.
    std::optional<Error> refusal;

    /// Reads `arguments`, the program's name first, as left once Qt took its own
    /// (QCoreApplication::arguments()). `encoded` holds the same arguments as the system handed
    /// them over where file names are bytes (argumentBytes()), or is empty where they are text:
    /// a name whose bytes don't come back when decoded and encoded again would open another
    /// file, and is refused. Any option but --help and --version is refused.
    static StartRequest read(const QStringList& arguments, const QByteArrayList& encoded);

    /// The arguments as bytes, as `argv` holds them once Qt took its own; empty on systems whose
    /// file names are text (Windows), where the decoded arguments are exact.
    static QByteArrayList argumentBytes(int argc, const char* const* argv);

    /// The text that --help (usage) or --version ("kelvarin 1.0.0") asks for, given before any
    /// "--" in `arguments` (the program's name first), or nothing when neither is asked for.
    /// Needs no application object, so the program answers without a display.
    static std::optional<QString> answerBeforeWindow(const QStringList& arguments,
                                                     const QString& version);
};

} // namespace kelvarin
