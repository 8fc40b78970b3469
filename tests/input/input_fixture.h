// A clean keyboard, no host joysticks, keypad mode and a computer model before every input test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "core/machine.h"
#include "input/joystick.h"
#include "input/key_queue.h"
#include "input/keyboard.h"
#include "input/typing.h"
#include "memory/registers.h"
#include "platform/headless/headless_input.h"
#include "platform/keys.h"

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AddressMap.Model = DeviceModel::Atari800XL;
        std::memset(HostKeyDown, 0, sizeof HostKeyDown);
        HostWindowActive = 1;
        BuildKeyTables();
        ResetKeyboardState();
        ResetTyping();
        ResetHeadlessJoysticks();
        UseHeadlessJoysticks();
        ResetJoystickState();
        ChipRegisters.ConsolWritten = 0x08;
    }
    void TearDown() override { AddressMap.Model = DeviceModel::Atari800; }

    static void Press(std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys)
            HostKeyDown[k] = 1;
    }
    static void ReleaseAll() { std::memset(HostKeyDown, 0, sizeof HostKeyDown); }

    // Attaches host joystick id with a state and runs detection and a poll.
    static void Attach(int id, uint32_t x, uint32_t y, uint32_t buttons = 0) {
        HeadlessJoystick[id] = {true, false, {x, y, buttons}};
    }
    static void DetectAndPoll() {
        DetectJoysticks();
        PollJoysticks();
    }
};
