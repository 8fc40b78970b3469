// A crash: the CPU met an opcode it does not implement. The machine does not go on from there; the host
// tells the user, keeps the memory in the dump files and powers up again (host/run_loop.cpp). A machine
// that crashes again at once would otherwise loop for ever, rewriting the dumps each time: here the crash
// is counted into its series.
#include <cstdio>

#include "core/machine.h"
#include "core/run_control.h"

namespace {

constexpr const char *CrashText = "Atari Computer crashed!\r\rKeep CTRL pressed to remove ROMs and disks.";

bool RepeatsLastCrash() {
    uint32_t framesPerSecond = Timing.Region == VideoRegion::PAL ? 50 : 60;
    return CrashSeries.Crashes > 0 &&
           FramesRun - CrashSeries.PowerUpFrame < CrashSeriesState::RepeatSeconds * framesPerSecond;
}

} // namespace

CrashReport CountCrash() {
    CrashReport report{};
    report.Repeat = RepeatsLastCrash();
    CrashSeries.Crashes = report.Repeat ? CrashSeries.Crashes + 1 : 1;
    report.Pause = report.Repeat && PauseOnRepeatedCrash;
    if (!report.Repeat) {
        report.Text = CrashText;
        return report;
    }
    char text[400];
    std::snprintf(text, sizeof text,
                  "Atari Computer crashed again: %u crashes, each within %u seconds of its power-up. The "
                  "memory dumps hold the first.%s\r\rKeep CTRL pressed to remove ROMs and disks.",
                  CrashSeries.Crashes, CrashSeriesState::RepeatSeconds,
                  report.Pause ? " The emulation is paused; unpause it to power up again." : "");
    report.Text = text;
    return report;
}
