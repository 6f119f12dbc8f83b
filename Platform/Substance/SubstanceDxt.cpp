// The DXT block compressor, compiled into the kit with static linkage so that
// it cannot meet the engine's own copy at link time.

#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_dxt.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "Platform/Substance/SubstanceDxt.h"

void SubstanceCompressDxtBlock(unsigned char* destination, const unsigned char* rgbaBlock, bool withAlpha)
{
    stb_compress_dxt_block(destination, rgbaBlock, withAlpha ? 1 : 0, STB_DXT_NORMAL);
}
