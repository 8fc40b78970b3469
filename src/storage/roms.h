// The operating-system ROM images, their installation at power-up, and the cartridges: loading,
// placement, SuperROM bank switching and removal. Also the captions of the top-level menus.
#pragma once
#include <cstdint>

#include "core/machine_state.h"
#include <string>
#include <vector>

#include "storage/load_result.h"

inline uint8_t Os800Image[10240];
inline uint8_t OsXlImage[16384];
inline uint8_t BasicImage[8192];
inline uint8_t Os5200Image[2048];
// Named by the configuration file ("OS 400/800 ...", "OS XL/XE ...", "OS BASIC ...", "OS 5200 ...").
inline std::string Os800FileName, OsXlFileName, BasicFileName, Os5200FileName;
// The DEVICE setting of the configuration: 1 400/800, 2 800XL, 3 130XE, 4 5200, 0 absent.
inline int ConfiguredDevice = 0;
inline uint8_t Os800Available = 0, OsXlAvailable = 0, Os5200Available = 0;

constexpr int CartridgeBufferSize = 32768;

// Reads the four OS files named by the configuration and chooses the model (AddressMap.Model); refused when
// none could be read.
LoadResult LoadOsRomFiles();
// Copies the current model's OS into Ram.MainMemory; when it is missing, sets QuitRequested and says so.
LoadResult InstallOsRom();

enum class CartridgeKind : uint8_t { Computer, Console, SuperRom };
// Checks an image's size and puts it into the slot (memory, AddressMap.RomBase, Slot.CartridgeLoadResult),
// then asks for a power-up; a refusal changes nothing. A headered image names its type; a raw one of a plain
// size (8K, 16K; on the 5200 16K, 32K) loads as before, any other by `type` (the header's type numbers) or by
// its size when only one type has it.
LoadResult LoadCartridgeImage(CartridgeKind kind, const uint8_t *bytes, size_t size, int type = 0);
// The same from a file; nothing changes unless the whole file was read.
LoadResult LoadCartridgeFile(CartridgeKind kind, const std::string &path, int type = 0);
LoadResult ReadCartridgeFile(const std::string &path, std::vector<uint8_t> &bytes);
// The types to choose from when a raw image's size fits more than one; empty when no choice is needed.
std::vector<int> CartridgeChoices(CartridgeKind kind, const uint8_t *bytes, size_t size);
// The inserted board's type name, empty for none or a SuperROM.
std::string CartridgeTypeName();
// Empties the slot and asks for a power-up.
void RemoveCartridge();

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
// The longest file name a menu caption shows whole.
constexpr size_t MaxCaptionName = 20;
std::string BaseNameWithoutExtension(const char *fileName);

// Program-start state.
void ResetRomState();
