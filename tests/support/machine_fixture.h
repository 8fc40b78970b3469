// The test harness: a machine with plain RAM, a program loaded where the test wants it, and ways to run
// it by cycles, scanlines, frames or up to an address. Every module starts from its program-start state,
// so each test begins from a known machine. No OS ROM, window, sound device or configuration is used.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/machine.h"

// Where the harness's vectors point unless a test says otherwise: a JMP to itself at the reset address
// (until a program is loaded there) and an RTI at each interrupt address.
constexpr uint16_t TestResetAddress = 0x2000;
constexpr uint16_t TestIdleNmi = 0x0600, TestIdleIrq = 0x0610;

// Program-start state of every module, the start-up tables built, the model and region set,
// AddressMap.RomBase at its power-up value, the vectors at $FFFA-$FFFF pointing at reset (and idle RTI
// handlers for NMI/IRQ unless given), then the reset entry: PC from the reset vector, I set, frame and line
// at cycle 0.
void PowerUpTestMachine(DeviceModel model = DeviceModel::Atari800, VideoRegion region = VideoRegion::NTSC,
                        uint16_t reset = TestResetAddress, uint16_t nmi = TestIdleNmi,
                        uint16_t irq = TestIdleIrq);
// The reset entry again (as after a power-up): keeps RAM, A/X/Y/SP and any instruction in progress.
void ResetTestMachine();

// Bytes into Ram.MainMemory (directly, bypassing the write handler).
void LoadBytes(uint16_t address, std::initializer_list<uint8_t> bytes);
void LoadBytes(uint16_t address, const std::vector<uint8_t> &bytes);
// A program assembled from tests/asm/NAME.s; false when it is not there.
bool LoadTestProgram(const std::string &name, uint16_t address = 0x2000);
// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadTestFile(const std::string &path);
void SetVector(uint16_t vector, uint16_t target);

// Running. Each returns the reason the loop was left (LoopExit::None when the run simply ended).
LoopExit RunTestCycles(int64_t cycles);
// Up to the first cycle of the scanline `lines` lines ahead.
LoopExit RunTestLines(int lines);
// Up to the same point `frames` frames ahead.
LoopExit RunTestFrames(int frames);
// Until the next time the machine is at (scanline, cycle) before that pass runs.
LoopExit RunToBeam(int scanline, int cycle);
// Until an instruction at `pc` is about to be fetched; false when `maxCycles` passed first.
bool RunUntilPc(uint16_t pc, int64_t maxCycles = 10'000'000);
// Runs the passes one StepCycle at a time instead of the fast loop (for comparison).
LoopExit StepTestCycles(int64_t cycles);

// Reading back.
inline uint8_t Peek(uint16_t address) {
    return Ram.MainMemory[address];
}
inline uint16_t PeekWord(uint16_t address) {
    return static_cast<uint16_t>(Ram.MainMemory[address] | Ram.MainMemory[static_cast<uint16_t>(address + 1)]
                                                               << 8);
}
// Video.FrameBuffer pixel (colour byte) at column x (0-351) of scanline y (0-255).
uint8_t FramePixel(int x, int y);

// A gtest fixture that powers up the default machine before each test.
class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { PowerUpTestMachine(); }
};
