/*
 * Loads OS and cartridge ROM images from files and checks the bytes that reach emulated memory,
 * the model chosen, the menus and the messages. LoadOsRomFiles reads the files named in four
 * globals and picks a model, and InstallOsRom then copies that model's image into Ram.MainMemory,
 * so a load has to come before an install. Cartridge tests go either through the menu commands,
 * which take a path queued for the dialog, or straight to the insert functions. File names, model,
 * slot and menus are global state, so tests and table loops set what they depend on before each
 * step.
 */
#include <cstring>
#include <sys/stat.h>

#include "host/media.h"
#include "memory/memory_map.h"
#include "storage_fixture.h"

namespace {

class RomsTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        // These names are globals that outlive a test. An OS path left over from another test
        // would let a load succeed where the test expects no file, so they are cleared both before
        // and after.
        Os800FileName = OsXlFileName = BasicFileName = Os5200FileName = "";
        ConfiguredDevice = 0;
    }
    void TearDown() override {
        Os800FileName = OsXlFileName = BasicFileName = Os5200FileName = "";
        ConfiguredDevice = 0;
        StorageTest::TearDown();
    }
    // The contents depend on size and salt alone, so a test can rebuild the expected bytes with
    // PatternBytes instead of keeping them. Different salts tell the images apart: a copy taken
    // from the wrong ROM fails the comparison.
    std::string Rom(const std::string &name, int size, int salt) {
        return WriteFile(name, PatternBytes(size, salt));
    }
};

TEST_F(RomsTest, MachineFollowsTheFilesPresentAndTheDeviceSetting) {
    // The four flags say which files exist, Device is the user's setting, and the last three
    // members are the load's return value, the model it picks and the menu caption that goes with
    // it.
    struct Case {
        const char *Name;
        bool Os800, OsXl, Basic, Os5200;
        int Device;
        int Result;
        DeviceModel Chosen;
        const char *Caption;
    };
    // The XL and XE models need both the XL OS and BASIC. With device 2 and no BASIC the 800XL is
    // ruled out, so the load takes the 400/800 if its file is there and otherwise the 5200. A
    // setting that cannot be met is no error: the result is still 1 and no message appears.
    const std::vector<Case> cases = {
        {"all files, no setting", true, true, true, true, 0, 1, DeviceModel::Atari800, "Device [400/800]"},
        {"all files, 800XL", true, true, true, true, 2, 1, DeviceModel::Atari800XL, "Device [800XL]"},
        {"all files, 130XE", true, true, true, true, 3, 1, DeviceModel::Atari130XE, "Device [130XE]"},
        {"all files, 5200", true, true, true, true, 4, 1, DeviceModel::Atari5200, "Device [5200]"},
        {"XL without BASIC falls back to 400/800", true, true, false, true, 2, 1, DeviceModel::Atari800,
         "Device [400/800]"},
        {"BASIC without XL, no 400/800: 5200", false, false, true, true, 2, 1, DeviceModel::Atari5200,
         "Device [5200]"},
        {"only XL files, asked for 400/800", false, true, true, false, 1, 1, DeviceModel::Atari800XL,
         "Device [800XL]"},
        {"only 5200", false, false, false, true, 0, 1, DeviceModel::Atari5200, "Device [5200]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        HeadlessClearMessages();
        // An absent file gets a name that is never written. Reusing os800.rom would not do,
        // because the file from an earlier case is still in the test folder.
        Os800FileName = c.Os800 ? Rom("os800.rom", 10240, 1) : PathOf("missing1");
        OsXlFileName = c.OsXl ? Rom("osxl.rom", 16384, 2) : PathOf("missing2");
        BasicFileName = c.Basic ? Rom("basic.rom", 8192, 3) : "";
        Os5200FileName = c.Os5200 ? Rom("os5200.rom", 2048, 4) : PathOf("missing4");
        ConfiguredDevice = c.Device;
        // Seven of the eight cases expect a model other than this one, which shows that the load
        // sets the model itself rather than leaving the old value.
        AddressMap.Model = DeviceModel::Atari130XE;
        EXPECT_EQ(ShowLoadResult(LoadOsRomFiles()), c.Result);
        EXPECT_EQ(AddressMap.Model, c.Chosen);
        EXPECT_EQ(Caption(MenuDevice), c.Caption);
        EXPECT_EQ(Enabled(Id400800), c.Os800);
        EXPECT_EQ(Enabled(Id800XL), c.OsXl && c.Basic);
        EXPECT_EQ(Enabled(Id130XE), c.OsXl && c.Basic);
        EXPECT_EQ(Enabled(Id5200), c.Os5200);
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(RomsTest, NoOsFileAtAll) {
    Os800FileName = PathOf("none");
    // A failed load must leave the model as it was, so it starts at a known value that is compared
    // again at the end.
    AddressMap.Model = DeviceModel::Atari800XL;
    EXPECT_EQ(ShowLoadResult(LoadOsRomFiles()), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot find any operating system ROM files."});
    EXPECT_EQ(HeadlessMessages()[0].Caption, "Vantrel: Abort Message");
    EXPECT_EQ(HeadlessMessages()[0].Icon, MessageIcon::Error);
    EXPECT_EQ(AddressMap.Model, DeviceModel::Atari800XL);
}

// A folder or a FIFO opens on Linux, but it is no OS image; opening a FIFO nobody writes to must not block.
TEST_F(RomsTest, OnlyRegularFilesCountAsOsFiles) {
    std::string folder = PathOf("roms");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string fifo = PathOf("pipe.rom");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // SetUp left the other three file names empty, so this path is the only candidate and the load
    // returns 0 exactly when it is refused.
    for (const std::string &name : {folder, fifo}) {
        SCOPED_TRACE(name);
        HeadlessClearMessages();
        Os800FileName = name;
        EXPECT_EQ(ShowLoadResult(LoadOsRomFiles()), 0);
        EXPECT_EQ(Os800Available, 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot find any operating system ROM files."});
    }
}

TEST_F(RomsTest, CartridgeThatIsNotARegularFileIsRefused) {
    std::string folder = PathOf("carts");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string fifo = PathOf("pipe.rom");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &name : {folder, fifo}) {
        SCOPED_TRACE(name);
        // Both ways of inserting are tried on each path, since each has to refuse it before the
        // slot is marked as filled.
        for (bool super : {false, true}) {
            HeadlessClearMessages();
            EXPECT_FALSE(super ? InsertSuperRomFile(name) : InsertCartridgeFile(name));
            EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be opened/read."});
            EXPECT_EQ(Slot.CartridgePresent, 0);
        }
    }
}

// The 400/800 image is 10240 bytes at 0xD800. A file of 8192 bytes fills 0xD800 to 0xF7FF, and the
// 2048 bytes left, 0xF800 to 0xFFFF, have to read as 0xFF.
TEST_F(RomsTest, ShortOsFileReadsAsFFPastItsEnd) {
    auto data = PatternBytes(8192, 6);
    Os800FileName = WriteFile("short.rom", data);
    ASSERT_EQ(ShowLoadResult(LoadOsRomFiles()), 1);
    ShowLoadResult(InstallOsRom());
    EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xD800, data.data(), 8192), 0);
    for (int a = 0xF800; a <= 0xFFFF; a++)
        ASSERT_EQ(Ram.MainMemory[a], 0xFF) << std::hex << a;
    // A longer file is read only up to the image size.
    Os5200FileName = Rom("long5200.rom", 4096, 8);
    ASSERT_EQ(ShowLoadResult(LoadOsRomFiles()), 1);
    EXPECT_EQ(std::memcmp(Os5200Image, PatternBytes(2048, 8).data(), 2048), 0);
}

// One load keeps all the images, and each install copies the one that AddressMap.Model names at
// that moment. The model can therefore change three times here without reading the files again.
TEST_F(RomsTest, InstallCopiesTheModelsOs) {
    Os800FileName = Rom("os800.rom", 10240, 1);
    OsXlFileName = Rom("osxl.rom", 16384, 2);
    BasicFileName = Rom("basic.rom", 8192, 3);
    Os5200FileName = Rom("os5200.rom", 2048, 4);
    ASSERT_EQ(ShowLoadResult(LoadOsRomFiles()), 1);

    AddressMap.Model = DeviceModel::Atari800XL;
    ShowLoadResult(InstallOsRom());
    // The 16K image fills 0xC000 to 0xFFFF, and a second copy is kept in XlOsRom. The self-test
    // part is the 2048 bytes at offset 0x1000 of the image, which is address 0xD000 once
    // installed.
    EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xC000, PatternBytes(16384, 2).data(), 16384), 0);
    EXPECT_EQ(std::memcmp(MemoryMapping.XlOsRom, PatternBytes(16384, 2).data(), 16384), 0);
    EXPECT_EQ(std::memcmp(MemoryMapping.SelfTestRom, PatternBytes(16384, 2).data() + 0x1000, 2048), 0);
    EXPECT_EQ(std::memcmp(MemoryMapping.BasicRom, PatternBytes(8192, 3).data(), 8192), 0);
    EXPECT_TRUE(Checked(Id800XL));
    EXPECT_TRUE(Enabled(IdInsertSuperRom));
    EXPECT_TRUE(Enabled(IdRunProgram));

    AddressMap.Model = DeviceModel::Atari5200;
    ShowLoadResult(InstallOsRom());
    // The 2K image of the 5200 ends at 0xFFFF like the others, so it starts at 0xF800. The 10K
    // image below starts at 0xD800 for the same reason.
    EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xF800, PatternBytes(2048, 4).data(), 2048), 0);
    EXPECT_TRUE(Checked(Id5200));
    EXPECT_FALSE(Checked(Id800XL));
    EXPECT_FALSE(Enabled(IdInsertSuperRom));
    EXPECT_FALSE(Enabled(IdRunProgram)) << "programs run from a disk the console does not have";

    AddressMap.Model = DeviceModel::Atari800;
    ShowLoadResult(InstallOsRom());
    EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xD800, PatternBytes(10240, 1).data(), 10240), 0);
    EXPECT_TRUE(Checked(Id400800));
    EXPECT_EQ(QuitRequested, 0);
}

// A load succeeds if any one model has its files, so the model can still be set to one that has
// none. InstallOsRom then has to report the missing OS and ask the program to quit.
TEST_F(RomsTest, MissingOsAtPowerUpEndsTheProgram) {
    struct Case {
        DeviceModel Model;
        const char *Message;
    };
    Os5200FileName = Rom("os5200.rom", 2048, 4);
    ASSERT_EQ(ShowLoadResult(LoadOsRomFiles()), 1);
    for (const Case &c : {Case{DeviceModel::Atari800, "Cannot open OS file for 400/800."},
                          Case{DeviceModel::Atari130XE, "Cannot open OS file for XL/XE."}}) {
        HeadlessClearMessages();
        // Cleared for each case, or the 1 set by the first would satisfy the check in the second.
        QuitRequested = 0;
        AddressMap.Model = c.Model;
        ShowLoadResult(InstallOsRom());
        EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
        EXPECT_EQ(QuitRequested, 1);
    }
    // The files are swapped and loaded again, because the 5200 image from the first load would
    // otherwise still count as present.
    Os5200FileName = PathOf("none");
    Os800FileName = Rom("os800.rom", 10240, 1);
    ASSERT_EQ(ShowLoadResult(LoadOsRomFiles()), 1);
    HeadlessClearMessages();
    AddressMap.Model = DeviceModel::Atari5200;
    ShowLoadResult(InstallOsRom());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot open OS file for 5200."});
}

// A null Message means the insert has to succeed. CaptionAfter is used only then, since a refused
// cartridge leaves the caption at "ROM [-]".
struct CartCase {
    const char *Name;
    DeviceModel Model;
    bool Super;
    int Size;
    const char *Message;
    int RomBaseAfter;
    const char *CaptionAfter = "ROM [STAR]";
};

TEST_F(RomsTest, CartridgeSizesAndMessages) {
    // On a computer the cartridge area ends below 0xC000, so 8K gives a base of 0xA000 and 16K
    // gives 0x8000. On the 5200 the base is 0x4000 for each size accepted here. A 16K SuperROM
    // still has its base at 0xA000, because only 8K of it is visible at a time.
    const std::vector<CartCase> cases = {
        {"8K computer", DeviceModel::Atari800, false, 8192, nullptr, 0xA000},
        {"16K computer", DeviceModel::Atari800XL, false, 16384, nullptr, 0x8000},
        {"8193 bytes", DeviceModel::Atari800, false, 8193, "ROM images need to be 8K or 16K in size.",
         0xC000},
        {"32K computer: no one to choose its type", DeviceModel::Atari800, false, 32768,
         "The cartridge image's size fits several types (12 XEGS 32 KB, 22 Williams 32 KB, 27 MegaCart 32 "
         "KB, "
         "33 Switchable XEGS 32 KB); choose one with --cart-type N.",
         0xC000},
        {"40K computer", DeviceModel::Atari800, false, 40960, "ROM images need to be 8K or 16K in size.",
         0xC000},
        {"16K 5200", DeviceModel::Atari5200, false, 16384, nullptr, 0x4000},
        {"32K 5200", DeviceModel::Atari5200, false, 32768, nullptr, 0x4000},
        {"8K 5200 fits one type", DeviceModel::Atari5200, false, 8192, nullptr, 0x4000,
         "ROM [STAR, 5200 8 KB]"},
        {"20K 5200", DeviceModel::Atari5200, false, 20480, "5200 ROMs need to be 16K or 32K in size.",
         0xC000},
        {"SuperROM", DeviceModel::Atari800, true, 16384, nullptr, 0xA000},
        {"8K SuperROM", DeviceModel::Atari800, true, 8192, "SuperROM images need to be 16K in size.", 0xC000},
        {"empty SuperROM", DeviceModel::Atari800, true, 0, "SuperROM images need to be 16K in size.", 0xC000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        HeadlessClearMessages();
        ResetRomState();
        // A fill value that a refused insert must leave alone. The check below samples one byte in
        // every 256.
        std::memset(Ram.MainMemory, 0x33, sizeof Ram.MainMemory);
        AddressMap.Model = c.Model;
        // 0xC000 is the base with no cartridge on a computer, and the value the refused cases
        // expect to find unchanged.
        AddressMap.RomBase = 0xC000;
        PowerUpRequest = 0;
        SetMenuCaption(MenuRom, "ROM [-]");
        EnableMenu(IdRemoveRom, false);
        std::string path = Rom("STAR.ROM", c.Size, 9);
        // The path has to be queued before the command runs, because the command opens the dialog
        // and takes its answer from this queue.
        HeadlessQueueDialogPath(path);
        if (c.Super)
            InsertSuperRomCommand();
        else
            InsertRomCommand();
        EXPECT_EQ(AddressMap.RomBase, c.RomBaseAfter);
        if (c.Message) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
            EXPECT_EQ(HeadlessMessages()[0].Caption, "Vantrel: Warning Message");
            EXPECT_EQ(Slot.CartridgePresent, 0);
            EXPECT_EQ(PowerUpRequest, 0);
            EXPECT_EQ(Caption(MenuRom), "ROM [-]");
            for (int a = 0; a < 0x10000; a += 0x100)
                ASSERT_EQ(Ram.MainMemory[a], 0x33) << std::hex << a;
            continue;
        }
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(Slot.CartridgePresent, 1);
        EXPECT_EQ(Slot.SuperRomActive, c.Super);
        EXPECT_EQ(PowerUpRequest, 1);
        EXPECT_EQ(RemoveMediaOnPowerUp, 0);
        EXPECT_TRUE(Enabled(IdRemoveRom));
        EXPECT_EQ(Caption(MenuRom), c.CaptionAfter);
    }
}

// The image lambda rebuilds the contents with salt 9, the salt of each Rom call here, and same
// compares a stretch of memory with a stretch of that image.
TEST_F(RomsTest, CartridgePlacements) {
    auto image = [](int size) { return PatternBytes(size, 9); };
    auto same = [](uint16_t at, const std::vector<uint8_t> &from, int offset, int bytes) {
        return std::memcmp(Ram.MainMemory + at, from.data() + offset, bytes) == 0;
    };
    std::memset(Ram.MainMemory, 0x33, sizeof Ram.MainMemory);
    ASSERT_TRUE(InsertCartridgeFile(Rom("A.ROM", 8192, 9)));
    EXPECT_TRUE(same(0xA000, image(8192), 0, 8192));
    // An 8K cartridge also clears the 8K below it: these bytes held 0x33 before the insert.
    for (int a = 0x8000; a < 0xA000; a++)
        ASSERT_EQ(Ram.MainMemory[a], 0) << std::hex << a;

    ASSERT_TRUE(InsertCartridgeFile(Rom("B.ROM", 16384, 9)));
    EXPECT_TRUE(same(0x8000, image(16384), 0, 16384));

    AddressMap.Model = DeviceModel::Atari5200;
    ASSERT_TRUE(InsertCartridgeFile(Rom("C.5200", 16384, 9)));
    // A 16K cartridge on the 5200 fills a 32K space by showing each 8K half twice: the first half
    // at 0x4000 and 0x6000, the second at 0x8000 and 0xA000. The 32K image below fits without
    // repeats.
    EXPECT_TRUE(same(0x4000, image(16384), 0, 8192));
    EXPECT_TRUE(same(0x6000, image(16384), 0, 8192));
    EXPECT_TRUE(same(0x8000, image(16384), 8192, 8192));
    EXPECT_TRUE(same(0xA000, image(16384), 8192, 8192));

    ASSERT_TRUE(InsertCartridgeFile(Rom("D.5200", 32768, 9)));
    EXPECT_TRUE(same(0x4000, image(32768), 0, 32768));
    HeadlessClearMessages();
    // The size is right for a SuperROM, so the refusal comes from the model alone.
    EXPECT_FALSE(InsertSuperRomFile(Rom("E.ROM", 16384, 9)));
    EXPECT_EQ(Messages(), std::vector<std::string>{"The 5200 has no slot for a SuperROM cartridge."});
}

TEST_F(RomsTest, CancelledDialogChangesNothing) {
    HeadlessQueueDialogPath("");
    InsertRomCommand();
    EXPECT_EQ(Slot.CartridgeLoadResult, 0);
    EXPECT_EQ(PowerUpRequest, 0);
    EXPECT_TRUE(Messages().empty());
    InsertRomCommand(); // nothing scripted: the dialog is cancelled as well
    EXPECT_EQ(Slot.CartridgePresent, 0);
}

TEST_F(RomsTest, UnreadableCartridge) {
    EXPECT_FALSE(InsertCartridgeFile(PathOf("none.rom")));
    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be opened/read."});
    HeadlessClearMessages();
    EXPECT_FALSE(InsertCartridgeFile(Dir.string()));
    EXPECT_EQ(Messages(), std::vector<std::string>{"File could not be opened/read."});
}

// The 16K file is four banks of 4K. The last, at offset 12288, sits at 0xB000, while one of the
// first three is copied to 0xA000 when its address is accessed.
TEST_F(RomsTest, SuperRomBanksSwitchOnTheirAddresses) {
    auto file = PatternBytes(16384, 5);
    ASSERT_TRUE(InsertSuperRomFile(WriteFile("SUPER.ROM", file)));
    EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xB000, file.data() + 12288, 4096), 0);
    // Banks count from 1, so 0 matches none and the first selection has to copy.
    Slot.SuperRomBank = 0; // the power-up that follows

    struct Case {
        uint16_t Address;
        int Bank; // expected bank afterwards
    };
    for (const Case &c : {Case{0xD504, 2}, Case{0xD500, 1}, Case{0xD501, 3}, Case{0xD509, 2}, Case{0xD503, 3},
                          Case{0xD507, 3}, Case{0xD508, 3}, Case{0xD500, 1}}) {
        SelectSuperRomBank(c.Address);
        EXPECT_EQ(Slot.SuperRomBank, c.Bank) << std::hex << c.Address;
        // Bank n starts at (n - 1) * 4096 in the file, so bank 3 is read from offset 8192.
        EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xA000, file.data() + (c.Bank - 1) * 4096, 4096), 0);
    }
    // Selecting the bank already there copies nothing; the other addresses select none.
    SelectSuperRomBank(0xD504);
    // The flipped byte marks the window: any new copy of bank 2 would put the file's own byte
    // back.
    Ram.MainMemory[0xA000] ^= 0xFF;
    uint8_t changed = Ram.MainMemory[0xA000];
    for (uint16_t a : {0xD509, 0xD502, 0xD505, 0xD506})
        SelectSuperRomBank(a);
    EXPECT_EQ(Ram.MainMemory[0xA000], changed);
    EXPECT_EQ(Slot.SuperRomBank, 2);
    // Without a SuperROM the addresses do nothing.
    Slot.SuperRomActive = 0;
    // With a SuperROM this address selects bank 1, so staying at 2 shows that SuperRomActive is
    // tested first.
    SelectSuperRomBank(0xD500);
    EXPECT_EQ(Slot.SuperRomBank, 2);
}

TEST_F(RomsTest, RemoveRomClearsTheCartridgeArea) {
    AddressMap.Model = DeviceModel::Atari5200;
    ASSERT_TRUE(InsertCartridgeFile(Rom("GAME.5200", 32768, 1)));
    // The insert has already requested a power-up. Clearing it shows that the removal makes its
    // own request.
    PowerUpRequest = 0;
    RemoveRomCommand();
    for (int a = 0x4000; a < 0xC000; a++)
        ASSERT_EQ(Ram.MainMemory[a], 0) << std::hex << a;
    EXPECT_EQ(Slot.CartridgePresent, 0);
    EXPECT_EQ(Slot.SuperRomActive, 0);
    EXPECT_EQ(PowerUpRequest, 1);
    EXPECT_EQ(AddressMap.RomBase, 0xC000);
    EXPECT_FALSE(Enabled(IdRemoveRom));
    EXPECT_EQ(Caption(MenuRom), "ROM [-]");

    AddressMap.Model = DeviceModel::Atari800;
    ASSERT_TRUE(InsertCartridgeFile(Rom("GAME.ROM", 8192, 1)));
    // How much is cleared depends on the model. This address lies inside the 5200's cartridge area
    // but just below a computer's, which starts at 0x8000, so here it is ordinary RAM and must
    // survive.
    Ram.MainMemory[0x7FFF] = 0x44;
    RemoveRomCommand();
    EXPECT_EQ(Ram.MainMemory[0x7FFF], 0x44);
    EXPECT_EQ(Ram.MainMemory[0xA000], 0);
}

TEST_F(RomsTest, MediaRemovalByPowerUpAndModelChange) {
    ASSERT_TRUE(InsertSuperRomFile(Rom("S.ROM", 16384, 1)));
    // The model changes after the insert, and the removal sets the base for the new model: 0x4000,
    // not the 0xC000 of an empty computer slot.
    AddressMap.Model = DeviceModel::Atari5200;
    RemoveCartridgeOnPowerUp();
    EXPECT_EQ(Slot.CartridgePresent | Slot.SuperRomActive, 0);
    EXPECT_EQ(AddressMap.RomBase, 0x4000);
    EXPECT_EQ(Caption(MenuRom), "ROM [-]");
    EXPECT_FALSE(Enabled(IdRemoveRom));

    ASSERT_TRUE(InsertCartridgeFile(Rom("G.5200", 16384, 1)));
    // A model change goes further than a removal at power-up: it clears all of memory, sampled
    // here every 128 bytes, and sets RemoveMediaOnPowerUp.
    RemoveCartridgeOnModelChange();
    EXPECT_EQ(Slot.CartridgePresent, 0);
    EXPECT_EQ(RemoveMediaOnPowerUp, 1);
    for (int a = 0; a < 0x10000; a += 0x80)
        ASSERT_EQ(Ram.MainMemory[a], 0) << std::hex << a;
}

TEST_F(RomsTest, EmptySlotHeaderOnlyOnA5200WithoutCartridge) {
    // The 24 bytes go to 0xBFE8, so the last one lands on 0xBFFF, the top of the cartridge area.
    // That byte is not zero, which is why a zero there proves that nothing was written on the
    // 400/800.
    const uint8_t header[24] = {0x40, 0x40, 0x40, 0x40, 0x15, 0x12, 0x10, 0x10, 0x40, 0x23, 0x2F, 0x2E,
                                0x33, 0x2F, 0x2C, 0x25, 0x40, 0x40, 0x40, 0x40, 0x59, 0x56, 0x92, 0xFE};
    AddressMap.Model = DeviceModel::Atari800;
    Write5200EmptySlotHeader();
    EXPECT_EQ(Ram.MainMemory[0xBFFF], 0);
    EXPECT_EQ(AddressMap.RomBase, 0xC000);

    AddressMap.Model = DeviceModel::Atari5200;
    Write5200EmptySlotHeader();
    EXPECT_EQ(std::memcmp(Ram.MainMemory + 0xBFE8, header, 24), 0);
    EXPECT_EQ(AddressMap.RomBase, 0x4000);

    // Zeroed first so that a header written over an inserted cartridge would show.
    std::memset(Ram.MainMemory + 0xBFE8, 0, 24);
    Slot.CartridgePresent = 1;
    Write5200EmptySlotHeader();
    EXPECT_EQ(Ram.MainMemory[0xBFE8], 0);
}

TEST(MenuCaptionNames, BaseNameDropsFolderAndExtension) {
    struct Case {
        const char *Path;
        const char *Base;
    };
    // Only a dot after the last slash starts an extension, and not when it is the first character
    // of the name. "a.b.c" loses just ".c", "/x.y/noext" loses nothing but its folder, and a path
    // ending in a slash gives an empty name.
    for (const Case &c :
         {Case{"/roms/STAR.ROM", "STAR"}, Case{"STAR.ROM", "STAR"}, Case{"a.b.c", "a.b"},
          Case{"/x.y/noext", "noext"}, Case{".hidden", ".hidden"}, Case{"dir/", ""}, Case{"GAME", "GAME"}})
        EXPECT_EQ(BaseNameWithoutExtension(c.Path), c.Base) << c.Path;
}

TEST_F(RomsTest, CaptionFromFileKeepsPercentSignsAsText) {
    // The file name must go in as an argument, never as part of the format. If it were formatted
    // again, its %s and %n would read and write through arguments that do not exist.
    SetMenuCaptionFromFile(MenuRom, "ROM [%s]", "/tmp/100%s%n.ROM");
    EXPECT_EQ(Caption(MenuRom), "ROM [100%s%n]");
}

// Long names end in an ellipsis, so that the menu bar keeps its menus on one line.
TEST_F(RomsTest, CaptionFromFileShortensLongNames) {
    struct Case {
        const char *Path, *Caption;
    };
    // The limit is 20 characters, counted without folder and extension. The first name has exactly
    // 20 and stays whole; the second is cut to 17 characters plus three dots, which makes 20
    // again.
    for (const Case &c :
         {Case{"/games/exactly twenty chars.atr", "Drive 1 [exactly twenty chars]"},
          Case{"/games/The Longest Adventure Ever Made (side A).atr", "Drive 1 [The Longest Adven...]"}}) {
        SetMenuCaptionFromFile(MenuDrive1, "Drive 1 [%s]", c.Path);
        EXPECT_EQ(Caption(MenuDrive1), c.Caption) << c.Path;
    }
}

} // namespace
