/*
 * Reads and changes DOS 2 files inside a disk image held in memory. Files are found through
 * 16-byte directory entries, read by WalkChain and written by WriteDosEntry; writing and deleting
 * have to keep the bitmaps, the free counts and the sector links in step. Entry numbers from
 * FindDosEntries are what the read, delete, rename and lock functions expect, and these do not
 * check them again. DosFilesToExport and ImportDosFilePath apply all this to drive 1 and pick the
 * layout from the drive's type.
 */
#include "storage/dos_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "storage/disk_image.h"
#include "storage/file_save.h"
#include "storage/regular_file.h"

namespace {

constexpr int DirectoryOffset = (DirectorySector - 1) * SectorSize; // 46080
constexpr int HighestLinkedSector = 1023;                           // ten bits of link

uint8_t *SectorAt(uint8_t *image, int sector) {
    return image + (sector - 1) * SectorSize;
}
const uint8_t *SectorAt(const uint8_t *image, int sector) {
    return image + (sector - 1) * SectorSize;
}
int Word(const uint8_t *p) {
    return p[0] | p[1] << 8;
}
void PutWord(uint8_t *p, int value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// In use, not deleted, not open for writing; the enhanced layout's $03 entries too, locked or not.
bool EntryQualifies(uint8_t flags, const DosLayout &layout) {
    // The mask 0xC1 drops the lock bit 0x20, so $42 and $62 both pass, while $43 and $80 fail.
    // Likewise 0xDF lets $23 pass as $03.
    return (flags & 0xC1) == 0x40 || (layout.Enhanced && (flags & 0xDF) == 0x03);
}

// The bytes of the chain from `first`; the number of sectors walked. A looping chain ends once it is
// longer than `count`.
int WalkChain(const uint8_t *image, const DosLayout &layout, int first, int count,
              std::vector<uint8_t> &data) {
    int walked = 0;
    // Walking may go one sector past `count`, so a chain that is too long returns count + 1 and
    // fails the callers' comparison: a short loop with a count of 3 ends at 4. A link beyond the
    // layout returns -1, which equals no count.
    for (int sector = first; sector != 0 && walked <= count;) {
        if (sector > layout.HighestSector) return -1;
        const uint8_t *bytes = SectorAt(image, sector);
        data.insert(data.end(), bytes, bytes + (bytes[127] & 0x7F));
        walked++;
        // Stopping at the byte limit can leave `walked` below the count; the callers then refuse
        // the file rather than take it cut short.
        if (static_cast<int>(data.size()) >= layout.ExportByteLimit) break;
        // The upper six bits of byte 125 hold the entry number, so just two bits join the link.
        sector = (bytes[125] & 0x03) << 8 | bytes[126];
    }
    return walked;
}

uint8_t *EntryAt(uint8_t *image, int entry) {
    return image + DirectoryOffset + 16 * entry;
}
const uint8_t *EntryAt(const uint8_t *image, int entry) {
    return image + DirectoryOffset + 16 * entry;
}

// Writes the data into free sectors and a free entry under the 11 name characters; an empty file takes
// one sector holding no bytes. On a refusal the image is unchanged.
DosImportResult WriteDosEntry(uint8_t *image, const DosLayout &layout, const uint8_t name[11],
                              const uint8_t *data, size_t size) {
    if (size > static_cast<size_t>(layout.ImportByteLimit)) return DosImportResult::TooLarge;
    int needed = static_cast<int>(size / DosDataBytes + (size % DosDataBytes ? 1 : 0));
    if (needed == 0) needed = 1;

    uint8_t *vtoc = SectorAt(image, VtocSector);
    uint8_t *vtoc2 = SectorAt(image, Vtoc2Sector);
    // Sectors are taken in copies of the bitmaps. The image is first written once both enough
    // sectors and a directory entry are found, which is why a refusal leaves no trace.
    uint8_t bitmap[90], bitmap2[38] = {};
    std::memcpy(bitmap, vtoc + 10, sizeof bitmap);
    // (A single-density image need not reach the second VTOC.)
    if (layout.Enhanced) std::memcpy(bitmap2, vtoc2 + 84, sizeof bitmap2);

    std::vector<int> taken;
    int freeFound = 0;
    auto consider = [&](uint8_t *map, int index, int sector) {
        // A set bit means free, highest bit first: sector 10 is bit 0x20 of byte 1.
        uint8_t bit = static_cast<uint8_t>(0x80 >> (index & 7));
        // Sector 0 does not exist, and the boot sectors, the VTOC and the directory are never data,
        // whatever a damaged bitmap says.
        if (!(map[index >> 3] & bit) || sector <= 3 || (sector >= VtocSector && sector <= VtocSector + 8))
            return;
        // Counting goes on after enough sectors are taken, because the single-density free count
        // below is made from this total.
        freeFound++;
        if (static_cast<int>(taken.size()) < needed) {
            taken.push_back(sector);
            map[index >> 3] &= static_cast<uint8_t>(~bit);
        }
    };
    for (int s = 0; s < 720; s++)
        consider(bitmap, s, s);
    if (layout.Enhanced) {
        // Sectors 720 to 1023 are 304 bits, exactly the 38 bytes of bitmap2; higher ones could not
        // be linked to.
        for (int s = 720; s <= HighestLinkedSector; s++)
            consider(bitmap2, s - 720, s);
    }
    if (static_cast<int>(taken.size()) < needed) return DosImportResult::DiskFull;

    int entryNumber = -1;
    for (int i = 0; i < DirectoryEntries; i++) {
        uint8_t flags = image[DirectoryOffset + 16 * i];
        if (flags == 0x00 || flags == 0x80) {
            entryNumber = i;
            break;
        }
    }
    if (entryNumber < 0) return DosImportResult::DirectoryFull;

    int takenLow = 0, takenHigh = 0;
    for (int s : taken)
        (s < 720 ? takenLow : takenHigh)++;
    std::memcpy(vtoc + 10, bitmap, sizeof bitmap);
    if (layout.Enhanced) {
        std::memcpy(vtoc2 + 84, bitmap2, sizeof bitmap2);
        // The second VTOC repeats the main map from sector 48 on (84 bytes from map byte 6), so
        // this has to follow the write of the main map.
        std::memcpy(vtoc2, vtoc + 16, 84);
    }

    uint8_t *entry = EntryAt(image, entryNumber);
    // A file that reaches past sector 719 gets $03, which EntryQualifies accepts in the enhanced
    // layout alone.
    entry[0] = layout.Enhanced && takenHigh > 0 ? 0x03 : 0x42;
    PutWord(entry + 1, needed);
    PutWord(entry + 3, taken[0]);
    std::memcpy(entry + 5, name, 11);

    for (int k = 0; k < needed; k++) {
        uint8_t *sector = SectorAt(image, taken[k]);
        size_t start = static_cast<size_t>(k) * DosDataBytes;
        size_t bytes = std::min<size_t>(DosDataBytes, size - start);
        int next = k + 1 < needed ? taken[k + 1] : 0;
        std::memset(sector, 0, DosDataBytes);
        if (bytes) std::memcpy(sector, data + start, bytes);
        // With entry 5 and next sector 721 (0x2D1), byte 125 becomes 0x14 | 0x02 = 0x16 and byte
        // 126 becomes 0xD1. The last sector has link 0, which ends WalkChain.
        sector[125] = static_cast<uint8_t>(entryNumber << 2 | (next >> 8 & 0x03));
        sector[126] = static_cast<uint8_t>(next & 0xFF);
        sector[127] = static_cast<uint8_t>(bytes);
    }

    if (layout.Enhanced) {
        // Each enhanced count changes by what was taken from its half, whereas single density
        // stores a fresh count from the bitmap, which replaces whatever stood there.
        PutWord(vtoc + 3, Word(vtoc + 3) - takenLow);
        PutWord(vtoc2 + 122, Word(vtoc2 + 122) - takenHigh);
    } else {
        PutWord(vtoc + 3, freeFound - needed);
    }
    return DosImportResult::Done;
}

// The name a host folder can take as it stands: no path separator, no control bytes, never "." or "..".
std::string HostNameOf(const uint8_t *entry) {
    std::string name;
    for (int i = 5; i < 16; i++) {
        // The dot comes in front of the extension even when that is blank: README gives "README.",
        // and an all-blank name gives ".", which turns into "_" below.
        if (i == 13) name += '.';
        char c = static_cast<char>(entry[i]);
        if (c == ' ') continue;
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '/' || c == '\\') c = '_';
        name += c;
    }
    if (name.find_first_not_of('.') == std::string::npos) name.assign(name.size(), '_');
    return name;
}

// The DOS name and extension positions filled from a host title.
void DosNameOf(const std::string &title, uint8_t out[11]) {
    std::memset(out, ' ', 11);
    int position = 0;
    for (char c : title) {
        if (position >= 11) break;
        if (c == '.') {
            // "longname12.txt" becomes LONGNAMETXT: the dot moves back to position 8 and the
            // extension overwrites the surplus letters. Without a dot, letters past the eighth run
            // on into the extension.
            position = 8;
            continue;
        }
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out[position++] = static_cast<uint8_t>(c);
    }
}

std::string FileTitle(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const DosLayout &CurrentLayout() {
    return DriveIs1050[1] ? Dos1050 : Dos810;
}

// DOS 2 knows single and enhanced density only; its sector links cannot describe a 256-byte disk.
bool DensityRefused() {
    return DriveIsDoubleDensity(1);
}
constexpr const char *DensityMessage =
    "DOS 2 files can be imported and exported only on single- and enhanced-density disks.";

} // namespace

std::vector<DosFile> CollectDosFiles(const uint8_t *image, const DosLayout &layout) {
    std::vector<DosFile> files;
    for (int i = 0; i < DirectoryEntries; i++) {
        const uint8_t *entry = image + DirectoryOffset + 16 * i;
        if (!EntryQualifies(entry[0], layout)) continue;
        int count = Word(entry + 1), first = Word(entry + 3);
        if (count > layout.HighestSector || first > layout.HighestSector) continue;

        DosFile file{i, HostNameOf(entry), {}};
        const int walked = WalkChain(image, layout, first, count, file.Data);
        if (walked != count || walked > layout.ExportSectorLimit) continue;
        files.push_back(std::move(file));
    }
    return files;
}

DosImportResult ImportDosData(uint8_t *image, const DosLayout &layout, const std::string &title,
                              const uint8_t *data, size_t size) {
    // An empty file would need an entry without a sector; it is refused like a file that does not fit.
    if (size == 0 || size > static_cast<size_t>(layout.ImportByteLimit)) return DosImportResult::TooLarge;
    uint8_t name[11];
    DosNameOf(title, name);
    return WriteDosEntry(image, layout, name, data, size);
}

std::vector<DosEntry> FindDosEntries(const uint8_t *image, const DosLayout &layout, const AtariName pattern) {
    std::vector<DosEntry> found;
    for (int i = 0; i < DirectoryEntries; i++) {
        const uint8_t *entry = EntryAt(image, i);
        if (!EntryQualifies(entry[0], layout)) continue;
        DosEntry e{i, {}, Word(entry + 1), (entry[0] & 0x20) != 0};
        std::memcpy(e.Name, entry + 5, AtariNameLength);
        if (AtariNameMatches(pattern, e.Name)) found.push_back(e);
    }
    return found;
}

bool ReadDosFile(const uint8_t *image, const DosLayout &layout, int entry, std::vector<uint8_t> &data) {
    data.clear();
    const uint8_t *e = EntryAt(image, entry);
    const int count = Word(e + 1), first = Word(e + 3);
    if (count > layout.HighestSector || first > layout.HighestSector) return false;
    // On false `data` may already hold part of the chain, so the caller must not use it.
    return WalkChain(image, layout, first, count, data) == count;
}

void DeleteDosFile(uint8_t *image, const DosLayout &layout, int entry) {
    uint8_t *e = EntryAt(image, entry);
    uint8_t *vtoc = SectorAt(image, VtocSector);
    uint8_t *vtoc2 = SectorAt(image, Vtoc2Sector);
    const int count = Word(e + 1);
    int freedLow = 0, freedHigh = 0, walked = 0;
    // Both the stored count and the layout bound the walk, so a looping or broken chain ends as
    // well.
    for (int sector = Word(e + 3); sector != 0 && sector <= layout.HighestSector && walked < count;
         walked++) {
        const int next = (SectorAt(image, sector)[125] & 0x03) << 8 | SectorAt(image, sector)[126];
        // Only a sector of this file that the map holds as taken is given back, once.
        if (sector < 720) {
            uint8_t &byte = vtoc[10 + sector / 8];
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (sector % 8));
            // A bit already set is not counted again, which keeps the free count in step with the
            // map.
            if (!(byte & bit)) byte |= bit, freedLow++;
        } else if (layout.Enhanced && sector <= HighestLinkedSector) {
            uint8_t &byte = vtoc2[84 + (sector - 720) / 8];
            const uint8_t bit = static_cast<uint8_t>(0x80 >> ((sector - 720) % 8));
            if (!(byte & bit)) byte |= bit, freedHigh++;
        }
        sector = next;
    }
    PutWord(vtoc + 3, Word(vtoc + 3) + freedLow);
    if (layout.Enhanced) {
        PutWord(vtoc2 + 122, Word(vtoc2 + 122) + freedHigh);
        std::memcpy(vtoc2, vtoc + 16, 84);
    }
    e[0] = 0x80;
}

DosImportResult WriteDosFile(uint8_t *image, const DosLayout &layout, const AtariName name,
                             const uint8_t *data, size_t size) {
    // (Longer files would not read back: the chain walk stops at the export limit.)
    if (size > static_cast<size_t>(layout.ExportByteLimit)) return DosImportResult::TooLarge;
    // Worked on a copy, so that a file that does not fit leaves the old one in place.
    const int bytes = layout.Enhanced ? DiskImageSize : DiskImageSize810;
    // Copied at the size the layout has, then zero-filled to 1040 sectors so that the second
    // VTOC's address lies within the buffer in single density too.
    std::vector<uint8_t> copy(image, image + bytes);
    copy.resize(DiskImageSize);
    // Deleting first hands the old file's sectors and entry to the new one, so a replacement can
    // succeed on a full disk.
    for (const DosEntry &old : FindDosEntries(copy.data(), layout, name))
        DeleteDosFile(copy.data(), layout, old.Entry);
    const DosImportResult result =
        WriteDosEntry(copy.data(), layout, reinterpret_cast<const uint8_t *>(name), data, size);
    // Only the layout's own bytes go back, because `image` may end there.
    if (result == DosImportResult::Done) std::memcpy(image, copy.data(), bytes);
    return result;
}

void RenameDosFile(uint8_t *image, int entry, const AtariName name) {
    // Neither the lock bit nor an existing file of that name is looked at; that is left to the
    // caller.
    std::memcpy(EntryAt(image, entry) + 5, name, AtariNameLength);
}

void LockDosFile(uint8_t *image, int entry, bool locked) {
    uint8_t &flags = EntryAt(image, entry)[0];
    flags = static_cast<uint8_t>(locked ? flags | 0x20 : flags & ~0x20);
}

int DosFreeSectors(const uint8_t *image, const DosLayout &layout) {
    // Takes the stored counts, not the bitmaps, so the result is right only while writes and
    // deletes keep the two in step.
    int free = Word(SectorAt(image, VtocSector) + 3);
    if (layout.Enhanced) free += Word(SectorAt(image, Vtoc2Sector) + 122);
    return free;
}

LoadResult DosFilesToExport(std::vector<DosFile> &files) {
    if (DensityRefused()) return LoadError(DensityMessage);
    // Either layout can be read here: a single-density buffer has at least 1040 sectors, whatever
    // the file held.
    files = CollectDosFiles(DiskImage[1].data(), CurrentLayout());
    if (files.empty()) return LoadError("No suitable DOS files to export.");
    return LoadOk();
}

LoadResult ImportDosFilePath(const std::string &path) {
    if (DensityRefused()) return LoadError(DensityMessage);
    const DosLayout &layout = CurrentLayout();
    long long fileSize = 0;
    FILE *file = OpenRegularFile(path, &fileSize);
    if (!file) return LoadError("File could not be opened/read.");
    if (fileSize > layout.ImportByteLimit) {
        std::fclose(file);
        return LoadError("File not suitable or may be too large.");
    }
    size_t size = static_cast<size_t>(fileSize);
    std::vector<uint8_t> data(size);
    size_t got = size ? std::fread(data.data(), 1, size, file) : 0;
    std::fclose(file);
    if (got != size) return LoadError("File could not be opened/read.");
    if (ImportDosData(DiskImage[1].data(), layout, FileTitle(path), data.data(), size) !=
        DosImportResult::Done)
        return LoadError("File not suitable or may be too large.");
    // The file may have gone to sectors past the image file's end: they are saved with it.
    size_t reach = static_cast<size_t>(layout.HighestSector) * SectorSize;
    // Only ever raised, so an image that is already longer keeps its tail.
    if (DiskDataBytes[1] < reach) DiskDataBytes[1] = reach;
    SetDriveModified(1);
    return LoadOk();
}
