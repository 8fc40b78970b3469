/*
 * Checks how host files are imported into and exported from DOS 2 disks in drive 1. The helpers
 * write a file system straight into the image: a bitmap of free sectors with its counts, 16-byte
 * directory entries, and chains of linked sectors. The fixture inserts a blank disk and formats it
 * in memory; a test then adds files or damage, runs an import, an export or CollectDosFiles, and
 * reads the image, the host files and the messages. The helpers do not keep each other in step: a
 * sector used by a hand-placed file still counts as free until SetFree changes its bit.
 */
#include <cstring>
#include <sys/stat.h>

#include "host/media.h"
#include "storage_fixture.h"

namespace {

// Sectors are numbered from 1, so sector 4 starts at byte 3 * 128 = 384, and 0 would point before
// the image.
uint8_t *Sector(uint8_t *image, int n) {
    return image + (n - 1) * 128;
}
// Reads a 16-bit value stored low byte first: C3 02 gives 0x02C3 = 707.
int Word(const uint8_t *p) {
    return p[0] | p[1] << 8;
}
// A set bit means free, highest bit first. Sectors below 720 have their bits in sector 360 from
// byte 10: sector 10 is byte 11, mask 0x20. The others are in sector 1024 from byte 84, so 721 is
// byte 84, mask 0x40, and 1023 falls in byte 121, just before the free count.
bool SectorFree(const uint8_t *image, int n) {
    if (n < 720) return image[359 * 128 + 10 + n / 8] & (0x80 >> (n % 8));
    return image[1023 * 128 + 84 + (n - 720) / 8] & (0x80 >> ((n - 720) % 8));
}
// Changes one bit and keeps the other seven of its byte. The free counts are not adjusted, so a
// caller that needs them to agree must write them itself.
void SetFree(uint8_t *image, int n, bool free) {
    uint8_t *byte = n < 720 ? &image[359 * 128 + 10 + n / 8] : &image[1023 * 128 + 84 + (n - 720) / 8];
    uint8_t bit = static_cast<uint8_t>(0x80 >> (n < 720 ? n % 8 : (n - 720) % 8));
    *byte = free ? (*byte | bit) : (*byte & ~bit);
}

// A freshly formatted DOS 2 disk: boot sectors 1-3 and the VTOC and directory 360-368 in use.
void FormatDos(uint8_t *image, bool enhanced) {
    std::memset(image, 0, DiskImageSize);
    uint8_t *vtoc = Sector(image, 360);
    vtoc[0] = 2;
    vtoc[1] = enhanced ? 0xF2 : 0xC3; // 1010 or 707 sectors
    vtoc[2] = enhanced ? 0x03 : 0x02;
    vtoc[3] = 0xC3;
    vtoc[4] = 0x02;
    // The free count, low byte first. It matches the loop below: 716 sectors from 4 to 719, less
    // the nine from 360 to 368, leave 707.
    for (int n = 4; n < 720; n++)
        if (n < 360 || n > 368) SetFree(image, n, true);
    if (enhanced) {
        for (int n = 720; n <= 1023; n++)
            SetFree(image, n, true);
        // The copy has to follow the first loop, or it would hold zeros. Bytes 16 to 99 carry the
        // bits of sectors 48 to 719, and these 84 bytes end just where the bits from 720 on begin
        // in sector 1024.
        std::memcpy(Sector(image, 1024), vtoc + 16, 84);
        Sector(image, 1024)[122] = 304 & 0xFF;
        Sector(image, 1024)[123] = 304 >> 8;
    }
}
// Byte 46080 is 360 * 128, the start of sector 361. Eight entries fit in a sector, so entry 8
// opens sector 362 and entry 63 ends sector 368.
uint8_t *Entry(uint8_t *image, int i) {
    return image + 46080 + 16 * i;
}

// Places a file by hand: its entry and a chain through the given sectors.
void PlaceFile(uint8_t *image, int entry, uint8_t flags, const char *name11, const std::vector<int> &sectors,
               const std::vector<uint8_t> &data) {
    // The name must supply eleven characters, padded with spaces, and the entry number has to stay
    // below 64 to fit in the link byte. Data beyond 125 bytes per sector is left out, and sectors
    // beyond the data get a count of 0.
    uint8_t *e = Entry(image, entry);
    e[0] = flags;
    e[1] = static_cast<uint8_t>(sectors.size());
    e[2] = static_cast<uint8_t>(sectors.size() >> 8);
    e[3] = static_cast<uint8_t>(sectors.empty() ? 0 : sectors[0] & 0xFF);
    e[4] = static_cast<uint8_t>(sectors.empty() ? 0 : sectors[0] >> 8);
    std::memcpy(e + 5, name11, 11);
    size_t at = 0;
    for (size_t k = 0; k < sectors.size(); k++) {
        uint8_t *s = Sector(image, sectors[k]);
        size_t bytes = std::min<size_t>(125, data.size() - at);
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (bytes) std::memcpy(s, data.data() + at, bytes);
        at += bytes;
        int next = k + 1 < sectors.size() ? sectors[k + 1] : 0;
        // The entry number takes the upper six bits and the next sector's top two bits the rest.
        // Entry 1 followed by sector 720 (0x2D0) gives 4 | 2 = 6 here and 0xD0 in byte 126. A next
        // sector of 0 ends the chain.
        s[125] = static_cast<uint8_t>(entry << 2 | next >> 8);
        s[126] = static_cast<uint8_t>(next);
        s[127] = static_cast<uint8_t>(bytes);
    }
}

class DosFilesTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The insert loads the image, so formatting has to come after it.
        ASSERT_EQ(InsertDiskFile(1, WriteFile("DOS.ATR", AtrFile(std::vector<uint8_t>(92160)))), 1);
        FormatDos(DiskImage[1].data(), false);
    }
    void UseEnhanced() {
        SelectDriveType(1, true);
        FormatDos(DiskImage[1].data(), true);
    }
};

TEST_F(DosFilesTest, ImportWritesEntryChainAndFreeCount) {
    struct Case {
        size_t Size;
        std::vector<int> Counts; // byte 127 of each sector in order
    };
    // The sizes test both sides of the 125-byte limit: 250 fills two sectors without an empty
    // third, and 251 needs a third for its last byte.
    for (const Case &c : {Case{250, {125, 125}}, Case{251, {125, 125, 1}}, Case{1, {1}}, Case{125, {125}}}) {
        SCOPED_TRACE(c.Size);
        // Formatting again frees entry 0 and sector 4, which the fixed positions below rely on.
        FormatDos(DiskImage[1].data(), false);
        auto data = PatternBytes(static_cast<int>(c.Size));
        ImportDosFileFrom(WriteFile("readme.txt", data));
        EXPECT_TRUE(Messages().empty());
        uint8_t *e = Entry(DiskImage[1].data(), 0);
        EXPECT_EQ(e[0], 0x42);
        EXPECT_EQ(Word(e + 1), static_cast<int>(c.Counts.size()));
        EXPECT_EQ(Word(e + 3), 4);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(e + 5), 11), "README  TXT");
        for (size_t k = 0; k < c.Counts.size(); k++) {
            uint8_t *s = Sector(DiskImage[1].data(), 4 + static_cast<int>(k));
            int next = k + 1 < c.Counts.size() ? 5 + static_cast<int>(k) : 0;
            EXPECT_EQ(s[127], c.Counts[k]) << "sector " << k;
            EXPECT_EQ((s[125] & 3) << 8 | s[126], next) << "sector " << k;
            EXPECT_EQ(s[125] >> 2, 0);
            EXPECT_EQ(std::memcmp(s, data.data() + 125 * k, c.Counts[k]), 0);
            EXPECT_FALSE(SectorFree(DiskImage[1].data(), 4 + static_cast<int>(k)));
        }
        EXPECT_TRUE(SectorFree(DiskImage[1].data(), 4 + static_cast<int>(c.Counts.size())));
        EXPECT_EQ(Word(Sector(DiskImage[1].data(), 360) + 3), 707 - static_cast<int>(c.Counts.size()));
    }
    EXPECT_EQ(DriveModified[1], 1);
    EXPECT_EQ(Caption(MenuDrive1), "Drive 1 [DOS*]");
}

TEST_F(DosFilesTest, HostTitlesBecomeDosNames) {
    struct Case {
        const char *Title;
        const char *Name11;
    };
    int entry = 0;
    // The name has eight places and the extension three, and the first dot moves on to the
    // extension. A longer name runs on into those three places, so verylongname.bas gives VERYLONG
    // and NAM.
    for (const Case &c : {Case{"verylongname.bas", "VERYLONGNAM"}, Case{"a.b", "A       B  "},
                          Case{"noext", "NOEXT      "}, Case{"two.dots.x", "TWO     DOT"},
                          Case{"Mixed-9.Ab_", "MIXED-9 AB_"}, Case{"x.extension", "X       EXT"}}) {
        ImportDosFileFrom(WriteFile(c.Title, {1, 2, 3}));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(Entry(DiskImage[1].data(), entry++) + 5), 11),
                  c.Name11)
            << c.Title;
    }
}

TEST_F(DosFilesTest, ImportUsesTheFirstFreeEntryAndCarriesItsNumber) {
    PlaceFile(DiskImage[1].data(), 0, 0x42, "FIRST   BAS", {4}, {9});
    // PlaceFile leaves the bitmap alone. Without this line sector 4 would still look free, and the
    // import could write over the first file.
    SetFree(DiskImage[1].data(), 4, false);
    Entry(DiskImage[1].data(), 1)[0] = 0x42;
    Entry(DiskImage[1].data(), 2)[0] = 0x80; // deleted: taken again
    // 130 bytes take two sectors, 125 + 5, and both must carry entry number 2.
    ImportDosFileFrom(WriteFile("new.dat", PatternBytes(130)));
    EXPECT_EQ(Entry(DiskImage[1].data(), 2)[0], 0x42);
    EXPECT_EQ(Word(Entry(DiskImage[1].data(), 2) + 3), 5);
    EXPECT_EQ(Sector(DiskImage[1].data(), 5)[125] >> 2, 2);
    EXPECT_EQ(Sector(DiskImage[1].data(), 6)[125] >> 2, 2);
}

TEST_F(DosFilesTest, RefusedImportsLeaveTheImageUnchanged) {
    struct Case {
        const char *Name;
        size_t Size;
        void (*Prepare)(uint8_t *image);
        const char *Message;
    };
    // A fresh disk holds at most 707 * 125 = 88375 bytes, so 88377 cannot fit.
    const std::vector<Case> cases = {
        {"larger than a disk's file", 88377, [](uint8_t *) {}, "File not suitable or may be too large."},
        {"empty file", 0, [](uint8_t *) {}, "File not suitable or may be too large."},
        {"disk full", 250,
         [](uint8_t *image) {
             // Only sector 700 is left, and 250 bytes need two. The free count still says 707, so
             // the bitmap has to decide.
             for (int n = 0; n < 720; n++)
                 SetFree(image, n, n == 700);
         },
         "File not suitable or may be too large."},
        {"directory full", 10,
         [](uint8_t *image) {
             for (int i = 0; i < 64; i++)
                 Entry(image, i)[0] = 0x42;
         },
         "File not suitable or may be too large."},
        {"only sector 0 marked free", 10,
         [](uint8_t *image) {
             // Ten bytes would fit in one sector, but sector numbers start at 1, so the bit for
             // sector 0 must not be taken as space.
             for (int n = 0; n < 720; n++)
                 SetFree(image, n, n == 0);
         },
         "File not suitable or may be too large."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FormatDos(DiskImage[1].data(), false);
        c.Prepare(DiskImage[1].data());
        DriveModified[1] = 0;
        HeadlessClearMessages();
        // Copied after Prepare, so the comparison shows changes made by the import alone.
        std::vector<uint8_t> before(DiskImage[1].data(), DiskImage[1].data() + DiskImageSize);
        ImportDosFileFrom(WriteFile("big.bin", PatternBytes(static_cast<int>(c.Size))));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
        EXPECT_EQ(std::memcmp(DiskImage[1].data(), before.data(), DiskImageSize), 0);
        EXPECT_EQ(DriveModified[1], 0);
    }
    HeadlessClearMessages();
    ImportDosFileFrom(PathOf("missing.bin"));
    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be opened/read."});
}

TEST_F(DosFilesTest, LargestFileFitsExactly) {
    // 707 full sectors fill a fresh disk; one byte more would need a 708th.
    auto data = PatternBytes(88375);
    ImportDosFileFrom(WriteFile("max.bin", data));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Word(Entry(DiskImage[1].data(), 0) + 1), 707);
    EXPECT_EQ(Word(Sector(DiskImage[1].data(), 360) + 3), 0);
    // Reading the file back follows the whole chain, including the step from sector 359 over the
    // VTOC and directory to 369.
    auto files = CollectDosFiles(DiskImage[1].data(), Dos810);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Data, data);
}

TEST_F(DosFilesTest, EnhancedDiskTakesSectorsAbove719WhenTheLowerAreFull) {
    UseEnhanced();
    for (int n = 0; n < 720; n++)
        SetFree(DiskImage[1].data(), n, n == 719);
    Sector(DiskImage[1].data(), 360)[3] = 1;
    Sector(DiskImage[1].data(), 360)[4] = 0;
    auto data = PatternBytes(300);
    // 300 bytes take 125 + 125 + 50 in sectors 719, 720 and 721. The lower count drops from 1 to 0
    // and the upper one from 304 to 302. The entry gets flags 0x03 instead of 0x42 because the
    // chain goes above 719.
    ImportDosFileFrom(WriteFile("high.obj", data));
    EXPECT_TRUE(Messages().empty());
    uint8_t *e = Entry(DiskImage[1].data(), 0);
    EXPECT_EQ(e[0], 0x03);
    EXPECT_EQ(Word(e + 1), 3);
    EXPECT_EQ(Word(e + 3), 719);
    uint8_t *first = Sector(DiskImage[1].data(), 719);
    EXPECT_EQ((first[125] & 3) << 8 | first[126], 720);
    EXPECT_EQ(Word(Sector(DiskImage[1].data(), 360) + 3), 0);
    EXPECT_EQ(Word(Sector(DiskImage[1].data(), 1024) + 122), 302);
    EXPECT_FALSE(SectorFree(DiskImage[1].data(), 721));
    // The second VTOC carries a copy of the first one's bitmap.
    EXPECT_EQ(std::memcmp(Sector(DiskImage[1].data(), 1024), Sector(DiskImage[1].data(), 360) + 16, 84), 0);
    auto files = CollectDosFiles(DiskImage[1].data(), Dos1050);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].HostName, "HIGH.OBJ");
    EXPECT_EQ(files[0].Data, data);
    // The 810 layout does not take that entry.
    EXPECT_TRUE(CollectDosFiles(DiskImage[1].data(), Dos810).empty());
}

TEST_F(DosFilesTest, EnhancedImportOfALowFileKeepsFlags42) {
    UseEnhanced();
    ImportDosFileFrom(WriteFile("low", PatternBytes(10)));
    EXPECT_EQ(Entry(DiskImage[1].data(), 0)[0], 0x42);
    EXPECT_EQ(Word(Sector(DiskImage[1].data(), 360) + 3), 706);
    EXPECT_EQ(Word(Sector(DiskImage[1].data(), 1024) + 122), 304);
}

TEST_F(DosFilesTest, ExportOffersEachQualifyingFile) {
    PlaceFile(DiskImage[1].data(), 0, 0x42, "GAME    BAS", {10, 11}, PatternBytes(200));
    PlaceFile(DiskImage[1].data(), 1, 0x43, "OPEN    DAT", {12}, {1}); // open for writing
    PlaceFile(DiskImage[1].data(), 2, 0x80, "GONE    DAT", {13}, {1}); // deleted
    PlaceFile(DiskImage[1].data(), 3, 0x42, "NOEXT      ", {14}, {7, 8});
    PlaceFile(DiskImage[1].data(), 4, 0x42, "EMPTY   TXT", {}, {});
    std::string a = PathOf("out_a"), b = PathOf("out_b");
    // Paths go to the files in directory order: GAME.BAS, NOEXT and EMPTY.TXT. The open and the
    // deleted entry must not use one up, or the later paths would reach the wrong files.
    HeadlessQueueDialogPath(a);
    HeadlessQueueDialogPath(""); // skipped
    HeadlessQueueDialogPath(b);
    ExportDosFiles();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ReadFile(a), PatternBytes(200));
    EXPECT_FALSE(std::filesystem::exists(PathOf("NOEXT.")));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_TRUE(ReadFile(b).empty());

    auto files = CollectDosFiles(DiskImage[1].data(), Dos810);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].HostName, "GAME.BAS");
    EXPECT_EQ(files[1].HostName, "NOEXT.");
    EXPECT_EQ(files[2].HostName, "EMPTY.TXT");
}

TEST_F(DosFilesTest, BrokenChainsAreNotExported) {
    struct Case {
        const char *Name;
        void (*Prepare)(uint8_t *image);
    };
    const std::vector<Case> cases = {
        {"chain one sector shorter than its count",
         [](uint8_t *image) {
             PlaceFile(image, 0, 0x42, "SHORT   BAS", {10, 11}, PatternBytes(200));
             Entry(image, 0)[1] = 3;
         }},
        {"chain looping through empty sectors",
         [](uint8_t *image) {
             // Both sectors hold 0 bytes, so a walk that watched only the growing length would
             // never end.
             PlaceFile(image, 0, 0x42, "LOOP    BAS", {10, 11}, {});
             Sector(image, 11)[126] = 10; // 11 leads back to 10
         }},
        {"count above the highest sector",
         [](uint8_t *image) {
             PlaceFile(image, 0, 0x42, "HUGE    BAS", {10}, {1});
             Entry(image, 0)[1] = 0xD1;
             Entry(image, 0)[2] = 0x02; // 721
         }},
        {"first sector above the highest",
         [](uint8_t *image) {
             PlaceFile(image, 0, 0x42, "FAR     BAS", {10}, {1});
             // 0x02D1 is 721, one past the last sector of this disk.
             Entry(image, 0)[3] = 0xD1;
             Entry(image, 0)[4] = 0x02;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FormatDos(DiskImage[1].data(), false);
        c.Prepare(DiskImage[1].data());
        HeadlessClearMessages();
        ExportDosFiles();
        EXPECT_EQ(Messages(), std::vector<std::string>{"No suitable DOS files to export."});
    }
}

TEST_F(DosFilesTest, SuggestedNamesStayInsideTheChosenFolder) {
    struct Case {
        const char *Name11;
        const char *Host;
    };
    // Slashes, control characters and bytes outside ASCII become underscores. The last two dotless
    // results come from names that would otherwise be special: a blank entry would give a single
    // dot, and a lone dot with an empty extension would give two, the names of the current and
    // parent folder.
    const std::vector<Case> cases = {{"../../ETC  ", ".._.._ET.C"},
                                     {"A/B\x01    C  ", "A_B_.C"},
                                     {"           ", "_"},
                                     {".          ", "__"},
                                     {"\x7f\xff      X  ", "__.X"}};
    for (size_t i = 0; i < cases.size(); i++)
        PlaceFile(DiskImage[1].data(), static_cast<int>(i), 0x42, cases[i].Name11, {20 + static_cast<int>(i)},
                  {1});
    auto files = CollectDosFiles(DiskImage[1].data(), Dos810);
    ASSERT_EQ(files.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(files[i].HostName, cases[i].Host) << i;
}

// A missing folder, or a FIFO nobody reads (which must not hold the program).
TEST_F(DosFilesTest, ExportStopsWhenAFileCannotBeWritten) {
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    PlaceFile(DiskImage[1].data(), 0, 0x42, "ONE     BAS", {10}, {1});
    PlaceFile(DiskImage[1].data(), 1, 0x42, "TWO     BAS", {11}, {2});
    for (const char *refused : {"no/such/folder/ONE.BAS", "pipe"}) {
        SCOPED_TRACE(refused);
        HeadlessReset(); // no messages, and no path left from the last round
        HeadlessQueueDialogPath(PathOf(refused));
        // This path is waiting when the first write fails. TWO.BAS must still not appear, since
        // one failure ends the whole export.
        HeadlessQueueDialogPath(PathOf("TWO.BAS"));
        ExportDosFiles();
        EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be saved/written."});
        EXPECT_FALSE(std::filesystem::exists(PathOf("TWO.BAS")));
    }
}

} // namespace

TEST_F(DosFilesTest, DoubleDensityDisksAreRefusedWithAMessage) {
    std::vector<uint8_t> image = AtrFile(PatternBytes(183936), 0x00);
    // The header now gives 0x0100 = 256 bytes per sector. The data size fits that: 3 * 128 + 717 *
    // 256 = 183936.
    image[5] = 0x01;
    ASSERT_EQ(InsertDiskFile(1, WriteFile("DD.ATR", image)), 1);
    std::string host = WriteFile("FILE.TXT", PatternBytes(300));
    const std::string says =
        "DOS 2 files can be imported and exported only on single- and enhanced-density disks.";
    ImportDosFileFrom(host);
    ExportDosFiles();
    EXPECT_EQ(Messages(), (std::vector<std::string>{says, says}));
    EXPECT_EQ(DriveModified[1], 0);
    // The 16 header bytes are skipped because they are not part of the image in memory.
    EXPECT_TRUE(std::equal(image.begin() + 16, image.end(), DiskImage[1].begin()));
}
