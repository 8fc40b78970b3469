// A cartridge that executes $02 at once, run by the whole program headless: the crash ends the trace
// with its line, writes both dumps, shows its message and powers up; Ctrl held as the message closes, or
// its second button, also takes the cartridge and the disk out. A cartridge that crashes before the first
// frame ends still stops at the frame limit, writes its dumps once, and in a window pauses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/machine.h"
#include "core/run_control.h"
#include "host/config.h"
#include "host/dump.h"
#include "host/menus.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/startup.h"
#include "host/trace.h"
#include "host/window.h"
#include "platform/headless/headless_audio.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "storage/disk_image.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"
#include "support/program_start.h"

namespace fs = std::filesystem;

namespace {

// The two characters after a register's name in a CPU trace line.
std::string Field(const std::string &line, const std::string &name) {
    size_t at = line.find(name);
    return at == std::string::npos ? "?" : line.substr(at + name.size(), 2);
}

class CrashTest : public ProgramStartTest {
  protected:
    void SetUp() override {
        ProgramStartTest::SetUp();
        if (HasFatalFailure()) return;

        std::vector<uint8_t> atr(16 + 720 * 128, 0);
        const uint8_t atrHeader[6] = {0x96, 0x02, 0x80, 0x16, 0x80, 0x00};
        std::copy(atrHeader, atrHeader + 6, atr.begin());
        std::ofstream(Dir / "blank.atr", std::ios::binary)
            .write(reinterpret_cast<const char *>(atr.data()), static_cast<std::streamsize>(atr.size()));

        StartOptions.Device = 1; // 400/800
        StartOptions.Cartridge = (Dir / "crash.rom").string();
        StartOptions.Disk1 = (Dir / "blank.atr").string();
        WriteCartridge(0x04);
        QuitAfterFrames = 20;
        // As --trace cpu: tracing starts at the end of the first frame, before the cartridge's power-up.
        std::string error;
        ASSERT_TRUE(SetTraceSwitches("cpu", &error)) << error;
    }
    void TearDown() override {
        HostKeyDown[VK_CONTROL] = 0;
        ResetTraceState();
        ProgramStartTest::TearDown();
    }

    // LDA #$05 then the opcode no CPU implements; the init is an RTS. Option $04 starts the cartridge after
    // the OS's start, $80 before anything else.
    void WriteCartridge(uint8_t option) {
        std::vector<uint8_t> cart(8192, 0xEA);
        cart[0] = 0xA9, cart[1] = 0x05, cart[2] = 0x02;
        cart[0x10] = 0x60;
        const uint8_t header[6] = {0x00, 0xA0, 0x00, option, 0x10, 0xA0};
        std::copy(header, header + 6, cart.begin() + 0x1FFA);
        std::ofstream(Dir / "crash.rom", std::ios::binary)
            .write(reinterpret_cast<const char *>(cart.data()), 8192);
    }

    std::vector<std::string> TraceFileLines() const { return ReadLines(Dir / "Trace" / TraceFileName); }
    int CrashMessages() const {
        int count = 0;
        for (const auto &m : HeadlessMessages()) {
            if (m.Text.rfind("Atari Computer crashed", 0) == 0) {
                EXPECT_EQ(m.Caption, "Vantrel: Warning Message");
                EXPECT_EQ(m.Icon, MessageIcon::Warning);
                EXPECT_EQ(m.Buttons, MessageButtons::OkRemoveMedia);
                count++;
            }
        }
        return count;
    }
    void ExpectCrashTraceAndDumps() {
        std::vector<std::string> lines = TraceFileLines();
        ASSERT_GE(lines.size(), 2u);
        ASSERT_GE(lines.size(), 3u);
        size_t last = lines.size() - 1;
        // The crashing instruction's own line, then the crash line with the opcode's address.
        EXPECT_EQ(lines[last - 2].substr(9, 14), "a000 LDA #$ 5 ") << lines[last - 2];
        EXPECT_EQ(lines[last - 1].substr(9, 5), "a002 ") << lines[last - 1];
        EXPECT_EQ(lines[last].substr(9),
                  "6502 CRASH =====> CPU Trace: PC: 0xa002 OpCode: 0x 2 A: 0x 5 X: 0x" +
                      Field(lines[last - 1], " X:") + " Y: 0x" + Field(lines[last - 1], " Y:") + " SP: 0x" +
                      Field(lines[last - 1], " SP:"))
            << lines[last];
        EXPECT_EQ(lines[last].substr(0, 9), lines[last - 1].substr(0, 9));
        EXPECT_EQ(Tracing, 0);
        EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStopTracing));
        EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdStartTracing));

        std::vector<uint8_t> full = ReadTestFile((Dir / "Trace" / FullDumpName).string());
        std::vector<uint8_t> partial = ReadTestFile((Dir / "Trace" / PartialDumpName).string());
        ASSERT_EQ(full.size(), 65536u);
        ASSERT_EQ(partial.size(), 49152u);
        // The cartridge as the crash left it, and the OS in its place.
        EXPECT_EQ(full[0xA000], 0xA9);
        EXPECT_EQ(full[0xA002], 0x02);
        EXPECT_EQ(partial[0xA002], 0x02);
        EXPECT_TRUE(std::equal(partial.begin(), partial.end(), full.begin()));
        std::vector<uint8_t> os = ReadTestFile((Dir / "vantrel-os-800.rom").string());
        ASSERT_EQ(os.size(), 10240u);
        EXPECT_TRUE(std::equal(os.begin(), os.end(), full.begin() + 0xD800));
    }
};

} // namespace

TEST_F(CrashTest, CrashTracesDumpsTellsAndPowersUpWithTheMediaKept) {
    QuitAfterFrames = 90;
    EXPECT_EQ(RunVantrel(), 0);
    ExpectCrashTraceAndDumps();
    // The cartridge is still in, so every power-up crashes again.
    EXPECT_GE(CrashMessages(), 2);
    EXPECT_EQ(Slot.CartridgePresent, 1);
    EXPECT_EQ(DriveOn[1], 1);
    EXPECT_EQ(FramesRun, 90u);
}

void ExpectMediaRemovedAfterOneCrash() {
    EXPECT_EQ(Slot.CartridgePresent, 0);
    EXPECT_EQ(DriveOn[1], 0);
    EXPECT_NE(Ram.MainMemory[0xA002], 0x02);
    EXPECT_EQ(FramesRun, 90u);
}

TEST_F(CrashTest, CtrlHeldAsTheMessageClosesRemovesCartridgeAndDisk) {
    // The user presses Ctrl while the message is open (held before, it would already take the cartridge
    // out at the power-up its insertion asks for).
    static MessageAnswer (*shown)(const char *, const char *, MessageIcon, MessageButtons);
    shown = PlatformWindow.MessageBox;
    PlatformWindow.MessageBox = [](const char *text, const char *caption, MessageIcon icon,
                                   MessageButtons buttons) {
        if (std::string(text).rfind("Atari Computer crashed!", 0) == 0) HostKeyDown[VK_CONTROL] = 1;
        return shown(text, caption, icon, buttons);
    };
    QuitAfterFrames = 90;
    EXPECT_EQ(RunVantrel(), 0);
    ExpectCrashTraceAndDumps();
    EXPECT_EQ(CrashMessages(), 1) << "the machine runs on without the cartridge";
    ExpectMediaRemovedAfterOneCrash();
}

TEST_F(CrashTest, SecondButtonRemovesCartridgeAndDisk) {
    static MessageAnswer (*shown)(const char *, const char *, MessageIcon, MessageButtons);
    shown = PlatformWindow.MessageBox;
    PlatformWindow.MessageBox = [](const char *text, const char *caption, MessageIcon icon,
                                   MessageButtons buttons) {
        MessageAnswer answer = shown(text, caption, icon, buttons);
        return buttons == MessageButtons::OkRemoveMedia ? MessageAnswer::RemoveMedia : answer;
    };
    QuitAfterFrames = 90;
    EXPECT_EQ(RunVantrel(), 0);
    EXPECT_EQ(CrashMessages(), 1);
    ExpectMediaRemovedAfterOneCrash();
}

// Started before the OS, the cartridge crashes before any frame ends: the frame limit counts the crashes,
// the first crash of the series writes the dumps, the later ones say that the crash repeats.
TEST_F(CrashTest, CrashBeforeTheFirstFrameEndsStopsAtTheLimitWithOneDump) {
    WriteCartridge(0x80);
    ResetTraceState(); // no trace: the dumps alone show what was written
    static fs::path dumps;
    static int dumpsSeen;
    dumps = Dir / "Trace" / FullDumpName;
    dumpsSeen = 0;
    static MessageAnswer (*shown)(const char *, const char *, MessageIcon, MessageButtons);
    shown = PlatformWindow.MessageBox;
    PlatformWindow.MessageBox = [](const char *text, const char *caption, MessageIcon icon,
                                   MessageButtons buttons) {
        // Taken away at each message: only a crash that writes them again brings them back.
        std::error_code ignored;
        if (fs::remove(dumps, ignored)) dumpsSeen++;
        return shown(text, caption, icon, buttons);
    };
    QuitAfterFrames = 300;
    EXPECT_EQ(RunVantrel(), 0);
    EXPECT_EQ(FramesRun, 300u);
    EXPECT_EQ(dumpsSeen, 1);
    const auto &messages = HeadlessMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_LE(messages.size(), HeadlessKeptMessages);
    EXPECT_EQ(CrashMessages(), static_cast<int>(messages.size()));
    EXPECT_EQ(messages.back().Text.rfind("Atari Computer crashed again: ", 0), 0u) << messages.back().Text;
    EXPECT_NE(messages.back().Text.find("The memory dumps hold the first."), std::string::npos);
    EXPECT_EQ(CrashSeries.Crashes, 298u) << "the frame with the insertion and the one before it ran";
    EXPECT_EQ(Slot.CartridgePresent, 1);
}

// In a window someone answers, the repeating crash pauses; unpausing powers up, which starts a new
// series. The script's end quits the paused run.
TEST_F(CrashTest, RepeatingCrashPausesInTheWindow) {
    WriteCartridge(0x80);
    ResetTraceState();
    PauseOnRepeatedCrash = 1;
    std::string error;
    // A scripted command is taken at its frame or at once while paused: here it is the unpause.
    ASSERT_TRUE(AddScriptedCommand((std::to_string(IdPause) + "@100000").c_str(), &error)) << error;
    QuitAfterFrames = 300;
    EXPECT_EQ(RunVantrel(), 0);
    std::vector<std::string> texts;
    for (const auto &m : HeadlessMessages())
        if (m.Buttons == MessageButtons::OkRemoveMedia) texts.push_back(m.Text.substr(0, 29));
    const std::string first = "Atari Computer crashed!\r\rKeep", again = "Atari Computer crashed again:";
    EXPECT_EQ(texts, (std::vector<std::string>{first, again, first, again}));
    EXPECT_NE(HeadlessMessages().back().Text.find("The emulation is paused"), std::string::npos);
    EXPECT_LT(FramesRun, 10u);
    EXPECT_EQ(Paused, 1);
    ResetScriptedCommands();
}
