/*
 * Brings the program's globals to a known state before each host test and removes the scratch
 * folder after it. SetUp resets whole groups first, then sets single values the tests count on,
 * and builds the menus last.
 */
#include "host_fixture.h"

#include <fstream>
#include <unistd.h>

#include "core/machine.h"
#include "core/run_control.h"
#include "host/startup.h"
#include "host/trace.h"
#include "input/joystick.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/roms.h"
#include "support/program_start.h"

void HostTest::SetUp() {
    Scratch = UseScratchStartupFolder("host");
    ASSERT_FALSE(Scratch.empty());

    UseHeadlessWindow();
    HeadlessReset();
    HeadlessScreenWidth = 1920, HeadlessScreenHeight = 1080, HeadlessColourDepth = 32;
    HeadlessMouseX = HeadlessMouseY = 0;
    ResetHostState();
    ResetRomState();
    ResetJoystickState();
    ResetRunControlState();
    SoundAvailable = 0; // no sound device is started here
    AddressMap.Model = DeviceModel::Atari800;
    SetVideoRegion(VideoRegion::NTSC);
    CheatMode = 0;
    BuildMenus();
}

void HostTest::TearDown() {
    RemoveScratchStartupFolder(Scratch);
}

std::string HostTest::WriteFile(const std::string &name, const std::string &text) {
    std::filesystem::path path = Scratch / name;
    // Binary mode keeps carriage returns and zero bytes as given. The stream closes on return, so
    // the caller can read the file at once.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path.string();
}

std::vector<std::string> HostTest::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto &m : HeadlessMessages())
        texts.push_back(m.Text);
    return texts;
}
