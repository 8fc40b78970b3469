// Any bytes offered as a cartridge image, headered or raw with a type from the first byte, for the
// computers and the 5200; a board that loads is then driven through every control address and byte,
// and what it shows must lie inside its image.
#include <cstring>

#include "core/machine.h"
#include "fuzz_common.h"
#include "storage/cartridge.h"
#include "storage/roms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    if (size < 1 || size > (1 << 20) + 17) return 0;
    static const int Types[8] = {0, 3, 15, 41, 43, 7, 74, 12};
    const uint8_t pick = data[0];
    data++, size--;
    AddressMap.Model = pick & 0x80 ? DeviceModel::Atari5200 : DeviceModel::Atari800;
    ResetRomState();
    LoadResult result = LoadCartridgeImage(
        AddressMap.Model == DeviceModel::Atari5200 ? CartridgeKind::Console : CartridgeKind::Computer, data,
        size, Types[pick & 7]);
    if (!result.Ok) return 0;
    const CartridgeType *type = FindCartridgeType(CartridgeBanks.Type);
    if (!type || CartridgeData.size() != size_t(type->Kilobytes) * 1024) __builtin_trap();
    auto check = [&] {
        for (int32_t offset : CartridgeBanks.View)
            if (offset >= 0 && size_t(offset) + 4096 > CartridgeData.size()) __builtin_trap();
        if (AddressMap.RomBase < 0x4000 || AddressMap.RomBase > 0xC000) __builtin_trap();
    };
    for (int address = 0; address < 0x100; address++) {
        const uint8_t value = data[address % size];
        CartridgeAccess(static_cast<uint16_t>(0xD500 + address), value, value & 1);
        check();
    }
    for (uint16_t address : {0x4FF6, 0x4FF9, 0x5FF7, 0xBFD0, 0xBFDF, 0xBFE0})
        CartridgeAccess(address, 0, false), check();
    CartridgePowerUp();
    check();
    HeadlessClearMessages();
    return 0;
}
