// The emulator's own CIO devices, behind the handler table our OS ROMs give P:, D: and H:: H1: to H4: are
// host folders, D1: and D2: the DOS 2 file system of the disk images (until a booted DOS puts its own D:
// in the handler table), P: a text file in the Trace folder. Each entry of that table is a stub that
// halts with a function byte after the opcode; the CPU's halt path hands it here instead of crashing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine.h"
#include "memory/memory_map.h"
#include "storage/atari_names.h"

// The stub: the halt opcode, the function byte (open, close, get, put, status, special), then RTS.
constexpr uint8_t DeviceStubOpcode = 0x02, DeviceFunctionBase = 0xD0, DeviceFunctionCount = 6;
// Host-side work of one call, as the CPU counts it: about what a small handler of the machine takes.
constexpr int DeviceCallCycles = 12;

constexpr int HostDeviceCount = 4;
constexpr int DeviceChannelCount = 8; // one per IOCB

// What an open IOCB of ours holds: the whole file, read at the open and written at the close.
struct DeviceChannel {
    uint8_t Device = 0; // 'H', 'D', 'P'; 0 when closed
    uint8_t Unit = 0;
    uint8_t Mode = 0; // ICAX1 of the open
    bool Changed = false;
    std::string Folder;   // H: (and D: as the H1: folder)
    std::string HostName; // the file in the folder
    AtariName Name{};     // D: on a disk image
    std::vector<uint8_t> Data;
    uint32_t Position = 0;
};

struct FileDevicesState {
    std::string HostFolders[HostDeviceCount + 1]; // H1: to H4:; entry 0 unused; empty: not set
    uint8_t DiskIsHostFolder = 0;                 // D: works on the H1: folder instead of the disks
    std::string PrinterPath;                      // where P: appends its lines
    DeviceChannel Channels[DeviceChannelCount];
};
inline FileDevicesState FileDevices{};

// A stub of our OS at `address`: only in the OS ROM as mapped, never in RAM or a cartridge.
inline bool DeviceStubAt(uint16_t address) {
    if (address < 0xE400 || address > 0xFFF0 || Is5200() || MemoryMapping.OsRomSwitchedOut) return false;
    const uint8_t function = Ram.MainMemory[address + 1];
    return function >= DeviceFunctionBase && function < DeviceFunctionBase + DeviceFunctionCount &&
           Ram.MainMemory[address + 2] == 0x60;
}

struct DeviceAnswer {
    uint8_t A, Y;
};
// Carries out the stub's call: `x` and `a` as the handler was entered (X the IOCB offset, A the byte of a
// PUT); the device and the command come from CIO's zero-page IOCB.
DeviceAnswer CallFileDevice(uint8_t functionByte, uint8_t x, uint8_t a);

// Writes what the open channels hold and closes them: at power-up and when the program ends.
void CloseFileDevices();
// Sets H1: to H4: (n = 1-4) to a folder; an empty text leaves it unset.
void SetHostFolder(int n, const std::string &folder);
// Program-start state, the folders kept empty.
void ResetFileDevices();
