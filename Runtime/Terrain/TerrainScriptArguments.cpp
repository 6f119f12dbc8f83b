#include "Runtime/Terrain/TerrainScriptArguments.h"

#include <algorithm>

#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace TerrainScriptArguments
{
const char* const kHeightsOutOfBounds = "Trying to access out-of-bounds terrain height information.";
const char* const kArrayLengthMismatch = "The array's length does not match the rectangle.";
const char* const kNegativeArraySize = "Arithmetic operation resulted in an overflow.";
const char* const kGetAlphamapsInvalid = "Invalid argument for GetAlphaMaps";
const char* const kSetAlphamapsInvalid = "Invalid argument for SetAlphaMaps";
const char* const kTreeIndex = "index";
const char* const kTreePrototypeChanged = "Cannot change the tree prototype.";
const char* const kTreePositionChanged = "Cannot change the tree position.";
const char* const kTooManySplatPrototypes = "A terrain asset holds at most 32 splat prototypes.";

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

const char* DetailLayerRectangle(const DetailDatabase& details, int width, int height)
{
    // Cells past the detail resolution hold nothing, so a side longer than it
    // is zeros only, at the script's size: 30,000 x 30,000 asked 3.6 GB. A
    // terrain with few or no details still answers what one patch could hold.
    const int longest = std::max(details.GetResolution(), DetailDatabase::kMaxPatchSamples);
    if (width > longest || height > longest)
        return kNegativeArraySize;
    return ResultRectangle(width, height);
}

const char* ArrayMatchesRectangle(int64_t length, int width, int height, int layers)
{
    if (width < 0 || height < 0 || layers < 0)
        return kArrayLengthMismatch;
    // Two sides always multiply within 64 bits; with the layers the product
    // can pass them (three sides near the int limit), and one that does is
    // longer than any array.
    int64_t elements = 0;
    if (__builtin_mul_overflow((int64_t)width * height, (int64_t)layers, &elements) || elements != length)
        return kArrayLengthMismatch;
    return nullptr;
}

const char* SplatPrototypeCount(int64_t count)
{
    static_assert(SplatDatabase::kMaxSplatLayers == 32, "the message names the limit");
    return count > SplatDatabase::kMaxSplatLayers ? kTooManySplatPrototypes : nullptr;
}

const char* GetAlphamapsSigns(int xBase, int yBase, int width, int height)
{
    return xBase < 0 || yBase < 0 || width < 0 || height < 0 ? kGetAlphamapsInvalid : nullptr;
}

const char* AlphamapRectangle(int resolution, int xBase, int yBase, int width, int height, const char* refused)
{
    if (xBase < 0 || yBase < 0 || width < 0 || height < 0)
        return refused;
    // The texture reads and writes behind the calls would go past the texels.
    if ((int64_t)xBase + width > resolution || (int64_t)yBase + height > resolution)
        return refused;
    return nullptr;
}

const char* TreeInstanceIndex(int index, size_t count)
{
    return index < 0 || (size_t)index >= count ? kTreeIndex : nullptr;
}

const char* TreeInstanceChange(const TreeInstance& stored, const TreeInstance& given)
{
    if (given.index != stored.index)
        return kTreePrototypeChanged;
    // Written as equality so that a NaN on either side is a change.
    if (!(given.position.x == stored.position.x && given.position.y == stored.position.y &&
          given.position.z == stored.position.z))
        return kTreePositionChanged;
    return nullptr;
}
}
