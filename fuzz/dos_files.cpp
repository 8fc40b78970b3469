// Export and import on arbitrary disk images: the input is the image (zero-padded) followed by a
// host file to import, split at a length given by the first two bytes.
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    bool enhanced = data[0] & 1;
    size_t imageBytes = std::min<size_t>(size - 3, (data[1] | data[2] << 8) * 64u);
    data += 3;
    size -= 3;
    static uint8_t image[DiskImageSize];
    std::memset(image, 0, sizeof image);
    std::memcpy(image, data, std::min<size_t>(imageBytes, sizeof image));
    const DosLayout &layout = enhanced ? Dos1050 : Dos810;

    for (const DosFile &file : CollectDosFiles(image, layout)) {
        if (file.HostName.empty() || file.HostName.find('/') != std::string::npos || file.HostName == "." ||
            file.HostName == "..")
            __builtin_trap(); // a suggested name must stay inside the chosen folder
    }

    std::vector<uint8_t> before(image, image + sizeof image);
    const uint8_t *host = data + imageBytes;
    size_t hostSize = size - imageBytes;
    std::string title(reinterpret_cast<const char *>(host), std::min<size_t>(hostSize, 12));
    if (ImportDosData(image, layout, title, host, hostSize) != DosImportResult::Done) {
        if (std::memcmp(before.data(), image, sizeof image) != 0)
            __builtin_trap(); // a refusal changes nothing
    } else {
        CollectDosFiles(image, layout);
    }
    return 0;
}
