// Drives ANTIC scanline by scanline the way the cycle loop does (latch and preparation at cycle 0, the
// screen capture, the render pass at cycle 108), with a display list and screen data placed in memory.
#pragma once
#include "core/machine.h"
#include "host/trace.h"
#include "memory/memory_map.h"
#include "memory/register_log.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"
#include "video/playfield.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

// What the preparation pass left for one scanline.
struct PreparedLine {
    std::string Map;
    LineDmaCountsData Counts;
    uint8_t Dli;
};

class VideoTest : public ::testing::Test {
  protected:
    static constexpr uint16_t DisplayList = 0x0600;
    static constexpr uint16_t Screen = 0x2000;

    void SetUp() override {
        std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
        AddressMap.Model = DeviceModel::Atari800;
        SetVideoRegion(VideoRegion::NTSC);
        BuildDmaMaps();
        BuildPalette();
        ResetPlayerState();
        ResetRegisterState();
        ResetMemoryMapState();
        ResetAnticState();
        ResetRegisterLogCarry();
        AnticChip.CarriedRows = 0; // the log's rows are zero: every row one value
        ClearFrameBuffers();
        TraceDisplay = TraceInterrupts = Tracing = 0;
        ScanlineRuler = 0;
        Timing.Scanline = 0;
        Prepared.assign(262, PreparedLine{});
        AnticChip.AnticState.DisplayListCounter = DisplayList;
    }
    void TearDown() override { ResetMemoryMapState(); }

    // Display-list bytes at DisplayList.
    void SetDisplayList(std::initializer_list<uint8_t> bytes) { Poke(DisplayList, bytes); }
    void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            Ram.MainMemory[address++] = b;
    }
    // A register's value from `cycle` of the line on (the write handler's log entry, carried forward). Its
    // bit in AnticChip.CarriedRows is set as the line's writes would leave it: clear while the row holds one
    // value.
    void Log(RegisterLogIndex reg, uint8_t value, int cycle = 0) {
        for (int c = cycle; c < 114; c++)
            AnticChip.LineRegisterLog[reg][c] = value;
        const uint8_t *log = AnticChip.LineRegisterLog[reg];
        const bool oneValue = std::all_of(log, log + 114, [&](uint8_t v) { return v == log[0]; });
        AnticChip.CarriedRows =
            oneValue ? AnticChip.CarriedRows & ~(1u << reg) : AnticChip.CarriedRows | 1u << reg;
    }
    void SetColours(uint8_t bk, uint8_t pf0, uint8_t pf1, uint8_t pf2, uint8_t pf3) {
        ChipRegisters.ColBk = bk;
        uint8_t pf[4] = {pf0, pf1, pf2, pf3};
        for (int n = 0; n < 4; n++) {
            ChipRegisters.ColPf[n] = pf[n];
            Log(static_cast<RegisterLogIndex>(LogColpf0 + n), pf[n]);
        }
    }
    void SetChbase(uint8_t value) {
        AnticChip.Chbase = value;
        Log(LogChbase, value);
    }
    void SetChactl(uint8_t value) {
        Ram.MainMemory[0xD401] = value;
        Log(LogChactl, value);
    }
    void SetGtiaMode(uint8_t prior) {
        GtiaPlayers.PlanInputs.Prior = prior;
        GtiaPlayers.GtiaMode = prior & 0xC0;
    }

    void RunLine(int line) {
        Timing.Scanline = line;
        Timing.LineCycle = 0;
        LatchDmactl();
        AnticChip.ScreenCaptureIndex = 0;
        PrepareScanline();
        if (line < static_cast<int>(Prepared.size()))
            Prepared[line] = {Timing.LineDmaMap, AnticChip.LineDmaCounts, Interrupts.DliRequest};
        // The loop captures a screen byte at each G cycle and the rest before the render pass.
        for (; AnticChip.ScreenCaptureIndex < ScreenCaptureSize; AnticChip.ScreenCaptureIndex++)
            AnticChip.LineScreenCapture[AnticChip.ScreenCaptureIndex] = Ram.MainMemory[static_cast<uint16_t>(
                AnticChip.ScreenCaptureAddress + AnticChip.ScreenCaptureIndex)];
        RenderScanline();
    }
    void RunLines(int from, int to) {
        for (int s = from; s <= to; s++)
            RunLine(s);
    }
    // Runs the scanlines before `line`, so CurrentRow stands at its row.
    void StartAt(int line) {
        ResetAnticFrame();
        RunLines(0, line - 1);
    }
    void RunFrame() {
        ResetAnticFrame();
        RunLines(0, 261);
    }

    uint8_t Pixel(int line, int x) const { return Video.FrameBuffer[line * FrameWidth + x]; }
    // True when pixels [from, to] of the row all hold colour.
    bool Span(int line, int from, int to, uint8_t colour) const {
        for (int x = from; x <= to; x++)
            if (Pixel(line, x) != colour) return false;
        return true;
    }
    std::vector<uint8_t> Pixels(int line, int from, int count) const {
        return std::vector<uint8_t>(Video.FrameBuffer + line * FrameWidth + from,
                                    Video.FrameBuffer + line * FrameWidth + from + count);
    }

    std::vector<PreparedLine> Prepared;
};
