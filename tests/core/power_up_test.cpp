/*
 * Checks what a power-up, a model change, the RESET key and a CPU crash do to memory, to the
 * request flags and to what the host is told. Many tests supply a made-up OS, plant marker bytes
 * in RAM, call the power-up entry and then the warm reset, and see which markers survive.
 * RemoveMediaOnPowerUp ties several of them together: a model change or a crash with Ctrl held
 * sets it, and the next power-up uses it up. Keys and flags are global, so a key is held only
 * around the call that reads it.
 */
#include "core/cycle_loop.h"
#include "core/host_events.h"
#include "core/machine.h"
#include "host/menus.h"
#include "host/paths.h"
#include "host/run_loop.h"
#include "host/trace.h"
#include "memory/memory_map.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t OsEntry = 0xE000;

// A made-up OS image whose reset vector points at `OsEntry`, marked with 0xC5 bytes.
void ProvideOs(DeviceModel model) {
    auto vectorAt = [](uint8_t *image, size_t size) {
        std::memset(image, 0xC5, size);
        // The image ends at 0xFFFF, so its fourth and third bytes from the end are the reset
        // vector at 0xFFFC, low byte first: 0x00, then 0xE0.
        image[size - 4] = OsEntry & 0xFF;
        image[size - 3] = OsEntry >> 8;
    };
    switch (model) {
    case DeviceModel::Atari800: vectorAt(Os800Image, sizeof Os800Image), Os800Available = 1; break;
    case DeviceModel::Atari5200: vectorAt(Os5200Image, sizeof Os5200Image), Os5200Available = 1; break;
    default: vectorAt(OsXlImage, sizeof OsXlImage), OsXlAvailable = 1; break;
    }
}

// `to` is exclusive, and the addresses are 32 bits wide so that a range can end at 0x10000, which
// a uint16_t could not hold.
bool AllBytes(uint32_t from, uint32_t to, uint8_t value) {
    for (uint32_t a = from; a < to; a++)
        if (Ram.MainMemory[a] != value) return false;
    return true;
}

// For areas that do not end up as plain zeros, such as chip registers with starting values.
// Finding no byte of the earlier fill shows that each one was overwritten.
bool NoByte(uint32_t from, uint32_t to, uint8_t value) {
    for (uint32_t a = from; a < to; a++)
        if (Ram.MainMemory[a] == value) return false;
    return true;
}

// The loop's own sequence after a power-up request: entry C, then D.
bool PowerUpAndReset() {
    if (!EnterPowerUp()) return false;
    EnterWarmReset();
    return true;
}

} // namespace

TEST(PowerUpEntries, PowerUpClearsRamBelowRomBaseAndTheRegisters) {
    PowerUpTestMachine();
    ProvideOs(DeviceModel::Atari800);
    std::memset(Ram.MainMemory, 0xAA, sizeof Ram.MainMemory);
    ASSERT_TRUE(PowerUpAndReset());
    EXPECT_TRUE(AllBytes(0x0000, 0xC000, 0x00));
    EXPECT_TRUE(AllBytes(0xC000, 0xD000, 0xAA)) << "not RAM on the 400/800: left alone";
    EXPECT_TRUE(NoByte(0xD000, 0xD800, 0xAA)) << "the register area is cleared";
    EXPECT_EQ(Ram.MainMemory[NMIST], 0x00);
    EXPECT_EQ(Ram.MainMemory[IRQST], 0xF7); // only "output complete": nothing is being sent
    EXPECT_EQ(Ram.MainMemory[0xD800], 0xC5) << "the OS image";
    EXPECT_EQ(Cpu.PC, OsEntry);
}

TEST(PowerUpEntries, ModelChangeClearsAllMemory) {
    PowerUpTestMachine();
    ProvideOs(DeviceModel::Atari800);
    std::memset(Ram.MainMemory, 0xAA, sizeof Ram.MainMemory);
    SelectModel();
    EXPECT_EQ(RemoveMediaOnPowerUp, 1);
    ASSERT_TRUE(PowerUpAndReset());
    EXPECT_TRUE(AllBytes(0x0000, 0xD000, 0x00));
    // The registers and the OS image lie above 0xD000, so up there only the absence of the old
    // fill can be checked, not zeros.
    EXPECT_TRUE(NoByte(0x0000, 0x10000, 0xAA));
    EXPECT_EQ(Ram.MainMemory[0xD800], 0xC5);
}

TEST(PowerUpEntries, XlResetKeyAfterAModelChangeKeepsRam) {
    // The model change removes media at its own power-up; the RESET key afterwards must not again.
    PowerUpTestMachine(DeviceModel::Atari800XL);
    ProvideOs(DeviceModel::Atari800XL);
    SelectModel();
    // This power-up uses up the media removal that SelectModel asked for. The marker is planted
    // only afterwards, so it can be lost only if the RESET key clears memory again.
    ASSERT_TRUE(PowerUpAndReset());
    Ram.MainMemory[0x4000] = 0x99;
    HostKeyDown[VK_F12] = 1;
    EXPECT_EQ(RunTestFrames(1), LoopExit::WarmReset);
    HostKeyDown[VK_F12] = 0;
    WarmReset();
    EXPECT_EQ(Ram.MainMemory[0x4000], 0x99);
    EXPECT_EQ(RemoveMediaOnPowerUp, 0);
}

// The machine's own part of the entries calls no menu and no window: what the host must show comes
// out of the event queue, and nothing of it reaches the desktop before the host performs it.
TEST(PowerUpEntries, ModelChangeAndPowerUpPostWhatTheHostMustShow) {
    PowerUpTestMachine(DeviceModel::Atari130XE);
    ProvideOs(DeviceModel::Atari130XE);
    // Emptied after the fixture's own power-up, so the events taken below come from the model
    // change, the power-up and the warm reset alone.
    ResetHostEvents();
    SelectModel();
    ASSERT_TRUE(PowerUp().Ok);
    WarmReset();
    std::vector<HostEvent> events = TakeHostEvents();
    auto posted = [&](const HostEvent &e) {
        return std::find(events.begin(), events.end(), e) != events.end();
    };
    EXPECT_TRUE(posted({HostEventKind::MenuCheck, Id130XE, true, {}}));
    EXPECT_TRUE(posted({HostEventKind::MenuCheck, Id800XL, false, {}}));
    EXPECT_TRUE(posted({HostEventKind::MenuEnable, IdInsertSuperRom, true, {}}));
    EXPECT_TRUE(posted({HostEventKind::TopCaption, MenuRom, false, "ROM [-]"}));
    EXPECT_TRUE(posted({HostEventKind::TopCaption, MenuDrive1, false, "Drive 1 [-]"}));
    EXPECT_TRUE(posted({HostEventKind::FitWindow, 0, false, {}}));

    // A missing OS is a refusal with its text, not a message box.
    Os800Available = 0;
    AddressMap.Model = DeviceModel::Atari800;
    // Cleared first, so that an empty list afterwards proves PowerUp itself showed no message.
    HeadlessClearMessages();
    LoadResult missing = PowerUp();
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Error, "Cannot open OS file for 400/800.");
    EXPECT_TRUE(missing.Abort);
    EXPECT_TRUE(HeadlessMessages().empty());
}

TEST(PowerUpEntries, PowerUpUsesUpItsRequest) {
    PowerUpTestMachine();
    ProvideOs(DeviceModel::Atari800);
    PendingCommand.Power = 1;
    PowerUpRequest = 1;
    ASSERT_TRUE(PowerUpAndReset());
    EXPECT_EQ(PendingCommand.Power, 0);
    EXPECT_EQ(PowerUpRequest, 0);
}

TEST(PowerUpEntries, MissingOsEndsTheLoop) {
    PowerUpTestMachine();
    Os800Available = 0;
    EXPECT_FALSE(PowerUp().Ok);
    // No loop runs here, so PowerUp itself must have set the flag, besides reporting the failure
    // in its result.
    EXPECT_EQ(QuitRequested, 1);
}

TEST(PowerUpEntries, Empty5200SlotGetsItsPlaceholderHeaderEveryTime) {
    static const uint8_t header[24] = {0x40, 0x40, 0x40, 0x40, 0x15, 0x12, 0x10, 0x10,
                                       0x40, 0x23, 0x2F, 0x2E, 0x33, 0x2F, 0x2C, 0x25,
                                       0x40, 0x40, 0x40, 0x40, 0x59, 0x56, 0x92, 0xFE};
    PowerUpTestMachine(DeviceModel::Atari5200);
    ProvideOs(DeviceModel::Atari5200);
    // The second round overwrites the header with 0x55 again, so it passes only if each power-up
    // writes the header anew. The 24 bytes from 0xBFE8 end right below 0xC000.
    for (int round = 0; round < 2; round++) {
        std::memset(Ram.MainMemory, 0x55, 0xF800);
        ASSERT_TRUE(PowerUpAndReset());
        EXPECT_EQ(AddressMap.RomBase, 0x4000);
        EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xBFE8, header, sizeof header), 0) << "round " << round;
        EXPECT_TRUE(AllBytes(0x0000, 0x4000, 0x00));
        EXPECT_TRUE(NoByte(0xC000, 0xF800, 0x55)) << "the 5200 register and ROM window is cleared";
    }
}

TEST(PowerUpEntries, XlResetKeyBringsTheOsBackAndKeepsRam) {
    PowerUpTestMachine(DeviceModel::Atari800XL);
    ProvideOs(DeviceModel::Atari800XL);
    ASSERT_TRUE(PowerUpAndReset());
    HardwareWrite(0xD301, 0xFE); // PORTB bit 0 clear: RAM under the OS
    ASSERT_EQ(MemoryMapping.OsRomSwitchedOut, 1);
    // With the OS switched out this address is RAM. The warm reset must put the OS image back over
    // it, so 0x77 gives way to 0xC5 while the marker at 0x4000 stays.
    Ram.MainMemory[0xC000] = 0x77;
    Ram.MainMemory[0x4000] = 0x99;
    HostKeyDown[VK_F12] = 1;
    EXPECT_EQ(RunTestFrames(2), LoopExit::WarmReset);
    HostKeyDown[VK_F12] = 0;
    WarmReset();
    EXPECT_EQ(MemoryMapping.OsRomSwitchedOut, 0);
    EXPECT_EQ(Ram.MainMemory[0xC000], 0xC5);
    EXPECT_EQ(Ram.MainMemory[0x4000], 0x99);
    EXPECT_EQ(Cpu.PC, OsEntry);
}

TEST(CrashRecovery, StopsTracingDumpsMemoryTellsTheUserAndCtrlRemovesMedia) {
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl held" : "no Ctrl");
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantrel_loop_crash";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Trace");
        std::string savedDirectory = StartupDirectory;
        StartupDirectory = folder.string();

        PowerUpTestMachine();
        // The NOP lets one ordinary instruction run first, so the crash comes from within a
        // running program and not at its first opcode.
        LoadBytes(TestResetAddress, {0xEA, 0x02}); // NOP, then an opcode that stops the CPU
        Tracing = 1;
        EXPECT_EQ(RunTestCycles(100), LoopExit::Crash);
        // CrashRecovery reads the key while it runs, so Ctrl is held just for that call. It only
        // sets the removal flag; the media go at the next power-up.
        HostKeyDown[VK_CONTROL] = ctrl;
        CrashRecovery();
        HostKeyDown[VK_CONTROL] = 0;
        // Restored before the first ASSERT below, because a failing ASSERT leaves the test at once
        // and later tests would inherit the temporary folder.
        StartupDirectory = savedDirectory;

        EXPECT_EQ(Tracing, 0);
        ASSERT_FALSE(HeadlessMessages().empty());
        EXPECT_EQ(HeadlessMessages().back().Text,
                  "Atari Computer crashed!\r\rKeep CTRL pressed to remove ROMs and disks.");
        EXPECT_EQ(HeadlessMessages().back().Caption, "Vantrel: Warning Message");
        EXPECT_TRUE(std::filesystem::exists(folder / "Trace" / "Vantrel Memory Dump Full 0000_ffff.bin"));
        std::ifstream trace(folder / "Trace" / "Vantrel System Trace.txt");
        std::string line, last;
        while (std::getline(trace, line))
            last = line;
        EXPECT_NE(last.find("6502 CRASH =====>"), std::string::npos) << last;
        EXPECT_EQ(RemoveMediaOnPowerUp, ctrl ? 1 : 0);
        std::filesystem::remove_all(folder);
    }
}
