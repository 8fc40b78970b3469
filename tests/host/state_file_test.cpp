// Save states as the user meets them: a run that saves, a fresh process that loads and goes on, and
// the files a state refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

class StateFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = MakeScratchFolder("state");
        ASSERT_FALSE(Dir.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // A run in its own folder with the runtime's configuration and ROMs.
    ProgramRun RunIn(const std::string &name, std::vector<std::string> args) {
        fs::path folder = Dir / name;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder / "Trace");
        CopyRuntimeFiles(folder);
        args.insert(args.begin(), "--headless");
        return RunProgramIn(folder, args);
    }
    std::string Trace(const std::string &name) {
        return ReadText(Dir / name / "Trace" / "Vantrel System Trace.txt");
    }
    // The samples of a WAV file, after its 44-byte header.
    std::string Samples(const fs::path &path) {
        std::string wav = ReadText(path);
        return wav.size() > 44 ? wav.substr(44) : std::string();
    }
    fs::path Dir;
};

// An ATR boot disk: its two boot sectors from the assembled test program, then sectors the OS reads.
std::string BootAtr() {
    std::string image = ReadText(std::string(VANTREL_TEST_ASM_DIR) + "/rom_bootdisk.bin");
    image.resize(92160, '\x55');
    const unsigned paragraphs = static_cast<unsigned>(image.size() / 16);
    std::string header = {'\x96', '\x02', static_cast<char>(paragraphs & 0xFF),
                          static_cast<char>(paragraphs >> 8), '\x80'};
    header.resize(16, '\0');
    return header + image;
}

// A disk of 720 sectors, each filled with its number's low byte.
std::string NumberedAtr() {
    std::string image;
    for (int sector = 1; sector <= 720; sector++)
        image.append(128, static_cast<char>(sector));
    const unsigned paragraphs = static_cast<unsigned>(image.size() / 16);
    std::string header = {'\x96', '\x02', static_cast<char>(paragraphs & 0xFF),
                          static_cast<char>(paragraphs >> 8), '\x80'};
    header.resize(16, '\0');
    return header + image;
}

// 600 frames equal 300 frames, a save, a fresh process that loads the state and 300 more frames: the
// memory, the picture, the sound of the second half and the CPU trace of its last frames. Throughout, the
// computers read the disk sector after sector while their XEGS cartridge changes banks every frame, and
// the 5200 changes both banks of its two-window cartridge; both play two changing tones, through the
// accurate POKEY and again, for the sound alone, through the sample player.
class StateSpanTest : public StateFileTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(StateSpanTest, LoadedStateGoesOnAsTheUnbrokenRun) {
    const std::string device = GetParam();
    std::ofstream(Dir / "disk.atr", std::ios::binary) << NumberedAtr();
    const std::string state = (Dir / "s.vts").string(), asmDir = VANTREL_TEST_ASM_DIR;
    const std::vector<std::string> media =
        device == "5200"
            ? std::vector<std::string>{"--cart", asmDir + "/state_span_5200.bin", "--cart-type", "7"}
            : std::vector<std::string>{"--cart",  asmDir + "/state_span_cart.bin", "--cart-type", "12",
                                       "--disk1", (Dir / "disk.atr").string()};
    auto run = [&](const char *name, std::vector<std::string> more, bool withMedia,
                   const char *pokey = "synth") {
        std::vector<std::string> args = {"--device", device, "--pokey", pokey, "--wav", "out.wav"};
        if (withMedia) args.insert(args.end(), media.begin(), media.end());
        args.insert(args.end(), more.begin(), more.end());
        return RunIn(name, args);
    };
    // The CPU trace of the last 30 frames only (IdIncludeCpu, then IdStartTracing): a whole half would be
    // gigabytes. While the disk turbo skips frames the commands come with the frames shown, every 30th.
    auto traced = [](int frame, std::vector<std::string> args) {
        const std::vector<std::string> more = {"--command",     "2005@" + std::to_string(frame),
                                               "--command",     "2000@" + std::to_string(frame + 1),
                                               "--screenshot",  "out.png",
                                               "--dump-memory", "."};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    ProgramRun whole = run("whole", traced(540, {"--frames", "600"}), true);
    // The saving run sounds as the others do: the state holds the sound on its way to the file.
    ProgramRun first = run("first", {"--frames", "300", "--save-state", state + "@300"}, true);
    ProgramRun second = run("second", traced(240, {"--frames", "300", "--load-state", state}), false);
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    ASSERT_EQ(first.Status, 0) << first.Err;
    ASSERT_EQ(second.Status, 0) << second.Err;

    for (const char *file : {"out.png", "Vantrel Memory Dump Full 0000_ffff.bin"})
        EXPECT_EQ(ReadText(Dir / "whole" / file), ReadText(Dir / "second" / file)) << file;
    const std::string all = Trace("whole"), rest = Trace("second");
    ASSERT_GT(rest.size(), 100000u);
    EXPECT_TRUE(all == rest) << "the loaded run's trace is the whole run's";
    // The loaded run's sound holds the frame before the load as well: their ends compare.
    auto expectSameEnd = [&](const char *pokey) {
        SCOPED_TRACE(pokey);
        const std::string a = Samples(Dir / "whole" / "out.wav"), b = Samples(Dir / "second" / "out.wav");
        ASSERT_GT(b.size(), 8000u);
        EXPECT_NE(b.find_first_not_of(b[4000], 4000), std::string::npos) << "sound is playing";
        EXPECT_TRUE(a.substr(a.size() - (b.size() - 4000)) == b.substr(4000));
    };
    expectSameEnd("synth");
    // The sample player's voices loop in the host's buffers: the state holds where each one is.
    ASSERT_EQ(run("whole", {"--frames", "600"}, true, "samples").Status, 0);
    ASSERT_EQ(run("first", {"--frames", "300", "--save-state", state + "@300"}, true, "samples").Status, 0);
    ASSERT_EQ(run("second", {"--frames", "300", "--load-state", state}, false, "samples").Status, 0);
    expectSameEnd("samples");
}

INSTANTIATE_TEST_SUITE_P(Machines, StateSpanTest, ::testing::Values("400/800", "800XL", "130XE", "5200"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0   ? "Atari400_800"
                                                : info.index == 1 ? "Atari800XL"
                                                : info.index == 2 ? "Atari130XE"
                                                                  : "Atari5200");
                         });

// Back 320 frames one at a time, each frame's state checked against the one it had when it first ran:
// through the computers' boot from disk, and text typed late in the span (the keyclick writes CONSOL,
// the 5200 keypad scans its floating bits).
TEST_F(StateFileTest, RewindGoesBackThroughEveryFrameAsItWas) {
    std::ofstream(Dir / "boot.atr", std::ios::binary) << BootAtr();
    const std::string disk = (Dir / "boot.atr").string();
    const std::string cartridge = std::string(VANTREL_TEST_ASM_DIR) + "/rom_cart5200.bin";
    struct Case {
        const char *Device;
        std::vector<std::string> Media;
    };
    for (const Case &c : {Case{"400/800", {"--disk1", disk}}, Case{"800XL", {"--disk1", disk}},
                          Case{"130XE", {"--disk1", disk}}, Case{"5200", {"--cart", cartridge}}}) {
        SCOPED_TRACE(c.Device);
        std::vector<std::string> args = {"--device",      c.Device, "--frames", "330",
                                         "--rewind-test", "320",    "--type",   "PRINT 12345\\n1*2#\\n",
                                         "--type-from",   "200"};
        args.insert(args.end(), c.Media.begin(), c.Media.end());
        ProgramRun r = RunIn("rewind", args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_NE(r.Err.find("Rewind test: 320 frames back the state equals the one taken then"),
                  std::string::npos)
            << r.Err;
    }
}

// System > Rewind One Second at frame 200 of 300 leaves the machine where a run of 240 frames ends: the
// machine rebuilt and put back inside its frame work goes on exactly as it did (disk, banks and sound
// busy as in the test above).
TEST_F(StateFileTest, ARewoundMachineGoesOnAsItDidFromThere) {
    std::ofstream(Dir / "disk.atr", std::ios::binary) << NumberedAtr();
    const std::string asmDir = VANTREL_TEST_ASM_DIR;
    const std::vector<std::string> computer = {"--cart",      asmDir + "/state_span_cart.bin",
                                               "--cart-type", "12",
                                               "--disk1",     (Dir / "disk.atr").string()};
    const std::vector<std::string> console = {"--cart", asmDir + "/state_span_5200.bin", "--cart-type", "7"};
    for (const char *device : {"400/800", "800XL", "130XE", "5200"}) {
        SCOPED_TRACE(device);
        auto run = [&](const char *name, std::vector<std::string> more) {
            std::vector<std::string> args = {"--device", device,          "--screenshot",
                                             "out.png",  "--dump-memory", "."};
            const auto &media = std::string(device) == "5200" ? console : computer;
            args.insert(args.end(), media.begin(), media.end());
            args.insert(args.end(), more.begin(), more.end());
            ProgramRun r = RunIn(name, args);
            EXPECT_EQ(r.Status, 0) << r.Err;
            return ReadText(Dir / name / "Vantrel Memory Dump Full 0000_ffff.bin") +
                   ReadText(Dir / name / "out.png");
        };
        const std::string shorter = run("240", {"--frames", "240"});
        const std::string rewound = run("rewound", {"--frames", "300", "--command", "3114@200"});
        const std::string longer = run("300", {"--frames", "300"});
        ASSERT_GT(shorter.size(), 65536u);
        EXPECT_TRUE(rewound == shorter);
        EXPECT_FALSE(rewound == longer) << "the second went back";
    }
}

TEST_F(StateFileTest, ARewindTestLongerThanTheRunIsRefused) {
    ProgramRun r = RunIn("rewind", {"--frames", "100", "--rewind-test", "100"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("--rewind-test N needs --frames larger than N"), std::string::npos) << r.Err;
}

// A tone set once (BASIC's SOUND) and held: the loaded state sounds it on, though no register is written
// after the load.
TEST_F(StateFileTest, AHeldToneSoundsOnInTheLoadedState) {
    const std::string state = (Dir / "s.vts").string();
    for (const char *pokey : {"samples", "synth"}) {
        SCOPED_TRACE(pokey);
        ProgramRun first =
            RunIn("first", {"--device", "800XL", "--pokey", pokey, "--frames", "400", "--type",
                            "SOUND 0,100,10,8\\n", "--type-from", "150", "--save-state", state + "@400"});
        ASSERT_EQ(first.Status, 0) << first.Err;
        ProgramRun second = RunIn("second", {"--device", "800XL", "--pokey", pokey, "--frames", "100",
                                             "--load-state", state, "--wav", "out.wav"});
        ASSERT_EQ(second.Status, 0) << second.Err;
        const std::string samples = Samples(Dir / "second" / "out.wav");
        ASSERT_GT(samples.size(), 40000u);
        const std::string late = samples.substr(samples.size() / 2);
        EXPECT_NE(late.find_first_not_of(late[0]), std::string::npos) << "the tone goes on";
    }
}

TEST_F(StateFileTest, RefusedStatesSayWhy) {
    const std::string state = (Dir / "s.vts").string();
    ASSERT_EQ(RunIn("save", {"--frames", "5", "--save-state", state + "@3"}).Status, 0);
    const std::string good = ReadText(state);
    ASSERT_GT(good.size(), 64u);
    struct Case {
        const char *Name;
        std::string Bytes;
        const char *Message;
    };
    std::string version = good, damaged = good, cut = good.substr(0, good.size() - 1);
    version[8] = static_cast<char>(version[8] + 1);
    damaged[good.size() / 2] = static_cast<char>(damaged[good.size() / 2] ^ 0x40);
    for (const Case &c : {Case{"another version", version, "saved by another version of Vantrel"},
                          Case{"a changed byte", damaged, "The state file is damaged"},
                          Case{"cut short", cut, "The state file is damaged"},
                          Case{"not a state", "hello", "This is not a Vantrel state file."}}) {
        SCOPED_TRACE(c.Name);
        std::ofstream(Dir / "bad.vts", std::ios::binary) << c.Bytes;
        ProgramRun r = RunIn("load", {"--frames", "3", "--load-state", (Dir / "bad.vts").string()});
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
    ProgramRun missing = RunIn("load", {"--frames", "3", "--load-state", (Dir / "none.vts").string()});
    EXPECT_NE(missing.Err.find("File could not be opened/read."), std::string::npos) << missing.Err;
}

} // namespace
