#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/UVDistributionMetric.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
class UVDistributionMetricTest : public GameObjectTest
{
protected:
    // One separate triangle per entry: three positions and three UVs.
    struct MetricTriangle
    {
        Vector3f p[3];
        Vector2f uv[3];
    };

    Mesh* NewMetricMesh(const std::vector<MetricTriangle>& triangles)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        std::vector<Vector3f> positions;
        std::vector<Vector2f> uvs;
        std::vector<uint32_t> indices;
        for (const MetricTriangle& t : triangles)
            for (int c = 0; c < 3; ++c)
            {
                indices.push_back((uint32_t)positions.size());
                positions.push_back(t.p[c]);
                uvs.push_back(t.uv[c]);
            }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetUv(0, uvs.data(), uvs.size());
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        return mesh;
    }

    // A square of side 2 on the unit UV square: two triangles of ratio 4.
    static std::vector<MetricTriangle> Square()
    {
        return {{{Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0)}, {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1)}},
                {{Vector3f(0, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0)}, {Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 1)}}};
    }

    // A right triangle of world area 2 whose UV area is uvArea.
    static MetricTriangle RightTriangle(float x, float uvArea)
    {
        const float side = std::sqrt(2.0f * uvArea);
        return {{Vector3f(x, 0, 0), Vector3f(x + 2, 0, 0), Vector3f(x, 2, 0)},
                {Vector2f(0, 0), Vector2f(side, 0), Vector2f(0, side)}};
    }
};

TEST_F(UVDistributionMetricTest, APlanarSquareGivesItsAreaRatioAndScalesWithTheMatrix)
{
    Mesh* mesh = NewMetricMesh(Square());
    EXPECT_FLOAT_EQ(4.0f, ApproximateUVDistribution(*mesh, 0));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    EXPECT_FLOAT_EQ(16.0f, ApproximateUVDistribution(&scale, *mesh, Vector2f(1, 1), 1e-9f, 0));
    // Halving the UVs quarters the UV area.
    EXPECT_FLOAT_EQ(16.0f, ApproximateUVDistribution(nullptr, *mesh, Vector2f(0.5f, 0.5f), 1e-9f, 0));
}

TEST_F(UVDistributionMetricTest, NeedlesAndEmptyMeshesFallBackToTheMatrixMetric)
{
    const MetricTriangle needle = {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0.5f, 0.02f, 0)},
                                   {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)}};
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 1));
    for (Mesh* mesh : {NewMetricMesh({needle, needle}), NewMetricMesh({})})
    {
        EXPECT_EQ(1.0f, ApproximateUVDistribution(*mesh, 0));
        EXPECT_FLOAT_EQ(36.0f, ApproximateUVDistribution(&scale, *mesh, Vector2f(1, 1), 1e-9f, 0));
    }
    EXPECT_FLOAT_EQ(36.0f, GetDefaultMetric(scale));
}

TEST_F(UVDistributionMetricTest, TheLastTenthOfTheTrianglesIsNeverExamined)
{
    // Ratio-4 triangles and one of ratio 40 last in index order: among ten
    // triangles the examined nine leave it out; among nine it counts, giving
    // the mean 8 plus the deviation 32 of the single ratio above it.
    std::vector<MetricTriangle> ten;
    for (int i = 0; i < 9; ++i)
        ten.push_back(RightTriangle(3.0f * i, 0.5f));
    ten.push_back(RightTriangle(30.0f, 0.05f));
    EXPECT_NEAR(4.0f, ApproximateUVDistribution(*NewMetricMesh(ten), 0), 1e-4f);
    std::vector<MetricTriangle> nine(ten.begin() + 1, ten.end());
    EXPECT_NEAR(40.0f, ApproximateUVDistribution(*NewMetricMesh(nine), 0), 1e-3f);
}

TEST_F(UVDistributionMetricTest, SmallTrianglesAndTinyUVAreasAreLeftOut)
{
    // Areas 0.02, 0.5 and four of 2: mean 1.42, lower deviation 1.18, so the
    // smallest usable area is 0.235. The 0.5 triangle (ratio 4) counts, the
    // 0.02 one (ratio 40000) does not.
    std::vector<MetricTriangle> mixed;
    for (int i = 0; i < 4; ++i)
        mixed.push_back(RightTriangle(3.0f * i, 0.5f));
    mixed.push_back({{Vector3f(0, 5, 0), Vector3f(1, 5, 0), Vector3f(0, 6, 0)},
                     {Vector2f(0, 0), Vector2f(0.5f, 0), Vector2f(0, 0.5f)}});
    mixed.push_back({{Vector3f(0, 9, 0), Vector3f(0.2f, 9, 0), Vector3f(0, 9.2f, 0)},
                     {Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(0, 0.001f)}});
    EXPECT_NEAR(4.0f, ApproximateUVDistribution(*NewMetricMesh(mixed), 0), 1e-4f);
    // A smallest UV area above every triangle's leaves nothing.
    EXPECT_EQ(1.0f, ApproximateUVDistribution(nullptr, *NewMetricMesh(mixed), Vector2f(1, 1), 10.0f, 0));
}

TEST(EvalTriUVUsingEdgeLen, TakesTheLargestSquaredRatioOfUsableEdges)
{
    const Vector3f p0(0, 0, 0), p1(3, 0, 0), p2(0, 1, 0);
    EXPECT_FLOAT_EQ(9.0f, EvalTriUVUsingEdgeLen(p0, p1, p2, Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), 0, 0));
    // The UV edge (0, 1) collapsed: only the other two count, (1 / 1)^2 and
    // (sqrt(10) / 1)^2.
    EXPECT_FLOAT_EQ(10.0f, EvalTriUVUsingEdgeLen(p0, p1, p2, Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 1), 0, 0));
    EXPECT_EQ(0.0f, EvalTriUVUsingEdgeLen(p0, p1, p2, Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0.0005f), 0, 0));
    EXPECT_EQ(0.0f, EvalTriUVUsingEdgeLen(p0, p0, p0, Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), 0, 0));
}
}
