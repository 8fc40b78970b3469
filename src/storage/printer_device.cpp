#include "storage/printer_device.h"

#include <cstdio>

#include "storage/atari_names.h"

uint8_t FlushPrinter(std::vector<uint8_t> &pending, const std::string &path) {
    if (pending.empty()) return StatusOk;
    FILE *file = path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
    bool good = file && std::fwrite(pending.data(), 1, pending.size(), file) == pending.size();
    if (file) good = std::fclose(file) == 0 && good;
    pending.clear();
    return good ? StatusOk : StatusDeviceError;
}

uint8_t PrinterPut(std::vector<uint8_t> &pending, const std::string &path, uint8_t byte) {
    constexpr uint8_t Eol = 0x9B;
    pending.push_back(byte == Eol ? '\n' : byte);
    return byte == Eol || pending.size() >= 4096 ? FlushPrinter(pending, path) : StatusOk;
}
