// Any file offered as a disk image or a cartridge: inserted, its sectors read through the drive, saved and
// compared with the file it came from. The first byte picks the name the file is given, since the name
// decides its format.
#include <cstring>
#include <vector>

#include "core/machine.h"
#include "fuzz_common.h"
#include "host/media.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/regular_file.h"
#include "storage/roms.h"

namespace {

std::vector<uint8_t> ReadBack(const std::string &path) {
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    if (size > (1 << 20) + 1) return 0;
    static const char *const Names[4] = {"image.ATR", "image.atr", "image.XFD", "image.Atr"};
    int which = size ? data[0] & 3 : 0;
    if (size) data++, size--;
    std::string path = FuzzScratchFile(Names[which]);
    if (!FuzzWriteFile(path, data, size)) return 0;

    ResetDiskState();
    if (InsertDiskFile(1, path)) {
        if (!DriveIsDoubleDensity(1)) CollectDosFiles(DiskImage[1].data(), DriveIs1050[1] ? Dos1050 : Dos810);
        int highest = DriveHighestSector(1);
        for (int sector : {0, 1, 3, 4, 5, highest, highest + 1}) {
            uint8_t *bytes = DriveSector(1, sector);
            if ((bytes != nullptr) != (sector >= 1 && sector <= highest)) __builtin_trap();
            if (bytes) {
                volatile uint8_t last = bytes[SectorLength(DiskLayout[1], sector) - 1];
                (void)last;
            }
        }
        DriveModified[1] = 1;
        SaveDisk(1);
        std::vector<uint8_t> saved = ReadBack(path);
        if (saved.size() != size || (size && std::memcmp(saved.data(), data, size) != 0))
            __builtin_trap(); // an unchanged image saves as the file it came from
    }
    AddressMap.Model = which == 3 ? DeviceModel::Atari5200 : DeviceModel::Atari800;
    InsertCartridgeFile(path);
    InsertSuperRomFile(path);
    HeadlessClearMessages();
    return 0;
}
