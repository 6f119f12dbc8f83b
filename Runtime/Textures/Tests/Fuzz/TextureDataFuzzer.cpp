// Fuzz entry of the readers of block-compressed texture data. The first byte
// picks the reader: 0-2 decode DXT1, DXT3 or DXT5 blocks of a width and height
// taken from the next two bytes; 3 unpacks crunched data (mip count, width,
// height and image count from the next four bytes) through the production
// crunch layer. The rest of the input is the data.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/TextureFormats/DXTCompression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 3)
        return 0;
    const uint8_t mode = data[0] % 4;
    if (mode < 3)
    {
        static const TextureFormat kFormats[3] = {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5};
        const int width = 1 + data[1] % 64;
        const int height = 1 + data[2] % 64;
        const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
        const size_t blockBytes = mode == 0 ? 8 : 16;
        // The blocks in a buffer of exactly their size (missing bytes are zero),
        // the pixels in one of exactly the decoded area.
        std::vector<unsigned int> blocks((size_t)blocksX * blocksY * blockBytes / 4, 0);
        memcpy(blocks.data(), data + 3, std::min(size - 3, blocks.size() * 4));
        std::vector<unsigned int> pixels((size_t)blocksX * 4 * blocksY * 4);
        DecompressNativeTextureFormat(kFormats[mode], width, height, blocks.data(), blocksX * 4, blocksY * 4,
                                      pixels.data());
        return 0;
    }
    if (size < 5)
        return 0;
    unsigned long dataSize = size - 5;
    TextureFormat format = kTexFormatDXT5Crunched;
    uint8_t* unpacked = DecompressCrunch(data + 5, dataSize, format, data[1] % 20, data[2], data[3], data[4] % 8,
                                         kMemTexture);
    ORVEL_FREE(kMemTexture, unpacked);
    return 0;
}
