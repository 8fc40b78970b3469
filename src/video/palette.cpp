#include "video/palette.h"

void BuildPalette() {}
void BuildDisplayBitmapInfo() {}
void PresentFrame() {}
void WriteScreenRgb(uint8_t *) {}
void ClearFrameBuffers() {}
