// The desktop program with its real window on an X server (Xvfb), when one can be started here.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "video/palette.h"

namespace fs = std::filesystem;

// Runs the built program once as a child process in a scratch directory, with a config file that
// names a test system ROM. The program draws 60 frames and saves a screenshot. The test then
// checks the exit status, looks for three complaints in stderr and compares one pixel.
TEST(SmokeTest, WindowedProgramRunsUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    char name[] = "/tmp/vantrel-smoke-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    fs::path dir = name;
    fs::create_directory(dir / "Trace");
    std::ofstream(dir / "vantrel.config")
        << "OS 400/800 " << VANTREL_TEST_ASM_DIR << "/host_os.bin\nDEVICE 1 x\nDISPLAY SIZE 1\n";
    // An inherited QT_QPA_PLATFORM could keep Qt off the virtual display, so it is unset. A hang
    // ends with status 124 from timeout, which fails the exit check.
    std::string cmd =
        "cd '" + dir.string() + "' && env -u QT_QPA_PLATFORM SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a '" +
        std::string(VANTREL_BINARY) + "' --no-dialogs --frames 60 --screenshot out.png >out.txt 2>err.txt";
    int raw = std::system(cmd.c_str());
    std::ifstream errFile(dir / "err.txt");
    std::string err((std::istreambuf_iterator<char>(errFile)), {});
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    ASSERT_EQ(WEXITSTATUS(raw), 0) << err;
    EXPECT_EQ(err.find("vantrel.config"), std::string::npos) << err;
    EXPECT_EQ(err.find("operating system"), std::string::npos) << err;
    EXPECT_EQ(err.find("graphics"), std::string::npos) << err;
    // ColourRgb below reads the palette of this process.
    BuildPalette();
    QImage image((dir / "out.png").string().c_str());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(352, 240) & 0xFFFFFF, ColourRgb(0x94));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
