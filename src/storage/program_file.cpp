#include "storage/program_file.h"

#include <cstdio>
#include <cstring>

#include "core/host_events.h"
#include "core/machine.h"
#include "core/rewind.h"
#include "memory/memory_map.h"
#include "storage/disk_image.h"
#include "storage/regular_file.h"
#include "storage/roms.h"

namespace {

constexpr size_t MaxProgramBytes = 16u << 20;
constexpr uint16_t RUNAD = 0x02E0, INITAD = 0x02E2, DOSVEC = 0x000A, DOSINI = 0x000C, BASICF = 0x03F8,
                   PORTB = 0xD301, BOOTQ = 0x0009, COLDST = 0x0244, PUPBT1 = 0x033D, BootDosini = 0x0708;

// The boot sector: flags, one sector, loaded at $0700, DOSINI at its RTS; the entry is the trap.
constexpr uint8_t BootSector[9] = {0x00, 0x01, 0x00, 0x07, 0x08, 0x07, 0x02, ProgramTrapFunction, 0x60};

bool Overlaps(const ProgramSegment &s, uint16_t low, uint16_t high) {
    return s.Start <= high && s.End >= low;
}

uint16_t Word(const std::vector<uint8_t> &bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// A byte stored as the CPU stores it: RAM below AddressMap.RomBase, the write handler above (registers, RAM
// under a switched-out OS; ROM keeps its bytes).
void Store(uint16_t address, uint8_t value) {
    if (address < AddressMap.RomBase)
        Ram.MainMemory[address] = value;
    else
        HardwareWrite(address, value);
}

void Push(uint8_t value) {
    Ram.MainMemory[0x0100 + Cpu.SP] = value;
    Cpu.SP = static_cast<uint8_t>(Cpu.SP - 1);
}

} // namespace

std::string CheckProgramFile(const std::vector<uint8_t> &bytes, std::vector<ProgramSegment> *segments) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFF)
        return "This is not an Atari program file: it does not start with the $FFFF header.";
    if (bytes.size() > MaxProgramBytes) return "The program file is too large.";
    std::vector<ProgramSegment> found;
    bool initBefore = false; // an INITAD call before a segment may have switched the XL/XE OS out
    size_t at = 2;
    while (at < bytes.size()) {
        if (at + 1 < bytes.size() && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) at += 2;
        if (at + 4 > bytes.size()) return "The program file ends inside a segment header.";
        ProgramSegment s{Word(bytes, at), Word(bytes, at + 2)};
        at += 4;
        if (s.End < s.Start) return "A segment of the program file runs past $FFFF.";
        size_t length = static_cast<size_t>(s.End - s.Start) + 1;
        if (at + length > bytes.size()) return "A segment of the program file runs past the end of the file.";
        char text[160];
        const char *where = nullptr;
        if (!IsXlFamily() && Overlaps(s, 0xC000, 0xCFFF))
            where = "past the top of RAM";
        else if (Overlaps(s, 0xD800, 0xFFFF) || (IsXlFamily() && Overlaps(s, 0xC000, 0xCFFF)))
            where = IsXlFamily() && initBefore ? nullptr : "into the OS ROM";
        else if (Slot.CartridgePresent && AddressMap.RomBase < 0xC000 &&
                 Overlaps(s, static_cast<uint16_t>(AddressMap.RomBase), 0xBFFF))
            where = "into the cartridge's ROM";
        if (where) {
            std::snprintf(text, sizeof text, "Segment %zu of the program ($%04X-$%04X) loads %s.",
                          found.size() + 1, s.Start, s.End, where);
            return text;
        }
        if (Overlaps(s, INITAD, INITAD + 1)) initBefore = true;
        found.push_back(s);
        at += length;
    }
    if (found.empty()) return "The program file holds no segment.";
    if (segments) *segments = found;
    return "";
}

LoadResult ReadProgramFile(const std::string &path, std::vector<uint8_t> &bytes) {
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) return LoadError("File could not be opened/read.");
    if (static_cast<unsigned long long>(size) > MaxProgramBytes) {
        std::fclose(file);
        return LoadError("The program file is too large.");
    }
    bytes.resize(static_cast<size_t>(size));
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size()) return LoadError("File could not be opened/read.");
    if (Is5200()) return LoadError("Program files run on the 400/800, 800XL and 130XE, not on the 5200.");
    std::string problem = CheckProgramFile(bytes);
    if (!problem.empty()) return LoadError(problem);
    return LoadOk();
}

void InsertProgramDisk(const std::vector<uint8_t> &bytes, const std::string &path) {
    uint8_t sector[SectorSize] = {};
    std::memcpy(sector, BootSector, sizeof BootSector);
    SetSingleDensityImage(1, sector, sizeof sector);
    DriveIs1050[1] = 0;
    DiskFileName[1].clear(); // the image exists only in memory: nothing to save it over
    DriveOn[1] = 1;
    DriveWriteProtect[1] = 1;
    DriveModified[1] = 0;
    ProgramLoad = ProgramLoadState{};
    ProgramLoad.Bytes = bytes;
    ProgramLoad.Position = 2;
    SetMenuCaptionFromFile(MenuDrive1, "Drive 1 [%s]", path.c_str());
    PostMenuEnable(IdD1Remove, true); // the program comes out as a disk does
    RemoveMediaOnPowerUp = 0;
    PowerUpRequest = 1;
}

bool ProgramTrapAt(uint16_t address) {
    if (Ram.MainMemory[address + 1] != ProgramTrapFunction) return false;
    if (address == ProgramInitTrap) return ProgramLoad.InInit;
    return address == ProgramBootTrap && !ProgramLoad.Bytes.empty() && DriveOn[1] &&
           DiskImage[1].size() >= sizeof BootSector &&
           std::memcmp(DiskImage[1].data(), BootSector, sizeof BootSector) == 0;
}

void ProgramTrap() {
    RewindBreak(); // the loader's place in the file is not part of the machine
    ProgramLoadState &p = ProgramLoad;
    if (p.InInit) {
        Ram.MainMemory[ProgramInitTrap] = p.Saved[0];
        Ram.MainMemory[ProgramInitTrap + 1] = p.Saved[1];
        p.InInit = 0;
    } else {
        // The boot: a program owns $A000-$BFFF, so BASIC goes out on the XL/XE.
        if (IsXlFamily()) {
            HardwareWrite(PORTB, static_cast<uint8_t>(MemoryMapping.PortBLatch | 0x02));
            Ram.MainMemory[BASICF] = 1;
        }
        Ram.MainMemory[RUNAD] = Ram.MainMemory[RUNAD + 1] = 0;
        p.Position = 2;
        p.FirstStart = 0;
    }
    const std::vector<uint8_t> &bytes = p.Bytes;
    while (p.Position + 4 <= bytes.size()) {
        size_t at = p.Position;
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xFF) at += 2;
        if (at + 4 > bytes.size()) break;
        const uint16_t start = Word(bytes, at), end = Word(bytes, at + 2);
        at += 4;
        if (end < start || at + (end - start) + 1u > bytes.size()) break; // checked before: not reached
        if (p.Position == 2) p.FirstStart = start;
        Ram.MainMemory[INITAD] = Ram.MainMemory[INITAD + 1] = 0;
        for (uint32_t address = start; address <= end; address++)
            Store(static_cast<uint16_t>(address), bytes[at + (address - start)]);
        p.Position = static_cast<uint32_t>(at + (end - start) + 1u);
        const uint16_t init = static_cast<uint16_t>(Ram.MainMemory[INITAD] | Ram.MainMemory[INITAD + 1] << 8);
        if (init) {
            // JSR (INITAD), returning to the trap at the bottom of the stack page.
            p.Saved[0] = Ram.MainMemory[ProgramInitTrap];
            p.Saved[1] = Ram.MainMemory[ProgramInitTrap + 1];
            Ram.MainMemory[ProgramInitTrap] = 0x02;
            Ram.MainMemory[ProgramInitTrap + 1] = ProgramTrapFunction;
            const uint16_t back = ProgramInitTrap - 1;
            Push(static_cast<uint8_t>(back >> 8));
            Push(static_cast<uint8_t>(back & 0xFF));
            p.InInit = 1;
            Cpu.PC = init;
            return;
        }
    }
    // Done: the machine is left as a finished DOS-less boot leaves it (BOOT?, DOSINI, DOSVEC at the
    // program, the cold start over), and the program starts at RUNAD or its first segment.
    uint16_t run = static_cast<uint16_t>(Ram.MainMemory[RUNAD] | Ram.MainMemory[RUNAD + 1] << 8);
    if (!run) run = p.FirstStart;
    Ram.MainMemory[RUNAD] = static_cast<uint8_t>(run & 0xFF);
    Ram.MainMemory[RUNAD + 1] = static_cast<uint8_t>(run >> 8);
    Ram.MainMemory[DOSVEC] = static_cast<uint8_t>(run & 0xFF);
    Ram.MainMemory[DOSVEC + 1] = static_cast<uint8_t>(run >> 8);
    // DOSINI still at the boot sector's RTS, which the program may have loaded over: an RTS of the OS ROM
    // instead (any $60 byte there is one), so that RESET's call of DOSINI returns.
    if ((Ram.MainMemory[DOSINI] | Ram.MainMemory[DOSINI + 1] << 8) == BootDosini) {
        for (uint32_t a = 0xFFF9; a >= 0xD800; a--) {
            if (Ram.MainMemory[a] == 0x60) {
                Ram.MainMemory[DOSINI] = static_cast<uint8_t>(a & 0xFF);
                Ram.MainMemory[DOSINI + 1] = static_cast<uint8_t>(a >> 8);
                break;
            }
        }
    }
    Ram.MainMemory[BOOTQ] |= 1;
    Ram.MainMemory[COLDST] = 0;
    const uint8_t powerUpMarks[3] = {0x5C, 0x93, 0x25}; // PUPBT1-3: RESET is a warm start from now on
    std::memcpy(Ram.MainMemory + PUPBT1, powerUpMarks, sizeof powerUpMarks);
    Cpu.PC = run;
}
