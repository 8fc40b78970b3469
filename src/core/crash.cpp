// Crash recovery: the CPU met an opcode it does not implement. The machine does not go on from there; the
// user is told, the memory is kept in the dump files, and the loop powers up again. A machine that
// crashes again at once would otherwise loop for ever, rewriting the dumps each time.
#include "core/cpu.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "host/dump.h"
#include "host/media.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/trace.h"
#include "host/window.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "sound/sound.h"

namespace {

constexpr const char *CrashText = "Atari Computer crashed!\r\rKeep CTRL pressed to remove ROMs and disks.";

bool RepeatsLastCrash() {
    uint32_t framesPerSecond = Timing.Region == VideoRegion::PAL ? 50 : 60;
    return CrashSeries.Crashes > 0 &&
           FramesRun - CrashSeries.PowerUpFrame < CrashSeriesState::RepeatSeconds * framesPerSecond;
}

// The machine stands paused on its crash until the user unpauses it or asks for a power-up, new media or
// another model (the normal pause keeps such commands until it ends), or quits.
LoopExit WaitWhilePausedOnCrash() {
    Paused = 1;
    CheckMenu(IdPause, true);
    StopAllSound();
    QuitRequested = 0;
    for (;;) {
        ClearPendingCommands();
        if (PlatformWindow.WaitMessage) PlatformWindow.WaitMessage();
        if (QuitPosted) {
            QuitRequested = 1;
            OfferSaveOnExit();
            return LoopExit::Quit;
        }
        if (CommandPending) DispatchCommands();
        if (ModelChangeRequest) return LoopExit::ModelChange;
        if (PowerUpRequest || !Paused) break;
    }
    if (Paused) {
        Paused = 0;
        CheckMenu(IdPause, false);
    }
    ResumeSound();
    return LoopExit::PowerUp;
}

} // namespace

LoopExit CrashRecovery() {
    if (Tracing) {
        // The crash line is the last of the file; the stop writes what is still stored.
        TraceCpuCrash();
        StopTracingCommand();
    }
    bool repeat = RepeatsLastCrash();
    CrashSeries.Crashes = repeat ? CrashSeries.Crashes + 1 : 1;
    if (!repeat) DumpMemory();
    bool pause = repeat && PauseOnRepeatedCrash;
    char text[400];
    if (repeat)
        FormatText(text, sizeof text,
                   "Atari Computer crashed again: %u crashes, each within %u seconds of its power-up. The "
                   "memory dumps hold the first.%s\r\rKeep CTRL pressed to remove ROMs and disks.",
                   CrashSeries.Crashes, CrashSeriesState::RepeatSeconds,
                   pause ? " The emulation is paused; unpause it to power up again." : "");
    if (PlatformWindow.BringToForeground) PlatformWindow.BringToForeground(MainWindow);
    MessageAnswer answer = CrashMessage(repeat ? text : CrashText);
    // A cartridge or disk that crashes the machine at once can be taken out this way.
    bool ctrl = PlatformWindow.ControlKeyHeld ? PlatformWindow.ControlKeyHeld() : HostKeyDown[VK_CONTROL];
    if (answer == MessageAnswer::RemoveMedia || ctrl) {
        RemoveMediaOnPowerUp = 1;
        pause = false;
    }
    HoldEmulation = 0;
    CrashSeries.PowerUpFrame = FramesRun;
    return pause ? WaitWhilePausedOnCrash() : LoopExit::Crash;
}
