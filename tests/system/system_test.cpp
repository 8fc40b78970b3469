// The whole program as its users run it: our own ROMs from the runtime folder, media built here byte by
// byte, the machine's memory read back from the dumps written at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct RunResult {
    int Status;
    std::string Out, Err;
    Bytes Memory; // the full dump, empty when none was written
};

std::string Slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The marker every test program leaves: it stores one byte at $0600 (or elsewhere) and waits there.
constexpr uint16_t Marker = 0x0600;

// LDA #value / STA address / JMP to itself, placed at `origin`.
Bytes MarkProgram(uint16_t origin, uint8_t value, uint16_t address = Marker) {
    uint16_t self = static_cast<uint16_t>(origin + 5);
    return {0xA9,
            value,
            0x8D,
            static_cast<uint8_t>(address),
            static_cast<uint8_t>(address >> 8),
            0x4C,
            static_cast<uint8_t>(self),
            static_cast<uint8_t>(self >> 8)};
}

void Put(Bytes &image, size_t offset, const Bytes &bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(offset));
}

// Boot sectors loaded at $0700: the header, `code` at $0706 followed by a JMP to itself, and an RTS for
// DOSINI after it.
Bytes BootProgram(Bytes code) {
    uint16_t self = static_cast<uint16_t>(0x0706 + code.size());
    code.insert(code.end(), {0x4C, static_cast<uint8_t>(self), static_cast<uint8_t>(self >> 8), 0x60});
    uint16_t init = static_cast<uint16_t>(self + 3);
    uint8_t count = static_cast<uint8_t>((6 + code.size() + 127) / 128);
    Bytes sectors(count * 128u, 0);
    Put(sectors, 0, {0x00, count, 0x00, 0x07, static_cast<uint8_t>(init), static_cast<uint8_t>(init >> 8)});
    Put(sectors, 6, code);
    return sectors;
}

// Stores `value` at $0600.
Bytes BootSectors(uint8_t value) {
    return BootProgram({0xA9, value, 0x8D, 0x00, 0x06});
}

// Copies the byte at `address` to $0600.
Bytes BootCopying(uint16_t address) {
    return BootProgram(
        {0xAD, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), 0x8D, 0x00, 0x06});
}

// Calls DSKINV for drive `unit` with `command` on `sector` and the buffer at $0800, then stores the status at
// $0600 and the buffer's first byte at $0601. `before` runs first.
Bytes BootDiskCall(uint8_t command, uint16_t sector, Bytes before = {}, uint8_t unit = 1) {
    // clang-format off
    Bytes call = {
        0xA9, unit, 0x8D, 0x01, 0x03,                              // DUNIT
        0xA9, command, 0x8D, 0x02, 0x03,                           // DCOMND
        0xA9, static_cast<uint8_t>(command == 0x57 ? 0x80 : 0x40), 0x8D, 0x03, 0x03, // DSTATS
        0xA9, static_cast<uint8_t>(sector), 0x8D, 0x0A, 0x03,      // DAUX1
        0xA9, static_cast<uint8_t>(sector >> 8), 0x8D, 0x0B, 0x03, // DAUX2
        0xA9, 0x00, 0x8D, 0x04, 0x03, 0xA9, 0x08, 0x8D, 0x05, 0x03, // DBUFLO/HI $0800
        0x20, 0x53, 0xE4, 0x8C, 0x00, 0x06,                        // JSR DSKINV, STY $0600
        0xAD, 0x00, 0x08, 0x8D, 0x01, 0x06,                        // LDA $0800, STA $0601
    };
    // clang-format on
    before.insert(before.end(), call.begin(), call.end());
    return BootProgram(before);
}

// Fills the buffer with $C7 and writes it to sector 5 (status 1: done, 144: the drive refused).
Bytes SectorWriter() {
    return BootDiskCall('W', 5, {0xA2, 0x7F, 0xA9, 0xC7, 0x9D, 0x00, 0x08, 0xCA, 0x10, 0xF8});
}

Bytes SectorReader(uint16_t sector) {
    return BootDiskCall('R', sector);
}

// Stores each 130XE bank's number at $4000 of that bank (PORTB bits 2-3, bit 4 clear), then $AA into main
// RAM there, then reads the four banks and main RAM back into $0600-$0604.
Bytes BankProbe() {
    auto select = [](Bytes &code, uint8_t portb) {
        code.insert(code.end(), {0xA9, portb, 0x8D, 0x01, 0xD3});
    };
    Bytes code;
    for (uint8_t bank = 0; bank < 4; bank++) {
        select(code, static_cast<uint8_t>(0xE3 | bank << 2));
        code.insert(code.end(), {0xA9, bank, 0x8D, 0x00, 0x40});
    }
    select(code, 0xF3);
    code.insert(code.end(), {0xA9, 0xAA, 0x8D, 0x00, 0x40});
    for (uint8_t bank = 0; bank < 5; bank++) {
        select(code, bank < 4 ? static_cast<uint8_t>(0xE3 | bank << 2) : 0xF3);
        code.insert(code.end(), {0xAD, 0x00, 0x40, 0x8D, bank, 0x06});
    }
    return BootProgram(code);
}

Bytes RawDisk(const Bytes &boot, int sectors) {
    Bytes image(static_cast<size_t>(sectors) * 128, 0);
    Put(image, 0, boot);
    return image;
}

Bytes Atr(const Bytes &boot, int sectors) {
    Bytes body = RawDisk(boot, sectors);
    size_t paragraphs = body.size() / 16;
    Bytes image = {0x96, 0x02, static_cast<uint8_t>(paragraphs), static_cast<uint8_t>(paragraphs >> 8), 0x80};
    image.resize(16, 0);
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

// A computer cartridge of `size` bytes ending at $BFFF: the marking program at its first byte, its init (an
// RTS) after it, and the trailer that asks the OS to start it.
Bytes ComputerCartridge(size_t size, uint8_t value) {
    uint16_t origin = static_cast<uint16_t>(0xC000 - size);
    Bytes image(size, 0xFF);
    Put(image, 0, MarkProgram(origin, value));
    image[8] = 0x60;
    uint16_t init = static_cast<uint16_t>(origin + 8);
    Put(image, size - 6,
        {static_cast<uint8_t>(origin), static_cast<uint8_t>(origin >> 8), 0x00, 0x04,
         static_cast<uint8_t>(init), static_cast<uint8_t>(init >> 8)});
    return image;
}

// A SuperROM: banks 1-3 each start with $11, $12, $13; the fixed part at $B000 selects bank 1 ($D500),
// bank 2 ($D504), bank 3 ($D501), then writes $D502 (which selects nothing), and after each write stores
// the byte now at $A000 into $0600-$0603.
Bytes SuperRom() {
    Bytes image(16384, 0xEA);
    image[0] = 0x11;
    image[4096] = 0x12;
    image[8192] = 0x13;
    Bytes code;
    uint8_t selects[] = {0x00, 0x04, 0x01, 0x02};
    for (uint8_t i = 0; i < 4; i++) {
        Bytes step = {0x8D, selects[i], 0xD5, 0xAD, 0x00, 0xA0, 0x8D, static_cast<uint8_t>(i), 0x06};
        code.insert(code.end(), step.begin(), step.end());
    }
    uint16_t self = static_cast<uint16_t>(0xB000 + code.size());
    code.insert(code.end(), {0x4C, static_cast<uint8_t>(self), static_cast<uint8_t>(self >> 8), 0x60});
    Put(image, 12288, code);
    uint16_t init = static_cast<uint16_t>(self + 3);
    Put(image, 16384 - 6,
        {0x00, 0xB0, 0x00, 0x04, static_cast<uint8_t>(init), static_cast<uint8_t>(init >> 8)});
    return image;
}

// A 5200 cartridge whose program stores `value` at $3000. 32 KB images start at $4000; 16 KB images are
// seen at $8000 and again at $A000, the program being in their second half.
constexpr uint16_t Marker5200 = 0x3000;
Bytes Cartridge5200(size_t size, uint8_t value) {
    Bytes image(size, 0xFF);
    uint16_t origin = size == 32768 ? 0x4000 : 0xA000;
    Put(image, size == 32768 ? 0 : 8192, MarkProgram(origin, value, Marker5200));
    // Title (screen codes of "QA"), year, start address.
    Bytes header(24, 0x00);
    header[2] = 0x31, header[3] = 0x21, header[20] = 0x12, header[21] = 0x16;
    header[22] = static_cast<uint8_t>(origin), header[23] = static_cast<uint8_t>(origin >> 8);
    Put(image, size - 24, header);
    return image;
}

// A binary load file: one segment at $3000 holding the marking program, then RUNAD.
Bytes ProgramFile(uint8_t value) {
    Bytes code = MarkProgram(0x3000, value);
    Bytes file = {0xFF, 0xFF, 0x00, 0x30, static_cast<uint8_t>(code.size() - 1), 0x30};
    file.insert(file.end(), code.begin(), code.end());
    file.insert(file.end(), {0xE0, 0x02, 0xE1, 0x02, 0x00, 0x30});
    return file;
}

class SystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vantrel-system-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Dir = name;
        fs::create_directory(Dir / "Trace");
        fs::create_directory_symlink(fs::path(VANTREL_RUNTIME_DIR) / "Sound", Dir / "Sound");
        WriteConfig("");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // The shipped ROMs by their full paths, then `extra` lines.
    void WriteConfig(const std::string &extra) {
        std::string rt = VANTREL_RUNTIME_DIR;
        Write("vantrel.config", "OS 400/800 " + rt + "/vantrel-os-800.rom\nOS XL/XE " + rt +
                                    "/vantrel-os-xl.rom\nOS BASIC " + rt + "/vantrel-basic.rom\nOS 5200 " +
                                    rt + "/vantrel-os-5200.rom\nDEVICE 2 XL\nDRIVE0 AUTOBOOT 1\n" + extra);
    }
    void Write(const std::string &name, const std::string &text) {
        std::ofstream(Dir / name, std::ios::binary) << text;
    }
    std::string Write(const std::string &name, const Bytes &bytes) {
        std::ofstream(Dir / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (Dir / name).string();
    }
    // A headless run of `frames` frames in the test folder, its memory dumped at exit.
    RunResult Run(std::vector<std::string> args, int frames = 120, int seconds = 60) {
        fs::remove_all(Dir / "dumps");
        fs::create_directory(Dir / "dumps");
        std::string cmd = "cd " + Quote(Dir.string()) + " && SDL_AUDIODRIVER=dummy timeout " +
                          std::to_string(seconds) + " " + Quote(VANTREL_BINARY) + " --headless --frames " +
                          std::to_string(frames) + " --dump-memory dumps";
        for (const auto &a : args)
            cmd += " " + Quote(a);
        cmd += " >out.txt 2>err.txt";
        int raw = std::system(cmd.c_str());
        std::string full = Slurp(Dir / "dumps" / "Vantrel Memory Dump Full 0000_ffff.bin");
        RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(Dir / "out.txt"), Slurp(Dir / "err.txt"),
                    Bytes(full.begin(), full.end())};
        fs::remove(Dir / "out.txt");
        fs::remove(Dir / "err.txt");
        return r;
    }
    static uint8_t At(const RunResult &r, uint16_t address) {
        return r.Memory.size() == 65536 ? r.Memory[address] : 0;
    }

    fs::path Dir;
};

class ComputerModelTest : public SystemTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(ComputerModelTest, MediaStartInBothRegions) {
    const char *device = GetParam();
    Write("boot.atr", Atr(BootSectors(0xA1), 720));
    Write("boot1050.atr", Atr(BootSectors(0xA2), 1040));
    Write("boot.dsk", RawDisk(BootSectors(0xA3), 720));
    Write("short.dsk", RawDisk(BootSectors(0xA4), 130)); // a DSK file shorter than a disk
    Write("boot.Atr", RawDisk(BootSectors(0xA5), 720));  // not ".ATR" or ".atr": a raw image
    Write("eight.rom", ComputerCartridge(8192, 0xC1));
    Write("sixteen.rom", ComputerCartridge(16384, 0xC2));
    struct {
        const char *Option, *File;
        uint8_t Mark;
    } media[] = {
        {"--disk1", "boot.atr", 0xA1},   {"--disk1", "boot1050.atr", 0xA2}, {"--disk1", "boot.dsk", 0xA3},
        {"--disk1", "short.dsk", 0xA4},  {"--disk1", "boot.Atr", 0xA5},     {"--cart", "eight.rom", 0xC1},
        {"--cart", "sixteen.rom", 0xC2},
    };
    for (const char *region : {"--ntsc", "--pal"})
        for (const auto &m : media) {
            RunResult r = Run({"--device", device, region, m.Option, m.File});
            SCOPED_TRACE(std::string(region) + " " + m.File);
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_EQ(r.Err, "");
            EXPECT_EQ(At(r, Marker), m.Mark);
        }
}

TEST_P(ComputerModelTest, SuperRomSelectsItsBanks) {
    Write("super.rom", SuperRom());
    RunResult r = Run({"--device", GetParam(), "--superrom", "super.rom"});
    EXPECT_EQ(r.Err, "");
    ASSERT_EQ(r.Memory.size(), 65536u);
    // bank 1, bank 2, bank 3, and $D502 leaves bank 3 in place
    EXPECT_EQ(Bytes(r.Memory.begin() + Marker, r.Memory.begin() + Marker + 4),
              (Bytes{0x11, 0x12, 0x13, 0x13}));
}

TEST_P(ComputerModelTest, TypedTextReachesTheScreen) {
    RunResult r = Run({"--device", GetParam(), "--type", "HELLO 42", "--type-from", "60"}, 300);
    ASSERT_EQ(r.Memory.size(), 65536u);
    uint16_t screen = static_cast<uint16_t>(r.Memory[0x58] | r.Memory[0x59] << 8);
    // "HELLO 42" in screen codes
    const Bytes typed = {0x28, 0x25, 0x2C, 0x2C, 0x2F, 0x00, 0x14, 0x12};
    auto begin = r.Memory.begin() + screen, end = begin + 960;
    EXPECT_NE(std::search(begin, end, typed.begin(), typed.end()), end);
}

INSTANTIATE_TEST_SUITE_P(Models, ComputerModelTest, ::testing::Values("400/800", "800XL", "130XE"),
                         [](const auto &info) {
                             std::string name = info.param;
                             return name == "400/800" ? std::string("Atari400_800") : "Atari" + name;
                         });

TEST_F(SystemTest, ConsoleCartridgesStartInBothSizesAndRegions) {
    Write("big.bin", Cartridge5200(32768, 0xD1));
    Write("small.bin", Cartridge5200(16384, 0xD2));
    for (const char *region : {"--ntsc", "--pal"}) {
        RunResult big = Run({"--device", "5200", region, "--cart", "big.bin"}, 300);
        EXPECT_EQ(big.Err, "") << region;
        EXPECT_EQ(At(big, Marker5200), 0xD1) << region;
        RunResult small = Run({"--device", "5200", region, "--cart", "small.bin"}, 300);
        EXPECT_EQ(small.Err, "") << region;
        EXPECT_EQ(At(small, Marker5200), 0xD2) << region;
        // the two halves of a 16 KB image are each seen twice
        ASSERT_EQ(small.Memory.size(), 65536u);
        EXPECT_TRUE(std::equal(small.Memory.begin() + 0x4000, small.Memory.begin() + 0x6000,
                               small.Memory.begin() + 0x6000));
        EXPECT_TRUE(std::equal(small.Memory.begin() + 0x8000, small.Memory.begin() + 0xA000,
                               small.Memory.begin() + 0xA000));
    }
}

// Every refused file gives its message, the run goes on, and the machine is the one that started without it.
TEST_F(SystemTest, RefusedMediaSayWhyAndChangeNothing) {
    Bytes boot = Atr(BootSectors(0xA1), 720);
    Bytes badSectorSize = boot, badMagic = boot;
    badSectorSize[4] = 0x00;
    badMagic[0] = 0x00;
    Write("short.atr", Bytes(boot.begin(), boot.begin() + 10));
    Write("empty.atr", Bytes{});
    Write("lying.atr", [&boot] {
        Bytes b = boot;
        b[2] = 0x80, b[3] = 0x20; // says 1040 sectors, holds 720
        return b;
    }());
    Write("sector256.atr", badSectorSize);
    Write("nomagic.atr", badMagic);
    fs::create_directory(Dir / "folder.atr");
    Write("odd.rom", Bytes(8193, 0xFF));
    Write("tiny.rom", Bytes(100, 0xFF));
    Write("eight.rom", ComputerCartridge(8192, 0xC1));
    const std::string opened = "File could not be opened/read.";
    struct {
        std::vector<std::string> Args;
        std::string Says;
    } cases[] = {
        {{"--disk1", "short.atr"}, "ATR file header not found, or sector size is not 0x80 bytes."},
        {{"--disk1", "sector256.atr"}, "The ATR image has 0-byte sectors; the drives read 128 or 256."},
        {{"--disk1", "nomagic.atr"}, "ATR file header not found, or sector size is not 0x80 bytes."},
        {{"--disk1", "empty.atr"}, "Disk image is too large."},
        {{"--disk1", "lying.atr"}, "The disk image is shorter than its ATR header says."},
        {{"--disk1", "missing.atr"}, opened},
        {{"--disk1", "folder.atr"}, opened},
        {{"--disk2", "folder.atr"}, opened},
        {{"--cart", "odd.rom"}, "ROM images need to be 8K or 16K in size."},
        {{"--cart", "tiny.rom"}, "ROM images need to be 8K or 16K in size."},
        {{"--cart", "missing.rom"}, opened},
        {{"--cart", "folder.atr"}, opened},
        {{"--superrom", "eight.rom"}, "SuperROM images need to be 16K in size."},
        {{"--superrom", "folder.atr"}, opened},
        {{"--device", "5200", "--cart", "odd.rom"}, "5200 ROMs need to be 16K or 32K in size."},
        {{"--device", "5200", "--cart", "folder.atr"}, opened},
    };
    RunResult computer = Run({}), console = Run({"--device", "5200"});
    ASSERT_EQ(computer.Memory.size(), 65536u);
    ASSERT_EQ(console.Memory.size(), 65536u);
    for (const auto &c : cases) {
        RunResult r = Run(c.Args);
        SCOPED_TRACE(c.Args[c.Args.size() - 1]);
        EXPECT_EQ(r.Status, 1) << "the run goes on and its status tells";
        EXPECT_EQ(r.Err, "Vantrel: Warning Message: " + c.Says + "\n");
        EXPECT_EQ(r.Memory, c.Args[0] == "--device" ? console.Memory : computer.Memory);
    }
}

// A refused file after an accepted one leaves the accepted cartridge running.
TEST_F(SystemTest, RefusedMediaKeepTheCartridgeAlreadyIn) {
    Write("eight.rom", ComputerCartridge(8192, 0xC1));
    Write("empty.atr", Bytes{});
    RunResult r = Run({"--cart", "eight.rom", "--superrom", "eight.rom", "--disk1", "empty.atr"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(At(r, Marker), 0xC1);
    EXPECT_NE(r.Err.find("SuperROM images need to be 16K in size."), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Disk image is too large."), std::string::npos) << r.Err;
}

// A damaged configuration never crashes or hangs the program: either it runs on what it could read or it
// stops with a message.
TEST_F(SystemTest, DamagedConfigurationsEndCleanly) {
    std::mt19937 random(1);
    std::string noise(20000, '\0');
    for (char &c : noise)
        c = static_cast<char>(random());
    std::string rt = VANTREL_RUNTIME_DIR;
    struct {
        const char *Name;
        std::string Text;
        int Status;
        const char *Says; // in the messages, or nullptr for a clean run
    } cases[] = {
        {"noise", noise, 1, "Cannot find any operating system ROM files."},
        {"words cut short", "OS\nOS 400/800\nDEVICE\nDISPLAY SIZE\nSYSTEM\n", 1,
         "Cannot find any operating system ROM files."},
        {"comment never closed", "OS 400/800 " + rt + "/vantrel-os-800.rom\n/*\nOS XL/XE x\n", 0, nullptr},
        {"missing ROM file", "OS 400/800 /nonexistent/os.rom\n", 1,
         "Cannot find any operating system ROM files."},
        {"huge values", "OS 400/800 " + rt + "/vantrel-os-800.rom\nDEVICE 99999999999 x\nDISPLAY SIZE -1\n",
         0, nullptr},
        {"one long line", "OS 400/800 " + std::string(5000, 'x') + "\n", 1,
         "Cannot find any operating system ROM files."},
    };
    for (const auto &c : cases) {
        Write("vantrel.config", c.Text);
        RunResult r = Run({}, 30);
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        if (c.Says)
            EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        else
            EXPECT_EQ(r.Err, "");
    }
}

TEST_F(SystemTest, MissingConfigurationFileIsNamed) {
    RunResult r = Run({"--config", "nowhere.config"}, 30);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("File: nowhere.config cannot be opened."), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Memory.empty());
}

// A program file named on the command line is opened by its kind, as the help promises, and runs.
TEST_F(SystemTest, ProgramFileNamedOnTheCommandLineRuns) {
    Write("prog.xex", ProgramFile(0x77));
    for (const char *device : {"400/800", "800XL", "130XE"}) {
        RunResult r = Run({"--device", device, "prog.xex"});
        SCOPED_TRACE(device);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(At(r, Marker), 0x77);
    }
}

// The program is in drive 1 as a disk is, and "Remove Disk" takes it out: the next power-up finds no
// program to run.
TEST_F(SystemTest, ARunProgramIsRemovedLikeADisk) {
    Write("prog.xex", ProgramFile(0x77));
    struct {
        const char *Name;
        std::vector<std::string> Commands;
        uint8_t Marker;
    } cases[] = {
        {"power-up with the program in", {"--command", "181@100"}, 0x77},
        {"removed, then power-up", {"--command", "152@90", "--command", "181@100"}, 0x00},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = {"--device", "800XL", "prog.xex"};
        args.insert(args.end(), c.Commands.begin(), c.Commands.end());
        RunResult r = Run(args, 200);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(At(r, Marker), c.Marker);
    }
}

// A disk image named without an option is opened by its kind too.
TEST_F(SystemTest, DiskImageNamedOnTheCommandLineBoots) {
    Write("boot.atr", Atr(BootSectors(0xA1), 720));
    RunResult r = Run({"boot.atr"});
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(At(r, Marker), 0xA1);
}

// A folder is not an OS ROM file: with nothing else configured there is no machine to run.
TEST_F(SystemTest, FolderNamedAsOsRomIsNotAnOs) {
    fs::create_directory(Dir / "roms");
    Write("vantrel.config", "OS 400/800 " + (Dir / "roms").string() + "\nDEVICE 1 x\n");
    RunResult r = Run({}, 30);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Cannot find any operating system ROM files."), std::string::npos) << r.Err;
}

// The sound file that was asked for but could not be written is a failed run, as a screenshot is.
TEST_F(SystemTest, UnwritableWavFileFailsTheRun) {
    RunResult r = Run({"--wav", "nowhere/sound.wav"}, 30);
    EXPECT_NE(r.Err.find("nowhere/sound.wav"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Status, 1);
}

// Media the 5200 has no slot for are refused with a message instead of being dropped without a word.
TEST_F(SystemTest, MediaTheConsoleCannotTakeAreReported) {
    Write("boot.atr", Atr(BootSectors(0xA1), 720));
    Write("super.rom", SuperRom());
    for (const char *option : {"--disk1", "--disk2", "--superrom"}) {
        RunResult r = Run({"--device", "5200", option, option[2] == 's' ? "super.rom" : "boot.atr"}, 30);
        EXPECT_NE(r.Err, "") << option;
    }
}

TEST_F(SystemTest, OnlyThe130XEHasExtendedBanks) {
    Write("probe.atr", Atr(BankProbe(), 720));
    RunResult xe = Run({"--device", "130XE", "--disk1", "probe.atr"});
    ASSERT_EQ(xe.Memory.size(), 65536u);
    EXPECT_EQ(Bytes(xe.Memory.begin() + Marker, xe.Memory.begin() + Marker + 5),
              (Bytes{0x00, 0x01, 0x02, 0x03, 0xAA}));
    RunResult xl = Run({"--device", "800XL", "--disk1", "probe.atr"});
    ASSERT_EQ(xl.Memory.size(), 65536u);
    EXPECT_EQ(Bytes(xl.Memory.begin() + Marker, xl.Memory.begin() + Marker + 5), Bytes(5, 0xAA));
}

// The file's size makes the drive an 810 (720 sectors) or a 1050 (1040 sectors); reads beyond it fail.
TEST_F(SystemTest, DriveAnswersForEverySectorOfItsImageAndNoFurther) {
    struct {
        int Sectors;
        uint16_t Read;
        uint8_t Status, FirstByte;
    } cases[] = {
        {720, 720, 1, 0xD5},   {720, 721, 144, 0x00}, {720, 0, 144, 0x00},
        {1040, 1000, 1, 0xD5}, {1040, 1040, 1, 0xD5}, {1040, 1041, 144, 0x00},
    };
    for (const auto &c : cases) {
        Bytes image = Atr(SectorReader(c.Read), c.Sectors);
        if (c.Read >= 1 && c.Read <= c.Sectors)
            std::fill_n(image.begin() + 16 + (c.Read - 1) * 128, 128, 0xD5);
        Write("disk.atr", image);
        RunResult r = Run({"--disk1", "disk.atr"});
        SCOPED_TRACE(std::to_string(c.Sectors) + " sectors, reading " + std::to_string(c.Read));
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(At(r, Marker), c.Status);
        EXPECT_EQ(At(r, Marker + 1), c.FirstByte);
    }
}

// vantrel.config chooses the machine and the region; --device, --pal and --ntsc override it. The boot disk
// copies GTIA's PAL register ($01 PAL, $0E NTSC) to $0600; the OS in memory tells the machine.
TEST_F(SystemTest, ConfigurationChoosesMachineAndRegionUnlessTheCommandLineSays) {
    Write("pal.atr", Atr(BootCopying(0xD014), 720));
    std::string rt = VANTREL_RUNTIME_DIR;
    std::string os800 = Slurp(rt + "/vantrel-os-800.rom"), osxl = Slurp(rt + "/vantrel-os-xl.rom");
    ASSERT_EQ(os800.size(), 10240u);
    ASSERT_EQ(osxl.size(), 16384u);
    struct {
        const char *Config;
        std::vector<std::string> Args;
        uint8_t Pal;
        bool Xl;
    } cases[] = {
        {"", {}, 0x0E, true},
        {"DISPLAY REGION 1\n", {}, 0x01, true},
        {"DISPLAY REGION 1\n", {"--ntsc"}, 0x0E, true},
        {"", {"--pal"}, 0x01, true},
        {"DEVICE 1 x\n", {}, 0x0E, false},
        {"DEVICE 1 x\nDISPLAY REGION 1\n", {"--device", "800XL"}, 0x01, true},
        {"DEVICE 1\n", {}, 0x0E, true}, // no third word: the line does not count
    };
    for (const auto &c : cases) {
        WriteConfig(c.Config);
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--disk1", "pal.atr"});
        RunResult r = Run(args);
        SCOPED_TRACE(std::string(c.Config) + (c.Args.empty() ? "" : c.Args[0]));
        ASSERT_EQ(r.Memory.size(), 65536u) << r.Err;
        EXPECT_EQ(At(r, Marker), c.Pal);
        if (c.Xl)
            EXPECT_EQ(std::string(r.Memory.begin() + 0xE000, r.Memory.end()), osxl.substr(0x2000));
        else
            EXPECT_EQ(std::string(r.Memory.begin() + 0xD800, r.Memory.end()), os800);
    }
}

// D2 answers from its own image, and without one it is the empty 810 disk every start gives it.
TEST_F(SystemTest, SecondDriveAnswersFromItsOwnImage) {
    Write("reader.atr", Atr(BootDiskCall('R', 3, {}, 2), 720));
    Bytes data = Atr({}, 720);
    std::fill_n(data.begin() + 16 + 2 * 128, 128, 0xB2);
    Write("data.atr", data);
    RunResult loaded = Run({"--disk1", "reader.atr", "--disk2", "data.atr"});
    EXPECT_EQ(At(loaded, Marker), 1);
    EXPECT_EQ(At(loaded, Marker + 1), 0xB2);
    RunResult empty = Run({"--disk1", "reader.atr"});
    EXPECT_EQ(At(empty, Marker), 1);
    EXPECT_EQ(At(empty, Marker + 1), 0x00);
}

// Sector 5 of an ATR file, as the file holds it now.
Bytes FileSector5(const fs::path &file) {
    std::string bytes = Slurp(file);
    return bytes.size() < 16 + 5 * 128 ? Bytes{}
                                       : Bytes(bytes.begin() + 16 + 4 * 128, bytes.begin() + 16 + 5 * 128);
}

// A program writes a sector; the menu commands decide what reaches the file.
TEST_F(SystemTest, WrittenSectorsReachTheFileBySaveOrExitButNotThroughWriteProtect) {
    const Bytes written(128, 0xC7), blank(128, 0x00);
    struct {
        const char *Name;
        std::vector<std::string> Commands;
        uint8_t Status;
        Bytes InFile;
    } cases[] = {
        {"Save Disk Image", {"--command", "154@100"}, 1, written},
        {"Exit, answered Yes", {"--command", "1116@100"}, 1, written},
        {"Write Protect first", {"--command", "158@2", "--command", "154@100"}, 144, blank},
    };
    for (const auto &c : cases) {
        Write("disk.atr", Atr(SectorWriter(), 720));
        std::vector<std::string> args = {"--disk1", "disk.atr"};
        args.insert(args.end(), c.Commands.begin(), c.Commands.end());
        RunResult r = Run(args, 150);
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(At(r, Marker), c.Status);
        EXPECT_EQ(FileSector5(Dir / "disk.atr"), c.InFile);
    }
}

// Remove ROM and a model change each power the machine up without the media.
TEST_F(SystemTest, RemovingTheCartridgeOrChangingTheModelLeavesTheMediaBehind) {
    Write("eight.rom", ComputerCartridge(8192, 0xC1));
    Write("boot.atr", Atr(BootSectors(0xA1), 720));
    std::string os800 = Slurp(fs::path(VANTREL_RUNTIME_DIR) / "vantrel-os-800.rom");
    ASSERT_EQ(os800.size(), 10240u);
    struct {
        const char *Name;
        std::vector<std::string> Args;
    } cases[] = {
        {"Remove ROM", {"--device", "400/800", "--cart", "eight.rom", "--command", "1110@60"}},
        {"cartridge, then 400/800", {"--device", "800XL", "--cart", "eight.rom", "--command", "111@60"}},
        {"disk, then 400/800", {"--device", "130XE", "--disk1", "boot.atr", "--command", "111@60"}},
    };
    for (const auto &c : cases) {
        RunResult r = Run(c.Args, 150);
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(r.Memory.size(), 65536u);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(At(r, Marker), 0x00);
        EXPECT_EQ(Bytes(r.Memory.begin() + 0xA000, r.Memory.begin() + 0xA008), Bytes(8, 0x00));
        EXPECT_EQ(std::string(r.Memory.begin() + 0xD800, r.Memory.end()), os800);
    }
}

// A scripted menu choice is a click: on a greyed-out item ("Save Disk Image" of an empty drive, "Import
// File..." without a disk) it does nothing, as in the window.
TEST_F(SystemTest, ScriptedCommandOfADisabledItemDoesNothing) {
    for (const char *command : {"154@10", "164@10", "143@10"}) {
        RunResult r = Run({"--command", command}, 30);
        EXPECT_EQ(r.Status, 0) << command;
        EXPECT_EQ(r.Err, "") << command;
    }
}

// Opening a FIFO nobody writes to blocks for ever: a file that is not a regular file is refused instead.
TEST_F(SystemTest, FifoGivenAsMediaIsRefusedWithoutHanging) {
    ASSERT_EQ(mkfifo((Dir / "pipe.atr").c_str(), 0600), 0);
    for (const char *option : {"--disk1", "--cart", "--superrom"}) {
        RunResult r = Run({option, "pipe.atr"}, 30, 10);
        EXPECT_EQ(r.Status, 1) << option; // 124 when the timeout had to end it
        EXPECT_EQ(r.Err, "Vantrel: Warning Message: File could not be opened/read.\n") << option;
    }
}

// The same for every file the program writes: a FIFO in place of it is refused at once, with the message
// a failed write gives, and the run goes on or ends as it does then.
TEST_F(SystemTest, FifoInPlaceOfAnOutputFileIsRefusedWithoutHanging) {
    fs::create_directory(Dir / "out");
    struct Case {
        const char *Fifo;
        std::vector<std::string> Args;
        int Frames, Status;
        const char *Says, *Screen;
    } cases[] = {
        {"sound.wav", {"--wav", "sound.wav"}, 30, 1, "cannot write sound.wav", ""},
        {"shot.png", {"--screenshot", "shot.png"}, 30, 1, "cannot write the screenshot shot.png", ""},
        {"state.vts", {"--save-state", "state.vts@10"}, 30, 1, "File could not be saved/written.", ""},
        {"out/Vantrel Memory Dump Full 0000_ffff.bin",
         {"--dump-memory", "out"},
         30,
         1,
         "cannot be opened",
         ""},
        {"Trace/Vantrel System Trace.txt", {"--trace", "cpu"}, 30, 0, "cannot be written", ""},
        // BASIC's LPRINT: the printer's file refused is a device error the program sees.
        {"Trace/Vantrel Printer.txt", {"--type", "LPRINT 1\\n"}, 300, 0, "", "ERROR-  144"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fifo);
        ASSERT_EQ(mkfifo((Dir / c.Fifo).c_str(), 0600), 0);
        RunResult r = Run(c.Args, c.Frames, 10);
        EXPECT_EQ(r.Status, c.Status) << r.Err; // 124 when the timeout had to end it
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        if (*c.Screen) {
            Bytes screen;
            for (const char *p = c.Screen; *p; p++)
                screen.push_back(static_cast<uint8_t>(*p - 0x20)); // screen codes of letters, digits, signs
            EXPECT_NE(std::search(r.Memory.begin(), r.Memory.end(), screen.begin(), screen.end()),
                      r.Memory.end());
        }
        fs::remove(Dir / c.Fifo);
    }
}

// The installed program started as its desktop entry starts it: in its data folder.
class InstalledProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vantrel-installed-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Prefix = name;
        fs::path build = fs::path(VANTREL_BINARY).parent_path().parent_path();
        std::string cmd = "cmake --install " + Quote(build.string()) + " --prefix " + Quote(Prefix.string()) +
                          " >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Prefix, ignored);
    }
    fs::path Prefix;
};

TEST_F(InstalledProgramTest, DumpsAndTraceWorkInTheFolderTheDesktopEntryStartsIn) {
    fs::path data = Prefix / "share" / "vantrel";
    std::string cmd = "cd " + Quote(data.string()) + " && SDL_AUDIODRIVER=dummy timeout 60 " +
                      Quote((Prefix / "bin" / "vantrel").string()) +
                      " --headless --frames 20 --trace cpu --command 2003@10 >out.txt 2>err.txt";
    int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(Slurp(data / "err.txt"), "");
    EXPECT_FALSE(Slurp(data / "Trace" / "Vantrel System Trace.txt").empty());
    std::error_code missing;
    EXPECT_EQ(fs::file_size(data / "Trace" / "Vantrel Memory Dump Full 0000_ffff.bin", missing), 65536u);
}

// Started from any other folder, as from a shell with the program on PATH, it finds the same data.
TEST_F(InstalledProgramTest, StartedElsewhereItFindsItsDataFolder) {
    fs::create_directory(Prefix / "elsewhere");
    std::string cmd = "cd " + Quote((Prefix / "elsewhere").string()) +
                      " && SDL_AUDIODRIVER=dummy timeout 60 " + Quote((Prefix / "bin" / "vantrel").string()) +
                      " --headless --frames 20 --dump-memory . >../out.txt 2>../err.txt";
    int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(Slurp(Prefix / "err.txt"), "");
    std::string os = Slurp(fs::path(VANTREL_RUNTIME_DIR) / "vantrel-os-xl.rom");
    std::string memory = Slurp(Prefix / "elsewhere" / "Vantrel Memory Dump Full 0000_ffff.bin");
    ASSERT_EQ(memory.size(), 65536u);
    EXPECT_TRUE(memory.substr(0xE000) == os.substr(0x2000)) << "the 800XL of the installed configuration";
}

} // namespace

// A raw 32K image fits four boards: headless, --cart-type picks one; without it the run says how.
TEST_F(SystemTest, CartTypeChoosesTheBoardOfARawImage) {
    Bytes image(24576, 0xFF);
    Bytes last = ComputerCartridge(8192, 0xC7); // the XEGS board's fixed last bank at $A000
    image.insert(image.end(), last.begin(), last.end());
    Write("multi.bin", image);
    RunResult chosen = Run({"--cart-type", "12", "--cart", "multi.bin"});
    EXPECT_EQ(chosen.Status, 0);
    EXPECT_EQ(chosen.Err, "");
    EXPECT_EQ(At(chosen, Marker), 0xC7);
    RunResult asked = Run({"--cart", "multi.bin"});
    EXPECT_EQ(asked.Status, 1);
    EXPECT_NE(asked.Err.find("choose one with --cart-type N"), std::string::npos) << asked.Err;
    EXPECT_EQ(At(asked, Marker), 0);
}
