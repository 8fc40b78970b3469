// Copying files between the host and the DOS 2 file system of the image in D1, without the emulated
// machine running a DOS. Two layouts: 810 (720 sectors) and 1050 (1040 sectors, second VTOC at 1024).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int VtocSector = 360, Vtoc2Sector = 1024, DirectorySector = 361, DirectoryEntries = 64;
constexpr int DosDataBytes = 125;

struct DosLayout {
    int HighestSector;   // largest count or first sector an entry may hold
    int ExportByteLimit; // the chain walk stops once this many bytes are gathered
    int ExportSectorLimit;
    int ImportByteLimit;
    bool Enhanced;
};
constexpr DosLayout Dos810{720, 88376, 707, 88376, false};
constexpr DosLayout Dos1050{1040, 126250, 1010, 126251, true};

struct DosFile {
    int Entry;
    std::string HostName; // suggested name, safe to use as a file name in a folder
    std::vector<uint8_t> Data;
};

// Every exportable file of an image, in directory order.
std::vector<DosFile> CollectDosFiles(const uint8_t *image, const DosLayout &layout);

enum class DosImportResult : uint8_t { Done, TooLarge };
// Writes one file into the image; on any refusal the image is left as it was.
DosImportResult ImportDosData(uint8_t *image, const DosLayout &layout, const std::string &title,
                              const uint8_t *data, size_t size);

// The menu commands: the variant follows DriveIs1050 of D1. Both open their dialogs themselves.
void ExportDosFiles();
void ImportDosFile();
// Import without the dialog (same checks and messages).
void ImportDosFileFrom(const std::string &path);
