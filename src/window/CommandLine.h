#pragma once

#include "files/Error.h"

#include <QByteArrayList>
#include <QStringList>
#include <optional>

namespace kelvarin {

/// What the editor's command line asks for: nothing, or one file to open at start as the Open
/// command would. The command line takes no options of its own (Qt takes its own, such as
/// -platform, before the editor sees the rest).
struct StartRequest {
    /// The file to open, as given (a relative name is taken from the current folder).
    std::optional<QString> file;
    /// Why the command line can't be followed: shown in the error display over the window.
    std::optional<Error> refusal;

    /// Reads `arguments`, the program's name first, as left once Qt took its own
    /// (QCoreApplication::arguments()). `encoded` holds the same arguments as the system handed
    /// them over where file names are bytes (argumentBytes()), or is empty where they are text:
    /// a name whose bytes don't come back when decoded and encoded again would open another
    /// file, and is refused.
    static StartRequest read(const QStringList& arguments, const QByteArrayList& encoded);

    /// The arguments as bytes, as `argv` holds them once Qt took its own; empty on systems whose
    /// file names are text (Windows), where the decoded arguments are exact.
    static QByteArrayList argumentBytes(int argc, const char* const* argv);
};

} // namespace kelvarin
