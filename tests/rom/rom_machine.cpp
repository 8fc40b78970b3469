#include "rom_machine.h"

#include <algorithm>
#include <cstring>

#include "memory/memory_map.h"
#include "platform/headless/headless_input.h"
#include "platform/keys.h"
#include "storage/disk_image.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"

namespace {

bool ReadImage(const char *name, uint8_t *image, size_t size) {
    std::vector<uint8_t> bytes = ReadTestFile(std::string(VANTREL_RUNTIME_DIR) + "/" + name);
    if (bytes.size() != size) return false;
    std::memcpy(image, bytes.data(), size);
    return true;
}

char ScreenCodeToAscii(uint8_t code) {
    code &= 0x7F;
    if (code < 0x40) return static_cast<char>(code + 0x20);
    if (code >= 0x60) return static_cast<char>(code); // lower case
    return '?';                                       // graphics characters
}

} // namespace

bool PowerUpWithOurRoms(DeviceModel model) {
    PowerUpTestMachine(model);
    bool ok = ReadImage("vantrel-os-800.rom", Os800Image, sizeof Os800Image) &&
              ReadImage("vantrel-os-xl.rom", OsXlImage, sizeof OsXlImage) &&
              ReadImage("vantrel-basic.rom", BasicImage, sizeof BasicImage) &&
              ReadImage("vantrel-os-5200.rom", Os5200Image, sizeof Os5200Image);
    if (!ok) return false;
    Os800Available = OsXlAvailable = Os5200Available = 1;
    Model = model;
    SetHardwareReadWindow();
    PowerUpAgain();
    return true;
}

void PowerUpAgain() {
    RemoveMediaOnPowerUp = 0;
    PowerUp();
    WarmReset();
}

std::string ScreenRow(int row) {
    uint16_t base = static_cast<uint16_t>(PeekWord(0x58) + row * 40);
    std::string text;
    for (int c = 0; c < 40; c++)
        text += ScreenCodeToAscii(MainMemory[static_cast<uint16_t>(base + c)]);
    return text;
}

std::string ScreenText() {
    std::string text;
    for (int r = 0; r < 24; r++)
        text += ScreenRow(r) + "\n";
    return text;
}

std::string ModeSixText(uint16_t address, int length) {
    std::string text;
    for (int i = 0; i < length; i++)
        text += ScreenCodeToAscii(MainMemory[static_cast<uint16_t>(address + i)] & 0x3F);
    return text;
}

void TapKey(uint8_t virtualKey, bool shift) {
    if (shift) HeadlessKey(VK_SHIFT, true);
    HeadlessKey(virtualKey, true);
    RunTestFrames(3);
    HeadlessKey(virtualKey, false);
    if (shift) HeadlessKey(VK_SHIFT, false);
    RunTestFrames(3);
}

void InsertTestDisk(int d, const std::vector<uint8_t> &image, bool writeProtect) {
    std::memset(DiskImage[d], 0, DiskImageSize);
    std::memcpy(DiskImage[d], image.data(), std::min<size_t>(image.size(), DiskImageSize));
    DriveOn[d] = 1;
    DriveIs1050[d] = 0;
    DriveWriteProtect[d] = writeProtect ? 1 : 0;
    DriveModified[d] = 0;
}
