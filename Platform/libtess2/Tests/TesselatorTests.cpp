#include <gtest/gtest.h>

#include <cmath>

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
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 4, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));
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
