// A machine from the test harness with a scratch start-up folder (holding a Trace folder unless a test
// removes it), the headless desktop and the menu bar, so that the Trace menu's commands can be used.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/menus.h"
#include "host/paths.h"
#include "host/trace.h"
#include "host/window.h"
#include "platform/window.h"
#include "support/machine_fixture.h"
#include "support/program_start.h"

class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerUpTestMachine();
        Scratch = UseScratchStartupFolder("trace");
        ASSERT_FALSE(Scratch.empty());
        HeadlessReset();
        ResetTraceState();
        ResetMenuState();
        BuildMenus();
    }
    void TearDown() override {
        ResetTraceState();
        RemoveScratchStartupFolder(Scratch);
    }

    // The command as the window procedure hands it in.
    static void Command(int id) { WindowCommand(id); }

    std::filesystem::path TraceFile() const { return Scratch / "Trace" / TraceFileName; }
    // The trace file's lines; `exists` tells whether there was a file at all.
    std::vector<std::string> FileLines(bool *exists = nullptr) const {
        std::ifstream in(TraceFile());
        if (exists) *exists = in.is_open();
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::filesystem::path Scratch;
};
