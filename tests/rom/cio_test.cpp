// CIO and its handlers on a running machine with our OS: errors, the screen editor, scrolling, K:.
#include <gtest/gtest.h>

#include "platform/headless/headless_input.h"
#include "platform/keys.h"
#include "rom_machine.h"
#include "support/machine_fixture.h"

namespace {

// These are the command bytes the tests hand to CallCio and StartCioCall. PutBytes_ carries the
// underscore because PutBytes is already the helper that writes a string into RAM.
constexpr uint8_t Open = 3, GetRecord = 5, GetBytes = 7, PutRecord = 9, PutBytes_ = 11, Close = 12;

// Row text from the left margin, trailing blanks removed.
std::string Row(int row) {
    // Columns 0 and 1 lie left of the margin, so text starts at column 2.
    std::string text = ScreenRow(row).substr(2);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Each test gets a freshly powered machine, but the cases looped over inside one test share it, so
// they must clean up after themselves.
class CioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
        RunTestFrames(60);
    }
    // The name goes to 0x3200 with the end-of-line byte 0x9B that ends a device name. The IOCB
    // stays open afterwards; callers check Y in the result, where 1 means success.
    OsResult OpenDevice(int iocb, const std::string &name, uint8_t aux1, uint8_t aux2 = 0) {
        PutBytes(0x3200, name + "\x9b");
        return CallCio(iocb, Open, 0x3200, 0, aux1, aux2);
    }
};

} // namespace

TEST_F(CioTest, ErrorsComeBackInYAndIcsta) {
    struct Case {
        const char *what;
        int iocb;
        uint8_t command;
        const char *device;
        uint8_t aux1, aux2, status;
    };
    const Case cases[] = {
        {"IOCB 0 is open already", 0, Open, "E:", 12, 0, 129},
        {"no such device", 2, Open, "Q:", 4, 0, 130},
        {"P: opens for printing", 2, Open, "P:", 8, 0, 1},
        {"nothing answers on C:", 2, Open, "C1:", 4, 0, 138},
        {"S: opens GRAPHICS 0", 2, Open, "S:", 12, 0, 1},
        {"IOCB 3 is not open", 3, GetBytes, "", 0, 0, 133},
        {"a command below OPEN", 1, 2, "", 0, 0, 132},
    };
    for (const Case &c : cases) {
        PutBytes(0x3200, std::string(c.device) + "\x9b");
        OsResult r = CallCio(c.iocb, c.command, 0x3200, 0, c.aux1, c.aux2);
        ASSERT_TRUE(r.Returned) << c.what;
        EXPECT_EQ(r.Y, c.status) << c.what;
        // IOCBs are 16 bytes apart, so the status byte of IOCB 2 is at 0x0343 + 32 = 0x0363.
        EXPECT_EQ(Peek(0x0343 + c.iocb * 16), c.status) << c.what;
        EXPECT_EQ((r.P & 0x80) != 0, c.status >= 128) << c.what; // N flag
        // Several cases open IOCB 2. Without this close the next open would come back with 129,
        // already open, instead of its own status. Where the IOCB was never opened the result
        // doesn't matter.
        CallCio(2, Close);
    }
    EXPECT_EQ(CallOs(0xE456, 0, 0x85).Y, 134); // not a multiple of 16
}

// The first aux byte sets the direction: K: opened with 4 can only be read, so a put gives 135,
// and E: opened with 8 can only be written, so a get gives 131.
TEST_F(CioTest, ReadOnlyAndWriteOnlyIocbs) {
    ASSERT_EQ(OpenDevice(1, "K:", 4).Y, 1);
    EXPECT_EQ(CallCio(1, PutBytes_, ScratchBuffer, 1).Y, 135);
    ASSERT_EQ(OpenDevice(2, "E:", 8).Y, 1);
    EXPECT_EQ(CallCio(2, GetBytes, ScratchBuffer, 1).Y, 131);
    EXPECT_EQ(CallCio(2, Close).Y, 1);
    EXPECT_EQ(Peek(0x0340 + 32), 0xFF); // ICHID free again
}

TEST_F(CioTest, ScreenEditorControlCharacters) {
    struct Case {
        const char *what;
        std::string input;
        const char *row0, *row1;
        int column;
    };
    // Columns count from the screen edge, so five letters from column 2 leave the cursor at 7. In
    // the tab case A is at 2, the tab stop at 8 takes B, and the cursor ends at 9. Some strings
    // are split because a hex escape would otherwise swallow following letters such as B or C as
    // further digits.
    const Case cases[] = {
        {"plain text", "HELLO", "HELLO", "", 7},
        {"lower case and digits", "abc 123", "abc 123", "", 9},
        {"backspace", "ABC\x7e", "AB", "", 4},
        {"cursor left twice, delete character", "ABC\x1e\x1e\xfe", "AC", "", 3},
        {"cursor left twice, insert character", "ABC\x1e\x1e\xff", "A BC", "", 3},
        {"tab",
         "A\x7f"
         "B",
         "A     B", "", 9},
        {"end of line",
         "AB\x9b"
         "CD",
         "AB", "CD", 4},
        {"cursor down, then up and overwrite",
         "AB\x1d"
         "C\x1c"
         "D",
         "AB D", "  C", 6},
        {"delete line",
         "AB\x9b"
         "CD\x1c\x9c",
         "CD", "", 2},
        {"insert line",
         "AB\x9d"
         "X",
         "X", "AB", 3},
        {"clear screen",
         "AB\x9b"
         "CD\x7d"
         "E",
         "E", "", 3},
    };
    for (const Case &c : cases) {
        // The leading 0x7D clears the screen and homes the cursor, so nothing from the previous
        // case remains.
        PrintToScreen("\x7d" + c.input);
        EXPECT_EQ(Row(0), c.row0) << c.what;
        EXPECT_EQ(Row(1), c.row1) << c.what;
        EXPECT_EQ(Peek(0x55), c.column) << c.what;
    }
}

TEST_F(CioTest, EscapeShowsTheNextControlCharacter) {
    PrintToScreen("\x7d"
                  "\x1b\x1c");
    // The word at 0x58 points to screen memory and + 2 skips the margin. Screen codes differ from
    // ATASCII: control codes 0x00-0x1F are stored 0x40 higher, so 0x1C becomes 0x5C.
    EXPECT_EQ(Peek(PeekWord(0x58) + 2), 0x5C); // the up-arrow glyph, not a cursor move
    EXPECT_EQ(Peek(0x54), 0);
    EXPECT_EQ(Peek(0x55), 3);
}

TEST_F(CioTest, CursorIsTheInverseOfTheCellUnderIt) {
    PrintToScreen("\x7d"
                  "AB\x1e");
    // A is at column 2 and B at 3; the cursor-left code puts the cursor back on B. ATASCII 'B',
    // 0x42, is stored as screen code 0x22.
    uint16_t cell = static_cast<uint16_t>(PeekWord(0x58) + 3);
    EXPECT_EQ(Peek(cell), 0x22 | 0x80); // 'B' inverted
    PrintToScreen("\x1f");
    EXPECT_EQ(Peek(cell), 0x22);
}

TEST_F(CioTest, TheScreenScrollsUpAtTheBottom) {
    PrintToScreen("\x7d");
    for (int i = 0; i < 30; i++) {
        std::string line = "LINE " + std::to_string(i) + "\x9b";
        ASSERT_EQ(PrintToScreen(line).Y, 1);
    }
    EXPECT_EQ(Row(0), "LINE 7");
    EXPECT_EQ(Row(22), "LINE 29");
    EXPECT_EQ(Row(23), "");
    EXPECT_EQ(Peek(0x54), 23);
}

TEST_F(CioTest, PutRecordAddsTheMissingEndOfLine) {
    PrintToScreen("\x7d");
    PutBytes(ScratchBuffer, "ONE");
    // The length of 3 covers just the letters, so the move to the next row must come from CIO
    // itself.
    OsResult r = CallCio(0, PutRecord, ScratchBuffer, 3);
    EXPECT_EQ(r.Y, 1);
    EXPECT_EQ(Row(0), "ONE");
    EXPECT_EQ(Peek(0x54), 1); // on the next row
}

TEST_F(CioTest, GetRecordReturnsTheTypedLine) {
    PrintToScreen("\x7d");
    // The call is only started here, so the keys can be tapped while the editor waits for them;
    // FinishOsCall then runs it to its end.
    StartCioCall(0, GetRecord, 0x3400, 40);
    TapKey('H');
    TapKey('I');
    TapKey(VK_RETURN);
    OsResult r = FinishOsCall();
    ASSERT_TRUE(r.Returned);
    EXPECT_EQ(r.Y, 1);
    EXPECT_EQ(PeekWord(0x0348), 3); // H, I, EOL
    EXPECT_EQ(Peek(0x3400), 'H');
    EXPECT_EQ(Peek(0x3401), 'I');
    EXPECT_EQ(Peek(0x3402), 0x9B);
    EXPECT_EQ(Row(0), "HI"); // echoed by the editor
    EXPECT_EQ(Peek(0x54), 1);
}

TEST_F(CioTest, GetRecordLongerThanTheBufferIsTruncated) {
    PrintToScreen("\x7d"
                  "ABCDEF");
    // The text is already on the screen, so RETURN alone submits it. CallCio blocks until the read
    // ends, hence the key is held down around it.
    HeadlessKey(VK_RETURN, true);
    OsResult r = CallCio(0, GetRecord, 0x3400, 4);
    HeadlessKey(VK_RETURN, false);
    EXPECT_EQ(r.Y, 137);
    // All four bytes are text, A to D; the end of line did not fit.
    EXPECT_EQ(PeekWord(0x0348), 4);
    EXPECT_EQ(Peek(0x3403), 'D');
}

TEST_F(CioTest, KeyboardHandlerTranslatesKeys) {
    ASSERT_EQ(OpenDevice(1, "K:", 4).Y, 1);
    struct Case {
        const char *what;
        uint8_t key;
        bool shift, ctrl;
        uint8_t atascii, status;
    };
    const Case cases[] = {
        {"letter with caps lock on", 'A', false, false, 'A', 1},
        {"digit", '7', false, false, '7', 1},
        {"shifted digit", '1', true, false, '!', 1},
        {"control letter", 'A', false, true, 0x01, 1},
        {"return", VK_RETURN, false, false, 0x9B, 1},
        {"backspace", VK_BACK, false, false, 0x7E, 1},
        {"shifted equals is plus", VK_OEM_PLUS, true, false, '+', 1},
        {"break", VK_ESCAPE, true, false, 0, 128},
    };
    for (const Case &c : cases) {
        if (c.shift) HeadlessKey(VK_SHIFT, true);
        if (c.ctrl) HeadlessKey(VK_CONTROL, true);
        HeadlessKey(c.key, true);
        // With a length of 0 CIO passes a single byte in A and uses no buffer.
        OsResult r = CallCio(1, GetBytes, 0, 0);
        HeadlessKey(c.key, false);
        HeadlessKey(VK_SHIFT, false);
        HeadlessKey(VK_CONTROL, false);
        // Lets the machine see the release before the next key goes down.
        RunTestFrames(5);
        ASSERT_TRUE(r.Returned) << c.what;
        EXPECT_EQ(r.Y, c.status) << c.what;
        if (c.status == 1) {
            EXPECT_EQ(r.A, c.atascii) << c.what;
        }
    }
}

TEST_F(CioTest, CapsKeyTogglesTheLock) {
    ASSERT_EQ(OpenDevice(1, "K:", 4).Y, 1);
    HeadlessKey(VK_CAPITAL, true);
    RunTestFrames(3);
    HeadlessKey(VK_CAPITAL, false);
    RunTestFrames(3);
    HeadlessKey('Q', true);
    OsResult r = CallCio(1, GetBytes, 0, 0);
    HeadlessKey('Q', false);
    // Caps lock is on after power-up, so one press turns it off and Q reads as lower case.
    EXPECT_EQ(r.A, 'q');
    EXPECT_EQ(Peek(0x02BE), 0); // SHFLOK
}

TEST_F(CioTest, ALineTypedOverTwoRowsComesBackWhole) {
    for (bool atTheBottom : {false, true}) {
        // 23 line ends put the cursor on row 23, so the wrap to a second row has to scroll the
        // screen.
        PrintToScreen(atTheBottom ? std::string("\x7d") + std::string(23, '\x9b') : std::string("\x7d"));
        StartCioCall(0, GetRecord, 0x3400, 120);
        std::string typed;
        // A row holds 38 characters between the margins, so 45 fill one row and 7 cells of the
        // next.
        for (int i = 0; i < 45; i++) {
            char key = static_cast<char>('A' + i % 26);
            TapKey(static_cast<uint8_t>(key));
            typed += key;
        }
        TapKey(VK_RETURN);
        OsResult r = FinishOsCall();
        ASSERT_TRUE(r.Returned);
        EXPECT_EQ(r.Y, 1);
        ASSERT_EQ(PeekWord(0x0348), 46) << atTheBottom;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(Ram.MainMemory + 0x3400), 45), typed)
            << atTheBottom;
        EXPECT_EQ(Peek(0x3400 + 45), 0x9B);
    }
}

// RETURN on any row of a logical line hands back the whole line, wherever the rows went since it was
// written: two rows printed at the top, the same scrolled up from the bottom, and a one-row line under
// another, which stays alone.
TEST_F(CioTest, ReturnOnAnyRowOfALogicalLineGivesItWhole) {
    // This is 61 characters: 38 on the first row and 23 on the second.
    const std::string wide = "PRINT \"" + std::string(30, 'A') + std::string(23, 'B') + "\"";
    struct Case {
        std::string before;
        int ups;
        std::string line;
    } const cases[] = {
        {wide + "\x9b", 1, wide},
        {wide + "\x9b", 2, wide},
        {std::string(22, '\x9b') + wide + "\x9b", 1, wide},
        {std::string(22, '\x9b') + wide + "\x9b", 2, wide},
        {"FIRST\x9bSECOND\x9b", 1, "SECOND"},
        {wide + "\x9b" + "NEXT\x9b", 1, "NEXT"},
    };
    for (const Case &c : cases) {
        PrintToScreen("\x7d" + c.before);
        // The read starts before the cursor moves, because the editor handles the arrow keys while
        // it collects the line. After a wide line one step up lands on its second row, two on its
        // first.
        StartCioCall(0, GetRecord, 0x3400, 120);
        for (int i = 0; i < c.ups; i++)
            TapKey(VK_UP);
        TapKey(VK_RETURN);
        OsResult r = FinishOsCall();
        ASSERT_TRUE(r.Returned);
        EXPECT_EQ(r.Y, 1);
        // The string is as long as the count CIO reports, so the comparison checks the length and
        // the end of line too.
        std::string got(reinterpret_cast<const char *>(Ram.MainMemory + 0x3400), PeekWord(0x0348));
        EXPECT_EQ(got, c.line + "\x9b") << c.ups << " up from " << c.before.size();
    }
}
