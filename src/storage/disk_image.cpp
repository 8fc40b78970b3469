#include "storage/disk_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/machine.h"
#include "host/menus.h"
#include "host/window.h"
#include "storage/regular_file.h"
#include "storage/roms.h"

namespace {

struct DriveMenuIds {
    int Insert, Remove, SaveAs, Save, Type810, Type1050, WriteProtect;
};
constexpr DriveMenuIds DriveMenus[3] = {
    {0, 0, 0, 0, 0, 0, 0},
    {IdD1Insert, IdD1Remove, IdD1SaveAs, IdD1Save, IdD1Type810, IdD1Type1050, IdD1WriteProtect},
    {IdD2Insert, IdD2Remove, IdD2SaveAs, IdD2Save, IdD2Type810, IdD2Type1050, IdD2WriteProtect},
};
constexpr int AtrFileSize810 = DiskImageSize810 + AtrHeaderSize; // 92176

int DriveMenuPosition(int d) {
    return d + 3;
}

std::string FileTitle(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetLoadedCaption(int d, const std::string &title) {
    SetMenuCaptionFromFile(DriveMenuPosition(d), d == 1 ? "Drive: 1 [%s]" : "Drive: 2 [%s]", title.c_str());
}

// A file counts as read-only when this user may not write it or it carries no write permission at all
// (the second catches read-only files for a user who may write anything).
bool IsReadOnlyFile(const std::string &path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    return access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0;
}

bool WriteAll(int fd, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the whole file beside the old one and renames it over it only once it is complete and on the
// disk, so a failed save never leaves a damaged image behind.
bool WriteImageFile(const std::string &requested, const uint8_t *header, size_t headerSize,
                    const uint8_t *data, size_t dataSize) {
    if (requested.empty()) return false;
    std::string path = requested;
    mode_t mode = 0666;
    struct stat info {};
    if (stat(requested.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || IsReadOnlyFile(requested)) return false;
        char *real = realpath(requested.c_str(), nullptr); // save through a link to the file it names
        if (real) {
            path = real;
            std::free(real);
        }
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    bool good = fchmod(fd, mode) == 0 && WriteAll(fd, header, headerSize) && WriteAll(fd, data, dataSize) &&
                fsync(fd) == 0;
    good = close(fd) == 0 && good;
    if (good) good = rename(name.data(), path.c_str()) == 0;
    if (!good) unlink(name.data());
    return good;
}

} // namespace

bool IsAtrName(const std::string &path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    return tail == ".ATR" || tail == ".atr";
}

LoadResult LoadDiskImage(int d, const uint8_t *bytes, size_t size, bool atr) {
    if (size == 0 || size > static_cast<size_t>(MaxDiskFileSize))
        return LoadError("Disk image is too large.");
    if (atr && (size < static_cast<size_t>(AtrHeaderSize) || bytes[0] != 0x96 || bytes[1] != 0x02 ||
                bytes[4] != 0x80))
        return LoadError("ATR file header not found, or sector size is not 0x80 bytes.");
    size_t offset = atr ? AtrHeaderSize : 0;
    size_t data = std::min(size - offset, static_cast<size_t>(DiskImageSize));
    // Sectors the file does not reach read as zero rather than as whatever the drive held before.
    std::memmove(DiskImage[d], bytes + offset, data);
    std::memset(DiskImage[d] + data, 0, DiskImageSize - data);
    DriveIs1050[d] = size > static_cast<size_t>(AtrFileSize810);
    DriveModified[d] = 0;
    DriveOn[d] = 1;
    EnableMenu(DriveMenus[d].Remove, true);
    EnableMenu(DriveMenus[d].SaveAs, true);
    EnableMenu(DriveMenus[d].Save, true);
    EnableMenu(DriveMenus[d].WriteProtect, true);
    CheckMenu(DriveMenus[d].Type1050, DriveIs1050[d]);
    CheckMenu(DriveMenus[d].Type810, !DriveIs1050[d]);
    if (d == 1) {
        EnableMenu(IdImportFile, true);
        EnableMenu(IdExportFile, true);
    }
    return LoadOk();
}

LoadResult LoadDiskFile(int d, const std::string &path) {
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) return LoadError("File could not be opened/read.");
    if (size == 0 || size > MaxDiskFileSize) {
        std::fclose(file);
        return LoadError("Disk image is too large.");
    }
    size_t got = std::fread(LoadBuffer, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    if (got != static_cast<size_t>(size)) return LoadError("File could not be opened/read.");
    LoadResult result = LoadDiskImage(d, LoadBuffer, got, IsAtrName(path));
    if (!result.Ok) return result;
    DiskFileName[d] = path;
    DriveWriteProtect[d] = IsReadOnlyFile(path);
    CheckMenu(DriveMenus[d].WriteProtect, DriveWriteProtect[d]);
    ShowDriveCaption(d);
    return result;
}

void EjectDisk(int d) {
    DriveOn[d] = 0;
    DriveWriteProtect[d] = 0;
    EnableMenu(DriveMenus[d].Remove, false);
    EnableMenu(DriveMenus[d].SaveAs, false);
    EnableMenu(DriveMenus[d].Save, false);
    EnableMenu(DriveMenus[d].WriteProtect, false);
    CheckMenu(DriveMenus[d].Type810, true);
    CheckMenu(DriveMenus[d].Type1050, false);
    CheckMenu(DriveMenus[d].WriteProtect, false);
    if (d == 1) {
        EnableMenu(IdImportFile, false);
        EnableMenu(IdExportFile, false);
    }
    SetMenuCaption(DriveMenuPosition(d), d == 1 ? "Drive 1: [-]" : "Drive 2: [-]");
    DriveModified[d] = 0;
}

LoadResult WriteDisk(int d) {
    uint8_t header[AtrHeaderSize] = {0x96, 0x02};
    size_t bytes = static_cast<size_t>(DriveImageBytes(d));
    size_t paragraphs = bytes / 16;
    header[2] = static_cast<uint8_t>(paragraphs & 0xFF);
    header[3] = static_cast<uint8_t>(paragraphs >> 8);
    header[4] = 0x80;
    bool atr = IsAtrName(DiskFileName[d]);
    if (!WriteImageFile(DiskFileName[d], header, atr ? AtrHeaderSize : 0, DiskImage[d], bytes))
        return LoadError("File could not be saved/written.");
    DriveModified[d] = 0;
    MarkDriveCaption(d, false);
    return LoadOk();
}

void ShowDriveCaption(int d) {
    SetLoadedCaption(d, FileTitle(DiskFileName[d]));
    if (DriveModified[d]) MarkDriveCaption(d, true);
}

void SelectDriveType(int d, bool is1050) {
    DriveIs1050[d] = is1050;
    DriveOn[d] = 1;
    CheckMenu(DriveMenus[d].Type810, !is1050);
    CheckMenu(DriveMenus[d].Type1050, is1050);
}

void ToggleWriteProtect(int d) {
    DriveWriteProtect[d] = !DriveWriteProtect[d];
    CheckMenu(DriveMenus[d].WriteProtect, DriveWriteProtect[d]);
}

void ToggleAutoBoot() {
    AutoBoot = !AutoBoot;
    CheckMenu(IdAutoBoot, AutoBoot);
}

void MarkDriveCaption(int d, bool on) {
    int position = DriveMenuPosition(d);
    std::string caption =
        PlatformWindow.TopMenuCaption ? PlatformWindow.TopMenuCaption(position) : std::string();
    size_t close = caption.find(']');
    if (on) {
        if (close == std::string::npos)
            caption += "*]";
        else if (close == 0 || caption[close - 1] != '*')
            caption.insert(close, "*");
    } else if (close != std::string::npos && close > 0 && caption[close - 1] == '*') {
        caption.erase(close - 1, 1);
    }
    SetMenuCaption(position, caption.c_str());
}

void SetDriveModified(int d) {
    if (!DriveModified[d]) MarkDriveCaption(d, true);
    DriveModified[d] = 1;
}

void ResetDrives() {
    ResetDiskState();
    SetMenuCaption(DriveMenuPosition(1), "Drive 1: [-]");
    SetMenuCaption(DriveMenuPosition(2), "Drive 2: [-]");
    for (int d = 1; d <= 2; d++) {
        const DriveMenuIds &ids = DriveMenus[d];
        CheckMenu(ids.Type810, true);
        CheckMenu(ids.Type1050, false);
        CheckMenu(ids.WriteProtect, false);
        for (int id : {ids.Remove, ids.SaveAs, ids.Save, ids.WriteProtect})
            EnableMenu(id, false);
        for (int id : {ids.Insert, ids.Type810, ids.Type1050})
            EnableMenu(id, !Is5200());
    }
    EnableMenu(IdImportFile, false);
    EnableMenu(IdExportFile, false);
}

void ResetDiskState() {
    for (int d = 1; d <= 2; d++) {
        DriveOn[d] = d == 2;
        DriveIs1050[d] = 0;
        DriveWriteProtect[d] = 0;
        DriveModified[d] = 0;
        std::memset(DiskImage[d], 0, DiskImageSize);
    }
}
