// Shared main() of the test programs: no display, no sound device, and an empty home of their own, so
// that no user folder or user setting of the machine running them takes part.
#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    char home[] = "/tmp/vantrel-test-home-XXXXXX";
    bool ownHome = mkdtemp(home) != nullptr;
    if (ownHome) {
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str());
        qputenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str());
    }
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    std::error_code ignored;
    if (ownHome) std::filesystem::remove_all(home, ignored);
    return status;
}
