// The configuration reader: every key, comments, file names with spaces, and the limits of its buffers.
#include "host_fixture.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "core/machine.h"
#include "host/options.h"
#include "input/joystick.h"
#include "sound/pokey_synth.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/roms.h"

// Feeds configuration texts to ReadConfiguration and checks the globals, menu captions and message
// boxes it leaves. A test writes a file into the scratch folder or points ConfigFileOverride at
// one, sets any command-line options beforehand, calls the reader and then looks at the results.
// Read serves the plain case of a vantrel.config in the start-up directory. The settings are
// globals, so a test gives them values unlike the expected ones where it must show that the reader
// changed them.
class ConfigTest : public HostTest {
  protected:
    // Each call replaces the whole file, so a second call in one test reads only its own text. The
    // result is the reader's: 1 when the settings were applied, 0 when the file was refused.
    int Read(const std::string &text) {
        WriteFile("vantrel.config", text);
        return ReadConfiguration();
    }
};

// One row of the table below: Text is the whole file, and Check runs right after the read. Check
// looks only at globals, so the lambdas need no captures.
struct ConfigCase {
    const char *Name;
    std::string Text;
    std::function<void()> Check;
};

// The rows share one SetUp, so they rely on the reader restoring its defaults before it parses.
// For example, the row "a later line wins" leaves ConfiguredDevice at 4, and the next row, whose
// only line is ignored, expects 0.
TEST_F(ConfigTest, EachLineSetsItsSetting) {
    SoundAvailable = 1; // so that SYSTEM lines may leave the sound on; nothing is played
    // The tails past 255 characters would name an OS file and a display size if read as lines.
    const std::string longComment =
        "//" + std::string(253, ' ') + "OS 400/800 tail.rom\n" + "DISPLAY FRAMES 0\n";
    // The setting takes 14 characters and the blanks 300, so the second DISPLAY SIZE starts at
    // offset 314 and is dropped. Read as a line of its own it would turn the 3 back into 2. The
    // limit counts the whole line: in the last row "OS 5200 " uses 8 of the 255 characters, which
    // leaves 247 for the name.
    const std::string longSetting = "DISPLAY SIZE 1" + std::string(300, ' ') + "DISPLAY SIZE 0\n";
    const ConfigCase cases[] = {
        {"defaults without lines", "",
         [] {
             EXPECT_EQ(SoundOn, 1);
             EXPECT_EQ(DiskNoise, 0);
             // The stored values are not the digits of the file: SIZE 0 is kept as 2 and SIZE 1 as
             // 3, and FRAMES 0 is kept as 5 where the default is 6.
             EXPECT_EQ(WindowSizeSetting, 2);
             EXPECT_EQ(FramesCode, 6);
             EXPECT_EQ(Timing.Region, VideoRegion::NTSC);
             EXPECT_EQ(AutoBoot, 1);
             EXPECT_EQ(ConfiguredDevice, 0);
             EXPECT_EQ(ConfiguredJoystickMode, 0);
             EXPECT_EQ(PlatformWindow.TopMenuCount(), MenuPositions);
         }},
        {"OS name keeps its spaces", "OS 400/800 C:\\Roms\\atari osb.rom\r\n",
         [] {
             // The name runs to the end of the line with its blank, but the carriage return of the
             // CRLF ending must not become part of it.
             EXPECT_EQ(Os800FileName, "C:\\Roms\\atari osb.rom");
             EXPECT_EQ(WindowSizeSetting, 2);
         }},
        {"OS names, leading blanks skipped; a line without a name is ignored",
         "OS XL/XE \t xl os.rom\nOS BASIC basic.rom\nOS 5200 /roms/5200.rom\nOS 400/800 \n",
         [] {
             // The blank and the tab before the name are dropped, the blank inside it stays. None
             // of these files exists in the scratch folder, and the names are still kept as
             // written.
             EXPECT_EQ(OsXlFileName, "xl os.rom");
             EXPECT_EQ(BasicFileName, "basic.rom");
             EXPECT_EQ(Os5200FileName, "/roms/5200.rom");
             EXPECT_EQ(Os800FileName, "");
         }},
        {"OS line of another kind is ignored", "OS 1200XL some.rom\n",
         [] { EXPECT_EQ(Os800FileName + OsXlFileName + BasicFileName + Os5200FileName, ""); }},
        {"sound, noise, size, frames, region, auto boot",
         "SYSTEM SOUND 0\nSYSTEM DISKNOISE 1\nDISPLAY SIZE 1\nDISPLAY FRAMES 0\nDISPLAY REGION 1\nDRIVE0 "
         "AUTOBOOT 0\n",
         [] {
             EXPECT_EQ(SoundOn, 0);
             EXPECT_EQ(DiskNoise, 1);
             EXPECT_EQ(WindowSizeSetting, 3);
             EXPECT_EQ(FramesCode, 5);
             EXPECT_EQ(Timing.Region, VideoRegion::PAL);
             // The region also sets the line count of a frame, so checking the Region field alone
             // would miss half of the change.
             EXPECT_EQ(Timing.LinesPerFrame, 312);
             EXPECT_EQ(AutoBoot, 0);
         }},
        {"the accurate POKEY", "SYSTEM POKEY 1\n", [] { EXPECT_EQ(PokeyEngine, SoundEngine::Synth); }},
        {"POKEY 0 or another value: the sample player", "SYSTEM POKEY 1\nSYSTEM POKEY yes\n",
         [] { EXPECT_EQ(PokeyEngine, SoundEngine::Samples); }},
        {"a value other than 1 is off", "DISPLAY SIZE yes\nDISPLAY REGION 11\nSYSTEM DISKNOISE on\n",
         [] {
             EXPECT_EQ(WindowSizeSetting, 2);
             // REGION 11 begins with a 1 and still counts as off, so the whole word is compared
             // and not just its first character.
             EXPECT_EQ(Timing.Region, VideoRegion::NTSC);
             EXPECT_EQ(DiskNoise, 0);
         }},
        {"a later line wins", "DISPLAY SIZE 1\nDISPLAY SIZE 0\nDEVICE 3 a\nDEVICE 4 b\n",
         [] {
             EXPECT_EQ(WindowSizeSetting, 2);
             EXPECT_EQ(ConfiguredDevice, 4);
         }},
        {"DEVICE needs a third word", "DEVICE 2\n", [] { EXPECT_EQ(ConfiguredDevice, 0); }},
        {"DEVICE takes the second word", "DEVICE 2 XL\n", [] { EXPECT_EQ(ConfiguredDevice, 2); }},
        {"DEVICE outside 1-4 leaves it", "DEVICE 3 x\nDEVICE 5 x\nDEVICE 0 x\nDEVICE 22 x\n",
         [] { EXPECT_EQ(ConfiguredDevice, 3); }},
        {"joystick modes 0-3 give 0, 1, 2, 4", "INPUT EMULATEJOYSTICK 3\n",
         [] { EXPECT_EQ(ConfiguredJoystickMode, 4); }},
        {"joystick mode outside 0-3 leaves it", "INPUT EMULATEJOYSTICK 1\nINPUT EMULATEJOYSTICK 4\n",
         [] { EXPECT_EQ(ConfiguredJoystickMode, 1); }},
        {"comment block hides valid lines",
         "/* a block\nDISPLAY SIZE 1\nDEVICE 4 x\n*/ end\nDISPLAY FRAMES 0\n",
         [] {
             EXPECT_EQ(WindowSizeSetting, 2);
             EXPECT_EQ(ConfiguredDevice, 0);
             EXPECT_EQ(FramesCode, 5);
         }},
        {"blocks do not nest", "/*\n/*\n*/\nDISPLAY SIZE 1\n*/\n", [] { EXPECT_EQ(WindowSizeSetting, 3); }},
        {"slashes joined to a word are no comment, and no section", "//OS 400/800 x.rom\n// DISPLAY SIZE 1\n",
         [] {
             EXPECT_EQ(Os800FileName, "");
             EXPECT_EQ(WindowSizeSetting, 2);
         }},
        {"words are case-sensitive", "display size 1\nDISPLAY Size 1\n",
         [] { EXPECT_EQ(WindowSizeSetting, 2); }},
        {"TOOLSTRACE other than 1 removes Tools and Trace", "TOOLSTRACE 0 x\n",
         [] {
             // With Tools and Trace gone the later menus move up, so Help now stands at the index
             // MenuTools. Code that finds a menu by its position must allow for this.
             EXPECT_EQ(PlatformWindow.TopMenuCount(), MenuPositions - 2);
             EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuTools), "Help");
             EXPECT_EQ(PlatformWindow.MenuItemText(IdStartTracing), "");
         }},
        {"TOOLSTRACE 1 keeps them", "TOOLSTRACE 1 x\n",
         [] { EXPECT_EQ(PlatformWindow.TopMenuCount(), MenuPositions); }},
        {"a comment past 255 characters stays a comment to its end", longComment,
         [] {
             // The two slashes and 253 blanks fill exactly 255 characters, so a reader that took
             // the rest as a new line would begin on a well-formed OS line.
             EXPECT_EQ(Os800FileName, "");
             EXPECT_EQ(FramesCode, 5) << "the line after it is read";
         }},
        {"a setting past 255 characters takes its first 255", longSetting,
         [] { EXPECT_EQ(WindowSizeSetting, 3); }},
        {"overlong words are cut, the line still counts",
         "DEVICE 2 " + std::string(400, 'x') + "\n" + std::string(200, 'A') + " B C\n",
         [] { EXPECT_EQ(ConfiguredDevice, 2); }},
        {"an overlong OS name is kept up to the line limit", "OS 5200 " + std::string(300, 'n') + "\n",
         [] { EXPECT_EQ(Os5200FileName, std::string(255 - 8, 'n')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        HeadlessReset();
        // The TOOLSTRACE row removes two menus, so the bar has to be built again before the next
        // row.
        BuildMenus();
        EXPECT_EQ(Read(c.Text), 1);
        c.Check();
    }
    // Back to the value that HostTest::SetUp gives.
    SoundAvailable = 0;
}

// The file asks for the opposite engine in each pass, so the option must have won. With option 1
// the file says POKEY 0, and Synth is still expected.
TEST_F(ConfigTest, PokeyOptionOverridesTheConfiguration) {
    for (int option : {0, 1}) {
        StartOptions.Pokey = option;
        Read(option ? "SYSTEM POKEY 0\n" : "SYSTEM POKEY 1\n");
        EXPECT_EQ(PokeyEngine, option ? SoundEngine::Synth : SoundEngine::Samples) << option;
    }
    // Both are globals. A Pokey left at 0 or 1 would go on overriding the file in later reads.
    StartOptions.Pokey = -1;
    PokeyEngine = SoundEngine::Samples;
}

TEST_F(ConfigTest, SoundOnStaysOffWithoutSound) {
    SoundAvailable = 0;
    Read("SYSTEM SOUND 1\n");
    EXPECT_EQ(SoundOn, 0);
    // Any SYSTEM line forces it off, also the noise line.
    SoundAvailable = 0;
    Read("SYSTEM DISKNOISE 1\n");
    EXPECT_EQ(SoundOn, 0);
    // The noise setting follows its line even while the sound is held off.
    EXPECT_EQ(DiskNoise, 1);
}

TEST_F(ConfigTest, NamedOsFilesAreLoaded) {
    std::string os(10240, '\0');
    // Byte i is i * 7 cut to 8 bits, so byte 37 is 259 - 256 = 3. Since 7 is odd, 256 bytes pass
    // before the pattern repeats, and an image loaded at a small offset fails the comparison.
    for (size_t i = 0; i < os.size(); i++)
        os[i] = static_cast<char>(i * 7);
    WriteFile("my os.rom", os);
    Read("OS 400/800 " + (Scratch / "my os.rom").string() + "\n");
    EXPECT_EQ(Os800Available, 1);
    EXPECT_EQ(0, memcmp(Os800Image, os.data(), os.size()));
    EXPECT_EQ(AddressMap.Model, DeviceModel::Atari800);
    // BuildMenus leaves this caption at "Device [-]", so the name in it shows that loading the ROM
    // updated the menu.
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuDevice), "Device [400/800]");
}

TEST_F(ConfigTest, WithoutAFileAnywhereTheBuiltInSettingsApplyAfterOneMessage) {
    // These differ from the defaults 2 and 6 checked below, so the test fails if the reader leaves
    // them alone.
    WindowSizeSetting = 3;
    FramesCode = 5;
    SoundAvailable = 1;
    // Our own ROM, found in a folder other than the start-up directory.
    std::filesystem::create_directories(UserDataFolder());
    std::string rom = UserDataFolder() + "/vantrel-os-800.rom";
    std::ofstream(rom, std::ios::binary) << std::string(10240, '\x5A');
    // Finding no file at all still gives 1, unlike a file that is there or was named but cannot be
    // opened.
    EXPECT_EQ(ReadConfiguration(), 1);
    // A failing ASSERT leaves the test at once, so the folder is removed before the first one.
    std::filesystem::remove_all(UserDataFolder());
    ASSERT_EQ(HeadlessMessages().size(), 1u);
    EXPECT_EQ(HeadlessMessages()[0].Caption, "Vantrel: Warning Message");
    const std::string &text = HeadlessMessages()[0].Text;
    // With position 0, rfind matches only at the start of the text, so the message must open with
    // both folders in the order they are searched.
    EXPECT_EQ(text.rfind("No vantrel.config was found in " + Scratch.string() + ", " + UserDataFolder(), 0),
              0u)
        << text;
    EXPECT_NE(text.find("; Vantrel starts on its built-in settings."), std::string::npos) << text;
    EXPECT_EQ(StartupDirectory, Scratch.string());
    EXPECT_EQ(WindowSizeSetting, 2);
    EXPECT_EQ(FramesCode, 6);
    EXPECT_EQ(SoundOn, 1);
    // No OS line named this ROM. The reader found it by its file name and stored the full path.
    EXPECT_EQ(Os800FileName, rom);
    EXPECT_EQ(Os800Available, 1);
    EXPECT_EQ(Os800Image[0], 0x5A);
    EXPECT_EQ(AddressMap.Model, DeviceModel::Atari800);
}

TEST_F(ConfigTest, TheUsersFolderIsSearchedAfterTheStartUpDirectory) {
    std::filesystem::create_directories(UserDataFolder());
    std::ofstream(UserDataFolder() + "/vantrel.config") << "DISPLAY SIZE 1\nOS 400/800 mine.rom\n";
    std::ofstream(UserDataFolder() + "/mine.rom", std::ios::binary) << std::string(10240, '\x33');
    EXPECT_EQ(ReadConfiguration(), 1);
    // The start-up directory moves to the folder in which the configuration was found.
    EXPECT_EQ(StartupDirectory, UserDataFolder()) << "traces and dumps go there too";
    EXPECT_EQ(WindowSizeSetting, 3);
    // The OS line gives a bare name, which is completed with the folder of the configuration file.
    EXPECT_EQ(Os800FileName, UserDataFolder() + "/mine.rom");
    EXPECT_EQ(Os800Image[0], 0x33);
    EXPECT_TRUE(HeadlessMessages().empty());

    // One in the start-up directory comes first.
    StartupDirectory = Scratch.string();
    // The user's folder still holds its file with SIZE 1, so reading that one by mistake would
    // give 3.
    EXPECT_EQ(Read("DISPLAY SIZE 0\n"), 1);
    EXPECT_EQ(StartupDirectory, Scratch.string());
    EXPECT_EQ(WindowSizeSetting, 2);
    std::filesystem::remove_all(UserDataFolder());
}

// An entry of the right name that cannot be read is an error with result 0. The reader does not go
// on to the built-in settings, which would give 1.
TEST_F(ConfigTest, AFolderIsNoConfigurationFile) {
    std::filesystem::create_directory(Scratch / "vantrel.config");
    EXPECT_EQ(ReadConfiguration(), 0);
    ASSERT_EQ(HeadlessMessages().size(), 1u);
    EXPECT_EQ(HeadlessMessages()[0].Text,
              "File: vantrel.config cannot be opened. File may be in use or read only.");
}

// Neither kind is read: a FIFO nobody writes to would hold the start for ever, a huge file is no
// configuration.
TEST_F(ConfigTest, FifoOrHugeFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((Scratch / "fifo.cfg").c_str(), 0600), 0);
    // The setting line adds 15 bytes to ConfigFileMaxBytes newlines, so the file is just over the
    // limit. It comes first so that reading even the start of the file would show as size 3.
    std::string huge = "DISPLAY SIZE 1\n" + std::string(ConfigFileMaxBytes, '\n');
    struct Case {
        std::string Path, Message;
    } cases[] = {
        {(Scratch / "fifo.cfg").string(), "fifo.cfg cannot be opened"},
        {WriteFile("huge.cfg", huge),
         "huge.cfg is larger than any configuration file (1 MB) and was not read."},
    };
    for (const auto &c : cases) {
        HeadlessClearMessages();
        WindowSizeSetting = 2;
        ConfigFileOverride = c.Path;
        EXPECT_EQ(ReadConfiguration(), 0) << c.Path;
        ASSERT_EQ(HeadlessMessages().size(), 1u) << c.Path;
        EXPECT_NE(HeadlessMessages()[0].Text.find(c.Message), std::string::npos)
            << HeadlessMessages()[0].Text;
        EXPECT_EQ(WindowSizeSetting, 2);
    }
}

TEST_F(ConfigTest, ConfigOptionReadsAnotherFile) {
    // This file would give size 3. The 2 below shows that the named file replaces it and is not
    // read on top of it.
    WriteFile("vantrel.config", "DISPLAY SIZE 1\n");
    ConfigFileOverride = WriteFile("other.cfg", "DISPLAY FRAMES 0\n");
    EXPECT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(WindowSizeSetting, 2);
    EXPECT_EQ(FramesCode, 5);

    ConfigFileOverride = (Scratch / "absent.cfg").string();
    EXPECT_EQ(ReadConfiguration(), 0);
    // The newest message is taken because the first read may have left others.
    EXPECT_NE(HeadlessMessages().back().Text.find("absent.cfg cannot be opened"), std::string::npos);
}

// Both options are set before the read, because the reader itself puts them over the lines of the
// file. Region 1 stands for PAL here, as it does in a DISPLAY REGION line.
TEST_F(ConfigTest, CommandLineDeviceAndRegionOverrideTheFile) {
    StartOptions.Device = 4;
    StartOptions.Region = 1;
    Read("DEVICE 1 x\nDISPLAY REGION 0\n");
    EXPECT_EQ(ConfiguredDevice, 4);
    EXPECT_EQ(Timing.Region, VideoRegion::PAL);
}
