#include "storage/dos_files.h"

std::vector<DosFile> CollectDosFiles(const uint8_t *, const DosLayout &) { return {}; }
DosImportResult ImportDosData(uint8_t *, const DosLayout &, const std::string &, const uint8_t *, size_t) {
    return DosImportResult::TooLarge;
}
void ExportDosFiles() {}
void ImportDosFile() {}
void ImportDosFileFrom(const std::string &) {}
