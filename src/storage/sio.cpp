#include "storage/sio.h"

uint8_t SioChecksum(const uint8_t *bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; i++) {
        sum += bytes[i];
        if (sum > 255) sum = (sum + 1) & 0xFF;
    }
    return static_cast<uint8_t>(sum);
}
void SioCommandLine(uint8_t) {}
void SioSerOutWrite(uint8_t) {}
void SioScanlineTick() {}
void ProcessCommandFrame() {}
void ResetSioPowerUp() {}
void ResetSioState() {}
