// The two emulated floppy disks D1 and D2 as whole images in memory: loading from ATR or raw DSK files,
// saving, the modified mark, and the Drive 1 and Drive 2 menus.
#pragma once
#include <cstdint>
#include <string>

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

// The menu commands. InsertDisk returns 1 when an image was loaded.
int InsertDisk(int d);
// The same without the file dialog (command line, dropped files): same question, checks and messages.
int InsertDiskFile(int d, const std::string &path);
void RemoveDisk(int d);
void SaveDisk(int d);
void SaveDiskAs(int d);
void SelectDriveType(int d, bool is1050);
void ToggleWriteProtect(int d);
void ToggleAutoBoot();
// At quit and at a media-removing power-up: Yes/No question for each modified drive.
void OfferSaveOnExit();
// Adds ("on") or removes the "*" before the "]" of the drive's menu caption.
void MarkDriveCaption(int d, bool on);
// Marks a drive as changed: sets DriveModified and the caption mark on the first change.
void SetDriveModified(int d);

// Program start and media-removing power-up: both drives emptied, D2 on, menus in their start state.
void ResetDrives();
// Program-start state of the variables only (no menus), for tests.
void ResetDiskState();
