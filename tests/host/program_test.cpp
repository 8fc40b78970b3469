// The program as users start it: options, headless runs with a stand-in OS and cartridge, screenshots,
// dumps, and the messages of a failed start.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/program_run.h"
#include "video/palette.h"

namespace fs = std::filesystem;

namespace {

using RunResult = ProgramRun;

// Starts the built program in a scratch folder and checks what a user or a calling script would
// see: exit status, output text, pictures and dumps. Tests write their configuration, cartridges
// and disks into the folder first, run the program there, then read back what it left. In these
// tests 0 stands for a good run, 1 for a failed start, a refused medium or a dump that cannot be
// written, and 2 for bad options. The install tests work likewise on a temporary prefix, without
// the fixture.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = MakeScratchFolder("program");
        ASSERT_FALSE(Dir.empty());
        // The picture tests compare with ColourRgb in this process, while the program under test
        // runs in its own, so the palette has to be built here too.
        BuildPalette();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    RunResult Run(const std::vector<std::string> &args) { return RunProgramIn(Dir, args); }
    void Write(const std::string &name, const std::string &text) {
        // A stream does not create folders, so a name such as game/GAME.XEX needs its folder made
        // first. Binary mode and the string's own length keep zero bytes.
        std::ofstream(Dir / name, std::ios::binary) << text;
    }
    // A configuration naming the stand-in OS of the test programs.
    void WriteStandInConfig() {
        Write("vantrel.config",
              "OS 400/800 " + std::string(VANTREL_TEST_ASM_DIR) + "/host_os.bin\nDEVICE 1 x\n");
    }
    // Directory order is unspecified, hence the sort before two lists can be compared. The lists
    // hold names, not contents.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto &e : fs::recursive_directory_iterator(Dir))
            names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // QImage gives the alpha in the top byte; the mask leaves red, green and blue for comparing
    // with ColourRgb.
    uint32_t Pixel(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

    fs::path Dir;
};

TEST_F(ProgramTest, HelpAndVersion) {
    RunResult help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char *option :
         {"--config", "--device", "--pal", "--ntsc", "--cart", "--superrom", "--disk1", "--disk2", "--frames",
          "--headless", "--screenshot", "--dump-memory", "--type", "--type-from", "--bench", "--pokey"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    EXPECT_NE(help.Out.find("vantrel-start"), std::string::npos) << "where the desktop start runs";
    EXPECT_EQ(Run({"-h"}).Out, help.Out);
    for (const char *option : {"--version", "-V"}) {
        RunResult version = Run({option});
        EXPECT_EQ(version.Status, 0) << option;
        EXPECT_EQ(version.Out, "vantrel " VANTREL_VERSION "\n") << option;
    }
}

TEST_F(ProgramTest, BadOptionsSayWhyAndChangeNothing) {
    WriteStandInConfig();
    struct {
        std::vector<std::string> Args;
        const char *Says;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--headless", "--frames"}, "'--frames' needs N"},
        {{"--frames", "ten"}, "--frames takes a whole number"},
        {{"--frames", "0"}, "--frames takes a whole number"},
        {{"--frames", "5x"}, "--frames takes a whole number"},
        {{"--device", "1200XL"}, "--device takes 400/800, 800XL, 130XE or 5200"},
        {{"--screenshot", "out.jpg"}, "--screenshot takes a file name ending in .png"},
        {{"--type-from", "-3"}, "--type-from takes a frame number"},
        {{"--pokey", "fm"}, "--pokey takes synth or samples"},
        {{"--headless=yes"}, "'--headless' takes no value"},
        {{"-x"}, "unknown option '-x'"},
        {{"--disk1="}, "'--disk1' needs FILE, not an empty value"},
        {{"--cart", ""}, "'--cart' needs FILE, not an empty value"},
        {{"--config="}, "'--config' needs FILE, not an empty value"},
    };
    std::vector<std::string> before = Files();
    for (const auto &c : cases) {
        // Good output options come first, so a program acting on options while still reading them
        // would leave files before it met the bad one.
        std::vector<std::string> args = {"--dump-memory", "Trace"};
        // The row about --screenshot supplies its own; leaving this one out keeps the option from
        // appearing twice.
        if (c.Args[0] != "--screenshot") args.push_back("--screenshot=shot.png");
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        RunResult r = Run(args);
        EXPECT_EQ(r.Status, 2) << c.Says;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_TRUE(r.Out.empty());
        EXPECT_EQ(Files(), before) << c.Says;
    }
}

TEST_F(ProgramTest, CartridgeRunShowsItsPicture) {
    WriteStandInConfig();
    RunResult r = Run({"--headless", "--frames", "60", "--cart",
                       std::string(VANTREL_TEST_ASM_DIR) + "/host_cart.bin", "--screenshot", "out.png"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    QImage image((Dir / "out.png").string().c_str());
    ASSERT_EQ(image.width(), 704);
    ASSERT_EQ(image.height(), 480);
    // Red above scanline 128, green below it (row 2 * (128 - 8) = 240 of the picture).
    for (int x : {0, 352, 703}) {
        // Each scanline takes two rows and row 0 is scanline 8. Row 230 is scanline 123 and row
        // 250 is scanline 133, so the two inner samples sit on either side of the change at 128;
        // rows 10 and 479 are near the edges.
        EXPECT_EQ(Pixel(image, x, 10), ColourRgb(0x34)) << x;
        EXPECT_EQ(Pixel(image, x, 230), ColourRgb(0x34)) << x;
        EXPECT_EQ(Pixel(image, x, 250), ColourRgb(0xC6)) << x;
        EXPECT_EQ(Pixel(image, x, 479), ColourRgb(0xC6)) << x;
    }
}

TEST_F(ProgramTest, WithoutCartridgeTheOsPictureShows) {
    WriteStandInConfig();
    Write("short.rom", std::string(1000, '\xEA'));
    // The second pass adds a 1000-byte cartridge. It is refused with a message and status 1, but
    // the run still has to reach the OS picture.
    for (bool wrongCart : {false, true}) {
        std::vector<std::string> args = {"--headless", "--frames", "30", "--screenshot", "out.png"};
        if (wrongCart) args.insert(args.end(), {"--cart", "short.rom"});
        RunResult r = Run(args);
        ASSERT_EQ(r.Status, wrongCart ? 1 : 0) << r.Err;
        if (wrongCart) {
            EXPECT_NE(r.Err.find("ROM images need to be 8K or 16K in size."), std::string::npos) << r.Err;
        }
        QImage image((Dir / "out.png").string().c_str());
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(Pixel(image, 100, 100), ColourRgb(0x94));
        EXPECT_EQ(Pixel(image, 600, 400), ColourRgb(0x94));
    }
}

TEST_F(ProgramTest, DumpMemoryHoldsTheOsImage) {
    WriteStandInConfig();
    fs::create_directory(Dir / "dumps");
    RunResult r = Run({"--headless", "--frames", "5", "--dump-memory", "dumps"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string full = ReadText(Dir / "dumps" / "Vantrel Memory Dump Full 0000_ffff.bin");
    std::string partial = ReadText(Dir / "dumps" / "Vantrel Memory Dump Partial 0000_bfff.bin");
    std::string os = ReadText(std::string(VANTREL_TEST_ASM_DIR) + "/host_os.bin");
    ASSERT_EQ(full.size(), 65536u);
    ASSERT_EQ(partial.size(), 49152u);
    ASSERT_EQ(os.size(), 10240u);
    // The 10 KB image ends at $FFFF, so it begins at 65536 - 10240, or $D800. The partial dump
    // covers $0000 to $BFFF, 49152 bytes; the 6 KB between the two are not compared.
    EXPECT_EQ(full.substr(65536 - 10240), os);
    EXPECT_EQ(full.substr(0, 49152), partial);

    // The folder nowhere is not made. Both messages are expected, so failing on the first dump
    // must not keep the second from being tried.
    RunResult missing = Run({"--headless", "--frames", "5", "--dump-memory", "nowhere"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("nowhere/Vantrel Memory Dump Full 0000_ffff.bin cannot be opened"),
              std::string::npos);
    EXPECT_NE(missing.Err.find("nowhere/Vantrel Memory Dump Partial 0000_bfff.bin cannot be opened"),
              std::string::npos);
}

TEST_F(ProgramTest, DeviceOptionOverridesTheConfiguredMachine) {
    // A 2 KB 5200 OS that only waits: JMP $F800, vectors to it.
    std::string os5200(2048, '\xEA');
    os5200.replace(0, 3, "\x4C\x00\xF8");
    os5200.replace(2042, 6, std::string("\x00\xF8\x00\xF8\x00\xF8", 6));
    Write("os5200.rom", os5200);
    Write("vantrel.config", "OS 400/800 " + std::string(VANTREL_TEST_ASM_DIR) +
                                "/host_os.bin\nOS 5200 os5200.rom\nDEVICE 1 x\n");
    fs::create_directory(Dir / "dumps");
    // One configuration names an OS for both machines, so the option decides which image ends up
    // at the top of memory: 2 KB from $F800 or 10 KB from $D800. The second run overwrites the
    // dump of the first.
    for (const char *device : {"5200", "400/800"}) {
        SCOPED_TRACE(device);
        RunResult r = Run({"--headless", "--frames", "3", "--device", device, "--dump-memory", "dumps"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::string full = ReadText(Dir / "dumps" / "Vantrel Memory Dump Full 0000_ffff.bin");
        ASSERT_EQ(full.size(), 65536u);
        if (std::string(device) == "5200") {
            EXPECT_EQ(full.substr(65536 - 2048), os5200);
        } else {
            EXPECT_EQ(full.substr(65536 - 10240),
                      ReadText(std::string(VANTREL_TEST_ASM_DIR) + "/host_os.bin"));
        }
    }
}

TEST_F(ProgramTest, BenchPrintsItsFigures) {
    WriteStandInConfig();
    RunResult r = Run({"--headless", "--frames", "100", "--bench"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("100 frames in "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("frames per second"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("times real time"), std::string::npos) << r.Out;
}

TEST_F(ProgramTest, FailedStartsGiveTheirMessages) {
    struct {
        const char *Name;
        const char *Config; // nullptr: a folder by that name
        std::vector<std::string> Says;
    } cases[] = {
        {"configuration file that cannot be read",
         nullptr,
         {"Vantrel: Warning Message: File: vantrel.config cannot be opened. File may be in use or read only.",
          "Vantrel: Abort Message: Problems found with Vantrel.config file."}},
        {"missing OS file",
         "OS 400/800 absent.rom\n",
         {"Vantrel: Abort Message: Cannot find any operating system ROM files.",
          "Vantrel: Abort Message: Cannot open OS file for 400/800."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears what the previous row left, be it a file or an empty folder; with nothing there,
        // as on the first row, remove returns false.
        fs::remove(Dir / "vantrel.config");
        // A folder cannot be read as a file whatever the user's rights, so the row without a text
        // holds for root as well.
        if (c.Config)
            Write("vantrel.config", c.Config);
        else
            fs::create_directory(Dir / "vantrel.config");
        std::vector<std::string> before = Files();
        RunResult r =
            Run({"--headless", "--frames", "10", "--screenshot", "out.png", "--dump-memory", "Trace"});
        EXPECT_EQ(r.Status, 1);
        size_t at = 0;
        for (const auto &text : c.Says) {
            // Each search starts where the last message was found, so the messages must also come
            // in the listed order. After a missing one the start stays put, so the rest are still
            // looked for.
            size_t found = r.Err.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << "\nin:\n" << r.Err;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(Files(), before) << "a failed start writes nothing";
    }
}

// Each refused file gives its message, the run goes on to its frame limit and the status tells.
TEST_F(ProgramTest, RefusedMediaOnTheCommandLineExitWithOne) {
    WriteStandInConfig();
    Write("short.rom", std::string(100, 'x'));
    Write("bad.atr", std::string(100, 'x'));
    Write("bad.xex", std::string(10, 'x'));
    const std::vector<std::string> cases[] = {
        {"--disk1", "absent.atr"},
        {"--disk2", "bad.atr"},
        {"--cart", "short.rom"},
        {"--superrom", "absent.rom"},
        {"bad.xex"},
        {"notes.txt"},
    };
    for (const auto &media : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "10", "--screenshot", "out.png"};
        args.insert(args.end(), media.begin(), media.end());
        RunResult r = Run(args);
        EXPECT_EQ(r.Status, 1) << media.back() << "\n" << r.Err;
        EXPECT_NE(r.Err.find("Vantrel: "), std::string::npos) << r.Err;
        EXPECT_TRUE(fs::exists(Dir / "out.png")) << "the run went on";
        // Without this, the picture from one row would satisfy the check of the next.
        fs::remove(Dir / "out.png");
    }
    // The counter-case: an accepted cartridge gives 0, so the 1 above comes from the refused files
    // and not from the set-up.
    RunResult good =
        Run({"--headless", "--frames", "10", "--cart", std::string(VANTREL_TEST_ASM_DIR) + "/host_cart.bin"});
    EXPECT_EQ(good.Status, 0) << good.Err;
}

// A cartridge that halts the CPU before the OS starts, so no frame ever reaches its end: the run still
// stops at its frame limit, with one set of dumps.
TEST_F(ProgramTest, CartridgeThatCrashesAtOnceStopsAtTheFrameLimit) {
    WriteStandInConfig();
    // The cartridge covers $A000 to $BFFF. Opcode $02 at its start halts a 6502; $60 at $A010 is
    // an RTS.
    std::string cart(8192, '\xEA');
    cart[0] = 0x02;
    cart[0x10] = 0x60;
    // These six bytes go to $BFFA to $BFFF: the address $A000 of the halting opcode, the bytes $00
    // and $80, then the address $A010 of the RTS. Addresses have the low byte first.
    const char header[6] = {0x00, static_cast<char>(0xA0), 0x00, static_cast<char>(0x80),
                            0x10, static_cast<char>(0xA0)};
    cart.replace(0x1FFA, 6, header, 6);
    Write("halt.rom", cart);
    RunResult r = Run({"--headless", "--frames", "300", "--cart", "halt.rom"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    size_t crashes = 0;
    for (size_t at = r.Err.find("Atari Computer crashed"); at != std::string::npos;
         at = r.Err.find("Atari Computer crashed", at + 1))
        crashes++;
    // 300 frames have to bring more than 250 messages, so the crash must be reported about once a
    // frame and not just once.
    EXPECT_GT(crashes, 250u);
    EXPECT_NE(r.Err.find("Atari Computer crashed again"), std::string::npos);
    EXPECT_EQ(ReadText(Dir / "Trace" / "Vantrel Memory Dump Full 0000_ffff.bin").substr(0xA000, 1), "\x02");
}

// A file-size limit below the image's size: the save fails with its message instead of the limit's
// signal ending the program, and the image is as it was.
TEST_F(ProgramTest, SizeLimitDuringASaveGivesItsMessage) {
    WriteStandInConfig();
    // 16 header bytes and 720 sectors of 128 make 92176 bytes, well over the limit of 65536 set
    // below.
    std::string atr(16 + 720 * 128, '\0');
    const char header[6] = {static_cast<char>(0x96), 0x02, static_cast<char>(0x80), 0x16,
                            static_cast<char>(0x80), 0x00};
    atr.replace(0, 6, header, 6);
    Write("blank.atr", atr);
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limit = before;
    // Lowering the soft limit alone lets an ordinary user raise it again. The child process
    // inherits it; a write beyond it raises SIGXFSZ, which ends a process that does not handle or
    // ignore the signal.
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    RunResult r = Run({"--headless", "--frames", "30", "--command", "154@10", "--disk1", "blank.atr"});
    // The limit also binds the test process, so it is lifted as soon as the run is over.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_EQ(r.Status, 0) << "-1: ended by a signal\n" << r.Err;
    EXPECT_NE(r.Err.find("Vantrel: Warning Message: File could not be saved/written."), std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadText(Dir / "blank.atr"), atr);
    EXPECT_FALSE(fs::exists(Dir / ".blank.atr.vantrel-save"));
}

TEST_F(ProgramTest, NoDisplayIsAClearError) {
    WriteStandInConfig();
    // Without --headless the program needs a window. Clearing QT_QPA_PLATFORM matters as well,
    // since a setting such as offscreen would let Qt start without a display.
    std::string cmd = "cd " + ShellQuote(Dir.string()) +
                      " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                      ShellQuote(VANTREL_BINARY) + " --frames 5 2>err.txt";
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_NE(ReadText(Dir / "err.txt").find("no display to open a window on"), std::string::npos);
}

TEST_F(ProgramTest, ConfigOptionNamesTheFile) {
    // No vantrel.config is written here, so the first run has nothing but the option to name its
    // OS. A named file that is missing ends the start.
    Write("mine.cfg", "OS 400/800 " + std::string(VANTREL_TEST_ASM_DIR) + "/host_os.bin\n");
    RunResult r = Run({"--headless", "--frames", "5", "--config", "mine.cfg"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    RunResult missing = Run({"--headless", "--frames", "5", "--config", "other.cfg"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("File: other.cfg cannot be opened."), std::string::npos) << missing.Err;
}

} // namespace

namespace {

TEST(InstallTest, InstallsProgramDesktopEntryIconAndFileTypes) {
    // mkdtemp replaces the X characters in place, so the name has to be a writable array.
    char name[] = "/tmp/vantrel-install-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    fs::path prefix = name;
    // Two steps up from the program lead from its own folder to the build folder that cmake
    // --install needs.
    fs::path build = fs::path(VANTREL_BINARY).parent_path().parent_path();
    std::string cmd = "cmake --install " + ShellQuote(build.string()) + " --prefix " +
                      ShellQuote(prefix.string()) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::exists(prefix / "bin" / "vantrel"));
    EXPECT_TRUE(fs::exists(prefix / "share" / "vantrel" / "vantrel.config"));
    EXPECT_TRUE(fs::exists(prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "vantrel.svg"));
    EXPECT_TRUE(fs::exists(prefix / "share" / "mime" / "packages" / "vantrel.xml"));
    std::string entry = ReadText(prefix / "share" / "applications" / "vantrel.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char *line : {"Type=Application\n", "Name=Vantrel\n", "Icon=vantrel\n", "Terminal=false\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    // Started from the menu with a file, through the launcher that prepares the user's own folder.
    EXPECT_NE(entry.find("Exec=" + (prefix / "bin" / "vantrel-start").string() + " %f\n"), std::string::npos)
        << entry;
    // A Path key would set the working folder; the launcher sees to that itself.
    EXPECT_EQ(entry.find("Path="), std::string::npos) << entry;
    EXPECT_TRUE(fs::is_directory(prefix / "share" / "vantrel" / "Trace"));
    std::string types = ReadText(prefix / "share" / "mime" / "packages" / "vantrel.xml");
    // A type has to be declared in the MIME package and listed in the desktop entry for the
    // association to work, so both texts are searched.
    for (const char *type :
         {"application/x-atari-disk-image", "application/x-atari-program", "application/x-atari-cartridge"}) {
        EXPECT_NE(types.find(type), std::string::npos) << type;
        EXPECT_NE(entry.find(type), std::string::npos) << type;
    }
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
}

// The desktop start: the launcher makes a per-user folder with a Trace folder, a configuration naming the
// installed ROMs by absolute names and the sound data, then runs the program there.
TEST(InstallTest, LauncherPreparesAndUsesTheUsersOwnFolder) {
    char name[] = "/tmp/vantrel-launch-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    fs::path prefix = name;
    fs::path build = fs::path(VANTREL_BINARY).parent_path().parent_path();
    ASSERT_EQ(std::system(("cmake --install " + ShellQuote(build.string()) + " --prefix " +
                           ShellQuote(prefix.string()) + " >/dev/null")
                              .c_str()),
              0);
    fs::path share = prefix / "share" / "vantrel";
    fs::path user = prefix / "xdg" / "vantrel";
    fs::path elsewhere = prefix / "elsewhere";
    fs::create_directory(elsewhere);
    // A relative name given on the command line still finds its file after the change of folder.
    std::string atr(16, '\0');
    atr[0] = '\x96', atr[1] = '\x02', atr[2] = '\x80', atr[3] = '\x16', atr[4] = '\x80';
    std::ofstream(elsewhere / "my disk.atr", std::ios::binary) << atr << std::string(92160, '\0');
    // XDG_DATA_HOME places the user's folder inside the prefix, away from the real one. The dummy
    // audio driver needs no sound device, and timeout ends a hanging run with a status other than
    // 0. The blank in the disk's name checks that the launcher passes it on as one argument.
    auto run = [&]() {
        std::string cmd =
            "cd " + ShellQuote(elsewhere.string()) +
            " && XDG_DATA_HOME=" + ShellQuote((prefix / "xdg").string()) +
            " SDL_AUDIODRIVER=dummy timeout 60 " + ShellQuote((prefix / "bin" / "vantrel-start").string()) +
            " --headless --frames 20 --trace cpu --command 2003@10 'my disk.atr' >out.txt 2>err.txt";
        int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    ASSERT_EQ(run(), 0) << ReadText(elsewhere / "err.txt");
    // An empty error file also means that the disk was found and accepted, although its name was
    // relative to the folder the user stood in.
    EXPECT_EQ(ReadText(elsewhere / "err.txt"), "");
    EXPECT_FALSE(ReadText(user / "Trace" / "Vantrel System Trace.txt").empty());
    std::error_code missing;
    EXPECT_EQ(fs::file_size(user / "Trace" / "Vantrel Memory Dump Full 0000_ffff.bin", missing), 65536u);
    EXPECT_TRUE(fs::exists(user / "Sound" / "sound.dat"));
    std::string config = ReadText(user / "vantrel.config");
    EXPECT_NE(config.find("OS XL/XE " + share.string() + "/vantrel-os-xl.rom\n"), std::string::npos)
        << config;
    EXPECT_NE(config.find("DEVICE 2 XL\n"), std::string::npos) << config;
    EXPECT_FALSE(fs::exists(share / "Trace" / "Vantrel System Trace.txt"));

    // Later starts keep what the user changed in the configuration.
    std::ofstream(user / "vantrel.config", std::ios::app) << "// mine\n";
    // A launcher that wrote the configuration anew at each start would lose the appended line.
    ASSERT_EQ(run(), 0) << ReadText(elsewhere / "err.txt");
    EXPECT_NE(ReadText(user / "vantrel.config").find("// mine\n"), std::string::npos);
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
}

} // namespace

TEST_F(ProgramTest, AProgramFileReadsItsDataThroughTheHostFolderOption) {
    Write("vantrel.config",
          "OS 400/800 " + std::string(VANTREL_RUNTIME_DIR) + "/vantrel-os-800.rom\nDEVICE 1 x\n");
    std::ifstream in(std::string(VANTREL_TEST_ASM_DIR) + "/hdevice_load.bin", std::ios::binary);
    const std::string code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(code.empty());
    // The code loads at $2000, so its last byte is at $2000 + size - 1: 256 bytes would end at
    // $20FF.
    const unsigned end = 0x1FFF + static_cast<unsigned>(code.size());
    // An Atari program file opens with two $FF bytes, then the first and last address of the
    // block, low byte first.
    std::string program = {
        '\xFF', '\xFF', 0x00, 0x20, static_cast<char>(end & 0xFF), static_cast<char>(end >> 8)};
    // A second block fills $02E0 and $02E1 with $2000, the run address the loader jumps to. The
    // length of 6 is needed because the text contains a zero byte.
    program += code + std::string("\xE0\x02\xE1\x02\x00\x20", 6);
    fs::create_directories(Dir / "game");
    fs::create_directories(Dir / "levels");
    Write("game/GAME.XEX", program);
    // Both folders hold a LEVEL.DAT of 16 bytes with different texts, so the bytes at $3900 tell
    // which folder was read.
    Write("game/LEVEL.DAT", "THE GAME FOLDER.");
    Write("levels/LEVEL.DAT", "THE NAMED ONE...");
    RunResult r = Run({"--headless", "--frames", "300", "--hdevice", (Dir / "levels").string(),
                       "--dump-memory", "Trace", (Dir / "game" / "GAME.XEX").string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::ifstream dump(Dir / "Trace" / "Vantrel Memory Dump Full 0000_ffff.bin", std::ios::binary);
    const std::string memory{std::istreambuf_iterator<char>(dump), std::istreambuf_iterator<char>()};
    ASSERT_EQ(memory.size(), 65536u);
    // The three status bytes have to be 1, the Atari OS's value for success.
    EXPECT_EQ(memory.substr(0x3800, 3), std::string("\x01\x01\x01", 3)); // open, read, close
    EXPECT_EQ(memory.substr(0x3900, 16), "THE NAMED ONE...");
}
