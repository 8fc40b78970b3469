#include "storage/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularDescriptor(const std::string &path, int flags) {
    if (path.empty()) return -1;
    // A FIFO with no reader fails a non-blocking write open (ENXIO); one with a reader is refused below.
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    int now = fcntl(fd, F_GETFL);
    if (now >= 0) fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

FILE *OpenRegularFile(const std::string &path, long long *size) {
    int fd = OpenRegularDescriptor(path, O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat info {};
    FILE *file = fstat(fd, &info) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        return nullptr;
    }
    if (size) *size = static_cast<long long>(info.st_size);
    return file;
}

bool WriteRegularFile(const std::string &path, int mode, const void *bytes, size_t size) {
    int fd = OpenRegularDescriptor(path, O_WRONLY | O_CREAT | mode);
    if (fd < 0) return false;
    const char *at = static_cast<const char *>(bytes);
    size_t left = size;
    while (left > 0) {
        ssize_t n = write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // a full disk, or the size limit (its signal is ignored)
        at += n;
        left -= static_cast<size_t>(n);
    }
    return close(fd) == 0 && left == 0;
}
