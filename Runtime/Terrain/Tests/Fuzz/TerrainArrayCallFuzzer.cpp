// Fuzz entry of the argument tests of the terrain's array calls for scripts
// (Runtime/Terrain/TerrainScriptArguments.h) and what the calls do once the
// tests let them through, on a 33 x 33 heightmap: bytes 0-15 a rectangle
// (x, y, width, height, little-endian signed 32-bit), 16-19 the length of the
// array a script hands over; the rest are the float bit patterns of that
// array (repeated, zeros without bytes). GetHeights fills an array of the
// size it makes; SetHeights reads the script's array of the length given.
// Properties: nothing crashes, every read and write stays inside its array
// (the sanitizers see the vectors' ends), a refused rectangle changes nothing.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainScriptArguments.h"

namespace
{
int32_t Int(const uint8_t* p)
{
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

Heightmap& FuzzHeightmap()
{
    static Heightmap* heightmap = nullptr;
    if (heightmap == nullptr)
    {
        heightmap = new Heightmap(nullptr);
        heightmap->SetResolution(33);
        heightmap->SetSize(Vector3f(64, 10, 64));
    }
    return *heightmap;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 20)
        return 0;
    const int x = Int(data), y = Int(data + 4), w = Int(data + 8), h = Int(data + 12);
    const int32_t length = Int(data + 16);
    Heightmap& heightmap = FuzzHeightmap();
    using namespace TerrainScriptArguments;

    // GetHeights: the array the call makes is exactly width x height.
    if (GetHeightsSigns(x, y, w, h) == nullptr && GetHeightsBounds(heightmap, x, y, w, h) == nullptr)
    {
        std::vector<float> out((size_t)w * (size_t)h);
        if (!out.empty())
            heightmap.GetHeights(x, y, w, h, out.data());
    }

    // SetHeights: the script's array of the given length, read only when it matches.
    if (length < 0 || length > (1 << 20))
        return 0;
    std::vector<float> in((size_t)length);
    for (size_t i = 0; i < in.size() && size > 20; ++i)
    {
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= (uint32_t)data[20 + (i * 4 + k) % (size - 20)] << (8 * k);
        std::memcpy(&in[i], &bits, 4);
    }
    const std::vector<int16_t> before(heightmap.m_Heights.begin(), heightmap.m_Heights.end());
    if (ArrayMatchesRectangle(length, w, h, 1) == nullptr)
        heightmap.SetHeights(x, y, w, h, in.empty() ? nullptr : in.data(), true);
    else if (!std::equal(before.begin(), before.end(), heightmap.m_Heights.begin()))
        abort();
    return 0;
}

namespace
{
std::vector<uint8_t> ArraySeed(int x, int y, int w, int h, int length, float value)
{
    std::vector<uint8_t> out;
    for (int32_t v : {x, y, w, h, length})
        for (int k = 0; k < 4; ++k)
            out.push_back((uint8_t)((uint32_t)v >> (8 * k)));
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int k = 0; k < 4; ++k)
        out.push_back((uint8_t)(bits >> (8 * k)));
    return out;
}
} // namespace

#include "Runtime/Core/Tests/FuzzEntrySupport.h"

// Seeds: the whole grid, a corner block, rectangles past the edges, a negative
// size, a length that does not match, and a NaN height.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const struct { const char* name; std::vector<uint8_t> bytes; } seeds[] = {
        {"whole", ArraySeed(0, 0, 33, 33, 33 * 33, 0.5f)},
        {"corner", ArraySeed(30, 30, 3, 3, 9, 1.0f)},
        {"past-edge", ArraySeed(31, 0, 4, 2, 8, 0.25f)},
        {"negative-size", ArraySeed(5, 5, -2, 3, 6, 0.25f)},
        {"wrong-length", ArraySeed(0, 0, 4, 4, 15, 0.25f)},
        {"nan", ArraySeed(1, 1, 1, 1, 1, __builtin_nanf(""))},
    };
    for (const auto& s : seeds)
        FuzzEntrySupport::WriteSeed(folder, s.name, s.bytes.data(), s.bytes.size());
}
