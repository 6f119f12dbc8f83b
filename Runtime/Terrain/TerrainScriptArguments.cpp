#include "Runtime/Terrain/TerrainScriptArguments.h"

#include "Runtime/Terrain/Heightmap.h"

namespace TerrainScriptArguments
{
const char* const kHeightsOutOfBounds = "Trying to access out-of-bounds terrain height information.";
const char* const kArrayLengthMismatch = "The array's length does not match the rectangle.";
const char* const kNegativeArraySize = "Arithmetic operation resulted in an overflow.";

const char* GetHeightsSigns(int xBase, int yBase, int width, int height)
{
    if (xBase < 0 || yBase < 0 || (int64_t)xBase + width < 0 || (int64_t)yBase + height < 0)
        return kHeightsOutOfBounds;
    return nullptr;
}

const char* GetHeightsBounds(const Heightmap& heightmap, int xBase, int yBase, int width, int height)
{
    // A negative size whose sums stay in range would make an array of negative length.
    if (width < 0 || height < 0 || (int64_t)xBase + width > heightmap.GetWidth() ||
        (int64_t)yBase + height > heightmap.GetHeight())
        return kHeightsOutOfBounds;
    return nullptr;
}

const char* ResultRectangle(int width, int height)
{
    return width < 0 || height < 0 ? kNegativeArraySize : nullptr;
}

const char* ArrayMatchesRectangle(int64_t length, int width, int height, int layers)
{
    if (width < 0 || height < 0 || layers < 0)
        return kArrayLengthMismatch;
    if ((int64_t)width * height * layers != length)
        return kArrayLengthMismatch;
    return nullptr;
}
}
