// The emulator's own H:, D: and P: devices, driven through CIO on a machine running our OS.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "host/media.h"
#include "memory/memory_map.h"
#include "rom_machine.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/file_devices.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

// Puts file names and data into the emulated RAM, calls CIO on an IOCB and compares the status
// that comes back in Y with what then stands in the host folder or the disk image. The fixture
// gives each test a new host folder as H1: and a machine that has finished starting. The tests
// share the global machine and device state and two RAM buffers, so each open or transfer
// overwrites the name or data of the one before. Status 1 means success and values from 128 up are
// errors. Many checks turn on the close, because files and disk images change only then.
constexpr uint8_t Open = 3, GetRecord = 5, GetBytes = 7, PutRecord = 9, PutBytes_ = 11, Close = 12;
constexpr uint8_t Rename = 0x20, Delete = 0x21, Lock = 0x23, Unlock = 0x24, Point = 0x25, Note = 0x26;
constexpr uint16_t NameBuffer = 0x3200;

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string, so a
// missing file and an empty one look alike here.
std::string ReadHost(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// on the host before the next call looks for it.
void WriteHost(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}
// Lists direct entries only, links and subfolders included. The set makes comparisons independent
// of the order in which the host returns them.
std::set<std::string> FolderNames(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}
// Bytes are taken unchanged from main RAM, so the ATASCII end of line stays in the text as $9B.
std::string MemoryText(uint16_t address, int length) {
    std::string text;
    for (int i = 0; i < length; i++)
        text += static_cast<char>(Ram.MainMemory[address + i]);
    return text;
}

class FileDevicesTest : public ::testing::Test {
  protected:
    fs::path Folder;
    void SetUp() override {
        // The process ID keeps test processes that run at the same time out of each other's
        // folder.
        Folder = fs::path(::testing::TempDir()) / ("vantrel-hdevice-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        // The reset has to come before SetHostFolder, or it would wipe the folder just assigned to
        // H1:.
        FileDevices = FileDevicesState{};
        SetHostFolder(1, Folder.string());
        ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
        // Gives the OS time to start and set up its device table before the first CIO call.
        RunTestFrames(60);
    }
    void TearDown() override {
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
        // A test can stop while a file is still locked, so write permission is given back before
        // the removal. Assigning to a temporary error_code yields the lvalue that the non-throwing
        // overload needs, and a failure on one entry does not end the clean-up.
        for (const auto &entry : fs::directory_iterator(Folder))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add,
                            std::error_code{} = std::error_code{});
        fs::remove_all(Folder);
        FileDevices = FileDevicesState{};
    }
    // Ends the name with $9B, as CIO expects, and passes the mode as AUX1: 4 reads, 6 lists the
    // directory, 8 writes, 9 appends and 12 updates.
    uint8_t OpenFile(int iocb, const std::string &name, uint8_t mode) {
        PutBytes(NameBuffer, name + "\x9b");
        return CallCio(iocb, Open, NameBuffer, 0, mode).Y;
    }
    // Runs on IOCB 5, which stays closed, so a file open on IOCB 1 or 2 is not disturbed.
    uint8_t Xio(uint8_t command, const std::string &name) {
        PutBytes(NameBuffer, name + "\x9b");
        return CallCio(5, command, NameBuffer).Y;
    }
    uint8_t Write(int iocb, const std::string &bytes) {
        PutBytes(ScratchBuffer, bytes);
        return CallCio(iocb, PutBytes_, ScratchBuffer, static_cast<uint16_t>(bytes.size())).Y;
    }
    // Asks for `length` bytes but returns only those that arrived: CIO leaves the transferred
    // count in the IOCB's length field, at $0358 for IOCB 1. A short read at the end of a file
    // therefore carries no old buffer contents.
    std::string Read(int iocb, int length, uint8_t *status = nullptr) {
        OsResult r = CallCio(iocb, GetBytes, ScratchBuffer, static_cast<uint16_t>(length));
        if (status) *status = r.Y;
        return MemoryText(ScratchBuffer, PeekWord(0x0348 + iocb * 16));
    }
    // Writes a whole file through the device.
    void SaveThrough(const std::string &name, const std::string &bytes) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(OpenFile(1, name, 8), 1) << name;
        ASSERT_EQ(Write(1, bytes), 1) << name;
        ASSERT_EQ(CallCio(1, Close).Y, 1) << name;
    }
    // Works for files shorter than 4000 bytes, since the read must run into the end of the file to
    // get status 136. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    std::string LoadThrough(const std::string &name) {
        EXPECT_EQ(OpenFile(1, name, 4), 1) << name;
        uint8_t status = 0;
        std::string bytes = Read(1, 4000, &status);
        EXPECT_EQ(status, 136) << name; // the end of the file before the buffer is full
        CallCio(1, Close);
        return bytes;
    }
};

} // namespace

TEST_F(FileDevicesTest, AProgramWritesReadsRenamesListsAndDeletes) {
    LoadBytes(0x2000, ReadTestFile(std::string(VANTREL_TEST_ASM_DIR) + "/hdevice_files.bin"));
    ASSERT_TRUE(CallOs(0x2000).Returned);
    ASSERT_EQ(Peek(0x38FF), 1);
    // open, put record, close, open, put bytes, close, open, get record, get past the end, close, rename,
    // open the listing, read it to its end, close, delete, open the deleted file
    const uint8_t expected[] = {1, 1, 1, 1, 1, 1, 1, 1, 136, 1, 1, 1, 136, 1, 1, 170};
    // One status byte per step, from $3800 to $380F.
    for (size_t i = 0; i < sizeof expected; i++)
        EXPECT_EQ(Peek(static_cast<uint16_t>(0x3800 + i)), expected[i]) << "step " << i;
    EXPECT_EQ(MemoryText(0x3900, 21), "HELLO FROM THE ATARI\x9b");
    // A listing line is 18 bytes: two for the lock mark, eight for the name, three for the
    // extension, a space, three digits of sectors and $9B.
    EXPECT_EQ(MemoryText(0x3A00, 18 * 2), "  KEEP    DAT 001\x9b"
                                          "  NEW     TXT 001\x9b");
    EXPECT_EQ(MemoryText(0x3A00 + 36 + 3, 14), " FREE SECTORS\x9b"); // the count follows the host disk
    EXPECT_EQ(FolderNames(Folder), std::set<std::string>{"KEEP.DAT"});
    EXPECT_EQ(ReadHost(Folder / "KEEP.DAT"), "HELLO");
}

TEST_F(FileDevicesTest, HostileNamesAreRefusedAndTheFolderKeepsOnlyItsFiles) {
    // Lies beside the test folder, where a name that climbed out or a link that was followed would
    // reach it.
    const fs::path outside = Folder.parent_path() / ("vantrel-outside-" + std::to_string(getpid()));
    WriteHost(outside, "SECRET");
    fs::create_symlink(outside, Folder / "LINK.TXT");
    fs::create_directory(Folder / "SUB");
    struct Case {
        const char *what;
        std::string name;
        uint8_t mode, status;
    };
    // The same name can fail differently by mode: a link reads as a missing file (170) but is a
    // bad name for writing (165). The control character is split over two literals because "\x01B"
    // would be taken as one escape.
    const Case cases[] = {
        {"parent folder", "H:..", 8, 165},
        {"parent folder with a name", "H:../ESCAPE", 8, 165},
        {"absolute path", "H:/TMP/X", 8, 165},
        {"path inside", "H:SUB/X", 8, 165},
        {"backslash", "H:A\\B", 8, 165},
        {"name too long", "H:ABCDEFGHI.TXT", 8, 165},
        {"extension too long", "H:A.TEXT", 8, 165},
        {"two full stops", "H:A.B.C", 8, 165},
        {"control character",
         "H:A\x01"
         "B",
         8, 165},
        {"no name", "H:", 8, 165},
        {"only an extension", "H:.TXT", 8, 165},
        {"wildcard when writing", "H:*.TXT", 8, 165},
        {"hidden name", "H:.PROFILE", 4, 165},
        {"a link is not read", "H:LINK.TXT", 4, 170},
        {"a link is not replaced", "H:LINK.TXT", 8, 165},
        {"a folder is not read", "H:SUB", 4, 170},
        {"a unit without a folder", "H2:X", 8, 160},
        {"a unit past H4:", "H5:X", 8, 160},
        {"missing file", "H:NONE", 4, 170},
        {"unknown mode", "H:X", 5, 168},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OpenFile(1, c.name, c.mode), c.status) << c.what;
        CallCio(1, Close);
        EXPECT_EQ(Peek(0x0340 + 16), 0xFF) << c.what; // a refused open leaves the IOCB free
    }
    EXPECT_EQ(Xio(Delete, "H:LINK.TXT"), 170);
    EXPECT_EQ(Xio(Rename, "H:LINK.TXT,X.TXT"), 170);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(FolderNames(Folder), (std::set<std::string>{"LINK.TXT", "SUB"}));
    EXPECT_TRUE(fs::is_empty(Folder / "SUB"));
    EXPECT_EQ(ReadHost(outside), "SECRET");
    // TearDown empties only the test folder, so this file must be removed here.
    fs::remove(outside);
}

TEST_F(FileDevicesTest, NamesMatchHostFilesInEitherCase) {
    WriteHost(Folder / "readme.txt", "lower");
    WriteHost(Folder / "Notes", "mixed");
    // Does not fit eight characters plus three, so no device name can stand for it; it must simply
    // survive.
    WriteHost(Folder / "a very long name.txt", "unseen");
    EXPECT_EQ(LoadThrough("H:README.TXT"), "lower");
    EXPECT_EQ(LoadThrough("H1:notes"), "mixed");
    // Reading accepts wildcards, where writing gives 165.
    EXPECT_EQ(LoadThrough("H:R?ADME.*"), "lower");
    // The existing file is replaced under its host spelling. On a host that tells cases apart, a
    // second file would otherwise show up in the set below.
    SaveThrough("H:Readme.Txt", "replaced");
    EXPECT_EQ(FolderNames(Folder), (std::set<std::string>{"readme.txt", "Notes", "a very long name.txt"}));
    EXPECT_EQ(ReadHost(Folder / "readme.txt"), "replaced");
}

TEST_F(FileDevicesTest, AppendUpdateNoteAndPoint) {
    SaveThrough("H:DATA.BIN", "ABCDEF");
    ASSERT_EQ(OpenFile(1, "H:DATA.BIN", 9), 1);
    ASSERT_EQ(Write(1, "GH"), 1);
    ASSERT_EQ(CallCio(1, Close).Y, 1);
    EXPECT_EQ(ReadHost(Folder / "DATA.BIN"), "ABCDEFGH");

    ASSERT_EQ(OpenFile(1, "H:DATA.BIN", 12), 1);
    EXPECT_EQ(Read(1, 3), "ABC");
    ASSERT_EQ(CallCio(1, Note, 0, 0, 12).Y, 1); // AUX1 stays the open mode
    // The position comes back in byte 12 of the IOCB, $035C for IOCB 1. Three bytes have been
    // read, so it is 3.
    EXPECT_EQ(Peek(0x0340 + 16 + 12), 3);
    EXPECT_EQ(Write(1, "xy"), 1); // overwrites D and E
    // Offsets count from zero, so position 1 skips the A and the next read gives B and C.
    Ram.MainMemory[0x0340 + 16 + 12] = 1;
    ASSERT_EQ(CallCio(1, Point, 0, 0, 12).Y, 1);
    EXPECT_EQ(Read(1, 2), "BC");
    Ram.MainMemory[0x0340 + 16 + 12] = 9; // past the end
    EXPECT_EQ(CallCio(1, Point, 0, 0, 12).Y, 166);
    // Until the close the file on the host is the old one.
    EXPECT_EQ(ReadHost(Folder / "DATA.BIN"), "ABCDEFGH");
    ASSERT_EQ(CallCio(1, Close).Y, 1);
    EXPECT_EQ(ReadHost(Folder / "DATA.BIN"), "ABCxyFGH");
    EXPECT_EQ(FolderNames(Folder), std::set<std::string>{"DATA.BIN"}); // no temporary file left
}

TEST_F(FileDevicesTest, LockedFilesCannotBeChanged) {
    SaveThrough("H:KEPT.TXT", "safe");
    EXPECT_EQ(Xio(Lock, "H:KEPT.TXT"), 1);
    EXPECT_EQ(OpenFile(1, "H:KEPT.TXT", 8), 167);
    EXPECT_EQ(Xio(Delete, "H:KEPT.TXT"), 167);
    EXPECT_EQ(Xio(Rename, "H:KEPT.TXT,GONE.TXT"), 167);
    ASSERT_EQ(OpenFile(1, "H:*.*", 6), 1);
    // The star in the first column marks a locked file. Four bytes still count as one sector, and
    // 17 bytes stop just before the end of line.
    EXPECT_EQ(Read(1, 17), "* KEPT    TXT 001");
    CallCio(1, Close);
    EXPECT_EQ(LoadThrough("H:KEPT.TXT"), "safe");
    EXPECT_EQ(Xio(Unlock, "H:KEPT.TXT"), 1);
    EXPECT_EQ(Xio(Delete, "H:KEPT.TXT"), 1);
    EXPECT_TRUE(fs::is_empty(Folder));
}

TEST_F(FileDevicesTest, RenameNeverOverwritesAnotherFile) {
    SaveThrough("H:ONE.TXT", "1");
    SaveThrough("H:TWO.TXT", "2");
    // A name already taken and a malformed new name give the same status, and both files must
    // still be there for the wildcard rename that follows.
    EXPECT_EQ(Xio(Rename, "H:ONE.TXT,TWO.TXT"), 165);
    EXPECT_EQ(Xio(Rename, "H:ONE.TXT,BAD/NAME"), 165);
    EXPECT_EQ(Xio(Rename, "H:*.TXT,*.DOC"), 1); // wildcards keep the rest of each name
    EXPECT_EQ(FolderNames(Folder), (std::set<std::string>{"ONE.DOC", "TWO.DOC"}));
    EXPECT_EQ(ReadHost(Folder / "TWO.DOC"), "2");
}

TEST_F(FileDevicesTest, WhatIsStillOpenIsWrittenAtPowerUp) {
    ASSERT_EQ(OpenFile(1, "H:OPEN.TXT", 8), 1);
    ASSERT_EQ(Write(1, "unsaved"), 1);
    // Nothing reaches the host before the close, so the text found after the power-up can only
    // have been written by it.
    EXPECT_FALSE(fs::exists(Folder / "OPEN.TXT"));
    PowerUpAgain();
    EXPECT_EQ(ReadHost(Folder / "OPEN.TXT"), "unsaved");
}

TEST_F(FileDevicesTest, PrinterLinesGoToTheTextFile) {
    FileDevices.PrinterPath = (Folder / "printer.txt").string();
    ASSERT_EQ(OpenFile(2, "P:", 8), 1);
    PutBytes(ScratchBuffer, "LINE ONE\x9bLINE TWO\x9b");
    EXPECT_EQ(CallCio(2, PutBytes_, ScratchBuffer, 18).Y, 1);
    EXPECT_EQ(CallCio(2, Close).Y, 1);
    // Each $9B becomes a host newline.
    EXPECT_EQ(ReadHost(Folder / "printer.txt"), "LINE ONE\nLINE TWO\n");
    FileDevices.PrinterPath = (Folder / "no such folder" / "printer.txt").string();
    // The open succeeds although the path cannot be written; the error appears only when a line is
    // sent.
    ASSERT_EQ(OpenFile(2, "P:", 8), 1);
    PutBytes(ScratchBuffer, "LOST\x9b");
    EXPECT_EQ(CallCio(2, PutRecord, ScratchBuffer, 5).Y, 144);
    CallCio(2, Close);
}

TEST_F(FileDevicesTest, BuiltInDiskRoundTripsWithTheImportAndExport) {
    struct Case {
        const char *what;
        bool enhanced;
        size_t size; // more than single density holds on the enhanced disk
    };
    // 720 sectors of 125 data bytes hold at most 90000 bytes, so 100000 fit only on the enhanced
    // disk.
    for (const Case &c : {Case{"single density", false, 3000}, Case{"enhanced density", true, 100000}}) {
        std::vector<uint8_t> disk = FormattedDosDisk(c.enhanced);
        disk.resize(c.enhanced ? DiskImageSize : DiskImageSize810);
        InsertTestDisk(1, disk);
        DriveIs1050[1] = c.enhanced;
        DiskImage[1].resize(DiskImageSize);
        const DosLayout &layout = c.enhanced ? Dos1050 : Dos810;
        const int freeBefore = DosFreeSectors(DiskImage[1].data(), layout);

        // Written through D1:, in pieces of up to 30000 bytes from $4000.
        std::string bytes;
        // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0 but byte 256 is 1.
        // Sectors that were swapped or repeated would then show in the comparison.
        for (size_t i = 0; i < c.size; i++)
            bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
        ASSERT_EQ(OpenFile(1, "D1:GAME.DAT", 8), 1) << c.what;
        // 100000 bytes go out as three pieces of 30000 and one of 10000. A full piece ends below
        // $B530, clear of the name buffer at $3200.
        for (size_t at = 0; at < bytes.size(); at += 30000) {
            const std::string piece = bytes.substr(at, 30000);
            PutBytes(0x4000, piece);
            ASSERT_EQ(CallCio(1, PutBytes_, 0x4000, static_cast<uint16_t>(piece.size())).Y, 1) << c.what;
        }
        EXPECT_EQ(DriveModified[1], 0) << c.what << ": the disk changes at the close";
        ASSERT_EQ(CallCio(1, Close).Y, 1) << c.what;
        EXPECT_EQ(DriveModified[1], 1) << c.what;
        // Read back with the host-side export, so an error shared by the device's own reading and
        // writing cannot hide.
        const std::vector<DosFile> exported = CollectDosFiles(DiskImage[1].data(), layout);
        ASSERT_EQ(exported.size(), 1u) << c.what;
        EXPECT_EQ(exported[0].HostName, "GAME.DAT") << c.what;
        EXPECT_EQ(std::string(exported[0].Data.begin(), exported[0].Data.end()), bytes) << c.what;

        // What the import writes, D: reads; the listing names both.
        const std::string text = "IMPORTED BY THE HOST";
        ASSERT_EQ(ImportDosData(DiskImage[1].data(), layout, "notes.txt",
                                reinterpret_cast<const uint8_t *>(text.data()), text.size()),
                  DosImportResult::Done);
        EXPECT_EQ(LoadThrough("D:NOTES.TXT"), text) << c.what;
        ASSERT_EQ(OpenFile(1, "D:*.*", 6), 1);
        // Rounds up to whole sectors of 125 data bytes: 3000 bytes take 24 and 100000 take 800.
        // The imported text takes one more, hence the extra 1 taken from the free count below.
        const int sectors = static_cast<int>((c.size + 124) / 125);
        char expected[64];
        std::snprintf(expected, sizeof expected,
                      "  GAME    DAT %03d\x9b  NOTES   TXT 001\x9b%03d FREE SECTORS\x9b", sectors % 1000,
                      freeBefore - sectors - 1);
        EXPECT_EQ(Read(1, 200), expected) << c.what;
        CallCio(1, Close);

        // Replaced, then deleted: the free sectors come back.
        SaveThrough("D:GAME.DAT", "SHORT");
        EXPECT_EQ(LoadThrough("D:GAME.DAT"), "SHORT") << c.what;
        EXPECT_EQ(Xio(Delete, "D:*.*"), 1) << c.what;
        // Also proves that replacing the file gave back the sectors of its first, longer version.
        EXPECT_EQ(DosFreeSectors(DiskImage[1].data(), layout), freeBefore) << c.what;
        EXPECT_EQ(OpenFile(1, "D:GAME.DAT", 4), 170) << c.what;
        CallCio(1, Close);
    }
}

TEST_F(FileDevicesTest, BuiltInDiskRefusals) {
    std::vector<uint8_t> disk = FormattedDosDisk(false);
    disk.resize(DiskImageSize810);
    InsertTestDisk(1, disk, true);
    EXPECT_EQ(OpenFile(1, "D1:X", 8), 144); // write-protected
    EXPECT_EQ(OpenFile(1, "D3:X", 4), 160);
    // A drive that exists but is switched off times out with 138, unlike D3:, which has no drive
    // at all and gives 160.
    DriveOn[2] = 0;
    EXPECT_EQ(OpenFile(1, "D2:X", 4), 138);
    DriveWriteProtect[1] = 0;
    SaveThrough("D:LOCKED", "x");
    EXPECT_EQ(Xio(Lock, "D:LOCKED"), 1);
    EXPECT_EQ(OpenFile(1, "D:LOCKED", 9), 167);
    EXPECT_EQ(Xio(Delete, "D:LOCKED"), 167);
    // A file larger than the disk leaves the disk as it was.
    const std::vector<uint8_t> before = DiskImage[1];
    ASSERT_EQ(OpenFile(1, "D:HUGE", 8), 1);
    // 120000 bytes are more than the whole disk. What lies at $4000 does not matter, and only the
    // close is checked, where the full disk is reported as 162.
    for (int i = 0; i < 4; i++)
        CallCio(1, PutBytes_, 0x4000, 30000);
    EXPECT_EQ(CallCio(1, Close).Y, 162);
    EXPECT_EQ(DiskImage[1], before);
}

TEST_F(FileDevicesTest, ABootedDosReplacesTheBuiltInDisk) {
    // A handler table in RAM whose OPEN answers 139, added as a DOS adds its D:.
    for (int i = 0; i < 12; i += 2) {
        // Handler tables hold each address less one, low byte first, because CIO enters a routine
        // through RTS. $347F therefore leads to $3480, here for all six entries.
        Ram.MainMemory[0x3400 + i] = 0x7F;
        Ram.MainMemory[0x3401 + i] = 0x34;
    }
    LoadBytes(0x3480, {0xA0, 139, 0x60}); // LDY #139: RTS
    // The device table starts at $031A with three bytes per entry, a letter and a table address. A
    // zero letter marks the first free slot.
    uint16_t slot = 0x031A;
    while (Ram.MainMemory[slot])
        slot += 3;
    LoadBytes(slot, {'D', 0x00, 0x34});
    EXPECT_EQ(OpenFile(1, "D1:ANY", 4), 139);
    // Clearing the letter takes the added entry out again, and D: falls back to the built-in
    // device.
    Ram.MainMemory[slot] = 0;
    FileDevices.DiskIsHostFolder = 1; // and ours, as the H1: folder
    SaveThrough("D:VIA.TXT", "folder");
    EXPECT_EQ(ReadHost(Folder / "VIA.TXT"), "folder");
}

TEST_F(FileDevicesTest, AProgramFileLoadsItsDataFromItsOwnFolder) {
    const std::vector<uint8_t> code = ReadTestFile(std::string(VANTREL_TEST_ASM_DIR) + "/hdevice_load.bin");
    ASSERT_FALSE(code.empty());
    // Header of a binary load file: $FFFF, then the first and last address, low bytes first. The
    // last is $2000 + size - 1, so 256 bytes of code would end at $20FF.
    std::vector<uint8_t> program = {0xFF,
                                    0xFF,
                                    0x00,
                                    0x20,
                                    static_cast<uint8_t>(0x1FFF + code.size()),
                                    static_cast<uint8_t>((0x1FFF + code.size()) >> 8)};
    program.insert(program.end(), code.begin(), code.end());
    // A second segment puts $2000 into $02E0 and $02E1, the run address, so the program starts
    // once it is loaded.
    program.insert(program.end(), {0xE0, 0x02, 0xE1, 0x02, 0x00, 0x20});
    const fs::path gameFolder = Folder / "game";
    fs::create_directories(gameFolder);
    WriteHost(gameFolder / "GAME.XEX", std::string(program.begin(), program.end()));
    WriteHost(gameFolder / "level.dat", "LEVEL ONE DATA..");
    // With H1: left empty, the data can be found only if running the program supplies its folder.
    FileDevices.HostFolders[1].clear();
    ASSERT_TRUE(RunProgramFile((gameFolder / "GAME.XEX").string()));
    PowerUpAgain();
    RunTestFrames(200);
    EXPECT_EQ(Peek(0x3800), 1);
    EXPECT_EQ(Peek(0x3801), 1);
    EXPECT_EQ(Peek(0x3802), 1);
    EXPECT_EQ(MemoryText(0x3900, 16), "LEVEL ONE DATA..");
}

TEST_F(FileDevicesTest, SavingTheDiskKeepsWhatDWrote) {
    std::vector<uint8_t> disk = FormattedDosDisk(false);
    disk.resize(DiskImageSize810);
    const fs::path image = Folder / "disk.xfd";
    WriteHost(image, std::string(disk.begin(), disk.end()));
    ASSERT_TRUE(LoadDiskFile(1, image.string()).Ok);
    SaveThrough("D:SCORES.DAT", "HIGH SCORES");
    ASSERT_EQ(DriveModified[1], 1);
    ASSERT_TRUE(WriteDisk(1).Ok);
    EXPECT_EQ(fs::file_size(image), static_cast<uintmax_t>(DiskImageSize810));
    // Ejecting and loading again makes the last read come from the saved file and not from the
    // image still in memory.
    EjectDisk(1);
    ASSERT_TRUE(LoadDiskFile(1, image.string()).Ok);
    EXPECT_EQ(LoadThrough("D1:SCORES.DAT"), "HIGH SCORES");
}

TEST_F(FileDevicesTest, StatusOfAClosedIocbTellsWhetherTheFileExists) {
    SaveThrough("H:THERE.TXT", "1");
    PutBytes(NameBuffer, "H:THERE.TXT\x9b");
    // IOCB 5 is closed, so the status command ($0D) has to find the file by the name in the
    // buffer.
    EXPECT_EQ(CallCio(5, 0x0D, NameBuffer).Y, 1);
    PutBytes(NameBuffer, "H:GONE.TXT\x9b");
    EXPECT_EQ(CallCio(5, 0x0D, NameBuffer).Y, 170);
    PutBytes(NameBuffer, "H:BAD/NAME\x9b");
    // A malformed name is told apart from a file that is merely missing.
    EXPECT_EQ(CallCio(5, 0x0D, NameBuffer).Y, 165);
}

TEST_F(FileDevicesTest, TheXlOsHasTheDevicesToo) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800XL));
    RunTestFrames(60);
    SaveThrough("H:XL.TXT", "from the XL");
    EXPECT_EQ(LoadThrough("H:XL.TXT"), "from the XL");
    // With the OS ROM switched out, the same bytes in the RAM under it are no device.
    const uint16_t stub = static_cast<uint16_t>(PeekWord(0xE430) + 1); // P:'s OPEN
    EXPECT_TRUE(DeviceStubAt(stub));
    // Clearing bit 0 of PORTB uncovers the RAM under the OS ROM; the other bits keep their values.
    HardwareWrite(0xD301, static_cast<uint8_t>(MemoryMapping.PortBLatch & 0xFE));
    ASSERT_EQ(MemoryMapping.OsRomSwitchedOut, 1);
    LoadBytes(stub, {0x02, 0xD0, 0x60});
    // Matching bytes are not enough: a stub counts as a device only while the OS ROM is switched
    // in.
    EXPECT_FALSE(DeviceStubAt(stub));
}
