// The operating-system ROM images, their installation at power-up, and the cartridges: loading,
// placement, SuperROM bank switching and removal. Also the captions of the top-level menus.
#pragma once
#include <cstdint>
#include <string>

inline uint8_t Os800Image[10240];
inline uint8_t OsXlImage[16384];
inline uint8_t BasicImage[8192];
inline uint8_t Os5200Image[2048];
// Named by the configuration file ("OS 400/800 ...", "OS XL/XE ...", "OS BASIC ...", "OS 5200 ...").
inline std::string Os800FileName, OsXlFileName, BasicFileName, Os5200FileName;
// The DEVICE setting of the configuration: 1 400/800, 2 800XL, 3 130XE, 4 5200, 0 absent.
inline int ConfiguredDevice = 0;
inline uint8_t Os800Available = 0, OsXlAvailable = 0, Os5200Available = 0;

inline uint8_t CartridgePresent = 0;
inline uint8_t CartridgeLoadResult = 0; // 0 none, 1 8 KB / 5200 / SuperROM, 2 16 KB
inline uint8_t SuperRomActive = 0;
inline uint8_t SuperRomBank = 0; // bank now at $A000-$AFFF, 0 none since power-up
inline uint8_t SuperRomBanks[3][4096];
constexpr int CartridgeBufferSize = 32768;

// Returns 1 when a machine was chosen (Model set), 0 when no OS file could be opened.
int LoadOsRomFiles();
// Copies the current model's OS into MainMemory; sets QuitRequested when it is missing.
void InstallOsRom();

// The loaders: dialog, checks, placement, ROM caption; the outcome in CartridgeLoadResult.
void InsertCartridge();
void Insert5200Cartridge();
void InsertSuperRom();
// The same from a path, without the dialog.
void InsertCartridgeFromPath(const std::string &path);
void Insert5200CartridgeFromPath(const std::string &path);
void InsertSuperRomFromPath(const std::string &path);

// The ROM menu commands with the dispatcher's steps around the loaders (a power-up request follows a
// successful load). InsertRomCommand picks the computer or 5200 loader by Model.
void InsertRomCommand();
void InsertSuperRomCommand();
void RemoveRomCommand();
// Non-dialog entries for the command line and dropped files; true when the cartridge was taken.
bool InsertCartridgeFile(const std::string &path);
bool InsertSuperRomFile(const std::string &path);

// CPU writes to $D500-$D509.
void SelectSuperRomBank(uint16_t address);

// Power-up pieces: the 5200 empty-slot header (only without a cartridge), and the media removal.
void Write5200EmptySlotHeader();
void RemoveCartridgeOnPowerUp();
void RemoveCartridgeOnModelChange();

// Top-level menu captions; both redraw the menu bar. FromFile puts the base name (no folder, no
// extension) into the format's "%s".
void SetMenuCaption(int position, const char *text);
void SetMenuCaptionFromFile(int position, const char *format, const char *fileName);
std::string BaseNameWithoutExtension(const char *fileName);

// Program-start state.
void ResetRomState();
