// The menu bar table, accelerators and the command paths: at once, queued, dispatched.
#include "host_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/machine.h"
#include "core/run_control.h"
#include "host/dump.h"
#include "host/trace.h"
#include "input/joystick.h"
#include "video/players.h"

// Sends menu ids through WindowCommand and checks the flags, check marks, captions and files that
// result. Some ids act at once. Others set CommandPending and a code in one byte of
// PendingCommand, and the change itself is made when DispatchCommands runs. Tests that send
// several queued commands clear the pending state in between, so that each dispatch sees only its
// own command. The flags are globals, so several tests put back what they changed.
class MenuTest : public HostTest {
  protected:
    // As the window procedure does it: flag, then the handler.
    void Command(int id) { WindowCommand(id); }
};

TEST_F(MenuTest, TableHasEveryItemOnceInItsMenu) {
    std::set<int> ids;
    for (int i = 0; i < MenuTableSize; i++) {
        const MenuEntry &e = MenuTable[i];
        ASSERT_GE(e.Position, 0);
        ASSERT_LT(e.Position, MenuPositions);
        // Entries with id 0 carry no command and may occur many times, so only the others must be
        // unique. The second member of insert's result is false for an id already in the set.
        if (e.Id) {
            EXPECT_TRUE(ids.insert(e.Id).second) << "id " << e.Id << " listed twice";
        }
    }
    // At least one item from each of the eleven menus. Each is checked in the table and again in
    // the window's menu bar, which separates a wrong table entry from an error in building the
    // bar.
    struct {
        int Id, Position;
        const char *Text;
    } samples[] = {
        {IdPowerUp, MenuSystem, "Power up\tAlt+Z"},
        {IdExit, MenuSystem, "Exit\tAlt+Q"},
        {IdToggleFullScreen, MenuDisplay, "Toggle Full Screen\tAlt+Space"},
        {IdPaste, MenuEdit, "Paste\tCtrl+Shift+V"},
        {Id130XE, MenuDevice, "130XE\tAlt+3"},
        {IdInsertSuperRom, MenuRom, "Insert SuperROM..."},
        {IdD1Insert, MenuDrive1, "Insert Disk...\tAlt+C"},
        {IdD2Insert, MenuDrive2, "Insert Disk..."},
        {IdJoystickLgtq, MenuInput, "Emulate Joystick 0 using L<>?"},
        {IdDisableMultiColour, MenuTools, "Disable Player Multiple Colours"},
        {IdTraceCpuRamOnly, MenuTrace, "Only Trace CPU in RAM"},
        {IdAbout, MenuHelp, "About Vantrel"},
    };
    for (const auto &s : samples) {
        const MenuEntry *e = FindMenuEntry(s.Id);
        ASSERT_NE(e, nullptr) << s.Id;
        EXPECT_EQ(e->Position, s.Position) << s.Id;
        EXPECT_STREQ(e->Text, s.Text);
        EXPECT_EQ(PlatformWindow.MenuItemText(s.Id), s.Text);
    }
    // The order here fixes the position constants, from System at 0 to Help at 10. The [-] stands
    // in captions that later show a choice, such as the device model.
    const char *captions[] = {"System",      "Edit",  "Display", "Device [-]", "ROM [-]", "Drive 1 [-]",
                              "Drive 2 [-]", "Input", "Tools",   "Trace",      "Help"};
    ASSERT_EQ(PlatformWindow.TopMenuCount(), MenuPositions);
    for (int p = 0; p < MenuPositions; p++)
        EXPECT_EQ(PlatformWindow.TopMenuCaption(p), captions[p]);
}

// The ids are written as numbers, so renumbering a constant shows up here. A key without a command
// gives 0, which is therefore no usable id.
TEST_F(MenuTest, AcceleratorsAreAltKeys) {
    struct {
        uint8_t Key;
        int Id;
    } keys[] = {{'Z', 181}, {'S', 131}, {'E', 1211}, {'P', 3000}, {'Q', 1116}, {' ', 136}, {'D', 137},
                {'A', 135}, {'1', 111}, {'2', 113},  {'3', 115},  {'4', 117},  {'X', 119}, {'C', 151}};
    for (const auto &k : keys)
        EXPECT_EQ(AcceleratorCommand(k.Key), k.Id) << char(k.Key);
    EXPECT_EQ(AcceleratorCommand('B'), 0);
    EXPECT_EQ(AcceleratorCommand(0), 0);
}

// An id that is not in the menu must leave CommandPending at 0, or the dispatcher would be called
// with nothing to do.
TEST_F(MenuTest, UnknownIdRunsNoDispatcher) {
    for (int id : {0, 1, 150, 999, 4242, 65535}) {
        Command(id);
        EXPECT_EQ(CommandPending, 0) << id;
    }
    Command(0x10000 | IdSize960); // only the low 16 bits carry the id
    EXPECT_EQ(CommandPending, 1);
    // The bit above the low 16 is dropped, and what remains is the plain IdSize960 with its code
    // 8.
    EXPECT_EQ(PendingCommand.System, 8);
}

TEST_F(MenuTest, QueuedCommandsSetTheirPendingByte) {
    struct {
        int Id;
        // A pointer to member names the byte each command belongs to, so one loop can check bytes
        // of different menus. The codes have a meaning only within their byte: 9 is PAL in Display
        // but cheat mode in System.
        uint8_t PendingCommandsData::*Byte;
        uint8_t Value;
    } cases[] = {
        {IdPowerUp, &PendingCommandsData::Power, 1},
        {IdSpeedCap, &PendingCommandsData::Display, 11},
        {IdCheatMode, &PendingCommandsData::System, 9},
        {IdSize640, &PendingCommandsData::System, 7},
        {IdSize960, &PendingCommandsData::System, 8},
        {IdNtsc, &PendingCommandsData::Display, 8},
        {IdPal, &PendingCommandsData::Display, 9},
        {IdShowFps, &PendingCommandsData::System, 11},
        {IdInsertRom, &PendingCommandsData::Rom, 9},
        {IdRemoveRom, &PendingCommandsData::Rom, 10},
        {IdInsertSuperRom, &PendingCommandsData::Rom, 12},
        {IdImportFile, &PendingCommandsData::System, 1},
        {IdExportFile, &PendingCommandsData::System, 3},
        {IdD1Remove, &PendingCommandsData::Drive1, 2},
        {IdD1WriteProtect, &PendingCommandsData::Drive1, 8},
        {IdD2Type1050, &PendingCommandsData::Drive2, 6},
        {IdDisableCollisions, &PendingCommandsData::System, 9},
    };
    for (const auto &c : cases) {
        // CommandPending would still be 1 from the row before, and the check below would then pass
        // without the command doing anything.
        ResetMenuState();
        Command(c.Id);
        EXPECT_EQ(CommandPending, 1) << c.Id;
        EXPECT_EQ(PendingCommand.*c.Byte, c.Value) << c.Id;
    }
}

// Both items switch the one CheatMode flag, so their marks must agree right after the command as
// well as after the dispatch. Starting from 0, the five commands give 1, 0, 1, 0, 1, whichever of
// the two items is used.
TEST_F(MenuTest, CheatModeAndDisableCollisionsShareTheirCheck) {
    for (int id : {IdCheatMode, IdDisableCollisions, IdDisableCollisions, IdCheatMode, IdCheatMode}) {
        ClearPendingCommands();
        Command(id);
        EXPECT_EQ(PlatformWindow.MenuItemChecked(IdCheatMode),
                  PlatformWindow.MenuItemChecked(IdDisableCollisions));
        DispatchCommands();
        EXPECT_EQ(PlatformWindow.MenuItemChecked(IdCheatMode), CheatMode == 1);
        EXPECT_EQ(PlatformWindow.MenuItemChecked(IdDisableCollisions), CheatMode == 1);
    }
    EXPECT_EQ(CheatMode, 1);
}

// These items change their flag inside the command itself, with no dispatch. Each is sent twice,
// which tests both directions and leaves the flag as it was.
TEST_F(MenuTest, ImmediateTogglesFollowTheirFlags) {
    struct {
        int Id;
        uint8_t *Flag;
    } cases[] = {
        {IdHideOverscan, &HideOverscan},
        {IdMaintainAspect, &MaintainAspect},
        {IdShareJoystick, &ShareJoystick},
        {IdShowJoystickInputs, &ShowJoystickInputs},
        {IdDisablePlayer2, &GtiaPlayers.PlanInputs.DisablePlayer[2]},
        {IdDisableMissiles, &DisableMissiles},
        {IdDisableDlis, &DisableDlis},
        {IdDisableDmaStealing, &DisableDmaStealing},
        {IdScanlineRuler, &ScanlineRuler},
        {IdBulletTime, &BulletTime},
        {IdIncludeCpu, &TraceCpu},
        {IdIncludeSio, &TraceSio},
        {IdTraceCpuRamOnly, &TraceCpuRamOnly},
        {IdRunInBackground, &RunInBackground},
    };
    for (const auto &c : cases) {
        uint8_t before = *c.Flag;
        Command(c.Id);
        // The negation gives 0 or 1, so this also requires that a flag holds no other value.
        EXPECT_EQ(*c.Flag, !before) << c.Id;
        EXPECT_EQ(PlatformWindow.MenuItemChecked(c.Id), *c.Flag == 1) << c.Id;
        Command(c.Id);
        EXPECT_EQ(*c.Flag, before) << c.Id;
    }
}

// The last row selects the 400/800 again, the model that SetUp starts with.
TEST_F(MenuTest, DeviceItemsSelectTheModelAndCaption) {
    struct {
        int Id;
        DeviceModel Model;
        const char *Caption;
    } cases[] = {{Id800XL, DeviceModel::Atari800XL, "Device [800XL]"},
                 {Id5200, DeviceModel::Atari5200, "Device [5200]"},
                 {Id130XE, DeviceModel::Atari130XE, "Device [130XE]"},
                 {Id400800, DeviceModel::Atari800, "Device [400/800]"}};
    for (const auto &c : cases) {
        // Cleared for each row, so that the 1 below is the request of this row and not of the one
        // before.
        ModelChangeRequest = 0;
        Command(c.Id);
        EXPECT_EQ(AddressMap.Model, c.Model);
        EXPECT_EQ(ModelChangeRequest, 1);
        EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuDevice), c.Caption);
    }
    ModelChangeRequest = 0;
}

TEST_F(MenuTest, DispatcherAppliesSizeFramesRegionAndSpeedCap) {
    FitWindow();
    Command(IdSize960);
    DispatchCommands();
    EXPECT_EQ(WindowSizeSetting, 3);
    int w, h;
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    // The client area is wider than the 960 in the item's name: 1056 by 720, which fits the 1920
    // by 1080 desktop of the fixture.
    EXPECT_EQ(w, 1056);
    EXPECT_EQ(h, 720);

    ClearPendingCommands();
    Command(IdFrames50); // at once: the check moves, the dispatcher sets the skip
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdFrames50));
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdFrames100));
    DispatchCommands();
    // The command has only moved the check mark so far. The skip in force and the stored setting
    // both change in the dispatch.
    EXPECT_EQ(FrameSkip, 2);
    EXPECT_EQ(FrameSkipSetting, 2);

    ClearPendingCommands();
    Command(IdPal);
    DispatchCommands();
    EXPECT_EQ(Timing.Region, VideoRegion::PAL);
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdPal));
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdNtsc));

    ClearPendingCommands();
    // The starting value is read and not assumed, so the test holds whichever way the cap is set
    // at the start.
    uint8_t cap = SpeedCap;
    Command(IdSpeedCap);
    DispatchCommands();
    EXPECT_EQ(SpeedCap, !cap);
    EXPECT_EQ(PlatformWindow.MenuItemChecked(IdSpeedCap), SpeedCap == 1);

    ClearPendingCommands();
    Command(IdPowerUp);
    DispatchCommands();
    EXPECT_EQ(PowerUpRequest, 1);
    // This item restarts the machine with its media left in place.
    EXPECT_EQ(RemoveMediaOnPowerUp, 0);
    // The request and the region are globals, so both are put back for whatever runs next in the
    // same program.
    PowerUpRequest = 0;
    SetVideoRegion(VideoRegion::NTSC);
}

// Follows a trace from start to stop and through a second start. The file is read only after the
// stop, when all lines must have reached it.
TEST_F(MenuTest, TracingCommandsWriteTheTraceFile) {
    std::filesystem::path file = Scratch / "Trace" / "Vantrel System Trace.txt";
    Command(IdStartTracing);
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStartTracing));
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdStopTracing));
    for (int i = 0; i < 2500; i++)
        TraceLine(("line " + std::to_string(i)).c_str());
    Command(IdStopTracing);
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdStartTracing));
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStopTracing));
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        EXPECT_EQ(line, "line " + std::to_string(n++));
    EXPECT_EQ(n, 2500);
    TraceLine("after stop");
    Command(IdStartTracing); // a second start empties the file
    // A size of 0 shows that the old lines are gone and also that the line sent after the stop was
    // not held back and written now.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    Command(IdStopTracing);
}

TEST_F(MenuTest, DumpMemoryWritesBothFilesOrSaysWhich) {
    // Each byte is the low address byte XOR the high one, so $0123 holds $23 XOR $01 = $22.
    // Neighbouring pages therefore differ, and a dump with pages moved or repeated does not match.
    for (int i = 0; i < 65536; i++)
        Ram.MainMemory[i] = static_cast<uint8_t>(i ^ (i >> 8));
    Command(IdDumpMemory);
    EXPECT_TRUE(HeadlessMessages().empty());
    auto read = [](const std::filesystem::path &p) {
        std::ifstream in(p, std::ios::binary);
        // The empty braces make the end iterator. A file that cannot be opened gives an empty
        // vector, which the size checks catch before any comparison.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    auto full = read(Scratch / "Trace" / FullDumpName);
    auto partial = read(Scratch / "Trace" / PartialDumpName);
    ASSERT_EQ(full.size(), 65536u);
    // The smaller dump holds the first 48 KB, $0000 to $BFFF.
    ASSERT_EQ(partial.size(), 49152u);
    EXPECT_EQ(0, memcmp(full.data(), Ram.MainMemory, 65536));
    EXPECT_EQ(0, memcmp(partial.data(), Ram.MainMemory, 49152));

    // Without their folder neither file can be opened, which forces both failures.
    std::filesystem::remove_all(Scratch / "Trace");
    Command(IdDumpMemory);
    ASSERT_EQ(HeadlessMessages().size(), 2u); // one message per file, and the second is still tried
    EXPECT_EQ(HeadlessMessages()[0].Text, "File: " + (Scratch / "Trace" / FullDumpName).string() +
                                              " cannot be opened. File may be in use or read only.");
    EXPECT_NE(HeadlessMessages()[1].Text.find(PartialDumpName), std::string::npos);
    // The main memory is global, so the pattern is cleared for later tests.
    std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
}

// Sets the globals directly, as a configuration would have left them, and checks that one call
// brings the marks into line. FramesCode 5 belongs to the 50 item, whose mark excludes the one at
// 100.
TEST_F(MenuTest, SetupAfterConfigurationChecksTheSettings) {
    ShowFps = 1;
    FramesCode = 5;
    MaintainAspect = 0;
    HideOverscan = 1;
    SetVideoRegion(VideoRegion::PAL);
    SetupMenusAfterConfiguration();
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdShowFps));
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdFrames50));
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdFrames100));
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdMaintainAspect));
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdHideOverscan));
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdPal));
    // No trace is running, so the Stop item carries the mark.
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStopTracing));
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuRom), "ROM [-]");
    SetVideoRegion(VideoRegion::NTSC);
}
