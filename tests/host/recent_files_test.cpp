// The recent files: the list itself, as the settings keep it and as the menus show it; files opened any
// way land on their kind's list, and an entry opens its file as it was opened before.
#include <cstring>
#include <filesystem>

#include "core/machine.h"
#include "host/media.h"
#include "host/open_file.h"
#include "host/recent_files.h"
#include "host/state_file.h"
#include "host_fixture.h"
#include "storage/disk_image.h"
#include "storage/roms.h"

namespace {

RecentList Paths(std::initializer_list<const char *> paths) {
    RecentList list;
    for (const char *p : paths)
        list.push_back({p});
    return list;
}

TEST(RecentListTest, AnOpenedFileGoesToTheTopOnceAndTheListKeepsTen) {
    RecentList list;
    for (int i = 1; i <= 12; i++)
        AddToRecentList(list, {"/f/" + std::to_string(i)});
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front().Path, "/f/12");
    EXPECT_EQ(list.back().Path, "/f/3") << "the oldest two dropped off";

    AddToRecentList(list, {"/f/7", true}); // again, now as a SuperROM
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0], (RecentFile{"/f/7", true}));
    EXPECT_EQ(list[1].Path, "/f/12");
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const RecentFile &f) { return f.Path == "/f/7"; }),
              1);
    EXPECT_EQ(list.back().Path, "/f/3") << "a repeated file pushes nothing off";

    EXPECT_TRUE(RemoveFromRecentList(list, "/f/12"));
    EXPECT_FALSE(RemoveFromRecentList(list, "/f/12"));
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(list[1].Path, "/f/11");
}

TEST(RecentListTest, TheSettingsTextKeepsTheListAndSkipsWhatIsNoEntry) {
    RecentList list = Paths({"/a/disk one.atr", "/b/x.rom"});
    list[1].SuperRom = true;
    EXPECT_EQ(RecentListText(list), "/a/disk one.atr\nsuperrom /b/x.rom\n");
    EXPECT_EQ(ParseRecentList(RecentListText(list)), list);

    // Edited by hand or by another version: blank and relative lines, repeats, more than ten.
    std::string text = "\nrelative.atr\n/a/1\n/a/1\nsuperrom \n/a/2";
    for (int i = 3; i <= 12; i++)
        text += "\n/a/" + std::to_string(i);
    RecentList parsed = ParseRecentList(text);
    ASSERT_EQ(parsed.size(), 10u);
    EXPECT_EQ(parsed[0].Path, "/a/1");
    EXPECT_EQ(parsed[1].Path, "/a/2");
    EXPECT_EQ(parsed[9].Path, "/a/10");
    EXPECT_TRUE(ParseRecentList("").empty());
}

TEST(RecentListTest, MenuTextsNumberTheEntriesAndShortenLongNames) {
    const std::string longName(60, 'n'), umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC"; // äöü
    std::string longUtf8;
    for (int i = 0; i < 20; i++)
        longUtf8 += umlauts; // 60 characters of two bytes each
    const struct {
        int Index;
        RecentFile File;
        const char *Home;
        std::string Text;
    } cases[] = {
        {0, {"/home/ann/games/Star.atr"}, "/home/ann", "1 Star.atr\t~/games"},
        {9, {"/home/annex/a.rom", true}, "/home/ann", "10 a.rom (SuperROM)\t/home/annex"},
        {2, {"/home/ann/x.xex"}, "/home/ann", "3 x.xex\t~"},
        {0, {"/x.atr"}, "", "1 x.atr\t/"},
        {0, {"/d/" + longName + ".atr"}, "", "1 " + std::string(37, 'n') + "...\t/d"},
        {0, {"/" + std::string(50, 'f') + "/a.atr"}, "", "1 a.atr\t..." + std::string(37, 'f')},
        {0, {"/d/" + longUtf8}, "", "1 " + longUtf8.substr(0, 37 * 2) + "...\t/d"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecentMenuText(c.Index, c.File, c.Home), c.Text) << c.File.Path;
}

class RecentFilesTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ResetDrives();
        HeadlessPrintMessages = false;
        HeadlessClearMessages();
        PowerUpRequest = RemoveMediaOnPowerUp = 0;
        AutoBoot = 1;
        ShowRecentFiles();
    }
    std::string Atr(const std::string &name) {
        std::string header(16, '\0');
        header[0] = '\x96', header[1] = '\x02', header[2] = '\x80', header[3] = '\x16', header[4] = '\x80';
        return WriteFile(name, header + std::string(92160, '\x11'));
    }
    // The menu item chosen as the user chooses it: the command, then the dispatcher.
    void Choose(int id) {
        WindowCommand(id);
        if (CommandPending) DispatchCommands();
        ClearPendingCommands();
    }
    static std::string Text(int id) { return PlatformWindow.MenuItemText(id); }
    static bool Shown(int id) { return PlatformWindow.MenuItemShown(id); }
    static bool Enabled(int id) { return PlatformWindow.MenuItemEnabled(id); }
};

TEST_F(RecentFilesTest, FilesOpenedAnyWayAreListedInTheirMenus) {
    for (int first : {IdRecentDiskD1, IdRecentDiskD2, IdRecentCartridge, IdRecentProgram, IdRecentState}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(Text(first), "(none)");
        EXPECT_TRUE(Shown(first));
        EXPECT_FALSE(Enabled(first)) << "an empty list's place cannot be chosen";
        EXPECT_FALSE(Shown(first + 1));
    }
    ASSERT_STREQ(FindMenuEntry(IdRecentDiskD2)->Submenu, "Recent Disks");
    EXPECT_EQ(FindMenuEntry(IdRecentDiskD2)->Position, MenuDrive2);

    std::string first = Atr("first.atr"), second = Atr("second.atr");
    HeadlessQueueDialogPath(first);
    Choose(IdD1Insert);
    ASSERT_EQ(DiskFileName[1], first);
    EXPECT_TRUE(OpenFileByKind(second)); // as dropped on the window
    EXPECT_TRUE(OpenFileByKind(WriteFile("eight.rom", std::string(8192, '\x21'))));

    for (int place : {IdRecentDiskD1, IdRecentDiskD2}) {
        EXPECT_EQ(Text(place).substr(0, 13), "1 second.atr\t");
        EXPECT_EQ(Text(place + 1).substr(0, 12), "2 first.atr\t");
        EXPECT_TRUE(Enabled(place));
        EXPECT_TRUE(Shown(place + 1));
        EXPECT_FALSE(Shown(place + 2));
    }
    EXPECT_EQ(Text(IdRecentCartridge).substr(0, 12), "1 eight.rom\t");
    EXPECT_EQ(Text(IdRecentProgram), "(none)");
    // Kept in the user's settings, with absolute paths, not in vantrel.config.
    EXPECT_EQ(HeadlessSetting("recent/disks"), second + "\n" + first + "\n");

    // What another run left in the settings is shown at start.
    PlatformWindow.WriteSetting("recent/programs", "/somewhere/game.xex\n");
    ShowRecentFiles();
    EXPECT_EQ(Text(IdRecentProgram), "1 game.xex\t/somewhere");
}

TEST_F(RecentFilesTest, AnEntryOpensItsFileAsItWasOpened) {
    std::string game = Atr("game.atr");
    ASSERT_TRUE(InsertDiskFile(1, game));
    EjectDisk(1);
    PowerUpRequest = 0;

    Choose(IdRecentDiskD2); // from the Drive 2 menu: into D2, no boot
    EXPECT_EQ(DiskFileName[2], game);
    EXPECT_EQ(DriveOn[2], 1);
    EXPECT_EQ(DriveOn[1], 0);
    EXPECT_EQ(PowerUpRequest, 0);
    Choose(IdRecentDiskD1); // from the Drive 1 menu with Auto Boot: into D1, and it boots
    EXPECT_EQ(DiskFileName[1], game);
    EXPECT_EQ(PowerUpRequest, 1);

    std::string super = WriteFile("super.rom", std::string(16384, '\x31'));
    ASSERT_TRUE(InsertSuperRomFile(super));
    RemoveRomCommand();
    ASSERT_EQ(Slot.SuperRomActive, 0);
    Choose(IdRecentCartridge);
    EXPECT_EQ(Slot.CartridgePresent, 1);
    EXPECT_EQ(Slot.SuperRomActive, 1) << "a SuperROM goes in as a SuperROM again";

    // A state is loaded at the frame's work, as the Load State item loads it.
    InstallStateFiles();
    std::string state = (Scratch / "saved.vts").string();
    RequestStateSave(state);
    StateFrameHook();
    EXPECT_EQ(Text(IdRecentState).substr(0, 12), "1 saved.vts\t");
    RemoveRomCommand();
    Choose(IdRecentState);
    StateFrameHook();
    EXPECT_EQ(Slot.CartridgePresent, 1) << "the state, saved with its cartridge, was loaded";
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(RecentFilesTest, AFileThatIsGoneIsRefusedAndTakenOffItsList) {
    std::string kept = Atr("kept.atr"), gone = Atr("gone.atr");
    ASSERT_TRUE(InsertDiskFile(1, kept));
    ASSERT_TRUE(InsertDiskFile(1, gone));
    EjectDisk(1);
    std::filesystem::remove(gone);
    PowerUpRequest = 0;

    Choose(IdRecentDiskD1);
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0],
              "The file " + gone + " is no longer there. It has been taken off the recent files.");
    EXPECT_EQ(HeadlessMessages()[0].Caption, "Vantrel: Warning Message");
    EXPECT_EQ(DriveOn[1], 0);
    EXPECT_EQ(PowerUpRequest, 0);
    EXPECT_EQ(HeadlessSetting("recent/disks"), kept + "\n");
    EXPECT_EQ(Text(IdRecentDiskD1).substr(0, 11), "1 kept.atr\t");
    EXPECT_FALSE(Shown(IdRecentDiskD1 + 1));

    // A file that is there but refused keeps its place: the loader says why.
    HeadlessClearMessages();
    WriteFile("kept.atr", "not a disk");
    Choose(IdRecentDiskD1);
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(HeadlessSetting("recent/disks"), kept + "\n");
}

} // namespace
