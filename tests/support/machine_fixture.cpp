/*
 * Sets up a whole emulated machine for a test and runs it in controlled steps. PowerUpTestMachine
 * resets the global state of the modules, writes vectors and a default program straight into RAM
 * and enters the reset; a test then loads its own program over the default one. Most run helpers
 * convert their distance to cycles and hand it to RunCycles, while RunUntilPc and StepTestCycles
 * go through StepCycle so they can look at the machine between cycles.
 */
#include "support/machine_fixture.h"
#include "host/run_loop.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "core/run_control.h"
#include "host/menus.h"
#include "host/trace.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "storage/disk_image.h"
#include "storage/file_devices.h"
#include "storage/roms.h"
#include "storage/sio.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"

namespace {

// The tables and the headless window are set up once per process, and later power-ups reuse them.
void BuildTablesOnce() {
    static bool built = false;
    if (built) return;
    built = true;
    BuildTables();
    UseHeadlessWindow();
}

void ResetEveryModule() {
    ResetMachine();
    ResetMenuState();
    ResetTraceState();
    InstallRunLoop();
    ReleaseAllHostKeys();
    HostWindowActive = 1;
    HeadlessReset();
}

// An endless loop, and an RTI, so stray interrupts return harmlessly.
void LoadIdleHandlers(uint16_t nmi, uint16_t irq) {
    // 0x40 is RTI. It is written only for the default addresses, so a handler address chosen by
    // the test is left alone.
    if (nmi == TestIdleNmi) LoadBytes(TestIdleNmi, {0x40});
    if (irq == TestIdleIrq) LoadBytes(TestIdleIrq, {0x40});
}

} // namespace

void PowerUpTestMachine(DeviceModel model, VideoRegion region, uint16_t reset, uint16_t nmi, uint16_t irq) {
    BuildTablesOnce();
    ResetEveryModule();
    AddressMap.Model = model;
    SetVideoRegion(region);
    AddressMap.RomBase = model == DeviceModel::Atari5200 ? 0x4000 : 0xC000;
    PowerUpBanking();
    SpeedCap = 0;
    RunWithoutWindow = 1;
    SetVector(0xFFFA, nmi);
    SetVector(0xFFFC, reset);
    SetVector(0xFFFE, irq);
    LoadIdleHandlers(nmi, irq);
    // A default program: JMP to itself.
    LoadBytes(reset, {0x4C, static_cast<uint8_t>(reset & 0xFF), static_cast<uint8_t>(reset >> 8)});
    // Comes last because the reset takes PC from the vector written above.
    ResetMachineCore();
}

void ResetTestMachine() {
    ResetMachineCore();
}

// Bytes go to consecutive addresses, and the 16-bit address wraps from 0xFFFF to 0.
void LoadBytes(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        Ram.MainMemory[address++] = b;
}

void LoadBytes(uint16_t address, const std::vector<uint8_t> &bytes) {
    for (uint8_t b : bytes)
        Ram.MainMemory[address++] = b;
}

std::vector<uint8_t> ReadTestFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool LoadTestProgram(const std::string &name, uint16_t address) {
    std::vector<uint8_t> bytes = ReadTestFile(std::string(VANTREL_TEST_ASM_DIR) + "/" + name + ".bin");
    // The program may end exactly at the top of memory: 0xE000 bytes at 0x2000 still fit. On
    // failure nothing has been written.
    if (bytes.empty() || address + bytes.size() > 0x10000) return false;
    LoadBytes(address, bytes);
    return true;
}

void SetVector(uint16_t vector, uint16_t target) {
    Ram.MainMemory[vector] = static_cast<uint8_t>(target & 0xFF);
    Ram.MainMemory[vector + 1] = static_cast<uint8_t>(target >> 8);
}

LoopExit RunTestCycles(int64_t cycles) {
    return RunCycles(cycles);
}

LoopExit RunTestLines(int lines) {
    return RunCycles(static_cast<int64_t>(lines) * CyclesPerLine);
}

LoopExit RunTestFrames(int frames) {
    return RunCycles(static_cast<int64_t>(frames) * Timing.CyclesPerFrame);
}

// Turns the beam position into a distance from the current frame cycle. If the position has
// passed, or is the current one, the distance grows by a frame: target 300 at frame cycle 500
// gives -200 + CyclesPerFrame.
LoopExit RunToBeam(int scanline, int cycle) {
    int64_t target = static_cast<int64_t>(scanline) * CyclesPerLine + cycle;
    int64_t ahead = target - Timing.FrameCycle;
    if (ahead <= 0) ahead += Timing.CyclesPerFrame;
    return RunCycles(ahead);
}

bool RunUntilPc(uint16_t pc, int64_t maxCycles) {
    for (int64_t n = 0; n < maxCycles; n++) {
        // PC alone is not enough, as it can match while an instruction is still using up its
        // cycles or the CPU is halted. The test comes before the step, so a machine already at pc
        // returns without moving.
        if (Cpu.PC == pc && Timing.CyclesLeft <= 0 && !Timing.CpuHalted) return true;
        StepCycle();
        if (LoopExitReason != LoopExit::None) return false;
    }
    return Cpu.PC == pc;
}

LoopExit StepTestCycles(int64_t cycles) {
    // Cleared first, or a reason left from an earlier run would stop this one after a single
    // cycle.
    LoopExitReason = LoopExit::None;
    for (int64_t n = 0; n < cycles; n++) {
        StepCycle();
        if (LoopExitReason != LoopExit::None) break;
    }
    return LoopExitReason;
}

uint8_t FramePixel(int x, int y) {
    return Video.FrameBuffer[y * FrameWidth + x];
}
