// Memory dumps: the address space as the emulation holds it, written into the Trace folder.
#pragma once
#include <string>

inline constexpr const char *FullDumpName = "Vantrel Memory Dump Full 0000_ffff.bin";
inline constexpr const char *PartialDumpName = "Vantrel Memory Dump Partial 0000_bfff.bin";

// "Dump Memory to Files": both dumps into the Trace folder; a file that cannot be written gets its message.
void DumpMemory();
// Both dumps into another folder (the command line's --dump-memory). false when either failed.
bool DumpMemoryTo(const std::string &folder);
