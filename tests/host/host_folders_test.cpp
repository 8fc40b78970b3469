// Where H1: to H4: point: HDEVICE lines, --hdevice, the System menu's folder items, the D: option and
// the folder of a program that is run.
#include "host_fixture.h"

#include <filesystem>

#include "host/host_folders.h"
#include "storage/file_devices.h"

namespace fs = std::filesystem;

// Checks which folder each H: device ends up with after configuration lines, a command-line
// option, a menu choice or a program run. The results are in FileDevices, where HostFolders is
// indexed by device number, so index 1 is H1:. That state is global, so the fixture clears it
// before and after each test.
class HostFoldersTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        FileDevices = FileDevicesState{};
        fs::create_directories(Scratch / "games" / "with space");
        fs::create_directories(Scratch / "data");
    }
    void TearDown() override {
        FileDevices = FileDevicesState{};
        HostTest::TearDown();
    }
};

TEST_F(HostFoldersTest, ConfigurationLinesNameTheFolders) {
    // Blanks around a name are dropped, and relative names start from the start-up folder. The
    // line for device 5 comes before the one for 3, so the first message being about H3: shows
    // that 5 is passed over silently.
    WriteFile("vantrel.config", "HDEVICE 1 games\nHDEVICE 2   games/with space  \nHDEVICE 4 " +
                                    (Scratch / "data").string() + "\nHDEVICE 5 data\nHDEVICE 3 missing\n");
    ReadConfiguration();
    EXPECT_EQ(FileDevices.HostFolders[1], StartupPath("games"));
    EXPECT_EQ(FileDevices.HostFolders[2], StartupPath("games/with space"));
    EXPECT_EQ(FileDevices.HostFolders[3], "");
    EXPECT_EQ(FileDevices.HostFolders[4], (Scratch / "data").string());
    const std::vector<std::string> messages = MessageTexts(); // the OS files' message follows
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "H3: cannot use missing: it is not a folder.");
}

TEST_F(HostFoldersTest, TheCommandLineFolderOverridesH1) {
    StartOptions.HostFolder = (Scratch / "data").string();
    WriteFile("vantrel.config", "HDEVICE 1 games\n");
    ReadConfiguration();
    EXPECT_EQ(FileDevices.HostFolders[1], (Scratch / "data").string());
}

TEST_F(HostFoldersTest, TheMenuChoosesFoldersAndTheDiskOption) {
    HeadlessQueueDialogPath((Scratch / "data").string());
    // The offset 2 from the first item picks H3:. The dialog's answer has to be queued beforehand.
    HandleCommand(IdHostFolder1 + 2);
    DispatchCommands();
    EXPECT_EQ(FileDevices.HostFolders[3], (Scratch / "data").string());
    HeadlessQueueDialogPath(""); // cancelled: unchanged
    HandleCommand(IdHostFolder1 + 2);
    DispatchCommands();
    EXPECT_EQ(FileDevices.HostFolders[3], (Scratch / "data").string());

    SetupFileDevicesAfterConfiguration();
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdDiskIsHostFolder));
    HandleCommand(IdDiskIsHostFolder);
    // This item acts at once, without DispatchCommands.
    EXPECT_EQ(FileDevices.DiskIsHostFolder, 1);
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdDiskIsHostFolder));
    EXPECT_EQ(FileDevices.PrinterPath, TracePath("Vantrel Printer.txt"));
}

TEST_F(HostFoldersTest, ARunProgramSetsH1ToItsFolder) {
    // Only the folder part of the path counts; the program file does not exist here.
    UseProgramFolder((Scratch / "games" / "with space" / "GAME.XEX").string());
    EXPECT_EQ(FileDevices.HostFolders[1], (Scratch / "games" / "with space").string());
    StartOptions.HostFolder = (Scratch / "data").string();
    // Setting the option alone does not fill the slot, so this does it before the second run.
    SetHostFolderFromText(1, StartOptions.HostFolder);
    UseProgramFolder((Scratch / "games" / "GAME.XEX").string());
    EXPECT_EQ(FileDevices.HostFolders[1], (Scratch / "data").string()) << "--hdevice stays";
}
