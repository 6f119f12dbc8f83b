// The argument tests of the terrain's script calls at the ends of their
// ranges: rectangles whose sums pass the int range, arrays whose rectangle's
// product passes the 64-bit range, and tree positions that are NaN or signed
// zeros.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Terrain/TerrainScriptArguments.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
using namespace TerrainScriptArguments;

TEST(TerrainScriptArguments, AlphamapRectanglesStayInsideTheTexelsWithoutWrapping)
{
    const int kMax = std::numeric_limits<int>::max();
    const struct { int x, y, w, h; bool inside; } cases[] = {
        {0, 0, 16, 16, true},      {15, 15, 1, 1, true},  {16, 16, 0, 0, true},   {15, 0, 2, 1, false},
        {0, 16, 1, 1, false},      {-1, 0, 1, 1, false},  {0, 0, -1, 1, false},   {kMax, 0, kMax, 1, false},
        {1, 1, kMax, kMax, false}, {0, kMax, 0, 1, false}};
    for (const auto& c : cases)
    {
        const char* refused = AlphamapRectangle(16, c.x, c.y, c.w, c.h, kSetAlphamapsInvalid);
        EXPECT_EQ(c.inside ? nullptr : kSetAlphamapsInvalid, refused) << c.x << " " << c.y << " " << c.w << " " << c.h;
    }
    // Before the asset only the signs count.
    EXPECT_EQ(nullptr, GetAlphamapsSigns(kMax, kMax, kMax, kMax));
    EXPECT_EQ(kGetAlphamapsInvalid, GetAlphamapsSigns(0, 0, 0, -1));
}

TEST(TerrainScriptArguments, AnArrayMatchesItsRectangleWhateverTheSidesAndLayers)
{
    const int kMax = std::numeric_limits<int>::max();
    const int64_t kLongest = std::numeric_limits<int64_t>::max();
    const int64_t kSquare = (int64_t)kMax * kMax;
    const struct { int64_t length; int width, height, layers; bool matches; } cases[] = {
        {0, 0, 0, 0, true},
        {24, 2, 3, 4, true},
        {0, 5, 7, 0, true},
        {0, 0, kMax, kMax, true},
        {25, 2, 3, 4, false},
        {6, 2, 3, 0, false},
        {-6, 2, -3, 1, false},
        {0, -1, 0, 1, false},
        {0, 1, 1, -1, false},
        // The largest product that fits, and sides whose product passes the
        // 64-bit range: it wraps to 0, to 2^60, and past the sign bit.
        {2 * kSquare, kMax, kMax, 2, true},
        {2 * kSquare, kMax, kMax, 3, false},
        {0, 1 << 30, 1 << 30, 16, false},
        {int64_t(1) << 60, 1 << 30, 1 << 30, 17, false},
        {(int64_t)((uint64_t)kSquare * 3u), kMax, kMax, 3, false},
        {kLongest, kMax, kMax, kMax, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.matches ? nullptr : kArrayLengthMismatch, ArrayMatchesRectangle(c.length, c.width, c.height, c.layers))
            << c.length << " for " << c.width << " x " << c.height << " x " << c.layers;
    }
}

TEST(TerrainScriptArguments, ATreeKeepsItsPrototypeAndItsPositionBitForBitUpToSignedZeros)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TreeInstance stored;
    stored.position = Vector3f(0.25f, 0.0f, 0.5f);
    stored.index = 1;
    const struct { Vector3f position; int index; const char* refused; } cases[] = {
        {Vector3f(0.25f, 0.0f, 0.5f), 1, nullptr},
        {Vector3f(0.25f, -0.0f, 0.5f), 1, nullptr},
        {Vector3f(0.25f, 0.0f, 0.5001f), 1, kTreePositionChanged},
        {Vector3f(nan, 0.0f, 0.5f), 1, kTreePositionChanged},
        {Vector3f(0.25f, 0.0f, 0.5f), 0, kTreePrototypeChanged},
        {Vector3f(9.0f, 0.0f, 0.5f), 2, kTreePrototypeChanged}};
    for (const auto& c : cases)
    {
        TreeInstance given = stored;
        given.position = c.position;
        given.index = c.index;
        given.color = ColorRGBA32(1, 2, 3, 4);
        EXPECT_EQ(c.refused, TreeInstanceChange(stored, given)) << c.position.x << " " << c.position.y << " " << c.index;
    }
    // A stored NaN never compares equal: such a tree cannot be edited.
    TreeInstance lost = stored;
    lost.position.x = nan;
    EXPECT_EQ(kTreePositionChanged, TreeInstanceChange(lost, lost));

    const struct { int index; size_t count; bool found; } indices[] = {
        {0, 1, true}, {0, 0, false}, {-1, 5, false}, {5, 5, false}, {std::numeric_limits<int>::min(), 5, false}};
    for (const auto& i : indices)
        EXPECT_EQ(i.found ? nullptr : kTreeIndex, TreeInstanceIndex(i.index, i.count)) << i.index << " of " << i.count;
}
} // namespace
