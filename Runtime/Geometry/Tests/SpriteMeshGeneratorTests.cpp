/*
 * Checks the route from an RGBA image to a triangle mesh: MakeShape turns alpha into signed
 * outlines, and Decompose turns the outlines into positions and 16-bit indices. Several tests
 * paint small images whose outlines can be worked out by hand, while others build paths or point
 * lists directly to reach simplify, ProcessVertices and clip. Where the exact triangulation
 * matters, a fake tessellator result is installed before Decompose and cleared straight after it.
 * Outlines carry '+' for filled regions and '-' for holes, and SignedArea confirms that the
 * direction of travel agrees with that sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/libtess2/TesselatorTestSeam.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/SpriteMeshGenerator.h"
#include "Runtime/Math/Color.h"

namespace
{
typedef SpriteMeshGenerator::vertex Vertex;

/// A w x h image, transparent except for the pixels set by the calls below.
struct AlphaImage
{
    int w, h;
    std::vector<ColorRGBA32> pixels;

    AlphaImage(int width, int height) : w(width), h(height), pixels((size_t)width * height, ColorRGBA32(0, 0, 0, 0)) {}

    // Both ends are inclusive, so Fill(5, 5, 14, 14, 255) sets 10 x 10 pixels. Coordinates must
    // lie inside the image, since they are not clipped here. Later calls overwrite earlier ones,
    // which is how a hole is cut out of a filled square.
    void Fill(int x0, int y0, int x1, int y1, uint8_t alpha)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                pixels[(size_t)y * w + x] = ColorRGBA32(255, 255, 255, alpha);
    }
};

// Shoelace sum over the closed outline. The result is positive when the outline goes from +x
// towards +y: (0,0), (2,0), (2,2), (0,2) gives +4, and the reverse order gives -4. An empty
// outline gives 0.
float SignedArea(const std::vector<Vertex>& v)
{
    // Summed in double because the cross products of far-off points are large and nearly cancel.
    double area = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const Vector2f& a = v[i].p;
        // The modulo pairs the last vertex with the first, so the outline needs no repeated end
        // point.
        const Vector2f& b = v[(i + 1) % v.size()].p;
        area += (double)a.x * b.y - (double)a.y * b.x;
    }
    return (float)(area * 0.5);
}

/// A 24 x 24 opaque square with a transparent 12 x 12 centre, in a 32 x 32
/// image; with island, a 4 x 4 opaque square in the middle of the hole.
AlphaImage Ring(bool island)
{
    AlphaImage image(32, 32);
    // The order matters: the outer square goes first, the hole erases its centre, and the island
    // is painted back into the hole. Pixels 4 to 27 make 24, 10 to 21 make 12 and 14 to 17 make 4.
    image.Fill(4, 4, 27, 27, 255);
    image.Fill(10, 10, 21, 21, 0);
    if (island)
        image.Fill(14, 14, 17, 17, 255);
    return image;
}

/// A regular outline of count vertices around (50, 50), given from outside.
SpriteMeshGenerator::path Polygon(int count, int sign)
{
    SpriteMeshGenerator::path p;
    for (int i = 0; i < count; ++i)
    {
        // The sign sets the direction of travel: '+' runs the angle upwards and gives a positive
        // SignedArea, while '-' runs it downwards as a hole's outline does.
        const float angle = 6.2831853f * (float)i / (float)count * (sign == '+' ? 1.0f : -1.0f);
        p.m_path.push_back(Vertex(Vector2f(50.0f + 30.0f * std::cos(angle), 50.0f + 30.0f * std::sin(angle))));
    }
    p.m_sign = sign;
    p.SetSizeUnOptimized(100, 100);
    // simplify restarts from m_opt, so it must hold the full outline before a test calls simplify.
    p.m_opt = p.m_path;
    return p;
}
}

// Calls contour directly, without the offsetting and simplification of MakeShape. A 10 x 10 pixel
// square has a perimeter of 40 unit steps, hence 40 vertices and an area of 100.
TEST(SpriteMeshGenerator, SquareTraceGivesEveryBoundaryLatticePoint)
{
    AlphaImage image(20, 20);
    image.Fill(5, 5, 14, 14, 255);
    std::vector<Vertex> vertices;
    int sign = 0;
    float area = 0.0f;
    SpriteMeshGenerator traced;
    // Tracing takes the region out of the working mask, so the two masks are separate objects that
    // start with the same content.
    traced.GetWorkingMask() = SpriteMeshGenerator::mask(image.pixels.data(), 20, 20, 0, 0);
    traced.GetReferenceMask() = SpriteMeshGenerator::mask(image.pixels.data(), 20, 20, 0, 0);
    ASSERT_TRUE(traced.contour(vertices, sign, area));
    EXPECT_EQ(40u, vertices.size());
    EXPECT_FLOAT_EQ(100.0f, area);
    EXPECT_GT(SignedArea(vertices), 0.0f);
    for (const Vertex& v : vertices)
    {
        // Vertices lie on pixel corners rather than pixel centres: pixel 14 ends at x = 15, so the
        // square's sides are at 5 and 15.
        EXPECT_TRUE(v.p.x == 5.0f || v.p.x == 15.0f || v.p.y == 5.0f || v.p.y == 15.0f);
        EXPECT_TRUE(v.p.x >= 5.0f && v.p.x <= 15.0f && v.p.y >= 5.0f && v.p.y <= 15.0f);
    }
    // The region is gone from the working mask.
    EXPECT_FALSE(traced.GetWorkingMask().m.any());
    EXPECT_EQ('+', sign);
    // With the working mask now empty, a second call finds no region; this is how a caller knows
    // that tracing is finished.
    EXPECT_FALSE(traced.contour(vertices, sign, area));
}

// The four corners are already the fewest vertices kept, so detail has nothing to remove, and the
// negative value that selects automatic detail gives the same outline.
TEST(SpriteMeshGenerator, SquareShapeIsItsFourOffsetCornersForAnyDetail)
{
    AlphaImage image(20, 20);
    image.Fill(5, 5, 14, 14, 255);
    for (float detail : { 0.0f, 0.5f, 1.0f, -1.0f })
    {
        SCOPED_TRACE(detail);
        SpriteMeshGenerator generator;
        generator.MakeShape(image.pixels.data(), 20, 20, detail, 0, true, 0, 1.0f, 1);
        ASSERT_EQ(1u, generator.GetPaths().size());
        const SpriteMeshGenerator::path& p = generator.GetPaths()[0];
        EXPECT_EQ('+', p.m_sign);
        // m_area keeps the traced 10 x 10 = 100, although the offset outline encloses 12 x 12 =
        // 144.
        EXPECT_FLOAT_EQ(100.0f, p.m_area);
        // The traced sides at 5 and 15 move outwards by 1, to 4 and 16. The comparison is by
        // position in the list, so the starting corner and the direction are fixed as well.
        const Vector2f expected[4] = { Vector2f(16, 4), Vector2f(16, 16), Vector2f(4, 16), Vector2f(4, 4) };
        ASSERT_EQ(4u, p.m_path.size());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(expected[i], p.m_path[i].p) << i;
    }
}

// Covers three images that yield no path: one fully transparent, one with a lone pixel and no
// dilation, and one whose alpha equals the tolerance, so a pixel must exceed the tolerance to
// count as opaque.
TEST(SpriteMeshGenerator, NothingToTraceLeavesOutputsAlone)
{
    AlphaImage empty(8, 8);
    AlphaImage single(8, 8);
    single.Fill(3, 3, 3, 3, 255);
    AlphaImage faint(8, 8);
    faint.Fill(0, 0, 7, 7, 10); // alpha 10 counts as transparent for tolerance 10

    const struct
    {
        const char* name;
        AlphaImage* image;
        unsigned char tolerance;
    } cases[] = { { "transparent", &empty, 0 }, { "single pixel", &single, 0 }, { "at tolerance", &faint, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteMeshGenerator generator;
        generator.MakeShape(c.image->pixels.data(), 8, 8, 0.5f, c.tolerance, true, 0, 1.0f, 1);
        EXPECT_TRUE(generator.GetPaths().empty());

        dynamic_array<Vector2f, 4> positions;
        // The outputs start with marker values, so that a Decompose that cleared or appended to
        // them would show up.
        positions.push_back(Vector2f(7, 7));
        dynamic_array<unsigned short, 2> indices;
        indices.push_back(3);
        generator.Decompose(&positions, &indices, false);
        ASSERT_EQ(1u, positions.size());
        EXPECT_EQ(Vector2f(7, 7), positions[0]);
        ASSERT_EQ(1u, indices.size());

        // FindBounds reports failure through its return value and must leave the rectangle as it
        // was, so callers have to test the result before using it.
        RectT<float> rect(1, 2, 3, 4);
        EXPECT_FALSE(generator.FindBounds(rect));
        EXPECT_EQ(RectT<float>(1, 2, 3, 4), rect);
    }
}

// The same lone pixel gives no path without dilation. It spans x = 3 to 4, and one step of growth
// makes that 2 to 5, which the bounds must at least contain.
TEST(SpriteMeshGenerator, DilationGrowsASinglePixelIntoAnOutline)
{
    AlphaImage single(8, 8);
    single.Fill(3, 3, 3, 3, 255);
    SpriteMeshGenerator generator;
    generator.MakeShape(single.pixels.data(), 8, 8, 0.0f, 0, true, 1, 1.0f, 1);
    ASSERT_EQ(1u, generator.GetPaths().size());
    EXPECT_EQ('+', generator.GetPaths()[0].m_sign);
    RectT<float> bounds;
    ASSERT_TRUE(generator.FindBounds(bounds));
    EXPECT_LE(bounds.x, 2.0f);
    EXPECT_GE(bounds.x + bounds.width, 5.0f);
}

// Each entry holds |dx| + |dy| to the nearest set pixel. Here that is pixel (2, 1), so the corner
// (0, 0) gets 2 + 1 = 3 and the pixel itself 0.
TEST(SpriteMeshGenerator, DistanceMapIsCityBlock)
{
    dynamic_bitset pixels(5 * 3);
    pixels.set(1 * 5 + 2); // (2, 1)
    std::vector<int> d;
    SpriteMeshGenerator::mask::mdist(pixels, 5, 3, d);
    const int expected[15] = { 3, 2, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 2, 3 };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(expected[i], d[i]) << i;

    // A mask with no set pixel has no distance to grow from, so dilate must return false and set
    // nothing even with a radius of 5.
    dynamic_bitset none(4);
    EXPECT_FALSE(SpriteMeshGenerator::mask::dilate(none, 2, 2, 5));
    EXPECT_FALSE(none.any());
}

// Paths come out as outer outline, hole, island, and the expected sign strings depend on that
// order.
TEST(SpriteMeshGenerator, RingGivesOuterOutlineHoleAndIsland)
{
    const struct
    {
        bool island;
        float detail;
        size_t paths;
        const char* signs;
    } cases[] = {
        { false, 0.5f, 2, "+-" },
        { true, 0.5f, 3, "+-+" },
        // Automatic detail drops the hole: 12 x 12 = 144 < 32 * 32 / 4.
        { false, -1.0f, 1, "+" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.signs);
        AlphaImage image = Ring(c.island);
        SpriteMeshGenerator generator;
        generator.MakeShape(image.pixels.data(), 32, 32, c.detail, 0, true, 0, 1.0f, 1);
        ASSERT_EQ(c.paths, generator.GetPaths().size());
        for (size_t i = 0; i < c.paths; ++i)
        {
            const SpriteMeshGenerator::path& p = generator.GetPaths()[i];
            EXPECT_EQ(c.signs[i], p.m_sign) << i;
            // The stored sign and the vertex order must agree: a hole runs the opposite way to a
            // filled region, so its area is negative and subtracts when the areas are summed.
            if (p.m_sign == '-')
            {
                EXPECT_LT(SignedArea(p.m_path), 0.0f);
            }
            else
            {
                EXPECT_GT(SignedArea(p.m_path), 0.0f);
            }
        }
    }

    // Without hole detection only the outer outline remains.
    AlphaImage image = Ring(false);
    SpriteMeshGenerator generator;
    generator.MakeShape(image.pixels.data(), 32, 32, 0.5f, 0, false, 0, 1.0f, 1);
    ASSERT_EQ(1u, generator.GetPaths().size());
}

// Uses the real tessellator and checks the mesh by its properties rather than by exact triangles:
// valid indices, no duplicate positions, an empty hole and a matching total area.
TEST(SpriteMeshGenerator, DecomposeCoversTheRingAndIslandButNotTheHole)
{
    AlphaImage image = Ring(true);
    SpriteMeshGenerator generator;
    generator.MakeShape(image.pixels.data(), 32, 32, 0.5f, 0, true, 0, 1.0f, 1);
    ASSERT_EQ(3u, generator.GetPaths().size());

    double pathArea = 0.0;
    for (const SpriteMeshGenerator::path& p : generator.GetPaths())
    {
        // ProcessVertices edits its argument in place, so a copy keeps the generator's own paths
        // unchanged for the Decompose calls below.
        std::vector<Vertex> copy = p.m_path;
        ProcessVertices(copy);
        // Signed areas add up to the covered area because the hole counts as negative. For the
        // painted pixels, before offsetting and simplifying, that would be 576 - 144 + 16 = 448.
        pathArea += SignedArea(copy);
    }

    for (bool snap : { false, true })
    {
        SCOPED_TRACE(snap);
        dynamic_array<Vector2f, 4> positions;
        dynamic_array<unsigned short, 2> indices;
        generator.Decompose(&positions, &indices, snap);
        ASSERT_FALSE(indices.empty());
        ASSERT_EQ(0u, indices.size() % 3);
        // An assertion rather than an expectation, because the loops below use these indices to
        // read positions.
        for (unsigned short index : indices)
            ASSERT_LT(index, positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            // Two positions this close on both axes should have been merged into one. This also
            // holds with snapping, where rounding can bring separate corners together.
            for (size_t j = i + 1; j < positions.size(); ++j)
                EXPECT_FALSE(std::fabs(positions[i].x - positions[j].x) <= 1e-5f &&
                             std::fabs(positions[i].y - positions[j].y) <= 1e-5f);
            if (snap)
            {
                EXPECT_TRUE(positions[i].x == std::floor(positions[i].x) && positions[i].y == std::floor(positions[i].y));
            }
        }

        // Hole and island as the simplified outlines give them.
        const SpriteMeshGenerator::path& hole = generator.GetPaths()[1];
        const SpriteMeshGenerator::path& island = generator.GetPaths()[2];
        double triangleArea = 0.0;
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const Vector2f& a = positions[indices[t]];
            const Vector2f& b = positions[indices[t + 1]];
            const Vector2f& c = positions[indices[t + 2]];
            // Half the absolute cross product, so the winding of a triangle does not affect the
            // total.
            triangleArea += std::fabs(((double)b.x - a.x) * ((double)c.y - a.y) - ((double)c.x - a.x) * ((double)b.y - a.y)) * 0.5;
            const Vector2f centroid = (a + b + c) / 3.0f;
            // The test uses bounding boxes of the outlines. The island lies within the hole's box,
            // so a centroid inside the hole's box is accepted when it is also inside the island's.
            const bool inHole = centroid.x > hole.m_minX && centroid.x < hole.m_maxX && centroid.y > hole.m_minY &&
                                centroid.y < hole.m_maxY;
            const bool inIsland = centroid.x > island.m_minX && centroid.x < island.m_maxX &&
                                  centroid.y > island.m_minY && centroid.y < island.m_maxY;
            EXPECT_TRUE(!inHole || inIsland) << centroid.x << ", " << centroid.y;
        }
        // Snapping moves corners to whole coordinates and so changes the area; the totals are
        // compared only for the unsnapped mesh, to within 0.1 %.
        if (!snap)
        {
            EXPECT_NEAR(pathArea, triangleArea, std::fabs(pathArea) * 1e-3);
        }
    }
}

// Fixes the limit as inclusive: a difference equal to the epsilon still shares a position.
TEST(SpriteMeshGenerator, DecomposeSharesCornersWithinEpsilon)
{
    AlphaImage image(20, 20);
    image.Fill(5, 5, 14, 14, 255);
    SpriteMeshGenerator generator;
    generator.MakeShape(image.pixels.data(), 20, 20, 0.0f, 0, true, 0, 1.0f, 1);

    // Corners 0 and 1 differ by exactly the epsilon on both axes and share an
    // index; corner 3 is farther from both along x and does not.
    const float vertices[] = { 0.0f, 0.0f, 1e-5f, 1e-5f, 5.0f, 5.0f, 3e-5f, 0.0f };
    // Traced in order: vertex 0 becomes position 0, vertex 2 position 1, vertex 1 reuses 0, vertex
    // 3 becomes position 2, and vertices 2 and 0 reuse 1 and 0. That gives 0, 1, 0, 2, 1, 0.
    const int elements[] = { 0, 2, 1, 3, 2, 0 };
    tessSetFakeResultForTests(vertices, 4, elements, 2);
    dynamic_array<Vector2f, 4> positions;
    dynamic_array<unsigned short, 2> indices;
    generator.Decompose(&positions, &indices, false);
    // Cleared before the first assertion, because a failed ASSERT returns from the test at once
    // and would leave the fake result installed.
    tessSetFakeResultForTests(nullptr, 0, nullptr, 0);

    ASSERT_EQ(6u, indices.size());
    const unsigned short expected[] = { 0, 1, 0, 2, 1, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], indices[i]) << i;
    ASSERT_EQ(3u, positions.size());
    // The shared position keeps the coordinates of the corner that came first, not an average of
    // the two.
    EXPECT_EQ(Vector2f(0.0f, 0.0f), positions[0]);
}

namespace
{
/// A generator with one square outline, ready for Decompose (the fake
/// tessellator then decides what the triangulation holds).
void MakeSquare(SpriteMeshGenerator& generator)
{
    AlphaImage image(20, 20);
    image.Fill(5, 5, 14, 14, 255);
    // The outline must exist even though the fake replaces its triangles: with no paths, Decompose
    // returns without touching its outputs.
    generator.MakeShape(image.pixels.data(), 20, 20, 0.0f, 0, true, 0, 1.0f, 1);
}

// At namespace scope because the log callback is a plain function and cannot capture a local.
// Clear it before each run whose messages are counted.
std::vector<std::string> s_Warnings;
void RecordWarning(const std::string& text, int, const char*, int, int, int, int, CppLogCallback)
{
    s_Warnings.push_back(text);
}
}

TEST(SpriteMeshGenerator, DecomposeSharingMatchesTheFirstPositionWithinEpsilon)
{
    // Corners on a lattice finer than the sharing distance, on both sides of 0
    // and far out: each must take the first earlier position within 1e-5 on
    // both axes, as a scan from the first position finds it.
    std::vector<float> vertices;
    const float origins[][2] = {{0.0f, 0.0f}, {-3e-5f, 2e-5f}, {4096.0f, -2048.0f}, {1e7f, 1e7f}};
    for (const auto& origin : origins)
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
            {
                // 7 and 5 share no factor with 9, so the products modulo 9 visit all nine offsets
                // in a shuffled order, from -2e-5 to 2e-5 in steps of 0.5e-5. At 4096 and 1e7 a
                // float is too coarse for such steps, so those 81 corners fall on one position.
                vertices.push_back(origin[0] + (float)((i * 7) % 9 - 4) * 0.5e-5f);
                vertices.push_back(origin[1] + (float)((j * 5) % 9 - 4) * 0.5e-5f);
            }
    const int count = (int)vertices.size() / 2;
    std::vector<int> elements;
    for (int t = 0; t + 2 < count; t += 3)
        elements.insert(elements.end(), {t, t + 1, t + 2});
    const int corners = (int)elements.size();

    std::vector<Vector2f> expectedPositions;
    std::vector<unsigned short> expectedIndices;
    for (int e = 0; e < corners; ++e)
    {
        const Vector2f p(vertices[(size_t)elements[(size_t)e] * 2], vertices[(size_t)elements[(size_t)e] * 2 + 1]);
        size_t found = expectedPositions.size();
        // This plain scan is the reference. It compares with stored positions and stops at the
        // first match, not the nearest. Corners at x = 0, 0.8e-5 and 1.6e-5 with equal y give two
        // positions: the second joins 0, but the third is too far from 0 and starts a new one.
        for (size_t i = 0; i < expectedPositions.size(); ++i)
            if (std::fabs(expectedPositions[i].x - p.x) <= Vector2f::epsilon &&
                std::fabs(expectedPositions[i].y - p.y) <= Vector2f::epsilon)
            {
                found = i;
                break;
            }
        if (found == expectedPositions.size())
            expectedPositions.push_back(p);
        expectedIndices.push_back((unsigned short)found);
    }
    // Guards the test data: there must be more positions than the four origins, yet fewer than the
    // corners, so that both merging and keeping apart are exercised.
    ASSERT_GT(expectedPositions.size(), 4u);
    ASSERT_LT(expectedPositions.size(), (size_t)count) << "some corners share";

    SpriteMeshGenerator generator;
    MakeSquare(generator);
    tessSetFakeResultForTests(vertices.data(), count, elements.data(), corners / 3);
    dynamic_array<Vector2f, 4> positions;
    dynamic_array<unsigned short, 2> indices;
    generator.Decompose(&positions, &indices, false);
    tessSetFakeResultForTests(nullptr, 0, nullptr, 0);
    ASSERT_EQ(expectedIndices.size(), indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(expectedIndices[i], indices[i]) << i;
    ASSERT_EQ(expectedPositions.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(expectedPositions[i], positions[i]) << i;
}

TEST(SpriteMeshGenerator, DecomposeRefusesMorePositionsThanSixteenBitIndicesReach)
{
    // 21,846 triangles: 65,538 corners. With the last two corners at earlier
    // positions there are 65,536 positions (indices up to 65535); with all
    // distinct, 65,538, which 16-bit indices cannot address.
    const int kCorners = 21846 * 3;
    std::vector<float> vertices;
    for (int i = 0; i < kCorners; ++i)
    {
        // Points on a whole-number grid, 256 to a row, are all distinct and far wider apart than
        // the epsilon, so no corners merge by accident.
        vertices.push_back((float)(i % 256));
        vertices.push_back((float)(i / 256));
    }
    for (const bool fits : {true, false})
    {
        std::vector<int> elements;
        // In the fitting case, corners 65536 and 65537 refer back to vertices 0 and 1, which
        // leaves exactly 65,536 distinct positions.
        for (int i = 0; i < kCorners; ++i)
            elements.push_back(fits && i >= 65536 ? i - 65536 : i);
        SpriteMeshGenerator generator;
        MakeSquare(generator);
        tessSetFakeResultForTests(vertices.data(), kCorners, elements.data(), kCorners / 3);
        dynamic_array<Vector2f, 4> positions;
        dynamic_array<unsigned short, 2> indices;
        // Old content must not survive either way: a mesh that fits replaces it, and a refused one
        // leaves both arrays empty, unlike the case with no paths.
        positions.push_back(Vector2f(1.0f, 2.0f));
        indices.push_back(7);
        s_Warnings.clear();
        RegisterLogToConsole(&RecordWarning);
        generator.Decompose(&positions, &indices, false);
        // Unregistered before the checks, so that an assertion that returns early cannot leave the
        // callback registered.
        UnregisterLogToConsole(&RecordWarning);
        tessSetFakeResultForTests(nullptr, 0, nullptr, 0);
        if (fits)
        {
            ASSERT_EQ((size_t)kCorners, indices.size());
            EXPECT_EQ(65536u, positions.size());
            EXPECT_EQ(65535, indices[65535]);
            EXPECT_EQ(1, indices[(size_t)kCorners - 1]);
            EXPECT_TRUE(s_Warnings.empty());
        }
        else
        {
            EXPECT_TRUE(positions.empty()) << "no mesh rather than wrapped indices";
            EXPECT_TRUE(indices.empty());
            ASSERT_EQ(1u, s_Warnings.size());
            EXPECT_NE(std::string::npos, s_Warnings[0].find("65536"));
        }
    }
}

// With 1 as the second argument, a hole loses one vertex even at detail 0: 8 becomes 7. Detail 1
// goes down to four and no further, so starting from 5 both settings end at 4.
TEST(SpriteMeshGenerator, CostReductionOnAHoleRemovesOneVertexOrStopsAtFour)
{
    for (int count : { 5, 8 })
    {
        SCOPED_TRACE(count);
        SpriteMeshGenerator::path hole = Polygon(count, '-');
        hole.simplify(0.0f, 1);
        EXPECT_EQ(count - 1, hole.size());
        hole.simplify(1.0f, 1);
        EXPECT_EQ(4, hole.size());
        // A new simplification restarts from the optimized vertices.
        hole.simplify(0.0f, 1);
        EXPECT_EQ(count - 1, hole.size());
    }
}

// With 0 as the second argument, detail 0 keeps all 40 vertices, 0.5 leaves half and 1 stops at
// four. Going from 4 back to 40 shows that the earlier reduction is not carried over.
TEST(SpriteMeshGenerator, FarthestPointReductionKeepsTheTarget)
{
    SpriteMeshGenerator::path outline = Polygon(40, '+');
    outline.simplify(0.5f, 0);
    EXPECT_EQ(20, outline.size());
    outline.simplify(1.0f, 0);
    EXPECT_EQ(4, outline.size());
    outline.simplify(0.0f, 0);
    EXPECT_EQ(40, outline.size());
}

TEST(SpriteMeshGenerator, EvaluateLODAgainstTriangleCount)
{
    AlphaImage image(20, 20);
    image.Fill(5, 5, 14, 14, 255);
    SpriteMeshGenerator generator;
    generator.MakeShape(image.pixels.data(), 20, 20, 0.0f, 0, true, 0, 1.0f, 1);
    // One outer outline of 4 vertices: 2 triangles.
    EXPECT_FLOAT_EQ(0.0f, generator.evaluateLOD(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(1.0f, generator.evaluateLOD(0.0f, 5.0f));
    EXPECT_FLOAT_EQ(0.5f, generator.evaluateLOD(1.0f, 1.0f));
}

TEST(SpriteMeshGenerator, ProcessVerticesDropsNearCollinearPoints)
{
    // (1, 0) lies on the bottom side and (0, 1) on the side that closes the outline, so the second
    // can be dropped only if the neighbours wrap round from the last vertex to the first.
    std::vector<Vertex> v = { Vertex(Vector2f(0, 0)), Vertex(Vector2f(1, 0)), Vertex(Vector2f(2, 0)),
                              Vertex(Vector2f(2, 2)), Vertex(Vector2f(0, 2)), Vertex(Vector2f(0, 1)) };
    ProcessVertices(v);
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ(Vector2f(0, 0), v[0].p);
    EXPECT_EQ(Vector2f(2, 0), v[1].p);
    EXPECT_EQ(Vector2f(2, 2), v[2].p);
    EXPECT_EQ(Vector2f(0, 2), v[3].p);
}

TEST(SpriteMeshGenerator, ClipRectangleOfAnEmptyPath)
{
    SpriteMeshGenerator::path p;
    // With no vertices the box stays inverted: the minimum is the image size and the maximum is
    // barely above 0. Clipping such a path must cope with having no vertices and leave it empty.
    p.SetSizeUnOptimized(7, 9);
    EXPECT_EQ(7.0f, p.m_minX);
    EXPECT_EQ(9.0f, p.m_minY);
    EXPECT_EQ(1.1754944e-38f, p.m_maxX);
    EXPECT_EQ(1.1754944e-38f, p.m_maxY);
    p.clip();
    EXPECT_EQ(0, p.size());
}
