// Cartridge boards: the headered image format, the type numbers, and the bank-switched boards of the
// computers and the 5200 with their registers and the view of the cartridge area they give the CPU.
// The view is made by copying the visible banks into Ram.MainMemory, so the CPU, ANTIC and the memory dumps
// all see memory as it is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class BankScheme : uint8_t {
    Fixed,          // no switching: the type's layout alone
    Oss034M,        // $A000 4K by the address of a $D5xx access, $B000 fixed on the last 4K
    Oss043M,        // the same with the middle banks the other way round
    OssM091,        // $A000 4K by address lines A0 and A3, $B000 fixed on the first 4K
    Williams,       // $D500-$D507 select an 8K bank at $A000, $D508-$D50F switch off
    Express,        // base+0..7 select bank 7-n at $A000, base+8..F switch off
    Sdx128,         // two groups of Express-style addresses, one per 64K half
    Xegs,           // the byte written to $D5xx selects $8000's bank; $A000 holds the last
    SwitchableXegs, // as Xegs, and bit 7 of the byte switches both windows off
    MegaCart,       // the byte written selects a 16K bank at $8000-$BFFF; bit 7 switches off
    Atarimax128,    // $D500-$D50F select an 8K bank at $A000, $D510 and up switch off
    Atarimax1M,     // $D500-$D57F select, $D580 and up switch off
    Blizzard,       // 16K at $8000-$BFFF until any $D5xx access switches it off
    BountyBob5200,  // two switched 4K windows at $4000 and $5000, selected by touching $4FF6-9, $5FF6-9
    SuperCart5200,  // 32K banks over $4000-$BFFF, selected by touching $BFD0-$BFDF
};

struct CartridgeType {
    int Number; // as headered images number it
    const char *Name;
    int Kilobytes;
    bool Console; // a 5200 cartridge
    BankScheme Scheme;
    uint16_t Base;       // the first control address of the Express-style boards
    int16_t PowerUpBank; // -1: the last bank
};

// The type of that number, nullptr for one we do not emulate.
const CartridgeType *FindCartridgeType(int number);
// The types a raw image of `size` bytes may be, for the computers or for the 5200, in number order.
std::vector<int> CartridgeTypesOfSize(size_t size, bool console);

// What the first 16 bytes of a file say. Present: the file starts with "CART"; Error: why a headered
// file is refused (an unknown type, a size or checksum that does not match, the other machine's type).
struct CartridgeHeader {
    bool Present = false;
    int Type = 0;
    std::string Error;
};
CartridgeHeader ParseCartridgeHeader(const uint8_t *bytes, size_t size, bool console);
constexpr size_t CartridgeHeaderSize = 16;

// The board's registers. View holds, for each 4K slot of $4000-$BFFF, the offset into CartridgeData the
// CPU sees there, -1 where the board drives nothing (RAM on the computers).
struct CartridgeBankState {
    uint16_t Type = 0; // the inserted board's type number; 0 none (or a SuperROM, which banks itself)
    int16_t Bank = 0;  // the switched window's bank
    int16_t Bank2 = 0; // the 40K boards' second window
    uint8_t Off = 0;   // the board has switched itself out
    int32_t View[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The RAM of $8000-$BFFF on the computers while cartridge ROM covers it.
    uint8_t RamUnder[0x4000] = {};
    bool operator==(const CartridgeBankState &) const = default;
};
inline CartridgeBankState CartridgeBanks;
inline std::vector<uint8_t> CartridgeData;

// Puts a checked image of a known type into the slot and shows its power-up view; AddressMap.RomBase follows.
void InsertCartridgeData(int type, const uint8_t *bytes, size_t size);
// Empties the slot's board (the caller clears the memory it covered).
void EjectCartridgeData();
// Power-up: the registers at their power-up state and the view made again from the image.
void CartridgePowerUp();
// A CPU access the board decodes: $D500-$D5FF on the computers, the board's pages on the 5200.
void CartridgeAccess(uint16_t address, uint8_t value, bool write);
// The 5200 pages whose accesses the board watches, by page number; empty for most boards.
std::vector<uint8_t> CartridgeWatchedPages();
// True when `banks` is a board we emulate and every window its bank numbers select lies inside its
// `dataSize` bytes (a save state is checked so before it is loaded).
bool CartridgeBanksFit(const CartridgeBankState &banks, size_t dataSize);
