// The DXT block compressor library, compiled into the engine.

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

#include "Runtime/TextureFormats/StbDxt.h"

// rgba must hold 64 bytes, 16 pixels of 4, so blocks at an image edge have to be filled up by the
// caller. The bools become the library's int flags, which keeps its macros out of the header.
void CompressDXTBlock(unsigned char* dest, const unsigned char* rgba, bool withAlpha, bool dither)
{
    stb_compress_dxt_block(dest, rgba, withAlpha ? 1 : 0, dither ? STB_DXT_DITHER : STB_DXT_NORMAL);
}
