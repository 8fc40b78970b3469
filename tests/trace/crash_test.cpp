// A cartridge that executes $02 at once, run by the whole program headless: the crash ends the trace
// with its line, writes both dumps, shows its message and powers up; Ctrl held as the message closes
// also takes the cartridge and the disk out.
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

        // LDA #$05 then the opcode no CPU implements; the init is an RTS.
        std::vector<uint8_t> cart(8192, 0xEA);
        cart[0] = 0xA9, cart[1] = 0x05, cart[2] = 0x02;
        cart[0x10] = 0x60;
        const uint8_t header[6] = {0x00, 0xA0, 0x00, 0x04, 0x10, 0xA0};
        std::copy(header, header + 6, cart.begin() + 0x1FFA);
        std::ofstream(Dir / "crash.rom", std::ios::binary)
            .write(reinterpret_cast<const char *>(cart.data()), 8192);

        std::vector<uint8_t> atr(16 + 720 * 128, 0);
        const uint8_t atrHeader[6] = {0x96, 0x02, 0x80, 0x16, 0x80, 0x00};
        std::copy(atrHeader, atrHeader + 6, atr.begin());
        std::ofstream(Dir / "blank.atr", std::ios::binary)
            .write(reinterpret_cast<const char *>(atr.data()), static_cast<std::streamsize>(atr.size()));

        StartOptions.Device = 1; // 400/800
        StartOptions.Cartridge = (Dir / "crash.rom").string();
        StartOptions.Disk1 = (Dir / "blank.atr").string();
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

    std::vector<std::string> TraceFileLines() const { return ReadLines(Dir / "Trace" / TraceFileName); }
    int CrashMessages() const {
        int count = 0;
        for (const auto &m : HeadlessMessages()) {
            if (m.Text == "Atari Computer crashed!\r\rKeep CTRL pressed to remove ROMs and disks.") {
                EXPECT_EQ(m.Caption, "Vantrel: Warning Message");
                EXPECT_EQ(m.Icon, MessageIcon::Warning);
                EXPECT_EQ(m.Buttons, MessageButtons::Ok);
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
    EXPECT_EQ(CartridgePresent, 1);
    EXPECT_EQ(DriveOn[1], 1);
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
    EXPECT_EQ(CartridgePresent, 0);
    EXPECT_EQ(DriveOn[1], 0);
    EXPECT_NE(MainMemory[0xA002], 0x02);
    EXPECT_EQ(FramesRun, 90u);
}
