// The serial bus inside the running machine: a 6502 program sends the command frame through the
// register write path and takes the response byte by byte in its serial-input interrupt handler.
#include <cstring>

#include "storage/disk_image.h"
#include "storage/sio.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint16_t Done = 0x2049, SectorArgument = 0x2006;

TEST(SioMachine, ProgramReadsASectorThroughTheInterrupt) {
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x2000, TestIdleNmi, 0x2003);
    ASSERT_TRUE(LoadTestProgram("storage_sio_read"));
    ASSERT_EQ(Peek(Done), 0x4C) << "the program's end moved";
    LoadBytes(SectorArgument, {0x2C, 0x01}); // sector 300
    DriveOn[1] = 1;
    for (int i = 0; i < 128; i++)
        DiskImage[1].data()[299 * 128 + i] = static_cast<uint8_t>(255 - i);

    // 131 bytes: ACK and COMPLETE 200 scanlines apart, then 129 bytes 6 scanlines apart.
    EXPECT_FALSE(RunUntilPc(Done, 1165 * CyclesPerLine));
    ASSERT_TRUE(RunUntilPc(Done, 30 * CyclesPerLine));
    EXPECT_EQ(Peek(0x3000), 'A');
    EXPECT_EQ(Peek(0x3001), 'C');
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(Peek(static_cast<uint16_t>(0x3002 + i)), 255 - i) << i;
    EXPECT_EQ(Peek(0x3082), SioChecksum(DiskImage[1].data() + 299 * 128, 128));
    EXPECT_EQ(DiskTurbo, 1);
}

} // namespace
