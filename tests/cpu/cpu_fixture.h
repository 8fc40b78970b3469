// A bare CPU over plain memory: no loop, no chips. Each test starts from the program-start state.
#pragma once
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>

#include "core/cpu.h"
#include "core/machine.h"
#include "host/trace.h"
#include "memory/memory_map.h"

class CpuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildNzTable();
        ResetCpuState();
        memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
        AddressMap.RomBase = 0xC000;
        AddressMap.HardwareReadLow = 0xD000;
        AddressMap.HardwareReadHigh = 0xD7FF;
        CpuCrashed = 0;
        Tracing = TraceCpu = TraceCpuRamOnly = 0;
        TraceStore.Count = 0;
        Timing.Scanline = Timing.LineCycle = 0;
        Cpu.SP = 0xFF;
        Cpu.OtherFlags = FlagI;
    }
    void TearDown() override {
        Tracing = TraceCpu = TraceCpuRamOnly = 0;
        TraceStore.Count = 0;
        AddressMap.RomBase = 0xC000;
    }

    static void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            Ram.MainMemory[address++] = b;
    }
    // Places the bytes at address, points PC there and runs one instruction; returns its cycles.
    static int Run(uint16_t address, std::initializer_list<uint8_t> bytes) {
        Poke(address, bytes);
        Cpu.PC = address;
        return Step();
    }
    static int Step() {
        Timing.CyclesLeft = 0;
        CpuStep();
        return Timing.CyclesLeft + 1;
    }
    static uint8_t Status() { return uint8_t(Cpu.NzFlags | Cpu.OtherFlags); }
};
