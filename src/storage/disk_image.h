// The two emulated floppy disks D1 and D2 as whole images in memory: loading from ATR or raw (DSK, XFD)
// files of 128- or 256-byte sectors, saving in the format they came in, the modified mark, and the Drive
// 1 and Drive 2 menus.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/load_result.h"

constexpr int SectorSize = 128;
constexpr int DiskImageSize = 133120;   // 1040 sectors
constexpr int DiskImageSize810 = 92160; // 720 sectors
constexpr int AtrHeaderSize = 16;
constexpr int MaxDiskSectors = 65535;
constexpr int MaxDiskSectorSize = 256;
// The largest file a drive takes: 65535 sectors of 256 bytes, the first three padded, and a header.
constexpr size_t MaxDiskFileSize = size_t(MaxDiskSectors) * MaxDiskSectorSize + AtrHeaderSize;

// How an image lays out its sectors. Sectors 1-3 are always 128 bytes on the drive; 256-byte images
// store them packed (128 bytes each) unless FullBootSectors, where each takes a whole 256-byte slot.
struct DiskGeometry {
    int SectorSize = 128; // or 256
    int SectorCount = 0;  // sectors the image file holds
    bool FullBootSectors = false;
    bool operator==(const DiskGeometry &) const = default;
};

// What ParseDiskImage makes of a file: its geometry and where its sector data lies, or why it is
// refused (Error not empty).
struct DiskParse {
    std::string Error;
    DiskGeometry Geometry;
    size_t DataOffset = 0; // 16 for ATR, 0 for raw images
};
// `atr` says the name marks an ATR file; raw images are .xfd-style sector data with no header.
DiskParse ParseDiskImage(const uint8_t *bytes, size_t size, bool atr);
// Byte offset of a sector inside the sector data, and its length on the drive (1-based sectors).
size_t SectorOffset(const DiskGeometry &geometry, int sector);
int SectorLength(const DiskGeometry &geometry, int sector);
// Bytes of sector data `count` sectors take in this geometry.
size_t SectorDataBytes(const DiskGeometry &geometry, int count);

// Per drive, indexed by the drive number 1 or 2 (entry 0 is unused). DiskImage holds the file's bytes
// after the header, as the file had them, with zeros beyond the end up to what the drive can address;
// DiskDataBytes of them are saved. DiskHeader is the file's own ATR header, written back unchanged.
inline std::vector<uint8_t> DiskImage[3];
inline size_t DiskDataBytes[3];
inline DiskGeometry DiskLayout[3];
inline uint8_t DiskHeader[3][AtrHeaderSize];
inline uint8_t DiskHasHeader[3];
// Set by a format that changed the geometry: the header's size fields are rewritten at the next save.
inline uint8_t DiskReshaped[3];
// The drive-configuration block of the last accepted 'O' command, used by the next format.
inline DiskGeometry DriveConfigured[3];
inline uint8_t DriveConfigPending[3];
inline std::string DiskFileName[3];
inline uint8_t DriveOn[3] = {0, 0, 1};
inline uint8_t DriveIs1050[3];
inline uint8_t DriveWriteProtect[3];
inline uint8_t DriveModified[3];
inline uint8_t AutoBoot = 0; // D1 only

// The shared load buffer of the cartridge loaders: a file arrives here before it is checked.
constexpr int LoadBufferSize = 1 << 20;
inline uint8_t LoadBuffer[LoadBufferSize];

// The highest sector the drive answers: every sector of the image, and for single-density images at
// least the 720 or 1040 of the drive's type.
int DriveHighestSector(int d);
// The sector's bytes in the drive's image, nullptr outside 1..DriveHighestSector.
uint8_t *DriveSector(int d, int sector);
inline bool DriveIsDoubleDensity(int d) {
    return DiskLayout[d].SectorSize == 256;
}
// Puts a single-density image into the drive's buffers as if loaded from a raw file (the program
// loader's boot disk, tests): `bytes` of sector data, the buffer padded to 1040 sectors.
void SetSingleDensityImage(int d, const uint8_t *bytes, size_t count);
// The ATR header a save writes: the file's own, or a new one for an image that had none or was reshaped
// by a format. The sectors that follow it are DiskImage's first DiskDataBytes.
void MakeAtrHeader(int d, uint8_t *header);
// A format: the drive's image becomes `geometry` with every sector zero.
void FormatDriveImage(int d, const DiskGeometry &geometry);

// ".ATR" or ".atr" at the end of the name; every other name is a raw image.
bool IsAtrName(const std::string &path);

// Checks an image (ATR or raw) and puts it into drive d: the drive is on, unmodified, of the type its
// size implies. The file name and write protection are the caller's. A refusal changes nothing.
LoadResult LoadDiskImage(int d, const uint8_t *bytes, size_t size, bool atr);
// The same from a file: the drive takes its name, and is write-protected when the file is read-only.
LoadResult LoadDiskFile(int d, const std::string &path);
// Empties drive d; its changes are lost.
void EjectDisk(int d);
// Writes the image back to DiskFileName[d] (ATR when the name says so) and clears the modified mark.
LoadResult WriteDisk(int d);
// "Drive N [name]" with the modified mark when the drive holds unsaved changes.
void ShowDriveCaption(int d);
// The drive's menu items and caption as its variables have them (after a loaded state).
void ShowDriveMenus(int d);
void SelectDriveType(int d, bool is1050);
void ToggleWriteProtect(int d);
void ToggleAutoBoot();
// Adds ("on") or removes the "*" before the "]" of the drive's menu caption.
void MarkDriveCaption(int d, bool on);
// Marks a drive as changed: sets DriveModified and the caption mark on the first change.
void SetDriveModified(int d);

// Program start and media-removing power-up: both drives emptied, D2 on, menus in their start state.
void ResetDrives();
// Program-start state of the variables only (no menus), for tests.
void ResetDiskState();
