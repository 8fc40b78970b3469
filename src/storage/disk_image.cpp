/*
 * Keeps the disks of the two drives as byte buffers and mirrors their state in the menus.
 * ParseDiskImage works out a geometry without touching a drive, LoadDiskImage commits the result
 * to the per-drive arrays, and LoadDiskFile adds what only a file has: its name, write protection
 * and caption. Sector access goes through DriveSector, with SectorOffset and SectorLength giving
 * the layout, and WriteDisk saves the first DiskDataBytes bytes behind a header from
 * MakeAtrHeader. Drive numbers index the arrays directly, so callers must pass 1 or 2.
 */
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

#include "core/host_events.h"
#include "core/machine.h"
#include "storage/file_save.h"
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
constexpr uint8_t AtrMagic0 = 0x96, AtrMagic1 = 0x02;

int DriveMenuPosition(int d) {
    return MenuDrive1 + d - 1;
}

std::string FileTitle(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetLoadedCaption(int d, const std::string &title) {
    SetMenuCaptionFromFile(DriveMenuPosition(d), d == 1 ? "Drive 1 [%s]" : "Drive 2 [%s]", title.c_str());
}

// A file counts as read-only when this user may not write it or it carries no write permission at all
// (the second catches read-only files for a user who may write anything).
bool IsReadOnlyFile(const std::string &path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    return access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0;
}

// The sector data the drive's buffer must hold: the file's, and for single density at least 1040
// sectors, so that switching the drive to 1050 never reaches past the buffer.
size_t DriveBufferBytes(const DiskGeometry &g, size_t dataBytes) {
    // A 720-sector single-density image gets 1040 * 128 = 133120 bytes, while a 256-byte image
    // gets just the sectors it has. The larger of the two sizes wins below, so file bytes past the
    // last counted sector are kept too.
    size_t sectors = SectorDataBytes(g, g.SectorSize == 128 ? std::max(g.SectorCount, 1040) : g.SectorCount);
    return std::max(sectors, dataBytes);
}

} // namespace

void MakeAtrHeader(int d, uint8_t *header) {
    if (DiskHasHeader[d] && !DiskReshaped[d]) {
        std::memcpy(header, DiskHeader[d], AtrHeaderSize);
        return;
    }
    // After a reshape the old header is the starting point, so bytes 7 to 15 survive; the fields
    // below overwrite the rest.
    if (DiskHasHeader[d])
        std::memcpy(header, DiskHeader[d], AtrHeaderSize);
    else
        std::memset(header, 0, AtrHeaderSize);
    // Sizes are counted in 16-byte units: 92160 bytes make 5760 = 0x1680, stored as 0x80 in byte 2
    // and 0x16 in byte 3. The third size byte goes to byte 6, behind the sector size.
    size_t paragraphs = DiskDataBytes[d] / 16;
    header[0] = AtrMagic0;
    header[1] = AtrMagic1;
    header[2] = static_cast<uint8_t>(paragraphs & 0xFF);
    header[3] = static_cast<uint8_t>(paragraphs >> 8 & 0xFF);
    header[4] = static_cast<uint8_t>(DiskLayout[d].SectorSize & 0xFF);
    header[5] = static_cast<uint8_t>(DiskLayout[d].SectorSize >> 8);
    header[6] = static_cast<uint8_t>(paragraphs >> 16 & 0xFF);
}

namespace {} // namespace

bool IsAtrName(const std::string &path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    return tail == ".ATR" || tail == ".atr";
}

LoadResult LoadDiskImage(int d, const uint8_t *bytes, size_t size, bool atr) {
    DiskParse parse = ParseDiskImage(bytes, size, atr);
    if (!parse.Error.empty()) return LoadError(parse.Error);
    DiskHasHeader[d] = parse.DataOffset != 0;
    std::memset(DiskHeader[d], 0, AtrHeaderSize);
    std::memcpy(DiskHeader[d], bytes, parse.DataOffset);
    DiskLayout[d] = parse.Geometry;
    // Counts every byte after the header, even those past the size the header tells, so a save
    // writes them back as well.
    DiskDataBytes[d] = size - parse.DataOffset;
    DiskReshaped[d] = 0;
    DriveConfigPending[d] = 0;
    // Sectors the file does not reach read as zero rather than as whatever the drive held before.
    std::vector<uint8_t> image(bytes + parse.DataOffset, bytes + size);
    image.resize(DriveBufferBytes(parse.Geometry, image.size()), 0);
    DiskImage[d] = std::move(image);
    // The limit fits both forms of a 720-sector disk, 92160 bytes raw and 92176 with a header; a
    // larger single-density image, such as 133120 bytes, makes the drive a 1050. 256-byte images
    // leave it an 810.
    DriveIs1050[d] = parse.Geometry.SectorSize == 128 && size > static_cast<size_t>(AtrFileSize810);
    DriveModified[d] = 0;
    DriveOn[d] = 1;
    PostMenuEnable(DriveMenus[d].Remove, true);
    PostMenuEnable(DriveMenus[d].SaveAs, true);
    PostMenuEnable(DriveMenus[d].Save, true);
    PostMenuEnable(DriveMenus[d].WriteProtect, true);
    PostMenuCheck(DriveMenus[d].Type1050, DriveIs1050[d]);
    PostMenuCheck(DriveMenus[d].Type810, !DriveIs1050[d]);
    if (d == 1) {
        PostMenuEnable(IdImportFile, true);
        PostMenuEnable(IdExportFile, true);
    }
    return LoadOk();
}

LoadResult LoadDiskFile(int d, const std::string &path) {
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) return LoadError("File could not be opened/read.");
    if (size == 0 || static_cast<unsigned long long>(size) > MaxDiskFileSize) {
        std::fclose(file);
        return LoadError("Disk image is too large.");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size()) return LoadError("File could not be opened/read.");
    LoadResult result = LoadDiskImage(d, bytes.data(), got, IsAtrName(path));
    if (!result.Ok) return result;
    // The name changes only after the image was accepted; otherwise a later WriteDisk would save
    // the old disk over the refused file.
    DiskFileName[d] = path;
    RemoveSaveLeftovers(path);
    DriveWriteProtect[d] = IsReadOnlyFile(path);
    PostMenuCheck(DriveMenus[d].WriteProtect, DriveWriteProtect[d]);
    ShowDriveCaption(d);
    return result;
}

// Switches the drive off but leaves DiskImage and DiskFileName filled, so code that asks whether a
// disk is present has to look at DriveOn first, as ShowDriveMenus does.
void EjectDisk(int d) {
    DriveOn[d] = 0;
    DriveWriteProtect[d] = 0;
    PostMenuEnable(DriveMenus[d].Remove, false);
    PostMenuEnable(DriveMenus[d].SaveAs, false);
    PostMenuEnable(DriveMenus[d].Save, false);
    PostMenuEnable(DriveMenus[d].WriteProtect, false);
    PostMenuCheck(DriveMenus[d].Type810, true);
    PostMenuCheck(DriveMenus[d].Type1050, false);
    PostMenuCheck(DriveMenus[d].WriteProtect, false);
    if (d == 1) {
        PostMenuEnable(IdImportFile, false);
        PostMenuEnable(IdExportFile, false);
    }
    SetMenuCaption(DriveMenuPosition(d), d == 1 ? "Drive 1 [-]" : "Drive 2 [-]");
    DriveModified[d] = 0;
}

void ShowDriveMenus(int d) {
    const bool present = DriveOn[d] && (!DiskFileName[d].empty() || !DiskImage[d].empty());
    for (int id :
         {DriveMenus[d].Remove, DriveMenus[d].SaveAs, DriveMenus[d].Save, DriveMenus[d].WriteProtect})
        PostMenuEnable(id, present);
    for (int id : {DriveMenus[d].Insert, DriveMenus[d].Type810, DriveMenus[d].Type1050})
        PostMenuEnable(id, !Is5200());
    PostMenuCheck(DriveMenus[d].Type810, !DriveIs1050[d]);
    PostMenuCheck(DriveMenus[d].Type1050, DriveIs1050[d]);
    PostMenuCheck(DriveMenus[d].WriteProtect, DriveWriteProtect[d]);
    if (d == 1) {
        PostMenuEnable(IdImportFile, present);
        PostMenuEnable(IdExportFile, present);
    }
    if (!present)
        SetMenuCaption(DriveMenuPosition(d), d == 1 ? "Drive 1 [-]" : "Drive 2 [-]");
    else if (DiskFileName[d].empty())
        SetLoadedCaption(d, "state");
    else
        ShowDriveCaption(d);
}

LoadResult WriteDisk(int d) {
    uint8_t header[AtrHeaderSize];
    MakeAtrHeader(d, header);
    // The present file name decides the format, not the way the image was loaded: under a name
    // that is not ATR the header length is 0 and just the sector data is written.
    bool atr = IsAtrName(DiskFileName[d]);
    if (!SaveFileSafely(DiskFileName[d], header, atr ? AtrHeaderSize : 0, DiskImage[d].data(),
                        DiskDataBytes[d]))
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
    // Choosing a type also switches the drive on, even without a disk. The image stays as it is;
    // for single density just the highest sector answered moves, to at least 720 or 1040.
    DriveOn[d] = 1;
    PostMenuCheck(DriveMenus[d].Type810, !is1050);
    PostMenuCheck(DriveMenus[d].Type1050, is1050);
}

void ToggleWriteProtect(int d) {
    DriveWriteProtect[d] = !DriveWriteProtect[d];
    PostMenuCheck(DriveMenus[d].WriteProtect, DriveWriteProtect[d]);
}

void ToggleAutoBoot() {
    AutoBoot = !AutoBoot;
    PostMenuCheck(IdAutoBoot, AutoBoot);
}

void MarkDriveCaption(int d, bool on) {
    int position = DriveMenuPosition(d);
    // Edits the caption held in PostedTopCaptions, so the file title need not be known: "Drive 1
    // [GAME.ATR]" becomes "Drive 1 [GAME.ATR*]". A second call with the same value finds the mark
    // already there or already gone and leaves the text alone.
    std::string caption = PostedTopCaptions[position];
    if (caption.empty()) caption = d == 1 ? "Drive 1 [-]" : "Drive 2 [-]";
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
    SetMenuCaption(DriveMenuPosition(1), "Drive 1 [-]");
    SetMenuCaption(DriveMenuPosition(2), "Drive 2 [-]");
    for (int d = 1; d <= 2; d++) {
        const DriveMenuIds &ids = DriveMenus[d];
        PostMenuCheck(ids.Type810, true);
        PostMenuCheck(ids.Type1050, false);
        PostMenuCheck(ids.WriteProtect, false);
        for (int id : {ids.Remove, ids.SaveAs, ids.Save, ids.WriteProtect})
            PostMenuEnable(id, false);
        for (int id : {ids.Insert, ids.Type810, ids.Type1050})
            PostMenuEnable(id, !Is5200());
    }
    PostMenuEnable(IdImportFile, false);
    PostMenuEnable(IdExportFile, false);
}

void ResetDiskState() {
    for (int d = 1; d <= 2; d++) {
        DriveOn[d] = d == 2;
        DriveIs1050[d] = 0;
        DriveWriteProtect[d] = 0;
        DriveModified[d] = 0;
        SetSingleDensityImage(d, nullptr, 0);
        DriveConfigured[d] = DiskGeometry{};
    }
}

DiskParse ParseDiskImage(const uint8_t *bytes, size_t size, bool atr) {
    DiskParse parse;
    DiskGeometry &g = parse.Geometry;
    if (size == 0) {
        parse.Error = "Disk image is too large.";
        return parse;
    }
    size_t data = size;
    if (atr) {
        if (size < AtrHeaderSize || bytes[0] != AtrMagic0 || bytes[1] != AtrMagic1) {
            parse.Error = "ATR file header not found, or sector size is not 0x80 bytes.";
            return parse;
        }
        g.SectorSize = bytes[4] | bytes[5] << 8;
        if (g.SectorSize != 128 && g.SectorSize != 256) {
            char text[120];
            std::snprintf(text, sizeof text, "The ATR image has %d-byte sectors; the drives read 128 or 256.",
                          g.SectorSize);
            parse.Error = text;
            return parse;
        }
        parse.DataOffset = AtrHeaderSize;
        data = size - AtrHeaderSize;
        // The header's size (byte 7 on may hold a checksum); a file cut short of it has lost sectors.
        size_t told = size_t(bytes[2] | bytes[3] << 8 | bytes[6] << 16) * 16;
        // One sector of shortfall is tolerated: with 128-byte sectors, a header telling 92160
        // bytes passes with 92032 bytes of data and fails with 92031.
        if (told > data + static_cast<size_t>(g.SectorSize)) {
            parse.Error = "The disk image is shorter than its ATR header says.";
            return parse;
        }
        // A zero size field means the file length decides. Otherwise bytes beyond the told size do
        // not count as sectors.
        if (told != 0) data = std::min(data, told);
    } else if (size == 183936 || size == 184320) {
        // A raw file cannot tell its sector size, so just these two lengths are taken as 256-byte
        // disks: 3 * 128 + 717 * 256 = 183936 packed and 720 * 256 = 184320 padded.
        g.SectorSize = 256;
    }
    size_t sectors;
    if (g.SectorSize == 128) {
        sectors = (data + 127) / 128;
    } else {
        // Three packed boot sectors leave 128 bytes over a multiple of 256; the padded layout none.
        g.FullBootSectors = data % 256 == 0;
        // For 183936 bytes the packed branch gives 3 + 183552 / 256 = 720 sectors. A packed file
        // of up to 384 bytes holds boot sectors alone, and a partial last sector counts as a whole
        // one.
        if (g.FullBootSectors)
            sectors = data / 256;
        else
            sectors = data <= 384 ? (data + 127) / 128 : 3 + (data - 384 + 255) / 256;
    }
    // Clamped to one above the limit before the cast, so a huge size cannot overflow the int and
    // is still refused below.
    g.SectorCount = static_cast<int>(std::min(sectors, size_t(MaxDiskSectors) + 1));
    if (g.SectorCount > MaxDiskSectors) parse.Error = "Disk image is too large.";
    return parse;
}

size_t SectorOffset(const DiskGeometry &g, int sector) {
    // The sector must be at least 1, since 0 would wrap around to a huge offset. Sector 4 starts
    // at 384 when the boot sectors are packed and at 768 when they are padded.
    size_t s = static_cast<size_t>(sector - 1);
    if (g.SectorSize == 128 || g.FullBootSectors) return s * static_cast<size_t>(g.SectorSize);
    return sector <= 3 ? s * 128 : 384 + (s - 3) * 256;
}

int SectorLength(const DiskGeometry &g, int sector) {
    // In a padded image the second half of each boot slot exists in the file but is not part of
    // the sector.
    return sector <= 3 ? 128 : g.SectorSize;
}

size_t SectorDataBytes(const DiskGeometry &g, int count) {
    return count <= 0 ? 0 : SectorOffset(g, count) + static_cast<size_t>(SectorLength(g, count));
}

int DriveHighestSector(int d) {
    const DiskGeometry &g = DiskLayout[d];
    if (g.SectorSize != 128) return g.SectorCount;
    return std::max(g.SectorCount, DriveIs1050[d] ? 1040 : 720);
}

uint8_t *DriveSector(int d, int sector) {
    if (sector < 1 || sector > DriveHighestSector(d)) return nullptr;
    size_t offset = SectorOffset(DiskLayout[d], sector);
    size_t end = offset + static_cast<size_t>(SectorLength(DiskLayout[d], sector));
    // Growing the buffer may move it, so a pointer from an earlier call must not be kept across
    // this one.
    if (end > DiskImage[d].size()) DiskImage[d].resize(end, 0);
    return DiskImage[d].data() + offset;
}

void SetSingleDensityImage(int d, const uint8_t *bytes, size_t count) {
    DiskLayout[d] = DiskGeometry{128, static_cast<int>((count + 127) / 128), false};
    DiskImage[d].assign(DriveBufferBytes(DiskLayout[d], count), 0);
    // With a count of 0 the source may be nullptr, as in ResetDiskState, so the copy is skipped.
    if (count) std::memcpy(DiskImage[d].data(), bytes, count);
    DiskDataBytes[d] = count;
    DiskHasHeader[d] = 0;
    DiskReshaped[d] = 0;
    DriveConfigPending[d] = 0;
    std::memset(DiskHeader[d], 0, AtrHeaderSize);
}

void FormatDriveImage(int d, const DiskGeometry &geometry) {
    // Compared before the layout is replaced. The flag is set but not cleared here, so a second
    // format with the same geometry still leaves the header to be rewritten.
    if (!(geometry == DiskLayout[d])) DiskReshaped[d] = 1;
    DiskLayout[d] = geometry;
    size_t bytes = SectorDataBytes(geometry, geometry.SectorCount);
    DiskImage[d].assign(DriveBufferBytes(geometry, bytes), 0);
    DiskDataBytes[d] = bytes;
}
