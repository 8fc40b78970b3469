// The program in its real window on an X server with a window manager (Xvfb and openbox), driven by
// xdotool as a user drives it: keys typed at 12 ms a key, F11 to full screen and back, the window sized
// by hand, a disk opened from the menu and again from its recent files. What the window shows is read back
// from the picture of its client area written at exit.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "support/program_run.h"
#include "video/palette.h"

namespace fs = std::filesystem;

namespace {

bool Installed(const char *program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *program : {"Xvfb", "openbox", "xdotool"})
            if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
        Dir = MakeScratchFolder("desktop");
        ASSERT_FALSE(Dir.empty());
        BuildPalette();
    }
    void TearDown() override {
        std::error_code ignored;
        if (!Dir.empty()) fs::remove_all(Dir, ignored);
    }
    // Starts an X server and openbox, runs the program with `args` in its window, and runs `actions`
    // (shell lines; $win is the program's window) while it runs. Everything started here ends with it.
    int RunInWindow(const std::string &args, const std::string &actions) {
        std::ofstream(Dir / "run.sh") << R"(set -u
rm -f display.txt seen.txt wm-ready
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>xvfb.txt &
xvfb=$!
app= wm=
trap 'kill $app $wm $xvfb 2>/dev/null' EXIT
for i in $(seq 100); do [ -s display.txt ] && break; sleep 0.05; done
export DISPLAY=:$(cat display.txt)
# The window manager says when it manages the screen; a window mapped before that is never managed.
openbox --startup "touch '$PWD/wm-ready'" >openbox.txt 2>&1 &
wm=$!
for i in $(seq 200); do [ -e wm-ready ] && break; sleep 0.05; done
SDL_AUDIODRIVER=dummy )" + std::string(VANTREL_BINARY) +
                                             " " + args + R"( >out.txt 2>err.txt &
app=$!
win=$(xdotool search --sync --name '^Vantrel ' | head -n 1)
xdotool windowactivate --sync "$win"
# Waits until the active window has the geometry $1 (a loaded machine may take a while).
active() {
    for i in $(seq 100); do
        xdotool getactivewindow getwindowgeometry 2>/dev/null | grep -q "Geometry: $1" && return 0
        sleep 0.1
    done
    return 1
}
)" + actions + R"(
wait $app
status=$?
app=
exit $status
)";
        std::string cmd =
            "cd " + ShellQuote(Dir.string()) + " && env -u QT_QPA_PLATFORM timeout 90 sh run.sh";
        int raw = std::system(cmd.c_str());
        Err = ReadText(Dir / "err.txt");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    void WriteStandInConfig() {
        std::ofstream(Dir / "vantrel.config")
            << "OS 400/800 " << VANTREL_TEST_ASM_DIR << "/host_os.bin\nDEVICE 1 x\nSYSTEM SOUND 0\n";
    }
    static uint32_t Rgb(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

    fs::path Dir;
    std::string Err;
};

// ATASCII to the screen's internal character codes.
uint8_t Internal(char c) {
    uint8_t a = uint8_t(c);
    if (a < 0x20) return uint8_t(a + 0x40);
    if (a < 0x60) return uint8_t(a - 0x20);
    return a;
}

TEST_F(DesktopTest, LettersTypedAt12MillisecondsAKeyAllArrive) {
    std::string rt = VANTREL_RUNTIME_DIR;
    std::ofstream(Dir / "vantrel.config") << "OS 400/800 " << rt << "/vantrel-os-800.rom\nDEVICE 1 x\n";
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    // The machine says when its editor is ready (a dump into ready/), and the run ends once the letters
    // are on the screen: no fixed wait on either side.
    fs::create_directories(Dir / "ready");
    std::ofstream(Dir / "typing.txt")
        << "waittext \"You can type on this screen.\" 1200\ndump ready\nwaittext \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" 1200\n";
    EXPECT_EQ(
        RunInWindow("--script typing.txt --dump-memory .",
                    "for i in $(seq 600); do [ -e 'ready/Vantrel Memory Dump Full 0000_ffff.bin' ] && break; "
                    "sleep 0.05; done\nxdotool type --delay 12 " +
                        letters),
        0)
        << Err;
    std::string memory = ReadText(Dir / "Vantrel Memory Dump Full 0000_ffff.bin");
    ASSERT_EQ(memory.size(), 65536u) << Err;
    size_t screen = uint8_t(memory[0x58]) | uint8_t(memory[0x59]) << 8; // SAVMSC
    ASSERT_LT(screen + 960, memory.size());
    std::string shown = memory.substr(screen, 960), expected;
    for (char c : letters)
        expected += char(Internal(char(c - 32))); // the editor shows capitals
    std::string seen;
    for (size_t i = 0; i < shown.size(); i++) {
        uint8_t c = uint8_t(shown[i]) & 0x7F;
        seen += c < 0x40 ? char(c + 0x20) : c < 0x60 ? char(c - 0x40) : char(c);
        if (i % 40 == 39) seen += '\n';
    }
    EXPECT_NE(shown.find(expected), std::string::npos) << "not all 26 letters arrived, in order:\n" << seen;
}

TEST_F(DesktopTest, F11GoesToFullScreenAndBack) {
    WriteStandInConfig();
    // Each run ends with Alt+Q once the window is seen where it should be, so no frame count has to
    // outlast the desktop's doing.
    ASSERT_EQ(RunInWindow("--window-picture full.png",
                          "xdotool key F11\nactive 1280x1024 && echo full >seen.txt\nxdotool key alt+q\n"),
              0)
        << Err;
    EXPECT_EQ(ReadText(Dir / "seen.txt"), "full\n") << "the full-screen window became the active one";
    QImage full((Dir / "full.png").string().c_str());
    ASSERT_EQ(full.size(), QSize(1280, 1024));
    EXPECT_EQ(Rgb(full, 640, 512), ColourRgb(0x94));
    // The 480 rows the window shows, scaled to the screen's width: black bars above and below.
    EXPECT_EQ(Rgb(full, 640, 2), 0x000000u);
    EXPECT_EQ(Rgb(full, 640, 1021), 0x000000u);

    ASSERT_EQ(RunInWindow("--window-picture back.png",
                          "xdotool key F11\nactive 1280x1024\nxdotool key F11\n"
                          "active 704x && echo back >seen.txt\nxdotool key alt+q\n"),
              0)
        << Err;
    EXPECT_EQ(ReadText(Dir / "seen.txt"), "back\n");
    QImage back((Dir / "back.png").string().c_str());
    ASSERT_EQ(back.size(), QSize(704, 480)) << "the window as it was";
    EXPECT_EQ(Rgb(back, 0, 0), ColourRgb(0x94));
    EXPECT_EQ(Rgb(back, 703, 479), ColourRgb(0x94));
}

TEST_F(DesktopTest, AWindowSizedByHandShowsTheWholePicture) {
    WriteStandInConfig();
    struct {
        const char *Name;
        int W, H;
    } sizes[] = {{"smaller", 400, 300}, {"larger", 1200, 600}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.Name);
        std::string size = std::to_string(s.W) + " " + std::to_string(s.H);
        // The wait before the resize is the program's own: sizes the desktop reports just after a fit
        // are not taken for the user's.
        std::string geometry = std::to_string(s.W) + "x" + std::to_string(s.H);
        ASSERT_EQ(RunInWindow("--window-picture sized.png", "sleep 1.5\nxdotool windowsize \"$win\" " + size +
                                                                "\nactive " + geometry +
                                                                "\nxdotool key alt+q\n"),
                  0)
            << Err;
        QImage image((Dir / "sized.png").string().c_str());
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), s.W);
        // The picture keeps its shape inside the client area: 704 x 480 scaled to fit, centred.
        int w = std::min(image.width(), image.height() * 704 / 480);
        int h = w * 480 / 704, x = (image.width() - w) / 2, y = (image.height() - h) / 2;
        EXPECT_EQ(Rgb(image, x + w / 2, y + h / 2), ColourRgb(0x94));
        EXPECT_EQ(Rgb(image, x + 2, y + 2), ColourRgb(0x94));
        EXPECT_EQ(Rgb(image, x + w - 3, y + h - 3), ColourRgb(0x94));
        if (x > 2) {
            EXPECT_EQ(Rgb(image, x / 2, y + h / 2), 0x141414u) << "bars beside a wider window";
        }
        if (y > 2) {
            EXPECT_EQ(Rgb(image, x + w / 2, y / 2), 0x141414u) << "bars above a taller window";
        }
    }
}

// The window comes back where the user left it, run after run (a place taken for the frame's once and
// for the inner area's next time moves it by a title bar at every start).
TEST_F(DesktopTest, TheWindowComesBackWhereItWasLeft) {
    WriteStandInConfig();
    const char *config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const fs::path settings = fs::path(config) / "Vantrel" / "Vantrel.conf";
    // The place as the window manager has it: the frame's corner, title bar included.
    const std::string report = "xdotool getwindowgeometry \"$win\" | grep Position >place.txt\n";
    ASSERT_EQ(RunInWindow("", "xdotool windowmove \"$win\" 200 150\nsleep 1\n" + report +
                                  "xdotool key alt+q\n"),
              0)
        << Err;
    const std::string moved = ReadText(Dir / "place.txt");
    ASSERT_NE(moved, "");
    for (int run = 2; run <= 3; run++) {
        SCOPED_TRACE(run);
        ASSERT_EQ(RunInWindow("", "sleep 1\n" + report + "xdotool key alt+q\n"), 0) << Err;
        EXPECT_EQ(ReadText(Dir / "place.txt"), moved) << ReadText(settings);
    }
}

// A one-sector boot disk: it writes "BOOTED" at $0600 and makes the border (COLOR4) $36, then stays.
std::string BootMarkerAtr() {
    const uint8_t boot[] = {0x00, 0x01, 0x00, 0x07, 0x1E, 0x07,       // flags, sectors, load, DOSINI
                            0xA2, 0x05, 0xBD, 0x18, 0x07, 0x9D, 0x00, // LDX #5 / LDA text,X / STA $0600,X
                            0x06, 0xCA, 0x10, 0xF7, 0xA9, 0x36, 0x8D, // DEX / BPL / LDA #$36 / STA COLOR4
                            0xC8, 0x02, 0xD0, 0xFE, 'B',  'O',  'O',  // BNE * / "BOOTED"
                            'T',  'E',  'D',  0x60};                  // DOSINI: RTS
    std::string image(reinterpret_cast<const char *>(boot), sizeof boot);
    image.resize(92160, '\0');
    std::string header = {'\x96', '\x02', '\x80', '\x16', '\x80'};
    header.resize(16, '\0');
    return header + image;
}

// A disk opened from the menu is on Drive 1's Recent Disks in the next run, and choosing it there boots
// it as the first time; once its file is gone, the entry says so and is taken off.
TEST_F(DesktopTest, ARecentDiskOpensFromTheMenuAndAGoneOneIsRefused) {
    std::string rt = VANTREL_RUNTIME_DIR;
    std::ofstream(Dir / "vantrel.config") << "OS 400/800 " << rt << "/vantrel-os-800.rom\nDEVICE 1 x\n";
    const fs::path disk = Dir / "disks" / "boot marker.atr";
    fs::create_directories(disk.parent_path());
    std::ofstream(disk, std::ios::binary) << BootMarkerAtr();
    // The run ends once the disk has booted, whenever that is, with a picture of the machine a little
    // later (frames are shown again once the drive is quiet).
    std::ofstream(Dir / "booted.txt")
        << "waitmem $0600 6 \"BOOTED\" 3600\nframes 30\nscreenshot booted.png\n";
    // Drive 1 is the sixth menu: from System five to the right, then its second item and its first entry.
    const std::string recentDisk =
        "xdotool mousemove --window \"$win\" 30 10 click 1\n"
        "xdotool key --delay 100 Right Right Right Right Right Down Right Return\n";

    EXPECT_EQ(
        RunInWindow("--script booted.txt", "xdotool key alt+c\n"
                                           "dialog=$(xdotool search --sync --name '^Insert disk image$')\n"
                                           "xdotool windowactivate --sync \"$dialog\"\n"
                                           "xdotool type --delay 10 " +
                                               ShellQuote(disk.string()) + "\nxdotool key Return\n"),
        0)
        << Err;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const fs::path settings = fs::path(config) / "Vantrel" / "Vantrel.conf";
    EXPECT_NE(ReadText(settings).find(disk.string()), std::string::npos) << "kept in the user's settings";

    fs::remove(Dir / "booted.png");
    ASSERT_EQ(RunInWindow("--script booted.txt", recentDisk), 0) << Err;
    QImage picture((Dir / "booted.png").string().c_str());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(Rgb(picture, 2, 2), ColourRgb(0x36)) << "the border the boot disk set";

    fs::remove(disk);
    ASSERT_EQ(RunInWindow("", recentDisk +
                                  "box=$(xdotool search --sync --name '^Vantrel: Warning Message$')\n"
                                  "echo refused >seen.txt\n"
                                  "xdotool windowactivate --sync \"$box\" key Return\n"
                                  "xdotool windowactivate --sync \"$win\" key alt+q\n"),
              0)
        << Err;
    EXPECT_EQ(ReadText(Dir / "seen.txt"), "refused\n");
    EXPECT_EQ(ReadText(settings).find(disk.string()), std::string::npos) << "taken off the list";
}

} // namespace
