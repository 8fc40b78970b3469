// Commands from the menu bar: what each id leaves behind at once (pending bytes, flags, check marks,
// enabled items) and what the dispatcher pass after the pump makes of it, in its order.
#include "host/media.h"
#include "menus_fixture.h"

#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "host/config.h"
#include "storage/sio.h"
#include "video/players.h"

namespace {

using Byte = uint8_t PendingCommandsData::*;

// A blank ATR image of 720 sectors.
std::string WriteAtr(const std::filesystem::path &path) {
    // A 16-byte header comes before the sectors. It holds the ATR signature, the image size in
    // 16-byte units (0x1680 = 5760, and 5760 * 16 = 92160 = 720 * 128) and the sector size 0x0080,
    // low bytes first.
    std::vector<char> atr(16 + 720 * 128, 0);
    const char header[6] = {char(0x96), 0x02, char(0x80), 0x16, char(0x80), 0x00};
    std::copy(header, header + 6, atr.begin());
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is handed to a dialog.
    std::ofstream(path, std::ios::binary).write(atr.data(), static_cast<std::streamsize>(atr.size()));
    return path.string();
}

bool NothingPending() {
    // Power rests at 0 while the other bytes rest at NoCommand, so the two kinds need different
    // comparisons.
    return PendingCommand.Power == 0 && PendingCommand.System == NoCommand &&
           PendingCommand.Drive1 == NoCommand && PendingCommand.Drive2 == NoCommand &&
           PendingCommand.Rom == NoCommand && PendingCommand.Display == NoCommand;
}

} // namespace

TEST_F(MenusTest, EveryItemQueuesItsByteOrActsAtOnce) {
    // Maps each queued item to the one pending byte it may set and the value expected there.
    // Several ids may share a value, as 149 and 2607 do.
    std::map<int, std::pair<Byte, uint8_t>> queued = {
        {181, {&PendingCommandsData::Power, 1}},    {1211, {&PendingCommandsData::Display, 11}},
        {149, {&PendingCommandsData::System, 9}},   {2607, {&PendingCommandsData::System, 9}},
        {147, {&PendingCommandsData::System, 7}},   {148, {&PendingCommandsData::System, 8}},
        {128, {&PendingCommandsData::Display, 8}},  {129, {&PendingCommandsData::Display, 9}},
        {1411, {&PendingCommandsData::System, 11}}, {119, {&PendingCommandsData::Rom, 9}},
        {1110, {&PendingCommandsData::Rom, 10}},    {1112, {&PendingCommandsData::Rom, 12}},
        {141, {&PendingCommandsData::System, 1}},   {143, {&PendingCommandsData::System, 3}},
        {151, {&PendingCommandsData::Drive1, 1}},   {152, {&PendingCommandsData::Drive1, 2}},
        {153, {&PendingCommandsData::Drive1, 3}},   {154, {&PendingCommandsData::Drive1, 4}},
        {155, {&PendingCommandsData::Drive1, 5}},   {156, {&PendingCommandsData::Drive1, 6}},
        {158, {&PendingCommandsData::Drive1, 8}},   {161, {&PendingCommandsData::Drive2, 1}},
        {162, {&PendingCommandsData::Drive2, 2}},   {163, {&PendingCommandsData::Drive2, 3}},
        {164, {&PendingCommandsData::Drive2, 4}},   {165, {&PendingCommandsData::Drive2, 5}},
        {166, {&PendingCommandsData::Drive2, 6}},   {168, {&PendingCommandsData::Drive2, 8}},
        {3100, {&PendingCommandsData::System, 13}}, {3201, {&PendingCommandsData::System, 14}},
        {3202, {&PendingCommandsData::System, 15}}, {3203, {&PendingCommandsData::System, 16}},
        {3204, {&PendingCommandsData::System, 17}}, {3110, {&PendingCommandsData::System, 20}},
        {3111, {&PendingCommandsData::System, 21}},
    };
    for (int id = IdRecentDiskD1; id < IdRecentEnd; id++)
        queued[id] = {&PendingCommandsData::System, 30}; // the recent files
    const std::set<int> atOnce = {131,  133,  134,  3000, 3001, 1116, 125,  126,  137,  135,  136,  111,
                                  113,  115,  117,  159,  1713, 1714, 1715, 1717, 1718, 1716, 2600, 2601,
                                  2602, 2603, 2604, 2605, 2606, 2608, 2501, 2500, 2000, 2099, 2005, 2006,
                                  2012, 2007, 2008, 2011, 2010, 2003, 1114, 3205, 3300, 3301, 3302, 4000,
                                  4001, 4002, 4003, 4004, 4005, 3200, 3112, 3113, 3114};
    int items = 0;
    for (int i = 0; i < MenuTableSize; i++) {
        int id = MenuTable[i].Id;
        if (!id) continue;
        items++;
        // Each item starts from a clean state, so whatever is pending afterwards was set by this
        // id alone.
        ResetMenuState();
        Command(id);
        EXPECT_EQ(CommandPending, 1) << id << " must run the dispatcher";
        if (auto q = queued.find(id); q != queued.end()) {
            EXPECT_EQ(PendingCommand.*(q->second.first), q->second.second) << id;
            // Puts the expected byte back to its idle value; anything still pending is then a
            // second byte the command should not have touched.
            PendingCommand.*(q->second.first) = q->first == 181 ? 0 : NoCommand;
            EXPECT_TRUE(NothingPending()) << id << " set a second byte";
        } else {
            EXPECT_TRUE(atOnce.count(id)) << id << " is in no menu of the design";
            EXPECT_TRUE(NothingPending()) << id << " queued a command";
        }
    }
    // The loop shows that each table entry is listed above. Comparing the totals covers the other
    // direction, since an item dropped from the menu table would never be visited.
    EXPECT_EQ(items, static_cast<int>(queued.size() + atOnce.size())) << "an item of the design is missing";
    // Some of the items that act at once raise these requests, and nothing here has carried them
    // out, so they are cleared for the next test.
    ModelChangeRequest = 0;
    QuitPosted = 0;
}

TEST_F(MenusTest, IdsNoTableListsChangeNothing) {
    // Includes numbers that sit in gaps between valid ids, such as 157 between 156 and 158, so a
    // range check in place of a table lookup would fail.
    for (int id : {0, 1, 110, 120, 127, 130, 150, 157, 160, 167, 169, 999, 2001, 2009, 2609, 3002, 0xFFFF}) {
        ResetMenuState();
        Command(id);
        EXPECT_EQ(CommandPending, 0) << id;
        EXPECT_TRUE(NothingPending()) << id;
    }
    // An unknown id handled after a queued command in the same pump pass does not lose that command.
    ResetMenuState();
    Command(IdSize960);
    Command(4242);
    EXPECT_EQ(CommandPending, 1);
    EXPECT_EQ(PendingCommand.System, 8);
}

// A greyed item must neither queue a byte nor flip its flag. The same command is then sent with
// the item enabled, which proves that the greying was what stopped it.
TEST_F(MenusTest, GreyedItemsDoNothing) {
    struct {
        int Id;
        uint8_t *Flag; // or nullptr for a queued command
    } cases[] = {{IdD1Insert, nullptr},
                 {IdRemoveRom, nullptr},
                 {IdSpeedCap, nullptr},
                 {IdSound, &SoundOn},
                 {IdIncludeCpu, &TraceCpu}};
    for (const auto &c : cases) {
        ResetMenuState();
        EnableMenu(c.Id, false);
        uint8_t before = c.Flag ? *c.Flag : 0;
        Command(c.Id);
        EXPECT_EQ(CommandPending, 0) << c.Id;
        EXPECT_TRUE(NothingPending()) << c.Id;
        if (c.Flag) {
            EXPECT_EQ(*c.Flag, before) << c.Id;
        }
        // Enabled again, the same command works.
        EnableMenu(c.Id, true);
        Command(c.Id);
        EXPECT_EQ(CommandPending, 1) << c.Id;
        if (c.Flag) {
            // No dispatcher pass has run, so the flag must already have changed inside Command.
            EXPECT_NE(*c.Flag, before) << c.Id;
        }
    }
    // A greyed item after a queued command keeps that command for the dispatcher.
    ResetMenuState();
    EnableMenu(IdRemoveRom, false);
    Command(IdSize960);
    Command(IdRemoveRom);
    EXPECT_EQ(CommandPending, 1);
    EXPECT_EQ(PendingCommand.Rom, NoCommand);
    EXPECT_EQ(PendingCommand.System, 8);
}

TEST_F(MenusTest, TogglesFollowTheirFlagsWhetherAtOnceOrDispatched) {
    struct {
        int Id;
        uint8_t *Flag;
    } cases[] = {
        {IdSound, &SoundOn},
        {IdDiskNoise, &DiskNoise},
        {IdConsoleSpeaker, &ConsoleSpeaker},
        {IdSpeedCap, &SpeedCap},
        {IdCheatMode, &CheatMode},
        {IdDisableCollisions, &CheatMode},
        {IdPause, &Paused},
        {IdRunInBackground, &RunInBackground},
        {IdHideOverscan, &HideOverscan},
        {IdMaintainAspect, &MaintainAspect},
        {IdShowFps, &ShowFps},
        {IdAutoBoot, &AutoBoot},
        {IdShareJoystick, &ShareJoystick},
        {IdShowJoystickInputs, &ShowJoystickInputs},
        {IdDisablePlayer0, &GtiaPlayers.PlanInputs.DisablePlayer[0]},
        {IdDisablePlayer1, &GtiaPlayers.PlanInputs.DisablePlayer[1]},
        {IdDisablePlayer2, &GtiaPlayers.PlanInputs.DisablePlayer[2]},
        {IdDisablePlayer3, &GtiaPlayers.PlanInputs.DisablePlayer[3]},
        {IdDisableMissiles, &DisableMissiles},
        {IdDisableDlis, &DisableDlis},
        {IdDisableDmaStealing, &DisableDmaStealing},
        {IdDisableMultiColour, &GtiaPlayers.PlanInputs.DisableMultiColour},
        {IdScanlineRuler, &ScanlineRuler},
        {IdBulletTime, &BulletTime},
        {IdIncludeCpu, &TraceCpu},
        {IdIncludeDisplay, &TraceDisplay},
        {IdIncludeDmaStolen, &TraceDmaStolen},
        {IdIncludeInterrupts, &TraceInterrupts},
        {IdIncludeSio, &TraceSio},
        {IdIncludePia, &TracePia},
        {IdTraceCpuRamOnly, &TraceCpuRamOnly},
    };
    for (const auto &c : cases) {
        // Two rounds take the switch both ways and leave the flag as it was, so one row does not
        // disturb the next.
        for (int round = 0; round < 2; round++) {
            uint8_t before = *c.Flag;
            CommandAndDispatch(c.Id);
            // The flag must become exactly 0 or 1, and the check mark is compared with 1, so
            // another nonzero value would fail.
            EXPECT_EQ(*c.Flag, before ? 0 : 1) << c.Id;
            EXPECT_EQ(Checked(c.Id), *c.Flag == 1) << c.Id;
        }
    }
    // The two names of the collision switch always show the same check.
    CommandAndDispatch(IdDisableCollisions);
    EXPECT_TRUE(Checked(IdCheatMode));
    EXPECT_TRUE(Checked(IdDisableCollisions));
    CommandAndDispatch(IdCheatMode);
    EXPECT_FALSE(Checked(IdCheatMode));
    EXPECT_FALSE(Checked(IdDisableCollisions));
}

TEST_F(MenusTest, ChoicesMoveTheirCheckMark) {
    CommandAndDispatch(IdFrames50);
    EXPECT_TRUE(Checked(IdFrames50));
    EXPECT_FALSE(Checked(IdFrames100));
    EXPECT_EQ(FrameSkip, 2);
    CommandAndDispatch(IdFrames100);
    EXPECT_FALSE(Checked(IdFrames50));
    EXPECT_TRUE(Checked(IdFrames100));
    EXPECT_EQ(FrameSkipSetting, 1);

    CommandAndDispatch(IdPal);
    EXPECT_EQ(Timing.Region, VideoRegion::PAL);
    // A PAL frame is 312 lines of 114 cycles, 312 * 114 = 35568.
    EXPECT_EQ(Timing.CyclesPerFrame, 35568);
    EXPECT_TRUE(Checked(IdPal));
    EXPECT_FALSE(Checked(IdNtsc));
    CommandAndDispatch(IdNtsc);
    EXPECT_EQ(Timing.Region, VideoRegion::NTSC);
    EXPECT_TRUE(Checked(IdNtsc));
    EXPECT_FALSE(Checked(IdPal));

    struct {
        // The keypad row comes last, so the loop ends with mode 0.
        int Id, Mode;
    } joystick[] = {{IdJoystickLgtq, 1}, {IdJoystickCursor, 2}, {IdPaddleMouse, 4}, {IdJoystickKeypad, 0}};
    for (const auto &j : joystick) {
        CommandAndDispatch(j.Id);
        EXPECT_EQ(EmulationMode, j.Mode);
        // All four items are looked at after each choice, so a mark left on the previous one is
        // caught.
        for (int id : {IdJoystickKeypad, IdJoystickLgtq, IdJoystickCursor, IdPaddleMouse})
            EXPECT_EQ(Checked(id), id == j.Id) << j.Id << " / " << id;
    }
}

// Both commands wait for the same pass. The power-up is handled first and ends it, so FrameSkip
// still holds 1 even though the frame choice was sent earlier.
TEST_F(MenusTest, PowerUpReturnsBeforeTheRestOfThePass) {
    Command(IdFrames50);
    Command(IdPowerUp);
    DispatchCommands();
    EXPECT_EQ(PowerUpRequest, 1);
    EXPECT_EQ(RemoveMediaOnPowerUp, 0);
    EXPECT_EQ(FrameSkip, 1) << "the pass ended at the power-up";
    ClearPendingCommands();

    // The power-up uses up its byte; the next pass does the rest.
    PendingCommand.Power = 0;
    PowerUpRequest = 0;
    // Toggled twice so that SoundOn ends as it began; the commands serve only to run further
    // passes. FrameSkip reaches 2 even after ClearPendingCommands, so the choice does not live in
    // the pending bytes.
    CommandAndDispatch(IdSound);
    CommandAndDispatch(IdSound);
    EXPECT_EQ(FrameSkip, 2);
    EXPECT_EQ(PowerUpRequest, 0);
}

TEST_F(MenusTest, RemovingTheCartridgeEndsThePassACancelledInsertDoesNot) {
    RemoveMediaOnPowerUp = 1; // as at program start
    // Brings the menu to the state without media, where the remove item has to be greyed before a
    // cartridge goes in.
    WarmReset();
    EXPECT_FALSE(Enabled(IdRemoveRom)) << "nothing to remove yet";
    std::vector<char> cart(8192, char(0xEA));
    std::filesystem::path file = Scratch / "cart.rom";
    std::ofstream(file, std::ios::binary).write(cart.data(), 8192);
    ASSERT_TRUE(InsertCartridgeFile(file.string()));
    EXPECT_TRUE(Enabled(IdRemoveRom));
    EXPECT_EQ(Slot.CartridgePresent, 1);
    // Cleared after the insert, so the request seen below can only come from the removal.
    PowerUpRequest = 0;

    // The frame choice serves as a probe: FrameSkip stays at 1 if the pass stops at the cartridge
    // command and becomes 2 if it runs on.
    Command(IdFrames50);
    Command(IdRemoveRom);
    DispatchCommands();
    ClearPendingCommands();
    EXPECT_EQ(Slot.CartridgePresent, 0);
    EXPECT_FALSE(Enabled(IdRemoveRom));
    EXPECT_EQ(PowerUpRequest, 1);
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuRom), "ROM [-]");
    EXPECT_EQ(FrameSkip, 1) << "the pass ended at the removal";
    PowerUpRequest = 0;

    // A cancelled dialog loads nothing, and the pass goes on.
    HeadlessQueueDialogPath("");
    Command(IdInsertRom);
    DispatchCommands();
    ClearPendingCommands();
    EXPECT_EQ(Slot.CartridgePresent, 0);
    EXPECT_EQ(PowerUpRequest, 0);
    EXPECT_EQ(FrameSkip, 2);
}

TEST_F(MenusTest, WindowSizeIsAppliedOnlyWhenTheSettingChanges) {
    int w, h;
    CommandAndDispatch(IdSize960);
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    // The height follows from the 4:3 shape: 960 * 3 / 4 = 720, and 640 gives 480 further down.
    EXPECT_EQ(h, 720);
    EXPECT_EQ(AppliedWindowSize, 3);

    // The user sizes the window by hand; later commands leave that size alone.
    PlatformWindow.PlaceWindow(WindowId::Normal, 10, 10, 800, 600);
    int handW, handH;
    // The size is read back instead of assuming 800 by 600, since the client area may differ from
    // the window size that was asked for.
    PlatformWindow.GetClientSize(WindowId::Normal, &handW, &handH);
    CommandAndDispatch(IdShowFps);
    // Choosing the size already applied is no change of setting, so the window sized by hand must
    // survive it.
    CommandAndDispatch(IdSize960);
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    EXPECT_EQ(w, handW);
    EXPECT_EQ(h, handH);

    CommandAndDispatch(IdSize640);
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(WindowSizeSetting, 2);
}

TEST_F(MenusTest, DriveCommands) {
    std::string atr = WriteAtr(Scratch / "blank.atr");
    struct {
        int Drive;
        bool AutoBootOn;
        bool PowersUp;
    } cases[] = {{1, true, true}, {1, false, false}, {2, true, false}};
    for (const auto &c : cases) {
        ResetDrives();
        AutoBoot = c.AutoBootOn;
        PowerUpRequest = 0;
        // Starts at 1 so that the check after a boot shows the insert clearing it. Left set, the
        // power-up would remove the disk again.
        RemoveMediaOnPowerUp = 1;
        HeadlessQueueDialogPath(atr);
        CommandAndDispatch(c.Drive == 1 ? IdD1Insert : IdD2Insert);
        EXPECT_EQ(DriveOn[c.Drive], 1) << c.Drive;
        EXPECT_EQ(PowerUpRequest, c.PowersUp ? 1 : 0) << c.Drive << " " << c.AutoBootOn;
        if (c.PowersUp) {
            EXPECT_EQ(RemoveMediaOnPowerUp, 0) << "a boot keeps the disk just inserted";
        }
        EXPECT_TRUE(Enabled(c.Drive == 1 ? IdD1Remove : IdD2Remove));
    }
    // A cancelled dialog boots nothing.
    ResetDrives();
    AutoBoot = 1;
    PowerUpRequest = 0;
    HeadlessQueueDialogPath("");
    CommandAndDispatch(IdD1Insert);
    EXPECT_EQ(PowerUpRequest, 0);

    HeadlessQueueDialogPath(atr);
    CommandAndDispatch(IdD2Insert);
    // Each drive has its own type flag and its own pair of check marks, so the checks also look at
    // drive 1 to see that it stays an 810.
    CommandAndDispatch(IdD2Type1050);
    EXPECT_EQ(DriveIs1050[2], 1);
    EXPECT_TRUE(Checked(IdD2Type1050));
    EXPECT_FALSE(Checked(IdD2Type810));
    EXPECT_TRUE(Checked(IdD1Type810)) << "the other drive keeps its type";
    CommandAndDispatch(IdD2Type810);
    EXPECT_EQ(DriveIs1050[2], 0);
    EXPECT_TRUE(Checked(IdD2Type810));

    CommandAndDispatch(IdD2WriteProtect);
    EXPECT_EQ(DriveWriteProtect[2], 1);
    EXPECT_TRUE(Checked(IdD2WriteProtect));
    EXPECT_EQ(DriveWriteProtect[1], 0);
    CommandAndDispatch(IdD2WriteProtect);
    EXPECT_EQ(DriveWriteProtect[2], 0);

    // Save and remove depend on a disk being in the drive, so both are greyed once it is taken
    // out.
    CommandAndDispatch(IdD2Remove);
    EXPECT_FALSE(Enabled(IdD2Remove));
    EXPECT_FALSE(Enabled(IdD2Save));
    PowerUpRequest = 0;
}

TEST_F(MenusTest, RunProgramTakesTheFileTheDialogNames) {
    // One segment at $2000 (JMP $2000); without RUNAD the segment's start runs.
    std::string program = (Scratch / "loop.xex").string();
    // Two 0xFF marker bytes, then the start 0x2000 and the last address 0x2002, low bytes first.
    // The end is inclusive, so three data bytes follow: 4C 00 20.
    const char bytes[] = {char(0xFF), char(0xFF), 0x00, 0x20, 0x02, 0x20, 0x4C, 0x00, 0x20};
    std::ofstream(program, std::ios::binary).write(bytes, sizeof bytes);
    ResetDrives();
    PowerUpRequest = 0;
    HeadlessQueueDialogPath("");
    CommandAndDispatch(IdRunProgram);
    EXPECT_EQ(PowerUpRequest, 0) << "a cancelled dialog runs nothing";
    EXPECT_EQ(DriveOn[1], 0);

    HeadlessQueueDialogPath(program);
    CommandAndDispatch(IdRunProgram);
    EXPECT_EQ(PowerUpRequest, 1);
    EXPECT_EQ(RemoveMediaOnPowerUp, 0);
    EXPECT_EQ(DriveOn[1], 1);
    // The program reaches the machine as a disk in drive 1. It is write protected, and the empty
    // file name below means that no host file stands behind it.
    EXPECT_EQ(DriveWriteProtect[1], 1);
    EXPECT_TRUE(DiskFileName[1].empty()) << "the boot disk exists only in memory";
    PowerUpRequest = 0;
}

TEST_F(MenusTest, ImmediateCommandsWithSideEffects) {
    // Disk noise turned off silences a drive that is still busy.
    DiskNoise = 1;
    // Sets up a drive caught in the middle of a transfer; switching the noise off has to end the
    // busy state as well as the sound.
    DriveBusy = 1;
    NoisePlaying = 1;
    CommandAndDispatch(IdDiskNoise);
    EXPECT_EQ(DiskNoise, 0);
    EXPECT_EQ(DriveBusy, 0);
    EXPECT_EQ(NoisePlaying, 0);

    // Pause and Run In Background show a hidden cursor.
    for (int id : {IdPause, IdRunInBackground}) {
        CursorHidden = 1;
        CommandAndDispatch(id);
        EXPECT_EQ(CursorHidden, 0) << id;
    }
    // The loop above left the pause on, so this second command releases it again.
    CommandAndDispatch(IdPause);
    EXPECT_EQ(Paused, 0);

    CommandAndDispatch(IdHideOverscan);
    EXPECT_EQ(ClearRequest, 1);
    // Cleared in between, so the request checked after the full-screen command is its own and not
    // left from the overscan one.
    ClearRequest = 0;
    CommandAndDispatch(IdToggleFullScreen);
    EXPECT_EQ(FullScreenToggleRequest, 1);
    EXPECT_EQ(ClearRequest, 1);
    FullScreenToggleRequest = 0;

    CommandAndDispatch(Id5200);
    EXPECT_EQ(AddressMap.Model, DeviceModel::Atari5200);
    EXPECT_EQ(ModelChangeRequest, 1);
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuDevice), "Device [5200]");
    // The request and the model are put back by hand, since no power-up follows here that would
    // settle them.
    ModelChangeRequest = 0;
    AddressMap.Model = DeviceModel::Atari800;

    CommandAndDispatch(IdExit);
    // Leaving the program only raises a flag, which is why the test can go on and clear it.
    EXPECT_EQ(QuitPosted, 1);
    QuitPosted = 0;
}

TEST_F(MenusTest, MediaRemovingPowerUpSetsTheDiskItemsByModel) {
    const int diskItems[] = {151, 152, 153, 155, 156, 158, 161, 162, 163, 165, 166, 168};
    // The console comes first so that the second round has to enable again the disk items which
    // the 5200 greyed.
    for (DeviceModel model : {DeviceModel::Atari5200, DeviceModel::Atari800XL}) {
        AddressMap.Model = model;
        // These three items start opposite to the state expected at the end, so the checks cannot
        // pass on leftovers.
        EnableMenu(IdSound, false);
        EnableMenu(IdDiskNoise, false);
        EnableMenu(IdRemoveRom, true);
        RemoveMediaOnPowerUp = 1;
        WarmReset();
        bool console = model == DeviceModel::Atari5200;
        EXPECT_EQ(Enabled(IdD1Insert), !console);
        EXPECT_EQ(Enabled(IdD2Insert), !console);
        EXPECT_EQ(Enabled(IdD1Type1050), !console);
        EXPECT_EQ(Enabled(IdD2Type810), !console);
        if (console) {
            for (int id : diskItems)
                EXPECT_FALSE(Enabled(id)) << id;
        }
        // With no disk in, there is nothing to remove, save or protect on any model.
        for (int id : {IdD1Remove, IdD1SaveAs, IdD1WriteProtect, IdD2Remove, IdD2SaveAs, IdD2WriteProtect})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(IdAutoBoot));
        EXPECT_TRUE(Enabled(IdSound));
        EXPECT_TRUE(Enabled(IdDiskNoise));
        EXPECT_FALSE(Enabled(IdRemoveRom));
    }
    AddressMap.Model = DeviceModel::Atari800;
}

TEST_F(MenusTest, ConfigurationRemovesToolsAndTraceOnce) {
    std::filesystem::path file = Scratch / "twice.config";
    // The same setting appears twice on purpose. The second line must find the two menus already
    // gone and not take away their neighbours, so the bar loses two positions and not four.
    std::ofstream(file) << "TOOLSTRACE 0 off\nTOOLSTRACE 2 off\n";
    ConfigFileOverride = file.string();
    ReadConfiguration();
    ConfigFileOverride.clear();
    ASSERT_EQ(PlatformWindow.TopMenuCount(), MenuPositions - 2);
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuInput), "Input");
    // Later menus move up when Tools and Trace go, so the position constant MenuTools now finds
    // Help. Code that uses these constants after the removal must allow for the shift.
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuTools), "Help");
    EXPECT_EQ(PlatformWindow.MenuItemText(IdAbout), "About Vantrel");
    // An empty text is how a lookup reports that the item left together with its menu.
    EXPECT_EQ(PlatformWindow.MenuItemText(IdBulletTime), "");
}
