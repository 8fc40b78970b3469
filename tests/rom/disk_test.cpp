// Disk boot and DSKINV against the emulated drives, with our OS.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "host/media.h"
#include "rom_machine.h"
#include "storage/disk_image.h"
#include "support/machine_fixture.h"

namespace {

// Dskinv writes this address into the DCB, low byte first; the tests fill or inspect the 128 bytes
// here.
constexpr uint16_t Buffer = 0x3400;

// The text must fit in the 128 bytes, since the copy does not check its length; the rest keeps the
// fill byte.
std::vector<uint8_t> Sector(const std::string &text, uint8_t fill = 0) {
    std::vector<uint8_t> s(128, fill);
    std::copy(text.begin(), text.end(), s.begin());
    return s;
}

// An 810 disk image whose sectors 1-2 are the boot program and sector 3 a line of text.
std::vector<uint8_t> BootDisk() {
    std::vector<uint8_t> image = ReadTestFile(std::string(VANTREL_TEST_ASM_DIR) + "/rom_bootdisk.bin");
    // Cuts or zero-pads the program to exactly two sectors, so that the appended one starts at
    // offset 256 = (3 - 1) * 128 and becomes sector 3.
    image.resize(256);
    std::vector<uint8_t> third = Sector("READ BY DSKINV FROM SECTOR 3\x9b", ' ');
    image.insert(image.end(), third.begin(), third.end());
    image.resize(DiskImageSize810);
    return image;
}

// The ATR file of an image: 16-byte header, then the sectors.
std::string WriteAtr(const std::vector<uint8_t> &image) {
    // The process id keeps test programs running side by side from overwriting each other's file.
    // Within one process every call replaces the same file.
    std::string path = ::testing::TempDir() + "rom_boot_test-" + std::to_string(getpid()) + ".atr";
    // ATR headers give the size in 16-byte units, low byte first: 720 sectors of 128 bytes are
    // 92160 bytes, or 5760 = 0x1680 units, stored as 0x80, 0x16.
    size_t paragraphs = image.size() / 16;
    // 0x96, 0x02 is the ATR signature, and the last pair, 0x80, 0x00, is the sector size of 128.
    // The bytes not listed are zero.
    uint8_t header[16] = {
        0x96, 0x02, static_cast<uint8_t>(paragraphs & 0xFF), static_cast<uint8_t>(paragraphs >> 8),
        0x80, 0x00};
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(header), sizeof header);
    file.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
}

// DSKINV with the DCB filled in; returns the status and how many frames it took.
struct DiskCall {
    OsResult Result;
    int Frames;
};
DiskCall Dskinv(int unit, char command, int sector) {
    Ram.MainMemory[0x0301] = static_cast<uint8_t>(unit);
    Ram.MainMemory[0x0302] = static_cast<uint8_t>(command);
    Ram.MainMemory[0x0304] = Buffer & 0xFF;
    Ram.MainMemory[0x0305] = Buffer >> 8;
    Ram.MainMemory[0x030A] = static_cast<uint8_t>(sector & 0xFF);
    Ram.MainMemory[0x030B] = static_cast<uint8_t>(sector >> 8);
    auto clock = [] { return Peek(0x12) << 16 | Peek(0x13) << 8 | Peek(0x14); }; // RTCLOK, frames
    int start = clock();
    OsResult r = CallOs(0xE453, 0, 0, 0, 3000);
    return {r, clock() - start};
}

class DiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
        RunTestFrames(60);
    }
};

} // namespace

TEST(DiskBoot, BootSectorsPrintAndReadThroughDskinv) {
    struct Case {
        DeviceModel model;
        VideoRegion region;
    };
    for (Case c :
         {Case{DeviceModel::Atari800, VideoRegion::NTSC}, Case{DeviceModel::Atari800XL, VideoRegion::NTSC},
          Case{DeviceModel::Atari130XE, VideoRegion::PAL}}) {
        ASSERT_TRUE(PowerUpWithOurRoms(c.model, c.region));
        ASSERT_EQ(InsertDiskFile(1, WriteAtr(BootDisk())), 1);
        // The disk is inserted into a machine that has already started, so a second power-up is
        // needed to boot from it.
        PowerUpAgain();
        RunTestFrames(150);
        std::string screen = ScreenText();
        EXPECT_NE(screen.find("PRINTED BY THE BOOT SECTOR"), std::string::npos) << screen;
        EXPECT_NE(screen.find("READ BY DSKINV FROM SECTOR 3"), std::string::npos) << screen;
        EXPECT_EQ(Peek(0x0680), 1);                  // DSKINV status
        EXPECT_EQ(Peek(0x0681), 1);                  // DOSINI called once
        EXPECT_EQ(Peek(0x09) & 1, 1);                // BOOT? disk boot done
        // The boot sectors load at 0x0700 and bytes 4-5 of their header hold the init address,
        // hence 0x0704.
        EXPECT_EQ(PeekWord(0x0C), PeekWord(0x0704)); // DOSINI from the header
        EXPECT_EQ(PeekWord(0x0242), 0x0700);         // BOOTAD
        EXPECT_EQ(Peek(0x0244), 0);                  // COLDST: the cold start finished
    }
}

TEST(DiskBoot, ResetCallsDosiniAgainWithoutBooting) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
    ASSERT_EQ(InsertDiskFile(1, WriteAtr(BootDisk())), 1);
    PowerUpAgain();
    RunTestFrames(150);
    ASSERT_EQ(Peek(0x0681), 1);
    Ram.MainMemory[0x0680] = 0;
    CallOs(0xE474, 0, 0, 0, 60); // WARMSV does not return: it ends in DOSVEC
    RunTestFrames(30);
    EXPECT_EQ(Peek(0x08), 0xFF); // WARMST
    EXPECT_EQ(Peek(0x0681), 2);  // DOSINI again
    EXPECT_EQ(Peek(0x0680), 0);  // the boot code did not run again
}

TEST_F(DiskTest, DskinvAgainstTheDrives) {
    std::vector<uint8_t> image(DiskImageSize810, 0);
    for (int s = 1; s <= 720; s++)
        std::fill_n(image.begin() + (s - 1) * 128, 128, static_cast<uint8_t>(s));
    struct Case {
        const char *what;
        bool on, protect;
        char command;
        int sector;
        uint8_t status;
    };
    const Case cases[] = {
        {"read", true, false, 'R', 3, 1},
        {"read past the end of an 810 disk", true, false, 'R', 721, 144},
        {"write", true, false, 'W', 5, 1},
        {"put", true, false, 'P', 6, 1},
        {"write to a protected disk", true, true, 'W', 5, 144},
        {"status", true, false, 'S', 0, 1},
        {"read from a drive that is off", false, false, 'R', 1, 138},
    };
    for (const Case &c : cases) {
        InsertTestDisk(1, image, c.protect);
        DriveOn[1] = c.on ? 1 : 0;
        std::fill_n(Ram.MainMemory + Buffer, 128, 0xA5);
        DiskCall call = Dskinv(1, c.command, c.sector);
        ASSERT_TRUE(call.Result.Returned) << c.what;
        EXPECT_EQ(call.Result.Y, c.status) << c.what;
        EXPECT_EQ(Peek(0x0303), c.status) << c.what; // DSTATS
        if (c.command == 'R' && c.status == 1) {
            EXPECT_EQ(Peek(Buffer + 127), c.sector) << c.what;
        }
        bool wrote = (c.command == 'W' || c.command == 'P') && c.status == 1;
        size_t at = static_cast<size_t>(c.sector ? c.sector - 1 : 0) * 128 + 7;
        EXPECT_EQ(DiskImage[1].data()[at], wrote ? 0xA5 : at < image.size() ? image[at] : 0) << c.what;
        EXPECT_EQ(DriveModified[1], wrote ? 1 : 0) << c.what;
    }
}

TEST_F(DiskTest, StatusReportsWriteProtection) {
    // The final true protects the disk; the status command itself must still succeed.
    InsertTestDisk(1, std::vector<uint8_t>(DiskImageSize810, 0), true);
    DiskCall call = Dskinv(1, 'S', 0);
    EXPECT_EQ(call.Result.Y, 1);
    EXPECT_EQ(Peek(0x02EA), 0x08); // DVSTAT: write protected 810
    EXPECT_EQ(Peek(0x02EC), 0x80);
}

TEST_F(DiskTest, ASecondDriveAnswersOnUnitTwo) {
    std::vector<uint8_t> image(DiskImageSize810, 0);
    // Only the first sector of drive 2 holds 0x42, so finding it in the buffer proves that the
    // DCB's unit byte chose the drive.
    std::fill_n(image.begin(), 128, 0x42);
    InsertTestDisk(2, image);
    DiskCall call = Dskinv(2, 'R', 1);
    EXPECT_EQ(call.Result.Y, 1);
    EXPECT_EQ(Peek(Buffer), 0x42);
}

TEST_F(DiskTest, ADriveThatIsOffTimesOutOnlyAfterTheRetries) {
    DriveOn[1] = 0;
    DiskCall call = Dskinv(1, 'R', 1);
    // The lower bound of 56 frames fails if the OS gives up after the first unanswered command.
    EXPECT_EQ(call.Result.Y, 138);
    // 14 command frames, twice, each waiting at least two frames for the acknowledge
    EXPECT_GE(call.Frames, 2 * 14 * 2);
}

// A double-density boot disk of others: its loader sets a 256-byte sector length through DSCTLN, reads the
// directory into the page it is started with, and the program prints the MD5 of a file on the disk.
TEST(DiskBoot, DoubleDensityDiskBootsAndPrintsItsMd5) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800XL));
    ASSERT_EQ(InsertDiskFile(1, VANTREL_TESTDATA_DIR "/md5.atr"), 1);
    ASSERT_TRUE(DriveIsDoubleDensity(1));
    PowerUpAgain();
    RunTestFrames(1500);
    std::string screen = ScreenText();
    EXPECT_NE(screen.find("F73654DB8A587962996923D44A99D420"), std::string::npos) << screen;
    EXPECT_NE(screen.find("TICKS"), std::string::npos) << screen;
}

// On the XL/XE, DSKINV moves DSCTLN bytes for the sector commands; the boot sectors stay 128 bytes long
// on the drive, so a DOS sets 128 for them.
TEST(DiskBoot, XlDskinvMovesTheSectorLengthOfDsctln) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800XL));
    RunTestFrames(60);
    EXPECT_EQ(PeekWord(0x02D5), 128); // the cold start's length
    std::vector<uint8_t> image(384 + 717 * 256);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<uint8_t>(i < 384 ? i / 128 + 1 : (i - 384) / 256 + 4 + (i & 1) * 0x40);
    InsertTestDisk(1, {});
    DiskLayout[1] = DiskGeometry{256, 720, false};
    DiskImage[1] = image;
    DiskDataBytes[1] = image.size();
    struct Case {
        int Length, Sector;
        uint8_t First, Last;
        bool Good;
    };
    // (The last: the drive sends a boot sector's 128 bytes, the OS waits for 256 and gives up.)
    for (Case c : {Case{256, 4, 4, 0x44, true}, Case{256, 720, 0xD0, 0x10, true}, Case{128, 2, 2, 2, true},
                   Case{256, 2, 2, 2, false}}) {
        SCOPED_TRACE(c.Sector);
        Ram.MainMemory[0x02D5] = static_cast<uint8_t>(c.Length & 0xFF);
        Ram.MainMemory[0x02D6] = static_cast<uint8_t>(c.Length >> 8);
        std::fill_n(Ram.MainMemory + Buffer, 512, 0xA5);
        DiskCall call = Dskinv(1, 'R', c.Sector);
        ASSERT_TRUE(call.Result.Returned);
        EXPECT_EQ(call.Result.Y == 1, c.Good) << int(call.Result.Y);
        if (!c.Good) continue;
        EXPECT_EQ(Peek(Buffer), c.First);
        EXPECT_EQ(Peek(Buffer + c.Length - 1), c.Last);
        EXPECT_EQ(Peek(Buffer + c.Length), 0xA5); // nothing past the sector
    }
}
