// The busy machine the benchmarks run: tests/asm/busy_frame.s over plain RAM, no window.
#pragma once
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "input/keyboard.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/window.h"
#include "sound/sound_tables.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"

// 24 mode 2 lines with LMS and a DLI each, player/missile DMA, a POKEY timer IRQ and a main loop on
// hardware registers, on a 400/800 or another model. false (with a message) when the program has not been
// assembled.
inline bool SetUpBusyMachine(DeviceModel model = DeviceModel::Atari800) {
    std::string path = std::string(VANTREL_TEST_ASM_DIR) + "/busy_frame.bin";
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (program.empty()) {
        fprintf(stderr, "%s not found: build the target test_programs first\n", path.c_str());
        return false;
    }
    BuildTables();
    UseHeadlessWindow();
    ResetMachine();
    AddressMap.Model = model;
    PowerUpBanking();
    SpeedCap = 0;
    RunWithoutWindow = 1;
    std::memcpy(Ram.MainMemory + 0x2000, program.data(), program.size());
    const uint8_t vectors[6] = {0x03, 0x20, 0x00, 0x20, 0x06, 0x20}; // NMI $2003, reset $2000, IRQ $2006
    std::memcpy(Ram.MainMemory + 0xFFFA, vectors, sizeof vectors);
    ResetMachineCore();
    RunCycles(10LL * Timing.CyclesPerFrame); // past the program's set-up
    return true;
}
