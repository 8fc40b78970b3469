/*
 * Checks folders and hands them to SetHostFolder for H1: to H4:, from configured text, a folder
 * dialog or a program's path. Each route tests IsFolder first, so a bad choice leaves the earlier
 * folder set.
 */
#include "host/host_folders.h"

#include <filesystem>
#include <system_error>

#include "host/menus.h"
#include "host/messages.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/window.h"
#include "platform/window.h"
#include "storage/file_devices.h"

namespace {

bool IsFolder(const std::string &path) {
    std::error_code error;
    // The error_code form returns false instead of throwing, so a missing path is simply no
    // folder.
    return std::filesystem::is_directory(path, error);
}

} // namespace

bool SetHostFolderFromText(int n, const std::string &folder) {
    std::string path = folder;
    // An empty name is not joined to the start-up directory: it stays empty, fails IsFolder and
    // gets the message.
    if (!path.empty() && path[0] != '/') path = StartupPath(path);
    if (!IsFolder(path)) {
        const std::string text = "H" + std::to_string(n) + ": cannot use " + folder + ": it is not a folder.";
        WarningMessage(text.c_str());
        return false;
    }
    SetHostFolder(n, path);
    return true;
}

void ChooseHostFolder(int n) {
    ShowHostCursor();
    std::string path;
    const std::string title = "Folder for H" + std::to_string(n) + ":";
    if (!PlatformWindow.ChooseFolderDialog || !PlatformWindow.ChooseFolderDialog(title.c_str(), &path))
        return;
    if (IsFolder(path)) SetHostFolder(n, path);
}

void UseProgramFolder(const std::string &programPath) {
    if (!StartOptions.HostFolder.empty()) return; // a folder the command line named stays H1:
    std::error_code error;
    // absolute() gives a bare name such as game.xex the current directory as its parent; without
    // it the parent would be empty.
    const std::filesystem::path folder = std::filesystem::absolute(programPath, error).parent_path();
    if (!error && IsFolder(folder.string())) SetHostFolder(1, folder.string());
}

void SetupFileDevicesAfterConfiguration() {
    FileDevices.PrinterPath = TracePath("Vantrel Printer.txt");
    CheckMenu(IdDiskIsHostFolder, FileDevices.DiskIsHostFolder);
}
