// The machine itself running what the fuzzer gives it, for a few frames under the sanitizers: as a
// cartridge started by our OS, as the whole of RAM (its code reaching every hardware register, the OS's
// interrupts running through whatever vectors it leaves), or as a program file booted from its disk.
// The first byte picks the way and the machine: bits 0-1 the way, bits 2-3 the model, bit 4 PAL.
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "fuzz_common.h"
#include "host/menus.h"
#include "host/trace.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/keys.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "storage/disk_image.h"
#include "storage/file_devices.h"
#include "storage/program_file.h"
#include "storage/roms.h"
#include "storage/sio.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"

namespace {

void BuildOnce() {
    static bool built = false;
    if (built) return;
    built = true;
    FuzzHeadlessDesktop();
    BuildNzTable();
    BuildDmaMaps();
    BuildPalette();
    BuildDisplayBitmapInfo();
    BuildSoundTables();
    BuildKeyTables();
}

void ResetEveryModule() {
    ResetMachineState();
    ResetCpuState();
    ResetCycleLoopState();
    ResetInterruptState();
    ResetRunControlState();
    ResetMemoryMapState();
    ResetRegisterState();
    ResetAnticState();
    ResetPlayerState();
    BuildPriorityTables(0);
    ClearFrameBuffers();
    ResetKeyboardState();
    ResetJoystickState();
    ResetVoiceTargets();
    ResetSoundVoices();
    ResetSioState();
    ResetDiskState();
    ResetFileDevices();
    ResetRomState();
    ResetTraceState();
    ReleaseAllHostKeys();
    HeadlessClearMessages();
}

bool LoadOurRoms() {
    const std::string dir = VANTREL_RUNTIME_DIR;
    Os800FileName = dir + "/vantrel-os-800.rom";
    OsXlFileName = dir + "/vantrel-os-xl.rom";
    BasicFileName = dir + "/vantrel-basic.rom";
    Os5200FileName = dir + "/vantrel-os-5200.rom";
    return LoadOsRomFiles().Ok && Os800Available && OsXlAvailable && Os5200Available;
}

// Runs until the cycles are used up or the machine leaves its loop (a crash ends the run).
void RunFrames(int frames) {
    for (int64_t left = static_cast<int64_t>(frames) * Timing.CyclesPerFrame; left > 0;) {
        int64_t step = left < Timing.CyclesPerFrame ? left : Timing.CyclesPerFrame;
        if (RunCycles(step) != LoopExit::None) return;
        left -= step;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536 + 1) return 0;
    BuildOnce();
    uint8_t mode = data[0];
    data++, size--;
    ResetEveryModule();
    if (!LoadOurRoms()) __builtin_trap(); // the build makes them beside the program
    SpeedCap = 0;
    RunWithoutWindow = 1;
    static const DeviceModel models[4] = {DeviceModel::Atari800, DeviceModel::Atari800XL,
                                          DeviceModel::Atari130XE, DeviceModel::Atari5200};
    AddressMap.Model = models[mode >> 2 & 3];
    SetVideoRegion(mode & 0x10 ? VideoRegion::PAL : VideoRegion::NTSC);
    int way = mode & 3;
    int frames = 3;

    if (way == 0 || way == 3) {
        // A cartridge of the size the slot takes, the rest of it zero.
        CartridgeKind kind = Is5200() ? CartridgeKind::Console : CartridgeKind::Computer;
        size_t slot = Is5200() ? (size > 16384 ? 32768 : 16384) : (size > 8192 ? 16384 : 8192);
        std::vector<uint8_t> cart(slot, 0);
        std::memcpy(cart.data(), data, size < slot ? size : slot);
        if (std::memcmp(cart.data(), "CART", 4) == 0) cart[0] = 0; // raw: a header would be checked
        if (!LoadCartridgeImage(kind, cart.data(), cart.size()).Ok) __builtin_trap();
    } else if (way == 2) {
        std::vector<uint8_t> bytes(data, data + size);
        if (bytes.size() >= 2) bytes[0] = bytes[1] = 0xFF;
        std::vector<ProgramSegment> segments;
        if (!CheckProgramFile(bytes, &segments).empty()) return 0;
        if (Is5200()) AddressMap.Model = DeviceModel::Atari800;
        InsertProgramDisk(bytes, FuzzScratchFile("fuzz.xex"));
        frames = 60; // the loader and the program come over SIO
    }
    if (!PowerUp().Ok) __builtin_trap();
    WarmReset();
    if (way == 1) {
        // RAM below the OS holds the input; the CPU starts at its first byte's address given by the next two.
        size_t ram = static_cast<size_t>(AddressMap.RomBase);
        for (size_t i = 0; i < ram && size > 2; i++)
            Ram.MainMemory[i] = data[2 + i % (size - 2)];
        if (size >= 2) Cpu.PC = static_cast<uint16_t>(data[0] | data[1] << 8) % AddressMap.RomBase;
    }
    RunFrames(frames);
    QuitRequested = 0;
    PowerUpRequest = 0;
    return 0;
}
