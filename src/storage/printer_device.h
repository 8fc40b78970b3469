// P:: printed bytes go to a text file, a line at a time, ATASCII's end of line becoming a newline.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Adds the byte to `pending`; at an end of line (or a long run without one) the pending bytes are
// appended to the file at `path`. A status of atari_names.h: 144 when the file cannot be written.
uint8_t PrinterPut(std::vector<uint8_t> &pending, const std::string &path, uint8_t byte);
uint8_t FlushPrinter(std::vector<uint8_t> &pending, const std::string &path);
