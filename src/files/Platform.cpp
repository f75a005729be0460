#include "files/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#if defined(_WIN32)
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvarin {

#if defined(_WIN32)

void ensureStandardStreamsOpen() {}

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

bool mayFollowLink(const QString&) {
    return true;
}

void keepOwner(int, unsigned, unsigned) {}

#else

void ensureStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open takes the lowest free number, which is this one.
            const int opened = open("/dev/null", O_RDWR);
            if (opened != fd && opened != -1) {
                close(opened);
            }
        }
    }
}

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

bool mayFollowLink(const QString& link) {
    struct stat linkStat {};
    struct stat folderStat {};
    const QByteArray linkName = QFile::encodeName(link);
    const QByteArray folderName = QFile::encodeName(QFileInfo(link).absolutePath());
    if (lstat(linkName.constData(), &linkStat) != 0 || !S_ISLNK(linkStat.st_mode)) {
        return true; // not a link (any more): nothing is followed
    }
    if (stat(folderName.constData(), &folderStat) != 0) {
        return false;
    }
    const bool shared = (folderStat.st_mode & S_ISVTX) && (folderStat.st_mode & S_IWOTH);
    return !shared || linkStat.st_uid == geteuid() || linkStat.st_uid == folderStat.st_uid;
}

void keepOwner(int fd, unsigned owner, unsigned group) {
    if (fchown(fd, owner, group) != 0) {
        // Only root may give a file away; the group alone may still be one of the user's own.
        [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), group);
    }
}

#endif

} // namespace kelvarin
