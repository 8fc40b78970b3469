// A whole machine as bytes, to continue exactly where it was: the machine's sections, the disks in
// the drives (by content: a modified disk stays modified), the cartridge and its banks, and the sound
// engine.
// The bytes start with a header: a magic, the format version and a checksum of the rest.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/load_result.h"

// The header's bytes: the machine's sections follow it.
constexpr size_t StateHeaderSize = 8 + 4 + 4 + 8 + 4;

// Taken at a frame's end.
std::vector<uint8_t> SaveState();
// The same into `bytes`, reusing its room. `file` false: for a state that never leaves the process (the
// rewind history), without the checksum, which a load then does not check either, and without the sound
// on its way out, which plays on.
void SaveStateTo(std::vector<uint8_t> &bytes, bool file);
// Replaces the running machine with the saved one. A state of another version, or a damaged one, is
// refused with its message and changes nothing.
LoadResult LoadState(const uint8_t *bytes, size_t size, bool file = true);

// The name of the cartridge in the slot, kept with a state for the ROM menu's caption ("" none).
inline std::string CartridgeName;

// CRC-32 (the zip polynomial) of `size` bytes, as zlib computes it.
uint32_t Crc32(const uint8_t *bytes, size_t size);
