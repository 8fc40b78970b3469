// Our BASIC on the 800XL, driven as its users drive it: lines typed on the keyboard, the screen read
// back from memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "input/typing.h"
#include "memory/registers.h"
#include "rom_machine.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/file_devices.h"
#include "support/machine_fixture.h"

namespace {

// `text` typed (\n is RETURN), then `extraFrames` to run; the screen after it.
std::string TypeMore(const std::string &text, int extraFrames = 150) {
    StartTyping(text);
    // The time allowed grows with the text: 8 frames a character and `extraFrames` on top, so
    // "PRINT 6*7\n", 10 characters, runs for 80 + 150 = 230 frames.
    RunTestFrames(static_cast<int>(text.size()) * 8 + extraFrames);
    // Keys still waiting here mean the budget was too short. The check does not stop the test, so
    // the screen is still returned and can be printed by the caller.
    EXPECT_FALSE(TypingActive());
    return ScreenText();
}

// A fresh 800XL, READY in BASIC.
void PowerUpInBasic() {
    EXPECT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800XL));
    // These 60 frames give the machine time to reach READY before the first key is typed.
    RunTestFrames(60);
}

// The same, then `text` typed.
std::string TypeInBasic(const std::string &text, int extraFrames = 150) {
    // Each call powers up anew, so no program, variable or open channel is carried over. To go on
    // in the same session, use TypeMore, as the tests do that LOAD a program and then RUN it.
    PowerUpInBasic();
    return TypeMore(text, extraFrames);
}

// The screen's rows without the margin and the trailing blanks.
std::vector<std::string> Rows(const std::string &screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    std::string row;
    while (std::getline(in, row)) {
        size_t first = row.find_first_not_of(' ');
        size_t last = row.find_last_not_of(' ');
        // A row of blanks, for which both searches return npos, stays in the list as "". Dropping
        // it would make rows neighbours that are apart on the screen, and some tests expect ""
        // between two texts.
        rows.push_back(first == std::string::npos ? "" : row.substr(first, last - first + 1));
    }
    return rows;
}

// True when `lines` follow each other somewhere on the screen.
bool ShowsLines(const std::string &screen, const std::vector<std::string> &lines) {
    // Whole trimmed rows are compared, not parts of them: "42" does not match the row "PRINT 42".
    // An empty `lines` matches at once, so a case has to name at least one row to check anything.
    std::vector<std::string> rows = Rows(screen);
    // The sum on the left avoids `rows.size() - lines.size()`, which is unsigned and would wrap to
    // a huge count when more lines are wanted than there are rows.
    for (size_t start = 0; start + lines.size() <= rows.size(); start++) {
        if (std::equal(lines.begin(), lines.end(), rows.begin() + static_cast<long>(start))) return true;
    }
    return false;
}

// One program or direct command with its expected output. The name is used in the failure message;
// the text is typed as it stands, so each line of it needs its \n.
struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> shown; // consecutive screen rows after the text ran
};

// Each case starts on a fresh machine, so two cases may DIM the same name or reuse line numbers. A
// failed case does not stop the ones after it, and `extraFrames` applies to the whole list, so it
// must suit the slowest case.
void RunCases(const std::vector<Case> &cases, int extraFrames = 150) {
    for (const Case &c : cases) {
        std::string screen = TypeInBasic(c.text, extraFrames);
        EXPECT_TRUE(ShowsLines(screen, c.shown)) << c.name << "\n" << screen;
    }
}

TEST(Basic, FreshMachineIsReadyAndComputes) {
    std::string screen = TypeInBasic("PRINT 6*7\n");
    // The echo of the typed line is part of the expected rows, which ties the 42 to this command
    // and shows that READY stood above it and came back below.
    EXPECT_TRUE(ShowsLines(screen, {"READY", "PRINT 6*7", "42", "READY"})) << screen;
}

// Results that are not exact are scaled and cut with INT, so the last digits of an approximation
// don't matter: ATN(.5)*1E7+.5 becomes 4636476. INT rounds down, also below zero, which is why
// COS(3.1416)*1E4, just above -10000, gives -10000. Unary minus binds before ^, so -2^2 is 4, and
// 2^3^2 is (2^3)^2 = 64. The 100 minus signs cancel out to 1 and still fit the operator stack; the
// error test types 110 to overflow it.
TEST(Basic, NumbersPrintInTheMachinesFormat) {
    RunCases({
        {"fractions", "?1/4;\" \";.75;\" \";1/3\n", {"0.25 0.75 0.3333333333"}},
        {"exponents", "?1E10;\" \";1E-3;\" \";-2.5E-5\n", {"1E+10 0.001 -2.5E-05"}},
        {"big and small fixed", "?9999999999;\" \";0.0123\n", {"9999999999 0.0123"}},
        {"precedence", "?2+3*4;\" \";(2+3)*4;\" \";2^10;\" \";-2^2\n", {"14 20 1024 4"}},
        {"whole parts", "?INT(-1.5);\" \";INT(2.7);\" \";ABS(-3);\" \";SGN(-2)\n", {"-2 2 3 -1"}},
        {"logic", "?7>3;2=3;NOT 0;1 AND 0;0 OR 2;3<>3\n", {"101010"}},
        {"operators of one level go left to right",
         "?1-2-3;\" \";2^3^2;\" \";100/10/2;\" \";-3-2;\" \";8-2*3+1\n",
         {"-4 64 5 -5 3"}},
        {"NOT takes the comparison, AND binds before OR",
         "?NOT 1=2;NOT 0 AND 0;1 OR 0 AND 0;1<2=1;1+2>2\n",
         {"10111"}},
        {"roots", "?SQR(16);\" \";SQR(2)\n", {"4 1.41421356"}},
        {"sine and cosine",
         "?SIN(0);\" \";INT(SIN(1)*1E6);\" \";INT(COS(3.1416)*1E4)\n",
         {"0 841470 -10000"}},
        {"degrees", "DEG:?INT(SIN(30)*1E3+.5);\" \";INT(COS(180)+.5)\n", {"500 -1"}},
        {"arctangent", "?ATN(1);\" \";4*ATN(1);\" \";ATN(-1)\n", {"0.7853981634 3.14159265 -0.7853981634"}},
        {"arctangent on each side of its turning points",
         "?INT(ATN(.3)*1E7+.5);\" \";INT(ATN(.5)*1E7+.5);\" \";INT(ATN(2)*1E7+.5);\" "
         "\";INT(ATN(-1E50)*1E7+.5)\n",
         {"2914568 4636476 11071487 -15707963"}},
        {"arctangent in degrees",
         "DEG:?ATN(1);\" \";ATN(-1E10);\" \";INT(ATN(.5)*1E6+.5):RAD:?ATN(1)\n",
         {"45 -90 26565051", "0.7853981634"}},
        {"negative powers", "?2^-1;\" \";10^-2\n", {"0.5 0.01"}},
        {"comma columns", "?1,2;\"X\"\n", {"1         2X"}},
        {"a long run of unary operators", "?" + std::string(100, '-') + "1\n", {"1", "READY"}},
        {"negative zero step", "?-0;\" \";-(2-3)\n", {"0 1"}},
    });
}

// A string is cut to its DIM: "TOOLONG" in B$(5) becomes "TOOLO". Assigning from LEN+1 on joins,
// so A$(6)=" WORLD" after "HELLO" gives 11 characters. Assigning to a closed range replaces just
// that range: A$(2,3)="XYZ" takes X and Y and leaves DEF in place.
TEST(Basic, StringsCopyCutCompareAndConvert) {
    RunCases({
        {"assign and truncate",
         "DIM A$(20),B$(5):A$=\"HELLO\":B$=\"TOOLONG\"\n?A$;LEN(A$);B$;LEN(B$)\n",
         {"HELLO5TOOLO5"}},
        {"substrings and joining",
         "DIM A$(20):A$=\"HELLO\":A$(6)=\" WORLD\"\n?A$;\"/\";A$(2,4);\"/\";A$(7)\n",
         {"HELLO WORLD/ELL/WORLD"}},
        {"join with LEN", "DIM A$(9):A$=\"AB\":A$(LEN(A$)+1)=\"CD\":?A$\n", {"ABCD"}},
        {"middle part keeps the length", "DIM A$(9):A$=\"ABCDEF\":A$(2,3)=\"XYZ\":?A$\n", {"AXYDEF"}},
        {"comparisons", "?\"ABC\"<\"ABD\";\"AB\"<\"ABC\";\"B\">\"ABC\";\"A\"=\"B\"\n", {"1110"}},
        {"conversions", "?ASC(\"A\");CHR$(66);STR$(12.5);VAL(\"3E2\")+1\n", {"65B12.5301"}},
    });
}

// Subscripts run from 0 up to and including the DIM, so B(5) has six elements and B(3)+B(5) is 30
// + 50 = 80. C(0,0) is not assigned and is expected to read 0.
TEST(Basic, ArraysHoldTheirElements) {
    RunCases({
        {"one dimension", "DIM B(5):FOR I=0 TO 5:B(I)=I*10:NEXT I\n?B(3)+B(5);\" \";B(0)\n", {"80 0"}},
        {"two dimensions", "DIM C(2,3):C(1,2)=7:C(2,3)=9\n?C(1,2);C(2,3);C(0,0)\n", {"790"}},
    });
}

// Whole numbers below 10000 are converted by our own path, the rest by the OS: both sides of each
// boundary, and the rounding of fractions.
TEST(Basic, NumbersBecomeIntegersOnBothPaths) {
    // The subscripts 98 to 101 cross from two digits to three, and 999 and 1000 from three to
    // four. GOTO 1500 stays below 10000 while GOTO 10000 needs the other path. A fraction of a
    // half goes up: 99.5 is stored as 100 and 1.5 as 2, but 2.49 as 2.
    RunCases({
        {"subscripts",
         "DIM A(1000):FOR I=98 TO 101:A(I)=I:NEXT I:A(999)=1:A(1000)=2\n?A(99);\" \";A(100);\" \";A(999);\" "
         "\";A(1000)\n",
         {"99 100 1 2"}},
        {"fractions round",
         "POKE 1536,99.5:POKE 1537,1.5:POKE 1538,2.49:?PEEK(1536);\" \";PEEK(1537);\" \";PEEK(1538)\n",
         {"100 2 2"}},
        {"line numbers",
         "10 GOTO 1500\n20 ?\"NO\"\n1500 GOTO 10000\n9999 ?\"NO\"\n10000 ?\"FAR\"\nRUN\n",
         {"FAR"}},
    });
}

// FOR tests its limit at NEXT, so FOR I=5 TO 1 still runs its body once. POP drops the GOSUB's
// entry, and the RETURN after it finds none and reports error 16. CONT goes on at the line after
// the STOP, skipping the rest of the stopped line. In the loop case X=1 adds a variable while the
// program is stopped, yet NEXT must still find its FOR: the second READ gives 6.
TEST(Basic, ControlStatementsRunInOrder) {
    RunCases(
        {
            {"FOR with a negative STEP", "FOR I=5 TO 1 STEP -2:?I;:NEXT I\n", {"531"}},
            {"a FOR body runs once", "FOR I=5 TO 1:?I;:NEXT I:?\n", {"5"}},
            {"nested loops", "FOR I=1 TO 2:FOR J=1 TO 3:?J;:NEXT J:NEXT I\n", {"123123"}},
            {"GOSUB and RETURN", "10 GOSUB 30:?\"B\";:END\n30 ?\"A\";:RETURN\nRUN\n", {"AB"}},
            {"ON GOTO and ON GOSUB",
             "10 ON 2 GOTO 20,30\n20 ?\"NO\"\n30 ON 1 GOSUB 50:?\"C\":END\n50 ?\"S\";:RETURN\nRUN\n",
             {"SC"}},
            {"ON out of range falls through", "10 ON 3 GOTO 20,30:?\"F\"\n20 END\nRUN\n", {"F"}},
            {"IF skips the rest of the line",
             "10 IF 0 THEN ?\"NO\":?\"NO\"\n20 IF 1 THEN ?\"YES\":GOTO 40\n30 ?\"NO\"\n40 IF 2>1 THEN 60\n50 "
             "?\"NO\"\n60 ?\"END\"\nRUN\n",
             {"YES", "END"}},
            {"POP leaves a subroutine",
             "10 GOSUB 20:?\"NO\"\n20 POP:?\"POPPED\"\n30 RETURN\nRUN\n",
             {"POPPED", "ERROR-  16 AT LINE 30"}},
            {"READ, DATA and RESTORE",
             "10 DIM A$(5):READ X,A$,Y:?X;A$;Y\n20 RESTORE 40:READ Z:?Z\n30 DATA 5,AB C,7\n40 DATA 9\nRUN\n",
             {"5AB C7", "9"}},
            {"STOP and CONT",
             "10 ?\"A\":STOP:?\"NO\"\n20 ?\"B\"\nRUN\nCONT\n",
             {"A", "STOPPED AT LINE 10", "READY", "CONT", "B"}},
            {"CONT inside a loop, after a new variable",
             "10 FOR I=1 TO 2:READ A:?A:STOP\n20 NEXT I\n30 DATA 5,6\nRUN\nX=1\nCONT\n",
             {"5", "STOPPED AT LINE 10", "READY", "X=1", "READY", "CONT", "6", "STOPPED AT LINE 10"}},
            {"END is quiet", "10 ?\"A\":END\n20 ?\"B\"\nRUN\n", {"A", "READY"}},
        },
        300);
}

TEST(Basic, InputReadsValuesAfterThePrompt) {
    // The answers are typed straight after RUN, at the same pace as the program lines, without
    // waiting for the prompts. The semicolon after "NAME" keeps the cursor on the row, so the
    // prompt's question mark and the typed BOB join it as NAME?BOB.
    std::string screen =
        TypeInBasic("10 DIM N$(10):?\"NAME\";:INPUT N$\n20 INPUT A,B:?N$;A+B\nRUN\nBOB\n3,4\n", 200);
    EXPECT_TRUE(ShowsLines(screen, {"RUN", "NAME?BOB", "?3,4", "BOB7"})) << screen;
}

// A program's error names its line, a direct command's does not. The substring case fails on the
// current length, as A$ holds 2 characters and the part starts at 3. In the syntax case the line
// is shown again behind the error number, and READY directly under LIST proves that it was not
// stored.
TEST(Basic, ErrorsReportTheirNumberAndLine) {
    RunCases({
        {"line not found", "10 GOTO 50\nRUN\n", {"ERROR-  12 AT LINE 10"}},
        {"NEXT without FOR", "10 NEXT I\nRUN\n", {"ERROR-  13 AT LINE 10"}},
        {"RETURN without GOSUB", "10 RETURN\nRUN\n", {"ERROR-  16 AT LINE 10"}},
        {"string not DIMed", "10 ?A$\nRUN\n", {"ERROR-  9 AT LINE 10"}},
        {"DIM twice", "10 DIM A(2),A(3)\nRUN\n", {"ERROR-  9 AT LINE 10"}},
        {"subscript beyond the DIM", "10 DIM A(3):A(4)=1\nRUN\n", {"ERROR-  9 AT LINE 10"}},
        {"substring beyond the string", "10 DIM A$(3):A$=\"AB\":?A$(3,5)\nRUN\n", {"ERROR-  5 AT LINE 10"}},
        {"value out of range", "10 POKE 1536,256\nRUN\n", {"ERROR-  3 AT LINE 10"}},
        {"division by zero", "10 ?1/0\nRUN\n", {"ERROR-  11 AT LINE 10"}},
        {"out of data", "10 READ X\nRUN\n", {"ERROR-  6 AT LINE 10"}},
        {"line number too big", "10 GOTO 40000\nRUN\n", {"ERROR-  7 AT LINE 10"}},
        {"bad input", "10 INPUT X\nRUN\nABC\n", {"ERROR-  8 AT LINE 10"}},
        {"bad VAL", "10 ?VAL(\"X\")\nRUN\n", {"ERROR-  18 AT LINE 10"}},
        {"direct command", "?1/0\n", {"?1/0", "ERROR-  11", "READY"}},
        {"more unary operators than the stack holds",
         "?" + std::string(110, '-') + "1\n",
         {"ERROR-  10", "READY"}},
        {"syntax error", "10 ?(\nLIST\n", {"ERROR-  10 ?(", "READY", "LIST", "READY"}},
    });
}

TEST(Basic, TrapCatchesOneErrorAndKeepsItsNumberAndLine) {
    std::string screen = TypeInBasic(
        "10 TRAP 100:GOTO 500\n100 ?PEEK(195);\" \";PEEK(186)+256*PEEK(187)\n110 GOTO 600\nRUN\n", 250);
    EXPECT_TRUE(ShowsLines(screen, {"RUN", "12 10", "ERROR-  12 AT LINE 110"})) << screen;
}

// The listing is rebuilt from the stored tokens, not from the typed text: abbreviations come back
// as full words and blanks are set around TO and THEN. The question mark is a statement of its own
// and stays as it is, with PRINT listed as PRINT. A lone dot is REM, and what follows it is kept
// as the remark.
TEST(Basic, ListSpellsOutAbbreviations) {
    std::string screen = TypeInBasic(
        "10 F.I=1TO2:GOS.50:N.I\n20 .REMARK\n50 ? I*2;:RET.\n60 IF I>1THEN PR.\"X\";:G.70\nLIST\n", 250);
    EXPECT_TRUE(ShowsLines(screen, {"LIST", "10 FOR I=1 TO 2:GOSUB 50:NEXT I", "20 REM REMARK",
                                    "50 ? I*2;:RETURN", "60 IF I>1 THEN PRINT \"X\";:GOTO 70", "READY"}))
        << screen;
}

TEST(Basic, NamesMayHoldUnderscores) {
    std::string screen = TypeInBasic("10 PMG_ADDR=256*4:?PMG_ADDR+1\nLIST\nRUN\n", 200);
    EXPECT_TRUE(ShowsLines(screen, {"LIST", "10 PMG_ADDR=256*4:? PMG_ADDR+1", "READY", "RUN", "1025"}))
        << screen;
}

TEST(Basic, LinesAreReplacedAndDeleted) {
    // Lines are typed out of order and 20 is typed twice: the list is sorted by number and the
    // later text of 20 wins. A number alone, as in the second 30, deletes that line.
    std::string screen = TypeInBasic("20 ?2\n10 ?1\n20 ?3\n30 ?4\n30\nLIST 10,20\n", 200);
    EXPECT_TRUE(ShowsLines(screen, {"LIST 10,20", "10 ? 1", "20 ? 3", "READY"})) << screen;
}

// The first number picks the voice, the second goes to its frequency register, and the last two
// share the control register as distortion * 16 + volume: 10 * 16 + 8 = 168 = 0xA8.
TEST(Basic, SoundWritesThePokeyVoice) {
    TypeInBasic("SOUND 1,100,10,8\n");
    EXPECT_EQ(ChipRegisters.Audf[1], 100);
    EXPECT_EQ(ChipRegisters.Audc[1], 0xA8);
    EXPECT_EQ(ChipRegisters.Audctl, 0);
}

TEST(Basic, GraphicsReadBackWithLocate) {
    // The graphics screen can't be read as text rows, so the program puts what LOCATE found at
    // 1536 and 1537, which are 0x600 and 0x601. The line covers columns 5 to 9 of row 5: column 7
    // lies on it, column 3 does not.
    TypeInBasic("GR.3:COLOR 2:PLOT 5,5:DRAWTO 9,5:LOCATE 7,5,C:LOCATE 3,5,D:POKE 1536,C:POKE 1537,D\n");
    EXPECT_EQ(Peek(0x600), 2); // on the line DRAWTO drew
    EXPECT_EQ(Peek(0x601), 0); // beside it
}

TEST(Basic, XioDrawsAndFillsOnTheScreen) {
    // The right edge and the bottom are drawn first, the cursor is set to the upper left corner,
    // and 765 holds the fill colour. XIO 18 then fills toward the drawn edge, so the point 5,5,
    // which no PLOT or DRAWTO touched, reads 1.
    TypeInBasic("10 GR.3:COLOR 1:PLOT 10,2:DRAWTO 10,10\n20 DRAWTO 1,10:POSITION 1,2:POKE 765,1\n"
                "30 XIO 18,#6,12,0,\"S:\":LOCATE 5,5,C\n40 STATUS #6,S:POKE 1536,C:POKE 1537,S\nRUN\n",
                300);
    EXPECT_EQ(Peek(0x600), 1); // inside the filled shape
    EXPECT_EQ(Peek(0x601), 1); // the channel's status
}

TEST(Basic, ChannelsReadTheKeyboard) {
    // The last A has no RETURN after it: GET takes a single key as soon as it is pressed, without
    // echoing it, and prints its code 65.
    std::string screen = TypeInBasic("OPEN #1,4,0,\"K:\":GET #1,K:CLOSE #1:?K\nA", 150);
    EXPECT_TRUE(ShowsLines(screen, {"OPEN #1,4,0,\"K:\":GET #1,K:CLOSE #1:?K", "65", "READY"})) << screen;
}

namespace fs = std::filesystem;

// H1: on a fresh folder holding copies of the test programs.
class BasicFiles : public ::testing::Test {
  protected:
    fs::path Folder;
    void SetUp() override {
        // The process number keeps test programs that run at the same time out of each other's
        // folders. Working on copies lets the tests SAVE and LIST here without touching the test
        // data.
        Folder = fs::path(::testing::TempDir()) / ("vantrel-basic-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        for (const char *name : {"TEXTSCRL.BAS", "TEXTSCRL.LIS", "YOUR.BAS"})
            fs::copy_file(fs::path(VANTREL_TESTDATA_DIR) / "basic" / name, Folder / name);
        FileDevices = FileDevicesState{};
        SetHostFolder(1, Folder.string());
    }
    void TearDown() override {
        fs::remove_all(Folder);
        FileDevices = FileDevicesState{};
    }
    // A fresh 800XL in BASIC; for D:, with a DOS 2 disk in D1 holding the test programs.
    void StartOn(const std::string &device) {
        // The disk goes in after power-up, so the machine is already at READY in BASIC when D:
        // gets its files. H: needs nothing more than the folder from SetUp.
        PowerUpInBasic();
        if (device != "D:") return;
        std::vector<uint8_t> disk = FormattedDosDisk(false);
        disk.resize(DiskImageSize810);
        InsertTestDisk(1, disk);
        for (const char *name : {"TEXTSCRL.BAS", "YOUR.BAS"}) {
            std::vector<uint8_t> bytes = File(name);
            ASSERT_EQ(ImportDosData(DiskImage[1].data(), Dos810, name, bytes.data(), bytes.size()),
                      DosImportResult::Done);
        }
    }
    // A file that is missing or can't be opened gives an empty vector, not an error, so a test
    // that compares two files should first check that one of them has content.
    std::vector<uint8_t> File(const char *name) {
        std::ifstream in(Folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The program lines of a SAVEd file: from STMTAB up to the direct line.
std::vector<uint8_t> ProgramLines(const std::vector<uint8_t> &file) {
    if (file.size() < 14) return {};
    size_t vntp = file[2] | file[3] << 8, stmtab = file[8] | file[9] << 8, stmcur = file[10] | file[11] << 8;
    size_t from = 14 + stmtab - vntp, to = 14 + stmcur - vntp;
    // A reversed range or one running past the end gives an empty result, like a file too short
    // for the header.
    if (from > to || to > file.size()) return {};
    return {file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(to)};
}

TEST_F(BasicFiles, SaveWritesTheTokenizedProgram) {
    TypeInBasic("10 PRINT \"HI\":A=1\nSAVE \"H:T.BAS\"\n", 200);
    // The whole file is compared, with the direct line that follows the program: it holds the SAVE
    // command itself. That is why ProgramLines cuts it off where files saved under different names
    // are compared.
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x01, 0x0A, 0x01, 0x20, 0x01, 0x2F, 0x01, // pointers
        0xC1, 0x00,                                                                         // names: A
        0x00, 0x00, 0,    0,    0,    0,    0,    0,                                        // A = 0
        0x0A, 0x00, 0x16, 0x0A, 0x20, 0x0F, 0x02, 'H',  'I',  0x14,                         // 10 PRINT "HI":
        0x16, 0x36, 0x80, 0x2D, 0x0E, 0x40, 0x01, 0x00, 0x00, 0x00, 0x00, 0x16,             // A=1
        0x00, 0x80, 0x0F, 0x0F, 0x19, 0x0F, 0x07, 'H',  ':',  'T',  '.',  'B',  'A',  'S',
        0x16, // SAVE "H:T.BAS"
    };
    EXPECT_EQ(File("T.BAS"), expected);
}

// Each program test runs through H1: and through the built-in D: on a DOS 2 disk in D1 holding the
// same files.
const char *const Devices[] = {"H:", "D:"};

TEST_F(BasicFiles, LoadedProgramRuns) {
    for (std::string device : Devices) {
        StartOn(device);
        TypeMore("LOAD \"" + device + "YOUR.BAS\"\n", 100);
        std::string screen = TypeMore("RUN\n", 100);
        EXPECT_TRUE(ShowsLines(screen, {"Enter your name: ?"})) << device << "\n" << screen;
        TypeMore("BOB\n", 30);
        // the program clears the screen as it ends: look while it counts
        bool counted = false;
        // Up to 200 looks, 10 frames apart, and the loop ends with the first that matches. A
        // single look at a fixed time could come too early or after the screen was cleared.
        for (int i = 0; i < 200 && !counted; i++) {
            RunTestFrames(10);
            counted = ShowsLines(ScreenText(), {"4 Hola BOB", "", "5 Hola BOB", "", "Ok? Never forget it!"});
        }
        EXPECT_TRUE(counted) << device << "\n" << ScreenText();
    }
}

TEST_F(BasicFiles, RunOfAFileLoadsItFirst) {
    for (std::string device : Devices) {
        StartOn(device);
        // With no extra frames the polling below starts as soon as the typing budget is over, so
        // that the moving text is not missed.
        TypeMore("RUN \"" + device + "TEXTSCRL.BAS\"\n", 0);
        // the text scrolls along the top row, a character a frame
        bool scrolled = false;
        for (int i = 0; i < 200 && !scrolled; i++) {
            RunTestFrames(5);
            scrolled = ScreenRow(0).find("parody by Ken Jennings") != std::string::npos;
        }
        EXPECT_TRUE(scrolled) << device << "\n" << ScreenText();
        EXPECT_EQ(ScreenText().find("ERROR"), std::string::npos) << device << "\n" << ScreenText();
    }
}

// The file holds the bytes 1 to 200. After 150 GETs, NOTE gives 150 and 0, the place of the next
// byte. Two more GETs leave 152 in A; POINT goes back and C reads 151. POINT to 0,0 finds the
// first byte again, and 201 lies beyond the 200 bytes, which is error 166.
TEST_F(BasicFiles, NoteAndPointFindAPlaceInAFileAgain) {
    for (std::string device : Devices) {
        StartOn(device);
        const std::string file = "\"" + device + "N.DAT\"";
        TypeMore("10 OPEN #1,8,0," + file + ":FOR I=1 TO 200:PUT #1,I:NEXT I:CLOSE #1\n", 30);
        TypeMore("20 OPEN #1,4,0," + file + ":FOR I=1 TO 150:GET #1,X:NEXT I:NOTE #1,S,B\n", 30);
        TypeMore("30 GET #1,A:GET #1,A:POINT #1,S,B:GET #1,C:?S;\" \";B;\" \";A;\" \";C\n", 30);
        TypeMore("40 POINT #1,0,0:GET #1,D:?D:POINT #1,201,0\n", 30);
        std::string screen = TypeMore("RUN\n", 400);
        // the devices count the bytes from the start: the low word, then the high byte
        EXPECT_TRUE(ShowsLines(screen, {"RUN", "150 0 152 151", "1", "ERROR-  166 AT LINE 40"}))
            << device << "\n"
            << screen;
    }
}

TEST_F(BasicFiles, NoteAndPointAreRefusedByADeviceWithoutThem) {
    FileDevices.PrinterPath = (Folder / "printer.txt").string();
    // Channel 1 stays open after the refused NOTE, so POINT in the next line reaches the same
    // device and gets the same error.
    std::string screen = TypeInBasic("OPEN #1,8,0,\"P:\":NOTE #1,S,B\nPOINT #1,0,0\n", 100);
    EXPECT_TRUE(ShowsLines(screen, {"ERROR-  168", "READY", "POINT #1,0,0", "ERROR-  168"})) << screen;
}

TEST_F(BasicFiles, EnterOfTheListingGivesTheSavedProgram) {
    TypeInBasic("LOAD \"H:TEXTSCRL.BAS\"\n", 100);
    TypeMore("SAVE \"H:L.BAS\"\n", 100);
    // A fresh machine matters here, as ENTER merges its lines into the program in memory. The
    // tokens name variables by number, so equal bytes also mean that both ways met the variables
    // in the same order.
    TypeInBasic("ENTER \"H:TEXTSCRL.LIS\"\n", 900);
    TypeMore("SAVE \"H:E.BAS\"\n", 100);
    std::vector<uint8_t> original = ProgramLines(File("TEXTSCRL.BAS"));
    // ProgramLines returns nothing for a file it can't use, and three empty results would pass as
    // equal.
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(ProgramLines(File("L.BAS")), original);
    EXPECT_EQ(ProgramLines(File("E.BAS")), original);
}

TEST_F(BasicFiles, ListToAFileEntersBack) {
    TypeInBasic("10 F.I=1TO3:?I*2;:N.I\n", 60);
    TypeMore("20 DATA 1,X\n", 60);
    TypeMore("LIST \"H:P.LST\"\n", 100);
    std::vector<uint8_t> listing = File("P.LST");
    // Lines on H: end in the Atari's own $9B. The literal is split after it because a hex escape
    // takes all hex digits that follow, and the 20 of the line number would become part of it.
    EXPECT_EQ(std::string(listing.begin(), listing.end()), "10 FOR I=1 TO 3:? I*2;:NEXT I\x9b"
                                                           "20 DATA 1,X\x9b");
    TypeInBasic("ENTER \"H:P.LST\"\n", 200);
    std::string screen = TypeMore("RUN\n", 200);
    EXPECT_TRUE(ShowsLines(screen, {"RUN", "246"})) << screen;
}

TEST_F(BasicFiles, ListToThePrinterWritesTheTextFile) {
    FileDevices.PrinterPath = (Folder / "printer.txt").string();
    TypeInBasic("10 PRINT \"HI\"\n20 GOTO 10\n", 60);
    TypeMore("LIST \"P:\"\n", 100);
    std::vector<uint8_t> printed = File("printer.txt");
    // The printer's file gets \n at the end of a line, where the listing on H: keeps $9B.
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "10 PRINT \"HI\"\n20 GOTO 10\n");
}

TEST_F(BasicFiles, LprintGoesToThePrinter) {
    FileDevices.PrinterPath = (Folder / "printer.txt").string();
    TypeInBasic("LPRINT \"SUM\";1+2\nLPRINT 4,5\n", 100);
    std::vector<uint8_t> printed = File("printer.txt");
    // The semicolon joins SUM and 3, while the comma moves to the next column stop, 10 characters
    // on: 4, nine blanks, 5.
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "SUM3\n4         5\n");
}

TEST_F(BasicFiles, LoadRefusesAFileThatIsNoProgram) {
    // The stream is a temporary that closes at the end of this statement, so the text is on the
    // disk before BASIC opens the file.
    std::ofstream(Folder / "TEXT.BAS") << "this text is not a BASIC program";
    TypeInBasic("10 ?1\nLOAD \"H:TEXT.BAS\"\n", 100);
    std::string screen = TypeMore("LIST\n", 100);
    EXPECT_TRUE(ShowsLines(screen, {"ERROR-  21", "READY", "LIST", "10 ? 1", "READY"})) << screen;
}

} // namespace
