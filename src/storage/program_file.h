// Atari DOS binary load files (.xex, .com, .exe): checked, then run from a boot disk built in memory
// whose first sectors hold our own loader and whose further sectors hold the file's bytes. The loader
// uses only standard OS entry points, so the program runs with any OS.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/load_result.h"

struct ProgramSegment {
    uint16_t Start, End; // inclusive
};

// Memory the loader itself occupies while it works: its sector buffer and its own code.
constexpr uint16_t LoaderBufferStart = 0x0400, LoaderBufferEnd = 0x047F;
constexpr uint16_t LoaderCodeStart = 0x0700, LoaderCodeEnd = 0x087F;
constexpr int LoaderSectors = 3;

// Empty when `bytes` is a program the loader can run; otherwise the message for the user. The
// segments found are stored in `segments` when it is given.
std::string CheckProgramFile(const std::vector<uint8_t> &bytes,
                             std::vector<ProgramSegment> *segments = nullptr);
// Fills `image` (DiskImageSize bytes) with the boot disk of a checked program; returns true when it
// needs more than the 720 sectors of an 810 drive.
bool BuildProgramDisk(const std::vector<uint8_t> &bytes, uint8_t *image);
// Reads a program file and checks that the loader can run it on this machine.
LoadResult ReadProgramFile(const std::string &path, std::vector<uint8_t> &bytes);
// Puts the boot disk of a checked program into D1 (write-protected, named after `path` in the menu)
// and asks for a power-up.
void InsertProgramDisk(const std::vector<uint8_t> &bytes, const std::string &path);
