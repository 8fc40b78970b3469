#include "video/playfield.h"

void DrawPlayfieldRow() {}
uint8_t BlankColour() { return 0; }
