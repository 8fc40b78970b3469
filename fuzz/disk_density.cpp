// Any bytes as an ATR or raw disk image, in memory: an image that loads must save back as the bytes it
// came from, and the drive then answers a few command frames the input chooses (reads, writes of a
// sector's length, the configuration block and a format) without leaving its image.
#include <cstring>

#include "core/machine.h"
#include "fuzz_common.h"
#include "storage/disk_image.h"
#include "storage/sio.h"

namespace {

void Command(uint8_t command, int sector) {
    SioCommandLine(0x3C);
    SioCommandLine(0x34);
    for (uint8_t b : {uint8_t(0x31), command, uint8_t(sector & 0xFF), uint8_t(sector >> 8), uint8_t(0)})
        SioSerOutWrite(b);
    SioCommandLine(0x3C);
}

void Check() {
    if (DiskDataBytes[1] > DiskImage[1].size()) __builtin_trap();
    const int highest = DriveHighestSector(1);
    if (highest > MaxDiskSectors) __builtin_trap();
    if (highest > 0) {
        uint8_t *last = DriveSector(1, highest);
        if (!last || last + SectorLength(DiskLayout[1], highest) > DiskImage[1].data() + DiskImage[1].size())
            __builtin_trap();
    }
    if (DriveSector(1, highest + 1) || DriveSector(1, 0)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    if (size < 1 || size > MaxDiskFileSize + 1) return 0;
    const bool atr = data[0] & 1;
    data++, size--;
    ResetDiskState();
    ResetSioState();
    if (!LoadDiskImage(1, data, size, atr).Ok) return 0;
    uint8_t header[AtrHeaderSize];
    MakeAtrHeader(1, header);
    const size_t headerBytes = atr ? AtrHeaderSize : 0;
    if (headerBytes + DiskDataBytes[1] != size || std::memcmp(header, data, headerBytes) != 0 ||
        (DiskDataBytes[1] && std::memcmp(DiskImage[1].data(), data + headerBytes, DiskDataBytes[1]) != 0))
        __builtin_trap(); // an unchanged image saves as the bytes it came from
    Check();
    // The commands come from the image's last bytes: command, sector, and a byte for the data frames.
    for (size_t at = size >= 24 ? size - 24 : 0; at + 4 <= size; at += 4) {
        const uint8_t command = "RWPNOS!\""[data[at] & 7];
        Command(command, data[at + 1] | data[at + 2] << 8);
        if (command == 'W' || command == 'P' || command == 'O') {
            const int length =
                command == 'O' ? 12 : SectorLength(DiskLayout[1], data[at + 1] | data[at + 2] << 8);
            uint8_t frame[MaxDiskSectorSize];
            std::memset(frame, data[at + 3], sizeof frame);
            if (command == 'O' && length <= int(size)) std::memcpy(frame, data, 12);
            for (int i = 0; i < length; i++)
                SioSerOutWrite(frame[i]);
            SioSerOutWrite(SioChecksum(frame, length));
        }
        Check();
    }
    HeadlessClearMessages();
    return 0;
}
