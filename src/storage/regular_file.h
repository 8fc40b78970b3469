// Opening the files the emulator reads and writes (media, ROMs, host files, dumps, sound, pictures, traces)
// so that a FIFO, device or folder in their place is refused at once instead of holding the program.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Opens `path` with `flags` (O_RDONLY, or O_WRONLY/O_RDWR with O_CREAT, O_TRUNC, O_APPEND) only when it is
// a regular file: anything else gives -1. The open itself never blocks (a FIFO nobody reads or writes
// would wait for ever); the descriptor returned blocks as usual.
int OpenRegularDescriptor(const std::string &path, int flags);
// Opens `path` for reading only when it is a regular file. `size` receives the file's length when given.
FILE *OpenRegularFile(const std::string &path, long long *size = nullptr);
// Writes `size` bytes into the regular file at `path`, made when missing: as its whole contents with
// O_TRUNC, after its end with O_APPEND. False unless the file holds them all.
bool WriteRegularFile(const std::string &path, int mode, const void *bytes, size_t size);
