#pragma once

namespace kelvarin {

// The few system calls Qt doesn't wrap, one definition per system in Platform.cpp.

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

} // namespace kelvarin
