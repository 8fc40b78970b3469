// Copying files between the host and the DOS 2 file system of the image in D1, without the emulated
// machine running a DOS. Two layouts: 810 (720 sectors) and 1050 (1040 sectors, second VTOC at 1024).
#pragma once
#include "storage/load_result.h"
#include <cstdint>
#include <string>
#include <vector>

#include "storage/atari_names.h"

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

enum class DosImportResult : uint8_t { Done, TooLarge, DiskFull, DirectoryFull };
// Writes one file into the image; on any refusal the image is left as it was.
DosImportResult ImportDosData(uint8_t *image, const DosLayout &layout, const std::string &title,
                              const uint8_t *data, size_t size);

// The file system as the built-in D: device uses it: entries in use, by name.
struct DosEntry {
    int Entry;
    AtariName Name;
    int Sectors;
    bool Locked;
};
std::vector<DosEntry> FindDosEntries(const uint8_t *image, const DosLayout &layout, const AtariName pattern);
// The file's bytes; false when its chain does not hold the sectors its entry counts.
bool ReadDosFile(const uint8_t *image, const DosLayout &layout, int entry, std::vector<uint8_t> &data);
// Writes the file under `name`, replacing a file of that name (an empty file takes one sector with no
// bytes). On a refusal the image is left as it was.
DosImportResult WriteDosFile(uint8_t *image, const DosLayout &layout, const AtariName name,
                             const uint8_t *data, size_t size);
// Frees the entry's sectors and marks it deleted.
void DeleteDosFile(uint8_t *image, const DosLayout &layout, int entry);
void RenameDosFile(uint8_t *image, int entry, const AtariName name);
void LockDosFile(uint8_t *image, int entry, bool locked);
// Free sectors as the volume tables count them.
int DosFreeSectors(const uint8_t *image, const DosLayout &layout);

// The menu commands' work on D1 (the variant follows DriveIs1050 of D1); the host asks for the paths.
// The files an export saves, refused when the disk's density or its directory gives none.
LoadResult DosFilesToExport(std::vector<DosFile> &files);
// Imports the host file into D1's image under its own name; a refusal changes nothing.
LoadResult ImportDosFilePath(const std::string &path);
