// Traces of small programs on the running machine, as the trace file shows them.
#include "trace_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/machine.h"
#include "memory/registers.h"
#include "storage/disk_image.h"
#include "storage/sio.h"

namespace {

bool StartsWith(const std::string &s, const std::string &prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::string Hex2(unsigned value) {
    char text[8];
    snprintf(text, sizeof text, "%2x", value);
    return text;
}

// The "%3d.%3d  " time stamp of an event line: false when the line has none.
bool Stamp(const std::string &line, int *scanline, int *cycle) {
    if (line.size() < 9 || line[3] != '.' || line.compare(7, 2, "  ") != 0) return false;
    auto column = [](const std::string &text, int *value) {
        size_t digits = text.find_first_not_of(' ');
        if (digits == std::string::npos || text.find_first_not_of("0123456789", digits) != std::string::npos)
            return false;
        *value = std::stoi(text);
        return true;
    };
    return column(line.substr(0, 3), scanline) && column(line.substr(4, 3), cycle);
}

// The lines without their time stamps; stamps keep the (scanline, cycle) of each timed line.
std::vector<std::string> Texts(const std::vector<std::string> &lines,
                               std::vector<std::pair<int, int>> *stamps = nullptr) {
    std::vector<std::string> texts;
    for (const auto &line : lines) {
        int scanline, cycle;
        if (Stamp(line, &scanline, &cycle)) {
            texts.push_back(line.substr(9));
            if (stamps) stamps->push_back({scanline, cycle});
        } else {
            texts.push_back(line);
        }
    }
    return texts;
}

class TraceRunTest : public TraceTest {
  protected:
    void SetUp() override {
        TraceTest::SetUp();
        // The program lives at $0600, so the idle handlers move out of its way.
        PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x0600, 0x3000, 0x3010);
    }
};

} // namespace

TEST_F(TraceRunTest, CpuLinesOfAProgram) {
    LoadBytes(0x0600, {
                          0xA9, 0x05,       // LDA #$05
                          0xAD, 0x0A, 0xD2, // LDA RANDOM
                          0x8D, 0x1A, 0xD0, // STA COLBK
                          0xA2, 0x01,       // LDX #$01
                          0x4C, 0xFD, 0x06, // JMP $06FD
                      });
    LoadBytes(0x06FD, {0xD0, 0x02});       // BNE $0701, taken across the page
    LoadBytes(0x0701, {0x4C, 0x01, 0x07}); // JMP $0701
    Ram.MainMemory[0xD01A] = 0x44;
    srand(7);
    uint8_t random = static_cast<uint8_t>(rand() & 0xFF);
    ASSERT_NE(random & 0x7F, 0) << "pick a seed whose first value shows in the flags";
    SeedRandomRegister(7);
    Ram.MainMemory[0xD20A] = random ^ 0xFF; // not what the read handler returns

    Command(IdIncludeCpu);
    Command(IdStartTracing);
    ASSERT_TRUE(RunUntilPc(0x0701, 1000));
    Command(IdStopTracing);
    std::vector<std::pair<int, int>> stamps;
    std::vector<std::string> texts = Texts(FileLines(), &stamps);
    std::vector<std::string> expected = {
        " 600 LDA #$ 5          [   0: 0] A: 5 X: 0 Y: 0 SP: 0 P:00000100 +2",
        // What the read handler returned, not the byte in memory.
        " 602 LDA $d20a         [d20a:" + Hex2(random) + "] A:" + Hex2(random) +
            " X: 0 Y: 0 SP: 0 P:" + (random & 0x80 ? "1" : "0") + "000010" + (random ? "0" : "1") + " +4",
        // The store is carried out in the last cycle: the line still shows the old byte.
        " 605 STA $d01a         [d01a:44] A:" + Hex2(random) +
            " X: 0 Y: 0 SP: 0 P:" + (random & 0x80 ? "1" : "0") + "000010" + (random ? "0" : "1") + " +4",
        " 608 LDX #$ 1          [   0: 0] A:" + Hex2(random) + " X: 1 Y: 0 SP: 0 P:00000100 +2",
        " 60a JMP $ 6fd         [ 6fd:d0] A:" + Hex2(random) + " X: 1 Y: 0 SP: 0 P:00000100 +3",
        " 6fd BNE $ 701         [ 701:4c] A:" + Hex2(random) + " X: 1 Y: 0 SP: 0 P:00000100 +4",
    };
    EXPECT_EQ(texts, expected);
    // Every CPU line is timed, on the first scanline, in the order the instructions ran.
    ASSERT_EQ(stamps.size(), expected.size());
    for (size_t i = 0; i < stamps.size(); i++) {
        EXPECT_EQ(stamps[i].first, 0);
        if (i) {
            EXPECT_GT(stamps[i].second, stamps[i - 1].second);
        }
    }
    EXPECT_EQ(ChipRegisters.ColBk, random & 0xFE) << "the store happened after the line";
}

TEST_F(TraceRunTest, DisplayLinesOfAMode2Line) {
    LoadBytes(0x1000, {0x70, 0x42, 0x00, 0x20, 0x41, 0x00, 0x10}); // 8 blank, mode 2 LMS $2000, JVB
    LoadBytes(0x0600, {
                          0xA9,
                          0x00,
                          0x8D,
                          0x02,
                          0xD4, // DLISTL
                          0xA9,
                          0x10,
                          0x8D,
                          0x03,
                          0xD4, // DLISTH
                          0xA9,
                          0x22,
                          0x8D,
                          0x00,
                          0xD4, // DMACTL: normal playfield, display list
                          0x4C,
                          0x0F,
                          0x06,
                      });
    RunTestFrames(1);
    Command(IdIncludeDisplay);
    Command(IdStartTracing);
    RunTestFrames(1);
    Command(IdStopTracing);
    std::vector<std::string> lines = FileLines();
    auto line = [&](int scanline) {
        std::string start = "DRAW SCANLINE: " + std::to_string(scanline) + " ";
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string &l) { return StartsWith(l, start); });
    };
    // A blank line of the $70 instruction: opcode 70, internal mode 0.
    auto blank = line(15);
    ASSERT_NE(blank, lines.end());
    EXPECT_TRUE(StartsWith(*blank, "DRAW SCANLINE: 15 DL Opcode: $70 DL pc: $1000 MSR: $2000 ")) << *blank;
    EXPECT_NE(blank->find("[vmode (internal): 0 "), std::string::npos) << *blank;

    auto first = line(16);
    ASSERT_LT(first + 6, lines.end());
    std::vector<std::string> block(first, first + 7);
    std::vector<std::string> expected = {
        "DRAW SCANLINE: 16 DL Opcode: $42 DL pc: $1001 MSR: $2000 Delta: $0 [vmode (internal): 2 Index "
        "(internal): 8]",
        "         Dmactl: $22 Gractl: $0 Prior: $0 Chactl: $0 Hscrol: $0 VScrol: $0 Pmbase: $0 Chbase: $0",
        "         HposP0: $0 HposP1: $0 HposP2: $0 HposP3: $0",
        "         HposM0: $0 HposM1: $0 HposM2: $0 HposM3: $0",
        "         DMA Timing: "
        "[I....AA...........C.CGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCG"
        "RG..............]",
        "         DMA Summary: I:1 A:2 P:0 M:0 R:1 C:40 G:40  TOTAL: 84 (84)",
        "---",
    };
    EXPECT_EQ(block, expected);
    // The next scanline of the same mode line fetches character shapes only.
    auto second = line(17);
    ASSERT_LT(second + 5, lines.end());
    EXPECT_TRUE(StartsWith(second[5], "         DMA Summary: I:0 A:0 P:0 M:0 R:")) << second[5];
    EXPECT_NE(second[5].find(" C:0 G:40 "), std::string::npos) << second[5];
}

TEST_F(TraceTest, SioLinesOfASectorRead) {
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x2000, TestIdleNmi, 0x2003);
    ASSERT_TRUE(LoadTestProgram("storage_sio_read"));
    LoadBytes(0x2006, {0x2C, 0x01}); // sector 300
    DriveOn[1] = 1;
    for (int i = 0; i < 128; i++)
        DiskImage[1].data()[299 * 128 + i] = static_cast<uint8_t>(255 - i);
    Command(IdIncludeSio);
    Command(IdStartTracing);
    ASSERT_TRUE(RunUntilPc(0x2049, 1300 * CyclesPerLine));
    Command(IdStopTracing);
    std::vector<std::pair<int, int>> stamps;
    std::vector<std::string> lines = FileLines();
    std::vector<std::string> texts = Texts(lines, &stamps);

    // The command frame: each SEROUT write is a timed line.
    ASSERT_GE(lines.size(), 7u);
    const char *const frame[] = {"$31", "$52", "$2c", "$1"};
    for (int i = 0; i < 4; i++) {
        int scanline, cycle;
        EXPECT_TRUE(Stamp(lines[i], &scanline, &cycle)) << lines[i];
        EXPECT_EQ(texts[i], std::string("SIO: SEROUT poked with: ") + frame[i]);
    }
    EXPECT_TRUE(StartsWith(texts[4], "SIO: SEROUT poked with: $"));
    EXPECT_EQ(lines[5], "---");
    EXPECT_EQ(lines[6], "SIO: Reading Disk Sector: 300 ($12c)");
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(lines[7], "SIO: Data Read   0- 15: ff fe fd fc fb fa f9 f8 f7 f6 f5 f4 f3 f2 f1 f0");
    EXPECT_EQ(lines[14], "SIO: Data Read 112-127: 8f 8e 8d 8c 8b 8a 89 88 87 86 85 84 83 82 81 80");

    // Each byte delivered: its line, then the timed interrupt line at the start of its scanline.
    std::vector<int> deliveries;
    std::vector<std::string> delivered;
    size_t stamp = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        int scanline, cycle;
        bool timed = Stamp(lines[i], &scanline, &cycle);
        if (timed) stamp++;
        if (timed && texts[i] == "SIO: Interrupt raised - INPUT DATA READY") {
            EXPECT_EQ(cycle, 0);
            deliveries.push_back(scanline);
            delivered.push_back(lines[i - 1]);
        }
    }
    EXPECT_EQ(stamp, stamps.size());
    ASSERT_EQ(deliveries.size(), 131u);
    EXPECT_EQ(delivered[0], "SIO: Data: ACK");
    EXPECT_EQ(delivered[1], "SIO: Data: COMPLETE");
    EXPECT_EQ(delivered[2], "SIO: Data: SERIN loaded with: $ff");
    EXPECT_EQ(delivered[129], "SIO: Data: SERIN loaded with: $80");
    EXPECT_EQ(delivered[130],
              "SIO: Data: SERIN loaded with: $" + Hex2(SioChecksum(DiskImage[1].data() + 299 * 128, 128)));
    auto linesApart = [](int from, int to) { return (to - from + 262) % 262; };
    EXPECT_EQ(linesApart(deliveries[0], deliveries[1]), 200);
    for (size_t i = 2; i < deliveries.size(); i++)
        ASSERT_EQ(linesApart(deliveries[i - 1], deliveries[i]), 6) << i;
}

// Two machines from one start, one traced with every switch and one not, swapped in and out as whole
// states: the trace must change nothing the machine keeps but what only the trace shows (and the loop's
// own place in the line's counts, which the traced passes take at once and the fast loop later).
TEST_F(TraceTest, ATracedMachineRunsAsAnUntracedOne) {
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x2000, 0x2003, 0x2006);
    ASSERT_TRUE(LoadTestProgram("busy_frame"));
    RunTestCycles(Timing.CyclesPerFrame / 3); // into the frame, with the program set up
    auto start = std::make_unique<MachineState>();
    CaptureMachine(*start);
    auto run = [&](bool traced) {
        RestoreMachine(*start);
        if (traced) {
            std::string error;
            ASSERT_TRUE(SetTraceSwitches("all", &error)) << error;
            Command(IdStartTracing);
        }
        EXPECT_EQ(RunTestCycles(2LL * Timing.CyclesPerFrame), LoopExit::None);
        if (traced) Command(IdStopTracing);
    };
    auto untraced = std::make_unique<MachineState>(), traced = std::make_unique<MachineState>();
    for (MachineState *end : {untraced.get(), traced.get()}) {
        run(end == traced.get());
        CaptureMachine(*end);
        end->CpuRecord = {};
        end->ChipRegisters.LastRegisterRead = end->ChipRegisters.RegisterReadFlag = 0;
    }
    EXPECT_GT(FileLines().size(), 10000u) << "the traced run was traced";
#define SECTION_EQUAL(Type, Name) EXPECT_TRUE(untraced->Name == traced->Name) << #Name;
    MACHINE_SECTIONS(SECTION_EQUAL)
#undef SECTION_EQUAL
    EXPECT_TRUE(untraced->Links == traced->Links);
}
