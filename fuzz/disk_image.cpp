// Any file offered as a disk image or a cartridge: inserted, saved and read back, with its DOS files
// listed. The first byte picks the name the file is given, since the name decides its format.
#include <cstring>

#include "host/media.h"
#include "core/machine.h"
#include "fuzz_common.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/roms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    if (size > MaxDiskFileSize + 1) return 0;
    static const char *const Names[4] = {"image.ATR", "image.atr", "image.DSK", "image.Atr"};
    int which = size ? data[0] & 3 : 0;
    if (size) data++, size--;
    std::string path = FuzzScratchFile(Names[which]);
    if (!FuzzWriteFile(path, data, size)) return 0;

    ResetDiskState();
    if (InsertDiskFile(1, path)) {
        CollectDosFiles(DiskImage[1], DriveIs1050[1] ? Dos1050 : Dos810);
        DriveModified[1] = 1;
        SaveDisk(1);
        std::vector<uint8_t> image(DiskImage[1], DiskImage[1] + DriveImageBytes(1));
        bool is1050 = DriveIs1050[1];
        if (InsertDiskFile(1, path) != 1 || DriveIs1050[1] != is1050 ||
            std::memcmp(image.data(), DiskImage[1], image.size()) != 0)
            __builtin_trap(); // a saved image must load back as it was
    }
    Model = which == 3 ? DeviceModel::Atari5200 : DeviceModel::Atari800;
    InsertCartridgeFile(path);
    InsertSuperRomFile(path);
    HeadlessClearMessages();
    return 0;
}
