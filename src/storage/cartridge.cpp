/*
 * Holds the table of cartridge types and makes the inserted image appear in the machine's memory
 * bank by bank. A header or a file size leads to a type number, with which InsertCartridgeData
 * stores the image and powers the board up. After that, accesses change Bank, Bank2 or Off in
 * CartridgeBanks, ViewOf turns these into an image offset for each 4K slot, and ShowView copies
 * the slots that differ into Ram.MainMemory. CartridgeBanks.Type links the steps, as the type is
 * looked up from it each time.
 */
#include "storage/cartridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "memory/memory_map.h"

namespace {

using S = BankScheme;
// Each row gives number, name, size in KB, whether it is for the 5200, bank scheme, base address
// of the Express-style registers, and power-up bank, where -1 means the last bank. Sizes of boards
// that go through Select must give a power of two in BankCount.
constexpr CartridgeType Types[] = {
    {1, "Standard 8 KB", 8, false, S::Fixed, 0, 0},
    {2, "Standard 16 KB", 16, false, S::Fixed, 0, 0},
    {3, "OSS two-chip 16 KB (034M)", 16, false, S::Oss034M, 0, 0},
    {4, "5200 32 KB", 32, true, S::Fixed, 0, 0},
    {6, "5200 two-chip 16 KB", 16, true, S::Fixed, 0, 0},
    {7, "5200 Bounty Bob 40 KB", 40, true, S::BountyBob5200, 0, 0},
    {8, "Williams 64 KB", 64, false, S::Williams, 0, 0},
    {9, "Express 64 KB", 64, false, S::Express, 0xD570, 0},
    {10, "Diamond 64 KB", 64, false, S::Express, 0xD5D0, 0},
    {11, "SpartaDOS X 64 KB", 64, false, S::Express, 0xD5E0, 0},
    {12, "XEGS 32 KB", 32, false, S::Xegs, 0, 0},
    {13, "XEGS 64 KB", 64, false, S::Xegs, 0, 0},
    {14, "XEGS 128 KB", 128, false, S::Xegs, 0, 0},
    {15, "OSS one-chip 16 KB (M091)", 16, false, S::OssM091, 0, 1},
    {16, "5200 one-chip 16 KB", 16, true, S::Fixed, 0, 0},
    {19, "5200 8 KB", 8, true, S::Fixed, 0, 0},
    {20, "5200 4 KB", 4, true, S::Fixed, 0, 0},
    {21, "Right-slot 8 KB", 8, false, S::Fixed, 0, 0},
    {22, "Williams 32 KB", 32, false, S::Williams, 0, 0},
    {23, "XEGS 256 KB", 256, false, S::Xegs, 0, 0},
    {24, "XEGS 512 KB", 512, false, S::Xegs, 0, 0},
    {25, "XEGS 1 MB", 1024, false, S::Xegs, 0, 0},
    {26, "MegaCart 16 KB", 16, false, S::MegaCart, 0, 0},
    {27, "MegaCart 32 KB", 32, false, S::MegaCart, 0, 0},
    {28, "MegaCart 64 KB", 64, false, S::MegaCart, 0, 0},
    {29, "MegaCart 128 KB", 128, false, S::MegaCart, 0, 0},
    {30, "MegaCart 256 KB", 256, false, S::MegaCart, 0, 0},
    {31, "MegaCart 512 KB", 512, false, S::MegaCart, 0, 0},
    {32, "MegaCart 1 MB", 1024, false, S::MegaCart, 0, 0},
    {33, "Switchable XEGS 32 KB", 32, false, S::SwitchableXegs, 0, 0},
    {34, "Switchable XEGS 64 KB", 64, false, S::SwitchableXegs, 0, 0},
    {35, "Switchable XEGS 128 KB", 128, false, S::SwitchableXegs, 0, 0},
    {36, "Switchable XEGS 256 KB", 256, false, S::SwitchableXegs, 0, 0},
    {37, "Switchable XEGS 512 KB", 512, false, S::SwitchableXegs, 0, 0},
    {38, "Switchable XEGS 1 MB", 1024, false, S::SwitchableXegs, 0, 0},
    {40, "Blizzard 16 KB", 16, false, S::Blizzard, 0, 0},
    {41, "Atarimax 128 KB", 128, false, S::Atarimax128, 0, 0},
    {42, "Atarimax 1 MB (old)", 1024, false, S::Atarimax1M, 0, -1},
    {43, "SpartaDOS X 128 KB", 128, false, S::Sdx128, 0, 0},
    {45, "OSS two-chip 16 KB (043M)", 16, false, S::Oss043M, 0, 0},
    {71, "5200 Super Cart 64 KB", 64, true, S::SuperCart5200, 0, -1},
    {72, "5200 Super Cart 128 KB", 128, true, S::SuperCart5200, 0, -1},
    {73, "5200 Super Cart 256 KB", 256, true, S::SuperCart5200, 0, -1},
    {74, "5200 Super Cart 512 KB", 512, true, S::SuperCart5200, 0, -1},
    {75, "Atarimax 1 MB (new)", 1024, false, S::Atarimax1M, 0, 0},
};

uint32_t BigEndian(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Banks of the switched window, by the scheme's bank size.
int BankCount(const CartridgeType &t) {
    // The four schemes that return 4 switch 4K banks; the default is 8K banks, so a 64 KB Williams
    // board has 8.
    switch (t.Scheme) {
    case S::Oss034M:
    case S::Oss043M:
    case S::OssM091:
    case S::BountyBob5200: return 4;
    case S::MegaCart: return t.Kilobytes / 16;
    case S::SuperCart5200: return t.Kilobytes / 32;
    default: return t.Kilobytes / 8;
    }
}

// The 4K slots of $4000-$BFFF are 0-7; the computers' cartridge area is slots 4-7.
void Show(int32_t *view, int slot, int32_t offset, int slots) {
    for (int k = 0; k < slots; k++)
        view[slot + k] = offset + k * 4096;
}

// Fills view with eight image offsets, one per 4K slot, from the type and bank state alone. It
// touches no memory, so CartridgeBanksFit can also use it to test a state before that state is
// shown.
void ViewOf(const CartridgeType &t, const CartridgeBankState &s, int32_t *view) {
    // -1 marks a slot the board does not drive; a board switched off leaves all eight that way.
    std::fill_n(view, 8, -1);
    if (s.Off) return;
    // On a 32 KB XEGS board BankCount is 4, so last8 is 3 * 8192 = 24576.
    const int32_t bank8 = s.Bank * 8192, last8 = (BankCount(t) - 1) * 8192;
    switch (t.Scheme) {
    case S::Fixed:
        switch (t.Number) {
        case 1: Show(view, 6, 0, 2); break;
        case 2: Show(view, 4, 0, 4); break;
        case 21: Show(view, 4, 0, 2); break;
        case 4: Show(view, 0, 0, 8); break;
        case 6: // each 8K chip answers in both halves of its 16K
            Show(view, 0, 0, 2), Show(view, 2, 0, 2), Show(view, 4, 8192, 2), Show(view, 6, 8192, 2);
            break;
        case 16: Show(view, 0, 0, 4), Show(view, 4, 0, 4); break;
        case 19:
            // The 8K image is repeated four times to fill the 32K area.
            for (int k = 0; k < 8; k += 2)
                Show(view, k, 0, 2);
            break;
        case 20: std::fill_n(view, 8, 0); break;
        }
        break;
    case S::Oss034M:
    case S::Oss043M:
        // $A000 shows the selected 4K bank, while $B000 stays on bank 3.
        view[6] = s.Bank * 4096;
        view[7] = 3 * 4096;
        break;
    case S::OssM091:
        // Here the fixed half at $B000 is bank 0, and $A000 shows the selected one.
        view[6] = s.Bank * 4096;
        view[7] = 0;
        break;
    case S::Williams:
    case S::Express:
    case S::Sdx128:
    case S::Atarimax128:
    case S::Atarimax1M: Show(view, 6, bank8, 2); break;
    case S::Xegs:
    case S::SwitchableXegs:
        // The selected bank appears at $8000; the last bank stays at $A000 whatever is selected.
        Show(view, 4, bank8, 2);
        Show(view, 6, last8, 2);
        break;
    case S::MegaCart: Show(view, 4, s.Bank * 16384, 4); break;
    case S::Blizzard: Show(view, 4, 0, 4); break;
    case S::BountyBob5200:
        // Two separate windows: $4000 takes one of the first four 4K banks, $5000 one of the next
        // four. With Bank2 = 2 the second offset is (4 + 2) * 4096 = 24576. Slots 2 and 3 are not
        // driven.
        view[0] = s.Bank * 4096;
        view[1] = (4 + s.Bank2) * 4096;
        Show(view, 4, 32768, 2); // the fixed 8K, seen in both upper halves
        Show(view, 6, 32768, 2);
        break;
    case S::SuperCart5200: Show(view, 0, s.Bank * 32768, 8); break;
    }
}

// Copies what changed into Ram.MainMemory: RAM the computers' ROM comes over is kept and shown again when
// the ROM goes; AddressMap.RomBase is the lowest address the board drives.
void ShowView() {
    const CartridgeType *t = FindCartridgeType(CartridgeBanks.Type);
    if (!t) return;
    int32_t view[8];
    ViewOf(*t, CartridgeBanks, view);
    int lowest = 8;
    for (int k = 0; k < 8; k++) {
        uint8_t *slot = Ram.MainMemory + 0x4000 + k * 0x1000;
        // View remembers the offset each slot now holds, so an access that changes nothing copies
        // nothing.
        int32_t &shown = CartridgeBanks.View[k];
        if (view[k] != shown) {
            if (!t->Console && k >= 4) {
                uint8_t *ram = CartridgeBanks.RamUnder + (k - 4) * 0x1000;
                // A negative old offset means the slot still holds RAM, which has to be saved
                // before the ROM copy below overwrites it. A change from one bank to another skips
                // both copies, since RamUnder already has the RAM.
                if (shown < 0) std::memcpy(ram, slot, 0x1000);
                if (view[k] < 0) std::memcpy(slot, ram, 0x1000);
            }
            if (view[k] >= 0) std::memcpy(slot, CartridgeData.data() + view[k], 0x1000);
            shown = view[k];
        }
        if (view[k] >= 0 && k < lowest) lowest = k;
    }
    // The 5200 base is fixed. On the computers it follows the view: an XEGS board starts at slot
    // 4, giving $8000, and a board switched off gives $C000.
    if (t->Console)
        AddressMap.RomBase = 0x4000;
    else
        AddressMap.RomBase = lowest < 8 ? 0x4000 + lowest * 0x1000 : 0xC000;
}

// Also switches the board back on, so a caller that sets Off must do it afterwards. The mask wraps
// a bank the board lacks: bank 5 on a 32 KB Williams board becomes 5 & 3 = 1. The type must be
// known, as it is not tested here; ShowView has to follow for the change to be seen.
void Select(int bank) {
    const CartridgeType *t = FindCartridgeType(CartridgeBanks.Type);
    CartridgeBanks.Bank = static_cast<int16_t>(bank & (BankCount(*t) - 1));
    CartridgeBanks.Off = 0;
}

} // namespace

// Tests a bank state against an image size without showing it. Bank numbers out of range turn up
// as offsets below -1 or as slots whose 4096 bytes run past the end of the data.
bool CartridgeBanksFit(const CartridgeBankState &banks, size_t dataSize) {
    const CartridgeType *t = FindCartridgeType(banks.Type);
    if (!t) return false;
    int32_t view[8];
    ViewOf(*t, banks, view);
    for (int32_t v : view)
        if (v < -1 || (v >= 0 && static_cast<size_t>(v) + 4096 > dataSize)) return false;
    return true;
}

// The pointer leads into the constant table and stays valid; an unknown number gives nullptr,
// which callers test for.
const CartridgeType *FindCartridgeType(int number) {
    for (const CartridgeType &t : Types)
        if (t.Number == number) return &t;
    return nullptr;
}

// A size alone is often ambiguous: 16384 bytes for the computers gives types 2, 3, 15, 26, 40 and
// 45, in table order. An unknown size gives an empty list.
std::vector<int> CartridgeTypesOfSize(size_t size, bool console) {
    std::vector<int> found;
    for (const CartridgeType &t : Types)
        if (t.Console == console && size_t(t.Kilobytes) * 1024 == size) found.push_back(t.Number);
    return found;
}

// Present tells whether the "CART" mark was found, and Error holds the first failed check. Type is
// set as soon as the number is known, so it can accompany an error about the machine, size or
// checksum.
CartridgeHeader ParseCartridgeHeader(const uint8_t *bytes, size_t size, bool console) {
    CartridgeHeader h;
    if (size < CartridgeHeaderSize || std::memcmp(bytes, "CART", 4) != 0) return h;
    h.Present = true;
    uint32_t number = BigEndian(bytes + 4);
    size_t data = size - CartridgeHeaderSize;
    char text[200];
    // Dumps of the 64K board were labelled as its 32K sibling; the data size tells them apart.
    if (number == 22 && data == 65536) number = 8;
    // The range test comes before the cast, so a huge number cannot turn into a negative int.
    const CartridgeType *t = number <= 0xFFFF ? FindCartridgeType(static_cast<int>(number)) : nullptr;
    if (!t) {
        std::snprintf(text, sizeof text, "Cartridge type %u is not one this emulator knows.", number);
        h.Error = text;
        return h;
    }
    h.Type = t->Number;
    if (t->Console != console) {
        std::snprintf(text, sizeof text, "The cartridge is a %s, made for the %s.", t->Name,
                      t->Console ? "5200" : "400/800, 800XL and 130XE");
        h.Error = text;
        return h;
    }
    if (data != size_t(t->Kilobytes) * 1024) {
        std::snprintf(text, sizeof text, "The cartridge image holds %zu bytes; a %s cartridge holds %d.",
                      data, t->Name, t->Kilobytes * 1024);
        h.Error = text;
        return h;
    }
    // The checksum is the plain sum of the data bytes. The size check above limits these to 1 MB,
    // at most 1048576 * 255 = 267386880, so the sum does not overflow.
    uint32_t sum = 0;
    for (size_t i = CartridgeHeaderSize; i < size; i++)
        sum += bytes[i];
    if (sum != BigEndian(bytes + 8)) {
        std::snprintf(text, sizeof text,
                      "The cartridge image's checksum ($%08X) does not match its data ($%08X): the file is "
                      "damaged.",
                      BigEndian(bytes + 8), sum);
        h.Error = text;
    }
    return h;
}

// Replaces the image and starts the board in its power-up state; an unknown type changes nothing.
// The bytes must not lie in CartridgeData itself, which is reassigned here.
void InsertCartridgeData(int type, const uint8_t *bytes, size_t size) {
    const CartridgeType *t = FindCartridgeType(type);
    if (!t) return;
    CartridgeData.assign(bytes, bytes + size);
    if (t->Console) std::memset(Ram.MainMemory + 0x4000, 0, 0x8000);
    uint8_t ram[0x4000];
    std::memcpy(ram, Ram.MainMemory + 0x8000, sizeof ram);
    CartridgeBanks = CartridgeBankState{};
    std::memcpy(CartridgeBanks.RamUnder, ram, sizeof ram);
    // Type must be set before the next two calls, since both find the board through it.
    CartridgeBanks.Type = static_cast<uint16_t>(type);
    CartridgePowerUp();
    WatchCartridgePages(CartridgeWatchedPages());
}

// Forgets the board, its image and the watched pages. Ram.MainMemory and AddressMap.RomBase are
// not touched here.
void EjectCartridgeData() {
    CartridgeBanks = CartridgeBankState{};
    CartridgeData.clear();
    WatchCartridgePages({});
}

void CartridgePowerUp() {
    const CartridgeType *t = FindCartridgeType(CartridgeBanks.Type);
    if (!t) return;
    // For the old 1 MB Atarimax board -1 becomes bank 127, the last of its 128.
    CartridgeBanks.Bank = static_cast<int16_t>(t->PowerUpBank < 0 ? BankCount(*t) - 1 : t->PowerUpBank);
    CartridgeBanks.Bank2 = 0;
    CartridgeBanks.Off = 0;
    // Everything is shown afresh: the image again, and RAM cleared where the board drives nothing.
    std::fill(std::begin(CartridgeBanks.View), std::end(CartridgeBanks.View), -1);
    std::memset(CartridgeBanks.RamUnder, 0, sizeof CartridgeBanks.RamUnder);
    // This must come before ShowView, which saves the RAM under the newly driven slots: the saved
    // copy is then zeros, and that is what reappears when the board switches off.
    if (!t->Console) std::memset(Ram.MainMemory + 0x8000, 0, 0x4000);
    ShowView();
}

// Decodes an access to the board's registers. Cases that return leave the view alone; those that
// break go on to ShowView. Several schemes look at the low address byte only, so the caller must
// pass just accesses meant for the board. Reads switch banks as well as writes, except where write
// is tested.
void CartridgeAccess(uint16_t address, uint8_t value, bool write) {
    const CartridgeType *t = FindCartridgeType(CartridgeBanks.Type);
    if (!t) return;
    CartridgeBankState &s = CartridgeBanks;
    const int low = address & 0xFF;
    switch (t->Scheme) {
    case S::Fixed: return;
    case S::Oss034M:
    case S::Oss043M: {
        if (low & 8) {
            s.Off = 1;
            break;
        }
        const bool flipped = t->Scheme == S::Oss043M;
        // The two boards swap banks 1 and 2: low byte 4 selects bank 2 on the 034M and bank 1 on
        // the 043M. The values 1, 2, 5 and 6 change nothing.
        switch (low & 7) {
        case 0: Select(0); break;
        case 3:
        case 7: Select(flipped ? 2 : 1); break;
        case 4: Select(flipped ? 1 : 2); break;
        default: return;
        }
        break;
    }
    case S::OssM091: {
        // Address bits 3 and 0 decide: 0 gives bank 1, 1 gives bank 3, 9 gives bank 2, and 8
        // switches off. Bank 0 is not selectable because it is the fixed half.
        const bool a3 = low & 8, a0 = low & 1;
        if (a3 && !a0)
            s.Off = 1;
        else
            Select(a3 ? 2 : a0 ? 3 : 1);
        break;
    }
    case S::Williams:
        if (low >= 0x10) return;
        if (low & 8)
            s.Off = 1;
        else
            Select(low);
        break;
    case S::Express: {
        // Banks run downwards from the base: with base $D570, $D573 gives n = 3 and bank 4.
        // Offsets 8-15 switch the board off.
        const int n = address - t->Base;
        if (n < 0 || n > 15) return;
        if (n & 8)
            s.Off = 1;
        else
            Select(7 - n);
        break;
    }
    case S::Sdx128: {
        // Bit 4 picks the half of the image and banks run downwards within it: $E0 selects bank
        // 15, $E3 bank 12, $F0 bank 7 and $F7 bank 0.
        if ((low & 0xE0) != 0xE0) return;
        const int n = low & 0x0F;
        if (n & 8)
            s.Off = 1;
        else
            Select((low & 0x10 ? 0 : 8) + 7 - n);
        break;
    }
    case S::Xegs:
    case S::SwitchableXegs:
    case S::MegaCart:
        if (!write) return;
        Select(value & 0x7F);
        // This has to follow Select, which clears Off. A written $85 selects bank 5 on a 64 KB
        // board and, unless it is a plain XEGS board, also switches it off.
        if (t->Scheme != S::Xegs) s.Off = value >> 7;
        break;
    case S::Atarimax128:
        if (low < 0x10)
            Select(low);
        else
            s.Off = 1;
        break;
    case S::Atarimax1M:
        if (low < 0x80)
            Select(low);
        else
            s.Off = 1;
        break;
    // Any access switches the board off, and no access brings it back; the next power-up does.
    case S::Blizzard: s.Off = 1; break;
    case S::BountyBob5200:
        // Masking out bit 12 folds $5FF6-$5FF9 onto $4FF6-$4FF9, so one range test covers both
        // register groups; bit 12 then picks the window. $5FF8 sets Bank2 to 2.
        if ((address & 0xEFFF) < 0x4FF6 || (address & 0xEFFF) > 0x4FF9) return;
        if (address & 0x1000)
            s.Bank2 = static_cast<int16_t>(address - 0x5FF6);
        else
            s.Bank = static_cast<int16_t>(address - 0x4FF6);
        break;
    case S::SuperCart5200:
        // The registers are $BFD0-$BFDF, and Select wraps the low four bits: $BFD3 on a 64 KB
        // board gives 3 & 1 = bank 1.
        if ((address & 0xFFF0) != 0xBFD0) return;
        Select(address & 0x0F);
        break;
    }
    ShowView();
}

// Pages for boards whose registers lie inside the cartridge area itself. They must agree with the
// addresses CartridgeAccess decodes: $4FF6 and $5FF6 upwards are in pages $4F and $5F, $BFD0 in
// page $BF.
std::vector<uint8_t> CartridgeWatchedPages() {
    const CartridgeType *t = FindCartridgeType(CartridgeBanks.Type);
    if (!t) return {};
    if (t->Scheme == S::BountyBob5200) return {0x4F, 0x5F};
    if (t->Scheme == S::SuperCart5200) return {0xBF};
    return {};
}
