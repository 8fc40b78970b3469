// The formatter the trace and message texts are built with, and the trace store's rules: the Start and
// Stop commands, blocks of 1000, slots that never overflow, a missing Trace folder.
#include "host/run_loop.h"
#include "trace_fixture.h"

#include <cstring>

#include "core/machine.h"

namespace {

// The attribute goes on a separate declaration because GCC does not accept it on a function
// definition. It has the compiler check each call's arguments against its format string: argument
// 1 is the format and the values start at argument 2.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
    // The result can hold at most 255 characters, since the size handed to the formatter includes
    // the terminator.
    char out[256];
    va_list args;
    va_start(args, format);
    FormatTextV(out, sizeof out, format, args);
    va_end(args);
    return out;
}

} // namespace

// Widths are minimums that count the sign, so -7 under "%03d" gives "-07", while 123456 under
// "%5d" keeps all six digits. A precision does cut a string: "%.2s" of "abcdef" gives "ab". "%hd"
// narrows its value to 16 bits first, so 70000 prints as 70000 - 65536 = 4464.
TEST(FormatText, ConversionsAsTheTextsUseThem) {
    struct {
        std::string Got;
        const char *Expected;
    } cases[] = {
        {Format("%2x", 5u), " 5"},
        {Format("%2x", 0xABu), "ab"},
        {Format("%4x", 0x600u), " 600"},
        {Format("%4x", 0u), "   0"},
        {Format("%4x", 0x1FFFFu), "1ffff"}, // wider than the column: nothing is cut
        {Format("%x", 0xD40Bu), "d40b"},
        {Format("%X", 0xD40Bu), "D40B"},
        {Format("%02x", 5u), "05"},
        {Format("%#x", 255u), "0xff"},
        {Format("%3d", 7), "  7"},
        {Format("%3d", -7), " -7"},
        {Format("%5d", 123456), "123456"},
        {Format("%d", 0), "0"},
        {Format("%d", -2147483647 - 1), "-2147483648"},
        {Format("%u", 4294967295u), "4294967295"},
        {Format("%1d", 2), "2"},
        {Format("%-4d|", 7), "7   |"},
        {Format("%03d", -7), "-07"},
        {Format("%.3d", 7), "007"},
        {Format("%ld", 1234567890123L), "1234567890123"},
        {Format("%zu", size_t(65536)), "65536"},
        {Format("%hd", 70000), "4464"},
        {Format("%c%c", 'A', 'R'), "AR"},
        {Format("[%s]", "ok"), "[ok]"},
        {Format("[%5s]", "ok"), "[   ok]"},
        {Format("[%-5s]", "ok"), "[ok   ]"},
        {Format("[%.2s]", "abcdef"), "[ab]"},
        {Format("100%%"), "100%"},
        {Format("%d fps %d%%", 60, 100), "60 fps 100%"},
        {Format("%3d.%3d  %s", 5, 17, "SIO"), "  5. 17  SIO"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Got, c.Expected);
}

// The usual "%x", "%d" and "%u" forms take a short way; they, the other forms and the cutting must still
// agree with the C library's formatting of the same conversions.
TEST(FormatText, AgreesWithTheCLibrary) {
    // A format here may hold at most two conversions, because each call below passes the value
    // twice; a format with a single conversion ignores the second one.
    const char *const formats[] = {"%x",   "%2x",   "%4x", "%9x",  "%d",    "%1d",  "%3d",
                                   "%5d",  "%u",    "%7u", "%02x", "%-4d",  "%#x",  "%.3d",
                                   "%08d", "%-9x|", "%X",  "$%x",  "[%3d]", "%x%x", "a%4xb%3dc"};
    // The table is long long so that negative values and 4294967295 fit side by side. The casts
    // below narrow them to 32 bits: 4294967295 is tried as -1 by the signed formats, and -1 as
    // 4294967295 by the unsigned ones.
    const long long values[] = {
        0,         1,    9,    10,    15,    16,         99, 100, 255,  256,
        999,       1000, 4095, 65535, 65536, 2147483647, -1, -7,  -100, -2147483647 - 1,
        4294967295};
    // Size 1 has room for the terminator alone, the middle sizes cut many of the texts at
    // different places, and 64 holds every result whole. The longest is 22 characters, from
    // "a%4xb%3dc" with a negative value.
    const int sizes[] = {1, 2, 3, 4, 6, 9, 64};
    for (const char *format : formats) {
        for (long long value : values) {
            for (int size : sizes) {
                char got[64], want[64];
                // Both buffers start with the same filler, so comparing all 64 bytes also catches
                // a write behind the terminator or past the given size, which a plain string
                // comparison would miss.
                std::memset(got, 'x', sizeof got);
                std::memset(want, 'x', sizeof want);
                // The letters are searched for in the whole format, not just in its conversions,
                // so literal text in an unsigned format must not contain a "d" or an "i".
                bool isSigned = std::strpbrk(format, "di") != nullptr;
                int kept;
                if (isSigned) {
                    kept = FormatText(got, size, format, int(value), int(value));
                    snprintf(want, size_t(size), format, int(value), int(value));
                } else {
                    kept = FormatText(got, size, format, unsigned(value), unsigned(value));
                    snprintf(want, size_t(size), format, unsigned(value), unsigned(value));
                }
                ASSERT_EQ(std::string(got, sizeof got), std::string(want, sizeof want))
                    << format << " of " << value << " in " << size;
                // FormatText returns the number of characters it kept, whereas snprintf returns
                // the length the uncut text would have had. For 65535 under "%d" in 4 bytes both
                // write "655", but FormatText returns 3 and snprintf 5.
                ASSERT_EQ(kept, int(strlen(want)));
            }
        }
    }
}

TEST(FormatText, CutsToTheBufferAndAlwaysEndsTheText) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    // The six letters and the dash take 7 bytes and the terminator the eighth, so nothing of the
    // number is left.
    EXPECT_EQ(FormatText(out, sizeof out, "%s-%d", "abcdef", 12345), 7);
    EXPECT_STREQ(out, "abcdef-");

    // The letters show how far a write reaches: size 1 may change only the first byte, to the
    // terminator, and size 0 must leave the second byte alone and return 0.
    char canary[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(FormatText(canary, 1, "%d", 99), 0);
    EXPECT_EQ(canary[0], 0);
    EXPECT_EQ(canary[1], 'b');
    EXPECT_EQ(FormatText(canary, 0, "%d", 99), 0);
    EXPECT_EQ(canary[1], 'b');
}

TEST_F(TraceTest, StartStopWritesExactlyTheLinesStoredInOrder) {
    Command(IdStartTracing);
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStartTracing));
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdStopTracing));
    bool exists = false;
    // FileLines gives an empty list for a missing file too, so only the flag tells an empty file
    // from none.
    EXPECT_TRUE(FileLines(&exists).empty());
    EXPECT_TRUE(exists) << "Start makes an empty file";

    for (int i = 0; i < 2500; i++)
        TraceLine(("line " + std::to_string(i)).c_str());
    // The count starts again with each block handed over: 2500 - 2 * 1000 = 500 lines are still in
    // the store and reach the file only with the Stop below.
    EXPECT_EQ(TraceStore.Count, 500) << "two full blocks went to the file";
    TraceDrain(); // the second may still be on its way
    EXPECT_EQ(FileLines().size(), 2000u);

    Command(IdStopTracing);
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdStartTracing));
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStopTracing));
    std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), 2500u);
    for (int i = 0; i < 2500; i++)
        ASSERT_EQ(lines[i], "line " + std::to_string(i));

    // Lines after the stop go nowhere; a second Stop keeps the file.
    TraceLine("late");
    TraceEvent("late");
    Command(IdStopTracing);
    EXPECT_EQ(FileLines().size(), 2500u);

    // A new run starts with an empty file.
    Command(IdStartTracing);
    // The 2500 lines of the first run are gone as soon as Start returns, before any new line is
    // stored.
    EXPECT_TRUE(FileLines().empty());
    TraceLine("again");
    Command(IdStopTracing);
    EXPECT_EQ(FileLines(), std::vector<std::string>{"again"});
}

TEST_F(TraceTest, StartWhileTracingKeepsTheRun) {
    Command(IdStartTracing);
    TraceLine("first");
    // A second Start must neither empty the file nor drop what is stored, or "first" would be
    // missing at the end.
    Command(IdStartTracing);
    TraceLine("second");
    Command(IdStopTracing);
    EXPECT_EQ(FileLines(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(TraceTest, TimeStampsOfEvents) {
    Command(IdStartTracing);
    // The stamp's columns are at least three characters wide and grow when a number needs more, as
    // with 1234 or the lowest int. The scanline and cycle are read from Timing at the call, so
    // setting the two fields is enough to place an event.
    struct {
        int Line, Cycle;
        const char *Expected;
    } cases[] = {
        {5, 17, "  5. 17  SIO: event"},      {0, 0, "  0.  0  SIO: event"},
        {311, 113, "311.113  SIO: event"},   {1234, 5, "1234.  5  SIO: event"},
        {-12, 1000, "-12.1000  SIO: event"}, {7, -2147483647 - 1, "  7.-2147483648  SIO: event"},
    };
    for (const auto &c : cases) {
        Timing.Scanline = c.Line;
        Timing.LineCycle = c.Cycle;
        TraceEvent("SIO: event");
    }
    Command(IdStopTracing);
    std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(lines[i], cases[i].Expected);
}

TEST_F(TraceTest, LongLinesAreCutToTheirSlot) {
    Command(IdStartTracing);
    std::string longText(500, 'x');
    TraceLine(longText.c_str());
    Timing.Scanline = 100, Timing.LineCycle = 100;
    TraceEvent(longText.c_str());
    TraceLine("next");
    // The store is looked at before Stop, while the lines are still in their slots. A length of
    // one less than the slot size leaves the last byte for the terminator.
    EXPECT_EQ(strlen(TraceStore.Lines[0]), size_t(TraceSlotSize - 1));
    EXPECT_EQ(strlen(TraceStore.Lines[1]), size_t(TraceSlotSize - 1));
    EXPECT_STREQ(TraceStore.Lines[2], "next");
    Command(IdStopTracing);
    std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(199, 'x'));
    // The stamp counts towards the slot: its 9 characters leave 190 of the 199 for the text.
    EXPECT_EQ(lines[1], "100.100  " + std::string(190, 'x'));
    EXPECT_EQ(lines[2], "next");
}

// A file that cannot take the lines (no folder, a full disk) stops tracing with one message, instead of
// a file silently cut; the menu shows tracing off.
TEST_F(TraceTest, UnwritableTraceFileStopsTracingWithOneMessage) {
    const char *cases[] = {"no folder", "full disk"};
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        HeadlessClearMessages();
        // If an earlier pass left a link in the folder, remove_all deletes the link itself and
        // does not follow it to the device.
        std::filesystem::remove_all(Scratch / "Trace");
        if (std::string(c) == "full disk") {
            std::filesystem::create_directory(Scratch / "Trace");
            // On Linux /dev/full can be opened, but writes to it fail with "no space left". The
            // failure therefore comes when lines are written, not when the file is opened as with
            // the missing folder.
            std::filesystem::create_symlink("/dev/full", Scratch / "Trace" / TraceFileName);
        }
        Command(IdStartTracing);
        // 2500 lines fill two blocks, which gives a failed write the chance to be noticed; the
        // loop ends as soon as tracing is switched off.
        for (int i = 0; i < 2500 && Tracing; i++)
            TraceLine("lost");
        EXPECT_EQ(Tracing, 0);
        ReportTraceWriteFailure(); // as the frame's end does
        Command(IdStopTracing);
        // Counted after both the report and the Stop, so neither may add a second message for the
        // same failure.
        ASSERT_EQ(HeadlessMessages().size(), 1u);
        EXPECT_NE(
            HeadlessMessages()[0].Text.find("cannot be written (the disk may be full). Tracing has stopped."),
            std::string::npos)
            << HeadlessMessages()[0].Text;
        EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStopTracing));
        EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdStartTracing));
    }

    // Once the folder can take them the next run is written.
    std::filesystem::remove_all(Scratch / "Trace");
    std::filesystem::create_directory(Scratch / "Trace");
    HeadlessClearMessages();
    Command(IdStartTracing);
    TraceLine("kept");
    Command(IdStopTracing);
    EXPECT_EQ(FileLines(), std::vector<std::string>{"kept"});
    EXPECT_TRUE(HeadlessMessages().empty());
}

TEST_F(TraceTest, NothingIsStoredWhileTracingIsOff) {
    for (int id : {IdIncludeCpu, IdIncludeDisplay, IdIncludeDmaStolen, IdIncludeInterrupts, IdIncludeSio,
                   IdIncludePia})
        Command(id);
    // The last instruction jumps back to $2000, making the program an endless loop.
    LoadBytes(0x2000, {0xAD, 0x0A, 0xD2, 0x8D, 0x1A, 0xD0, 0x4C, 0x00, 0x20}); // LDA RANDOM, STA COLBK
    RunTestFrames(2);
    TraceLine("line");
    TraceEvent("event");
    EXPECT_EQ(TraceStore.Count, 0);
    // Starts as true, so the check below passes only if FileLines really found no file.
    bool exists = true;
    FileLines(&exists);
    EXPECT_FALSE(exists);
}

TEST_F(TraceTest, CrashLineFillingTheStoreKeepsTheWholeTrace) {
    Command(IdStartTracing);
    // Leaves exactly one slot free, so the single line from CrashRecovery completes the block.
    for (int i = 0; i < TraceSlots - 1; i++)
        TraceLine("before");
    // The crash line is the store's last slot: its block goes to the file, and nothing empties it again.
    CrashRecovery();
    std::vector<std::string> lines = FileLines();
    // An exact count rules out both a lost crash line and a block written twice.
    ASSERT_EQ(lines.size(), size_t(TraceSlots));
    EXPECT_EQ(lines.front(), "before");
    EXPECT_NE(lines.back().find("6502 CRASH =====> CPU Trace: PC: 0x"), std::string::npos) << lines.back();
    EXPECT_EQ(Tracing, 0);
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdStopTracing));
    ASSERT_EQ(HeadlessMessages().size(), 1u);
    EXPECT_EQ(HeadlessMessages()[0].Text,
              "Atari Computer crashed!\r\rKeep CTRL pressed to remove ROMs and disks.");
    EXPECT_TRUE(std::filesystem::exists(Scratch / "Trace" / "Vantrel Memory Dump Full 0000_ffff.bin"));
}
