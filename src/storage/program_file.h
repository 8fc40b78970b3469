// Atari DOS binary load files (.xex, .com, .exe): checked, then loaded by the emulator itself while the
// machine boots a one-sector disk in D1, so the program may use any RAM. The boot sector's code is a
// trap the CPU hands to ProgramTrap: it stores the segments as the CPU would, calls INITAD after each
// segment that sets it (its return comes back to a trap at the bottom of the stack page), leaves the OS's
// variables as a finished DOS-less boot does and starts the program at RUNAD (or its first segment).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/load_result.h"

struct ProgramSegment {
    uint16_t Start, End; // inclusive
};

// The boot sector's entry holds the trap; an INITAD call returns to the second one.
constexpr uint16_t ProgramBootTrap = 0x0706, ProgramInitTrap = 0x0100;
constexpr uint8_t ProgramTrapFunction = 0xDF; // the byte after the halt opcode

struct ProgramLoadState {
    std::vector<uint8_t> Bytes; // the file
    uint32_t Position = 0;      // of the next segment header
    uint8_t InInit = 0;         // an INITAD call is under way
    uint16_t FirstStart = 0;    // where the first segment starts: run there when RUNAD stays clear
    uint8_t Saved[2] = {};      // the bytes under the INITAD trap
    bool operator==(const ProgramLoadState &) const = default;
};
inline ProgramLoadState ProgramLoad{};

// Empty when `bytes` is a program this machine can hold; otherwise the message for the user, naming
// the segment that does not fit. The segments found are stored in `segments` when it is given.
std::string CheckProgramFile(const std::vector<uint8_t> &bytes,
                             std::vector<ProgramSegment> *segments = nullptr);
// Reads a program file and checks that this machine can run it.
LoadResult ReadProgramFile(const std::string &path, std::vector<uint8_t> &bytes);
// Puts the one-sector boot disk into D1 (write-protected, named after `path` in the menu), keeps the
// program for the traps and asks for a power-up.
void InsertProgramDisk(const std::vector<uint8_t> &bytes, const std::string &path);

// Whether the halt opcode at `address` is one of the loader's traps: the boot entry while D1 holds the
// program's boot sector (each boot loads the program again), the INITAD return during a call.
bool ProgramTrapAt(uint16_t address);
// The trap's work, on the CPU registers in Cpu: the next segments, then an INITAD call or the start.
void ProgramTrap();
