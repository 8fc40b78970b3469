// Program files: the checks, and runs through the boot disk with our OS.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "host/media.h"
#include "platform/window.h"
#include "rom_machine.h"
#include "storage/disk_image.h"
#include "storage/program_file.h"
#include "support/machine_fixture.h"

namespace {

// With `header` set, `ProgramFile` writes an extra $FFFF in front of this segment, on top of the
// one that opens each file.
struct Segment {
    uint16_t start;
    std::vector<uint8_t> bytes;
    bool header = false; // a $FFFF before this segment
};

// Builds the file as $FFFF, then for each segment its start, its end and its bytes, addresses low
// byte first. The end is the address of the last byte, not the one after it: two bytes at $02E0
// give $02E0-$02E1. A segment therefore needs at least one byte, since an empty one would get an
// end below its start.
std::vector<uint8_t> ProgramFile(const std::vector<Segment> &segments) {
    std::vector<uint8_t> file = {0xFF, 0xFF};
    for (const Segment &s : segments) {
        if (s.header) file.insert(file.end(), {0xFF, 0xFF});
        uint16_t end = static_cast<uint16_t>(s.start + s.bytes.size() - 1);
        file.insert(file.end(), {static_cast<uint8_t>(s.start), static_cast<uint8_t>(s.start >> 8),
                                 static_cast<uint8_t>(end), static_cast<uint8_t>(end >> 8)});
        file.insert(file.end(), s.bytes.begin(), s.bytes.end());
    }
    return file;
}

// The name depends only on the process, so each call overwrites the file of the call before; load
// one before writing the next. The stream is a temporary that closes at the end of its statement,
// so the bytes are on disk before the path is returned.
std::string WriteFile(const std::vector<uint8_t> &bytes) {
    std::string path = ::testing::TempDir() + "rom_program_test-" + std::to_string(getpid()) + ".xex";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<uint8_t> Code() {
    return ReadTestFile(std::string(VANTREL_TEST_ASM_DIR) + "/rom_program.bin");
}

// Both ends are included. The counter is wider than 16 bits so that the loop also ends when `to`
// is $FFFF.
bool Untouched(uint16_t from, uint16_t to) {
    for (uint32_t a = from; a <= to; a++)
        if (Ram.MainMemory[a]) return false;
    return true;
}

} // namespace

TEST(ProgramFileCheck, MalformedFilesAreRefusedWithAReason) {
    // `CheckProgramFile` gets only the bytes, so the machine whose RAM and ROM limits apply has to
    // be set beforehand.
    AddressMap.Model = DeviceModel::Atari800;
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    // Each file breaks one rule, and only a part of the message is compared. In "data past the
    // end", for instance, $2000-$2003 asks for four bytes and the file holds two.
    const Case cases[] = {
        {"no header", {0x00, 0x20, 0x00, 0x20, 0x60}, "does not start with the $FFFF header"},
        {"empty", {}, "does not start with the $FFFF header"},
        {"header only", {0xFF, 0xFF}, "holds no segment"},
        {"cut inside a segment header", {0xFF, 0xFF, 0x00, 0x20, 0x00}, "ends inside a segment header"},
        {"end before start", {0xFF, 0xFF, 0x10, 0x20, 0x00, 0x20, 0x60}, "runs past $FFFF"},
        {"data past the end", {0xFF, 0xFF, 0x00, 0x20, 0x03, 0x20, 0x60, 0x60}, "past the end of the file"},
        {"into the 400/800's OS ROM",
         {0xFF, 0xFF, 0x00, 0xE0, 0x00, 0xE0, 1},
         "Segment 1 of the program ($E000-$E000) loads into the OS ROM."},
        {"past the 400/800's RAM",
         {0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 1, 0x00, 0xC0, 0x00, 0xC0, 2},
         "Segment 2 of the program ($C000-$C000) loads past the top of RAM."},
        {"past the 400/800's RAM, in order",
         {0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 1, 0xFF, 0xCF, 0xFF, 0xCF, 2},
         "Segment 2 of the program ($CFFF-$CFFF) loads past the top of RAM."},
    };
    for (const Case &c : cases) {
        std::string message = CheckProgramFile(c.bytes);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    std::vector<ProgramSegment> segments;
    // An empty message means the file is accepted. The repeated $FFFF must not count as a segment
    // of its own, so two come back, and the second ends at $02E1, its last byte.
    EXPECT_EQ(CheckProgramFile(ProgramFile({{0x2000, {1, 2, 3}}, {0x02E0, {0, 0x20}, true}}), &segments), "");
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].Start, 0x02E0);
    EXPECT_EQ(segments[1].End, 0x02E1);
}

// Runs the same test program from differently built files on both models and reads the results it
// leaves at $3000-$3003. Each case starts from a fresh power-up, so no result carries over from
// the one before.
TEST(ProgramFileRun, SegmentsInitAndRunAddresses) {
    std::vector<uint8_t> code = Code();
    ASSERT_FALSE(code.empty());
    const Segment data{0x4000, {0x5A}};
    // The vectors are ordinary segments that load into $02E0 and $02E2, low byte first: the run
    // address is $2000, the start of the code, and the init address is $2040, inside it.
    const Segment runad{0x02E0, {0x00, 0x20}};
    const Segment initad{0x02E2, {0x40, 0x20}};
    struct Case {
        const char *what;
        std::vector<Segment> segments;
        // Expected at $3001, $3002 and $3003. `copied` is $5A wherever the data segment is in the
        // file. `seen` tells the order: it is $5A only where INITAD follows the data, and 0 where
        // INITAD comes first.
        uint8_t copied, inits, seen;
    };
    const Case cases[] = {
        {"one segment, no RUNAD: starts at the segment", {{0x2000, code}}, 0, 0, 0},
        {"several segments and RUNAD", {{0x2000, code}, data, runad}, 0x5A, 0, 0},
        {"INITAD between segments runs before the next", {{0x2000, code}, initad, data, runad}, 0x5A, 1, 0},
        {"INITAD after the data", {{0x2000, code}, data, initad}, 0x5A, 1, 0x5A},
        {"repeated $FFFF headers",
         {{0x2000, code}, {0x4000, {0x5A}, true}, {0x02E0, {0, 0x20}, true}},
         0x5A,
         0,
         0},
    };
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        for (const Case &c : cases) {
            ASSERT_TRUE(PowerUpWithOurRoms(model));
            ASSERT_TRUE(RunProgramFile(WriteFile(ProgramFile(c.segments)))) << c.what;
            // `RunProgramFile` only asks for the power-up; the test has to carry it out itself
            // before any of the program can load.
            EXPECT_EQ(PowerUpRequest, 1) << c.what;
            PowerUpAgain();
            RunTestFrames(200);
            EXPECT_EQ(Peek(0x3000), 1) << c.what; // started once
            EXPECT_EQ(Peek(0x3001), c.copied) << c.what;
            EXPECT_EQ(Peek(0x3002), c.inits) << c.what;
            EXPECT_EQ(Peek(0x3003), c.seen) << c.what;
            EXPECT_NE(ScreenText().find("THE PROGRAM RAN"), std::string::npos) << c.what << "\n"
                                                                               << ScreenText();
            // No case loads anything into these two ranges, so a byte other than zero would be a
            // trace left by the loading. $0700-$087F between them is not checked.
            EXPECT_TRUE(Untouched(0x0480, 0x06FF)) << c.what;
            EXPECT_TRUE(Untouched(0x0880, 0x1FFF)) << c.what;
        }
    }
}

// The one-byte segment at $A000 lies where the XL shows its built-in BASIC, $A000-$BFFF, so the
// file can load whole only with BASIC switched off.
TEST(ProgramFileRun, BasicMakesWayOnTheXl) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800XL));
    ASSERT_TRUE(RunProgramFile(WriteFile(ProgramFile({{0x2000, Code()}, {0xA000, {0x99}}}))));
    PowerUpAgain();
    RunTestFrames(200);
    EXPECT_EQ(Peek(0x3000), 1);
    EXPECT_EQ(Peek(0xA000), 0x99); // RAM, not BASIC
    EXPECT_EQ(ScreenText().find("BASIC"), std::string::npos);
}

TEST(ProgramFileRun, RefusedFileChangesNothing) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
    // A disk with a known filling is put in the drive first, so that a refused file that still
    // replaced it would show.
    std::vector<uint8_t> disk(DiskImageSize810, 0x11);
    InsertTestDisk(1, disk);
    HeadlessClearMessages();
    // The segment claims $2000-$20FF, 256 bytes, but one byte follows.
    EXPECT_FALSE(RunProgramFile(WriteFile({0xFF, 0xFF, 0x00, 0x20, 0xFF, 0x20, 0x60})));
    ASSERT_EQ(HeadlessMessages().size(), 1u);
    EXPECT_NE(HeadlessMessages()[0].Text.find("past the end of the file"), std::string::npos);
    EXPECT_EQ(PowerUpRequest, 0);
    EXPECT_EQ(DiskImage[1].data()[0], 0x11);
    EXPECT_EQ(DriveWriteProtect[1], 0);
    EXPECT_FALSE(RunProgramFile(::testing::TempDir() + "no such program.xex"));
    // The messages are not cleared between the two refusals, so the missing file has added exactly
    // one.
    EXPECT_EQ(HeadlessMessages().size(), 2u);
    EXPECT_EQ(DiskImage[1].data()[0], 0x11);
}

// The loader keeps no memory of its own: a program that starts at $0700 with no RUNAD, and one that fills
// all of $0480-$BFFF, load whole and run.
TEST(ProgramFileRun, ProgramsMayUseAnyRam) {
    // Adding the high byte makes neighbouring pages differ: $0700 gives $07 and $0800 gives $08.
    // From `a * 7` alone both would give 0, and a page loaded at another page's place would pass.
    auto pattern = [](uint32_t a) { return static_cast<uint8_t>(a * 7 + (a >> 8)); };
    // LDA #$42, STA $3000, JMP * at the segment's start; the rest the pattern.
    auto program = [&](uint16_t start, uint16_t end) {
        std::vector<uint8_t> bytes;
        for (uint32_t a = start; a <= end; a++)
            bytes.push_back(pattern(a));
        // The JMP is at offset 5 and jumps to itself, so a program at $0700 stays at $0705 and
        // changes nothing but $3000. These eight bytes replace the pattern, which is why the
        // comparison below begins at start + 8.
        const uint8_t code[] = {
            0xA9, 0x42, 0x8D, 0x00, 0x30, 0x4C, uint8_t((start + 5) & 0xFF), uint8_t((start + 5) >> 8)};
        std::copy(std::begin(code), std::end(code), bytes.begin());
        return Segment{start, bytes};
    };
    struct Case {
        const char *what;
        uint16_t Start, End;
    };
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        // Neither file has a RUNAD, so both must start at their segment's first byte. The second
        // range contains $3000, where the program stores $42, so that address is left out of the
        // comparison.
        for (Case c : {Case{"$0700-$1FFF, no RUNAD", 0x0700, 0x1FFF}, Case{"$0480-$BFFF", 0x0480, 0xBFFF}}) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(PowerUpWithOurRoms(model));
            HeadlessClearMessages();
            ASSERT_TRUE(RunProgramFile(WriteFile(ProgramFile({program(c.Start, c.End)}))));
            PowerUpAgain();
            RunTestFrames(200);
            EXPECT_EQ(Peek(0x3000), 0x42);
            int wrong = 0;
            // `wrong` counts every differing byte, but only the first five are reported one by
            // one.
            for (uint32_t a = c.Start + 8; a <= c.End; a++)
                if (a != 0x3000 && Peek(static_cast<uint16_t>(a)) != pattern(a) && wrong++ < 5)
                    ADD_FAILURE() << std::hex << "$" << a << " holds " << int(Peek(static_cast<uint16_t>(a)));
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(PeekWord(0x0A), c.Start); // DOSVEC: the OS booted and started the program
            EXPECT_EQ(Peek(0x09) & 1, 1);       // BOOT?
        }
    }
}
