// The emulation held in the message pump (a menu open, the window inactive, Pause): how much of one
// core the window's repaints about every 5 ms cost. The Qt window with the picture, held for S seconds
// (default 3); prints CPU seconds per second held. Uses the X display when DISPLAY is set, else Qt's
// offscreen platform.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QTimer>

#include "core/run_control.h"
#include "cpu_time.h"
#include "host/menus.h"
#include "host/run_loop.h"
#include "host/window.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "video/palette.h"

int main(int argc, char **argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    if (seconds <= 0) return 1;
    if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    UseQtWindow();
    ResetWindowState();
    ResetMenuState();
    ResetRunControlState();
    if (!PlatformWindow.CreateWindows("Vantrel")) return 1;
    BuildMenus();
    BuildPalette();
    BuildDisplayBitmapInfo();
    FitWindow();
    for (int i = 0; i < FrameWidth * FrameHeight; i++)
        Video.FrameBuffer[i] = static_cast<uint8_t>(i / FrameWidth * 2 + i % FrameWidth / 16 * 32);
    PresentFrame();
    for (int i = 0; i < 50 && FramePaintPending; i++)
        QApplication::processEvents();

    HoldEmulation = 1;
    QTimer::singleShot(static_cast<int>(seconds * 1000), [] { HoldEmulation = 0; });
    uint32_t startMs = PlatformMilliseconds();
    double startCpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    PumpMessages();
    double cpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - startCpu;
    double wall = (PlatformMilliseconds() - startMs) / 1000.0;
    printf("held in the pump for %.2f s of wall time, %.3f CPU seconds\n", wall, cpu);
    printf("%.4f CPU seconds per second held (%.1f%% of one core)\n", cpu / wall, 100.0 * cpu / wall);
    PlatformWindow.DestroyWindows();
    return 0;
}
