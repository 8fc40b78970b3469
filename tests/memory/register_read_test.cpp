// What the CPU reads at each register address.
#include <cstdlib>
#include <string>

#include "core/cycle_loop.h"
#include "memory/registers.h"
#include "memory_fixture.h"

namespace {

using RegisterReads = MemoryTest;

// Each player-to-player read joins the player's own byte with bits gathered from the others, so a
// hit recorded on one side shows on both. Player 0's byte 0x02 also makes $D00D read 0x01.
TEST_F(RegisterReads, PlayerCollisionsAreCompletedBothWays) {
    GtiaPlayers.CollisionBytes[PlayerPlayer + 0] = 0x02; // player 0 touched player 1
    EXPECT_EQ(Load(0xD00C), 0x02);
    EXPECT_EQ(Load(0xD00D), 0x01);
    // Players 0, 1 and 2 each hold bit 3, a touch with player 3. The read at $D00F turns that into
    // one bit per player: 0x01 + 0x02 + 0x04 = 0x07.
    GtiaPlayers.CollisionBytes[PlayerPlayer + 0] = 0x08;
    GtiaPlayers.CollisionBytes[PlayerPlayer + 1] = 0x08;
    GtiaPlayers.CollisionBytes[PlayerPlayer + 2] = 0x08;
    GtiaPlayers.CollisionBytes[PlayerPlayer + 3] = 0x0F; // never shown
    EXPECT_EQ(Load(0xD00F), 0x07);
    GtiaPlayers.CollisionBytes[MissilePlayfield + 2] = 0x05;
    GtiaPlayers.CollisionBytes[PlayerPlayfield + 3] = 0x0A;
    GtiaPlayers.CollisionBytes[MissilePlayer + 1] = 0x03;
    EXPECT_EQ(Load(0xD002), 0x05);
    EXPECT_EQ(Load(0xD007), 0x0A);
    EXPECT_EQ(Load(0xD009), 0x03);
    // $D029 is $D009 + 0x20, so the GTIA registers repeat every 32 bytes and the read must reduce
    // the address first.
    EXPECT_EQ(Load(0xD029), 0x03); // mirror
}

// The 5200 has its GTIA at $C000, hence $C014 in its rows. PAL reads 0x01 on either kind of
// machine, while NTSC differs: 0x0E on the computers, 0x0F on the 5200.
TEST_F(RegisterReads, PalRegisterByModelAndRegion) {
    struct Case {
        DeviceModel model;
        VideoRegion region;
        uint16_t address;
        uint8_t value;
    } cases[] = {
        {DeviceModel::Atari800, VideoRegion::NTSC, 0xD014, 0x0E},
        {DeviceModel::Atari800XL, VideoRegion::NTSC, 0xD014, 0x0E},
        {DeviceModel::Atari130XE, VideoRegion::PAL, 0xD014, 0x01},
        {DeviceModel::Atari800, VideoRegion::PAL, 0xD014, 0x01},
        {DeviceModel::Atari5200, VideoRegion::NTSC, 0xC014, 0x0F},
        {DeviceModel::Atari5200, VideoRegion::PAL, 0xC014, 0x01},
    };
    for (const Case &c : cases) {
        PowerUp(c.model);
        // Set after the power-up, so the read sees this row's region whatever the power-up leaves
        // behind.
        SetVideoRegion(c.region);
        EXPECT_EQ(Load(c.address), c.value) << int(c.model) << " " << int(c.region);
    }
}

TEST_F(RegisterReads, FixedValues) {
    struct Case {
        uint16_t address;
        uint8_t value;
    } cases[] = {
        {0xD012, 1},   {0xD013, 1},    {0xD015, 0x0F}, {0xD01B, 0x0F}, {0xD01E, 0x0F}, {0xD202, 228},
        {0xD207, 228}, {0xD208, 0xFF}, {0xD400, 0xFF}, {0xD402, 0xFF}, {0xD40A, 0xFF}, {0xD40E, 0xFF},
    };
    // A recognisable filler makes a read that falls through to memory fail, since 0x5A is none of
    // the expected values.
    for (uint8_t &b : Ram.MainMemory)
        b = 0x5A; // none of these read the stored byte
    for (const Case &c : cases)
        EXPECT_EQ(Load(c.address), c.value) << std::hex << c.address;
}

TEST_F(RegisterReads, StoredBytesReadBack) {
    for (uint16_t address : {0xD20B, 0xD20C, 0xD20E, 0xD40C, 0xD40D, 0xD40F}) {
        Ram.MainMemory[address] = 0xA7;
        EXPECT_EQ(Load(address), 0xA7) << std::hex << address;
    }
}

TEST_F(RegisterReads, VcountAndSerin) {
    Timing.VcountValue = 77;
    EXPECT_EQ(Load(0xD40B), 77);
    Sio.SerinValue = 0x41;
    EXPECT_EQ(Load(0xD20D), 0x41);
    Timing.VcountValue = 0;
}

TEST_F(RegisterReads, RandomFollowsTheHostGenerator) {
    std::srand(1234);
    uint8_t expected[8];
    // The eight expected bytes are drawn before the register is seeded, so the two sequences
    // cannot interleave if they share one generator.
    for (uint8_t &e : expected)
        e = static_cast<uint8_t>(std::rand() & 0xFF);
    SeedRandomRegister(1234);
    bool differs = false;
    for (int i = 0; i < 8; i++) {
        uint8_t r = Load(0xD20A);
        EXPECT_EQ(r, expected[i]);
        // Guards the comparison itself: eight equal bytes would match a register that is stuck at
        // one value.
        if (i > 0 && r != expected[0]) differs = true;
    }
    EXPECT_TRUE(differs);
}

// The status bits are active low. From 0xFF, shift clears 0x08, a held key 0x04 and serial input
// 0x10; all three give 0xFF - 0x1C = 0xE3.
TEST_F(RegisterReads, SkstatShowsShiftHeldKeyAndSerialInput) {
    struct Case {
        uint8_t shift, held, ready, value;
    } cases[] = {{0, 0, 0, 0xFF}, {1, 0, 0, 0xF7}, {0, 1, 0, 0xFB}, {0, 0, 1, 0xEF}, {1, 1, 1, 0xE3}};
    Ram.MainMemory[0xD20F] = 0x00; // SKCTL and SKRES bytes do not show through
    for (const Case &c : cases) {
        HostKeyDown[VK_SHIFT] = c.shift;
        KeyboardScan.KeyHeld = c.held;
        Sio.SerialInputReady = c.ready;
        EXPECT_EQ(Load(0xD20F), c.value) << int(c.shift) << int(c.held) << int(c.ready);
    }
    HostKeyDown[VK_SHIFT] = 0;
    KeyboardScan.KeyHeld = 0;
    Sio.SerialInputReady = 0;
}

TEST_F(RegisterReads, SerialReadyLastsUntilSkres) {
    Sio.SerialInputReady = 1;
    EXPECT_EQ(Load(0xD20F), 0xEF);
    // $D20A reads as the random register but writes as SKRES, and the value written plays no part
    // here.
    Store(0xD20A, 0);
    EXPECT_EQ(Load(0xD20F), 0xFF);
}

// Bit 2 of PACTL ($D302) picks what $D300 returns: clear (0x30) gives the direction register, set
// (0x34) gives the port.
TEST_F(RegisterReads, PortaReturnsDirectionOrMixesOutputsWithSticks) {
    ChipRegisters.DDRA = 0x3C;
    Ram.MainMemory[0xD302] = 0x30;
    EXPECT_EQ(Load(0xD300), 0x3C);
    Ram.MainMemory[0xD302] = 0x34;
    ChipRegisters.DDRA = 0;
    EXPECT_EQ(Load(0xD300), 0xFF); // nothing pressed
    ChipRegisters.DDRA = 0xF0;
    Ram.MainMemory[0xD300] = 0xA5;
    // Direction 0xF0 makes the high four bits outputs: 0xA5 gives 0xA0 there, and the idle sticks
    // give 0x0F in the low four.
    EXPECT_EQ(Load(0xD300), 0xAF); // outputs read back what was written
}

TEST_F(RegisterReads, PortaDirectionReadIsTraced) {
    Tracing = 1;
    TracePia = 1;
    ChipRegisters.DDRA = 0x3C;
    Ram.MainMemory[0xD302] = 0x30;
    Load(0xD300);
    Ram.MainMemory[0xD302] = 0x34;
    Load(0xD300); // a port read is not traced
    // Stops the test here if no line was logged, because the next check reads Lines[0].
    ASSERT_EQ(TraceStore.Count, 1);
    EXPECT_EQ(std::string(TraceStore.Lines[0]), "  0.  0  PIA: PORTA DCR read: $3c PACTL: $30");
    Tracing = 0;
}

TEST_F(RegisterReads, PortbOnTheComputerAndThe5200) {
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari5200}) {
        PowerUp(model);
        Ram.MainMemory[0xD301] = 0x12;
        Ram.MainMemory[0xD303] = 0x34;
        // With bit 2 of PBCTL set the read is 0x77 and the stored 0x12 stays hidden. With the bit
        // clear the stored byte comes back, which is also where a direction write leaves its
        // value.
        EXPECT_EQ(Load(0xD301), 0x77) << int(model);
        Ram.MainMemory[0xD303] = 0x30;
        EXPECT_EQ(Load(0xD301), 0x12) << int(model);
    }
}

// On the XL and XE models bit 6 is masked from the value read, 0x7C & 0xBF = 0x3C, for both
// control registers. The Atari 800 shows the byte as stored.
TEST_F(RegisterReads, PiaControlBit6ReadsClearOnXlModels) {
    struct Case {
        DeviceModel model;
        uint8_t value;
    } cases[] = {
        {DeviceModel::Atari800, 0x7C}, {DeviceModel::Atari800XL, 0x3C}, {DeviceModel::Atari130XE, 0x3C}};
    for (const Case &c : cases) {
        PowerUp(c.model);
        Ram.MainMemory[0xD302] = 0x7C;
        Ram.MainMemory[0xD303] = 0x7C;
        EXPECT_EQ(Load(0xD302), c.value) << int(c.model);
        EXPECT_EQ(Load(0xD303), c.value) << int(c.model);
    }
}

TEST_F(RegisterReads, ConsoleKeysAndAllpotBy5200) {
    EXPECT_EQ(Load(0xD01F), 7); // computers: no key pressed
    PowerUp(DeviceModel::Atari5200);
    EXPECT_EQ(Load(0xC01F), 0);
    // On the 5200 the POKEY registers answer at $E800, so $E808 and $E807 correspond to $D208 and
    // $D207 on the computers. The first differs by machine (0xFF there), the second is 228 on
    // both.
    EXPECT_EQ(Load(0xE808), 0);
    EXPECT_EQ(Load(0xE807), 228);
}

} // namespace
