// The heightmap: resolution rules, reading and writing heights, the patch
// pyramid with its errors and bounds, surface sampling across neighbours and
// patch vertices.
#include <cmath>
#include <limits>

#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// Restates the expected storage rule apart from the heightmap's own code: scale by 32766, add a
// half, truncate. For 0.2 that is 6553.2 + 0.5, stored as 6553. There is no clamp here, so callers
// must pass values from 0 to 1.
int16_t HeightmapTestSample(float normalised)
{
    return (int16_t)(int)(normalised * 32766 + 0.5f);
}

class HeightmapTest : public TerrainTest
{
protected:
    /// A heightmap of the given resolution with the local size given.
    Heightmap& NewHeightmap(int resolution, const Vector3f& size)
    {
        Heightmap& heightmap = NewTerrainData().GetHeightmap();
        // The resolution has to come first: a heightmap without samples ignores SetSize, so in the
        // other order the scale would stay at 1.
        heightmap.SetResolution(resolution);
        heightmap.SetSize(size);
        return heightmap;
    }
};

TEST_F(HeightmapTest, ResolutionChoosesSidesAndLevels)
{
    struct Case
    {
        int requested, side, levels;
    };
    // The side is 32 * 2^(levels - 1) + 1, so 5 levels give 513. The pairs 50/51 and 84/85 pin the
    // switching points, which are not nearest-size rounding: 85 goes to 129 although 65 is closer.
    // Zero and negative requests end at the minimum of 33, and 40000 at the cap of 32769.
    for (const Case& c : { Case{ 513, 513, 5 }, Case{ 514, 513, 5 }, Case{ 0, 33, 1 }, Case{ -5, 33, 1 },
                           Case{ 50, 33, 1 }, Case{ 51, 65, 2 }, Case{ 84, 65, 2 }, Case{ 85, 129, 3 },
                           Case{ 40000, 32769, 11 } })
    {
        Heightmap heightmap(nullptr);
        heightmap.SetResolution(c.requested);
        EXPECT_EQ(c.side, heightmap.GetWidth()) << c.requested;
        EXPECT_EQ(c.side, heightmap.GetHeight()) << c.requested;
        EXPECT_EQ(c.levels, heightmap.GetMipLevels()) << c.requested;
        EXPECT_EQ((size_t)c.side * c.side, heightmap.m_Heights.size()) << c.requested;
        EXPECT_EQ((size_t)heightmap.GetTotalPatchCount(), heightmap.m_PrecomputedError.size());
        // Each patch keeps two heights, its minimum and its maximum, beside its single error.
        EXPECT_EQ(2 * heightmap.m_PrecomputedError.size(), heightmap.m_MinMaxPatchHeights.size());
    }
    Heightmap big(nullptr);
    big.SetResolution(513);
    // The level count is also the index of the top level, so 513 has levels 0 to 5: 1024 + 256 +
    // 64 + 16 + 4 + 1 = 1365 patches.
    EXPECT_EQ(1365, big.GetTotalPatchCount());

    // The static helper shares the switching points and the lower limit but not the cap: 40000
    // gives 65537 here, while SetResolution stops at 32769.
    for (const std::pair<int, int>& c : { std::make_pair(84, 65), std::make_pair(85, 129), std::make_pair(300, 513),
                                          std::make_pair(16, 33), std::make_pair(-7, 33), std::make_pair(50, 33),
                                          std::make_pair(51, 65), std::make_pair(4200, 4097),
                                          std::make_pair(40000, 65537) })
        EXPECT_EQ(c.second, Heightmap::GetAdjustedSize(c.first)) << c.first;
}

TEST_F(HeightmapTest, SizeSetsTheSampleSpacingAndAnEmptyHeightmapIgnoresIt)
{
    Heightmap& heightmap = NewHeightmap(129, Vector3f(200, 40, 100));
    // Spacing divides by the cells, one fewer than the samples: 200 / 128 = 1.5625. The vertical
    // scale is the full height, undivided.
    EXPECT_FLOAT_EQ(200.0f / 128, heightmap.GetScale().x);
    EXPECT_FLOAT_EQ(40.0f, heightmap.GetScale().y);
    EXPECT_FLOAT_EQ(100.0f / 128, heightmap.GetScale().z);
    EXPECT_FLOAT_EQ(200.0f, heightmap.GetSize().x);

    Heightmap empty(nullptr);
    empty.SetSize(Vector3f(10, 10, 10));
    EXPECT_EQ(1.0f, empty.GetScale().x);
}

TEST_F(HeightmapTest, PatchIndicesAndRegions)
{
    Heightmap heightmap(nullptr);
    heightmap.SetResolution(65);
    ASSERT_EQ(2, heightmap.GetMipLevels());
    // Patches are numbered level by level, row by row. At resolution 65, level 0 holds 4 x 4
    // patches, so (3, 2) is 2 * 4 + 3 = 11. Level 1 starts at 16, so (1, 1) is 16 + 2 + 1 = 19,
    // and the single top patch is 20.
    EXPECT_EQ(11, heightmap.GetPatchIndex(3, 2, 0));
    EXPECT_EQ(19, heightmap.GetPatchIndex(1, 1, 1));
    EXPECT_EQ(20, heightmap.GetPatchIndex(0, 0, 2));
    int x = -1, y = -1, side = -1;
    // This inverts the numbering: 19 - 16 = 3, which is column 1, row 1 in a level 2 patches wide.
    // The side returned is that width in patches, not in samples.
    heightmap.GetPatchRegion(19, x, y, side);
    EXPECT_EQ(1, x);
    EXPECT_EQ(1, y);
    EXPECT_EQ(2, side);
    // Index 21 is one past the last patch. The outputs must keep the values they came in with, so
    // a caller has to initialise them.
    x = y = side = -1;
    heightmap.GetPatchRegion(21, x, y, side);
    EXPECT_EQ(-1, x);
    EXPECT_EQ(-1, y);
    EXPECT_EQ(-1, side);
}

TEST_F(HeightmapTest, HeightsRoundHalvesUpAndClamp)
{
    Heightmap& heightmap = NewHeightmap(33, Vector3f(32, 1, 32));
    struct Case
    {
        float value;
        int stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 0.75 scales to 24574.5 and goes up to 24575, and half a step goes up to 1. Results are held
    // to 0..32766, infinities included, and not-a-number is stored as 0.
    for (const Case& c : { Case{ 0.75f, 24575 }, Case{ 1.0f, 32766 }, Case{ 0.5f, 16383 }, Case{ 2.0f, 32766 },
                           Case{ -2.0f, 0 }, Case{ -0.00001f, 0 }, Case{ 0.5f / 32766, 1 }, Case{ -0.1f, 0 },
                           Case{ 1.5f, 32766 }, Case{ inf, 32766 }, Case{ -inf, 0 }, Case{ 1e30f, 32766 },
                           Case{ std::numeric_limits<float>::quiet_NaN(), 0 } })
    {
        heightmap.SetHeights(4, 6, 1, 1, &c.value, false);
        // Samples are stored with z fastest, so (4, 6) is at 4 * 33 + 6.
        EXPECT_EQ(c.stored, heightmap.m_Heights[4 * 33 + 6]) << c.value;
    }

    // Every sample value survives a write and a read.
    for (int s = 0; s <= kHeightmapMaxSample; ++s)
    {
        const float value = (float)s / (float)kHeightmapMaxSample;
        // The delayed flag puts off only the patch errors and bounds; the sample itself is stored
        // at once, so it can be read back straight away.
        heightmap.SetHeights(2, 3, 1, 1, &value, true);
        ASSERT_EQ(s, heightmap.m_Heights[2 * 33 + 3]);
        float back = -1;
        heightmap.GetHeights(2, 3, 1, 1, &back);
        ASSERT_EQ((float)s / (float)kHeightmapMaxSample, back);
    }
}

TEST_F(HeightmapTest, HeightsAreReadXFastestAndClampedAtTheEdges)
{
    Heightmap& heightmap = NewHeightmap(33, Vector3f(32, 10, 32));
    const float block[6] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f }; // 3 wide, 2 high
    heightmap.SetHeights(1, 2, 3, 2, block, false);
    // The block runs along x first, the array along z first. Entry 1 is therefore sample (2, 2),
    // and entry 3, the start of the second row, is sample (1, 3).
    EXPECT_EQ(HeightmapTestSample(0.2f), heightmap.m_Heights[2 * 33 + 2]);
    EXPECT_EQ(HeightmapTestSample(0.4f), heightmap.m_Heights[1 * 33 + 3]);
    float out[6] = {};
    heightmap.GetHeights(1, 2, 3, 2, out);
    // The heights come back rounded to a stored step, so they may differ from the input by up to
    // one step.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(block[i], out[i], 1.0f / 32766) << i;

    dynamic_array<int16_t> raw(kMemTempAlloc);
    // Raw extraction keeps the storage order, unlike GetHeights: raw[1] is the sample that out[3]
    // holds.
    heightmap.ExtractRawHeightData(raw, 1, 2, 3, 2);
    ASSERT_EQ(6u, raw.size());
    EXPECT_EQ(heightmap.m_Heights[1 * 33 + 3], raw[1]); // z fastest
    EXPECT_EQ(heightmap.m_Heights[2 * 33 + 2], raw[2]);

    // GetHeight clamps each coordinate by itself: column -3 reads column 0 and column 40 reads
    // column 32. It returns local units, so a full sample gives the size's 10.
    const float top = 1.0f;
    heightmap.SetHeights(0, 5, 1, 1, &top, false);
    EXPECT_FLOAT_EQ(10.0f, heightmap.GetHeight(-3, 5));
    heightmap.SetHeights(32, 7, 1, 1, &top, false);
    EXPECT_FLOAT_EQ(10.0f, heightmap.GetHeight(40, 7));
    // A sample index past the array reads (and writes) the last sample.
    float last = -1;
    // Here the combined index is what gets limited: 40 * 33 + 40 = 1360 is past the last index,
    // 1088.
    heightmap.GetHeights(40, 40, 1, 1, &last);
    EXPECT_EQ((float)heightmap.m_Heights[33 * 33 - 1] / 32766, last);
    heightmap.GetHeights(0, 0, 0, 3, &last); // nothing for an empty rectangle

    // A script's base near INT_MAX: base plus offset passes the int range
    // (it wrapped to a negative column and wrote the first sample).
    const float pair[2] = { 1.0f, 1.0f };
    // Gives the first sample 0.1, stored as 3277, so that a stray write of 1.0 there would show.
    heightmap.SetHeights(0, 0, 1, 1, &block[0], false);
    const int16_t first = heightmap.m_Heights[0];
    heightmap.SetHeights(std::numeric_limits<int>::max(), 0, 2, 1, pair, false);
    EXPECT_EQ(first, heightmap.m_Heights[0]);
    EXPECT_EQ(kHeightmapMaxSample, heightmap.m_Heights[33 * 33 - 1]);
}

TEST_F(HeightmapTest, ErrorsMeasureTheCoarseSurfaceAgainstTheSamples)
{
    Heightmap& heightmap = NewHeightmap(33, Vector3f(32, 600, 32));
    const float half = 0.5f;
    // Both coordinates are odd, so level 1, which takes every second sample, skips this one. Its
    // surface stays at 0 there, and the error is the whole 0.5 * 600 = 300. Level 0 uses each
    // sample and has no error.
    heightmap.SetHeights(3, 5, 1, 1, &half, false);
    EXPECT_FLOAT_EQ(300.0f, heightmap.GetMaximumHeightError(0, 0, 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(0.0f, heightmap.GetMaximumHeightError(x, y, 0));
    // The range of a level counts its coarse samples only.
    const AABB level0 = heightmap.GetBounds(0, 0, 0);
    // The raised sample belongs to this patch at level 0, so the range is 0 to 300 and the centre
    // 150.
    EXPECT_NEAR(150.0f, level0.GetCenter().y, 0.01f);
    const AABB level1 = heightmap.GetBounds();
    // The coarse samples are all 0, and a flat box still gets this small half-height rather than
    // zero.
    EXPECT_FLOAT_EQ(0.0001f, level1.GetExtent().y);
    EXPECT_FLOAT_EQ(16.0f, level1.GetCenter().x);
    EXPECT_FLOAT_EQ(16.0f, level1.GetExtent().z);
}

TEST_F(HeightmapTest, DelayedHeightsInvalidateTheTouchedPatchesUntilRecomputed)
{
    Heightmap& heightmap = NewTerrainData().GetHeightmap();
    heightmap.SetResolution(65);
    const float value = 0.25f;
    // Level 0 patches share their edge samples every 16 columns, so column 16 belongs to patches 0
    // and 1. Above them the write touches patch 16 on level 1 and the top patch 20. An infinite
    // error marks a patch as invalid.
    heightmap.SetHeights(16, 5, 1, 1, &value, true);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<int> invalid;
    for (int i = 0; i < heightmap.GetTotalPatchCount(); ++i)
        if (heightmap.m_PrecomputedError[i] == inf)
            invalid.push_back(i);
    EXPECT_EQ(std::vector<int>({ 0, 1, 16, 20 }), invalid);

    dynamic_array<int> recomputed(kMemTempAlloc);
    // A leftover entry shows that the list is replaced, not appended to.
    recomputed.push_back(99);
    heightmap.RecomputeInvalidPatches(recomputed);
    EXPECT_EQ(std::vector<int>({ 0, 1, 16, 20 }), std::vector<int>(recomputed.begin(), recomputed.end()));
    EXPECT_EQ(0.0f, heightmap.m_PrecomputedError[0]);
    EXPECT_EQ(0.0f, heightmap.m_PrecomputedError[1]);
    // With nothing left invalid, the list comes back empty and with its memory released.
    heightmap.RecomputeInvalidPatches(recomputed);
    EXPECT_EQ(0u, recomputed.size());
    EXPECT_EQ(0u, recomputed.capacity());
}

TEST_F(HeightmapTest, NormalsAndSteepness)
{
    Heightmap& flat = NewHeightmap(33, Vector3f(64, 100, 64));
    const Vector3f up = flat.GetInterpolatedNormal(0.3f, 0.6f);
    EXPECT_FLOAT_EQ(0.0f, up.x);
    EXPECT_FLOAT_EQ(1.0f, up.y);
    EXPECT_FLOAT_EQ(0.0f, flat.GetSteepness(0.3f, 0.6f));

    // A rise of m_Scale.x per sample along x: 2 local units per sample, scale.y 64.
    Heightmap& ramp = NewHeightmap(33, Vector3f(64, 64, 64));
    std::vector<float> block(33 * 33);
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
            block[i + j * 33] = (float)i * 2.0f / 64.0f;
    ramp.SetHeights(0, 0, 33, 33, block.data(), false);
    // The height rises 2 units per 2 units of x, a 45 degree slope, so the normal leans towards
    // negative x. The tolerance leaves room for heights rounded to stored steps.
    const Vector3f n = ramp.CalculateNormalSobel(10, 10);
    EXPECT_NEAR(-std::sqrt(0.5f), n.x, 1e-3f);
    EXPECT_NEAR(std::sqrt(0.5f), n.y, 1e-3f);
    EXPECT_NEAR(0.0f, n.z, 1e-6f);
    EXPECT_NEAR(45.0f, ramp.GetSteepness(0.3f, 0.5f), 0.05f);
}

TEST_F(HeightmapTest, InterpolationUsesTwoTrianglesPerCell)
{
    // Corners are ordered (0,0), (1,0), (0,1), (1,1). With u above v the path runs through (1,0):
    // 0.75 * 1 + 0.25 * (3 - 1) = 1.25. Otherwise it runs through (0,1): 0.75 * 2 + 0.25 * (3 - 2)
    // = 1.75.
    const float corners[4] = { 0, 1, 2, 3 };
    EXPECT_FLOAT_EQ(1.25f, Heightmap::Bilerp(corners, 0.75f, 0.25f));
    EXPECT_FLOAT_EQ(1.75f, Heightmap::Bilerp(corners, 0.25f, 0.75f));
    // u = v lies in the second triangle (h00, h01, h11).
    EXPECT_FLOAT_EQ(0.5f * (3 - 2) + 0.5f * 2, Heightmap::Bilerp(corners, 0.5f, 0.5f));

    // A height of 32766 makes one stored step equal one local unit, so the expected values can be
    // read as sample values.
    Heightmap& heightmap = NewHeightmap(33, Vector3f(32, 32766, 32));
    const float cell[4] = { 0.0f, 10.0f / 32766, 20.0f / 32766, 30.0f / 32766 }; // (0,0) (1,0) (0,1) (1,1)
    heightmap.SetHeights(0, 0, 2, 2, cell, false);
    EXPECT_FLOAT_EQ(0.0f, heightmap.GetInterpolatedHeight(0, 0));
    EXPECT_FLOAT_EQ(Heightmap::Bilerp(std::vector<float>({ 0, 10, 20, 30 }).data(), 0.5f, 0.5f),
                    heightmap.GetInterpolatedHeight(0.5f / 32, 0.5f / 32));
    EXPECT_FLOAT_EQ(heightmap.GetHeight(32, 32), heightmap.GetInterpolatedHeight(1, 1));
    // Positions not a number or past the int range (a stored NaN position)
    // read the edges; their conversion to a grid column is defined.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(0.0f, heightmap.GetInterpolatedHeight(nan, nan));
    EXPECT_FLOAT_EQ(heightmap.GetHeight(32, 0), heightmap.GetInterpolatedHeight(inf, -inf));
    EXPECT_FLOAT_EQ(heightmap.GetHeight(32, 32), heightmap.GetInterpolatedHeight(3e38f, 3e38f));
    const Vector3f normal = heightmap.GetInterpolatedNormal(nan, inf);
    EXPECT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z));

    float patch[17 * 17];
    // The value is the slow index, so only the first coordinate changes the result. That
    // coordinate is scaled by 17: 2.5 / 17 lands halfway between rows 2 and 3, and 16 / 17 lands
    // on the last row, which has no next row to blend with.
    for (int i = 0; i < 17 * 17; ++i)
        patch[i] = (float)(i / 17);
    EXPECT_FLOAT_EQ(2.5f, Heightmap::InterpolatePatchHeight(patch, 2.5f / 17, 0.0f));
    EXPECT_FLOAT_EQ(16.0f, Heightmap::InterpolatePatchHeight(patch, 16.0f / 17, 0.0f));
}

TEST_F(HeightmapTest, HeightsAcrossNeighbourTerrains)
{
    TerrainData& centre = NewTerrainData();
    TerrainData& left = NewTerrainData();
    TerrainData& diagonal = NewTerrainData();
    for (TerrainData* data : { &centre, &left, &diagonal })
    {
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(32, 32766, 32));
    }
    std::vector<float> ramp(33 * 33);
    // Each value encodes its own position as column * 100 + row, so an expected height tells which
    // sample was read.
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
            ramp[i + j * 33] = (float)(i * 100 + j) / 32766;
    left.GetHeightmap().SetHeights(0, 0, 33, 33, ramp.data(), false);
    // The left terrain already has its copy, so the 5000 added here marks only samples from the
    // diagonal terrain.
    for (float& v : ramp)
        v += 5000.0f / 32766;
    diagonal.GetHeightmap().SetHeights(0, 0, 33, 33, ramp.data(), false);

    TerrainRenderer centreRenderer(0, &centre, Vector3f(0, 0, 0)), leftRenderer(0, &left, Vector3f(0, 0, 0)),
        diagonalRenderer(0, &diagonal, Vector3f(0, 0, 0));
    const Heightmap& heightmap = centre.GetHeightmap();
    // Without a neighbour on that side, the lookup clamps to the terrain's own edge.
    EXPECT_FLOAT_EQ(heightmap.GetHeight(0, 4), heightmap.GetHeightRespectingNeighbors(-1, 4, &centreRenderer));
    centreRenderer.SetNeighbors(&leftRenderer, nullptr, nullptr, nullptr);
    EXPECT_EQ(&leftRenderer, centreRenderer.m_Neighbors[3]);
    // Neighbours share their edge column: the left terrain's column 32 lies on this one's column
    // 0, so column -1 is its column 31.
    EXPECT_FLOAT_EQ(3104.0f, heightmap.GetHeightRespectingNeighbors(-1, 4, &centreRenderer)); // column 31
    EXPECT_FLOAT_EQ(3100.0f, heightmap.GetHeightRespectingNeighbors(-1, -1, &centreRenderer)); // no bottom: clamped
    // The corner is reached in two steps, through the left renderer's bottom neighbour. The centre
    // has no bottom neighbour of its own. Column 31, row 31 gives 3131 plus the marker.
    leftRenderer.SetNeighbors(nullptr, nullptr, nullptr, &diagonalRenderer);
    EXPECT_FLOAT_EQ(5000.0f + 3131.0f, heightmap.GetHeightRespectingNeighbors(-1, -1, &centreRenderer));
    EXPECT_FLOAT_EQ(heightmap.GetHeight(0, 0), heightmap.GetHeightRespectingNeighbors(-1, 0, nullptr));
}

TEST_F(HeightmapTest, PatchVerticesSpanTheTerrain)
{
    Heightmap& heightmap = NewHeightmap(129, Vector3f(256, 10, 128));
    // A patch has 17 x 17 = 289 vertices at any level; only the sample step between them grows.
    std::vector<Vector3f> positions(289), normals(289);
    std::vector<Vector2f> uvs(289);
    heightmap.FillPatchVertices(HeightmapStrideIterator<Vector3f>(positions.data(), sizeof(Vector3f)),
                                HeightmapStrideIterator<Vector3f>(normals.data(), sizeof(Vector3f)),
                                HeightmapStrideIterator<Vector2f>(uvs.data(), sizeof(Vector2f)), 1, 0, 2, nullptr);
    // Level 2 steps 4 samples, so a patch spans 64 and patch (1, 0) starts at column 64. With a
    // spacing of 2 along x that is 128 units. The last vertex is sample (128, 64), and texture
    // coordinates are the sample position divided by 128.
    EXPECT_FLOAT_EQ(64 * 2.0f, positions[0].x);
    EXPECT_FLOAT_EQ(0.0f, positions[0].z);
    EXPECT_FLOAT_EQ(64.0f / 128, uvs[0].x);
    EXPECT_FLOAT_EQ(128 * 2.0f, positions[288].x);
    EXPECT_FLOAT_EQ(64 * 1.0f, positions[288].z);
    EXPECT_FLOAT_EQ(1.0f, uvs[288].x);
    EXPECT_FLOAT_EQ(0.5f, uvs[288].y);
    EXPECT_FLOAT_EQ(1.0f, normals[100].y);
}
} // namespace
