// The menu bar and its accelerators as one table, the command ids, and the commands: HandleCommand acts at
// once or records a pending command; DispatchCommands performs the recorded ones after the pump returns.
#pragma once
#include "platform/window.h"
#include <cstdint>
#include <string>
#include <vector>

enum MenuId : int {
    IdPowerUp = 181,
    IdSound = 131,
    IdDiskNoise = 133,
    IdConsoleSpeaker = 134,
    IdAccuratePokey = 3200,
    IdSpeedCap = 1211,
    IdCheatMode = 149,
    IdPause = 3000,
    IdRunInBackground = 3001,
    IdRunProgram = 3100,
    IdSaveState = 3110,
    IdLoadState = 3111,
    IdQuickSaveState = 3112,
    IdQuickLoadState = 3113,
    IdHostFolder1 = 3201, // to IdHostFolder1 + 3 for H4:
    IdDiskIsHostFolder = 3205,
    IdExit = 1116,
    IdSize640 = 147,
    IdSize960 = 148,
    IdFrames50 = 125,
    IdFrames100 = 126,
    IdNtsc = 128,
    IdPal = 129,
    IdHideOverscan = 137,
    IdMaintainAspect = 135,
    IdToggleFullScreen = 136,
    IdWindowDisplay = 138,
    IdShowFps = 1411,
    Id400800 = 111,
    Id800XL = 113,
    Id130XE = 115,
    Id5200 = 117,
    IdInsertRom = 119,
    IdRemoveRom = 1110,
    IdInsertSuperRom = 1112,
    IdD1Insert = 151,
    IdD1Remove = 152,
    IdD1SaveAs = 153,
    IdD1Save = 154,
    IdD1Type810 = 155,
    IdD1Type1050 = 156,
    IdD1WriteProtect = 158,
    IdAutoBoot = 159,
    IdImportFile = 141,
    IdExportFile = 143,
    IdD2Insert = 161,
    IdD2Remove = 162,
    IdD2SaveAs = 163,
    IdD2Save = 164,
    IdD2Type810 = 165,
    IdD2Type1050 = 166,
    IdD2WriteProtect = 168,
    IdJoystickKeypad = 1713,
    IdJoystickLgtq = 1714,
    IdJoystickCursor = 1715,
    IdPaddleMouse = 1717,
    IdShareJoystick = 1718,
    IdShowJoystickInputs = 1716,
    IdDisablePlayer0 = 2600,
    IdDisablePlayer1 = 2601,
    IdDisablePlayer2 = 2602,
    IdDisablePlayer3 = 2603,
    IdDisableMissiles = 2604,
    IdDisableDlis = 2605,
    IdDisableDmaStealing = 2606,
    IdDisableCollisions = 2607,
    IdDisableMultiColour = 2608,
    IdScanlineRuler = 2501,
    IdBulletTime = 2500,
    IdStartTracing = 2000,
    IdStopTracing = 2099,
    IdIncludeCpu = 2005,
    IdIncludeDisplay = 2006,
    IdIncludeDmaStolen = 2012,
    IdIncludeInterrupts = 2007,
    IdIncludeSio = 2008,
    IdIncludePia = 2011,
    IdTraceCpuRamOnly = 2010,
    IdDumpMemory = 2003,
    IdAbout = 1114,
    IdMonitor = 4000,
    IdMonitorContinue = 4001,
    IdMonitorStep = 4002,
    IdMonitorOver = 4003,
    IdMonitorReturn = 4004,
    IdMonitorStop = 4005,
    // Items of our own beyond the original menus.
    IdPaste = 3300,
    IdScreenshot = 3301,
    IdKeysByCharacter = 3302,
};

// Top-level positions before any removal.
enum MenuPosition : int {
    MenuSystem,
    MenuEdit,
    MenuDisplay,
    MenuDevice,
    MenuRom,
    MenuDrive1,
    MenuDrive2,
    MenuInput,
    MenuTools,
    MenuTrace,
    MenuHelp,
    MenuPositions
};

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
