#include "core/cpu.h"

#include <cstring>

#include "core/opcodes.h"
#include "host/trace.h"
#include "memory/memory_map.h"

// Placeholder until the instruction handlers land: every opcode is treated as unimplemented.
void CpuStep() {
    CpuCrashed = 1;
}

void EnterInterrupt(uint16_t vector) {
    MainMemory[0x100 + Cpu.SP] = uint8_t(Cpu.PC >> 8);
    Cpu.SP--;
    MainMemory[0x100 + Cpu.SP] = uint8_t(Cpu.PC);
    Cpu.SP--;
    MainMemory[0x100 + Cpu.SP] = uint8_t(((Cpu.NzFlags | Cpu.OtherFlags) & ~FlagB) | 0x20);
    Cpu.SP--;
    Cpu.OtherFlags |= FlagI;
    CyclesLeft += 7;
    Cpu.PC = uint16_t(MainMemory[vector] | MainMemory[uint16_t(vector + 1)] << 8);
}

void TraceCpuCrash() {}

void ResetCpuState() {
    Cpu = CpuRegisters{};
    CyclesLeft = 0;
    DeferredWrite = PendingStore{};
    memset(MicroOpQueue, 0, sizeof MicroOpQueue);
    InstructionRecord = InstructionRecordState{};
    LastHardwareRead = HardwareReadNote{};
    OpcodesExecuted = 0;
    memset(DisassemblyText, 0, sizeof DisassemblyText);
}
