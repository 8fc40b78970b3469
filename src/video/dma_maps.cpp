/*
 * Supplies BuildDmaMaps with an empty body, so calling it leaves the map tables unchanged.
 */
#include "video/dma_maps.h"
#include <cstring>

void BuildDmaMaps() {}
