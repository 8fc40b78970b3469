/*
 * Sorts a file by the ending of its name and passes it to the code that inserts disks, inserts
 * cartridges or runs programs. Dropped files go through the same dispatch, while the dialog
 * command goes straight to the program runner and silences the sound around it. The result says
 * only whether the file was taken.
 */
#include "host/open_file.h"

#include <cctype>
#include <cstdio>

#include "core/machine.h"
#include "host/media.h"
#include "host/messages.h"
#include "host/window.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/program_file.h"
#include "storage/roms.h"

FileKind KindOfFile(const std::string &path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "games.atr/readme" has no extension and is
    // Unknown.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileKind::Unknown;
    std::string extension;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (char c : path.substr(dot + 1))
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "atr" || extension == "dsk" || extension == "xfd") return FileKind::Disk;
    if (extension == "rom" || extension == "bin" || extension == "car" || extension == "5200")
        return FileKind::Cartridge;
    if (extension == "xex" || extension == "com" || extension == "exe") return FileKind::Program;
    return FileKind::Unknown;
}

bool OpenFileByKind(const std::string &path) {
    switch (KindOfFile(path)) {
    case FileKind::Disk:
        // A refused image returns before the power-up request is made.
        if (!InsertDiskFile(1, path)) return false;
        RemoveMediaOnPowerUp = 0;
        PowerUpRequest = 1;
        return true;
    case FileKind::Cartridge: return InsertCartridgeFile(path);
    case FileKind::Program: return RunProgramFile(path);
    case FileKind::Unknown: break;
    }
    size_t slash = path.rfind('/');
    std::string text = "The kind of the file " +
                       (slash == std::string::npos ? path : path.substr(slash + 1)) +
                       " is not known. Vantrel opens disk images (.atr, .dsk, .xfd), cartridges (.rom, .bin, "
                       ".car, .5200) and programs (.xex, .com, .exe).";
    WarningMessage(text.c_str());
    return false;
}

void RunProgramCommand() {
    ShowHostCursor();
    std::string path;
    // The dialog pointer is tested before the call since a platform may leave it unset; that case
    // and a cancelled dialog both end here, before the sound is touched.
    if (!PlatformWindow.OpenFileDialog ||
        !PlatformWindow.OpenFileDialog("Run program file",
                                       "Program files (*.xex *.XEX *.com *.COM *.exe *.EXE);;All files (*.*)",
                                       &path))
        return;
    StopAllSound();
    RunProgramFile(path);
    ResumeSound();
}

void InstallFileDropHandler() {
    FileDropHandler = [](const std::string &path) { OpenFileByKind(path); };
}
