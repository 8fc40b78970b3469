/*
 * Checks the type on the open descriptor, not on the path, so the file tested is the one read, and
 * closes it when a later step fails.
 */
#include "storage/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *OpenRegularFile(const std::string &path, long long *size) {
    if (path.empty()) return nullptr;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    // O_NONBLOCK serves only the open; it is cleared before the stream takes over.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return nullptr;
    }
    if (size) *size = static_cast<long long>(info.st_size);
    return file;
}
