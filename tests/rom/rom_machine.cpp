/*
 * Powers up the emulated machine with the ROM images from the runtime directory and drives it for
 * the tests: screen memory as text, key presses, disks and calls into the OS. `PowerUpWithOurRoms`
 * has to succeed before the rest is of use. An OS call runs through a small stub written into the
 * machine's own RAM at $3000, which leaves the registers at $3F00-$3F03, so a test must not keep
 * anything there across a call. CIO calls fill in an IOCB first and then take the same path. All
 * of it works on the emulator's global state, so calls cannot overlap.
 */
#include "rom_machine.h"

#include <algorithm>
#include <cstring>

#include "core/cycle_loop.h"
#include "memory/memory_map.h"
#include "platform/headless/headless_input.h"
#include "platform/keys.h"
#include "storage/disk_image.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"

namespace {

// A file of any other size is refused before the copy, so `image` is then left as it was.
bool ReadImage(const char *name, uint8_t *image, size_t size) {
    std::vector<uint8_t> bytes = ReadTestFile(std::string(VANTREL_RUNTIME_DIR) + "/" + name);
    if (bytes.size() != size) return false;
    std::memcpy(image, bytes.data(), size);
    return true;
}

// Bit 7, inverse video, is dropped first. Codes below $40 are ASCII less $20, so $28 becomes 'H';
// $60-$7F are the same in both.
char ScreenCodeToAscii(uint8_t code) {
    code &= 0x7F;
    if (code < 0x40) return static_cast<char>(code + 0x20);
    if (code >= 0x60) return static_cast<char>(code); // lower case
    return '?';                                       // graphics characters
}

} // namespace

bool PowerUpWithOurRoms(DeviceModel model, VideoRegion region) {
    PowerUpTestMachine(model, region);
    bool ok = ReadImage("vantrel-os-800.rom", Os800Image, sizeof Os800Image) &&
              ReadImage("vantrel-os-xl.rom", OsXlImage, sizeof OsXlImage) &&
              ReadImage("vantrel-basic.rom", BasicImage, sizeof BasicImage) &&
              ReadImage("vantrel-os-5200.rom", Os5200Image, sizeof Os5200Image);
    if (!ok) return false;
    Os800Available = OsXlAvailable = Os5200Available = 1;
    AddressMap.Model = model;
    SetHardwareReadWindow();
    // The first power-up came before the images were read, so the machine has to start again to
    // run them.
    PowerUpAgain();
    return true;
}

void PowerUpAgain() {
    // Cleared first so that a disk or program put in before the call is still there afterwards.
    RemoveMediaOnPowerUp = 0;
    PowerUp();
    WarmReset();
}

std::string ScreenRow(int row) {
    uint16_t base = static_cast<uint16_t>(PeekWord(0x58) + row * 40);
    std::string text;
    for (int c = 0; c < 40; c++)
        text += ScreenCodeToAscii(Ram.MainMemory[static_cast<uint16_t>(base + c)]);
    return text;
}

std::string ScreenText() {
    std::string text;
    for (int r = 0; r < 24; r++)
        text += ScreenRow(r) + "\n";
    return text;
}

// The top two bits of a character choose its colour in this mode, so they are masked off and only
// six bits select the letter.
std::string ModeSixText(uint16_t address, int length) {
    std::string text;
    for (int i = 0; i < length; i++)
        text += ScreenCodeToAscii(Ram.MainMemory[static_cast<uint16_t>(address + i)] & 0x3F);
    return text;
}

void PressReset() {
    HeadlessKey(VK_F12, true);
    LoopExit exit = RunTestFrames(1);
    HeadlessKey(VK_F12, false);
    // The loop only reports the reset key; the reset itself is carried out here, after the key is
    // released.
    if (exit == LoopExit::WarmReset) WarmReset();
}

// Shift goes down before the key and up after it. The frames after the release let the machine see
// the key up, so that tapping the same key again is a new press.
void TapKey(uint8_t virtualKey, bool shift) {
    if (shift) HeadlessKey(VK_SHIFT, true);
    HeadlessKey(virtualKey, true);
    RunTestFrames(3);
    HeadlessKey(virtualKey, false);
    if (shift) HeadlessKey(VK_SHIFT, false);
    RunTestFrames(3);
}

// Sector n is at (n - 1) * 128, so the table of free sectors, sector 360, is at 359 * 128. A set
// bit means free: sector 4 is bit $08 of byte 10. Sectors 4-719 without 360-368 make the 707 free
// ones.
std::vector<uint8_t> FormattedDosDisk(bool enhanced) {
    std::vector<uint8_t> image(DiskImageSize, 0);
    uint8_t *vtoc = image.data() + 359 * 128;
    auto setFree = [&](int n) {
        if (n < 720)
            vtoc[10 + n / 8] |= static_cast<uint8_t>(0x80 >> (n % 8));
        else
            image[1023 * 128 + 84 + (n - 720) / 8] |= static_cast<uint8_t>(0x80 >> ((n - 720) % 8));
    };
    vtoc[0] = 2;
    vtoc[3] = 707 & 0xFF;
    vtoc[4] = 707 >> 8;
    for (int n = 4; n < 720; n++)
        if (n < 360 || n > 368) setFree(n);
    if (enhanced) {
        for (int n = 720; n <= 1023; n++)
            setFree(n);
        // Sector 1024 repeats the first table from byte 16 on, that is sectors 48-719 in 84 bytes,
        // and continues with 720-1023, which are 304 more. The copy must come after the loop that
        // marks the lower sectors.
        std::memcpy(image.data() + 1023 * 128, vtoc + 16, 84);
        image[1023 * 128 + 122] = 304 & 0xFF;
        image[1023 * 128 + 123] = 304 >> 8;
    }
    return image;
}

void InsertTestDisk(int d, const std::vector<uint8_t> &image, bool writeProtect) {
    SetSingleDensityImage(d, image.data(), image.size());
    DriveOn[d] = 1;
    DriveIs1050[d] = 0;
    DriveWriteProtect[d] = writeProtect ? 1 : 0;
    DriveModified[d] = 0;
}

namespace {
// `StubDone` is the address of the stub's last instruction, 17 bytes in, a JMP to itself. It must
// move with any change to the stub's length.
constexpr uint16_t Stub = 0x3000, StubDone = 0x3011, StubOut = 0x3F00;

void SetIocb(int iocb, uint8_t command, uint16_t buffer, uint16_t length) {
    uint16_t base = static_cast<uint16_t>(0x0340 + iocb * 16);
    Ram.MainMemory[base + 2] = command;
    Ram.MainMemory[base + 4] = static_cast<uint8_t>(buffer & 0xFF);
    Ram.MainMemory[base + 5] = static_cast<uint8_t>(buffer >> 8);
    Ram.MainMemory[base + 8] = static_cast<uint8_t>(length & 0xFF);
    Ram.MainMemory[base + 9] = static_cast<uint8_t>(length >> 8);
}
} // namespace

// PHP comes straight after the JSR to keep the flags the routine returned; they are pulled through
// A only once A itself has been stored.
void StartOsCall(uint16_t address, uint8_t a, uint8_t x, uint8_t y) {
    constexpr uint16_t Out = StubOut;
    LoadBytes(Stub, {0x20,
                     static_cast<uint8_t>(address & 0xFF),
                     static_cast<uint8_t>(address >> 8), // JSR
                     0x08,                               // PHP
                     0x8D,
                     Out & 0xFF,
                     Out >> 8,
                     0x8E,
                     (Out + 1) & 0xFF,
                     Out >> 8, // STA, STX
                     0x8C,
                     (Out + 2) & 0xFF,
                     Out >> 8,
                     0x68,
                     0x8D,
                     (Out + 3) & 0xFF,
                     Out >> 8, // STY, PLA, STA
                     0x4C,
                     StubDone & 0xFF,
                     StubDone >> 8}); // JMP *
    // The instruction under way is finished first, since changing PC in the middle of one would
    // mix it with the stub.
    while (Timing.CyclesLeft > 0 || Timing.CpuHalted)
        StepCycle();
    Cpu.PC = Stub;
    Cpu.A = a;
    Cpu.X = x;
    Cpu.Y = y;
    // Interrupts are let in, so that OS routines that wait for them can finish.
    Cpu.OtherFlags &= static_cast<uint8_t>(~FlagI);
}

// When the frames run out, `returned` is false and the other four values are just what those bytes
// held, perhaps from an earlier call.
OsResult FinishOsCall(int maxFrames) {
    bool returned = RunUntilPc(StubDone, static_cast<int64_t>(maxFrames) * Timing.CyclesPerFrame);
    return {returned, Peek(StubOut), Peek(StubOut + 1), Peek(StubOut + 2), Peek(StubOut + 3)};
}

OsResult CallOs(uint16_t address, uint8_t a, uint8_t x, uint8_t y, int maxFrames) {
    StartOsCall(address, a, x, y);
    return FinishOsCall(maxFrames);
}

void StartCioCall(int iocb, uint8_t command, uint16_t buffer, uint16_t length) {
    SetIocb(iocb, command, buffer, length);
    // CIO takes the channel in X as its number times 16: channel 6 is $60.
    StartOsCall(0xE456, 0, static_cast<uint8_t>(iocb * 16));
}

OsResult CallCio(int iocb, uint8_t command, uint16_t buffer, uint16_t length, uint8_t aux1, uint8_t aux2) {
    SetIocb(iocb, command, buffer, length);
    uint16_t base = static_cast<uint16_t>(0x0340 + iocb * 16);
    // For the other commands `aux1` and `aux2` are ignored, so a PUT after an OPEN with 12 still
    // finds 12 there.
    if (command == 3 || command >= 0x0D) { // the others use the IOCB's own AUX bytes
        Ram.MainMemory[base + 10] = aux1;
        Ram.MainMemory[base + 11] = aux2;
    }
    return CallOs(0xE456, 0, static_cast<uint8_t>(iocb * 16));
}

void PutBytes(uint16_t address, const std::string &bytes) {
    for (char ch : bytes)
        Ram.MainMemory[address++] = static_cast<uint8_t>(ch);
}

// Channel 0 is the screen editor and $0B writes bytes. No end of line is added, and the text
// overwrites whatever a test had in `ScratchBuffer`.
OsResult PrintToScreen(const std::string &text) {
    PutBytes(ScratchBuffer, text);
    return CallCio(0, 0x0B, ScratchBuffer, static_cast<uint16_t>(text.size()));
}
