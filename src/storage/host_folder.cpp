/*
 * Lists, reads, writes, deletes, renames and locks the regular files of one host folder. Each call
 * that touches a file opens the folder anew through FolderHandle and works relative to that
 * descriptor, so a folder moved part-way does not redirect it and no state is shared between
 * calls. ListHostFolder supplies the host names that the other functions take. Failed system calls
 * become device statuses through StatusOfErrno.
 */
#include "storage/host_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The folder, opened for the *at calls; -1 when it is not a folder that can be read.
struct FolderHandle {
    int Fd;
    explicit FolderHandle(const std::string &folder)
        : Fd(folder.empty() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    // Runs after a return value has been worked out, so closing here cannot disturb the errno that
    // `return StatusOfErrno()` reads.
    ~FolderHandle() {
        if (Fd >= 0) close(Fd);
    }
    // A copy would close the same descriptor twice.
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
};

// Must be called before anything else can change errno, or the status describes the wrong call.
uint8_t StatusOfErrno() {
    if (errno == ENOENT) return StatusNotFound;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return StatusDiskFull;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return StatusLocked;
    return StatusIoError;
}

// A regular file of the folder itself, opened without following a link.
int OpenInFolder(int folder, const std::string &name, int flags) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the type check
    // below then turns it away.
    const int fd = openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        // Set after close, which may change errno. Callers thus report StatusNotFound for anything
        // that is not a regular file.
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// Goes on after a short write or an interruption. Empty data succeeds without a call.
bool WriteAll(int fd, const uint8_t *data, size_t size) {
    while (size) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ListHostFolder(const std::string &folder, const AtariName pattern, std::vector<HostFolderFile> &files) {
    // Cleared before the folder is opened, so a failure leaves an empty list rather than the
    // previous one.
    files.clear();
    FolderHandle handle(folder);
    if (handle.Fd < 0) return false;
    // closedir closes the descriptor given to fdopendir, while handle.Fd is still needed for
    // fstatat and is closed by its own destructor. Hence the duplicate.
    const int fd = dup(handle.Fd);
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        // When fdopendir fails, the descriptor still belongs to this function.
        if (fd >= 0) close(fd);
        return false;
    }
    while (const dirent *entry = readdir(dir)) {
        HostFolderFile file{};
        file.HostName = entry->d_name;
        if (!AtariNameOfHost(file.HostName, file.Name) || !AtariNameMatches(pattern, file.Name)) continue;
        struct stat info;
        // A link is examined as a link, so it fails the regular file test even when it points at
        // one.
        if (fstatat(handle.Fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        file.Size = static_cast<uint64_t>(info.st_size);
        // Only the owner's write bit counts, the same test that writing, deleting and renaming
        // make.
        file.Locked = !(info.st_mode & S_IWUSR);
        files.push_back(std::move(file));
    }
    closedir(dir);
    // readdir promises no order.
    std::sort(files.begin(), files.end(),
              [](const HostFolderFile &a, const HostFolderFile &b) { return a.HostName < b.HostName; });
    return true;
}

int HostFolderFreeSectors(const std::string &folder) {
    struct statvfs info;
    if (statvfs(folder.c_str(), &info) != 0) return 0;
    // f_bavail counts blocks of f_frsize bytes open to ordinary users: 10 blocks of 4096 are 40960
    // bytes, or 327 sectors. The limit of 999 is applied before narrowing to int, so a large disk
    // cannot overflow it.
    const unsigned long long sectors = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize / 125;
    return static_cast<int>(std::min<unsigned long long>(sectors, 999));
}

uint8_t ReadHostFile(const std::string &folder, const std::string &hostName, std::vector<uint8_t> &data) {
    data.clear();
    FolderHandle handle(folder);
    if (handle.Fd < 0) return StatusDeviceError;
    const int fd = OpenInFolder(handle.Fd, hostName, O_RDONLY);
    if (fd < 0) return StatusOfErrno();
    struct stat info;
    uint8_t status = StatusOk;
    // The size is tested before the buffer is allocated. It is taken once, so bytes added to the
    // file later are left out.
    if (fstat(fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > HostFileLimit) {
        status = StatusIoError;
    } else {
        data.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        data.resize(got); // a file that shrank while it was read ends where it ended
    }
    close(fd);
    return status;
}

namespace {
// A name that is not there counts as free. The owner's write bit is tested here because a rename
// over a file asks for permission on the folder, not on the file.
uint8_t NameWritable(int folder, const std::string &hostName) {
    // A link or a folder under the name is not replaced.
    struct stat info;
    if (fstatat(folder, hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) return StatusBadName;
        if (!(info.st_mode & S_IWUSR)) return StatusLocked;
    }
    return StatusOk;
}
} // namespace

uint8_t HostNameWritable(const std::string &folder, const std::string &hostName) {
    FolderHandle handle(folder);
    return handle.Fd < 0 ? StatusDeviceError : NameWritable(handle.Fd, hostName);
}

uint8_t WriteHostFile(const std::string &folder, const std::string &hostName,
                      const std::vector<uint8_t> &data) {
    FolderHandle handle(folder);
    if (handle.Fd < 0) return StatusDeviceError;
    if (data.size() > HostFileLimit) return StatusDiskFull;
    // Tested before the temporary file exists, so a refusal leaves nothing to clean up.
    if (const uint8_t status = NameWritable(handle.Fd, hostName); status != StatusOk) return status;
    // The temporary name starts with a full stop, so it is never an Atari name the devices see.
    std::string temporary;
    int fd = -1;
    // A name already taken moves on to the next number, as from ".vantrel-1234-0.tmp" to
    // ".vantrel-1234-1.tmp" for process 1234. Other errors would repeat, so they end the loop at
    // once.
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temporary = ".vantrel-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = openat(handle.Fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return StatusOfErrno();
    bool good = WriteAll(fd, data.data(), data.size());
    // Kept now because close may overwrite errno.
    const int writeErrno = errno;
    good = close(fd) == 0 && good;
    if (!good || renameat(handle.Fd, temporary.c_str(), handle.Fd, hostName.c_str()) != 0) {
        // With `good` still true it was the rename that failed, and errno is its own.
        const int failure = good ? errno : writeErrno;
        unlinkat(handle.Fd, temporary.c_str(), 0);
        // unlinkat may have changed errno, so the first failure is put back for StatusOfErrno.
        errno = failure;
        return StatusOfErrno();
    }
    return StatusOk;
}

uint8_t DeleteHostFile(const std::string &folder, const std::string &hostName) {
    FolderHandle handle(folder);
    if (handle.Fd < 0) return StatusDeviceError;
    struct stat info;
    if (fstatat(handle.Fd, hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return StatusNotFound;
    // Deleting asks for permission on the folder only, so without this test a locked file would
    // go.
    if (!(info.st_mode & S_IWUSR)) return StatusLocked;
    return unlinkat(handle.Fd, hostName.c_str(), 0) == 0 ? StatusOk : StatusOfErrno();
}

uint8_t RenameHostFile(const std::string &folder, const std::string &hostName, const std::string &newName) {
    FolderHandle handle(folder);
    if (handle.Fd < 0) return StatusDeviceError;
    struct stat info;
    if (fstatat(handle.Fd, hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return StatusNotFound;
    if (!(info.st_mode & S_IWUSR)) return StatusLocked;
    // RENAME_NOREPLACE makes the test for a free name and the rename one step, so a file created
    // in between is not overwritten. EEXIST is picked out because StatusOfErrno would make it
    // StatusIoError.
    if (renameat2(handle.Fd, hostName.c_str(), handle.Fd, newName.c_str(), RENAME_NOREPLACE) != 0)
        return errno == EEXIST ? StatusBadName : StatusOfErrno();
    return StatusOk;
}

uint8_t LockHostFile(const std::string &folder, const std::string &hostName, bool locked) {
    FolderHandle handle(folder);
    if (handle.Fd < 0) return StatusDeviceError;
    // Read access is enough, since fchmod depends on who owns the file and not on how it was
    // opened. A locked file can therefore be unlocked.
    const int fd = OpenInFolder(handle.Fd, hostName, O_RDONLY);
    if (fd < 0) return StatusOfErrno();
    struct stat info;
    uint8_t status = StatusIoError;
    if (fstat(fd, &info) == 0) {
        // Locking clears all three write bits but unlocking returns only the owner's: 0664 becomes
        // 0444, then 0644.
        const mode_t mode =
            locked ? info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : info.st_mode | S_IWUSR;
        if (fchmod(fd, mode & 07777) == 0) status = StatusOk;
    }
    close(fd);
    return status;
}
