// The media commands as the user meets them: file dialogs, the modified-disk questions and the
// messages around the storage loaders.
#pragma once
#include <string>

#include "storage/load_result.h"

// Shows a refused load's message (abort or warning form); true when the load succeeded.
bool ShowLoadResult(const LoadResult &result);
// Start-up: the sound data file of the start-up directory; false after its message when it is missing.
bool LoadSoundDataFile();

// The ROM menu: the computer or 5200 loader by AddressMap.Model, behind a dialog; a power-up follows a load.
void InsertRomCommand();
void InsertSuperRomCommand();
void RemoveRomCommand();
// The same without the dialog (command line, dropped files); true when the cartridge was taken.
bool InsertCartridgeFile(const std::string &path);
bool InsertSuperRomFile(const std::string &path);

// The Drive menus. InsertDisk returns 1 when an image was loaded.
int InsertDisk(int d);
// Without the file dialog: the same question, checks and messages.
int InsertDiskFile(int d, const std::string &path);
void RemoveDisk(int d);
void SaveDisk(int d);
void SaveDiskAs(int d);
// Tools: DOS 2 files of the disk in D1 exported through a save dialog each, or one imported, from its
// dialog or a path (with the same checks and messages).
void ExportDosFiles();
void ImportDosFile();
void ImportDosFileFrom(const std::string &path);
// At quit and at a media-removing power-up: Yes/No question for each modified drive.
void OfferSaveOnExit();

// Reads and checks the program file, puts its boot disk into D1 and requests a power-up. A refused
// file shows its message and changes nothing; returns whether the program was taken.
bool RunProgramFile(const std::string &path);
