#include "storage/disk_image.h"

bool IsAtrName(const std::string &path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    return tail == ".ATR" || tail == ".atr";
}
int InsertDisk(int) { return 0; }
int InsertDiskFile(int, const std::string &) { return 0; }
void RemoveDisk(int) {}
void SaveDisk(int) {}
void SaveDiskAs(int) {}
void SelectDriveType(int, bool) {}
void ToggleWriteProtect(int) {}
void ToggleAutoBoot() {}
void OfferSaveOnExit() {}
void MarkDriveCaption(int, bool) {}
void SetDriveModified(int d) { DriveModified[d] = 1; }
void ResetDrives() {}
void ResetDiskState() {}
