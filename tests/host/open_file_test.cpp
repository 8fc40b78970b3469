// Files opened by their kind: the name decides where a file goes, each loader then checks it as usual.
#include <cstring>
#include <sys/stat.h>

#include "core/machine.h"
#include "host/messages.h"
#include "host/open_file.h"
#include "host_fixture.h"
#include "storage/disk_image.h"
#include "storage/roms.h"

namespace {

// Opens scratch files through OpenFileByKind and looks at the globals it changes: drives,
// cartridge slot, memory, power-up request and the list of messages. The ending of the name picks
// a loader, which then judges the size and the machine model. An accepted file leaves no message
// and asks for a power-up; a refused one leaves exactly one message. Since the state is global,
// SetUp clears it before each test.
class OpenFileTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ResetDrives();
        HeadlessPrintMessages = false;
        HeadlessClearMessages();
        PowerUpRequest = RemoveMediaOnPowerUp = 0;
        std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
    }
    std::string Bytes(const std::string &name, size_t size, char fill) {
        return WriteFile(name, std::string(size, fill));
    }
    std::string Atr(const std::string &name) {
        std::string header(16, '\0');
        // The ATR header gives the size in units of 16 bytes, low byte first: $1680 is 5760, times
        // 16 makes the 92160 bytes that follow. The last $80 is the sector size of 128, so the
        // disk has 720 sectors.
        header[0] = '\x96', header[1] = '\x02', header[2] = '\x80', header[3] = '\x16', header[4] = '\x80';
        return WriteFile(name, header + std::string(92160, '\x11'));
    }
};

TEST_F(OpenFileTest, TheNameEndingDecidesTheKind) {
    // Just the part after the last dot of the last path component counts, in either case:
    // game.atr.gz ends in gz, and the dot in dir.atr/file belongs to the folder.
    const struct {
        const char *Name;
        FileKind Kind;
    } cases[] = {
        {"game.atr", FileKind::Disk},       {"GAME.ATR", FileKind::Disk},
        {"x/y.Dsk", FileKind::Disk},        {"cart.rom", FileKind::Cartridge},
        {"CART.BIN", FileKind::Cartridge},  {"a.5200", FileKind::Cartridge},
        {"GAME.XFD", FileKind::Disk},       {"game.car", FileKind::Cartridge},
        {"prog.xex", FileKind::Program},    {"PROG.COM", FileKind::Program},
        {"p.Exe", FileKind::Program},       {"notes.txt", FileKind::Unknown},
        {"atr", FileKind::Unknown},         {"dir.atr/file", FileKind::Unknown},
        {"game.atr.gz", FileKind::Unknown}, {"trailing.", FileKind::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KindOfFile(c.Name), c.Kind) << c.Name;
}

TEST_F(OpenFileTest, ADiskGoesIntoDriveOneAndBoots) {
    std::string path = Atr("Game.atr");
    EXPECT_TRUE(OpenFileByKind(path));
    EXPECT_EQ(DiskFileName[1], path);
    EXPECT_EQ(DriveOn[1], 1);
    // The first byte is $11 and not the header's $96, so the image is kept without its header.
    EXPECT_EQ(DiskImage[1].data()[0], 0x11);
    EXPECT_EQ(PowerUpRequest, 1);
    EXPECT_EQ(RemoveMediaOnPowerUp, 0);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(OpenFileTest, ACartridgeIsTakenByItsSizeOnEachMachine) {
    EXPECT_TRUE(OpenFileByKind(Bytes("eight.rom", 8192, '\x21')));
    EXPECT_EQ(Ram.MainMemory[0xA000], 0x21);
    EXPECT_EQ(AddressMap.RomBase, 0xA000);
    EXPECT_EQ(Slot.CartridgePresent, 1);
    EXPECT_EQ(PowerUpRequest, 1);

    AddressMap.Model = DeviceModel::Atari5200;
    EXPECT_TRUE(OpenFileByKind(Bytes("console.bin", 32768, '\x42')));
    EXPECT_EQ(Ram.MainMemory[0x4000], 0x42);
    // 32 KB from $4000 end at $BFFF, so both ends of the image are checked.
    EXPECT_EQ(Ram.MainMemory[0xBFFF], 0x42);
    EXPECT_EQ(AddressMap.RomBase, 0x4000);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(OpenFileTest, RefusedFilesSayWhyAndChangeNothing) {
    const struct {
        const char *Name;
        size_t Size;
        DeviceModel Model;
        const char *Message;
    } cases[] = {
        {"notes.txt", 100, DeviceModel::Atari800,
         "The kind of the file notes.txt is not known. Vantrel opens disk images (.atr, .dsk, .xfd), "
         "cartridges "
         "(.rom, .bin, .car, .5200) and programs (.xex, .com, .exe)."},
        {"odd.rom", 4096, DeviceModel::Atari800, "ROM images need to be 8K or 16K in size."},
        {"odd.rom", 8200, DeviceModel::Atari5200, "5200 ROMs need to be 16K or 32K in size."},
        {"game.dsk", 92160, DeviceModel::Atari5200, "The 5200 has no disk drives."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        HeadlessClearMessages();
        PowerUpRequest = 0;
        AddressMap.Model = c.Model;
        EXPECT_FALSE(OpenFileByKind(Bytes(c.Name, c.Size, '\x33')));
        // The whole list is compared, so a second message would fail too; that is why each pass
        // starts with an empty one.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
        EXPECT_EQ(PowerUpRequest, 0);
        EXPECT_EQ(DriveOn[1], 0);
        EXPECT_EQ(Slot.CartridgePresent, 0);
    }
    // Neither a missing file nor one that is not a regular file is read; a FIFO must not block.
    std::string fifo = (Scratch / "pipe.xex").string();
    // Opening a FIFO for reading normally waits for a writer, and none comes here. All three names
    // end in .xex, so they get past the choice by ending.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = (Scratch / "folder.xex").string();
    std::filesystem::create_directory(folder);
    // The last row of the table left the 5200 selected.
    AddressMap.Model = DeviceModel::Atari800;
    for (const std::string &name : {(Scratch / "missing.xex").string(), fifo, folder}) {
        SCOPED_TRACE(name);
        HeadlessClearMessages();
        EXPECT_FALSE(OpenFileByKind(name));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"File could not be opened/read."});
        EXPECT_EQ(DriveOn[1], 0);
    }
}

} // namespace
