/*
 * Sets up and undoes the global state a start-up test depends on: folders, headless backends,
 * start options and trace state. SetUp moves the process into a fresh folder, so relative file
 * names resolve there until TearDown moves it back.
 */
#include "support/program_start.h"

#include "core/run_control.h"
#include "host/config.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/startup.h"
#include "host/trace.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

fs::path UseScratchStartupFolder(const std::string &stem) {
    fs::path dir = MakeScratchFolder(stem);
    if (!dir.empty()) StartupDirectory = dir.string();
    return dir;
}

void RemoveScratchStartupFolder(const fs::path &dir) {
    // Given an error code, remove_all reports a failure there instead of throwing.
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
    StartupDirectory = std::string("."); // a move: GCC 12 warns wrongly about the char-pointer assignment
}

void ProgramStartTest::SetUp() {
    Dir = MakeScratchFolder("start");
    ASSERT_FALSE(Dir.empty());
    CopyRuntimeFiles(Dir);
    // Must be read before the move below; it stays empty when the assertion above ended SetUp
    // early, which TearDown checks for.
    Previous = fs::current_path();
    fs::current_path(Dir);
    UseHeadlessWindow();
    UseHeadlessAudio();
    HeadlessReset();
    ConfigFileOverride.clear();
    StartOptions = StartOptionsData{};
    StartOptions.Headless = true;
    ResetTraceState();
    RunWithoutWindow = 0; // as in the program (the test harness runs without one)
}

void ProgramStartTest::TearDown() {
    if (!Previous.empty()) fs::current_path(Previous);
    StartOptions = StartOptionsData{};
    QuitAfterFrames = 0;
    StartupDirectory = std::string(".");
    std::error_code ignored;
    if (!Dir.empty()) fs::remove_all(Dir, ignored);
}
