// Fuzz entry of the sprite mesh generator, which reads the alpha of texture
// pixels. Header bytes: width and height (1 to 64 each), the alpha tolerance,
// then flags: bit 0 hole detection, bits 1-2 the dilation (0 to 3), bits 3-4
// the detail (0, 0.5, 1 or automatic), bit 5 the farthest-point reduction.
// The rest of the input gives the alpha of each pixel (missing ones are 0).
// The outlines are simplified, read back and triangulated.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Geometry/SpriteMeshGenerator.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 4)
        return 0;
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    const uint8_t tolerance = data[2];
    const uint8_t flags = data[3];
    static const float kDetails[4] = { 0.0f, 0.5f, 1.0f, -1.0f };

    std::vector<ColorRGBA32> pixels((size_t)width * height, ColorRGBA32(0, 0, 0, 0));
    const size_t available = std::min(pixels.size(), size - 4);
    for (size_t i = 0; i < available; ++i)
        pixels[i].a = data[4 + i];

    SpriteMeshGenerator generator;
    generator.MakeShape(pixels.data(), width, height, kDetails[(flags >> 3) & 3], tolerance, (flags & 1) != 0,
                        (flags >> 1) & 3, 1.0f, (flags & 32) != 0 ? 0 : 1);
    for (int i = 0; i < (int)generator.GetPaths().size(); ++i)
        generator.GetOptimizedPath(i);
    RectT<float> bounds;
    generator.FindBounds(bounds);
    dynamic_array<Vector2f, 4> positions;
    dynamic_array<unsigned short, 2> indices;
    generator.Decompose(&positions, &indices, (flags & 64) != 0);
    for (unsigned short index : indices)
    {
        if (index >= positions.size())
            __builtin_trap();
    }
    return 0;
}
