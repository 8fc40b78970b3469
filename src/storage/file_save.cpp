/*
 * Replaces the whole contents of a file with a header followed by data. SaveFileSafely resolves
 * links, checks the target and clears leftovers, then hands over to ReplaceByRename, and to
 * SaveInPlace when the file has several links or the rename route answers WriteInPlace. One stat
 * taken at the start travels with the call and supplies the old size, owner, mode and the name of
 * the cache copy. Nothing is kept in memory between calls; the temporary name and the cache name
 * are computed again each time, which is how a later call finds what a killed one left.
 */
#include "storage/file_save.h"
#include "storage/regular_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// write may take fewer bytes than asked: with 10 to go and 4 taken, the loop goes on at byte 4
// with 6 left. A count of 0 returns true without touching `bytes`, so a null pointer is fine then.
bool WriteAll(int fd, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false; // a full disk, or the size limit (its signal is ignored)
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Reads at an explicit offset, so the descriptor's own position does not matter. Reaching the end
// of the file before `count` bytes is a failure.
bool ReadAll(int fd, uint8_t *bytes, size_t count, off_t at) {
    while (count > 0) {
        ssize_t n = pread(fd, bytes, count, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n, at += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only as durable as the folder entry that records it.
void SyncFolder(const std::string &path) {
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened by now, so a folder that cannot be opened does not turn the
    // save into a failure.
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Relative values of either variable are ignored; with no absolute one the result is empty, which
// callers take as "no copy". The mkdir results are not checked: the folders usually exist already,
// and a real problem shows when the copy is opened.
std::string CacheFolder() {
    const char *cache = getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const char *home = getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::string(home) + "/.cache";
    }
    mkdir(base.c_str(), 0700);
    std::string folder = base + "/vantrel";
    mkdir(folder.c_str(), 0700);
    return folder;
}

// One name per file (by its device and inode), so the next save or insert of it finds an old copy.
std::string CacheCopyName(const struct stat &info) {
    std::string folder = CacheFolder();
    if (folder.empty()) return "";
    return folder + "/save-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + ".old";
}

// A path that does not resolve, such as a file not created yet, comes back unchanged.
std::string ResolvedPath(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

void RemoveTemporaryFile(const std::string &path) {
    std::string temp = SaveTemporaryName(path);
    struct stat info {};
    // lstat looks at the name itself, so a link or a folder under the temporary name is left
    // alone.
    if (lstat(temp.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(temp.c_str());
}

// WriteInPlace is answered only while the target is untouched and no temporary file remains, so
// the caller can still go the other way. Failed is final.
enum class Outcome { Saved, Failed, WriteInPlace };

Outcome ReplaceByRename(const std::string &path, const struct stat *old, mode_t mode, const uint8_t *header,
                        size_t headerSize, const uint8_t *data, size_t dataSize) {
    std::string temp = SaveTemporaryName(path);
    // Has to go first, because O_EXCL refuses a name that exists.
    unlink(temp.c_str()); // left by a save cut short
    // Only this user can open the file until fchmod below gives it its final mode.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return old ? Outcome::WriteInPlace : Outcome::Failed;
    // A file of another owner keeps it only where this user may give it away (root).
    if (old && (old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(fd, old->st_uid, old->st_gid)) {
        close(fd);
        unlink(temp.c_str());
        return Outcome::WriteInPlace;
    }
    // The mode is set after fchown, which may clear the set-user and set-group bits. The fsync
    // comes before the rename, so the name does not move to contents that are not yet on disk.
    bool good = fchmod(fd, mode) == 0 && WriteAll(fd, header, headerSize) && WriteAll(fd, data, dataSize) &&
                fsync(fd) == 0;
    // close stands on the left so that it runs even when an earlier step failed.
    good = close(fd) == 0 && good;
    if (good) good = rename(temp.c_str(), path.c_str()) == 0;
    if (!good) {
        unlink(temp.c_str());
        return Outcome::Failed;
    }
    SyncFolder(path);
    return Outcome::Saved;
}

// The cut comes last and removes the old tail: writing 600 bytes over 1000 leaves 400 stale ones
// until ftruncate.
bool WriteContents(int fd, const uint8_t *header, size_t headerSize, const uint8_t *data, size_t dataSize) {
    return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, header, headerSize) && WriteAll(fd, data, dataSize) &&
           ftruncate(fd, static_cast<off_t>(headerSize + dataSize)) == 0 && fsync(fd) == 0;
}

bool HoldsContents(int fd, const uint8_t *header, size_t headerSize, const uint8_t *data, size_t dataSize) {
    std::vector<uint8_t> back(headerSize + dataSize);
    struct stat info {};
    // The size is compared first, so a file with extra bytes at its end does not pass.
    if (fstat(fd, &info) != 0 || static_cast<size_t>(info.st_size) != back.size()) return false;
    if (!ReadAll(fd, back.data(), back.size(), 0)) return false;
    for (size_t i = 0; i < headerSize; i++)
        if (back[i] != header[i]) return false;
    for (size_t i = 0; i < dataSize; i++)
        if (back[headerSize + i] != data[i]) return false;
    return true;
}

bool SaveInPlace(const std::string &path, const struct stat &old, const uint8_t *header, size_t headerSize,
                 const uint8_t *data, size_t dataSize) {
    int fd = OpenRegularDescriptor(path, O_RDWR); // it may have been swapped for a FIFO since
    if (fd < 0) return false;
    // Sized from the caller's stat. If the file has shrunk since, ReadAll fails and the save stops
    // before anything is written.
    std::vector<uint8_t> before(static_cast<size_t>(old.st_size));
    if (!ReadAll(fd, before.data(), before.size(), 0)) {
        close(fd);
        return false;
    }
    // The copy aside holds the old contents while the file itself is half written.
    std::string copy = CacheCopyName(old);
    if (!copy.empty()) {
        int c = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool copied = c >= 0 && WriteAll(c, before.data(), before.size()) && fsync(c) == 0;
        if (c >= 0) copied = close(c) == 0 && copied;
        // An unfinished copy is removed and its name cleared, so the last step skips it. `before`
        // in memory still serves to put the old contents back.
        if (!copied) {
            unlink(copy.c_str());
            copy.clear();
        }
    }
    bool good = WriteContents(fd, header, headerSize, data, dataSize) &&
                HoldsContents(fd, header, headerSize, data, dataSize);
    // The old contents are written back only when the new ones failed. If that fails too, `intact`
    // is false and the cache copy stays.
    bool intact = good || WriteContents(fd, nullptr, 0, before.data(), before.size());
    close(fd);
    // Only a copy that is no longer the one good version goes.
    if (intact && !copy.empty()) unlink(copy.c_str());
    // Old contents put back successfully still count as a failed save.
    return good;
}

} // namespace

// "/d/game.atr" gives "/d/.game.atr.vantrel-save". Staying in the same folder keeps the rename
// within one file system.
std::string SaveTemporaryName(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + "." + name + ".vantrel-save";
}

bool SaveFileSafely(const std::string &requested, const uint8_t *header, size_t headerSize,
                    const uint8_t *data, size_t dataSize) {
    if (requested.empty()) return false;
    std::string path = ResolvedPath(requested); // save through a link to the file it names
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        // The mask can only be read by setting it, hence the second call. It is applied by hand
        // because fchmod ignores it: 0666 with a mask of 022 gives 0644.
        mode_t mask = umask(0);
        umask(mask);
        return ReplaceByRename(path, nullptr, 0666 & ~mask, header, headerSize, data, dataSize) ==
               Outcome::Saved;
    }
    // access lets root through on a read-only file, so the write bits are tested as well.
    if (!S_ISREG(info.st_mode) || access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) return false;
    // What a save cut short left: the file is written whole again now, in whichever way.
    RemoveTemporaryFile(path);
    std::string copy = CacheCopyName(info);
    if (!copy.empty()) unlink(copy.c_str());
    // A rename would give this name a new inode and leave the other links with the old contents.
    if (info.st_nlink > 1) return SaveInPlace(path, info, header, headerSize, data, dataSize);
    // The mask drops the file type bits, so 0100644 is passed on as 0644.
    switch (ReplaceByRename(path, &info, info.st_mode & 07777, header, headerSize, data, dataSize)) {
    case Outcome::Saved: return true;
    case Outcome::Failed: return false;
    case Outcome::WriteInPlace: break;
    }
    return SaveInPlace(path, info, header, headerSize, data, dataSize);
}

// Resolves links as the save does, otherwise it would look for the temporary file beside the link.
void RemoveSaveLeftovers(const std::string &requested) {
    RemoveTemporaryFile(ResolvedPath(requested));
}
