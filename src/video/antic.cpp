#include "video/antic.h"
#include "core/machine.h"

uint8_t AnticFetch(uint16_t address) { return MainMemory[address]; }
void LatchDmactl() {}
void PrepareScanline() {}
void RenderScanline() {}
void ResetAnticFrame() {}
void ResetAnticState() {}
