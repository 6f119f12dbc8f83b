/*
 * Checks the index conversions between strips, quads and triangle lists on plain arrays, without a
 * Mesh. Strips are expanded first against written-out results. The Stripify test then leans on
 * that, turning its strip back with Destripify and comparing triangles, because the order of
 * triangles in a strip is not fixed. The sub-mesh test covers the byte ranges recorded when
 * converted indices are appended to a shared buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Meshes/MeshTopology.h"

namespace
{
// Widens to 32 bits so that results of either index width compare with the same expected list.
template<class T>
std::vector<uint32_t> ToIndexVector(const dynamic_array<T>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}
}

TEST(MeshTopology, StripsBecomeTrianglesWithTheirWinding)
{
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<uint32_t> triangles;
    };
    // Each index from the third on gives a candidate triangle, and candidates at odd positions
    // swap their first two indices. In 0 1 2 2 3 4 the candidates at positions 1 and 2 repeat an
    // index and are dropped; the one at position 3 is odd, so 2 3 4 becomes 3 2 4. Dropped
    // candidates still count for the parity.
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1, 2, 3, 3, 4, 5}, {0, 1, 2, 2, 1, 3, 3, 4, 5}},
        {{0, 1}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        const int count = (int)c.strip.size();
        EXPECT_EQ((int)c.triangles.size() / 3, CountTrianglesInStrip(c.strip.data(), count));

        dynamic_array<uint16_t> narrow;
        // The 7 must survive in front, since Destripify appends to a dynamic_array.
        narrow.push_back(7);
        Destripify(c.strip.data(), count, narrow);
        std::vector<uint32_t> expected(1, 7);
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(expected, ToIndexVector(narrow));

        dynamic_array<uint32_t> wide;
        Destripify(c.strip.data(), count, wide);
        EXPECT_EQ(c.triangles, ToIndexVector(wide));

        std::vector<uint32_t> wideStrip(c.strip.begin(), c.strip.end());
        // One slot more than needed, filled with 99, shows that the raw-buffer form writes nothing
        // after its last triangle.
        std::vector<uint32_t> out(c.triangles.size() + 1, 99);
        Destripify(wideStrip.data(), count, out.data(), (int)out.size());
        EXPECT_EQ(99u, out.back());
        out.pop_back();
        EXPECT_EQ(c.triangles, out);
    }
    // Five indices give three candidates, and two of them repeat the 2.
    const uint16_t twoTriangles[5] = {0, 1, 2, 2, 3};
    EXPECT_EQ(1, CountTrianglesInStrip(twoTriangles, 5));
}

TEST(MeshTopology, QuadsBecomeTwoTrianglesEach)
{
    // A quad a b c d becomes a b c and a c d. The ninth index starts a quad that is never
    // completed, so it adds nothing.
    const uint16_t quads[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    dynamic_array<uint32_t> triangles;
    triangles.push_back(10);
    triangles.push_back(11);
    triangles.push_back(12);
    QuadsToTriangles(quads, 9, triangles);
    EXPECT_EQ((std::vector<uint32_t>{10, 11, 12, 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), ToIndexVector(triangles));
}

TEST(MeshTopology, SubMeshConversionAppendsAndRecordsRanges)
{
    // Sub-mesh 0: a triangle; 1: a strip with two degenerate candidates; 2: one quad; 3: a two-index strip.
    const uint16_t buffer[] = {0, 1, 2, 0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    dynamic_array<uint16_t> indices;
    indices.assign(buffer, buffer + 15);
    dynamic_array<SubMesh> subMeshes;
    // One SubMesh is reused and copied in, so fields not set again carry over from the entry
    // before.
    SubMesh s;
    s.indexCount = 3;
    subMeshes.push_back(s);
    s.topology = kPrimitiveTriangleStrip;
    s.firstByte = 6;
    s.indexCount = 6;
    subMeshes.push_back(s);
    s.topology = kPrimitiveQuads;
    s.firstByte = 18;
    s.indexCount = 4;
    subMeshes.push_back(s);
    s.topology = kPrimitiveTriangleStrip;
    s.firstByte = 26;
    s.indexCount = 2;
    subMeshes.push_back(s);
    // A range past the buffer is left alone.
    s.firstByte = 200;
    s.indexCount = 4;
    subMeshes.push_back(s);

    ConvertSubMeshesToTriangles(subMeshes, indices);
    EXPECT_EQ(0u, subMeshes[0].trianglesIndexCount);
    // The 15 source indices fill 30 bytes, so the strip's triangles start at byte 30. Their six
    // indices take 12 bytes, which puts the quad's triangles at 42. The total is 15 + 6 + 6 = 27
    // indices.
    EXPECT_EQ(30u, subMeshes[1].trianglesFirstByte);
    EXPECT_EQ(6u, subMeshes[1].trianglesIndexCount);
    EXPECT_EQ(42u, subMeshes[2].trianglesFirstByte);
    EXPECT_EQ(6u, subMeshes[2].trianglesIndexCount);
    EXPECT_EQ(0u, subMeshes[3].trianglesIndexCount);
    EXPECT_EQ(0u, subMeshes[4].trianglesIndexCount);
    ASSERT_EQ(27u, indices.size());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 2, 4, 5, 6, 7, 5, 7, 8}),
              std::vector<uint32_t>(indices.begin() + 15, indices.end()));
}

namespace
{
/// Triangles as a sorted list of rotation-normalised triples (winding kept).
std::vector<std::vector<uint32_t> > TriangleSet(const std::vector<uint32_t>& list)
{
    std::vector<std::vector<uint32_t> > set;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
    {
        std::vector<uint32_t> t = {list[i], list[i + 1], list[i + 2]};
        // Rotating keeps the winding, where sorting would lose it: 2 1 3 becomes 1 3 2. At most
        // two turns are needed, as the minimum is one of the three.
        while (t[0] != std::min(t[0], std::min(t[1], t[2])))
            std::rotate(t.begin(), t.begin() + 1, t.end());
        set.push_back(t);
    }
    // Sorting removes the order of the triangles from the comparison, but duplicates stay, so a
    // repeated or lost triangle still shows.
    std::sort(set.begin(), set.end());
    return set;
}
}

TEST(MeshTopology, StripifyMakesOneStripOfTheSameTriangles)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> triangles;
        bool strips;
    };
    // A 3 x 3 grid of quads, two triangles each.
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
        {
            // Grid vertices lie four to a row. For x = 1, y = 2 the corners are a = 9, b = 10, c =
            // 13 and d = 14.
            const uint32_t a = y * 4 + x, b = a + 1, c = a + 4, d = a + 5;
            grid.insert(grid.end(), {a, c, d, a, d, b});
        }
    const Case cases[] = {
        {"empty", {}, false},
        {"two triangles", {0, 1, 2, 2, 1, 3}, true},
        {"grid", grid, true},
        {"separate triangles joined", {0, 1, 2, 5, 6, 7}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint32_t> strip(kMemTempAlloc);
        // Stripify replaces what the array held, unlike Destripify: a refused input leaves it
        // empty, and a leftover 42 would add a foreign triangle to the round trip.
        strip.push_back(42);
        ASSERT_EQ(c.strips, Stripify(c.triangles.data(), (int)c.triangles.size(), strip));
        if (!c.strips)
        {
            EXPECT_TRUE(strip.empty());
            continue;
        }
        dynamic_array<uint32_t> back;
        Destripify(strip.data(), (int)strip.size(), back);
        // Separate triangles are joined through degenerate ones, which Destripify drops again, so
        // the two sets match.
        EXPECT_EQ(TriangleSet(c.triangles), TriangleSet(ToIndexVector(back)));
    }
}
