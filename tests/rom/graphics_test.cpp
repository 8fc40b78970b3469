// S: in GRAPHICS 1-15 with our OS: display lists and memory, the text window, plotting, DRAWTO.
#include <gtest/gtest.h>

#include <bitset>

#include "rom_machine.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint8_t Open = 3, PutBytes_ = 11, GetBytes = 7, Draw = 0x11;

struct ListWalk {
    int Lines = 0;          // mode lines of `mode`
    int TextLines = 0;      // mode 2 lines (the text window)
    bool Straddles = false; // a mode line crossing a 4 KB boundary
    bool Jumps = false;     // ends in JVB to its own start
    uint16_t LastByte = 0;  // the screen byte after the last graphics line
};

// Follows the display list at SDLSTL as ANTIC would, for `bytes` bytes per line of `mode`.
ListWalk Walk(uint8_t mode, int bytes) {
    ListWalk w;
    uint16_t list = PeekWord(0x0230), pc = list, address = 0;
    for (int guard = 0; guard < 300; guard++) {
        uint8_t op = Peek(pc++);
        if ((op & 0x0F) == 0) continue; // blank lines
        if ((op & 0x0F) == 1) {
            w.Jumps = op == 0x41 && PeekWord(pc) == list;
            break;
        }
        if (op & 0x40) {
            address = PeekWord(pc);
            pc += 2;
        }
        int size = (op & 0x0F) == mode ? bytes : 40;
        if ((address & 0xF000) != ((address + size - 1) & 0xF000)) w.Straddles = true;
        if ((op & 0x0F) == mode) {
            w.Lines++;
            w.LastByte = static_cast<uint16_t>(address + size);
        } else {
            w.TextLines++;
        }
        address = static_cast<uint16_t>(address + size);
    }
    return w;
}

class GraphicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
        RunTestFrames(60);
    }
    uint8_t OpenScreen(uint8_t mode, bool window) {
        PutBytes(0x3200, "S:\x9b");
        CallCio(6, 12); // CLOSE
        return CallCio(6, Open, 0x3200, 0, window ? 12 + 16 : 12, mode).Y;
    }
    void At(int row, int column) {
        Ram.MainMemory[0x54] = static_cast<uint8_t>(row);
        Ram.MainMemory[0x55] = static_cast<uint8_t>(column & 0xFF);
        Ram.MainMemory[0x56] = static_cast<uint8_t>(column >> 8);
    }
};

} // namespace

TEST_F(GraphicsTest, EveryModeGetsADisplayListAndMemoryUnderRamtop) {
    struct Case {
        uint8_t mode, antic;
        int bytes, rows, windowRows;
    };
    const Case cases[] = {{1, 6, 20, 24, 20},    {2, 7, 20, 12, 10},    {3, 8, 10, 24, 20},
                          {4, 9, 10, 48, 40},    {5, 10, 20, 48, 40},   {6, 11, 20, 96, 80},
                          {7, 13, 40, 96, 80},   {8, 15, 40, 192, 160}, {9, 15, 40, 192, 0},
                          {12, 4, 40, 24, 20},   {13, 5, 40, 12, 10},   {14, 12, 20, 192, 160},
                          {15, 14, 40, 192, 160}};
    for (const Case &c : cases) {
        for (bool window : {false, true}) {
            if (window && !c.windowRows) continue;
            SCOPED_TRACE(testing::Message() << "GRAPHICS " << int(c.mode) << (window ? " with window" : ""));
            ASSERT_EQ(OpenScreen(c.mode, window), 1);
            ListWalk w = Walk(c.antic, c.bytes);
            EXPECT_EQ(w.Lines, window ? c.windowRows : c.rows);
            EXPECT_EQ(w.TextLines, window ? 4 : 0);
            EXPECT_FALSE(w.Straddles);
            EXPECT_TRUE(w.Jumps);
            EXPECT_LE(w.LastByte, window ? PeekWord(0x0294) : Peek(0x6A) << 8); // below the window or RAMTOP
            uint16_t list = PeekWord(0x0230);
            EXPECT_EQ(list >> 10, (list + 219) >> 10) << "the list must not cross 1 KB";
            EXPECT_EQ(PeekWord(0x02E5), list - 1); // MEMTOP
            EXPECT_EQ(Peek(0x57), c.mode);         // DINDEX
        }
    }
}

TEST_F(GraphicsTest, PlotAndLocateInAFourColourMode) {
    ASSERT_EQ(OpenScreen(7, true), 1);
    At(3, 5);
    Ram.MainMemory[ScratchBuffer] = 2;
    EXPECT_EQ(CallCio(6, PutBytes_, ScratchBuffer, 1).Y, 1);
    uint16_t byte = static_cast<uint16_t>(PeekWord(0x58) + 3 * 40 + 1); // four pixels per byte
    EXPECT_EQ(Peek(byte), 0x20);
    EXPECT_EQ(Peek(0x55), 6); // the cursor moved on
    At(3, 5);
    OsResult r = CallCio(6, GetBytes, 0, 0);
    EXPECT_EQ(r.Y, 1);
    EXPECT_EQ(r.A, 2);
    At(80, 0); // below the last row with a window
    EXPECT_EQ(CallCio(6, PutBytes_, ScratchBuffer, 1).Y, 141);
}

// A row's place is kept from one pixel to the next; a new mode with other bytes per row must not
// reuse it.
TEST_F(GraphicsTest, TheSameRowInTheNextModeLandsAtThatModesRow) {
    for (uint8_t mode : {8, 3, 7}) {
        ASSERT_EQ(OpenScreen(mode, false), 1) << int(mode);
        At(5, 1);
        Ram.MainMemory[ScratchBuffer] = 1;
        ASSERT_EQ(CallCio(6, PutBytes_, ScratchBuffer, 1).Y, 1) << int(mode);
        int bytesPerRow = mode == 3 ? 10 : 40;
        uint8_t expected = mode == 8 ? 0x40 : 0x10; // column 1 of 8 or of 4 pixels per byte
        EXPECT_EQ(Peek(static_cast<uint16_t>(PeekWord(0x58) + 5 * bytesPerRow)), expected) << int(mode);
    }
}

TEST_F(GraphicsTest, DrawtoSetsTheLineOfPixels) {
    ASSERT_EQ(OpenScreen(8, false), 1);
    At(0, 300);
    Ram.MainMemory[ScratchBuffer] = 1;
    CallCio(6, PutBytes_, ScratchBuffer, 1); // PLOT 300,0
    At(5, 310);
    Ram.MainMemory[0x02FB] = 1; // ATACHR: the colour
    PutBytes(0x3200, "S:\x9b");
    EXPECT_EQ(CallCio(6, Draw, 0x3200, 0, 12, 0).Y, 1);
    int set = 0;
    for (int i = 0; i < 192 * 40; i++)
        set += static_cast<int>(std::bitset<8>(Peek(static_cast<uint16_t>(PeekWord(0x58) + i))).count());
    EXPECT_EQ(set, 11); // the first point and ten steps
    uint16_t end = static_cast<uint16_t>(PeekWord(0x58) + 5 * 40 + 310 / 8);
    EXPECT_EQ(Peek(end) & (0x80 >> (310 % 8)), 0x80 >> (310 % 8));
    EXPECT_EQ(Peek(0x5A), 5); // OLDROW
    EXPECT_EQ(PeekWord(0x5B), 310);
}

TEST_F(GraphicsTest, TheEditorWritesIntoTheTextWindow) {
    ASSERT_EQ(OpenScreen(3, true), 1);
    uint16_t graphics = PeekWord(0x58);
    PrintToScreen("HI");
    uint16_t window = PeekWord(0x0294);
    EXPECT_EQ(Peek(window + 2), 0x28);   // 'H' at the window's left margin
    EXPECT_EQ(PeekWord(0x58), graphics); // S: keeps its own screen and cursor
    EXPECT_EQ(Peek(graphics), 0);
    EXPECT_EQ(Peek(0x57), 3);
}

TEST_F(GraphicsTest, TheEditorGoesBackToGraphicsZeroFromAFullScreenMode) {
    ASSERT_EQ(OpenScreen(5, false), 1);
    PrintToScreen("OK");
    EXPECT_EQ(Peek(0x57), 0);
    EXPECT_EQ(ScreenRow(0).substr(2, 2), "OK");
}

TEST_F(GraphicsTest, NoRoomAboveApplicationMemory) {
    Ram.MainMemory[0x0E] = 0x00;
    Ram.MainMemory[0x0F] = 0xA0; // APPMHI at the top of RAM
    EXPECT_EQ(OpenScreen(8, false), 147);
    EXPECT_EQ(Peek(0x57), 0); // GRAPHICS 0 again
}

TEST_F(GraphicsTest, FillPaintsRightwardsUpToTheBoundary) {
    ASSERT_EQ(OpenScreen(7, false), 1);
    PutBytes(0x3200, "S:\x9b");
    auto pixel = [](int row, int column) {
        uint8_t byte = Peek(static_cast<uint16_t>(PeekWord(0x58) + row * 40 + column / 4));
        return byte >> ((3 - column % 4) * 2) & 3;
    };
    // the right boundary: a line at column 30, rows 0-10
    At(0, 30);
    Ram.MainMemory[ScratchBuffer] = 1;
    CallCio(6, PutBytes_, ScratchBuffer, 1);
    At(10, 30);
    Ram.MainMemory[0x02FB] = 1;
    CallCio(6, Draw, 0x3200, 0, 12, 0);
    // the left edge from (10, 10) up to (0, 10), filling with colour 2
    At(10, 10);
    Ram.MainMemory[ScratchBuffer] = 3;
    CallCio(6, PutBytes_, ScratchBuffer, 1);
    At(0, 10);
    Ram.MainMemory[0x02FB] = 3;
    Ram.MainMemory[0x02FD] = 2; // FILDAT
    EXPECT_EQ(CallCio(6, 0x12, 0x3200, 0, 12, 0).Y, 1);
    for (int row : {0, 5, 9}) {
        EXPECT_EQ(pixel(row, 10), 3) << row;
        for (int column = 11; column < 30; column++)
            EXPECT_EQ(pixel(row, column), 2) << row << "," << column;
        EXPECT_EQ(pixel(row, 30), 1) << row;
        EXPECT_EQ(pixel(row, 31), 0) << row;
    }
    EXPECT_EQ(pixel(11, 12), 0); // below the filled rows
}

// FILL's count of a GRAPHICS 8 row (320 pixels) must not spill into $03F8, where the XL keeps
// whether BASIC is switched off after RESET.
TEST_F(GraphicsTest, FillLeavesTheBasicFlagAlone) {
    ASSERT_EQ(OpenScreen(8, false), 1);
    PutBytes(0x3200, "S:\x9b");
    Ram.MainMemory[ScratchBuffer] = 1;
    At(1, 50); // the boundary, 39 pixels right of the line
    CallCio(6, PutBytes_, ScratchBuffer, 1);
    At(0, 10);
    CallCio(6, PutBytes_, ScratchBuffer, 1);
    Ram.MainMemory[0x03F8] = 0;
    At(1, 10);
    Ram.MainMemory[0x02FB] = 1;
    Ram.MainMemory[0x02FD] = 1;
    ASSERT_EQ(CallCio(6, 0x12, 0x3200, 0, 12, 0).Y, 1);
    EXPECT_EQ(Peek(static_cast<uint16_t>(PeekWord(0x58) + 40 + 5)), 0xFF); // columns 40-47, filled
    EXPECT_EQ(Peek(0x03F8), 0);
}

// BASIC's XIO 18,#6,0,0,"S:" writes its zeros into the channel's AUX bytes; the channel stays open for
// writing, so the PLOT that follows still draws.
TEST_F(GraphicsTest, ASpecialCommandLeavesTheChannelOpenAsItWas) {
    ASSERT_EQ(OpenScreen(7, false), 1);
    PutBytes(0x3200, "S:\x9b");
    At(0, 0);
    Ram.MainMemory[0x02FB] = 1;
    for (uint8_t command : {Draw, static_cast<uint8_t>(0x12)}) {
        At(5, 0);
        ASSERT_EQ(CallCio(6, command, 0x3200, 0, 0, 0).Y, 1) << int(command);
        EXPECT_EQ(Peek(0x034A + 0x60), 12) << "AUX1 as opened";
        At(7, 3);
        Ram.MainMemory[ScratchBuffer] = 2;
        EXPECT_EQ(CallCio(6, PutBytes_, ScratchBuffer, 1).Y, 1) << int(command);
        EXPECT_EQ(Peek(static_cast<uint16_t>(PeekWord(0x58) + 7 * 40)) & 3, 2) << int(command); // column 3
    }
}
