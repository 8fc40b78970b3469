#include "host/config.h"
#include "core/machine.h"
#include "host/host_folders.h"
#include "host/media.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/trace.h"
#include "host/window.h"
#include "sound/pokey_synth.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/file_devices.h"
#include "storage/regular_file.h"
#include "storage/roms.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

std::string ConfigurationPath() {
    return ConfigFileOverride.empty() ? StartupPath(ConfigFileName) : ConfigFileOverride;
}

void ResetConfigurationState() {
    SoundOn = 1;
    DiskNoise = 0;
    WindowSizeSetting = 2;
    FramesCode = 6;
    SetVideoRegion(VideoRegion::NTSC);
    AutoBoot = 1;
    ConfiguredDevice = 0;
    ConfiguredJoystickMode = 0;
    Os800FileName.clear();
    OsXlFileName.clear();
    BasicFileName.clear();
    Os5200FileName.clear();
    for (int n = 1; n <= HostDeviceCount; n++)
        SetHostFolder(n, "");
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Copies the next word at *at into word (at most limit characters; the rest of a longer word is
// skipped). Returns false when the line holds no more words.
bool NextWord(const char *&at, char *word, int limit) {
    // Moves the caller's pointer too, so repeated calls walk along the line. The word buffer needs
    // limit + 1 bytes because of the closing zero.
    while (*at && IsBlank(*at))
        at++;
    if (!*at) return false;
    int n = 0;
    for (; *at && !IsBlank(*at); at++)
        if (n < limit) word[n++] = *at;
    word[n] = 0;
    return true;
}

// One line into `line`, cut to its first size-1 characters: the rest of a longer line is read and
// dropped, never taken as a line of its own. False at the end of the file.
bool ReadConfigurationLine(FILE *file, char *line, int size) {
    if (!fgets(line, size, file)) return false;
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] != '\n') {
        int c;
        while ((c = getc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}

bool Is(const char *word, const char *text) {
    return strcmp(word, text) == 0;
}

// Scans the raw line again instead of using the third word, because a file name may contain
// blanks: "OS XL/XE my rom.bin" gives "my rom.bin". Blanks at the end of the line stay in the
// name, and an unknown second word stores nothing.
void StoreOsFileName(const char *line, const char *which) {
    const char *at = line;
    char skip[ConfigWordLength + 1];
    NextWord(at, skip, ConfigWordLength);
    NextWord(at, skip, ConfigWordLength);
    while (*at == ' ' || *at == '\t')
        at++;
    std::string name(at, strcspn(at, "\r\n"));
    if (name.size() > ConfigFileNameLength) name.resize(ConfigFileNameLength);
    if (Is(which, "400/800"))
        Os800FileName = name;
    else if (Is(which, "XL/XE"))
        OsXlFileName = name;
    else if (Is(which, "BASIC"))
        BasicFileName = name;
    else if (Is(which, "5200"))
        Os5200FileName = name;
}

// Relative ROM names are the configuration folder's; a name found there (or in the program's folders)
// is made absolute, so the program need not run in that folder.
void FindOsFile(std::string &name) {
    if (name.empty() || name[0] == '/') return;
    std::string found = FindDataFile(name);
    struct stat info;
    if (stat(found.c_str(), &info) == 0) name = found;
}

void FindOsFiles() {
    FindOsFile(Os800FileName);
    FindOsFile(OsXlFileName);
    FindOsFile(BasicFileName);
    FindOsFile(Os5200FileName);
}

// Makes the first configuration folder holding a vantrel.config the start-up directory. Without one,
// the start-up directory stays and the text lists the folders tried.
bool FindConfiguration(std::string *tried) {
    std::vector<std::string> folders = ConfigurationFolders();
    for (const std::string &folder : folders) {
        struct stat info;
        if (stat((folder + "/" + ConfigFileName).c_str(), &info) == 0) {
            StartupDirectory = folder;
            return true;
        }
    }
    *tried = "No vantrel.config was found in ";
    for (size_t i = 0; i < folders.size(); i++)
        *tried += (i == 0 ? "" : i + 1 == folders.size() ? " or " : ", ") + folders[i];
    *tried += "; Vantrel starts on its built-in settings.";
    return false;
}

// HDEVICE n FOLDER: the folder is the rest of the line, blanks inside it kept.
void StoreHostFolder(const char *line, int n) {
    const char *at = line;
    char skip[ConfigWordLength + 1];
    NextWord(at, skip, ConfigWordLength);
    NextWord(at, skip, ConfigWordLength);
    while (*at == ' ' || *at == '\t')
        at++;
    std::string folder(at, strcspn(at, "\r\n"));
    folder.erase(folder.find_last_not_of(" \t") + 1);
    if (!folder.empty()) SetHostFolderFromText(n, folder);
}

void RemoveToolsAndTrace() {
    if (!PlatformWindow.RemoveTopMenu) return;
    // A second TOOLSTRACE line must not take Help and more with it.
    if (PlatformWindow.TopMenuCount && PlatformWindow.TopMenuCount() != MenuPositions) return;
    PlatformWindow.RemoveTopMenu(MenuTools);
    PlatformWindow.RemoveTopMenu(MenuTools);
}

} // namespace

void UseBuiltInConfiguration() {
    ResetConfigurationState();
    if (!SoundAvailable) SoundOn = 0;
    Os800FileName = "vantrel-os-800.rom";
    OsXlFileName = "vantrel-os-xl.rom";
    BasicFileName = "vantrel-basic.rom";
    Os5200FileName = "vantrel-os-5200.rom";
    ApplyOptionsAfterConfiguration();
    FindOsFiles();
    ShowLoadResult(LoadOsRomFiles());
}

int ReadConfiguration() {
    std::string tried;
    if (ConfigFileOverride.empty() && !FindConfiguration(&tried)) {
        // Said once on standard error too, where a message box is not printed already.
        if (!HeadlessPrintMessages && !AnswerDialogsByDefault)
            fprintf(stderr, "vantrel: %s\n", tried.c_str());
        WarningMessage(tried.c_str());
        UseBuiltInConfiguration();
        return 1;
    }
    std::string path = ConfigurationPath();
    // A folder, a FIFO or a device is no configuration file, and opening one must not wait.
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) {
        CannotOpenMessage(ConfigFileOverride.empty() ? ConfigFileName : path.c_str());
        return 0;
    }
    if (size > ConfigFileMaxBytes) {
        fclose(file);
        char text[600];
        FormatText(text, sizeof text,
                   "File: %s is larger than any configuration file (1 MB) and was not read.",
                   ConfigFileOverride.empty() ? ConfigFileName : path.c_str());
        WarningMessage(text);
        return 0;
    }
    ResetConfigurationState();
    bool inBlock = false;
    char line[ConfigLineLength + 1];
    while (ReadConfigurationLine(file, line, sizeof line)) {
        char first[ConfigWordLength + 1] = "", second[ConfigWordLength + 1] = "",
                                      third[ConfigThirdWordLength + 1] = "";
        const char *at = line;
        int n = 0;
        if (NextWord(at, first, ConfigWordLength)) n++;
        if (n == 1 && NextWord(at, second, ConfigWordLength)) n++;
        if (n == 2 && NextWord(at, third, ConfigThirdWordLength)) n++;

        if (Is(first, "//")) continue;
        if (Is(first, "/*")) {
            inBlock = true;
            continue;
        }
        if (Is(first, "*/")) {
            inBlock = false;
            continue;
        }
        if (inBlock || n < 3) continue;

        if (Is(first, "OS")) {
            StoreOsFileName(line, second);
        } else if (Is(first, "SYSTEM")) {
            if (Is(second, "SOUND")) SoundOn = Is(third, "1");
            if (!SoundAvailable) SoundOn = 0;
            if (Is(second, "DISKNOISE")) DiskNoise = Is(third, "1");
            if (Is(second, "POKEY")) PokeyEngine = Is(third, "1") ? SoundEngine::Synth : SoundEngine::Samples;
        } else if (Is(first, "DISPLAY")) {
            if (Is(second, "SIZE")) WindowSizeSetting = Is(third, "1") ? 3 : 2;
            if (Is(second, "FRAMES")) FramesCode = Is(third, "1") ? 6 : 5;
            if (Is(second, "REGION")) SetVideoRegion(Is(third, "1") ? VideoRegion::PAL : VideoRegion::NTSC);
        } else if (Is(first, "DRIVE0")) {
            if (Is(second, "AUTOBOOT")) AutoBoot = Is(third, "1");
        } else if (Is(first, "DEVICE")) {
            if (second[0] >= '1' && second[0] <= '4' && second[1] == 0) ConfiguredDevice = second[0] - '0';
        } else if (Is(first, "INPUT")) {
            if (Is(second, "EMULATEJOYSTICK") && third[0] >= '0' && third[0] <= '3' && third[1] == 0)
                ConfiguredJoystickMode = third[0] == '3' ? 4 : third[0] - '0';
        } else if (Is(first, "HDEVICE")) {
            if (second[0] >= '1' && second[0] <= '4' && second[1] == 0)
                StoreHostFolder(line, second[0] - '0');
        } else if (Is(first, "TOOLSTRACE")) {
            if (!Is(second, "1")) RemoveToolsAndTrace();
        }
    }
    fclose(file);
    ApplyOptionsAfterConfiguration();
    FindOsFiles();
    ShowLoadResult(LoadOsRomFiles());
    return 1;
}
