// The program's own start-up run inside the test: a scratch folder holding the runtime folder's
// configuration and ROMs as the current folder, the headless desktop and sound, and the start options
// of a headless run. Tests set what else they start with before calling the start-up.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A scratch folder (as MakeScratchFolder makes it) as the start-up folder, where the program looks for
// its files and writes its trace and dumps; an empty path when it cannot be made.
std::filesystem::path UseScratchStartupFolder(const std::string &stem);
// The scratch folder removed and the start-up folder back at the current one.
void RemoveScratchStartupFolder(const std::filesystem::path &dir);

class ProgramStartTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Dir, Previous;
};
