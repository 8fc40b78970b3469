// The folders of H1: to H4: as the user sets them: HDEVICE lines of the configuration, --hdevice, the
// System menu, and the folder of a program file that is run.
#pragma once
#include <string>

// A configured or typed folder: relative ones are taken from the start-up directory. False (after its
// message) when it is no folder.
bool SetHostFolderFromText(int n, const std::string &folder);
// The System menu's "H1: Folder..." to "H4: Folder...".
void ChooseHostFolder(int n);
// H1: becomes the folder the program file was run from, unless the command line named H1:'s folder.
void UseProgramFolder(const std::string &programPath);
// After the configuration: where P: prints, and the menu's check marks.
void SetupFileDevicesAfterConfiguration();
