// The telling rows of the volume and timer tables.
#include <gtest/gtest.h>

#include "sound/sound_tables.h"

namespace {

class SoundTables : public ::testing::Test {
  protected:
    // The tables are filled at run time, so they must be built before a test reads them.
    void SetUp() override { BuildSoundTables(); }
};

TEST_F(SoundTables, Volumes) {
    // Entry 0 stands outside the scale: volumes 1 to 15 climb from -1500 to -50, while 0 holds 0.
    const int32_t expected[16] = {0,    -1500, -1450, -1300, -1150, -1000, -900, -800,
                                  -700, -600,  -500,  -400,  -300,  -200,  -100, -50};
    for (int v = 0; v < 16; v++)
        EXPECT_EQ(VolumeTable[v], expected[v]) << v;
}

TEST_F(SoundTables, TimerRowsKeepEntriesZeroAndOne) {
    // The 15 kHz row follows 2 * (n + 1), so 255 gives 512. The other two are pinned entry by
    // entry, including the zeros at the start. Entry 100 of the 64 kHz row is the 49 that the
    // STIMER test loads.
    struct Case {
        const int32_t *table;
        const char *name;
        int index;
        int32_t lines;
    } cases[] = {
        {TimerLines64k, "64k", 0, 0},     {TimerLines64k, "64k", 1, 0},
        {TimerLines64k, "64k", 2, 1},     {TimerLines64k, "64k", 3, 1},
        {TimerLines64k, "64k", 4, 2},     {TimerLines64k, "64k", 100, 49},
        {TimerLines64k, "64k", 255, 125}, {TimerLines15k, "15k", 0, 2},
        {TimerLines15k, "15k", 1, 4},     {TimerLines15k, "15k", 2, 6},
        {TimerLines15k, "15k", 255, 512}, {TimerLinesFast, "fast", 0, 0},
        {TimerLinesFast, "fast", 1, 4},   {TimerLinesFast, "fast", 2, 9},
        {TimerLinesFast, "fast", 3, 13},  {TimerLinesFast, "fast", 255, 1146},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.table[c.index], c.lines) << c.name << "[" << c.index << "]";
}

} // namespace
