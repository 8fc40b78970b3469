// Headered cartridge images, raw images whose size fits several boards, and the board's state through
// power-up and removal.
#include <cstring>

#include "host/media.h"
#include "host/options.h"
#include "storage/cartridge.h"
#include "storage_fixture.h"

namespace {

std::vector<uint8_t> Headered(uint32_t type, const std::vector<uint8_t> &data, int sumOffset = 0) {
    uint32_t sum = static_cast<uint32_t>(sumOffset);
    for (uint8_t b : data)
        sum += b;
    std::vector<uint8_t> file(16 + data.size(), 0);
    std::memcpy(file.data(), "CART", 4);
    for (int i = 0; i < 4; i++) {
        file[4 + i] = static_cast<uint8_t>(type >> (24 - 8 * i));
        file[8 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
    }
    std::copy(data.begin(), data.end(), file.begin() + 16);
    return file;
}

class CartridgeTest : public StorageTest {
  protected:
    void TearDown() override {
        StartOptions.CartridgeType = 0;
        StorageTest::TearDown();
    }
};

TEST_F(CartridgeTest, HeaderedImagesAreCheckedBeforeTheyLoad) {
    const std::vector<uint8_t> k16 = PatternBytes(16384), k64 = PatternBytes(65536);
    std::vector<uint8_t> shortFile = Headered(14, PatternBytes(131072));
    shortFile.resize(shortFile.size() - 1);
    struct Case {
        const char *Name;
        DeviceModel Model;
        std::vector<uint8_t> File;
        const char *Message; // nullptr: it loads
        int Type;
    };
    const std::vector<Case> cases = {
        {"standard 16K", DeviceModel::Atari800, Headered(2, k16), nullptr, 2},
        {"OSS on a 16K image", DeviceModel::Atari800, Headered(15, k16), nullptr, 15},
        {"a 64K image labelled as the 32K Williams", DeviceModel::Atari800, Headered(22, k64), nullptr, 8},
        {"5200 two-chip", DeviceModel::Atari5200, Headered(6, k16), nullptr, 6},
        {"checksum one off", DeviceModel::Atari800, Headered(2, k16, 1),
         "The cartridge image's checksum ($001FDB01) does not match its data ($001FDB00): the file is "
         "damaged.",
         0},
        {"data a byte short of its type", DeviceModel::Atari800, shortFile,
         "The cartridge image holds 131071 bytes; a XEGS 128 KB cartridge holds 131072.", 0},
        {"header only", DeviceModel::Atari800, Headered(1, {}),
         "The cartridge image holds 0 bytes; a Standard 8 KB cartridge holds 8192.", 0},
        {"type in the high bytes", DeviceModel::Atari800, Headered(0x01000002, k16),
         "Cartridge type 16777218 is not one this emulator knows.", 0},
        {"unknown type", DeviceModel::Atari800, Headered(99, k16),
         "Cartridge type 99 is not one this emulator knows.", 0},
        {"5200 type on a computer", DeviceModel::Atari800, Headered(6, k16),
         "The cartridge is a 5200 two-chip 16 KB, made for the 5200.", 0},
        {"computer type on the 5200", DeviceModel::Atari5200, Headered(2, k16),
         "The cartridge is a Standard 16 KB, made for the 400/800, 800XL and 130XE.", 0},
        {"right slot on the 800XL", DeviceModel::Atari800XL, Headered(21, PatternBytes(8192)),
         "The right-slot cartridge fits only the 400/800's right slot.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ResetRomState();
        HeadlessClearMessages();
        AddressMap.Model = c.Model;
        std::fill(std::begin(Ram.MainMemory), std::end(Ram.MainMemory), 0x33);
        PowerUpRequest = 0;
        bool taken = InsertCartridgeFile(WriteFile("GAME.CAR", c.File));
        if (c.Message) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
            EXPECT_EQ(Slot.CartridgePresent, 0);
            EXPECT_EQ(PowerUpRequest, 0);
            EXPECT_EQ(CartridgeBanks.Type, 0);
            EXPECT_EQ(Ram.MainMemory[0xA000], 0x33);
            continue;
        }
        EXPECT_TRUE(taken);
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(CartridgeBanks.Type, c.Type);
        EXPECT_EQ(Caption(MenuRom), "ROM [GAME, " + std::string(FindCartridgeType(c.Type)->Name) + "]");
    }
}

// A raw image of a size several boards share: the window asks, or the command line's type decides.
TEST_F(CartridgeTest, AmbiguousRawImagesTakeTheChosenType) {
    std::string path = WriteFile("MULTI.BIN", PatternBytes(131072));
    HeadlessQueueChoice(2); // the third of 14 XEGS, 29 MegaCart, 35 switchable XEGS, 41 Atarimax, 43 SDX
    ASSERT_TRUE(InsertCartridgeFile(path));
    EXPECT_EQ(CartridgeBanks.Type, 35);
    EXPECT_EQ(Caption(MenuRom), "ROM [MULTI, Switchable XEGS 128 KB]");

    HeadlessQueueChoice(-1); // cancelled: nothing changes, nothing is said
    EXPECT_FALSE(InsertCartridgeFile(path));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(CartridgeBanks.Type, 35);

    StartOptions.CartridgeType = 41;
    ASSERT_TRUE(InsertCartridgeFile(path));
    EXPECT_EQ(CartridgeBanks.Type, 41);
    // The command line's type holds for plain sizes too, and must fit the image.
    std::string plain = WriteFile("OSS.ROM", PatternBytes(16384));
    EXPECT_FALSE(InsertCartridgeFile(plain));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"A Atarimax 128 KB cartridge holds 131072 bytes, the image 16384."});
    StartOptions.CartridgeType = 15;
    ASSERT_TRUE(InsertCartridgeFile(plain));
    EXPECT_EQ(CartridgeBanks.Type, 15);
    StartOptions.CartridgeType = 0;
    ASSERT_TRUE(InsertCartridgeFile(plain));
    EXPECT_EQ(CartridgeBanks.Type, 2);
    EXPECT_EQ(Caption(MenuRom), "ROM [OSS]");
}

// Power-up puts the board's latches back; removal takes the board and its view away.
TEST_F(CartridgeTest, BankRegistersResetAtPowerUpAndGoWithTheCartridge) {
    std::vector<uint8_t> image(131072);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<uint8_t>(i / 8192);
    ASSERT_TRUE(InsertCartridgeFile(WriteFile("XEGS.CAR", Headered(14, image))));
    EXPECT_EQ(Ram.MainMemory[0x8000], 0);
    EXPECT_EQ(Ram.MainMemory[0xA000], 15); // the last bank, fixed
    EXPECT_EQ(AddressMap.RomBase, 0x8000);
    CartridgeAccess(0xD500, 0x25, true); // bank 5 of 16 (the byte's unused bits count for nothing)
    EXPECT_EQ(Ram.MainMemory[0x9FFF], 5);
    EXPECT_EQ(CartridgeBanks.Bank, 5);
    CartridgePowerUp();
    EXPECT_EQ(CartridgeBanks.Bank, 0);
    EXPECT_EQ(Ram.MainMemory[0x9FFF], 0);

    // A board that switches itself off shows the RAM under it again, and that RAM takes stores.
    ASSERT_TRUE(InsertCartridgeFile(WriteFile("MAX.CAR", Headered(41, image))));
    EXPECT_EQ(AddressMap.RomBase, 0xA000);
    Ram.MainMemory[0x9000] = 0x77;
    CartridgeAccess(0xD510, 0, false);
    EXPECT_EQ(AddressMap.RomBase, 0xC000);
    EXPECT_EQ(Ram.MainMemory[0xA000], 0); // RAM, cleared at the board's power-up
    Ram.MainMemory[0xA000] = 0x42;
    CartridgeAccess(0xD503, 0, false);
    EXPECT_EQ(Ram.MainMemory[0xA000], 3);
    CartridgeAccess(0xD5FF, 0, false);
    EXPECT_EQ(Ram.MainMemory[0xA000], 0x42); // the RAM kept what was stored in it
    EXPECT_EQ(Ram.MainMemory[0x9000], 0x77);

    RemoveRomCommand();
    EXPECT_EQ(CartridgeBanks.Type, 0);
    EXPECT_TRUE(CartridgeData.empty());
    EXPECT_EQ(AddressMap.RomBase, 0xC000);
    CartridgeAccess(0xD500, 0, true); // no board: nothing happens
    EXPECT_EQ(Ram.MainMemory[0xA000], 0);
}

} // namespace
