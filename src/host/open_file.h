// Files named on the command line, dropped on the window or chosen by "Run Program...": each is opened
// by the kind its name ends in.
#pragma once
#include <string>

enum class FileKind { Unknown, Disk, Cartridge, Program };

// The kind by the name's extension, in any letter case: .atr/.dsk disks, .rom/.bin/.5200 cartridges,
// .xex/.com/.exe programs.
FileKind KindOfFile(const std::string &path);
// Disks go into D1 and the machine boots them; cartridges are taken by their size as the ROM menu
// takes them; programs run from a boot disk. An unknown kind and every refusal show their message.
// Returns whether the file was taken.
bool OpenFileByKind(const std::string &path);
// "Run Program...": the file dialog for a program file, then as OpenFileByKind.
void RunProgramCommand();
// Makes OpenFileByKind the window's handler of dropped files (done at start-up).
void InstallFileDropHandler();
