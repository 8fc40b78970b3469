// The H: and D: devices' name mapping and the DOS 2 file-system paths they add. The input: a flags byte,
// a name text of up to 40 bytes (ended by $9B), then a disk image (zero-padded) and the data of a file
// the device writes onto it, split at a length given by two bytes. Last, the same name text and file data
// drive a run of device calls (CIO's zero page as the input sets it) on H1: in a scratch folder and on D1:
// holding the image.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "storage/atari_names.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/file_devices.h"

namespace {

void CheckName(const uint8_t *text, int length, bool wildcards) {
    AtariName name;
    if (ParseAtariName(text, length, wildcards, name) != StatusOk) return;
    const std::string host = HostNameOfAtari(name);
    // A name the devices accept reaches no other folder and no hidden file.
    if (host.empty() || host[0] == '.' || host.find('/') != std::string::npos ||
        host.find('\\') != std::string::npos)
        __builtin_trap();
    AtariName back;
    if (!wildcards && (!AtariNameOfHost(host, back) || std::memcmp(back, name, AtariNameLength) != 0))
        __builtin_trap(); // the host name reads back as the same Atari name
}

// Each step takes three bytes of `steps`: the function and the IOCB, the handler-table letter and unit,
// and ICAX1 (for the special functions the command).
void DeviceCalls(const std::vector<uint8_t> &image, bool enhanced, const uint8_t *name, size_t nameLength,
                 const uint8_t *steps, size_t stepBytes) {
    static const std::string folder = [] {
        const std::string path = FuzzScratchFile("h1");
        std::filesystem::create_directories(path);
        return path;
    }();
    FuzzHeadlessDesktop();
    SetHostFolder(1, folder);
    DiskImage[1] = image;
    DriveOn[1] = 1;
    DriveIs1050[1] = enhanced;
    DriveWriteProtect[1] = 0;
    DiskLayout[1] = DiskGeometry{128, enhanced ? 1040 : 720, false};
    std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
    std::memcpy(Ram.MainMemory + 0x0600, name, nameLength);
    Ram.MainMemory[0x0600 + nameLength] = 0x9B;
    const uint8_t letters[4] = {'H', 'D', 'P', 'X'};
    for (size_t at = 0; at + 3 <= std::min<size_t>(stepBytes, 3 * 64); at += 3) {
        const uint8_t function = DeviceFunctionBase + steps[at] % DeviceFunctionCount;
        const uint8_t iocb = static_cast<uint8_t>((steps[at] >> 4) & 0x70);
        Ram.MainMemory[0x031A] = letters[steps[at + 1] & 3];
        Ram.MainMemory[0x20] = 0;                                              // ICHIDZ
        Ram.MainMemory[0x21] = static_cast<uint8_t>((steps[at + 1] >> 2) & 3); // ICDNOZ
        Ram.MainMemory[0x22] = steps[at + 2];                                  // ICCOMZ
        Ram.MainMemory[0x24] = 0x00, Ram.MainMemory[0x25] = 0x06;              // ICBALZ
        Ram.MainMemory[0x2A] = steps[at + 2];                                  // ICAX1Z
        Ram.MainMemory[0x0340 + iocb + 12] = steps[at + 2];                    // ICAX3 for POINT
        CallFileDevice(function, iocb, steps[at + 1]);
    }
    CloseFileDevices();
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    data++, size--;
    const size_t nameLength = std::min<size_t>(size, 40);
    CheckName(data, static_cast<int>(nameLength), false);
    CheckName(data, static_cast<int>(nameLength), true);
    AtariName hostName;
    AtariNameOfHost(std::string(reinterpret_cast<const char *>(data), nameLength), hostName);
    data += nameLength, size -= nameLength;
    if (size < 2) return 0;

    const bool enhanced = flags & 1;
    const DosLayout &layout = enhanced ? Dos1050 : Dos810;
    size_t imageBytes = std::min<size_t>(size - 2, (data[0] | data[1] << 8) * 64u);
    data += 2, size -= 2;
    static std::vector<uint8_t> image(DiskImageSize);
    std::fill(image.begin(), image.end(), 0);
    std::memcpy(image.data(), data, std::min<size_t>(imageBytes, image.size()));
    const uint8_t *file = data + imageBytes;
    const size_t fileSize = size - imageBytes;

    AtariName all, name;
    std::memset(all, '?', AtariNameLength);
    std::memcpy(name, "FUZZ    DAT", AtariNameLength);
    std::vector<uint8_t> read;
    for (const DosEntry &e : FindDosEntries(image.data(), layout, all))
        ReadDosFile(image.data(), layout, e.Entry, read);
    DosFreeSectors(image.data(), layout);

    DeviceCalls(image, enhanced, data - nameLength - 2, nameLength, file, fileSize);

    const std::vector<uint8_t> before = image;
    if (WriteDosFile(image.data(), layout, name, file, fileSize) != DosImportResult::Done) {
        if (image != before) __builtin_trap(); // a refusal changes nothing
        return 0;
    }
    const std::vector<DosEntry> found = FindDosEntries(image.data(), layout, name);
    if (found.size() != 1) __builtin_trap(); // the old file of that name is replaced
    if (!ReadDosFile(image.data(), layout, found[0].Entry, read) ||
        read != std::vector<uint8_t>(file, file + fileSize))
        __builtin_trap(); // and the new one reads back
    if (flags & 2) LockDosFile(image.data(), found[0].Entry, true);
    if (flags & 4) RenameDosFile(image.data(), found[0].Entry, all);
    DeleteDosFile(image.data(), layout, found[0].Entry);
    for (const DosEntry &e : FindDosEntries(image.data(), layout, all))
        ReadDosFile(image.data(), layout, e.Entry, read);
    return 0;
}
