// The emulation loop as the host runs it: start-up, the power-up entries with their questions and
// messages, crash recovery, and the host's part of every frame (pacing, the pump, the commands).
#pragma once
#include "core/machine.h"

// Called once after start-up; returns when the program ends.
void EmulationLoop();
// The entries of the power-up sequence, each with what the host must do around the machine's part.
// ProgramStart (A) and EnterPowerUp (C) return false when the loop must end (configuration unreadable,
// OS ROM missing).
bool ProgramStart();
void EnterModelChange(); // B: after A and on a model change; always removes media
bool EnterPowerUp();     // C
void EnterWarmReset();   // D: after C, and the XL/XE RESET key
// After an unimplemented opcode: the crash trace line, the memory dumps (first of a series) and the
// message. Returns where the loop goes on: Crash to power up again (entry C, without media when the
// message was answered so), or what the user chose while a repeating crash held the machine paused.
LoopExit CrashRecovery();

// The host's part of the frame (HostFrameHook).
LoopExit HostFrameWork();
// One wait for the window's messages; sets QuitRequested on quit. Stands still while paused or held.
void PumpMessages();
// Sets HostFrameHook: the program and the tests call it before the machine runs.
void InstallRunLoop();
// The mouse paddle's inputs: the screen size (at start-up) and the mouse position (each frame's work).
void TakeScreenSize();
void TakePointerPosition();

// "%d fps %d%%" from the last FPS sample.
void FormatFpsText(char *out, int size);
// "Scanline ruler: %d ($%x)".
void FormatRulerText(char *out, int size);
