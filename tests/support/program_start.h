// The program's own start-up run inside the test: a scratch folder holding the runtime folder's
// configuration and ROMs as the current folder, the headless desktop and sound, and the start options
// of a headless run. Tests set what else they start with before calling the start-up.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

class ProgramStartTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Dir, Previous;
};
