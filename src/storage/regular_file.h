// Opening an input file the emulator reads whole (disk images, cartridges, OS ROMs, host files).
#pragma once
#include <cstdio>
#include <string>

// Opens `path` for reading only when it is a regular file; folders, FIFOs and devices give nullptr.
// The open itself never blocks (a FIFO nobody writes to would wait for ever). `size` receives the
// file's length when given.
FILE *OpenRegularFile(const std::string &path, long long *size = nullptr);
