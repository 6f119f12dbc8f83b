// Writes the seed corpus of the sprite mesh fuzz entry into the folder given:
// alpha images of a square, a ring with an island, a diagonal, scattered
// pixels and a truncated image, under several flag combinations.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"

namespace
{
// Writes the four header bytes and then the alpha bytes, returning false if opening, writing or
// closing fails.
bool Save(const std::string& path, int width, int height, uint8_t tolerance, uint8_t flags,
          const std::vector<uint8_t>& alpha)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    // The fuzz entry computes 1 + byte % 64, so sizes are stored less one: 20 is written as 19,
    // and 64 as 63.
    const uint8_t header[4] = { (uint8_t)(width - 1), (uint8_t)(height - 1), tolerance, flags };
    bool ok = fwrite(header, 1, 4, out) == 4;
    ok = ok && (alpha.empty() || fwrite(alpha.data(), 1, alpha.size(), out) == alpha.size());
    // The close comes first in the condition so that it runs even after a failed write. It also
    // flushes buffered data, so its own failure counts as a failed save.
    return fclose(out) == 0 && ok;
}

// Builds the image row by row, with pixel (x, y) at y * width + x, the order in which the fuzz
// entry copies bytes into its pixels.
template<class Inside>
std::vector<uint8_t> Alpha(int width, int height, Inside inside)
{
    std::vector<uint8_t> alpha((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            alpha[(size_t)y * width + x] = inside(x, y) ? 255 : 0;
    return alpha;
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
    // The result is ignored because the folder may already exist; if it cannot be created, opening
    // the first seed fails instead.
    mkdir(folder.c_str(), 0755);

    const std::vector<uint8_t> square = Alpha(20, 20, [](int x, int y) { return x >= 5 && x < 15 && y >= 5 && y < 15; });
    const std::vector<uint8_t> ring = Alpha(32, 32, [](int x, int y) {
        const bool outer = x >= 4 && x < 28 && y >= 4 && y < 28;
        const bool hole = x >= 10 && x < 22 && y >= 10 && y < 22;
        const bool island = x >= 14 && x < 18 && y >= 14 && y < 18;
        return (outer && !hole) || island;
    });
    const std::vector<uint8_t> diagonal = Alpha(24, 24, [](int x, int y) { return x <= y && x + 4 > y / 2; });
    // The condition holds exactly when x and y leave the same remainder modulo 5, which gives
    // diagonal lines of pixels that touch only at their corners.
    const std::vector<uint8_t> scattered = Alpha(16, 16, [](int x, int y) { return ((x * 7 + y * 13) % 5) == 0; });

    bool ok = true;
    ok = ok && Save(folder + "/square", 20, 20, 0, 0, square);
    ok = ok && Save(folder + "/ring-holes", 32, 32, 0, 1 | (1 << 3), ring);
    ok = ok && Save(folder + "/ring-auto-dilated", 32, 32, 0, 1 | (1 << 1) | (3 << 3), ring);
    // The flags add up to 113: hole detection, detail 1, farthest-point reduction, and bit 6,
    // which the fuzz entry passes as the last argument of Decompose.
    ok = ok && Save(folder + "/ring-farthest-snap", 32, 32, 0, 1 | (2 << 3) | 32 | 64, ring);
    ok = ok && Save(folder + "/diagonal", 24, 24, 10, 1 | (2 << 1), diagonal);
    ok = ok && Save(folder + "/scattered", 16, 16, 0, 1 | (1 << 1), scattered);
    // The header promises 64 x 64 = 4096 pixels but 50 bytes follow, so the fuzz entry leaves the
    // other 4046 at alpha 0.
    ok = ok && Save(folder + "/truncated", 64, 64, 0, 1, std::vector<uint8_t>(square.begin(), square.begin() + 50));
    if (!ok)
    {
        fprintf(stderr, "could not write the corpus into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
