// The serial bus fed with arbitrary PBCTL and SEROUT writes and scanline ticks against both drives.
#include "storage/sio.h"
#include "core/machine.h"
#include "fuzz_common.h"
#include "storage/disk_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    ResetSioState();
    ResetDiskState();
    QuitPosted = 0;
    Interrupts.IrqEnableMask = 0x38;
    // The input is read in pairs, an operation byte and its value; an odd last byte is left
    // unused.
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint8_t op = data[i], value = data[i + 1];
        switch (op & 7) {
        case 0: SioCommandLine(value); break;
        case 1:
        case 2: SioSerOutWrite(value); break;
        // Bit 0 of the value picks drive 1 or 2 and bit 7 is the new setting: $81 turns it on for
        // drive 2.
        case 3: DriveIs1050[1 + (value & 1)] = value >> 7; break;
        case 4: DriveWriteProtect[1 + (value & 1)] = value >> 7; break;
        case 5: DriveOn[1 + (value & 1)] = value >> 7; break;
        default:
            // Operations 6 and 7 give value + 1 ticks, so from 1 to 256.
            for (int line = 0; line <= value; line++)
                SioScanlineTick();
            break;
        }
    }
    HeadlessClearMessages();
    return 0;
}
