#pragma once

class QString;

namespace kelvarin {

// The few system calls Qt doesn't wrap, one definition per system in Platform.cpp.

/// Opens /dev/null on each of the descriptors 0, 1 and 2 (standard input, output and error)
/// that is closed. Both programs call it before anything else: otherwise the first files they
/// open would take those numbers, and text meant for standard output would land in a file being
/// saved. Nothing to do on Windows, where a closed stream has no descriptor to take over.
void ensureStandardStreamsOpen();

/// Makes writing past the process's file-size limit fail with an error (EFBIG) instead of
/// killing the process with SIGXFSZ, so a save reports it like any other failed write. Both
/// programs call it once at start. Nothing to do on Windows, which has no such signal.
void ignoreFileSizeLimitSignal();

/// Puts standard input and output in binary mode, so that water files and pictures piped
/// through kelvarin-cli keep every byte. Only Windows translates line ends; elsewhere nothing
/// to do.
void setBinaryStandardStreams();

/// Whether standard output is a terminal (isatty; _isatty on Windows).
bool standardOutputIsTerminal();

/// Flushes the data of the open file descriptor `fd` to the disk (fdatasync on Linux,
/// F_FULLFSYNC on macOS, _commit on Windows). Returns false when the system reports a failure.
bool syncFileData(int fd);

/// False when `link`, a symbolic link, sits in a sticky folder that everyone may write to and is
/// owned neither by this process's user nor by the folder's owner: the rule by which the system
/// refuses to follow such links, since anyone could have planted them to make this process
/// write elsewhere. True for anything else (and always on Windows).
bool mayFollowLink(const QString& link);

/// Gives the open file `fd` the owner `owner` and group `group` where this process may do so
/// (root may; another user may at most change the group to one of its own). Anything the
/// system refuses is left as it is. Nothing to do on Windows.
void keepOwner(int fd, unsigned owner, unsigned group);

} // namespace kelvarin
