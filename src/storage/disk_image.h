// The two emulated floppy disks D1 and D2 as whole images in memory: loading from ATR or raw DSK files,
// saving, the modified mark, and the Drive 1 and Drive 2 menus.
#pragma once
#include <cstdint>
#include <string>

#include "storage/load_result.h"

constexpr int SectorSize = 128;
constexpr int DiskImageSize = 133120;   // 1040 sectors
constexpr int DiskImageSize810 = 92160; // 720 sectors
constexpr int AtrHeaderSize = 16;
constexpr int MaxDiskFileSize = DiskImageSize + AtrHeaderSize;

// Per drive, indexed by the drive number 1 or 2 (entry 0 is unused).
inline uint8_t DiskImage[3][DiskImageSize];
inline std::string DiskFileName[3];
inline uint8_t DriveOn[3] = {0, 0, 1};
inline uint8_t DriveIs1050[3];
inline uint8_t DriveWriteProtect[3];
inline uint8_t DriveModified[3];
inline uint8_t AutoBoot = 0; // D1 only

// The shared load buffer: disk images and cartridges arrive here before they are checked.
constexpr int LoadBufferSize = MaxDiskFileSize;
inline uint8_t LoadBuffer[LoadBufferSize];

// Bytes of the image that count for the drive's type.
inline int DriveImageBytes(int d) {
    return DriveIs1050[d] ? DiskImageSize : DiskImageSize810;
}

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
// "Drive: N [name]" with the modified mark when the drive holds unsaved changes.
void ShowDriveCaption(int d);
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
