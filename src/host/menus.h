// The menu bar and its accelerators as one table, the command ids, and the commands: HandleCommand acts at
// once or records a pending command; DispatchCommands performs the recorded ones after the pump returns.
#pragma once
#include "core/menu_ids.h"
#include "platform/window.h"
#include <cstdint>
#include <string>
#include <vector>

extern const char *const TopMenuCaptions[MenuPositions];
extern const MenuEntry MenuTable[];
extern const int MenuTableSize;
// The entry of an id, or nullptr when no menu lists it.
const MenuEntry *FindMenuEntry(int id);
// The command of an Alt+key accelerator, or 0.
// The monitor's keys F5-F9 while its window is open (0 otherwise).
int MonitorKeyCommand(uint8_t key);
int AcceleratorCommand(uint8_t altKey);
// The command of a shortcut without Alt (F11 full screen, Ctrl+Shift+V paste), or 0.
int ShortcutCommand(uint8_t key, bool ctrl, bool shift);

// Builds the menu bar from the table and attaches it to the normal window.
void BuildMenus();

// Check marks, enabling and captions by id, through the platform.
void CheckMenu(int id, bool checked);
void EnableMenu(int id, bool enabled);
void SetTopCaption(int position, const char *caption);

// Pending commands: 99 is none.
constexpr uint8_t NoCommand = 99;
struct PendingCommandsData {
    uint8_t Power, System, Drive1, Drive2, Rom, Display;
};
inline PendingCommandsData PendingCommand{0, NoCommand, NoCommand, NoCommand, NoCommand, NoCommand};
inline uint8_t CommandPending = 0;
inline uint8_t FramesCode = 6; // 5 "50% Frames", 6 "100% Frames"
// The recent-file item behind the pending system command 30.
inline int PendingRecentFile = 0;

// Clears the last five pending bytes and CommandPending (the pump does it before waiting).
void ClearPendingCommands();
void HandleCommand(int id);
void DispatchCommands();

// Menu state at the start of the emulation loop, after the configuration file.
void SetupMenusAfterConfiguration();

// Menu commands from a script (the command line's --command ID@FRAME), handed in by the headless pump as
// the window procedure hands in a menu click: one per pump, each once the frame counter has reached its
// frame. While the emulation is paused or held no frame passes, so the next one is handed in at once.
struct ScriptedCommand {
    int Id;
    uint32_t Frame;
};
inline std::vector<ScriptedCommand> ScriptedCommands;
inline size_t NextScriptedCommand = 0;
// "ID@FRAME": false with the reason when the text is no such command.
bool AddScriptedCommand(const char *text, std::string *error);
void DeliverScriptedCommand();

// Program-start state of the command bytes.
void ResetMenuState();
// No scripted commands.
void ResetScriptedCommands();
