/*
 * Exercises loading, saving, removing and resetting disk images in the two emulated drives, along
 * with the menu state that follows. Tests write host files through the StorageTest fixture, call
 * the drive functions, then check the global arrays indexed by drive 1 and 2, the menu items, the
 * recorded messages and the files on disk. Dialogs are answered from queues, so paths and answers
 * have to be queued before the call that uses them, in the order they will be asked for. Drive
 * state and messages last from one call to the next within a test, so loops whose rounds could
 * disturb each other reset them first.
 */
#include <cstring>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "host/media.h"
#include "storage_fixture.h"

namespace {

using DiskImageTest = StorageTest;

// One row of the insert table. A null Message selects the checks for a loaded disk; a text selects
// the checks that the earlier disk survived, and then Is1050, DataOffset and SectorBytes are not
// read.
struct InsertCase {
    const char *Name;
    const char *FileName;
    std::vector<uint8_t> Contents;
    int Result;
    const char *Message; // nullptr when it loads
    uint8_t Is1050;
    int DataOffset; // where sector 1 starts in the file
    int SectorBytes = 128;
};

// Builds an ATR file of total bytes, header included, so total must be at least 16 or the unsigned
// subtraction wraps. Header bytes 4 and 5 hold the sector size, low byte first: 0x00 and 0x01 give
// 256. Byte 6 is the high part of the data length in 16-byte units; for 92176 that length is 92160
// / 16 = 5760, which fits in the lower 16 bits and leaves 0 here.
std::vector<uint8_t> AtrOfSize(size_t total, uint8_t sizeByte = 0x80, uint8_t sizeHigh = 0) {
    std::vector<uint8_t> file = AtrFile(PatternBytes(static_cast<int>(total - 16)), sizeByte);
    file[5] = sizeHigh;
    file[6] = static_cast<uint8_t>((total - 16) / 16 >> 16);
    return file;
}

TEST_F(DiskImageTest, InsertFollowsTheSizeAndHeaderRules) {
    // The header length is 5760 units, or 0x1680. Putting 0x20 in byte 3 makes it 0x2080 = 8320
    // units, which is 133120 bytes, while the file holds 92160.
    std::vector<uint8_t> lying = AtrOfSize(92176);
    lying[3] = 0x20; // the header says 1040 sectors
    std::vector<uint8_t> wrongTotal = AtrOfSize(92176);
    wrongTotal[2] = 0x70; // says a sector less than the file holds: the header's count holds
    // For 128-byte sectors the drive type turns on the size of the whole file: 92176 bytes still
    // gives an 810, even for the raw GAME.Atr, and 92177 gives a 1050. The double-density size is
    // 183936 because the first three sectors stay 128 bytes long: 3 * 128 + 717 * 256. The .Atr
    // row has offset 0, since its 16 header bytes are loaded as disk data.
    const std::vector<InsertCase> cases = {
        {"720-sector ATR", "GAME.ATR", AtrOfSize(92176), 1, nullptr, 0, 16},
        {"one byte more is a 1050 disk", "GAME.ATR", AtrOfSize(92177), 1, nullptr, 1, 16},
        {"1040-sector ATR", "GAME.atr", AtrOfSize(133136), 1, nullptr, 1, 16},
        {"past 1040 sectors", "GAME.ATR", AtrOfSize(16 + 1041 * 128), 1, nullptr, 1, 16},
        {"double density", "GAME.ATR", AtrOfSize(183952, 0x00, 0x01), 1, nullptr, 0, 16, 256},
        {"double-density XFD", "GAME.XFD", PatternBytes(183936), 1, nullptr, 0, 0, 256},
        {"header a sector short", "GAME.ATR", wrongTotal, 1, nullptr, 0, 16},
        {"empty", "GAME.DSK", {}, 0, "Disk image is too large.", 0, 0},
        {"720-sector DSK", "GAME.DSK", PatternBytes(92160), 1, nullptr, 0, 0},
        {"1040-sector DSK", "GAME", PatternBytes(133120), 1, nullptr, 1, 0},
        {"mixed-case extension is raw", "GAME.Atr", AtrOfSize(92176), 1, nullptr, 0, 0},
        {"sector size 0", "GAME.ATR", AtrOfSize(92176, 0x00), 0,
         "The ATR image has 0-byte sectors; the drives read 128 or 256.", 0, 0},
        {"512-byte sectors", "GAME.ATR", AtrOfSize(92176, 0x00, 0x02), 0,
         "The ATR image has 512-byte sectors; the drives read 128 or 256.", 0, 0},
        {"header longer than the file", "GAME.ATR", lying, 0,
         "The disk image is shorter than its ATR header says.", 0, 0},
        {"no magic", "GAME.ATR", PatternBytes(92176), 0,
         "ATR file header not found, or sector size is not 0x80 bytes.", 0, 0},
        {"shorter than a header",
         "GAME.ATR",
         {0x96, 0x02, 0x00},
         0,
         "ATR file header not found, or sector size is not 0x80 bytes.",
         0,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ResetDrives();
        HeadlessClearMessages();
        // Drive 1 holds an earlier disk that a refusal must leave alone.
        std::string old = WriteFile("OLD.DSK", PatternBytes(DiskImageSize, 77));
        // This image makes drive 1 a 1050. A refused insert has to leave that type, the name, the
        // caption and the bytes as they are.
        ASSERT_EQ(InsertDiskFile(1, old), 1);
        std::vector<uint8_t> before(DiskImage[1].data(), DiskImage[1].data() + DiskImageSize);

        std::string path = WriteFile(c.FileName, c.Contents);
        EXPECT_EQ(InsertDiskFile(1, path), c.Result);
        if (c.Message) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
            EXPECT_EQ(HeadlessMessages()[0].Caption, "Vantrel: Warning Message");
            EXPECT_EQ(DiskFileName[1], old);
            EXPECT_EQ(DriveIs1050[1], 1);
            EXPECT_EQ(std::memcmp(DiskImage[1].data(), before.data(), DiskImageSize), 0);
            EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [OLD]");
            continue;
        }
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(DriveIs1050[1], c.Is1050);
        EXPECT_EQ(DiskLayout[1].SectorSize, c.SectorBytes);
        EXPECT_EQ(DriveOn[1], 1);
        EXPECT_EQ(DiskFileName[1], path);
        // The bytes after the header: 92176 - 16 = 92160 for the 720-sector ATR. The size check
        // that follows is an ASSERT because the memcmp could otherwise read past the image.
        size_t bytes = c.Contents.size() - c.DataOffset;
        ASSERT_GE(DiskImage[1].size(), bytes);
        EXPECT_EQ(std::memcmp(DiskImage[1].data(), c.Contents.data() + c.DataOffset, bytes), 0);
        EXPECT_EQ(Checked(IdD1Type1050), c.Is1050 == 1);
        EXPECT_EQ(Checked(IdD1Type810), c.Is1050 == 0);
        EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [GAME]");
    }
}

// Only the size is looked at before reading, so a sparse file stands in for one of 16 MB and more.
TEST_F(DiskImageTest, ImageBeyond65535SectorsIsTooLarge) {
    std::string path = PathOf("HUGE.ATR");
    std::filesystem::resize_file(WriteFile("HUGE.ATR", AtrOfSize(92176)), MaxDiskFileSize + 1);
    EXPECT_EQ(InsertDiskFile(1, path), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Disk image is too large."});
    HeadlessClearMessages();
    std::string raw = WriteFile("HUGE.XFD", {});
    // 65536 sectors of 128 bytes make 8388608 bytes, one sector more than 16-bit sector numbers
    // starting at 1 can reach.
    std::filesystem::resize_file(raw, 65536 * 128);
    EXPECT_EQ(InsertDiskFile(1, raw), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Disk image is too large."});
}

TEST_F(DiskImageTest, MissingFileIsReported) {
    EXPECT_EQ(InsertDiskFile(2, PathOf("none.atr")), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be opened/read."});
    EXPECT_EQ(Caption(MenuDrive2), "Drive 2 [-]");
}

// Folders and FIFOs are not disk images; a FIFO nobody writes to must not block the open.
TEST_F(DiskImageTest, FileThatIsNotRegularIsRefused) {
    std::string folder = PathOf("disks");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string fifo = PathOf("pipe.atr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &name : {folder, fifo}) {
        SCOPED_TRACE(name);
        HeadlessClearMessages();
        EXPECT_EQ(InsertDiskFile(1, name), 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be opened/read."});
        // Drive 1 starts switched off, and a refused insert must not switch it on.
        EXPECT_EQ(DriveOn[1], 0);
    }
}

TEST_F(DiskImageTest, TheConsoleTakesNoDisk) {
    std::string path = WriteFile("GAME.ATR", AtrOfSize(92176));
    AddressMap.Model = DeviceModel::Atari5200;
    for (int d : {1, 2}) {
        HeadlessClearMessages();
        std::string before = DiskFileName[d];
        EXPECT_EQ(InsertDiskFile(d, path), 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{"The 5200 has no disk drives."});
        EXPECT_EQ(DiskFileName[d], before);
        // Equal names before and after would prove nothing if the old name were already this path.
        EXPECT_NE(DiskFileName[d], path);
    }
}

TEST_F(DiskImageTest, ShortFileLeavesTheRestOfTheDiskBlank) {
    // LONG.DSK fills the whole image first. SHORT.DSK then covers 130 * 128 = 16640 bytes, and the
    // rest reads as zero only if the insert clears it; otherwise the first disk's data would show
    // through.
    ASSERT_EQ(InsertDiskFile(1, WriteFile("LONG.DSK", PatternBytes(DiskImageSize, 1))), 1);
    ASSERT_EQ(InsertDiskFile(1, WriteFile("SHORT.DSK", PatternBytes(130 * 128))), 1);
    EXPECT_EQ(DriveIs1050[1], 0);
    for (int i = 130 * 128; i < DiskImageSize; i++)
        ASSERT_EQ(DiskImage[1].data()[i], 0) << "byte " << i;
}

TEST_F(DiskImageTest, InsertEnablesTheDriveMenus) {
    for (int id : {IdD1Remove, IdD1SaveAs, IdD1Save, IdD1WriteProtect, IdImportFile, IdExportFile})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(DriveOn[1], 0);
    // The drives do not start alike: with no disk in either, drive 2 is on and drive 1 is off.
    EXPECT_EQ(DriveOn[2], 1);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [-]");
    ASSERT_EQ(InsertDiskFile(1, WriteFile("GAME.ATR", AtrOfSize(92176))), 1);
    for (int id : {IdD1Remove, IdD1SaveAs, IdD1Save, IdD1WriteProtect, IdImportFile, IdExportFile})
        EXPECT_TRUE(Enabled(id)) << id;
    ASSERT_EQ(InsertDiskFile(2, WriteFile("TWO.ATR", AtrOfSize(92176))), 1);
    EXPECT_EQ(Caption(MenuDrive2), "Drive 2 [TWO]");
    EXPECT_TRUE(Enabled(IdD2Save));
}

TEST_F(DiskImageTest, ReadOnlyFileGivesAProtectedDrive) {
    std::string path = WriteFile("LOCKED.ATR", AtrOfSize(92176));
    // The call replaces the file's whole mode, so no write permission is left. The insert is
    // expected to turn that into write protection and a checked menu item.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ASSERT_EQ(InsertDiskFile(1, path), 1);
    EXPECT_EQ(DriveWriteProtect[1], 1);
    EXPECT_TRUE(Checked(IdD1WriteProtect));
    // Saving over it fails and keeps the file.
    DriveModified[1] = 1;
    // A successful save clears DriveModified, so finding it still 1 shows that the failure was not
    // taken for a save.
    SaveDisk(1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be saved/written."});
    EXPECT_EQ(DriveModified[1], 1);
    EXPECT_EQ(ReadFile(path), AtrOfSize(92176));
}

// Save writes the file back as it came, header and layout byte for byte; only the changed byte differs.
TEST_F(DiskImageTest, SaveKeepsTheFileFormat) {
    std::vector<uint8_t> oddHeader = AtrOfSize(92176);
    oddHeader[8] = 0x20, oddHeader[12] = 0x5A; // extension bytes of other tools
    // D.DSK is 130 * 128 = 16640 bytes and must not be padded to a full disk. E.Atr is raw despite
    // its ending. G.XFD has 720 * 256 = 184320 bytes, so its first three sectors are full length
    // too, unlike those in F.ATR.
    const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases = {
        {"A.ATR", AtrOfSize(92176)},
        {"B.atr", AtrOfSize(133136)},
        {"C.ATR", oddHeader},
        {"D.DSK", PatternBytes(130 * 128)},
        {"E.Atr", PatternBytes(133120)},
        {"F.ATR", AtrOfSize(183952, 0x00, 0x01)},
        {"G.XFD", PatternBytes(184320)},
    };
    for (const auto &[name, contents] : cases) {
        SCOPED_TRACE(name);
        std::string path = WriteFile(name, contents);
        ASSERT_EQ(InsertDiskFile(1, path), 1);
        DriveIs1050[1] = 1; // the drive type decides what a drive reaches, not what is saved
        // Flipping all the bits guarantees a change whatever the byte was. DriveModified is not
        // set here, so SaveDisk has to write without it, and the next round's insert has no reason
        // to ask about unsaved data.
        DiskImage[1].data()[5] ^= 0xFF;
        SaveDisk(1);
        EXPECT_TRUE(Messages().empty());
        std::vector<uint8_t> expected = contents;
        // Image byte 5 lies at 16 + 5 = 21 in an ATR file, after the header, and at 5 in a raw
        // one.
        expected[IsAtrName(path) ? 16 + 5 : 5] ^= 0xFF;
        EXPECT_EQ(ReadFile(path), expected);
    }
}

TEST_F(DiskImageTest, SavingClearsTheModifiedMark) {
    std::string path = WriteFile("GAME.ATR", AtrOfSize(92176));
    ASSERT_EQ(InsertDiskFile(1, path), 1);
    // This sets the flag and the star in the caption together, and SaveDisk has to take back both.
    SetDriveModified(1);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [GAME*]");
    SaveDisk(1);
    EXPECT_EQ(DriveModified[1], 0);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [GAME]");
}

TEST_F(DiskImageTest, CaptionMarkIsAddedAndRemovedOnce) {
    struct Case {
        const char *Before;
        bool On;
        const char *After;
    };
    // A closing bracket becomes *], a star already there is not doubled, and a caption without a
    // bracket just gets *] appended. The [-] of an empty drive is marked like a name.
    for (const Case &c :
         {Case{"Drive 1 [GAME]", true, "Drive 1 [GAME*]"}, Case{"Drive 1 [GAME*]", true, "Drive 1 [GAME*]"},
          Case{"Drive 1 [GAME*]", false, "Drive 1 [GAME]"}, Case{"Drive 1 [GAME]", false, "Drive 1 [GAME]"},
          Case{"Drive 1", true, "Drive 1*]"}, Case{"Drive 1 [-]", true, "Drive 1 [-*]"}}) {
        SetMenuCaption(MenuDrive1, c.Before);
        MarkDriveCaption(1, c.On);
        EXPECT_EQ(Caption(MenuDrive1), c.After) << c.Before;
    }
}

TEST_F(DiskImageTest, FailedSaveLeavesTheOldFileByteForByte) {
    std::string path = WriteFile("GAME.ATR", AtrOfSize(92176));
    auto original = ReadFile(path);
    ASSERT_EQ(InsertDiskFile(1, path), 1);
    // Memory now differs from the file, so a save that wrote straight over the old file would show
    // in the comparison below.
    std::memset(DiskImage[1].data(), 0x55, DiskImageSize);
    SetDriveModified(1);

    // The file-size limit makes the write fail part of the way through the image.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // The limit lies below the 92176 bytes of the file. Only the soft limit is lowered, since an
    // unprivileged process could not raise the hard one again.
    small.rlim_cur = 40000;
    // Passing the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write returns an error that SaveDisk can report.
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveDisk(1);
    // Limit and handler apply to the whole process, so both are put back before the checks, whose
    // outcome must not affect later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be saved/written."});
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(DriveModified[1], 1);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [GAME*]");
    // No half-written file is left beside it.
    int files = 0;
    // GAME.ATR may be the only entry in the test folder; a temporary file left by the failed save
    // would raise the count to 2.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(Dir))
        files++;
    EXPECT_EQ(files, 1);
}

TEST_F(DiskImageTest, SaveToAMissingFolderIsReported) {
    ASSERT_EQ(InsertDiskFile(1, WriteFile("GAME.ATR", AtrOfSize(92176))), 1);
    DiskFileName[1] = PathOf("gone/GAME.ATR");
    SaveDisk(1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be saved/written."});
    // With no name there is no file to write to, and that has to end in the same message.
    DiskFileName[2].clear();
    HeadlessClearMessages();
    SaveDisk(2);
    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be saved/written."});
}

TEST_F(DiskImageTest, SaveKeepsTheFilePermissions) {
    std::string path = WriteFile("GAME.DSK", PatternBytes(92160));
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    ASSERT_EQ(InsertDiskFile(1, path), 1);
    SaveDisk(1);
    // A save that puts a new file in place of the old one would give it default permissions, so
    // the mode has to be carried over.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms(0640));
}

TEST_F(DiskImageTest, SaveAsChoosesTheFormatByTheNewName) {
    ASSERT_EQ(InsertDiskFile(2, WriteFile("GAME.DSK", PatternBytes(92160))), 1);
    std::string target = PathOf("COPY.ATR");
    // This path answers the dialog in SaveDiskAs. Because it ends in .ATR, the raw 92160 bytes
    // gain a 16-byte header and the file becomes 92176 bytes long.
    HeadlessQueueDialogPath(target);
    SaveDiskAs(2);
    EXPECT_EQ(DiskFileName[2], target);
    auto saved = ReadFile(target);
    ASSERT_EQ(saved.size(), 92176u);
    EXPECT_EQ(saved[0], 0x96);
    EXPECT_EQ(Caption(MenuDrive2), "Drive 2 [COPY]");
    // Cancel changes nothing.
    HeadlessQueueDialogPath("");
    SaveDiskAs(2);
    EXPECT_EQ(DiskFileName[2], target);
}

TEST_F(DiskImageTest, ModifiedQuestionAnswers) {
    // What each answer must lead to when a changed disk is about to be replaced. Result also tells
    // the modified mark: 0 means the old disk is still in the drive and still marked.
    struct Case {
        const char *Name;
        MessageAnswer Answer;
        int Result;          // of the second insert
        bool OldFileChanged; // the first disk was saved
        const char *Drive1;  // the caption afterwards
    };
    for (const Case &c : {Case{"cancel", MessageAnswer::Cancel, 0, false, "Drive 1 [FIRST*]"},
                          Case{"no", MessageAnswer::No, 1, false, "Drive 1 [SECOND]"},
                          Case{"yes", MessageAnswer::Yes, 1, true, "Drive 1 [SECOND]"}}) {
        SCOPED_TRACE(c.Name);
        // The cancel round leaves drive 1 marked as modified. Without the reset, inserting
        // FIRST.DSK in the next round would already bring up the question.
        ResetDrives();
        HeadlessClearMessages();
        std::string first = WriteFile("FIRST.DSK", PatternBytes(92160));
        std::string second = WriteFile("SECOND.DSK", PatternBytes(92160, 1));
        ASSERT_EQ(InsertDiskFile(1, first), 1);
        // This byte tells a saved FIRST.DSK from an untouched one, because the file is compared
        // with its original pattern below.
        DiskImage[1].data()[5] ^= 0xFF;
        SetDriveModified(1);
        HeadlessQueueAnswer(c.Answer);
        HeadlessQueueDialogPath(second);
        EXPECT_EQ(InsertDisk(1), c.Result);
        ASSERT_EQ(HeadlessMessages().size(), 1u);
        EXPECT_EQ(HeadlessMessages()[0].Text,
                  "The data in Drive: 1 has been modified. Do you wish to save it?");
        EXPECT_EQ(HeadlessMessages()[0].Buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(HeadlessMessages()[0].Icon, MessageIcon::Question);
        EXPECT_EQ(ReadFile(first) != PatternBytes(92160), c.OldFileChanged);
        EXPECT_EQ(Caption(MenuDrive1), c.Drive1);
        EXPECT_EQ(DriveModified[1], c.Result == 0);
    }
}

TEST_F(DiskImageTest, FailedSaveOnYesKeepsTheModifiedDisk) {
    std::string first = WriteFile("FIRST.DSK", PatternBytes(92160));
    ASSERT_EQ(InsertDiskFile(1, first), 1);
    SetDriveModified(1);
    // The name is changed only after the insert, so the disk is loaded but answering Yes leads to
    // a save that fails. The second insert must then stop, or the unsaved changes would be lost.
    DiskFileName[1] = PathOf("gone/FIRST.DSK");
    HeadlessQueueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(InsertDiskFile(1, WriteFile("SECOND.DSK", PatternBytes(92160, 1))), 0);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"The data in Drive: 1 has been modified. Do you wish to save it?",
                                        "File could not be saved/written."}));
    EXPECT_EQ(DriveModified[1], 1);
    // PatternBytes(1) is one byte long and uses the default second argument, as FIRST.DSK did;
    // SECOND.DSK was made with 1 as that argument.
    EXPECT_EQ(DiskImage[1].data()[0], PatternBytes(1)[0]);
    HeadlessQueueAnswer(MessageAnswer::Yes);
    RemoveDisk(1);
    EXPECT_EQ(DriveOn[1], 1);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [FIRST*]");
}

TEST_F(DiskImageTest, RemoveAsksAndEmptiesTheDrive) {
    // At 92177 bytes the disk makes drive 1 a 1050, so the return to an 810 after removal is a
    // real change.
    std::string path = WriteFile("GAME.ATR", AtrOfSize(92177));
    ASSERT_EQ(InsertDiskFile(1, path), 1);
    ToggleWriteProtect(1);
    SetDriveModified(1);
    HeadlessQueueAnswer(MessageAnswer::Cancel);
    RemoveDisk(1);
    EXPECT_EQ(DriveOn[1], 1);
    EXPECT_EQ(DriveModified[1], 1);

    HeadlessQueueAnswer(MessageAnswer::No);
    RemoveDisk(1);
    EXPECT_EQ(DriveOn[1], 0);
    EXPECT_EQ(DriveModified[1], 0);
    EXPECT_EQ(DriveWriteProtect[1], 0);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [-]");
    EXPECT_TRUE(Checked(IdD1Type810));
    EXPECT_FALSE(Checked(IdD1Type1050));
    EXPECT_FALSE(Checked(IdD1WriteProtect));
    for (int id : {IdD1Remove, IdD1SaveAs, IdD1Save, IdD1WriteProtect, IdImportFile, IdExportFile})
        EXPECT_FALSE(Enabled(id)) << id;
    // The last file name stays after removal, so a name in DiskFileName does not mean that a disk
    // is in the drive.
    EXPECT_EQ(DiskFileName[1], path);
    EXPECT_EQ(ReadFile(path), AtrOfSize(92177));
}

TEST_F(DiskImageTest, OfferSaveOnExitAsksForEachModifiedDrive) {
    std::string one = WriteFile("ONE.DSK", PatternBytes(92160));
    std::string two = WriteFile("TWO.DSK", PatternBytes(92160));
    ASSERT_EQ(InsertDiskFile(1, one), 1);
    ASSERT_EQ(InsertDiskFile(2, two), 1);
    DiskImage[1].data()[0] = DiskImage[2].data()[0] = 0xEE;
    SetDriveModified(1);
    SetDriveModified(2);
    // Answers are used in the order queued: No for drive 1, then Yes for drive 2, so 0xEE reaches
    // TWO.DSK and not ONE.DSK.
    HeadlessQueueAnswer(MessageAnswer::No);
    HeadlessQueueAnswer(MessageAnswer::Yes);
    OfferSaveOnExit();
    ASSERT_EQ(HeadlessMessages().size(), 2u);
    EXPECT_EQ(HeadlessMessages()[1].Text, "The data in Drive: 2 has been modified. Do you wish to save it?");
    EXPECT_EQ(HeadlessMessages()[0].Buttons, MessageButtons::YesNo);
    EXPECT_EQ(ReadFile(one)[0], PatternBytes(1)[0]);
    EXPECT_EQ(ReadFile(two)[0], 0xEE);
    HeadlessClearMessages();
    // Drive 2 lost its mark when it was saved. Drive 1 was answered with No, so its mark is
    // cleared by hand and the second call finds nothing to ask about.
    DriveModified[1] = 0;
    OfferSaveOnExit();
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DiskImageTest, DriveTypeAndProtectCommands) {
    // Choosing a type switches drive 1 on even though no disk was inserted.
    SelectDriveType(1, true);
    EXPECT_EQ(DriveOn[1], 1);
    EXPECT_EQ(DriveIs1050[1], 1);
    EXPECT_TRUE(Checked(IdD1Type1050));
    EXPECT_FALSE(Checked(IdD1Type810));
    SelectDriveType(1, false);
    EXPECT_EQ(DriveIs1050[1], 0);
    EXPECT_TRUE(Checked(IdD1Type810));
    ToggleWriteProtect(2);
    EXPECT_EQ(DriveWriteProtect[2], 1);
    EXPECT_TRUE(Checked(IdD2WriteProtect));
    uint8_t before = AutoBoot;
    ToggleAutoBoot();
    EXPECT_EQ(AutoBoot, !before);
    EXPECT_EQ(Checked(IdAutoBoot), AutoBoot == 1);
}

TEST_F(DiskImageTest, MediaResetEmptiesBothDrives) {
    ASSERT_EQ(InsertDiskFile(1, WriteFile("GAME.ATR", AtrOfSize(133136))), 1);
    ASSERT_EQ(InsertDiskFile(2, WriteFile("TWO.ATR", AtrOfSize(133136))), 1);
    ToggleWriteProtect(1);
    ResetDrives();
    EXPECT_EQ(DriveOn[1], 0);
    EXPECT_EQ(DriveOn[2], 1);
    // The OR is 0 only if all three values are 0.
    EXPECT_EQ(DriveIs1050[1] | DriveIs1050[2] | DriveWriteProtect[1], 0);
    EXPECT_EQ(DiskImage[1].data()[100], 0);
    EXPECT_EQ(DiskImage[2].data()[100], 0);
    EXPECT_EQ(Caption(MenuDrive2), "Drive 2 [-]");
    EXPECT_TRUE(Enabled(IdD1Insert));
    EXPECT_FALSE(Enabled(IdD2Save));

    AddressMap.Model = DeviceModel::Atari5200;
    // The model has to be set before the reset, which enables or disables the menu items to suit
    // it.
    ResetDrives();
    for (int id : {IdD1Insert, IdD1Type810, IdD1Type1050, IdD2Insert, IdD2Type810, IdD2Type1050})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(IdAutoBoot));
}

// The ending must be all capitals or all small letters. The name atr is shorter than the
// four-character ending and has to give false without a look before its start.
TEST(DiskNames, AtrIsDecidedByTheLastFourCharacters) {
    EXPECT_TRUE(IsAtrName("a/GAME.ATR"));
    EXPECT_TRUE(IsAtrName("game.atr"));
    EXPECT_TRUE(IsAtrName(".atr"));
    EXPECT_FALSE(IsAtrName("GAME.Atr"));
    EXPECT_FALSE(IsAtrName("GAME.ATR.DSK"));
    EXPECT_FALSE(IsAtrName("atr"));
    EXPECT_FALSE(IsAtrName("GAMEATR"));
}

} // namespace
