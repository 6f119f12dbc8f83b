// Writes the seed corpus of the texture data fuzz entry into the folder given:
// DXT1 and DXT5 blocks made by the engine's encoder from a gradient, DXT3
// blocks built by hand, partial inputs and crunched-data headers.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/TextureFormats/DXTCompression.h"

namespace
{
bool Save(const std::string& path, const std::vector<uint8_t>& header, const std::vector<uint8_t>& body)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    // The header holds the control bytes that the fuzz entry reads before the data. Every later
    // step hangs on ok, so a short write is remembered until the file is closed.
    bool ok = fwrite(header.data(), 1, header.size(), out) == header.size();
    ok = ok && (body.empty() || fwrite(body.data(), 1, body.size(), out) == body.size());
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // because buffered bytes may reach the disk only then.
    return fclose(out) == 0 && ok;
}

std::vector<uint8_t> Encode(int width, int height, bool withAlpha)
{
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[((size_t)y * width + x) * 4];
            p[0] = (uint8_t)(x * 255 / width);
            p[1] = (uint8_t)(y * 255 / height);
            // For the sizes used here x ^ y is at most 15, so this ends at 240, and alpha falls no
            // lower than 135; neither wraps.
            p[2] = (uint8_t)((x ^ y) * 16);
            p[3] = (uint8_t)(255 - x * 8);
        }
    // Sizes are rounded up to whole 4 x 4 blocks: 13 x 7 with alpha gives 4 * 2 blocks of 16
    // bytes, 128 in all.
    std::vector<uint8_t> blocks((size_t)((width + 3) / 4) * ((height + 3) / 4) * (withAlpha ? 16 : 8));
    FastCompressImage(width, height, pixels.data(), blocks.data(), withAlpha, false);
    return blocks;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    MemoryManager::StaticInitialize();
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);

    std::vector<uint8_t> dxt3(16 * 4);
    for (size_t i = 0; i < dxt3.size(); ++i)
        dxt3[i] = (uint8_t)(i * 37 + 11);
    const std::vector<uint8_t> dxt1 = Encode(16, 8, false);
    const std::vector<uint8_t> dxt5 = Encode(13, 7, true);

    bool ok = true;
    ok = ok && Save(folder + "/dxt1-16x8", {0, 16, 8}, dxt1);
    ok = ok && Save(folder + "/dxt5-13x7", {2, 13, 7}, dxt5);
    ok = ok && Save(folder + "/dxt3-8x8", {1, 8, 8}, dxt3);
    // The entry reads 63 as a side of 64, which needs 2048 bytes of DXT1; the 5 given end inside
    // the first block.
    ok = ok && Save(folder + "/dxt1-truncated", {0, 63, 63}, std::vector<uint8_t>(dxt1.begin(), dxt1.begin() + 5));
    ok = ok && Save(folder + "/crunch-header", {3, 4, 64, 64, 1}, {'H', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Five control bytes and no data is the shortest input that reaches the crunch reader.
    ok = ok && Save(folder + "/crunch-empty", {3, 1, 4, 4, 6}, {});
    if (!ok)
    {
        fprintf(stderr, "could not write the corpus into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
