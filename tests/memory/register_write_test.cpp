// What each register write does to the chip state, and what it leaves in Ram.MainMemory.
#include <string>

#include "core/cycle_loop.h"
#include "memory_fixture.h"
#include "platform/clock.h"
#include "sound/sound_data.h"
#include "sound/sound_tables.h"

namespace {

using RegisterWrites = MemoryTest;

// Registers whose value goes to chip state only, not into Ram.MainMemory.
TEST_F(RegisterWrites, GtiaRegistersSetTheirState) {
    // Each row pairs an address with the chip field it must change, taking the first and last
    // register of a group where there are several, so an index that is off by one shows up.
    struct Case {
        uint16_t address;
        uint8_t *state;
        uint8_t bits; // the colour registers keep no luminance bit 0
    } cases[] = {
        {0xD000, &GtiaPlayers.PlanInputs.HposPlayer[0], 0xFF},
        {0xD003, &GtiaPlayers.PlanInputs.HposPlayer[3], 0xFF},
        {0xD004, &GtiaPlayers.PlanInputs.HposMissile[0], 0xFF},
        {0xD007, &GtiaPlayers.PlanInputs.HposMissile[3], 0xFF},
        {0xD00D, &GtiaPlayers.GrafPlayer[0], 0xFF},
        {0xD010, &GtiaPlayers.GrafPlayer[3], 0xFF},
        {0xD011, &GtiaPlayers.GrafMissile, 0xFF},
        {0xD012, &GtiaPlayers.PlanInputs.ColPm[0], 0xFE},
        {0xD015, &GtiaPlayers.PlanInputs.ColPm[3], 0xFE},
        {0xD016, &ChipRegisters.ColPf[0], 0xFE},
        {0xD019, &ChipRegisters.ColPf[3], 0xFE},
        {0xD01A, &ChipRegisters.ColBk, 0xFE},
    };
    uint8_t value = 0x11;
    for (const Case &c : cases) {
        // The step gives every row its own value, from 0x24 to 0xF5 without wrapping, so a store
        // that lands in another row's field is noticed. $D012 gets 0xA9 and must keep 0xA8, which
        // exercises the dropped bit 0.
        value = static_cast<uint8_t>(value + 0x13);
        Store(c.address, value);
        EXPECT_EQ(*c.state, value & c.bits) << std::hex << c.address;
        EXPECT_EQ(Ram.MainMemory[c.address], 0) << std::hex << c.address;
    }
}

// Only the low two bits count, and code 2 is turned into 0 before it is kept. So 0xFE (low bits 2)
// gives 0, 0xFD gives 1 and 0xFF gives 3.
TEST_F(RegisterWrites, PlayerWidthCodeTwoMeansSingle) {
    const uint8_t written[] = {0, 1, 2, 3, 0xFE, 0xFD, 0xFF};
    const uint8_t code[] = {0, 1, 0, 3, 0, 1, 3};
    for (int i = 0; i < 7; i++) {
        Store(0xD00A, written[i]);
        EXPECT_EQ(GtiaPlayers.PlanInputs.SizePlayer[2], code[i]) << int(written[i]);
    }
}

// Unlike the player widths, code 2 is kept as it is. 0xAA is the bit pattern 10 10 10 10, so all
// four missiles get 2.
TEST_F(RegisterWrites, MissileWidthsKeepCodeTwo) {
    Store(0xD00C, 0xAA);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(GtiaPlayers.PlanInputs.SizeMissile[n], 2);
    Store(0xD00C, 0xE4); // fields 3, 2, 1, 0 from the top
    EXPECT_EQ(GtiaPlayers.PlanInputs.SizeMissile[0], 0);
    EXPECT_EQ(GtiaPlayers.PlanInputs.SizeMissile[1], 1);
    EXPECT_EQ(GtiaPlayers.PlanInputs.SizeMissile[2], 2);
    EXPECT_EQ(GtiaPlayers.PlanInputs.SizeMissile[3], 3);
}

TEST_F(RegisterWrites, PriorVdelayGractlAreStoredAndTakeEffect) {
    Store(0xD01B, 0x31);
    EXPECT_EQ(Ram.MainMemory[0xD01B], 0x31);
    // The PRIOR fields keep their bits in place instead of shifting them down: 0x31 splits into
    // 0x20 for multicolour, 0x10 for the fifth player and 0x01 for the priority. Bits 6 and 7 are
    // clear, so GtiaMode is 0.
    EXPECT_EQ(GtiaPlayers.FifthPlayer, 0x10);
    EXPECT_EQ(GtiaPlayers.MultiColourPlayers, 0x20);
    EXPECT_EQ(GtiaPlayers.GtiaMode, 0);
    EXPECT_EQ(GtiaPlayers.PriorityValues[0], 1); // PRIOR bit 0: players above the playfield
    EXPECT_EQ(GtiaPlayers.PriorityValues[4], 3);
    Store(0xD01C, 0x21);
    EXPECT_EQ(GtiaPlayers.Vdelay, 0x21);
    EXPECT_EQ(Ram.MainMemory[0xD01C], 0x21);
    Store(0xD01D, 0x03);
    EXPECT_EQ(GtiaPlayers.Gractl, 0x03);
    EXPECT_EQ(Ram.MainMemory[0xD01D], 0x03);
}

TEST_F(RegisterWrites, HitclrClearsAllCollisions) {
    for (uint8_t &b : GtiaPlayers.CollisionBytes)
        b = 0x0F;
    // The collision bytes are all set beforehand, and a single store must clear the whole array
    // whatever value is written.
    Store(0xD01E, 0);
    for (uint8_t b : GtiaPlayers.CollisionBytes)
        EXPECT_EQ(b, 0);
}

// Registers the renderer samples per cycle log their value at the current Timing.LineCycle.
TEST_F(RegisterWrites, MidLineRegistersGoIntoTheLineLog) {
    // `stored` tells whether the register also leaves its byte in Ram.MainMemory; of these only
    // $D401 does. 0x9C has bit 0 clear, so the colour registers log it unchanged.
    struct Case {
        uint16_t address;
        RegisterLogIndex log;
        bool stored;
    } cases[] = {
        {0xD011, LogGrafm, false},  {0xD016, LogColpf0, false}, {0xD017, LogColpf1, false},
        {0xD018, LogColpf2, false}, {0xD019, LogColpf3, false}, {0xD401, LogChactl, true},
        {0xD409, LogChbase, false},
    };
    Timing.LineCycle = 57;
    for (const Case &c : cases) {
        Store(c.address, 0x9C);
        EXPECT_EQ(AnticChip.LineRegisterLog[c.log][57], 0x9C) << std::hex << c.address;
        EXPECT_EQ(Ram.MainMemory[c.address], c.stored ? 0x9C : 0) << std::hex << c.address;
    }
    // CHBASE is kept in a field of its own as well as in the log, and the last row of the table
    // has just written it.
    EXPECT_EQ(AnticChip.Chbase, 0x9C);
}

// The output pulse rate each voice is tuned to (its waveform's rate over its samples per pulse).
double PulseHz(int voice) {
    // Dividing by the samples per pulse takes the waveform out of the rate, so the result depends
    // on clock and divider alone. The distortion in the top three bits of AUDC chooses the
    // waveform.
    return VoiceTargetRate[voice] / SamplesPerPulse(ChipRegisters.Audc[voice] >> 5);
}

// Each voice's clock and divider by AUDCTL: +1 on the 64 kHz and 15 kHz clocks, +4 for channels 1 and 3
// at 1.79 MHz, +7 for a joined pair at 1.79 MHz; the low voice of a pair counts 256 per underflow.
TEST_F(RegisterWrites, AudctlChoosesEachVoicesClockAndDivider) {
    constexpr double F = 1789773, K64 = F / 28, K15 = F / 114;
    // The AUDCTL bits at work are 0x01 for the 15 kHz clock, 0x40 and 0x20 for channels 1 and 3 at
    // 1.79 MHz, and 0x10 and 0x08 for joining 1+2 and 3+4. With 0x50 the pair's divider is 100 *
    // 256 + 10 + 7 = 25617. 0x86 has none of these bits and must give the same result as 0x00.
    struct Case {
        uint8_t audctl;
        double clock[4], divider[4];
    } cases[] = {
        {0x00, {K64, K64, K64, K64}, {11, 101, 31, 256}},
        {0x01, {K15, K15, K15, K15}, {11, 101, 31, 256}},
        {0x40, {F, K64, K64, K64}, {14, 101, 31, 256}},
        {0x20, {K64, K64, F, K64}, {11, 101, 34, 256}},
        {0x60, {F, K64, F, K64}, {14, 101, 34, 256}},
        {0x10, {K64, K64, K64, K64}, {256, 100 * 256 + 11, 31, 256}},
        {0x50, {F, F, K64, K64}, {256, 100 * 256 + 17, 31, 256}},
        {0x08, {K64, K64, K64, K64}, {11, 101, 256, 255 * 256 + 31}},
        {0x28, {K64, K64, F, F}, {11, 101, 256, 255 * 256 + 37}},
        {0x19, {K15, K15, K15, K15}, {256, 100 * 256 + 11, 256, 255 * 256 + 31}},
        {0x86, {K64, K64, K64, K64}, {11, 101, 31, 256}},
    };
    const uint8_t audf[4] = {10, 100, 30, 255};
    for (int v = 0; v < 4; v++) {
        // AUDC goes first so that every voice has its waveform before it is tuned. 0xA8 is
        // distortion 5 at volume 8.
        Store(static_cast<uint16_t>(0xD201 + 2 * v), 0xA8);
        Store(static_cast<uint16_t>(0xD200 + 2 * v), audf[v]);
    }
    for (const Case &c : cases) {
        // No AUDF byte is written inside this loop, so the AUDCTL write alone has to retune all
        // four voices from the bytes kept earlier.
        Store(0xD208, c.audctl);
        for (int v = 0; v < 4; v++) {
            const double expected = c.clock[v] / c.divider[v];
            // The tolerance is relative, because the rate has been multiplied and divided by the
            // samples per pulse and may differ in its last digits.
            EXPECT_NEAR(PulseHz(v), expected, expected * 1e-12)
                << "AUDCTL " << std::hex << int(c.audctl) << " voice " << v;
        }
    }
    EXPECT_EQ(ChipRegisters.Audctl, 0x86);
    EXPECT_EQ(Ram.MainMemory[0xD208], 0);
}

TEST_F(RegisterWrites, AudfWriteUsesTheAudctlInForce) {
    Store(0xD208, 0x01);
    Store(0xD202, 100);
    EXPECT_EQ(ChipRegisters.Audf[1], 100);
    // The 15 kHz clock comes from the AUDCTL written just before, with the unjoined divider 100 +
    // 1 = 101.
    EXPECT_DOUBLE_EQ(PulseHz(1), 1789773.0 / 114 / 101);
    EXPECT_EQ(Ram.MainMemory[0xD202], 0);
    // Joined, the low byte retunes the high voice.
    Store(0xD208, 0x50);
    // This is the low byte of the joined pair. The high byte 100 from the earlier store still
    // counts, so voice 1 is divided by 25610.
    Store(0xD200, 3);
    EXPECT_DOUBLE_EQ(PulseHz(1), 1789773.0 / (100 * 256 + 3 + 7));
}

TEST_F(RegisterWrites, AudcRetunesTheVoiceForItsWaveform) {
    Store(0xD200, 50);
    for (uint8_t audc : {0xA4, 0x04, 0xC4, 0x84}) {
        Store(0xD201, audc);
        // The target rate is compared directly here, so it must scale with the samples per pulse
        // of distortions 5, 0, 6 and 4 while the pulse rate for AUDF 50 stays at the 64 kHz clock
        // / 51.
        EXPECT_DOUBLE_EQ(VoiceTargetRate[0], 1789773.0 / 28 / 51 * SamplesPerPulse(audc >> 5)) << int(audc);
    }
}

// The low four bits index the volume table and the top three bits are the distortion. 0xAF gives
// entry 15 (-50) and distortion 5. Bit 4 belongs to neither: 0x11 gives the volume of entry 1 and
// distortion 0.
TEST_F(RegisterWrites, AudcGivesVolumeAndDistortion) {
    struct Case {
        uint16_t address;
        uint8_t value;
        int voice;
        int32_t volume, distortion;
    } cases[] = {
        {0xD201, 0xAF, 0, -50, 5},   {0xD203, 0x00, 1, 0, 0},    {0xD205, 0xE3, 2, -1300, 7},
        {0xD207, 0x11, 3, -1500, 0}, {0xD201, 0x5A, 0, -500, 2},
    };
    for (const Case &c : cases) {
        Store(c.address, c.value);
        EXPECT_EQ(ChipRegisters.Audc[c.voice], c.value);
        EXPECT_EQ(VoiceTargetVolume[c.voice], c.volume) << std::hex << int(c.value);
        EXPECT_EQ(VoiceTargetDistortion[c.voice], c.distortion) << std::hex << int(c.value);
        EXPECT_EQ(Ram.MainMemory[c.address], 0);
    }
}

// IRQST is active low, so a disabled source has its bit forced to 1, while bit 3 keeps its old
// state. Writing 0xC0 over 0x00 sets 0x3F without 0x08, giving 0x37. An enabled source is not
// cleared by the write: 0x3F with 0x01 keeps bit 0.
TEST_F(RegisterWrites, IrqenSetsDisabledStatusBitsExceptBit3) {
    struct Case {
        uint8_t irqst, irqen, after;
    } cases[] = {
        {0x00, 0x00, 0xF7}, {0x00, 0xC0, 0x37}, {0x00, 0xFF, 0x00}, {0x08, 0x08, 0xFF}, {0x3F, 0x01, 0xFF}};
    for (const Case &c : cases) {
        Ram.MainMemory[IRQST] = c.irqst;
        Store(0xD20E, c.irqen);
        EXPECT_EQ(Interrupts.IrqEnableMask, c.irqen);
        EXPECT_EQ(Ram.MainMemory[IRQST], c.after) << std::hex << int(c.irqst) << " " << int(c.irqen);
    }
}

TEST_F(RegisterWrites, SkresClearsSerialErrorsAndReady) {
    Ram.MainMemory[0xD20F] = 0x0F;
    Sio.SerialInputReady = 1;
    Store(0xD20A, 0x00);
    // The store raises the top three bits, the active-low error flags, and keeps the rest: 0x0F |
    // 0xE0 = 0xEF.
    EXPECT_EQ(Ram.MainMemory[0xD20F], 0xEF);
    EXPECT_EQ(Sio.SerialInputReady, 0);
}

TEST_F(RegisterWrites, PlainPokeyBytesAreKept) {
    Store(0xD20B, 0x12);
    Store(0xD20C, 0x34);
    Store(0xD20F, 0x03); // SKCTL: kept, but not what SKSTAT shows
    EXPECT_EQ(Load(0xD20B), 0x12);
    EXPECT_EQ(Load(0xD20C), 0x34);
    EXPECT_EQ(Ram.MainMemory[0xD20F], 0x03);
    EXPECT_EQ(Load(0xD20F), 0xFF);
}

// A PIA port written with bit 2 of its control register clear (the direction register), then set (the
// port itself): the direction stays as first written, the port byte shows `keptAfterDirection` and then
// the output written. `store` is the fixture's CPU store.
void ExpectDirectionThenOutput(void (*store)(uint16_t, uint8_t), uint16_t port, const uint8_t &direction,
                               uint8_t directionValue, uint8_t keptAfterDirection, uint8_t output) {
    // The control register sits two above its port: $D302 for $D300 and $D303 for $D301.
    const uint16_t control = static_cast<uint16_t>(port + 2);
    // Poked straight into memory, so that the control register's own store handling takes no part
    // in the test.
    Ram.MainMemory[control] = 0x30;
    store(port, directionValue);
    EXPECT_EQ(direction, directionValue);
    EXPECT_EQ(Ram.MainMemory[port], keptAfterDirection);
    Ram.MainMemory[control] = 0x34;
    store(port, output);
    // `direction` is a reference to the chip field, so this reads it afresh and shows that the
    // output write left it alone.
    EXPECT_EQ(direction, directionValue);
    EXPECT_EQ(Ram.MainMemory[port], output);
}

TEST_F(RegisterWrites, PortaGoesToDirectionOrOutputByPactl) {
    // A direction write to PORTA leaves the port's byte in memory at 0.
    ExpectDirectionThenOutput(Store, 0xD300, ChipRegisters.DDRA, 0xF0, 0, 0x5A);
}

TEST_F(RegisterWrites, PortbOnTheComputerWithoutBanking) {
    // PORTB differs from PORTA: its direction value is also left in memory, so 0xC3 is expected
    // there before the output is written.
    ExpectDirectionThenOutput(Store, 0xD301, ChipRegisters.DDRB, 0xC3, 0xC3, 0x11);
}

TEST_F(RegisterWrites, PiaTraceLines) {
    Tracing = 1;
    TracePia = 1;
    // Set directly and not through Store, so it adds no trace line and the count below stays at 3.
    Ram.MainMemory[0xD303] = 0x30;
    Store(0xD302, 0x30);
    Store(0xD300, 0xFF);
    Store(0xD301, 0x3C);
    ASSERT_EQ(TraceStore.Count, 3);
    EXPECT_EQ(std::string(TraceStore.Lines[0]), "  0.  0  PIA: PACTL poked with: $30");
    // The DCR shown is the value just written, so the direction must be updated before the line is
    // formatted.
    EXPECT_EQ(std::string(TraceStore.Lines[1]), "  0.  0  PIA: PORTA poked with: $ff PACTL: $30 DCR: $ff");
    EXPECT_EQ(std::string(TraceStore.Lines[2]), "  0.  0  PIA: PORTB poked with: $3c PBCTL: $30 DCR: $3c");

    PowerUp(DeviceModel::Atari800XL); // PORTB banks there, without a line
    // Both flags are set again after the power-up, so the empty trace below comes from the banking
    // write and not from tracing being off.
    Tracing = 1;
    TracePia = 1;
    Store(0xD301, 0xFF);
    EXPECT_EQ(TraceStore.Count, 0);
    TracePia = 0;
    // With Tracing on but TracePia off even a PACTL write stays silent, so a PIA line needs both
    // flags.
    Store(0xD302, 0x34);
    EXPECT_EQ(TraceStore.Count, 0);
    Tracing = 0;
}

TEST_F(RegisterWrites, AnticRegisters) {
    // The two address registers each replace one byte of the counter and keep the other: 0xABCD
    // becomes 0xAB34, then 0x1234.
    AnticChip.AnticState.DisplayListCounter = 0xABCD;
    Store(0xD402, 0x34);
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, 0xAB34);
    Store(0xD403, 0x12);
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, 0x1234);
    Store(0xD400, 0x3E);
    // DMACTL lands in a pending field, and neither the field nor memory stands in for the other.
    EXPECT_EQ(AnticChip.DmactlPending, 0x3E);
    EXPECT_EQ(Ram.MainMemory[0xD400], 0);
    Store(0xD404, 0x1B);
    // Only the low four bits scroll: 0x1B gives 11, and 16 - 11 leaves 5 clocks to skip, which is
    // also the map column. Memory keeps the full byte.
    EXPECT_EQ(AnticChip.HscrollSkipClocks, 16 - 0x0B);
    EXPECT_EQ(AnticChip.DmaChoice.HscrollMapColumn, 5);
    EXPECT_EQ(Ram.MainMemory[0xD404], 0x1B);
    Store(0xD405, 0xF7);
    // VSCROL is kept whole, including the high four bits.
    EXPECT_EQ(AnticChip.Vscrol, 0xF7);
    Store(0xD407, 0x38);
    EXPECT_EQ(GtiaPlayers.Pmbase, 0x38);
    EXPECT_EQ(Ram.MainMemory[0xD407], 0x38);
    for (uint16_t address : {0xD406, 0xD408, 0xD40B, 0xD40C, 0xD40D, 0xD40E}) {
        Store(address, 0x66);
        EXPECT_EQ(Ram.MainMemory[address], 0x66) << std::hex << address;
    }
    Ram.MainMemory[NMIST] = 0x40;
    // NMIRES clears the status whatever is written; 0xFF is used so that a plain store could not
    // pass for a clear.
    Store(0xD40F, 0xFF);
    EXPECT_EQ(Ram.MainMemory[NMIST], 0);
}

TEST_F(RegisterWrites, WsyncHaltsAtTheCurrentCycle) {
    AnticChip.FrameStatistics.WsyncWrites = 0;
    Timing.LineCycle = 50;
    Store(0xD40A, 0);
    EXPECT_EQ(Timing.WsyncHaltCycle, 50);
    // Cycles on a line run from 0 to 113, so 114 belongs to the next line and the halt cycle wraps
    // to 0.
    Timing.LineCycle = 114; // an instruction finishing past the line end
    Store(0xD40A, 0);
    EXPECT_EQ(Timing.WsyncHaltCycle, 0);
    EXPECT_EQ(AnticChip.FrameStatistics.WsyncWrites, 2u);
    EXPECT_EQ(Ram.MainMemory[0xD40A], 0);
    // Puts back a value that is no cycle of the line, so that no halt from this test is left
    // standing.
    Timing.WsyncHaltCycle = 0xFF;
    Timing.LineCycle = 0;
}

TEST_F(RegisterWrites, OnlyThreeCartridgeControlAddressesKeepTheByte) {
    // The Atari 800 and its default slot are used, and each address is written once, so a kept
    // byte can only come from its own store.
    for (uint16_t address = 0xD500; address <= 0xD509; address++) {
        Store(address, 0x77);
        bool kept = address == 0xD502 || address == 0xD505 || address == 0xD506;
        EXPECT_EQ(Ram.MainMemory[address], kept ? 0x77 : 0) << std::hex << address;
    }
}

TEST_F(RegisterWrites, StimerReloadsTheTimersFromTheAudfBytes) {
    Store(0xD208, 0x00);
    Store(0xD200, 100);
    Store(0xD202, 4);
    // $D206 is channel 4, and it feeds the third timer; channel 3 has none. The reload values are
    // scan lines from the 64 kHz table: 100 gives 49, 4 gives 2 and 255 gives 125.
    Store(0xD206, 255);
    EXPECT_EQ(Interrupts.PokeyTimerReload[0], 0); // AUDF/AUDCTL alone do not touch the timers
    Store(0xD209, 0);
    EXPECT_EQ(Interrupts.PokeyTimerReload[0], 49);
    EXPECT_EQ(Interrupts.PokeyTimerCount[0], 49);
    EXPECT_EQ(Interrupts.PokeyTimerReload[1], 2);
    EXPECT_EQ(Interrupts.PokeyTimerReload[2], 125);
    EXPECT_EQ(Ram.MainMemory[0xD209], 0);
}

TEST_F(RegisterWrites, PbctlIsStoredBeforeTheCommandLineSeesIt) {
    // Raises bit 3 first, because the command line reacts to the change from 1 to 0 and not to the
    // level alone.
    Store(0xD303, 0x3C);
    EXPECT_EQ(Sio.CommandFrameMode, 0);
    Store(0xD303, 0x34); // bit 3 falls: a command frame begins
    EXPECT_EQ(Ram.MainMemory[0xD303], 0x34);
    EXPECT_EQ(Sio.CommandFrameMode, 1);
    Store(0xD20D, 0x31); // SEROUT goes to the bus, not into memory
    EXPECT_EQ(Sio.SioQueue[0], 0x31);
    EXPECT_EQ(Ram.MainMemory[0xD20D], 0);
}

TEST_F(RegisterWrites, SuperRomBankSelectIsNotMirrored) {
    Slot.SuperRomActive = 1;
    // A different first byte in each bank lets $A000 tell which one is in place. $D501 selects
    // Banks[2], so the row is not simply the low address bits.
    Slot.SuperRomBanks[0][0] = 0x61;
    Slot.SuperRomBanks[2][0] = 0x63;
    Store(0xD500, 0);
    EXPECT_EQ(Ram.MainMemory[0xA000], 0x61);
    Store(0xD511, 0x5A); // a plain byte, not $D501
    EXPECT_EQ(Ram.MainMemory[0xA000], 0x61);
    EXPECT_EQ(Ram.MainMemory[0xD511], 0x5A);
    Store(0xD501, 0);
    EXPECT_EQ(Ram.MainMemory[0xA000], 0x63);
}

// Replaces the host clock with one the test sets by hand, so the 100 ms spacing of clicks can be
// checked to the millisecond without waiting.
class ConsoleSpeakerTest : public MemoryTest {
  protected:
    // Static because the clock hook is a plain function pointer and has no object to read from.
    // The value therefore outlives a test, and each test sets it before its first store.
    static inline uint32_t Now = 0;
    static uint32_t FakeClock() { return Now; }
    void SetUp() override {
        MemoryTest::SetUp();
        ClockOverride = FakeClock;
    }
    void TearDown() override { ClockOverride = nullptr; }
};

// A click moves the deadline to the current time plus 100. At 5099 the deadline of 5100 still
// blocks, and at exactly 5100 a new click is allowed and the deadline becomes 5200.
TEST_F(ConsoleSpeakerTest, ClicksAtMostEvery100Ms) {
    Now = 5000;
    Store(0xD01F, 0x00);
    EXPECT_EQ(ConsoleClickDeadline, 5100u);
    Now = 5099;
    Store(0xD01F, 0x00);
    EXPECT_EQ(ConsoleClickDeadline, 5100u);
    Now = 5100;
    Store(0xD01F, 0x00);
    EXPECT_EQ(ConsoleClickDeadline, 5200u);
    EXPECT_EQ(ChipRegisters.ConsolWritten, 0x00);
    EXPECT_EQ(Ram.MainMemory[0xD01F], 0);
}

TEST_F(ConsoleSpeakerTest, SpeakerBitSetOrThe5200NeverClicks) {
    Now = 5000;
    Store(0xD01F, 0x08);
    // A deadline still at 0 is the evidence that no click was started, although the written byte
    // is recorded.
    EXPECT_EQ(ConsoleClickDeadline, 0u);
    EXPECT_EQ(ChipRegisters.ConsolWritten, 0x08);
    PowerUp(DeviceModel::Atari5200);
    Store(0xC01F, 0x00);
    EXPECT_EQ(ConsoleClickDeadline, 0u);
    Store(0xC01F, 0x04);
    EXPECT_EQ(ChipRegisters.ConsolWritten, 0x04); // remembered for the 5200 paddles
}

} // namespace
