// Shared set-up of the host tests: the headless desktop, the menu bar built from the table, every host
// setting at its program-start value, and a scratch folder that is removed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/config.h"
#include "host/menus.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/window.h"
#include "platform/window.h"

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes text into a file of the scratch folder; returns its path.
    std::string WriteFile(const std::string &name, const std::string &text);
    // The texts of the message boxes shown so far.
    std::vector<std::string> MessageTexts() const;

    std::filesystem::path Scratch;
};
