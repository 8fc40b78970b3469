// The one interface between the emulator and the desktop. Emulation code includes this (or one of the
// concern headers below) and never a Qt or SDL header. Each concern is a table of operations that the
// chosen backend (qt or headless) fills in at start-up, plus plain shared state where a table is not needed.
#pragma once
#include "platform/clock.h"
#include "platform/keys.h"
