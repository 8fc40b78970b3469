/*
 * Moves the emulated machine between its states: model choice, power-up, warm reset, program
 * start, and capture or restore of a whole state. SelectModel, PowerUp and WarmReset are meant to
 * run in that order on a model change, and share RemoveMediaOnPowerUp, which the first sets, the
 * second reads and the third clears. WarmReset ends in ResetMachineCore, which fetches the program
 * counter from the OS ROM that PowerUp installed. ResetMachine instead lays a default state over
 * everything, then lets each module set its own starting values.
 */
#include "core/machine.h"

#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/host_events.h"
#include "core/interrupts.h"
#include "core/rewind.h"
#include "core/run_control.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "storage/cartridge.h"
#include "storage/disk_image.h"
#include "storage/file_devices.h"
#include "storage/roms.h"
#include "storage/sio.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"

// All the frame timing is derived from the region here, so Region must not be assigned alone.
// ResetMachineCore calls this with the current region to derive the values again.
void SetVideoRegion(VideoRegion region) {
    Timing.Region = region;
    bool pal = region == VideoRegion::PAL;
    Timing.LinesPerFrame = pal ? 312 : 262;
    Timing.CyclesPerFrame = CyclesPerLine * (pal ? 312 : 262);
    Timing.FramePeriodMs = pal ? 20 : 17;
    Timing.SpeedPercentDivisor = pal ? 50 : 59;
    Timing.FpsDisplayAddend = pal ? 0 : 1;
}

// For example, entry $00 holds FlagZ, $01 holds 0 and $80 holds FlagN.
void BuildNzTable() {
    for (int v = 0; v < 256; v++)
        NzTable[v] = NzFlagsOf(v);
}

namespace {

constexpr int RomMenuPosition = MenuRom;
constexpr const char *EmptyRomCaption = "ROM [-]";

// The idle line: refresh cycles only, every fourth from 25.
void SetIdleLineMap() {
    std::memset(Timing.LineDmaMap, '.', CyclesPerLine);
    for (int k = 25; k <= 57; k += 4)
        Timing.LineDmaMap[k] = 'R';
    // The map is kept as a terminated string, so it needs CyclesPerLine + 1 entries.
    Timing.LineDmaMap[CyclesPerLine] = 0;
    Timing.LineDmaMapKey = 0;
}

// Posts all four items, so the previous model's check is cleared along with setting the new one.
// AddressMap.Model must already hold the new model.
void CheckDeviceMenu() {
    PostMenuCheck(Id400800, AddressMap.Model == DeviceModel::Atari800);
    PostMenuCheck(Id800XL, AddressMap.Model == DeviceModel::Atari800XL);
    PostMenuCheck(Id130XE, AddressMap.Model == DeviceModel::Atari130XE);
    PostMenuCheck(Id5200, AddressMap.Model == DeviceModel::Atari5200);
}

} // namespace

// Clears the whole 64K address space, OS ROM included, so PowerUp has to follow before the CPU can
// run.
void SelectModel() {
    RemoveCartridgeOnModelChange();
    PostFitWindow();
    std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
    RemoveMediaOnPowerUp = 1;
    PostMenuEnable(IdInsertSuperRom, true);
    CheckDeviceMenu();
}

// If the OS ROM can't be installed this returns early: the file devices are already closed, but
// RAM, banking and cartridge state have not been touched here.
LoadResult PowerUp() {
    QuitRequested = 0;
    CloseFileDevices(); // what the program wrote through our devices is kept
    LoadResult os = InstallOsRom();
    if (!os.Ok) return os;
    if (Is5200()) AddressMap.RomBase = 0x4000;
    if (RemoveMediaOnPowerUp) {
        SetMenuCaption(RomMenuPosition, EmptyRomCaption);
        // Marks the slot empty for the tests below, so a 5200 gets its empty-slot header and the
        // cartridge data is ejected.
        Slot.CartridgePresent = 0;
        PostFitWindow();
    }
    if (Is5200() && !Slot.CartridgePresent) Write5200EmptySlotHeader();
    // Clears only below RomBase, $0000-$3FFF on the 5200, leaving the ROM area above it alone.
    std::memset(Ram.MainMemory, 0, static_cast<size_t>(AddressMap.RomBase));
    PowerUpBanking();
    // The board's latches come up in their power-up state with the power.
    if (Slot.CartridgePresent)
        CartridgePowerUp();
    else
        EjectCartridgeData();
    return LoadOk();
}

// With RemoveMediaOnPowerUp clear, this skips the media removal and the RAM clear. Either way
// ResetMachineCore comes after the banking reset, because it reads the reset vector through
// MainMemory.
void WarmReset() {
    RewindBreak();
    DriveBusy = 0;
    Slot.SuperRomBank = 0;
    PowerUpRequest = 0;
    ResetXlBanking();
    if (RemoveMediaOnPowerUp) {
        RemoveCartridgeOnPowerUp();
        ResetDrives();
        // The drive items follow the model in ResetDrives; sound stays selectable.
        PostMenuEnable(IdSound, true);
        PostMenuEnable(IdDiskNoise, true);
        AddressMap.RomBase = Is5200() ? 0x4000 : 0xC000;
        std::memset(Ram.MainMemory, 0, static_cast<size_t>(AddressMap.RomBase));
        // Used up: a later RESET key on the XL/XE is a warm reset that keeps RAM and media.
        RemoveMediaOnPowerUp = 0;
    }
    ResetRunControlTicks();
    ResetSioPowerUp();
    ResetSoundVoices();
    ResetMachineCore();
    StopAllSound();
    PostFitWindow();
}

void ResetMachineCore() {
    // The register area, and the 5200's whole register and ROM window below the OS.
    std::memset(Ram.MainMemory + 0xD000, 0, 0x800);
    // Covers $C000-$F7FF and stops there, so the reset vector at $FFFC read below survives.
    if (Is5200()) std::memset(Ram.MainMemory + 0xC000, 0, 0x3800);
    Timing.KeyboardTickCounter = 75;
    KeyboardScan.LastKeyCode = 0xFF;
    ResetAnticFrame();
    AnticChip.DisplayListDma = AnticChip.DmaChoice.PlayerDma = AnticChip.DmaChoice.MissileDma = 0;
    Timing.Scanline = 0;
    Timing.VcountLine = 0; // the loop left at VBLANK: VCOUNT starts over with the scanline
    PowerUpRegisters();
    // A key already held at power-up must not raise a keyboard interrupt later.
    ScanKeyboard();
    Ram.MainMemory[NMIST] = 0x00;
    Ram.MainMemory[IRQST] = 0xF7; // nothing to send: serial output complete
    // The vector is stored low byte first: $00 then $E0 gives $E000.
    Cpu.PC = static_cast<uint16_t>(Ram.MainMemory[0xFFFC] | Ram.MainMemory[0xFFFD] << 8);
    Cpu.OtherFlags = FlagI;
    Interrupts.NmiLatched = 0;
    Interrupts.NmiPending = 0;
    Interrupts.IrqEnableMask = 0;
    DiskTurbo = 0;
    FramePaintPending = 0;
    WindowInactiveStop = 0;
    SetVideoRegion(Timing.Region);
    CpuCrashed = 0;
    ModelChangeRequest = 0;
    ResetCycleLoopState();
    Timing.FrameCycle = 0;
    Timing.LineCycle = 0;
    Timing.WsyncHaltCycle = 0xFF;
    PacingDeadline = PlatformMilliseconds();
    Timing.MicroOpQueue[0] = 0;
    Ram.MainMemory[PORTA] = 0;
    SetIdleLineMap();
}

void ResetMachineState() {
    AddressMap.Model = DeviceModel::Atari800;
    SetVideoRegion(VideoRegion::NTSC);
    Cpu = {};
    std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
    AddressMap.RomBase = 0xC000;
    Timing.FrameCycle = Timing.LineCycle = Timing.Scanline = 0;
    Timing.CyclesLeft = 0;
    Timing.DeferredWrite = {};
    std::memset(Timing.MicroOpQueue, 0, sizeof Timing.MicroOpQueue);
    Timing.CpuHalted = 0;
    Timing.WsyncHaltCycle = 0xFF;
    Timing.VcountLine = 0;
    SetIdleLineMap();
    Interrupts.NmiPending = Interrupts.NmiLatched = Interrupts.DliRequest = Interrupts.IrqEnableMask = 0;
    FrameSkip = FrameSkipSetting = 1;
    DiskTurbo = 0;
    SpeedCap = 1;
    BulletTime = 0;
    ScanlineRuler = 0;
    RulerLine = 0;
    FramePaintPending = 0;
    PowerUpRequest = 0;
    RemoveMediaOnPowerUp = 0;
    ModelChangeRequest = 0;
    QuitRequested = 0;
    CpuCrashed = 0;
    CrashSeries = {};
    PauseOnRepeatedCrash = 0;
    CheatMode = 0;
    WindowInactiveStop = 0;
    LoopExitReason = LoopExit::None;
}

void BuildTables() {
    BuildNzTable();
    BuildDmaMaps();
    BuildPalette();
    BuildDisplayBitmapInfo();
    BuildSoundTables();
    BuildKeyTables();
}

// MACHINE_SECTIONS applies the macro to each listed section, and RestoreMachine uses the same
// list, so a section added there is both saved and restored. Pointers are saved as offsets, which
// stay meaningful when the state is loaded at other addresses.
void CaptureMachine(MachineState &state) {
#define CAPTURE_SECTION(Type, Name) state.Name = Name;
    MACHINE_SECTIONS(CAPTURE_SECTION)
    state.Loop = SaveLoopPosition();
    state.Links.CurrentRow = CurrentRowOffset();
    state.Links.SelectedBankBuffer = static_cast<int32_t>(SelectedBankBuffer - MemoryMapping.ExtendedRam);
}

// The sections are copied first, then the loop position and the pointers are rebuilt from their
// saved forms.
void RestoreMachine(const MachineState &state) {
#define RESTORE_SECTION(Type, Name) Name = state.Name;
    MACHINE_SECTIONS(RESTORE_SECTION)
    RestoreLoopPosition(state.Loop);
    SetCurrentRowOffset(state.Links.CurrentRow);
    SelectedBankBuffer = MemoryMapping.ExtendedRam + state.Links.SelectedBankBuffer;
}

// The order matters: the default state goes in first, since restoring it later would overwrite the
// nonzero values the module resets set, such as RomBase $C000. BuildTables is not called from here
// and must be run separately.
void ResetMachine() {
    static const MachineState *fresh = new MachineState{}; // too large for the stack
    ResetHostEvents(); // what the modules post as they reset goes to the host
    RestoreMachine(*fresh);
    RewindClear();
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
}
