/*
 * Carries the command line's choices into the machine at three points of a run: settings once the
 * configuration is read, media and typing once the machine is going, and output files and the
 * speed figure at the end. Failures don't stop the remaining steps; they are gathered into a flag
 * or the return value.
 */
#include "host/options.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "host/dump.h"
#include "host/host_folders.h"
#include "host/media.h"
#include "host/open_file.h"
#include "host/window.h"
#include "input/typing.h"
#include "platform/window.h"
#include "sound/pokey_synth.h"
#include "storage/disk_image.h"
#include "storage/roms.h"
#include <cstdio>

void ApplyOptionsAfterConfiguration() {
    if (StartOptions.Device) ConfiguredDevice = StartOptions.Device;
    // Zero is a real choice here (NTSC), so "as configured" is -1 and the test is >= 0, unlike
    // Device above.
    if (StartOptions.Region >= 0) SetVideoRegion(StartOptions.Region ? VideoRegion::PAL : VideoRegion::NTSC);
    if (!StartOptions.HostFolder.empty()) SetHostFolderFromText(1, StartOptions.HostFolder);
    if (StartOptions.Pokey >= 0) PokeyEngine = StartOptions.Pokey ? SoundEngine::Synth : SoundEngine::Samples;
}

void ApplyStartupMedia() {
    // A refused file has shown its message; the run goes on and its exit status says so.
    auto taken = [](bool ok) {
        // Only ever set here, so a later file that is accepted cannot hide an earlier refusal.
        if (!ok) StartupMediaRefused = 1;
    };
    if (!StartOptions.Disk1.empty()) taken(InsertDiskFile(1, StartOptions.Disk1));
    if (!StartOptions.Disk2.empty()) taken(InsertDiskFile(2, StartOptions.Disk2));
    if (!StartOptions.Cartridge.empty()) taken(InsertCartridgeFile(StartOptions.Cartridge));
    if (!StartOptions.SuperRom.empty()) taken(InsertSuperRomFile(StartOptions.SuperRom));
    // These come after the explicit options, so a disk image among them is also inserted in drive
    // 1, after Disk1.
    for (const auto &file : StartOptions.Files)
        taken(OpenFileByKind(file));
    if (!StartOptions.TypeText.empty()) StartTyping(StartOptions.TypeText, StartOptions.TypeFrom);
}

bool FinishOptions(uint32_t elapsedMs) {
    bool ok = true;
    if (!StartOptions.Screenshot.empty() && !SaveScreenshotPng(StartOptions.Screenshot)) {
        fprintf(stderr, "vantrel: cannot write the screenshot %s\n", StartOptions.Screenshot.c_str());
        ok = false;
    }
    if (!StartOptions.DumpFolder.empty() && !DumpMemoryTo(StartOptions.DumpFolder)) ok = false;
    if (StartOptions.Bench) {
        double seconds = elapsedMs / 1000.0;
        double fps = seconds > 0 ? FramesRun / seconds : 0;
        // Clock rate over cycles per frame: about 49.86 frames a second for PAL and 59.92 for
        // NTSC. 3000 PAL frames in 10 s are 300 a second, printed as 6.0 times real time.
        double realFps = Timing.Region == VideoRegion::PAL ? 1773447.0 / 35568 : 1789772.5 / 29868;
        printf("%u frames in %.3f s: %.1f frames per second, %.1f times real time\n", FramesRun, seconds, fps,
               fps / realFps);
    }
    return ok;
}
