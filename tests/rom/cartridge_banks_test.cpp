// Bank-switched cartridges on a running machine: a 6502 probe (cart_banks.s) makes each board's select
// accesses and records what the cartridge area shows; every 4K block of the test's image is marked with
// its number (plus one, so that 0 means nothing of the cartridge is there).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cycle_loop.h"
#include "core/save_state.h"
#include "memory/memory_map.h"
#include "rom_machine.h"
#include "storage/cartridge.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"

namespace {

// The probe's code, the steps it reads (4 bytes each) and the marks it writes (16 bytes a step,
// one 16-bit mark for each 4K slot from $4000 to $BFFF).
constexpr uint16_t Probe = 0x0600, Table = 0x1000, Marks = 0x2000;
// The value a mark of 0 turns into when RunBoard subtracts 1, so an empty slot compares equal
// without a special case.
constexpr int None = -1;

struct Step {
    uint8_t Kind; // 1 read, 2 write
    uint16_t Address;
    uint8_t Value;
    // Four entries for a computer board, eight for a 5200 board, lowest address first, as they
    // stand after the access.
    std::vector<int> Blocks; // the 4K block shown in each slot the board can use, None for none
};

std::vector<uint8_t> MarkedImage(int kilobytes) {
    std::vector<uint8_t> image(size_t(kilobytes) * 1024);
    for (size_t i = 0; i < image.size(); i++) {
        // The mark fills its whole block as a 16-bit number, low byte at even addresses. One byte
        // would not do: the last block of a 1024K image is 255, its mark 256, stored as 0 and 1.
        int mark = static_cast<int>(i / 4096) + 1;
        image[i] = static_cast<uint8_t>(i & 1 ? mark >> 8 : mark & 0xFF);
    }
    return image;
}

// A headered image: "CART", the type, the sum of the data bytes, four zero bytes, the data.
std::vector<uint8_t> Headered(int type, const std::vector<uint8_t> &data) {
    uint32_t sum = 0;
    for (uint8_t b : data)
        sum += b;
    // The zero fill also supplies the four empty header bytes at 12 to 15.
    std::vector<uint8_t> file(16 + data.size(), 0);
    std::memcpy(file.data(), "CART", 4);
    for (int i = 0; i < 4; i++) {
        // Type and sum are stored high byte first: type 42 becomes 0, 0, 0, 42. The sum is kept to
        // 32 bits and simply wraps.
        file[4 + i] = static_cast<uint8_t>(uint32_t(type) >> (24 - 8 * i));
        file[8 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
    }
    std::copy(data.begin(), data.end(), file.begin() + 16);
    return file;
}

// The slots a computer board uses are $8000-$BFFF (4 slots); a 5200 board's all of $4000-$BFFF.
std::vector<int> Computer(int b8, int b9, int bA, int bB) {
    return {b8, b9, bA, bB};
}
// Turns 8K bank numbers for $8000 and $A000 into 4K blocks: bank n is blocks 2n and 2n + 1.
// Two8K(None, 3) gives None, None, 6, 7.
std::vector<int> Two8K(int bank8, int bankA) {
    return {bank8 < 0 ? None : 2 * bank8, bank8 < 0 ? None : 2 * bank8 + 1, bankA < 0 ? None : 2 * bankA,
            bankA < 0 ? None : 2 * bankA + 1};
}

// The steps are built when RunBoard asks for them, so a board in the list is no more than its type
// number and a function.
struct Board {
    int Type;
    std::function<std::vector<Step>()> Steps;
};

Step Touch(uint16_t address, std::vector<int> blocks) {
    return {1, address, 0, std::move(blocks)};
}
Step Store(uint16_t address, uint8_t value, std::vector<int> blocks) {
    return {2, address, value, std::move(blocks)};
}
constexpr uint16_t Nowhere = 0x0080; // a RAM read: the state the board powered up in

// Each list begins in the power-up state and its steps depend on each other: a step's blocks are
// what the board shows after all accesses up to it. A new step in the middle can change what the
// later ones must expect.
std::vector<Board> ComputerBoards() {
    std::vector<Board> boards = {
        {1,
         [] {
             return std::vector<Step>{Touch(Nowhere, Two8K(None, 0)), Touch(0xD500, Two8K(None, 0))};
         }},
        {2, [] { return std::vector<Step>{Touch(0xD5FF, Two8K(0, 1))}; }},
        {21, [] { return std::vector<Step>{Touch(0xD500, Two8K(0, None))}; }},
        {3,
         [] {
             // $B000 keeps block 3 while $A000 switches among the first three. $D503 and $D507
             // both show block 1. $D508 takes the whole cartridge away, here with a write, and
             // $D500 brings it back.
             return std::vector<Step>{Touch(Nowhere, Computer(None, None, 0, 3)),
                                      Touch(0xD503, Computer(None, None, 1, 3)),
                                      Touch(0xD504, Computer(None, None, 2, 3)),
                                      Touch(0xD507, Computer(None, None, 1, 3)),
                                      Store(0xD508, 0, Computer(None, None, None, None)),
                                      Touch(0xD500, Computer(None, None, 0, 3))};
         }},
        {45,
         [] {
             // The same two addresses as for type 3, with blocks 1 and 2 the other way round.
             return std::vector<Step>{Touch(0xD503, Computer(None, None, 2, 3)),
                                      Touch(0xD504, Computer(None, None, 1, 3))};
         }},
        {15,
         [] {
             // Here the fixed block is 0, at $B000, and the switched ones are 1 to 3.
             return std::vector<Step>{
                 Touch(Nowhere, Computer(None, None, 1, 0)), Touch(0xD501, Computer(None, None, 3, 0)),
                 Touch(0xD509, Computer(None, None, 2, 0)), Touch(0xD508, Computer(None, None, None, None)),
                 Touch(0xD500, Computer(None, None, 1, 0))};
         }},
        {40,
         [] {
             // The first access to the $D5 page switches this board off for good: $D500 afterwards
             // does not bring it back.
             return std::vector<Step>{Touch(Nowhere, Two8K(0, 1)), Touch(0xD5C3, Two8K(None, None)),
                                      Touch(0xD500, Two8K(None, None))};
         }},
    };
    // Address-selected 8K banks at $A000: the select of each bank, the switch-off, and on again.
    struct Addressed {
        int Type, Banks;
        // Several boards count their banks downwards: type 9 shows bank 0 at $D577 and bank 7 at
        // $D570. Type 43 does so in two groups, banks 0 to 7 at $D5F7 down to $D5F0 and 8 to 15 at
        // $D5E7 down to $D5E0.
        std::function<uint16_t(int)> Select; // the address that shows bank b
        uint16_t Off;
        int PowerUpBank;
    };
    const Addressed addressed[] = {
        {8, 8, [](int b) { return uint16_t(0xD500 + b); }, 0xD508, 0},
        {22, 4, [](int b) { return uint16_t(0xD500 + b); }, 0xD50F, 0},
        {9, 8, [](int b) { return uint16_t(0xD570 + 7 - b); }, 0xD578, 0},
        {10, 8, [](int b) { return uint16_t(0xD5D0 + 7 - b); }, 0xD5DF, 0},
        {11, 8, [](int b) { return uint16_t(0xD5E0 + 7 - b); }, 0xD5E8, 0},
        {43, 16, [](int b) { return uint16_t(b < 8 ? 0xD5F0 + 7 - b : 0xD5E0 + 15 - b); }, 0xD5F8, 0},
        {41, 16, [](int b) { return uint16_t(0xD500 + b); }, 0xD510, 0},
        {42, 128, [](int b) { return uint16_t(0xD500 + b); }, 0xD580, 127},
        {75, 128, [](int b) { return uint16_t(0xD500 + b); }, 0xD5FF, 0},
    };
    for (const Addressed &a : addressed) {
        // `a` is captured by copy, because the steps are built after this function has returned
        // and the table is gone.
        boards.push_back({a.Type, [a] {
                              std::vector<Step> steps = {Touch(Nowhere, Two8K(None, a.PowerUpBank))};
                              for (int b = 0; b < a.Banks; b++)
                                  steps.push_back(Touch(a.Select(b), Two8K(None, b)));
                              steps.push_back(Touch(a.Off, Two8K(None, None)));
                              // A write this time, right after the switch-off: it shows that
                              // writes select as reads do, and that a select turns the cartridge
                              // on again.
                              steps.push_back(Store(a.Select(1), 0, Two8K(None, 1)));
                              return steps;
                          }});
    }
    // Data-selected boards: every bank, a number past the last (only the board's lines count), and for
    // the switchable ones bit 7.
    struct ByData {
        int Type, Kilobytes;
        int Kind; // 0 XEGS, 1 switchable XEGS, 2 MegaCart
    };
    std::vector<ByData> byData;
    // The two arrays run in step: xegs[i] is the type for sizes[i] kilobytes. The switchable types
    // follow one another from 33 in the same order of sizes.
    const int sizes[] = {32, 64, 128, 256, 512, 1024};
    const int xegs[] = {12, 13, 14, 23, 24, 25};
    for (int i = 0; i < 6; i++) {
        byData.push_back({xegs[i], sizes[i], 0});
        byData.push_back({33 + i, sizes[i], 1});
    }
    // Types 26 to 32 double in size from 16K to 1024K.
    for (int i = 0; i < 7; i++)
        byData.push_back({26 + i, 16 << i, 2});
    for (const ByData &d : byData) {
        boards.push_back({d.Type, [d] {
                              // A MegaCart switches 16K at once, four blocks from $8000. The XEGS
                              // boards switch 8K at $8000 and keep their last bank at $A000: with
                              // 32K that is 4 banks, and bank 1 shows blocks 2, 3, 6, 7.
                              const int banks = d.Kind == 2 ? d.Kilobytes / 16 : d.Kilobytes / 8;
                              auto shown = [&](int b) {
                                  return d.Kind == 2 ? Computer(4 * b, 4 * b + 1, 4 * b + 2, 4 * b + 3)
                                                     : Two8K(b, banks - 1);
                              };
                              std::vector<Step> steps = {Touch(0xD500, shown(0))}; // reads select nothing
                              for (int b = 0; b < banks; b++)
                                  steps.push_back(Store(static_cast<uint16_t>(0xD500 + (b & 0xFF)),
                                                        static_cast<uint8_t>(b), shown(b)));
                              if (d.Kind == 0) {
                                  // One past the last bank wraps to bank 0, as with 4 on a 32K
                                  // board. The address differs from the earlier ones to show that
                                  // the data counts.
                                  steps.push_back(Store(0xD5FF, static_cast<uint8_t>(banks), shown(0)));
                              } else {
                                  // Bit 7 would switch the cartridge off, so it is masked: for 128
                                  // banks the value becomes 0.
                                  steps.push_back(
                                      Store(0xD500, static_cast<uint8_t>(banks & 0x7F), shown(0)));
                                  steps.push_back(Store(0xD500, 0x81, Computer(None, None, None, None)));
                                  // Clearing bit 7 brings the cartridge back. The remainder is for
                                  // the 16K MegaCart, whose single bank 0 answers to 1 as well.
                                  steps.push_back(Store(0xD500, 0x01, shown(1 % banks)));
                              }
                              return steps;
                          }});
    }
    return boards;
}

// The lists have eight slots, $4000 to $BFFF. Images smaller than the 32K area appear more than
// once in it: the 4K of type 20 shows block 0 in all eight slots.
std::vector<Board> ConsoleBoards() {
    std::vector<Board> boards = {
        {4,
         [] {
             return std::vector<Step>{Touch(Nowhere, {0, 1, 2, 3, 4, 5, 6, 7})};
         }},
        {6,
         [] {
             return std::vector<Step>{Touch(Nowhere, {0, 1, 0, 1, 2, 3, 2, 3})};
         }},
        {16,
         [] {
             return std::vector<Step>{Touch(Nowhere, {0, 1, 2, 3, 0, 1, 2, 3})};
         }},
        {19,
         [] {
             return std::vector<Step>{Touch(Nowhere, {0, 1, 0, 1, 0, 1, 0, 1})};
         }},
        {20,
         [] {
             return std::vector<Step>{Touch(Nowhere, {0, 0, 0, 0, 0, 0, 0, 0})};
         }},
        {7,
         [] {
             // Two 4K windows switch on their own: blocks 0 to 3 at $4000, 4 to 7 at $5000. Blocks
             // 8 and 9 are fixed and appear at both $8000 and $A000, and $6000 to $7FFF stays
             // empty.
             std::vector<Step> steps = {Touch(Nowhere, {0, 4, None, None, 8, 9, 8, 9})};
             int second = 0;
             for (int b = 0; b < 4; b++) {
                 steps.push_back(
                     Touch(static_cast<uint16_t>(0x4FF6 + b), {b, 4 + second, None, None, 8, 9, 8, 9}));
                 // Going opposite ways shows that one select leaves the other window alone. For b
                 // = 0 the windows go from 0, 4 to 0, 7; at the end of the loop they are at 3, 4,
                 // which the last step expects unchanged.
                 second = 3 - b; // the second window's selects, the other way round
                 steps.push_back(Store(static_cast<uint16_t>(0x5FF6 + second), 0,
                                       {b, 4 + second, None, None, 8, 9, 8, 9}));
             }
             steps.push_back(Touch(0x4FFA, {3, 4, None, None, 8, 9, 8, 9})); // past the selects
             return steps;
         }},
    };
    for (int i = 0; i < 4; i++) {
        // 2, 4, 8 and 16 banks of 32K for types 71 to 74. A bank fills all eight slots, so bank b
        // shows blocks 8b to 8b + 7, and the board starts in its last one.
        int banks = 2 << i;
        boards.push_back({71 + i, [banks] {
                              auto shown = [](int b) {
                                  std::vector<int> blocks;
                                  for (int k = 0; k < 8; k++)
                                      blocks.push_back(8 * b + k);
                                  return blocks;
                              };
                              std::vector<Step> steps = {Touch(Nowhere, shown(banks - 1))};
                              for (int b = 0; b < banks; b++)
                                  steps.push_back(Touch(static_cast<uint16_t>(0xBFD0 + b), shown(b)));
                              steps.push_back(Touch(0xBFE0, shown(banks - 1)));
                              return steps;
                          }});
    }
    return boards;
}

// The probe runs cycle by cycle on the loop's reference path.
bool RunProbe() {
    StartOsCall(Probe);
    // The limit of 100 frames' worth of cycles turns a probe that never ends into a failed check
    // instead of a hung test.
    for (long cycle = 0; cycle < 100L * Timing.CyclesPerFrame; cycle++) {
        StepCycle();
        // The program counter alone is not enough: the cycles of the current instruction must be
        // used up too.
        if (Cpu.PC == 0x3011 && Timing.CyclesLeft <= 0) return true; // the stub's JMP *
    }
    return false;
}

void RunBoard(const Board &board, DeviceModel model) {
    const CartridgeType *type = FindCartridgeType(board.Type);
    ASSERT_NE(type, nullptr);
    SCOPED_TRACE(type->Name);
    ASSERT_TRUE(PowerUpWithOurRoms(model));
    RunTestFrames(30);
    std::vector<uint8_t> file = Headered(board.Type, MarkedImage(type->Kilobytes));
    // The image carries a header, so its type number is what tells the loader which board to set
    // up.
    LoadResult r = LoadCartridgeImage(type->Console ? CartridgeKind::Console : CartridgeKind::Computer,
                                      file.data(), file.size());
    ASSERT_TRUE(r.Ok) << r.Error;
    std::vector<Step> steps = board.Steps();
    std::vector<uint8_t> probe = ReadTestFile(std::string(VANTREL_TEST_ASM_DIR) + "/cart_banks.bin");
    ASSERT_FALSE(probe.empty());
    std::memcpy(Ram.MainMemory + Probe, probe.data(), probe.size());
    // The probe numbers its slots from $4000, but a computer board's list begins at $8000, four
    // slots later.
    const int firstSlot = type->Console ? 0 : 4;
    constexpr size_t Chunk = 64;
    // Long lists go through the probe in parts: a board of 128 banks has 131 steps, run as 64, 64
    // and 3. There is no power-up in between, so the bank selected last carries over into the next
    // part.
    for (size_t from = 0; from < steps.size(); from += Chunk) {
        size_t count = std::min(Chunk, steps.size() - from);
        for (size_t i = 0; i < count; i++) {
            const Step &step = steps[from + i];
            uint8_t *entry = Ram.MainMemory + Table + 4 * i;
            entry[0] = step.Kind;
            entry[1] = static_cast<uint8_t>(step.Address & 0xFF);
            entry[2] = static_cast<uint8_t>(step.Address >> 8);
            entry[3] = step.Value;
        }
        // A kind of 0 ends the table. It also cuts off entries left from a longer part before this
        // one.
        Ram.MainMemory[Table + 4 * count] = 0;
        ASSERT_TRUE(RunProbe());
        for (size_t i = 0; i < count; i++) {
            const Step &step = steps[from + i];
            for (size_t k = 0; k < step.Blocks.size(); k++) {
                // For a computer board, step 2 and its second slot, $9000, this is $2000 + 32 + 10
                // = $202A.
                const uint8_t *mark = Ram.MainMemory + Marks + 16 * i + 2 * (firstSlot + k);
                int shown = (mark[0] | mark[1] << 8) - 1;
                EXPECT_EQ(shown, step.Blocks[k]) << "step " << from + i << " ($" << std::hex << step.Address
                                                 << ") slot $" << 0x4000 + 0x1000 * (firstSlot + k);
            }
        }
    }
}

} // namespace

TEST(CartridgeBanks, ComputerBoardsSwitchEveryBank) {
    // A check that fails inside RunBoard ends that board's run, and the loop goes on with the next
    // one.
    for (const Board &board : ComputerBoards())
        RunBoard(board, DeviceModel::Atari800);
}

TEST(CartridgeBanks, ConsoleBoardsSwitchEveryBank) {
    for (const Board &board : ConsoleBoards())
        RunBoard(board, DeviceModel::Atari5200);
}

// A saved state keeps the board: its bank, and on the 5200 the pages whose accesses select banks.
TEST(CartridgeBanks, ASavedStateKeepsTheBoardAndItsSelects) {
    const CartridgeType *type = FindCartridgeType(7);
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari5200));
    std::vector<uint8_t> file = Headered(7, MarkedImage(type->Kilobytes));
    ASSERT_TRUE(LoadCartridgeImage(CartridgeKind::Console, file.data(), file.size()).Ok);
    CartridgeAccess(0x4FF8, 0, false); // bank 2 at $4000
    std::vector<uint8_t> state = SaveState();
    // Without the eject, the board still in place could hide a state that does not restore it.
    EjectCartridgeData();
    ASSERT_TRUE(LoadState(state.data(), state.size()).Ok);
    EXPECT_EQ(CartridgeBanks.Type, 7);
    EXPECT_EQ(Ram.MainMemory[0x4000], 3); // block 2, marked 3
    // A read of $4FF7 by the CPU still selects bank 1.
    std::vector<uint8_t> probe = ReadTestFile(std::string(VANTREL_TEST_ASM_DIR) + "/cart_banks.bin");
    // The probe goes in after the load, since the state was saved before it was in memory.
    std::memcpy(Ram.MainMemory + Probe, probe.data(), probe.size());
    // One read of $4FF7 and the 0 that ends the table.
    const uint8_t entry[5] = {1, 0xF7, 0x4F, 0, 0};
    std::memcpy(Ram.MainMemory + Table, entry, sizeof entry);
    ASSERT_TRUE(RunProbe());
    // Block 1, marked 2. If the read had not reached the board, the 3 of block 2 would still be
    // here.
    EXPECT_EQ(Ram.MainMemory[0x4000], 2);
}
