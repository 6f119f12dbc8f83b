/*
 * Checks triangle stripping together with the parts it can be built from: face adjacency, a radix
 * sorter that yields ranks, and a growing byte array. Striper is used in two steps, Init with the
 * faces and then Compute for the result, and a failed Init makes Compute fail too. The sorter
 * keeps its ranks between calls, so its tests cover both fresh and reused objects. Expected strips
 * and ranks are written out in full, which fixes tie order and starting corners as well as
 * correctness.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Geometry/Adjacencies.h"
#include "Runtime/Geometry/CustomArray.h"
#include "Runtime/Geometry/RadixSort.h"
#include "Runtime/Geometry/Striper.h"

namespace
{
// Uses EXPECT throughout because gtest's ASSERT macros need a function that returns void. The
// strip is copied into a vector before the local striper goes out of scope.
std::vector<uint32_t> Stripify(const std::vector<uint32_t>& indices, uint32_t* stripCount = nullptr)
{
    STRIPERCREATE create;
    create.NbFaces = (uint32_t)indices.size() / 3;
    create.DFaces = indices.data();
    Striper striper;
    EXPECT_TRUE(striper.Init(create));
    STRIPERRESULT result;
    EXPECT_TRUE(striper.Compute(result));
    if (stripCount != nullptr)
        *stripCount = result.NbStrips;
    EXPECT_EQ(1u, result.NbStrips);
    return std::vector<uint32_t>(result.StripRuns, result.StripRuns + result.StripLengths[0]);
}

// Ranks are indices into the input in ascending order of value, not the sorted values themselves.
// count must not exceed the number of values sorted.
std::vector<uint32_t> Ranks(const RadixSorter& sorter, size_t count)
{
    return std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + count);
}
}

// Connected faces need one new index each: four faces take 4 + 2 = 6. Separate faces are joined by
// repeated indices that form triangles of no area. In 2, 0, 1, 1, 5, 5, 5, 3, 4 the second face
// starts at offset 6; the third 5 keeps that offset even, and so keeps the face's winding.
TEST(Striper, StripsOfSmallMeshes)
{
    const struct
    {
        const char* name;
        std::vector<uint32_t> faces;
        std::vector<uint32_t> strip;
    } cases[] = {
        { "two faces", { 0, 1, 2, 2, 1, 3 }, { 3, 2, 1, 0 } },
        { "four faces", { 0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5 }, { 5, 4, 3, 2, 1, 0 } },
        { "one face", { 3, 7, 5 }, { 5, 3, 7 } },
        { "three separate faces", { 4, 5, 6, 0, 1, 2, 7, 8, 9 }, { 6, 4, 5, 5, 2, 2, 2, 0, 1, 1, 9, 9, 9, 7, 8 } },
        { "two separate faces", { 0, 1, 2, 3, 4, 5 }, { 2, 0, 1, 1, 5, 5, 5, 3, 4 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.strip, Stripify(c.faces));
    }
}

// When both index pointers are set, the 16-bit one wins. The result equals that of the two-face
// mesh above, which the 32-bit list of nines could not produce.
TEST(Striper, SixteenBitIndicesAreUsedWhenGiven)
{
    const uint16_t words[] = { 0, 1, 2, 2, 1, 3 };
    const uint32_t ignored[] = { 9, 9, 9, 9, 9, 9 };
    STRIPERCREATE create;
    create.NbFaces = 2;
    create.WFaces = words;
    create.DFaces = ignored;
    Striper striper;
    ASSERT_TRUE(striper.Init(create));
    STRIPERRESULT result;
    ASSERT_TRUE(striper.Compute(result));
    EXPECT_EQ((std::vector<uint32_t>{ 3, 2, 1, 0 }),
              std::vector<uint32_t>(result.StripRuns, result.StripRuns + result.StripLengths[0]));
}

TEST(Striper, NonManifoldEdgeFailsAndEmptyMeshGivesOneEmptyStrip)
{
    // Edge (0, 1) belongs to all three faces, while an adjacency link can name one neighbour per
    // edge, so Init has to refuse the mesh.
    const uint32_t faces[] = { 0, 1, 2, 1, 0, 3, 0, 1, 4 };
    STRIPERCREATE create;
    create.NbFaces = 3;
    create.DFaces = faces;
    Striper striper;
    EXPECT_FALSE(striper.Init(create));
    STRIPERRESULT result;
    EXPECT_FALSE(striper.Compute(result));

    STRIPERCREATE empty;
    empty.DFaces = faces;
    // The same striper is initialised again after the failure, which shows that a failed Init does
    // not spoil the object. NbFaces is left at its default here.
    ASSERT_TRUE(striper.Init(empty));
    ASSERT_TRUE(striper.Compute(result));
    EXPECT_EQ(1u, result.NbStrips);
    EXPECT_EQ(0u, result.StripLengths[0]);
    EXPECT_EQ(nullptr, result.StripRuns);
}

TEST(Striper, EveryFaceOfAGridAppearsInTheStrip)
{
    const int n = 6;
    std::vector<uint32_t> faces;
    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            // The corners of one grid cell, with n + 1 vertices to a row. Cell (0, 0) has a = 0, b
            // = 1, c = 7, d = 8 and gives faces 0, 1, 7 and 7, 1, 8.
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            faces.insert(faces.end(), { a, b, c, c, b, d });
        }
    }
    const std::vector<uint32_t> strip = Stripify(faces);
    // Collect the non-degenerate triangles of the strip as vertex sets.
    std::vector<std::vector<uint32_t> > found;
    for (size_t i = 2; i < strip.size(); ++i)
    {
        std::vector<uint32_t> t = { strip[i - 2], strip[i - 1], strip[i] };
        // Triangles with a repeated index only link parts of the strip and cover nothing.
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        // Sorting removes the starting corner and the winding, which alternates along a strip, so
        // faces compare as plain vertex sets.
        std::sort(t.begin(), t.end());
        found.push_back(t);
    }
    for (size_t f = 0; f < faces.size(); f += 3)
    {
        std::vector<uint32_t> t(faces.begin() + f, faces.begin() + f + 3);
        std::sort(t.begin(), t.end());
        EXPECT_NE(found.end(), std::find(found.begin(), found.end(), t)) << f / 3;
    }
}

// A link packs the neighbour's face index in the low bits and the neighbour's edge number in the
// top two. Edge 0 joins vertices 0 and 1 of a face, edge 1 joins 0 and 2, and edge 2 joins 1 and
// 2. All bits set means no neighbour.
TEST(Adjacencies, LinksAndTriangleQueries)
{
    const uint32_t faces[] = { 0, 1, 2, 2, 1, 3 };
    Orvel::Adjacencies adjacencies(nullptr, faces, 2);
    const Orvel::AdjTriangle& first = adjacencies.mFaces[0];
    const Orvel::AdjTriangle& second = adjacencies.mFaces[1];
    // Edge (1, 2) is edge 2 of face 0 and edge 0 of face 1.
    EXPECT_EQ(1u | (0u << 30), first.ATri[2]);
    EXPECT_EQ(0u | (2u << 30), second.ATri[0]);
    EXPECT_EQ(0xFFFFFFFFu, first.ATri[0]);

    EXPECT_EQ(2, first.FindEdge(2, 1));
    EXPECT_EQ(0xFF, first.FindEdge(0, 3));
    // The directional search follows the winding 0 to 1, 1 to 2, 2 to 0, so (1, 0) is found only
    // when the last argument flips it.
    EXPECT_EQ(0, first.FindEdgeDirectional(0, 1, false));
    EXPECT_EQ(0xFF, first.FindEdgeDirectional(1, 0, false));
    EXPECT_EQ(0, first.FindEdgeDirectional(1, 0, true));
    EXPECT_EQ(1, first.FindEdgeDirectional(2, 0, false));
    EXPECT_EQ(2u, first.OppositeVertex(1, 0));
    EXPECT_EQ(0xFFFFFFFFu, first.OppositeVertex(1, 3));
}

TEST(RadixSorter, RanksOfAFreshSorter)
{
    {
        const uint32_t values[] = { 3, 1, 2 };
        RadixSorter sorter;
        EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 0 }), Ranks(sorter.Sort(values, 3, false), 3));
    }
    {
        const int32_t values[] = { -1, 5, -7 };
        RadixSorter sorter;
        // Signed order puts -7 (index 2) first, then -1 (index 0), then 5 (index 1).
        EXPECT_EQ((std::vector<uint32_t>{ 2, 0, 1 }), Ranks(sorter.Sort((const uint32_t*)values, 3, true), 3));
    }
    {
        // Read as unsigned, -1 is the largest.
        const int32_t values[] = { -1, 5, -7 };
        RadixSorter sorter;
        EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 0 }), Ranks(sorter.Sort((const uint32_t*)values, 3, false), 3));
    }
    // Negative floats need care because their bit patterns grow as the values fall. When a full
    // sort runs, -0.0 comes before 0.0; input that already compares as ordered keeps its own
    // order, since the two zeros are equal as floats.
    const struct
    {
        std::vector<float> values;
        std::vector<uint32_t> ranks;
    } floats[] = {
        { { 1.5f, -2.0f, 0.0f, -0.5f }, { 1, 3, 2, 0 } },
        { { -1.0f, -1.5f }, { 1, 0 } },
        { { 2.0f, 0.0f, -0.0f }, { 2, 1, 0 } },
        // Already in order as floats: returned after the counting pass.
        { { 0.0f, -0.0f, 2.0f }, { 0, 1, 2 } },
        { { 4.0f, 3.0f, 2.0f, 1.0f }, { 3, 2, 1, 0 } },
    };
    for (const auto& c : floats)
    {
        RadixSorter sorter;
        EXPECT_EQ(c.ranks, Ranks(sorter.Sort(c.values.data(), (uint32_t)c.values.size()), c.ranks.size()));
    }
}

// Keeping the order of equal keys lets several sorts be chained, with the least important key
// first. Ranks left from another count cannot be reused: after three values they include index 2,
// which is out of range for two.
TEST(RadixSorter, SameCountSortsKeepTheirOrderAndOtherCountsStartAfresh)
{
    RadixSorter sorter;
    const uint32_t keys[] = { 2, 1, 2, 1 };
    const uint32_t tie[] = { 7, 7, 7, 7 };
    EXPECT_EQ((std::vector<uint32_t>{ 1, 3, 0, 2 }), Ranks(sorter.Sort(keys, 4, false), 4));
    // Equal keys keep the previous order.
    EXPECT_EQ((std::vector<uint32_t>{ 1, 3, 0, 2 }), Ranks(sorter.Sort(tie, 4, false), 4));
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 2, 3 }), Ranks(sorter.ResetIndices().Sort(tie, 4, false), 4));

    // 3 values, then 2, then 3 again on one sorter: each sort is right.
    RadixSorter reused;
    const uint32_t three[] = { 30, 10, 20 };
    const uint32_t two[] = { 5, 4 };
    const uint32_t again[] = { 1, 3, 2 };
    EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 0 }), Ranks(reused.Sort(three, 3, false), 3));
    EXPECT_EQ((std::vector<uint32_t>{ 1, 0 }), Ranks(reused.Sort(two, 2, false), 2));
    EXPECT_EQ((std::vector<uint32_t>{ 0, 2, 1 }), Ranks(reused.Sort(again, 3, false), 3));
}

TEST(CustomArray, SecondCellDoublesAndCollapseKeepsOrder)
{
    CustomArray array(4096);
    // 1024 values of 4 bytes fill the 4096-byte cell exactly, and a full cell must not create the
    // next one until another value arrives.
    for (uint32_t i = 0; i < 1024; ++i)
        array.StoreU32(i);
    EXPECT_EQ(nullptr, array.GetFirstCell()->next);
    array.StoreU32(1024);
    const CustomArray::CustomCell* second = array.GetFirstCell()->next;
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(8192u, second->capacity);
    EXPECT_EQ(4u, second->used);
    // The offset counts bytes over both cells: 4096 + 4.
    EXPECT_EQ(4100u, array.GetOffset());

    const uint32_t* values = static_cast<const uint32_t*>(array.Collapse());
    for (uint32_t i = 0; i < 1025; ++i)
        ASSERT_EQ(i, values[i]);

    // The caller's buffer must hold all 1025 values. The second Collapse still finds the full
    // content, so the first one did not use it up.
    std::vector<uint32_t> user(1025);
    EXPECT_EQ(user.data(), array.Collapse(user.data()));
    EXPECT_EQ(1024u, user[1024]);

    CustomArray empty(16);
    EXPECT_EQ(nullptr, empty.Collapse());
}
