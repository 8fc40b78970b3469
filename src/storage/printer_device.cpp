/*
 * Collects printed bytes in the caller's buffer and appends them to a text file at each end of
 * line or at 4096 bytes.
 */
#include "storage/printer_device.h"

#include <fcntl.h>

#include "storage/atari_names.h"
#include "storage/regular_file.h"

uint8_t FlushPrinter(std::vector<uint8_t> &pending, const std::string &path) {
    if (pending.empty()) return StatusOk;
    bool good = WriteRegularFile(path, O_APPEND, pending.data(), pending.size());
    // Emptied after a failure too, so those bytes are not sent again with the next line.
    pending.clear();
    return good ? StatusOk : StatusDeviceError;
}

uint8_t PrinterPut(std::vector<uint8_t> &pending, const std::string &path, uint8_t byte) {
    constexpr uint8_t Eol = 0x9B;
    pending.push_back(byte == Eol ? '\n' : byte);
    return byte == Eol || pending.size() >= 4096 ? FlushPrinter(pending, path) : StatusOk;
}
