// Any four files read as the OS ROMs (400/800, XL/XE, BASIC, 5200), some of them missing, with any
// DEVICE setting. The first byte says which files exist (bits 0-3) and the setting (bits 4-6); the next
// four bytes are the files' lengths in 64-byte steps, the rest their bytes in turn. Each image read must
// be its file, cut or filled with $FF; the model chosen must have its OS, which the install then puts
// in place.
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/machine.h"
#include "fuzz_common.h"
#include "memory/memory_map.h"
#include "storage/roms.h"

namespace {

struct OsFile {
    std::string *Name;
    uint8_t *Image;
    size_t Size;
};

bool ImageIsFile(const uint8_t *image, size_t imageSize, const std::vector<uint8_t> &file) {
    for (size_t i = 0; i < imageSize; i++)
        if (image[i] != (i < file.size() ? file[i] : 0xFF)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5) return 0;
    FuzzHeadlessDesktop();
    const OsFile files[4] = {{&Os800FileName, Os800Image, sizeof Os800Image},
                             {&OsXlFileName, OsXlImage, sizeof OsXlImage},
                             {&BasicFileName, BasicImage, sizeof BasicImage},
                             {&Os5200FileName, Os5200Image, sizeof Os5200Image}};
    uint8_t present = data[0] & 15;
    ConfiguredDevice = data[0] >> 4 & 7;
    const uint8_t *lengths = data + 1;
    data += 5, size -= 5;
    std::vector<uint8_t> contents[4];
    for (int f = 0; f < 4; f++) {
        size_t n = std::min<size_t>(size, lengths[f] * 64u + (lengths[f] & 63));
        contents[f].assign(data, data + n);
        data += n, size -= n;
        *files[f].Name = FuzzScratchFile("os" + std::to_string(f) + ".rom");
        unlink(files[f].Name->c_str());
        if (present & 1 << f) {
            if (!FuzzWriteFile(*files[f].Name, contents[f].data(), contents[f].size())) return 0;
        }
    }
    AddressMap.Model = DeviceModel::Atari800;
    bool loaded = LoadOsRomFiles().Ok;
    bool xl = (present & 3 << 1) == 3 << 1;
    if (Os800Available != (present & 1) || OsXlAvailable != xl || Os5200Available != (present >> 3 & 1))
        __builtin_trap();
    if (loaded != ((present & 1) || xl || (present & 8))) __builtin_trap();
    for (int f = 0; f < 4; f++)
        if ((present & 1 << f) && !ImageIsFile(files[f].Image, files[f].Size, contents[f])) __builtin_trap();
    if (!loaded) return 0;
    if (!InstallOsRom().Ok) __builtin_trap(); // the model chosen is one whose OS was read
    const uint8_t *os = AddressMap.Model == DeviceModel::Atari800    ? Ram.MainMemory + 0xD800
                        : AddressMap.Model == DeviceModel::Atari5200 ? Ram.MainMemory + 0xF800
                                                                     : Ram.MainMemory + 0xC000;
    size_t osSize = AddressMap.Model == DeviceModel::Atari800    ? sizeof Os800Image
                    : AddressMap.Model == DeviceModel::Atari5200 ? sizeof Os5200Image
                                                                 : sizeof OsXlImage;
    const uint8_t *image = AddressMap.Model == DeviceModel::Atari800    ? Os800Image
                           : AddressMap.Model == DeviceModel::Atari5200 ? Os5200Image
                                                                        : OsXlImage;
    if (std::memcmp(os, image, osSize) != 0) __builtin_trap();
    QuitRequested = 0;
    return 0;
}
