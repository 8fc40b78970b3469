// Save states as files: the System menu's commands, the quick slot and the command line's
// --save-state and --load-state. A save or load asked for runs at the start of the next frame's work.
#pragma once
#include <cstdint>
#include <string>

void RequestStateSave(const std::string &path);
void RequestStateLoad(const std::string &path);
// The dialogs of "Save State..." and "Load State...".
void SaveStateCommand();
void LoadStateCommand();
// The quick slot: one file in the start-up directory.
std::string QuickStatePath();

// The command line's: save at the start of frame `frame`'s work; load at the first frame's, after
// which the frames (--frames, --command) count from the loaded state.
inline std::string SaveStateOption, LoadStateOption;
inline uint32_t SaveStateFrame = 0;
// Installs the frame hook that carries out the requests.
void InstallStateFiles();
