#include "storage/roms.h"

int LoadOsRomFiles() { return 0; }
void InstallOsRom() {}
void InsertCartridge() {}
void Insert5200Cartridge() {}
void InsertSuperRom() {}
void InsertCartridgeFromPath(const std::string &) {}
void Insert5200CartridgeFromPath(const std::string &) {}
void InsertSuperRomFromPath(const std::string &) {}
void InsertRomCommand() {}
void InsertSuperRomCommand() {}
void RemoveRomCommand() {}
bool InsertCartridgeFile(const std::string &) { return false; }
bool InsertSuperRomFile(const std::string &) { return false; }
void SelectSuperRomBank(uint16_t) {}
void Write5200EmptySlotHeader() {}
void RemoveCartridgeOnPowerUp() {}
void RemoveCartridgeOnModelChange() {}
void SetMenuCaption(int, const char *) {}
void SetMenuCaptionFromFile(int, const char *, const char *) {}
std::string BaseNameWithoutExtension(const char *fileName) { return fileName; }
void ResetRomState() {}
