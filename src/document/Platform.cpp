#include "document/Platform.h"

#if defined(_WIN32)
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvarin {

#if defined(_WIN32)

void ignoreFileSizeLimitSignal() {}

void setBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool standardOutputIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

bool syncFileData(int fd) {
    return _commit(fd) == 0;
}

#else

void ignoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void setBinaryStandardStreams() {}

bool standardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool syncFileData(int fd) {
    int result = 0;
    do {
#if defined(__APPLE__)
        // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC flushes that too.
        // Some file systems don't support it, and then fsync is the best there is.
        result = fcntl(fd, F_FULLFSYNC);
        if (result != 0 && errno != EINTR) {
            result = fsync(fd);
        }
#elif defined(__linux__)
        result = fdatasync(fd);
#else
        result = fsync(fd);
#endif
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

#endif

} // namespace kelvarin
