// What the accurate POKEY costs: CPU time per emulated second, as a share of one core, for the kinds
// of sound programs make, with their register writes spread over each frame as a player's would be.
#include <cstdio>
#include <vector>

#include "core/machine.h"
#include "cpu_time.h"
#include "sound/pokey_synth.h"
#include "sound/sound_tables.h"

namespace {

// 262 scanlines of 114 cycles, one NTSC frame.
constexpr int64_t FrameCycles = 29868;
constexpr int Seconds = 60, FramesPerSecond = 60;
constexpr uint16_t AUDF1 = 0xD200, AUDC1 = 0xD201, AUDF2 = 0xD202, AUDC2 = 0xD203, AUDF3 = 0xD204,
                   AUDC3 = 0xD205, AUDF4 = 0xD206, AUDC4 = 0xD207, AUDCTL = 0xD208, SKCTL = 0xD20F;

struct Write {
    uint16_t Address;
    uint8_t Value;
};

struct Scenario {
    const char *Name;
    std::vector<Write> Setup;
    int WritesPerFrame;                  // spread evenly over the frame
    // A plain function pointer, so a write can depend only on the frame and index passed in. It
    // isn't called when WritesPerFrame is 0.
    Write (*Next)(int frame, int index); // the frame's index-th write
};

float Drain[4096];

// Plays Seconds of emulated time and returns the thread CPU seconds spent, counting the register
// writes and sample draining but not the setup.
double Run(const Scenario &s) {
    PokeySynthStartAlone(44100);
    // With both low bits of SKCTL clear, POKEY stays in its initialization state, so this comes
    // before the scenario's own registers.
    PokeySynthTake(SKCTL, 0x03);
    for (const Write &w : s.Setup)
        PokeySynthTake(w.Address, w.Value);
    const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int frame = 0; frame < Seconds * FramesPerSecond; frame++) {
        int64_t done = 0;
        for (int i = 0; i < s.WritesPerFrame; i++) {
            // Measured from the frame's start, so rounding does not add up: 8 writes leave 9 gaps
            // and land at cycles 3318, 6637 and so on.
            const int64_t at = FrameCycles * (i + 1) / (s.WritesPerFrame + 1);
            PokeySynthRun(at - done);
            done = at;
            const Write w = s.Next(frame, i);
            PokeySynthTake(w.Address, w.Value);
        }
        // The rest after the last write, or the whole frame when there are none, so each frame is
        // exactly FrameCycles long.
        PokeySynthRun(FrameCycles - done);
        // The samples are thrown away; a count below 4096 ends the loop. At 44100 Hz a frame makes
        // about 735.
        while (PokeySynthTakeSamples(Drain, 4096) == 4096) {
        }
    }
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

} // namespace

int main() {
    BuildSoundTables();
    const Scenario scenarios[] = {
        {"music: two tones, a joined 1.79 MHz bass, 8 writes a frame",
         {{AUDCTL, 0x28}, {AUDC1, 0xA8}, {AUDC2, 0xA6}, {AUDF3, 0x40}, {AUDF4, 0x05}, {AUDC4, 0xCA}},
         8,
         [](int frame, int i) {
             // A new step every 8 frames, repeating after 128; frame 20 gives step 2 and AUDF1 =
             // 68.
             const uint8_t step = static_cast<uint8_t>(frame / 8 % 16);
             switch (i % 4) {
             case 0: return Write{AUDF1, static_cast<uint8_t>(60 + 4 * step)};
             case 1: return Write{AUDF2, static_cast<uint8_t>(90 + 3 * step)};
             case 2: return Write{AUDC1, static_cast<uint8_t>(0xA0 | (15 - step))};
             default: return Write{AUDF3, static_cast<uint8_t>(0x40 + step)};
             }
         }},
        {"digitized: volume-only writes at 7.8 kHz beside a tone",
         {{AUDF2, 100}, {AUDC2, 0xA6}},
         131,
         [](int frame, int i) {
             // The factor 7 is odd, so successive writes go through all 16 volumes (0, 7, 14, 5,
             // ...) before repeating, also across frames.
             return Write{AUDC1, static_cast<uint8_t>(0x10 | ((frame * 131 + i) * 7 % 16))};
         }},
        {"noise: four noise channels on the 64 kHz clock",
         {{AUDF1, 0},
          {AUDC1, 0x8F},
          {AUDF2, 2},
          {AUDC2, 0x0C},
          {AUDF3, 5},
          {AUDC3, 0x4A},
          {AUDF4, 9},
          {AUDC4, 0x88}},
         4,
         [](int frame, int i) {
             // Control registers are two addresses apart, so i from 0 to 3 reaches AUDC1 to AUDC4.
             return Write{static_cast<uint16_t>(AUDC1 + 2 * i), static_cast<uint8_t>(0x80 | (frame % 16))};
         }},
        {"worst: channels 1 and 3 at 1.79 MHz / 4, channels 2 and 4 at 64 kHz / 1, all heard",
         {{AUDCTL, 0x60}, {AUDC1, 0xAF}, {AUDC2, 0xAF}, {AUDC3, 0xAF}, {AUDC4, 0xAF}},
         0,
         [](int, int) {
             return Write{AUDC1, 0xAF};
         }},
    };
    for (const Scenario &s : scenarios) {
        const double seconds = Run(s);
        // For example, 0.6 CPU seconds over the 60 emulated ones print as 10.0 ms and 1.000%.
        std::printf("accurate POKEY, %s: %.1f ms per emulated second, %.3f%% of one core\n", s.Name,
                    seconds * 1000 / Seconds, seconds * 100 / Seconds);
    }
    return 0;
}
