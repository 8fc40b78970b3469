/*
 * Drives the emulated serial bus by direct calls, with no 6502 program, and checks what the disk
 * drives answer and when. A test lowers the command line, writes the frame bytes to SEROUT, raises
 * the line again and then runs scanline ticks, collecting the bytes that reach SERIN. Writes need
 * a second exchange: the data frame goes out after the command has been acknowledged. Bus, drive
 * and menu state is global, so the fixture's SetUp, or a reset inside a table loop, has to come
 * before each scenario. A second fixture repeats the exchange with a 256-byte-sector image, where
 * frame lengths depend on the sector number.
 */
#include <cstring>

#include "host/media.h"
#include "storage_fixture.h"

namespace {

// One byte as the computer would have received it. Run numbers its ticks from 1 on every call, so
// lines from two separate calls do not share a time scale.
struct Delivery {
    int Line; // scanline tick, counted from 1 after the command
    uint8_t Byte;
};

// Plays the computer's side of the bus: the helpers send frames and act as the input interrupt
// handler, while the tests compare the collected bytes with an expected response.
class SioTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        // Enables serial input (bit 5), output needed (bit 4) and output complete (bit 3). Run
        // expects bit 5 of IRQST to drop with every byte, which needs the input enable.
        Interrupts.IrqEnableMask = 0x38;
        // The line has to be high before a test starts, because a command frame begins on the
        // change from high to low.
        SioCommandLine(0x3C); // command line high
    }

    // Sends the five bytes of a command frame while the line is low. The sector goes low byte
    // first: 720 is sent as 0xD0, 0x02. No ticks pass here, so the answer is still to come when
    // this returns and the caller has to use Run.
    static void SendCommand(uint8_t device, uint8_t command, int sector, uint8_t checksum = 0) {
        SioCommandLine(0x34); // falls: a command frame begins
        for (uint8_t b : {device, command, static_cast<uint8_t>(sector & 0xFF),
                          static_cast<uint8_t>(sector >> 8), checksum})
            SioSerOutWrite(b);
        SioCommandLine(0x3C);
    }
    // Sends a sector's 128 bytes and the checksum with the command line high, so they count as
    // data. The checksum is a parameter so that a test can send a wrong one.
    static void SendDataFrame(const uint8_t *data, uint8_t checksum) {
        for (int i = 0; i < 128; i++)
            SioSerOutWrite(data[i]);
        SioSerOutWrite(checksum);
    }
    // Runs scanline ticks and records each byte that reached SERIN (with its interrupt).
    static std::vector<Delivery> Run(int lines) {
        std::vector<Delivery> got;
        for (int line = 1; line <= lines; line++) {
            SioScanlineTick();
            if (Sio.SerialInputReady) {
                EXPECT_EQ(Ram.MainMemory[IRQST] & 0x20, 0)
                    << "input interrupt with the byte at line " << line;
                got.push_back({line, Sio.SerinValue});
                // Does what an interrupt handler would: takes the byte and sets the active-low
                // request bit back to 1. Without this the same byte would be recorded again on the
                // next tick.
                Sio.SerialInputReady = 0;
                Ram.MainMemory[IRQST] |= 0x20;
            }
        }
        return got;
    }
    static std::vector<uint8_t> Bytes(const std::vector<Delivery> &got) {
        std::vector<uint8_t> bytes;
        for (const auto &d : got)
            bytes.push_back(d.Byte);
        return bytes;
    }
    // Builds the expected answer: the head bytes, then, if data is given, the data and its
    // checksum. The checksum covers the data alone, not the 'A' and 'C' in front of it.
    static std::vector<uint8_t> Response(std::initializer_list<uint8_t> head, const uint8_t *data = nullptr,
                                         int count = 0) {
        std::vector<uint8_t> bytes(head);
        if (data) {
            bytes.insert(bytes.end(), data, data + count);
            bytes.push_back(SioChecksum(data, count));
        }
        return bytes;
    }
};

// A carry out of bit 7 is added back at bit 0. 0xFF + 0xFF = 0x1FE gives 0xFE + 1 = 0xFF; 0x80 +
// 0x80 = 0x100 gives 0x01, and one more makes 0x02; 0x88 + 0x80 = 0x108 gives 0x09. An empty range
// sums to 0.
TEST_F(SioTest, ChecksumAddsWithEndAroundCarry) {
    const uint8_t a[] = {0xFF, 0xFF};
    const uint8_t b[] = {0x80, 0x80, 0x01};
    const uint8_t c[] = {0x88, 0x00, 0x80, 0x00};
    EXPECT_EQ(SioChecksum(a, 2), 0xFF);
    EXPECT_EQ(SioChecksum(b, 3), 0x02);
    EXPECT_EQ(SioChecksum(c, 4), 0x09);
    EXPECT_EQ(SioChecksum(a, 0), 0x00);
}

// One row of the command table: the state of drive 1, the command sent, the bytes that should come
// back and the value DiskTurbo should have afterwards. An empty Expected means that the bus stays
// silent.
struct CommandCase {
    const char *Name;
    uint8_t Is1050, WriteProtect, D1On;
    uint8_t Device, Command;
    int Sector;
    std::vector<uint8_t> Expected; // a trailing 'D' means: then sector `Sector` of D1 with its checksum
    uint8_t Turbo;
};

TEST_F(SioTest, CommandsAnswerAsTheDriveDoes) {
    // The last valid sector is 720 on an 810 and 1040 on a 1050, so both sides of each limit are
    // tried. Status and unanswered commands leave DiskTurbo at 0, while reads, writes and formats
    // set it even when they are refused. The last status byte is the checksum: 0x88 + 0x80 wraps
    // to 0x09.
    const std::vector<CommandCase> cases = {
        {"status 810", 0, 0, 1, 0x31, 'S', 0, {'A', 'C', 0x00, 0x00, 0x80, 0x00, 0x80}, 0},
        {"status 810 protected", 0, 1, 1, 0x31, 'S', 0, {'A', 'C', 0x08, 0x00, 0x80, 0x00, 0x88}, 0},
        {"status 1050", 1, 0, 1, 0x31, 'S', 0, {'A', 'C', 0x80, 0x00, 0x80, 0x00, 0x01}, 0},
        {"status 1050 protected", 1, 1, 1, 0x31, 'S', 0, {'A', 'C', 0x88, 0x00, 0x80, 0x00, 0x09}, 0},
        {"read sector 1", 0, 0, 1, 0x31, 'R', 1, {'A', 'C', 'D'}, 1},
        {"read sector 720", 0, 0, 1, 0x31, 'R', 720, {'A', 'C', 'D'}, 1},
        {"read 721 on 810", 0, 0, 1, 0x31, 'R', 721, {'E'}, 1},
        {"read 721 on 1050", 1, 0, 1, 0x31, 'R', 721, {'A', 'C', 'D'}, 1},
        {"read 1040 on 1050", 1, 0, 1, 0x31, 'R', 1040, {'A', 'C', 'D'}, 1},
        {"read 1041 on 1050", 1, 0, 1, 0x31, 'R', 1041, {'E'}, 1},
        {"read sector 0", 0, 0, 1, 0x31, 'R', 0, {'E'}, 1},
        {"put", 0, 0, 1, 0x31, 'P', 5, {'A'}, 1},
        {"write", 0, 0, 1, 0x31, 'W', 5, {'A'}, 1},
        {"write protected", 0, 1, 1, 0x31, 'W', 5, {'E'}, 1},
        {"put protected", 0, 1, 1, 0x31, 'P', 5, {'E'}, 1},
        {"write out of range", 0, 0, 1, 0x31, 'W', 721, {'E'}, 1},
        {"format protected", 0, 1, 1, 0x31, '!', 0, {'N'}, 1},
        {"format enhanced protected", 0, 1, 1, 0x31, '"', 0, {'E'}, 1},
        {"unknown command", 0, 0, 1, 0x31, 'X', 1, {}, 0},
        {"drive off", 0, 0, 0, 0x31, 'R', 1, {}, 0},
        {"other device", 0, 0, 1, 0x33, 'R', 1, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Bus and drive state would otherwise carry over from the previous row, for instance a
        // write still waiting for its data frame.
        ResetSioState();
        ResetDiskState();
        // Raised again after the reset so that SendCommand produces a falling edge.
        SioCommandLine(0x3C);
        DiskTurbo = 0;
        std::memcpy(DiskImage[1].data(), PatternBytes(DiskImageSize).data(), DiskImageSize);
        DriveOn[1] = c.D1On;
        DriveIs1050[1] = c.Is1050;
        DriveWriteProtect[1] = c.WriteProtect;
        SendCommand(c.Device, c.Command, c.Sector, 0x5A); // the frame checksum is never checked
        std::vector<uint8_t> expected = c.Expected;
        // The marker is replaced by the real sector contents. Such a row needs exactly two bytes
        // before the 'D' and a sector of at least 1, since sector n starts at (n - 1) * 128.
        if (!expected.empty() && expected.back() == 'D') {
            expected.pop_back();
            const uint8_t *sector = DiskImage[1].data() + (c.Sector - 1) * 128;
            expected = Response({expected[0], expected[1]}, sector, 128);
        }
        EXPECT_EQ(Bytes(Run(1300)), expected);
        EXPECT_EQ(DiskTurbo, c.Turbo);
    }
}

TEST_F(SioTest, SecondDriveAnswersOnItsOwnDevice) {
    // The salt of 3 is added to every pattern byte, giving drive 2 contents of its own.
    std::memcpy(DiskImage[2].data(), PatternBytes(DiskImageSize, 3).data(), DiskImageSize);
    SendCommand(0x32, 'R', 2);
    EXPECT_EQ(Bytes(Run(1300)), Response({'A', 'C'}, DiskImage[2].data() + 128, 128));
    // DiskTurbo takes the number of the drive that was addressed, so it is 2 here and not just a
    // flag.
    EXPECT_EQ(DiskTurbo, 2);
    EXPECT_EQ(Sio.CurrentDrive, 2);
}

TEST_F(SioTest, SectorReadArrivesAtItsScanlines) {
    DriveOn[1] = 1;
    SendCommand(0x31, 'R', 1);
    auto got = Run(1300);
    // ACK, COMPLETE, 128 data bytes and the checksum.
    ASSERT_EQ(got.size(), 131u);
    EXPECT_EQ(got[0].Line, 200);
    EXPECT_EQ(got[1].Line, 400);
    // Entry 2, the first data byte, is due at 400 + 6 = 406, and entry 130, the checksum, at 400 +
    // 6 * 129 = 1174.
    for (int i = 2; i < 131; i++)
        EXPECT_EQ(got[i].Line, 400 + 6 * (i - 1)) << "entry " << i;
    EXPECT_EQ(got.back().Line, 1174);
    EXPECT_EQ(DriveBusy, 1);
}

TEST_F(SioTest, InputInterruptFollowsItsEnableBit) {
    DriveOn[1] = 1;
    // Bit 5, the input enable, is left out. The ticks are run by hand because Run would report a
    // failure when the request bit stays high.
    Interrupts.IrqEnableMask = 0x18;
    SendCommand(0x31, 'S', 0);
    for (int line = 0; line < 200; line++)
        SioScanlineTick();
    EXPECT_EQ(Sio.SerinValue, 'A');
    EXPECT_EQ(Sio.SerialInputReady, 1);
    EXPECT_EQ(Ram.MainMemory[IRQST] & 0x20, 0x20);
}

// IRQST bits are active low: bit 4 drops when the next byte can be written, bit 3 when sending is
// complete. Each is set back to 1 once seen, so a repeat would add a second entry and fail the
// comparison.
TEST_F(SioTest, OutputInterruptsComeOnTheThirdAndHundredSecondLine) {
    SioCommandLine(0x34);
    Ram.MainMemory[IRQST] = 0xF7; // complete: nothing sent yet
    SioSerOutWrite(0x31);
    EXPECT_EQ(Ram.MainMemory[IRQST] & 0x08, 0x08) << "the byte written is being sent";
    std::vector<int> neededAt, doneAt;
    for (int line = 1; line <= 150; line++) {
        SioScanlineTick();
        if (!(Ram.MainMemory[IRQST] & 0x10)) {
            neededAt.push_back(line);
            Ram.MainMemory[IRQST] |= 0x10;
        }
        if (!(Ram.MainMemory[IRQST] & 0x08)) {
            doneAt.push_back(line);
            Ram.MainMemory[IRQST] |= 0x08;
        }
    }
    EXPECT_EQ(neededAt, std::vector<int>{3});
    EXPECT_EQ(doneAt, std::vector<int>{102});
}

// Output complete is a status: it shows with IRQEN bit 3 clear, and only after the last byte written.
TEST_F(SioTest, OutputCompleteShowsWithoutItsEnableBitAfterTheLastByte) {
    // Output needed is enabled and output complete is not, yet bit 3 is still expected to drop.
    Interrupts.IrqEnableMask = 0x10;
    Ram.MainMemory[IRQST] = 0xF7;
    std::vector<int> doneAt;
    for (int line = 1; line <= 400; line++) {
        if (line == 1 || line == 101) SioSerOutWrite(0x55); // the second byte just before the first is done
        SioScanlineTick();
        // The bit is not raised again here and would match on every later line, so only its first
        // appearance is kept.
        if (!(Ram.MainMemory[IRQST] & 0x08) && doneAt.empty()) doneAt.push_back(line);
    }
    EXPECT_EQ(doneAt, std::vector<int>{202});
}

// A write takes two exchanges: the command is answered with ACK, then the data frame with ACK and
// COMPLETE. Only a frame sent after the accepted command is stored, here in sector 9 at offset 8 *
// 128.
TEST_F(SioTest, WrittenSectorLandsAndMarksTheDrive) {
    DriveOn[1] = 1;
    SetMenuCaptionFromFile(MenuDrive1, "Drive 1 [%s]", "GAME.ATR");
    SendCommand(0x31, 'W', 9);
    EXPECT_EQ(Bytes(Run(300)), std::vector<uint8_t>{'A'});
    auto data = PatternBytes(128, 5);
    SendDataFrame(data.data(), SioChecksum(data.data(), 128));
    EXPECT_EQ(Bytes(Run(500)), (std::vector<uint8_t>{'A', 'C'}));
    EXPECT_EQ(std::memcmp(DiskImage[1].data() + 8 * 128, data.data(), 128), 0);
    EXPECT_EQ(DriveModified[1], 1);
    // The caption loses its extension and gains an asterisk that marks the unsaved change.
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [GAME*]");
    // A second write keeps one mark.
    SendCommand(0x31, 'P', 10);
    Run(300);
    SendDataFrame(data.data(), SioChecksum(data.data(), 128));
    Run(500);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [GAME*]");
}

// Every frame here must be answered with NAK and leave no trace. The image starts out zeroed, so a
// single non-zero byte anywhere means that the frame was stored.
TEST_F(SioTest, RefusedDataFramesWriteNothing) {
    // With Command 0 no command is sent, and Sector and Answer are then unused.
    struct Case {
        const char *Name;
        char Command; // sent first unless 0, with its answer
        int Sector;
        char Answer;
        bool GoodChecksum;
        bool ProtectedAfterAWrite = false; // an accepted Write whose frame never came, then protection
    };
    const Case cases[] = {
        {"bad checksum", 'W', 3, 'A', false},
        {"no write command before", 0, 0, 0, true},
        // The image's buffer holds 1040 sectors, an 810 drive 720: the sector is outside what a save keeps.
        {"Put past the drive's last sector", 'P', 800, 'E', true},
        {"Write to sector 0", 'W', 0, 'E', true},
        {"Put to a protected drive", 'P', 5, 'E', true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ResetSioState();
        ResetDiskState();
        SioCommandLine(0x3C);
        DriveOn[1] = 1;
        // The first Write is accepted for sector 3 and its frame is never sent. The Put refused
        // afterwards must also cancel that pending write, or the frame would land in sector 3 of a
        // drive that is now protected.
        if (c.ProtectedAfterAWrite) {
            SendCommand(0x31, 'W', 3);
            Run(300);
            DriveWriteProtect[1] = 1;
        }
        if (c.Command) {
            SendCommand(0x31, static_cast<uint8_t>(c.Command), c.Sector);
            EXPECT_EQ(Bytes(Run(300)), std::vector<uint8_t>{static_cast<uint8_t>(c.Answer)});
        }
        auto data = PatternBytes(128, 9);
        uint8_t sum = SioChecksum(data.data(), 128);
        // Adding 1 always gives a different byte, even when 0xFF wraps to 0x00, so the checksum is
        // sure to be wrong.
        SendDataFrame(data.data(), c.GoodChecksum ? sum : static_cast<uint8_t>(sum + 1));
        EXPECT_EQ(Bytes(Run(300)), std::vector<uint8_t>{'N'});
        // The whole buffer is checked, not just the addressed sector, so data stored in the wrong
        // place is caught too.
        for (int i = 0; i < DiskImageSize; i++)
            ASSERT_EQ(DiskImage[1].data()[i], 0) << "byte " << i;
        EXPECT_EQ(DriveModified[1], 0);
    }
}

// One accepted Write takes one data frame; a second frame has no command to belong to.
TEST_F(SioTest, SecondDataFrameAfterOneWriteGetsNak) {
    DriveOn[1] = 1;
    SendCommand(0x31, 'W', 4);
    Run(300);
    auto first = PatternBytes(128, 1), second = PatternBytes(128, 2);
    SendDataFrame(first.data(), SioChecksum(first.data(), 128));
    EXPECT_EQ(Bytes(Run(500)), (std::vector<uint8_t>{'A', 'C'}));
    SendDataFrame(second.data(), SioChecksum(second.data(), 128));
    EXPECT_EQ(Bytes(Run(300)), std::vector<uint8_t>{'N'});
    // Sector 4 still holds the first frame, so the refused one did not overwrite it.
    EXPECT_EQ(std::memcmp(DiskImage[1].data() + 3 * 128, first.data(), 128), 0);
}

TEST_F(SioTest, FormatClearsTheImageAndEnablesTheSaveItems) {
    DriveOn[1] = 1;
    std::memset(DiskImage[1].data(), 0xAA, DiskImageSize);
    SendCommand(0x31, '!', 0);
    // The answer to a format is a sector-sized frame: two 0xFF bytes, then 126 zeros.
    uint8_t frame[128] = {0xFF, 0xFF};
    EXPECT_EQ(Bytes(Run(1300)), Response({'A', 'C'}, frame, 128));
    for (int i = 0; i < DiskImageSize; i++)
        ASSERT_EQ(DiskImage[1].data()[i], 0) << "byte " << i;
    for (int id : {IdD1SaveAs, IdD1WriteProtect, IdImportFile, IdExportFile})
        EXPECT_TRUE(Enabled(id)) << id;
    // Formatting clears the image but does not count as an unsaved change.
    EXPECT_EQ(DriveModified[1], 0);

    // The enhanced format clears too, but leaves the menus alone.
    ResetDrives();
    std::memset(DiskImage[2].data(), 0xAA, DiskImageSize);
    SendCommand(0x32, '"', 0);
    EXPECT_EQ(Bytes(Run(1300)), Response({'A', 'C'}, frame, 128));
    EXPECT_EQ(DiskImage[2].data()[DiskImageSize - 1], 0);
    EXPECT_FALSE(Enabled(IdD2SaveAs));
}

TEST_F(SioTest, SeroutWriteDropsTheRestOfAResponse) {
    DriveOn[1] = 1;
    SendCommand(0x31, 'R', 1);
    auto first = Run(405);
    EXPECT_EQ(Bytes(first), (std::vector<uint8_t>{'A', 'C'}));
    SioSerOutWrite(0x00); // taken as a data byte, and the response stops
    EXPECT_TRUE(Run(1000).empty());
}

TEST_F(SioTest, OnlyAFallingCommandLineStartsACommandFrame) {
    DriveOn[1] = 1;
    SioCommandLine(0x34); // falls
    // Writing low while the line is already low is not a falling edge. The mode started by the
    // first write ends, although the line never went high.
    SioCommandLine(0x34); // stays low: command-frame mode ends
    EXPECT_EQ(Sio.CommandFrameMode, 0);
    // These bytes would form a status request to drive 1 if they were taken as a command. Instead
    // they are counted as data, which DataFrameIndex shows.
    for (uint8_t b : {0x31, 0x53, 0x00, 0x00, 0x00})
        SioSerOutWrite(b);
    EXPECT_TRUE(Run(500).empty());
    EXPECT_EQ(Sio.DataFrameIndex, 5);
}

TEST_F(SioTest, EndlessCommandFrameEndsTheProgram) {
    SioCommandLine(0x34);
    // 200 bytes in one command frame are still accepted without a message. The two that follow
    // exceed the limit, and exactly one message must result from them.
    for (int i = 0; i < 200; i++)
        SioSerOutWrite(0x00);
    EXPECT_TRUE(Messages().empty());
    SioSerOutWrite(0x00);
    SioSerOutWrite(0x00);
    ASSERT_EQ(Messages(), std::vector<std::string>{"SIO/checksum error! (shouldn't ever happen."});
    EXPECT_EQ(HeadlessMessages()[0].Caption, "Vantrel: Abort Message");
    EXPECT_EQ(QuitPosted, 1);
}

TEST_F(SioTest, TraceShowsTheExchange) {
    Tracing = 1;
    TraceSio = 1;
    DriveOn[1] = 1;
    for (int i = 0; i < 128; i++)
        DiskImage[1].data()[128 + i] = static_cast<uint8_t>(i);
    SendCommand(0x31, 'R', 2);
    Run(420);
    std::vector<std::string> lines(TraceStore.Lines, TraceStore.Lines + TraceStore.Count);
    auto has = [&](const std::string &text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    EXPECT_TRUE(has("SIO: Reading Disk Sector: 2 ($2)"));
    EXPECT_TRUE(has("SIO: Data Read   0- 15:  0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f"));
    EXPECT_TRUE(has("SIO: Data Read 112-127: 70 71 72 73 74 75 76 77 78 79 7a 7b 7c 7d 7e 7f"));
    EXPECT_TRUE(has("SIO: Data: ACK"));
    EXPECT_TRUE(has("SIO: Data: COMPLETE"));
    EXPECT_TRUE(has("SIO: Data: SERIN loaded with: $ 0"));
    bool seroutEvent = false;
    // Searched as a substring, so whatever else the trace puts on that line does not matter.
    for (const auto &l : lines)
        seroutEvent |= l.find("SIO: SEROUT poked with: $31") != std::string::npos;
    EXPECT_TRUE(seroutEvent);
    Tracing = 0;
}

} // namespace

// A drive holding a 256-byte-sector image answers as a double-density drive: its status bit, the
// configuration block, and sectors whose length follows the sector number (the boot sectors are short).
class DoubleDensitySioTest : public SioTest {
  protected:
    void SetUp() override {
        SioTest::SetUp();
        // Three boot sectors of 128 bytes (384 in all) and 1437 of 256 make 1440 sectors. AtrFile
        // sets only the low byte of the sector size, so the high byte is added by hand: 0x0100 =
        // 256.
        image = AtrFile(PatternBytes(384 + 1437 * 256), 0x00);
        image[5] = 0x01; // 256-byte sectors, 1440 of them
        std::string path = WriteFile("DD.ATR", image);
        ASSERT_EQ(InsertDiskFile(1, path), 1);
        HeadlessClearMessages();
    }
    // Takes its length from the vector, unlike SendDataFrame, because sector frames here are 128
    // or 256 bytes and a configuration block is 12.
    static void SendFrame(const std::vector<uint8_t> &data) {
        for (uint8_t b : data)
            SioSerOutWrite(b);
        SioSerOutWrite(SioChecksum(data.data(), static_cast<int>(data.size())));
    }
    std::vector<uint8_t> image;
};

TEST_F(DoubleDensitySioTest, StatusAndConfigurationTellTheDensity) {
    SendCommand(0x31, 'S', 0);
    EXPECT_EQ(Bytes(Run(1300)), Response({'A', 'C'}, std::vector<uint8_t>{0x20, 0x00, 0x80, 0x00}.data(), 4));
    // 40 tracks, 18 sectors a track, two sides, MFM, 256 bytes a sector.
    const uint8_t block[12] = {40, 1, 0, 18, 1, 4, 1, 0, 0xFF, 0, 0, 0};
    SendCommand(0x31, 'N', 0);
    EXPECT_EQ(Bytes(Run(1300)), Response({'A', 'C'}, block, 12));
}

TEST_F(DoubleDensitySioTest, SectorsReadAndWriteWithTheirLength) {
    struct Case {
        int Sector, Length;
        size_t Offset; // in the file's sector data
    };
    // Sectors 1 to 3 lie 128 bytes apart; from sector 4 on, sector n starts at 384 + (n - 4) *
    // 256. The cases take both ends of each range.
    for (Case c :
         {Case{1, 128, 0}, Case{3, 128, 256}, Case{4, 256, 384}, Case{1440, 256, 384 + 1436 * 256}}) {
        SCOPED_TRACE(c.Sector);
        SendCommand(0x31, 'R', c.Sector);
        // The expected bytes come from the file as it was inserted, past its 16-byte header.
        // DiskImage holds the sectors without that header, so the write check below uses the bare
        // offset.
        EXPECT_EQ(Bytes(Run(3000)), Response({'A', 'C'}, image.data() + 16 + c.Offset, c.Length));
        std::vector<uint8_t> data = PatternBytes(c.Length, c.Sector);
        SendCommand(0x31, 'W', c.Sector);
        EXPECT_EQ(Bytes(Run(300)), std::vector<uint8_t>{'A'});
        SendFrame(data);
        EXPECT_EQ(Bytes(Run(500)), (std::vector<uint8_t>{'A', 'C'}));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), DiskImage[1].begin() + static_cast<long>(c.Offset)));
    }
    // A boot sector's frame is its 128 bytes: the first 129 of a 256-byte frame fail their checksum.
    std::vector<uint8_t> second(DiskImage[1].begin() + 128, DiskImage[1].begin() + 256);
    SendCommand(0x31, 'W', 2);
    Run(300);
    // The 128 bytes left over after the failed frame follow no accepted command, and they must not
    // reach the sector either.
    SendFrame(PatternBytes(256, 9));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), DiskImage[1].begin() + 128));
    SendCommand(0x31, 'R', 1441);
    EXPECT_EQ(Bytes(Run(500)), std::vector<uint8_t>{'E'});
}

// 'O' configures the drive; the next format gives the disk that geometry, which Save writes out.
TEST_F(DoubleDensitySioTest, ConfigurationThenFormatChangesTheDensity) {
    // Size and Sectors describe the disk after the format; they are unused where the answer is
    // 'E'. The rows build on each other, since the drive keeps the geometry of the row before.
    struct Case {
        std::vector<uint8_t> Block;
        uint8_t Answer; // after the data frame
        int Size, Sectors;
    };
    const Case cases[] = {
        {{40, 1, 0, 18, 0, 0, 0, 128, 0xFF, 0, 0, 0}, 'C', 128, 720},
        {{40, 1, 0, 26, 0, 4, 0, 128, 0xFF, 0, 0, 0}, 'C', 128, 1040},
        {{40, 1, 0, 18, 0, 4, 1, 0, 0xFF, 0, 0, 0}, 'C', 256, 720},
        {{40, 1, 0, 18, 0, 4, 2, 0, 0xFF, 0, 0, 0}, 'E', 0, 0},     // 512-byte sectors
        {{1, 1, 0xFF, 0xFF, 1, 4, 1, 0, 0xFF, 0, 0, 0}, 'E', 0, 0}, // more than 65535 sectors
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Sectors);
        DiskGeometry before = DiskLayout[1];
        SendCommand(0x31, 'O', 0);
        EXPECT_EQ(Bytes(Run(300)), std::vector<uint8_t>{'A'});
        SendFrame(c.Block);
        // The frame itself arrives intact and gets its ACK even when the block is refused; the
        // refusal takes the place of COMPLETE.
        EXPECT_EQ(Bytes(Run(500)), (std::vector<uint8_t>{'A', c.Answer}));
        EXPECT_EQ(DiskLayout[1], before); // nothing changes before the format
        SendCommand(0x31, '!', 0);
        Run(5000);
        // After a refused block the format still runs, with the geometry the drive already had.
        if (c.Answer == 'E') {
            EXPECT_EQ(DiskLayout[1].SectorCount, before.SectorCount);
            continue;
        }
        EXPECT_EQ(DiskLayout[1].SectorSize, c.Size);
        EXPECT_EQ(DriveHighestSector(1), c.Sectors);
        SaveDisk(1);
        std::vector<uint8_t> saved = ReadFile(DiskFileName[1]);
        // With 256-byte sectors the first three still take 128 bytes each: 720 sectors make 384 +
        // 717 * 256 = 183936 bytes.
        size_t data = c.Size == 128 ? size_t(c.Sectors) * 128 : 384 + size_t(c.Sectors - 3) * 256;
        ASSERT_EQ(saved.size(), 16 + data);
        // The header gives the data size in 16-byte paragraphs, with bits 16 and up in byte 6:
        // 183936 / 16 = 11496.
        EXPECT_EQ(saved[2] | saved[3] << 8 | saved[6] << 16, static_cast<int>(data / 16));
        EXPECT_EQ(saved[4] | saved[5] << 8, c.Size);
        EXPECT_TRUE(std::all_of(saved.begin() + 16, saved.end(), [](uint8_t b) { return b == 0; }));
    }
}
