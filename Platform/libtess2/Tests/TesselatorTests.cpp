#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/libtess2/TesselatorTestSeam.h"

namespace
{
/// A 32-byte record starting with x and y, as the sprite mesh generator stores points.
struct Record
{
    float x, y;
    float rest[6];
};

double TriangleArea(TESStesselator* tess)
{
    const TESSreal* v = tessGetVertices(tess);
    const TESSindex* e = tessGetElements(tess);
    double area = 0.0;
    for (int t = 0; t < tessGetElementCount(tess); ++t)
    {
        const TESSreal* a = v + e[t * 3] * 2;
        const TESSreal* b = v + e[t * 3 + 1] * 2;
        const TESSreal* c = v + e[t * 3 + 2] * 2;
        area += std::fabs(((double)b[0] - a[0]) * ((double)c[1] - a[1]) - ((double)c[0] - a[0]) * ((double)b[1] - a[1])) * 0.5;
    }
    return area;
}
}

TEST(Tesselator, SquareWithAHoleUnderTheNonZeroRule)
{
    const Record outer[4] = { { 0, 0, {} }, { 10, 0, {} }, { 10, 10, {} }, { 0, 10, {} } };
    // The hole runs the other way round, so its winding cancels the outer one.
    const Record hole[4] = { { 3, 3, {} }, { 3, 7, {} }, { 7, 7, {} }, { 7, 3, {} } };
    TESStesselator* tess = tessNewTess(nullptr);
    ASSERT_NE(nullptr, tess);
    tessAddContour(tess, 2, outer, sizeof(Record), 4);
    tessAddContour(tess, 2, hole, sizeof(Record), 4);
    ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    EXPECT_GE(tessGetElementCount(tess), 8);
    EXPECT_NEAR(84.0, TriangleArea(tess), 1e-4);
    for (int i = 0; i < tessGetElementCount(tess) * 3; ++i)
        ASSERT_LT(tessGetElements(tess)[i], tessGetVertexCount(tess));
    tessDeleteTess(tess);
}

TEST(Tesselator, CrossingContoursGetCombinedVertices)
{
    // Two overlapping squares: the union is covered once, new vertices at the crossings.
    const Record a[4] = { { 0, 0, {} }, { 4, 0, {} }, { 4, 4, {} }, { 0, 4, {} } };
    const Record b[4] = { { 2, 2, {} }, { 6, 2, {} }, { 6, 6, {} }, { 2, 6, {} } };
    TESStesselator* tess = tessNewTess(nullptr);
    tessAddContour(tess, 2, a, sizeof(Record), 4);
    tessAddContour(tess, 2, b, sizeof(Record), 4);
    ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    EXPECT_GT(tessGetVertexCount(tess), 8);
    EXPECT_NEAR(28.0, TriangleArea(tess), 1e-4);
    tessDeleteTess(tess);
}

TEST(Tesselator, UnsupportedRequestsAndTheFakeResult)
{
    TESStesselator* tess = tessNewTess(nullptr);
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 9, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 2, 2, nullptr));
    EXPECT_EQ(0, tessTesselate(tess, 4, TESS_POLYGONS, 3, 2, nullptr));
    EXPECT_EQ(1, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));

    const float vertices[] = { 0, 0, 1, 0, 0, 1 };
    const int elements[] = { 0, 1, 2 };
    tessSetFakeResultForTests(vertices, 3, elements, 1);
    EXPECT_EQ(1, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr));
    tessSetFakeResultForTests(nullptr, 0, nullptr, 0);
    EXPECT_EQ(1, tessGetElementCount(tess));
    EXPECT_EQ(3, tessGetVertexCount(tess));
    tessDeleteTess(tess);
    EXPECT_EQ(nullptr, tessNewTess(reinterpret_cast<TESSalloc*>(&tess)));
}

namespace
{
struct Point
{
    float x, y;
};

/// The polygons of the result (TESS_UNDEF padding left out), checked to be
/// convex, counter-clockwise and within polySize vertices.
std::vector<std::vector<int> > CheckedPolygons(TESStesselator* tess, int polySize)
{
    std::vector<std::vector<int> > polygons;
    const TESSreal* v = tessGetVertices(tess);
    const TESSindex* e = tessGetElements(tess);
    for (int p = 0; p < tessGetElementCount(tess); ++p)
    {
        std::vector<int> polygon;
        bool padded = false;
        for (int i = 0; i < polySize; ++i)
        {
            const TESSindex index = e[p * polySize + i];
            if (index == TESS_UNDEF)
            {
                padded = true;
                continue;
            }
            EXPECT_FALSE(padded) << "padding only at the end";
            EXPECT_LT(index, tessGetVertexCount(tess));
            polygon.push_back(index);
        }
        EXPECT_GE(polygon.size(), 3u);
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const TESSreal* a = v + polygon[i] * 2;
            const TESSreal* b = v + polygon[(i + 1) % polygon.size()] * 2;
            const TESSreal* c = v + polygon[(i + 2) % polygon.size()] * 2;
            EXPECT_GE(((double)b[0] - a[0]) * ((double)c[1] - a[1]) - ((double)b[1] - a[1]) * ((double)c[0] - a[0]), -1e-9)
                << "polygon " << p << " turns right at " << polygon[(i + 1) % polygon.size()];
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

double PolygonArea(TESStesselator* tess, const std::vector<std::vector<int> >& polygons)
{
    const TESSreal* v = tessGetVertices(tess);
    double area = 0.0;
    for (const std::vector<int>& polygon : polygons)
    {
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const TESSreal* a = v + polygon[i] * 2;
            const TESSreal* b = v + polygon[(i + 1) % polygon.size()] * 2;
            area += 0.5 * ((double)a[0] * b[1] - (double)b[0] * a[1]);
        }
    }
    return area;
}
}

TEST(Tesselator, OddWindingLeavesASameWayRoundHoleEmpty)
{
    // Both contours run the same way: non-zero fills the hole, odd does not.
    const Point outer[4] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    const Point hole[4] = { { 3, 3 }, { 7, 3 }, { 7, 7 }, { 3, 7 } };
    for (int rule : { TESS_WINDING_ODD, TESS_WINDING_NONZERO })
    {
        TESStesselator* tess = tessNewTess(nullptr);
        tessAddContour(tess, 2, outer, sizeof(Point), 4);
        tessAddContour(tess, 2, hole, sizeof(Point), 4);
        ASSERT_EQ(1, tessTesselate(tess, rule, TESS_POLYGONS, 8, 2, nullptr));
        const std::vector<std::vector<int> > polygons = CheckedPolygons(tess, 8);
        EXPECT_NEAR(rule == TESS_WINDING_ODD ? 84.0 : 100.0, PolygonArea(tess, polygons), 1e-4);
        tessDeleteTess(tess);
    }
}

TEST(Tesselator, TrianglesMergeIntoConvexPolygonsOfAtMostPolySize)
{
    // A square becomes one quadrilateral; a "U" several convex pieces.
    const Point square[4] = { { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 } }; // clockwise
    TESStesselator* tess = tessNewTess(nullptr);
    tessAddContour(tess, 2, square, sizeof(Point), 4);
    ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
    std::vector<std::vector<int> > polygons = CheckedPolygons(tess, 8);
    ASSERT_EQ(1u, polygons.size());
    EXPECT_EQ(4u, polygons[0].size());
    EXPECT_NEAR(4.0, PolygonArea(tess, polygons), 1e-5);
    tessDeleteTess(tess);

    const Point u[8] = { { 0, 0 }, { 6, 0 }, { 6, 5 }, { 4, 5 }, { 4, 2 }, { 2, 2 }, { 2, 5 }, { 0, 5 } };
    for (int polySize : { 3, 4, 6, 8 })
    {
        tess = tessNewTess(nullptr);
        tessAddContour(tess, 2, u, sizeof(Point), 8);
        ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, polySize, 2, nullptr));
        polygons = CheckedPolygons(tess, polySize);
        EXPECT_GE(polygons.size(), 3u) << polySize;
        if (polySize > 3)
        {
            EXPECT_LT(polygons.size(), 6u) << "triangles merged, " << polySize;
        }
        EXPECT_NEAR(24.0, std::fabs(PolygonArea(tess, polygons)), 1e-4);
        tessDeleteTess(tess);
    }
}

TEST(Tesselator, MergingStopsAtPolySize)
{
    // A regular 12-gon: one polygon would need 12 vertices.
    Point ring[12];
    for (int i = 0; i < 12; ++i)
        ring[i] = Point{ (float)std::cos(i * 0.5235987756), (float)std::sin(i * 0.5235987756) };
    TESStesselator* tess = tessNewTess(nullptr);
    tessAddContour(tess, 2, ring, sizeof(Point), 12);
    ASSERT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
    const std::vector<std::vector<int> > polygons = CheckedPolygons(tess, 8);
    EXPECT_GE(polygons.size(), 2u);
    EXPECT_LE(polygons.size(), 3u);
    EXPECT_NEAR(3.0, PolygonArea(tess, polygons), 1e-4);
    tessDeleteTess(tess);
}
