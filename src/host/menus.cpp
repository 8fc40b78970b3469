/*
 * Ties a menu table to its platform menu bar and carries the user's choices to the emulator. A
 * menu id, whether from a click, an accelerator or a script, goes to HandleCommand, which either
 * changes a flag with its check mark at once or stores a small code in PendingCommand.
 * DispatchCommands later reads those codes in a fixed order and does the slow work, such as
 * dialogs, media and window size. Each group has a single byte, so a second command of the same
 * group before the dispatch replaces the first. Scripted commands wait in a list sorted by frame
 * and enter through WindowCommand.
 */
#include "host/menus.h"
#include "core/machine.h"
#include "core/rewind.h"
#include "core/run_control.h"
#include "host/dump.h"
#include "host/events.h"
#include "host/host_folders.h"
#include "host/media.h"
#include "host/messages.h"
#include "host/monitor.h"
#include "host/open_file.h"
#include "host/paths.h"
#include "host/recent_files.h"
#include "host/rewind_control.h"
#include "host/state_file.h"
#include "host/trace.h"
#include "host/window.h"
#include "input/joystick.h"
#include "input/key_queue.h"
#include "input/typing.h"
#include "platform/keys.h"
#include "sound/pokey_synth.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/file_devices.h"
#include "storage/roms.h"
#include "storage/sio.h"
#include "video/players.h"
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Indexed by menu position, so the order here must agree with the Menu... constants that the table
// entries and SetTopCaption use. The captions with brackets are start values; SelectDevice, for
// instance, replaces "Device [-]" with "Device [800XL]".
const char *const TopMenuCaptions[MenuPositions] = {"System",  "Edit",        "Display",     "Device [-]",
                                                    "ROM [-]", "Drive 1 [-]", "Drive 2 [-]", "Input",
                                                    "Tools",   "Trace",       "Help"};

// The places of a recent-file list: texts and visibility are set while running.
// clang-format off
#define VANTREL_RECENT(position, first, submenu)                                                   \
    {position, first, "", 0, submenu},     {position, first + 1, "", 0, submenu},                  \
    {position, first + 2, "", 0, submenu}, {position, first + 3, "", 0, submenu},                  \
    {position, first + 4, "", 0, submenu}, {position, first + 5, "", 0, submenu},                  \
    {position, first + 6, "", 0, submenu}, {position, first + 7, "", 0, submenu},                  \
    {position, first + 8, "", 0, submenu}, {position, first + 9, "", 0, submenu}
// clang-format on

const MenuEntry MenuTable[] = {
    {MenuSystem, IdPowerUp, "Power up\tAlt+Z", 'Z'},
    {MenuSystem, IdRunProgram, "Run Program...", 0},
    VANTREL_RECENT(MenuSystem, IdRecentProgram, "Recent Programs"),
    {MenuSystem, IdScreenshot, "Save Screenshot", 0},
    {MenuSystem, IdSaveState, "Save State...\tAlt+V", 'V'},
    {MenuSystem, IdLoadState, "Load State...\tAlt+L", 'L'},
    VANTREL_RECENT(MenuSystem, IdRecentState, "Recent States"),
    {MenuSystem, IdQuickSaveState, "Quick Save State\tAlt+K", 'K'},
    {MenuSystem, IdQuickLoadState, "Quick Load State\tAlt+J", 'J'},
    {MenuSystem, IdRewind, "Rewind One Second\tHold End", 0},
    {MenuSystem, IdHostFolder1, "H1: Folder...", 0},
    {MenuSystem, IdHostFolder1 + 1, "H2: Folder...", 0},
    {MenuSystem, IdHostFolder1 + 2, "H3: Folder...", 0},
    {MenuSystem, IdHostFolder1 + 3, "H4: Folder...", 0},
    {MenuSystem, IdDiskIsHostFolder, "D: Is The H1: Folder", 0},
    {MenuSystem, 0, "", 0},
    {MenuSystem, IdSound, "Sound\tAlt+S", 'S'},
    {MenuSystem, IdDiskNoise, "Disk Noise", 0},
    {MenuSystem, IdConsoleSpeaker, "Console Speaker", 0},
    {MenuSystem, IdAccuratePokey, "Accurate POKEY", 0},
    {MenuSystem, 0, "", 0},
    {MenuSystem, IdSpeedCap, "100% Speed Cap\tAlt+E", 'E'},
    {MenuSystem, IdCheatMode, "Cheat Mode", 0},
    {MenuSystem, IdPause, "Pause\tAlt+P", 'P'},
    {MenuSystem, IdRunInBackground, "Run In Background", 0},
    {MenuSystem, 0, "", 0},
    {MenuSystem, IdExit, "Exit\tAlt+Q", 'Q'},

    {MenuEdit, IdPaste, "Paste\tCtrl+Shift+V", 0},

    {MenuDisplay, IdSize640, "640 x 480", 0},
    {MenuDisplay, IdSize960, "960 x 720", 0},
    {MenuDisplay, 0, "", 0},
    {MenuDisplay, IdFrames50, "50% Frames", 0},
    {MenuDisplay, IdFrames100, "100% Frames", 0},
    {MenuDisplay, 0, "", 0},
    {MenuDisplay, IdNtsc, "NTSC", 0},
    {MenuDisplay, IdPal, "PAL", 0},
    {MenuDisplay, 0, "", 0},
    {MenuDisplay, IdHideOverscan, "Hide Vertical Overscan\tAlt+D", 'D'},
    {MenuDisplay, IdMaintainAspect, "Maintain Aspect Ratio\tAlt+A", 'A'},
    // One checkable item: Alt+Space, which some desktops keep for their window menu, and F11.
    {MenuDisplay, IdToggleFullScreen, "Toggle Full Screen\tAlt+Space", VK_SPACE},
    {MenuDisplay, 0, "", 0},
    {MenuDisplay, IdShowFps, "Show FPS", 0},

    {MenuDevice, Id400800, "400/800\tAlt+1", '1'},
    {MenuDevice, Id800XL, "800XL\tAlt+2", '2'},
    {MenuDevice, Id130XE, "130XE\tAlt+3", '3'},
    {MenuDevice, Id5200, "5200\tAlt+4", '4'},

    {MenuRom, IdInsertRom, "Insert ROM...\tAlt+X", 'X'},
    {MenuRom, IdRemoveRom, "Remove ROM", 0},
    {MenuRom, IdInsertSuperRom, "Insert SuperROM...", 0},
    VANTREL_RECENT(MenuRom, IdRecentCartridge, "Recent Cartridges"),

    {MenuDrive1, IdD1Insert, "Insert Disk...\tAlt+C", 'C'},
    VANTREL_RECENT(MenuDrive1, IdRecentDiskD1, "Recent Disks"),
    {MenuDrive1, IdD1Remove, "Remove Disk", 0},
    {MenuDrive1, IdD1SaveAs, "Save Disk Image As...", 0},
    {MenuDrive1, IdD1Save, "Save Disk Image", 0},
    {MenuDrive1, 0, "", 0},
    {MenuDrive1, IdD1Type810, "810", 0},
    {MenuDrive1, IdD1Type1050, "1050", 0},
    {MenuDrive1, 0, "", 0},
    {MenuDrive1, IdD1WriteProtect, "Write Protect", 0},
    {MenuDrive1, IdAutoBoot, "Auto Boot", 0},
    {MenuDrive1, 0, "", 0},
    {MenuDrive1, IdImportFile, "Import File...", 0},
    {MenuDrive1, IdExportFile, "Export File...", 0},

    {MenuDrive2, IdD2Insert, "Insert Disk...", 0},
    VANTREL_RECENT(MenuDrive2, IdRecentDiskD2, "Recent Disks"),
    {MenuDrive2, IdD2Remove, "Remove Disk", 0},
    {MenuDrive2, IdD2SaveAs, "Save Disk Image As...", 0},
    {MenuDrive2, IdD2Save, "Save Disk Image", 0},
    {MenuDrive2, 0, "", 0},
    {MenuDrive2, IdD2Type810, "810", 0},
    {MenuDrive2, IdD2Type1050, "1050", 0},
    {MenuDrive2, 0, "", 0},
    {MenuDrive2, IdD2WriteProtect, "Write Protect", 0},

    {MenuInput, IdJoystickKeypad, "Emulate Joystick 0 using keypad", 0},
    {MenuInput, IdJoystickLgtq, "Emulate Joystick 0 using L<>?", 0},
    {MenuInput, IdJoystickCursor, "Emulate Joystick 0 using cursor keys", 0},
    {MenuInput, IdPaddleMouse, "Emulate Paddle 0 using mouse", 0},
    {MenuInput, 0, "", 0},
    {MenuInput, IdShareJoystick, "Share Joystick 0 with Player 2", 0},
    {MenuInput, IdKeysByCharacter, "Keys by character", 0},
    {MenuInput, IdShowJoystickInputs, "Show Joystick Inputs", 0},

    {MenuTools, IdDisablePlayer0, "Disable Player 0", 0},
    {MenuTools, IdDisablePlayer1, "Disable Player 1", 0},
    {MenuTools, IdDisablePlayer2, "Disable Player 2", 0},
    {MenuTools, IdDisablePlayer3, "Disable Player 3", 0},
    {MenuTools, IdDisableMissiles, "Disable Missiles", 0},
    {MenuTools, IdDisableDlis, "Disable DLIs", 0},
    {MenuTools, IdDisableDmaStealing, "Disable DMA Cycle Stealing", 0},
    {MenuTools, IdDisableCollisions, "Disable Collisions", 0},
    {MenuTools, IdDisableMultiColour, "Disable Player Multiple Colours", 0},
    {MenuTools, 0, "", 0},
    {MenuTools, IdScanlineRuler, "Show Scanline Ruler", 0},
    {MenuTools, IdBulletTime, "Bullet Time", 0},
    {MenuTools, 0, "", 0},
    {MenuTools, IdMonitor, "Monitor...", 0},
    {MenuTools, IdMonitorContinue, "Continue\tF5", 0},
    {MenuTools, IdMonitorStep, "Step\tF6", 0},
    {MenuTools, IdMonitorOver, "Step Over\tF7", 0},
    {MenuTools, IdMonitorReturn, "Run to Return\tF8", 0},
    {MenuTools, IdMonitorStop, "Stop\tF9", 0},

    {MenuTrace, IdStartTracing, "Start Tracing", 0},
    {MenuTrace, IdStopTracing, "Stop Tracing", 0},
    {MenuTrace, 0, "", 0},
    {MenuTrace, IdIncludeCpu, "Include CPU", 0},
    {MenuTrace, IdIncludeDisplay, "Include Display", 0},
    {MenuTrace, IdIncludeDmaStolen, "Include DMA Cycles Stolen", 0},
    {MenuTrace, IdIncludeInterrupts, "Include Interrupts", 0},
    {MenuTrace, IdIncludeSio, "Include SIO", 0},
    {MenuTrace, IdIncludePia, "Include PIA", 0},
    {MenuTrace, IdTraceCpuRamOnly, "Only Trace CPU in RAM", 0},
    {MenuTrace, 0, "", 0},
    {MenuTrace, IdDumpMemory, "Dump Memory to Files", 0},

    {MenuHelp, IdAbout, "About Vantrel", 0},
};
#undef VANTREL_RECENT
// Counted by the language from the array itself, so adding an entry needs no second edit.
// BuildMenus hands this count over because the table has no end marker.
const int MenuTableSize = sizeof MenuTable / sizeof MenuTable[0];

// Linear search in which the first match wins. The result points into the constant table, so it
// stays valid for the whole run and must not be freed.
const MenuEntry *FindMenuEntry(int id) {
    // Separators carry id 0; without this test a search for 0 would return the first separator as
    // if it were a command.
    if (id == 0) return nullptr;
    for (const auto &entry : MenuTable)
        if (entry.Id == id) return &entry;
    return nullptr;
}

// Turns a function key into a command by its distance from F5, relying on the key codes F5 to F9
// being consecutive.
int MonitorKeyCommand(uint8_t key) {
    // Only while the monitor is open: otherwise F5-F9 stay keys of the emulated machine's host.
    if (!MonitorWindowOpen || key < VK_F5 || key > VK_F9) return 0;
    // The order must follow the keys F5, F6, F7, F8, F9, one id for each key the range test lets
    // through.
    static const int ids[] = {IdMonitorContinue, IdMonitorStep, IdMonitorOver, IdMonitorReturn,
                              IdMonitorStop};
    // F7 lies 2 above F5, so it picks the third id, IdMonitorOver. The test above keeps the index
    // between 0 and 4.
    return ids[key - VK_F5];
}

// Finds the accelerator in the menu table, so an item's key is defined only there. Entries with
// AltKey 0 have no accelerator and are skipped, which also makes a key of 0 return 0. If two
// entries shared a key, the earlier one would win. Whether the item is greyed is checked later, in
// HandleCommand.
int AcceleratorCommand(uint8_t altKey) {
    for (const auto &entry : MenuTable)
        if (entry.AltKey && entry.AltKey == altKey) return entry.Id;
    return 0;
}

// Both shortcuts need their exact Ctrl and Shift state: Shift+F11 and plain Ctrl+V give 0 and
// remain available to the caller.
int ShortcutCommand(uint8_t key, bool ctrl, bool shift) {
    if (key == VK_F11 && !ctrl && !shift) return IdToggleFullScreen;
    if (key == 'V' && ctrl && shift) return IdPaste;
    return 0;
}

// The platform's entries can be unset, so a platform without a menu bar simply gets none. The
// small functions below make the same test, which lets the rest of the code set marks and captions
// without asking whether a menu exists.
void BuildMenus() {
    if (!PlatformWindow.BuildMenuBar) return;
    PlatformWindow.BuildMenuBar(TopMenuCaptions, MenuPositions, MenuTable, MenuTableSize);
    PlatformWindow.AttachMenu(WindowId::Normal, true);
}

void CheckMenu(int id, bool checked) {
    if (PlatformWindow.CheckMenuItem) PlatformWindow.CheckMenuItem(id, checked);
}
void EnableMenu(int id, bool enabled) {
    if (PlatformWindow.EnableMenuItem) PlatformWindow.EnableMenuItem(id, enabled);
}
void SetTopCaption(int position, const char *caption) {
    if (PlatformWindow.SetTopMenuCaption) PlatformWindow.SetTopMenuCaption(position, caption);
}

// PendingCommand.Power is left as it is: a waiting power-up is not dropped by this call.
// ResetMenuState clears it separately.
void ClearPendingCommands() {
    PendingCommand.System = PendingCommand.Drive1 = PendingCommand.Drive2 = PendingCommand.Rom =
        PendingCommand.Display = NoCommand;
    CommandPending = 0;
}

// Power needs its own line because ClearPendingCommands does not touch it.
void ResetMenuState() {
    PendingCommand.Power = 0;
    ClearPendingCommands();
    RequestRewind(0);
    FramesCode = 6;
}

// Idle is 0 for Power but NoCommand (99) for the other bytes, so the two kinds are tested
// differently. A new pending byte must be added both here and in ClearPendingCommands, or a
// refused command could cancel the pass that the new byte waits for.
static bool AnyCommandQueued() {
    return PendingCommand.Power == 1 || PendingCommand.System != NoCommand ||
           PendingCommand.Drive1 != NoCommand || PendingCommand.Drive2 != NoCommand ||
           PendingCommand.Rom != NoCommand || PendingCommand.Display != NoCommand;
}

// The picture as the window shows it, as a PNG named by the date and time, in the user's pictures
// folder (the Trace folder where there is none).
static void SaveScreenshotCommand() {
    // An unset platform entry and an empty answer are treated alike: both lead to the Trace
    // folder.
    std::string folder = PlatformWindow.PicturesFolder ? PlatformWindow.PicturesFolder() : std::string();
    if (folder.empty()) folder = TracePath("");
    // A trailing slash is dropped because the path below adds its own; the length test keeps a
    // bare "/" from becoming an empty string.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[64];
    // The time is written with hyphens, as in 12-30-05, so that the name holds no colons. The text
    // takes 27 characters with a four-digit year, well within the buffer.
    strftime(stamp, sizeof stamp, "Vantrel %Y-%m-%d %H-%M-%S", &local);
    std::string path = folder + "/" + stamp + ".png";
    // Two in one second keep both.
    for (int n = 2; access(path.c_str(), F_OK) == 0 && n < 100; n++)
        path = folder + "/" + stamp + " " + std::to_string(n) + ".png";
    // The only message is for failure; a successful save is silent.
    if (!SaveScreenshotPng(path)) CannotOpenMessage(path.c_str());
}

// The clipboard's text typed on the emulated keyboard, through the same key queue as the host keys.
static void PasteText() {
    // No clipboard entry and an empty clipboard both end here without a call to StartTyping.
    if (!PlatformWindow.ClipboardText) return;
    std::string text = PlatformWindow.ClipboardText();
    if (!text.empty()) StartTyping(text, 0);
}

// Flips the flag and its mark together so the two cannot drift apart. The flag is taken by
// reference and ends as exactly 0 or 1, whatever nonzero value it held before.
static void Toggle(uint8_t &flag, int id) {
    flag = !flag;
    CheckMenu(id, flag);
}

// Records the chosen model and raises a request rather than rebuilding the machine here. The
// caption changes at once, before that request has been served.
static void SelectDevice(DeviceModel model, const char *caption) {
    AddressMap.Model = model;
    ModelChangeRequest = 1;
    SetTopCaption(MenuDevice, caption);
}

// Sets only the code and the two marks, of which at most one is on. The frame skip itself follows
// in DispatchPendingCommands, which turns 5 into 2 and 6 into 1.
static void SelectFrames(uint8_t code) {
    FramesCode = code;
    CheckMenu(IdFrames50, code == 5);
    CheckMenu(IdFrames100, code == 6);
}

// A greyed item cannot be chosen, and its accelerator does nothing either.
static bool ItemDisabled(int id) {
    // Without both platform queries nothing counts as disabled, so commands still work where there
    // is no real menu.
    if (!PlatformWindow.MenuItemEnabled || !PlatformWindow.MenuItemText) return false;
    // An id whose text comes back empty is not treated as greyed, so commands that have no menu
    // item pass through.
    return !PlatformWindow.MenuItemText(id).empty() && !PlatformWindow.MenuItemEnabled(id);
}

// Sorts each command into one of two kinds. Work that opens dialogs or replaces media is written
// as a code for the dispatcher, while simple switches act here. CommandPending is rewritten only
// for refused and unknown ids; on the other paths it keeps the value it had on entry.
void HandleCommand(int id) {
    PerformHostEvents(); // the menus as the machine left them
    if (ItemDisabled(id)) {
        // The refused command must not cause a dispatcher pass of its own, but one that is already
        // queued keeps its pass.
        CommandPending = AnyCommandQueued() ? 1 : 0;
        return;
    }
    switch (id) {
    // Queued: the dispatcher does the work after the pump returns.
    case IdPowerUp: PendingCommand.Power = 1; break;
    case IdSpeedCap: PendingCommand.Display = 11; break;
    // Two menu items share one flag, so both marks move together. The marks are set ahead of the
    // flag, which the dispatcher flips later; choosing either item twice before that stores code 9
    // again and still flips the flag once.
    case IdCheatMode:
    case IdDisableCollisions:
        PendingCommand.System = 9;
        CheckMenu(IdCheatMode, !CheatMode);
        CheckMenu(IdDisableCollisions, !CheatMode);
        break;
    case IdSize640: PendingCommand.System = 7; break;
    case IdSize960: PendingCommand.System = 8; break;
    case IdNtsc: PendingCommand.Display = 8; break;
    case IdPal: PendingCommand.Display = 9; break;
    case IdShowFps: PendingCommand.System = 11; break;
    case IdRunProgram: PendingCommand.System = 13; break;
    case IdSaveState: PendingCommand.System = 20; break;
    case IdLoadState: PendingCommand.System = 21; break;
    case IdQuickSaveState: RequestStateSave(QuickStatePath()); break;
    case IdQuickLoadState: RequestStateLoad(QuickStatePath()); break;
    case IdRewind: RequestRewind(60); break;
    // The four folder ids must be consecutive. H3: has offset 2 and becomes code 16; the
    // dispatcher subtracts 13 and passes 3 to ChooseHostFolder.
    case IdHostFolder1:
    case IdHostFolder1 + 1:
    case IdHostFolder1 + 2:
    case IdHostFolder1 + 3: PendingCommand.System = static_cast<uint8_t>(14 + id - IdHostFolder1); break;
    case IdInsertRom: PendingCommand.Rom = 9; break;
    case IdRemoveRom: PendingCommand.Rom = 10; break;
    case IdInsertSuperRom: PendingCommand.Rom = 12; break;
    case IdImportFile: PendingCommand.System = 1; break;
    case IdExportFile: PendingCommand.System = 3; break;
    // The id itself carries the drive code: 151 becomes 1, which the dispatcher reads as insert.
    // Its other codes are 2 remove, 3 save as, 4 save, 5 for the 810, 6 for the 1050 and 8 write
    // protect. Renumbering these ids therefore changes what they do.
    case IdD1Insert:
    case IdD1Remove:
    case IdD1SaveAs:
    case IdD1Save:
    case IdD1Type810:
    case IdD1Type1050:
    case IdD1WriteProtect: PendingCommand.Drive1 = static_cast<uint8_t>(id - 150); break;
    // Same codes as for drive 1 with a base of 160, so one loop in the dispatcher serves both
    // drives.
    case IdD2Insert:
    case IdD2Remove:
    case IdD2SaveAs:
    case IdD2Save:
    case IdD2Type810:
    case IdD2Type1050:
    case IdD2WriteProtect: PendingCommand.Drive2 = static_cast<uint8_t>(id - 160); break;

    // At once.
    case IdSound:
        // The flag changes first, and the calls after it run with the new state.
        Toggle(SoundOn, IdSound);
        if (SoundOn)
            ResumeSound();
        else
            StopVoices();
        UpdatePokeySynthActivity();
        break;
    case IdAccuratePokey:
        SetSoundEngine(PokeyEngine == SoundEngine::Synth ? SoundEngine::Samples : SoundEngine::Synth);
        // The mark is read back from PokeyEngine after the call instead of being assumed, so it
        // shows the engine that is really selected.
        CheckMenu(IdAccuratePokey, PokeyEngine == SoundEngine::Synth);
        break;
    case IdDiskNoise:
        Toggle(DiskNoise, IdDiskNoise);
        // Cleared in both directions, so neither switching on nor switching off carries over an
        // earlier busy state.
        DriveBusy = 0;
        if (!DiskNoise) {
            if (NoisePlaying) AudioStopBuffer(NoiseBuffer);
            NoisePlaying = 0;
        }
        break;
    case IdConsoleSpeaker: Toggle(ConsoleSpeaker, IdConsoleSpeaker); break;
    case IdAutoBoot: ToggleAutoBoot(); break;
    case IdDiskIsHostFolder: Toggle(FileDevices.DiskIsHostFolder, id); break;
    case IdPause:
        // Pausing silences the sound and resuming restores it; the flag is already new when the
        // branch below tests it.
        Toggle(Paused, IdPause);
        ShowHostCursor();
        if (PlatformWindow.Invalidate) PlatformWindow.Invalidate(MainWindow); // the indicator
        if (Paused)
            StopAllSound();
        else
            ResumeSound();
        break;
    case IdRunInBackground:
        Toggle(RunInBackground, IdRunInBackground);
        ShowHostCursor();
        break;
    case IdExit: WindowClosed(); break;
    case IdFrames50: SelectFrames(5); break;
    case IdFrames100: SelectFrames(6); break;
    case IdHideOverscan:
        Toggle(HideOverscan, IdHideOverscan);
        ClearRequest = 1;
        break;
    case IdMaintainAspect:
        Toggle(MaintainAspect, IdMaintainAspect);
        ClearRequest = 1;
        break;
    // Only raises requests: neither the window nor the item's mark changes on this path.
    case IdToggleFullScreen:
        FullScreenToggleRequest = 1;
        ClearRequest = 1;
        break;
    case IdWindowDisplay: WindowDisplay(); break;
    case IdPaste: PasteText(); break;
    case IdScreenshot: SaveScreenshotCommand(); break;
    case IdKeysByCharacter:
        Toggle(KeysByCharacter, IdKeysByCharacter);
        ResetKeyQueue(); // no key pressed one way is released the other
        break;
    case Id400800: SelectDevice(DeviceModel::Atari800, "Device [400/800]"); break;
    case Id800XL: SelectDevice(DeviceModel::Atari800XL, "Device [800XL]"); break;
    case Id130XE: SelectDevice(DeviceModel::Atari130XE, "Device [130XE]"); break;
    case Id5200: SelectDevice(DeviceModel::Atari5200, "Device [5200]"); break;
    case IdJoystickKeypad: SetEmulationMode(0); break;
    case IdJoystickLgtq: SetEmulationMode(1); break;
    case IdJoystickCursor: SetEmulationMode(2); break;
    case IdPaddleMouse: SetEmulationMode(4); break;
    case IdShareJoystick: Toggle(ShareJoystick, IdShareJoystick); break;
    case IdShowJoystickInputs: Toggle(ShowJoystickInputs, IdShowJoystickInputs); break;
    // The four ids must be consecutive, since the distance from the first is the index into
    // DisablePlayer: the item for player 2 switches element 2.
    case IdDisablePlayer0:
    case IdDisablePlayer1:
    case IdDisablePlayer2:
    case IdDisablePlayer3: Toggle(GtiaPlayers.PlanInputs.DisablePlayer[id - IdDisablePlayer0], id); break;
    case IdDisableMissiles: Toggle(DisableMissiles, id); break;
    case IdDisableDlis: Toggle(DisableDlis, id); break;
    case IdDisableDmaStealing: Toggle(DisableDmaStealing, id); break;
    case IdDisableMultiColour: Toggle(GtiaPlayers.PlanInputs.DisableMultiColour, id); break;
    case IdScanlineRuler: Toggle(ScanlineRuler, id); break;
    case IdBulletTime: Toggle(BulletTime, id); break;
    case IdStartTracing: StartTracingCommand(); break;
    case IdStopTracing: StopTracingCommand(); break;
    case IdIncludeCpu: Toggle(TraceCpu, id); break;
    case IdIncludeDisplay: Toggle(TraceDisplay, id); break;
    case IdIncludeDmaStolen: Toggle(TraceDmaStolen, id); break;
    case IdIncludeInterrupts: Toggle(TraceInterrupts, id); break;
    case IdIncludeSio: Toggle(TraceSio, id); break;
    case IdIncludePia: Toggle(TracePia, id); break;
    case IdTraceCpuRamOnly: Toggle(TraceCpuRamOnly, id); break;
    case IdDumpMemory: DumpMemory(); break;
    case IdMonitor:
        if (PlatformWindow.ShowMonitor) PlatformWindow.ShowMonitor();
        break;
    case IdMonitorContinue: MonitorCommand("continue"); break;
    case IdMonitorStep:
    case IdMonitorStop: MonitorCommand("step"); break;
    case IdMonitorOver: MonitorCommand("over"); break;
    case IdMonitorReturn: MonitorCommand("return"); break;
    case IdAbout:
        ShowHostCursor();
        if (PlatformWindow.ShowAboutBox) PlatformWindow.ShowAboutBox();
        if (PlatformWindow.Invalidate) PlatformWindow.Invalidate(MainWindow);
        break;
    default:
        // Recent-file ids form one range, with IdRecentEnd just past its last id. All of them
        // share system code 30; the id travels in PendingRecentFile, because the system byte says
        // only that a recent file was chosen.
        if (id >= IdRecentDiskD1 && id < IdRecentEnd) {
            PendingCommand.System = 30;
            PendingRecentFile = id;
            break;
        }
        // An id no menu lists runs no dispatcher pass, unless a command handled earlier in the same pump
        // pass is still waiting for it.
        CommandPending = AnyCommandQueued() ? 1 : 0;
        break;
    }
}

static void DispatchPendingCommands();

// The order matters: the rewind is broken before any command changes the machine, and host events
// are performed last, after every way out of the dispatcher, including its early returns.
void DispatchCommands() {
    RewindBreak(); // what a command does the rewind cannot repeat
    DispatchPendingCommands();
    PerformHostEvents();
}

// Performs the recorded codes in a fixed order, not in the order of the clicks: system work,
// drives, ROM, window size, then switches and display. Several groups can act in one pass, but a
// power-up, a ROM removal or an insertion with a nonzero load result ends it early.
static void DispatchPendingCommands() {
    // A power-up takes precedence: whatever else was queued is not performed in this pass.
    // Clearing RemoveMediaOnPowerUp makes it the kind that keeps the media.
    if (PendingCommand.Power == 1) {
        RemoveMediaOnPowerUp = 0;
        PowerUpRequest = 1;
        return;
    }
    if (PendingCommand.System == 1) ImportDosFile();
    if (PendingCommand.System == 3) ExportDosFiles();
    if (PendingCommand.System == 13) RunProgramCommand();
    if (PendingCommand.System == 20) SaveStateCommand();
    if (PendingCommand.System == 21) LoadStateCommand();
    if (PendingCommand.System == 30) OpenRecentFile(PendingRecentFile);
    if (PendingCommand.System >= 14 && PendingCommand.System <= 17)
        ChooseHostFolder(PendingCommand.System - 13);
    // Only notes the wanted size; the comparison further down applies it.
    if (PendingCommand.System == 7) WindowSizeSetting = 2;
    if (PendingCommand.System == 8) WindowSizeSetting = 3;

    // Element 0 is a filler so that the drive number is the index. Being a copy, it gives all
    // three drive loops the same codes even if PendingCommand changes while a dialog is open.
    const uint8_t driveCodes[3] = {0, PendingCommand.Drive1, PendingCommand.Drive2};
    for (int d = 1; d <= 2; d++) {
        switch (driveCodes[d]) {
        case 1:
            StopAllSound();
            // InsertDisk must stay the first operand: it does the loading, and with a test in
            // front of it a disk would not be inserted when Auto Boot is off. Only a disk loaded
            // into drive 1 asks for a power-up; a cancelled or refused one returns something other
            // than 1.
            if (InsertDisk(d) && d == 1 && AutoBoot) {
                RemoveMediaOnPowerUp = 0;
                PowerUpRequest = 1;
            }
            // Resumed whatever the outcome, so cancelling the dialog does not leave the emulator
            // silent.
            ResumeSound();
            break;
        case 2: RemoveDisk(d); break;
        case 3:
            StopAllSound();
            SaveDiskAs(d);
            ResumeSound();
            break;
        case 4:
            StopAllSound();
            SaveDisk(d);
            ResumeSound();
            break;
        }
    }
    // A second loop, so drive types change only after the inserts, removals and saves of both
    // drives are done.
    for (int d = 1; d <= 2; d++) {
        if (driveCodes[d] == 5) SelectDriveType(d, false);
        if (driveCodes[d] == 6) SelectDriveType(d, true);
    }

    // Falls through when the load result is zero, so the remaining settings are still handled;
    // otherwise the pass ends here.
    if (PendingCommand.Rom == 9) {
        InsertRomCommand();
        if (Slot.CartridgeLoadResult) return;
    }
    if (PendingCommand.Rom == 10) {
        RemoveRomCommand();
        return;
    }
    if (PendingCommand.Rom == 12) {
        InsertSuperRomCommand();
        if (Slot.CartridgeLoadResult) return;
    }

    // Compares settings instead of looking at the command, so a size chosen in a pass that
    // returned early is applied by the next pass that gets this far. Choosing the current size
    // again does nothing.
    if (WindowSizeSetting != AppliedWindowSize) {
        ApplyWindowSize(WindowSizeSetting);
        AppliedWindowSize = WindowSizeSetting;
    }

    // Comes after the insertions, so the switch acts on what is in the drive by then.
    for (int d = 1; d <= 2; d++)
        if (driveCodes[d] == 8) ToggleWriteProtect(d);
    if (PendingCommand.System == 9) {
        // Both marks are set again from the real flag, which settles the early marks made by
        // HandleCommand.
        CheatMode = !CheatMode;
        CheckMenu(IdCheatMode, CheatMode);
        CheckMenu(IdDisableCollisions, CheatMode);
    }
    if (PendingCommand.System == 11) {
        ShowFps = !ShowFps;
        CheckMenu(IdShowFps, ShowFps);
    }

    // Recomputed on every pass that gets here, whichever command caused it: code 5 gives 2,
    // anything else gives 1.
    FrameSkip = FramesCode == 5 ? 2 : 1;
    FrameSkipSetting = FrameSkip;

    // The two regions exclude each other, so each branch also clears the other's mark.
    if (PendingCommand.Display == 8) {
        SetVideoRegion(VideoRegion::NTSC);
        CheckMenu(IdNtsc, true);
        CheckMenu(IdPal, false);
    }
    if (PendingCommand.Display == 9) {
        SetVideoRegion(VideoRegion::PAL);
        CheckMenu(IdPal, true);
        CheckMenu(IdNtsc, false);
    }
    if (PendingCommand.Display == 11) {
        SpeedCap = !SpeedCap;
        CheckMenu(IdSpeedCap, SpeedCap);
    }
}

// Parses, checks and files one command. On failure the list is unchanged and the reason is written
// through error, which must therefore not be null. Commands should be added before delivery
// starts: an insertion in front of NextScriptedCommand would shift the list and hand in an old
// command again.
bool AddScriptedCommand(const char *text, std::string *error) {
    char *end = nullptr;
    long id = strtol(text, &end, 10);
    // Stays -1 unless a whole frame number is read, so one test below covers a missing "@",
    // missing digits and trailing text.
    long frame = -1;
    // For "2000@60" the first strtol stops at "@" and the character after it is a digit. Asking
    // for that digit refuses a sign or a blank, which strtol would accept.
    if (end != text && *end == '@' && end[1] >= '0' && end[1] <= '9') {
        char *frameEnd = nullptr;
        frame = strtol(end + 1, &frameEnd, 10);
        // "2000@60x" leaves "x" unread and is refused. A number too large for long comes back as
        // its maximum and fails the upper limit as well.
        if (*frameEnd || frame > 100000000) frame = -1;
    }
    if (id < 0 || id > 0xFFFF || frame < 0) {
        *error = "--command takes ID@FRAME: a menu command id and a frame number, for example 2000@60";
        return false;
    }
    // Id 0 passes the range test but is caught here, since FindMenuEntry does not accept
    // separators.
    if (!FindMenuEntry(static_cast<int>(id))) {
        *error = "--command: no menu item has the id " + std::to_string(id);
        return false;
    }
    ScriptedCommand command{static_cast<int>(id), static_cast<uint32_t>(frame)};
    // In frame order; commands of the same frame keep the order they were given in.
    auto at = ScriptedCommands.end();
    // Walks back from the end past later frames only. With 10, 20, 20 in the list, a new 15 goes
    // right after the 10, while a new 20 stops at once and becomes the last.
    while (at != ScriptedCommands.begin() && (at - 1)->Frame > command.Frame)
        --at;
    ScriptedCommands.insert(at, command);
    return true;
}

// Hands in at most one command per call, so two commands for the same frame need two calls. The
// list is kept after use; only the index moves on.
void DeliverScriptedCommand() {
    if (NextScriptedCommand >= ScriptedCommands.size()) {
        // Nothing left in the script could end the pause: the run ends instead of waiting for ever.
        if (!ScriptedCommands.empty() && (Paused || HoldEmulation) && !QuitPosted) {
            fprintf(stderr, "vantrel: paused with no scripted command left to resume; quitting\n");
            // QuitPosted keeps a later call from asking to quit a second time. Runs without any
            // script never come here, so a user's own pause is not ended.
            WindowClosed();
        }
        return;
    }
    const ScriptedCommand &next = ScriptedCommands[NextScriptedCommand];
    // A command for frame 60 waits while FramesRun is below 60. During a pause the counter stands
    // still, so waiting for it could block the very command that resumes.
    if (next.Frame > FramesRun && !Paused && !HoldEmulation) return;
    // Advanced before the command runs, so a call that leads back here would not deliver the same
    // command twice.
    NextScriptedCommand++;
    WindowCommand(next.Id);
}

// List and index are reset together; an old index would skip the first commands of a new script.
void ResetScriptedCommands() {
    ScriptedCommands.clear();
    NextScriptedCommand = 0;
}

// Copies the current settings into the marks without flipping anything. Toggle updates a mark only
// when its flag changes, so a setting that is already on at start needs its line here.
void SetupMenusAfterConfiguration() {
    CheckMenu(IdShowFps, ShowFps);
    CheckMenu(IdSpeedCap, SpeedCap);
    CheckMenu(IdFrames50, FramesCode == 5);
    CheckMenu(IdFrames100, FramesCode == 6);
    EnableMenu(IdSpeedCap, true);
    EnableMenu(IdDiskNoise, true);
    EnableMenu(IdSound, true);
    CheckMenu(IdDiskNoise, DiskNoise);
    CheckMenu(IdSound, SoundOn);
    // Passes the current mode through the same function the Input menu uses, so start-up and a
    // menu choice take one path.
    SetEmulationMode(EmulationMode);
    CheckMenu(IdMaintainAspect, MaintainAspect);
    CheckMenu(IdHideOverscan, HideOverscan);
    CheckMenu(IdConsoleSpeaker, ConsoleSpeaker);
    UpdatePokeySynthActivity();
    CheckMenu(IdAccuratePokey, PokeyEngine == SoundEngine::Synth);
    CheckMenu(IdAutoBoot, AutoBoot);
    CheckMenu(IdNtsc, Timing.Region == VideoRegion::NTSC);
    CheckMenu(IdPal, Timing.Region == VideoRegion::PAL);
    // The two tracing items work as a pair; at the start the mark is on Stop Tracing.
    CheckMenu(IdStartTracing, false);
    CheckMenu(IdStopTracing, true);
    SetTopCaption(MenuRom, "ROM [-]");
}
