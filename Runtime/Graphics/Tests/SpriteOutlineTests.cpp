/*
 * Checks how sprite outlines and meshes are made from texture pixels, from given polygons and from
 * existing triangles. Most tests trace a synthetic disc texture with GenerateSpriteOutline and
 * compare the result with the mesh generator called directly, or with shapes whose numbers can be
 * worked out by hand. Outputs are often filled with marker values first, so that a call which must
 * leave them alone can be told from one that writes them. The last test covers the plain shape
 * helpers and needs no graphics fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Geometry/SpriteMeshGenerator.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Graphics/Tests/GraphicsTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
class SpriteOutlineGenerationTest : public GraphicsObjectTest
{
protected:
    /// An RGBA texture, transparent but for an opaque disc.
    Texture2D* NewDiscTexture(int size, float radius)
    {
        Texture2D* texture = NewFilledTexture(size, size, kTexFormatRGBA32);
        ImageReference pixels;
        EXPECT_TRUE(texture->GetWriteImageReference(&pixels, 0, 0));
        const float c = size * 0.5f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // Distances are taken from pixel centres, which keeps the disc symmetric: at size
                // 32 the centre is 16, and pixels 15 and 16 lie at -0.5 and +0.5 from it.
                const float dx = x + 0.5f - c, dy = y + 0.5f - c;
                if (dx * dx + dy * dy <= radius * radius)
                    reinterpret_cast<ColorRGBA32*>(pixels.GetRowPtr(y))[x] = ColorRGBA32(255, 255, 255, 255);
            }
        return texture;
    }

    /// The generator's own outline of the whole texture, moved by -pivot.
    static SpriteOutlinePaths GeneratorOutline(Texture2D& texture, float tolerance, unsigned extrusion,
                                               const Vector2f& pivot)
    {
        // The result stays in texture pixels. It can be compared directly with a sprite of 1 pixel
        // per unit; for other densities the caller scales it.
        const int w = texture.GetDataWidth(), h = texture.GetDataHeight();
        std::vector<ColorRGBA32> pixels((size_t)w * h);
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), (int)pixels.size()));
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), w, h, tolerance, 0, true, extrusion, 1.0f, 1);
        SpriteOutlinePaths paths;
        for (int i = 0; i < (int)generator.GetPaths().size(); ++i)
        {
            paths.push_back(dynamic_array<Vector2f, 4>(kMemDynamicArray));
            for (const SpriteMeshGenerator::vertex& v : generator.GetOptimizedPath(i).m_path)
                paths.back().push_back(v.p - pivot);
        }
        return paths;
    }

    // Nested standard containers compare element by element and can be printed by the test library
    // when they differ. The comparison is exact, with no tolerance.
    static std::vector<std::vector<std::pair<float, float> > > Plain(const SpriteOutlinePaths& paths)
    {
        std::vector<std::vector<std::pair<float, float> > > plain;
        for (const auto& path : paths)
        {
            plain.emplace_back();
            for (const Vector2f& p : path)
                plain.back().emplace_back(p.x, p.y);
        }
        return plain;
    }
};
}

TEST_F(SpriteOutlineGenerationTest, DetailAndExtrusionReachTheGeneratorAsToleranceAndDilation)
{
    Texture2D* texture = NewDiscTexture(32, 11.0f);
    struct Case
    {
        float detail;
        unsigned extrude;
        float tolerance;
        unsigned extrusion;
    };
    // Tolerance is 1 - detail, held at 0 from below: 0.25 gives 0.75, and 1.5 gives 0 instead of
    // -0.5. A negative detail goes through unchanged, so -0.3 stays -0.3. Extrusion is held to
    // 1..32: 0 becomes 1 and 40 becomes 32.
    const Case cases[] = {
        {0.25f, 0, 0.75f, 1}, {1.0f, 0, 0.0f, 1}, {1.5f, 0, 0.0f, 1}, {0.0f, 2, 1.0f, 2},
        {-1.0f, 0, -1.0f, 1}, {-0.3f, 40, -0.3f, 32}, {0.5f, 32, 0.5f, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "detail " << c.detail << ", extrude " << c.extrude);
        SpriteOutlinePaths outline;
        GenerateSpriteOutline(PPtr<Texture2D>(texture), 1.0f, Rectf(0, 0, 32, 32), Vector2f(0, 0), c.detail, 0, true,
                              c.extrude, 1, false, &outline, nullptr, nullptr, nullptr, nullptr);
        ASSERT_FALSE(outline.empty());
        EXPECT_EQ(Plain(GeneratorOutline(*texture, c.tolerance, c.extrusion, Vector2f(16, 16))), Plain(outline));
    }
}

TEST_F(SpriteOutlineGenerationTest, PixelRectangleIsWidenedToWholePixelsAndClamped)
{
    Texture2D* texture = NewFilledTexture(16, 16, kTexFormatRGBA32);
    Vector4f uv;
    // A marker no real result has, so the check below proves that the bounds were written.
    Rectf bounds(-1, -1, -1, -1);
    // At 2 pixels per unit the transform holds scale and pivot for x, then for y. The far edge 0.5
    // + 10 = 10.5 is widened to 11, and the near edge 0.5 to 0.
    GenerateSpriteOutline(PPtr<Texture2D>(texture), 2.0f, Rectf(0.5f, 0.5f, 10, 10), Vector2f(0, 0), -1.0f, 0, true,
                          0, 1, false, nullptr, nullptr, nullptr, &bounds, &uv);
    // 0..11 by 0..11, the pivot at (5, 5) of it: 0.5 + 5 in texture pixels.
    EXPECT_EQ(Vector4f(2, 5.5f, 2, 5.5f), uv);
    EXPECT_EQ(Rectf(0, 0, 11, 11), bounds) << "no paths in a transparent image: the whole rectangle";

    struct Case
    {
        Rectf rect;
        bool produced;
        Rectf bounds;
    };
    // One pixel past the right or top edge is tolerated and clamped, two are refused, and so is
    // anything left of or below the texture. In the first case x runs from 1 to 17, clamped to 16,
    // which leaves a width of 15.
    const Case cases[] = {
        {Rectf(1, 0, 16, 16), true, Rectf(0, 0, 15, 16)},   // right edge at W + 1: clamped to W
        {Rectf(0, 1, 16, 16), true, Rectf(0, 0, 16, 15)},   // top edge at H + 1
        {Rectf(2, 0, 16, 16), false, Rectf()},              // W + 2
        {Rectf(-0.5f, 0, 4, 4), false, Rectf()},            // left of the texture
        {Rectf(0, -2, 4, 4), false, Rectf()},               // below it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.x << ", " << c.rect.y);
        Vector4f transform(7, 7, 7, 7);
        Rectf out(-1, -1, -1, -1);
        LogCapture log;
        GenerateSpriteOutline(PPtr<Texture2D>(texture), 1.0f, c.rect, Vector2f(0, 0), -1.0f, 0, true, 0, 1, false,
                              nullptr, nullptr, nullptr, &out, &transform);
        EXPECT_TRUE(log.Messages().empty());
        // A changed transform is the sign that the rectangle was accepted. A refused one leaves
        // both outputs at their markers and logs nothing.
        EXPECT_EQ(c.produced, transform != Vector4f(7, 7, 7, 7));
        EXPECT_EQ(c.produced ? c.bounds : Rectf(-1, -1, -1, -1), out);
    }

    int minX, minY, maxX, maxY;
    // True reports a rectangle that does not fit the texture; the bounds are filled in either way.
    // The minimum is rounded down but not clamped, so -0.5 gives -1, while the maximum is rounded
    // up and clamped: 3.5 gives 4, and 20 gives 16.
    EXPECT_TRUE(GetSpriteMeshRectPixelBounds(16, 16, Rectf(-0.5f, 0, 4, 4), minX, minY, maxX, maxY));
    EXPECT_EQ(-1, minX);
    EXPECT_EQ(0, minY);
    EXPECT_EQ(4, maxX);
    EXPECT_TRUE(GetSpriteMeshRectPixelBounds(16, 16, Rectf(10, 10, 10, 10), minX, minY, maxX, maxY));
    EXPECT_EQ(16, maxX) << "clamped even when it does not fit";
    EXPECT_FALSE(GetSpriteMeshRectPixelBounds(16, 16, Rectf(0.5f, 0.5f, 10, 10), minX, minY, maxX, maxY));
    EXPECT_EQ(11, maxX);
}

TEST_F(SpriteOutlineGenerationTest, UnreadablePixelsStillGiveTheTransformAndLogOnce)
{
    Texture2D* texture = NewDiscTexture(32, 11.0f);
    texture->Apply(false, true);
    // The arrays start with contents of their own, so the size checks show that a failed read
    // neither clears nor fills them.
    SpriteOutlinePaths outline(3);
    dynamic_array<SpriteVertex> vertices(kMemDynamicArray);
    dynamic_array<uint16_t> indices(kMemDynamicArray);
    vertices.push_back(SpriteVertex{Vector3f(1, 1, 0), Vector2f()});
    Vector4f uv;
    Rectf bounds(-1, -1, -1, -1);
    LogCapture log;
    GenerateSpriteOutline(PPtr<Texture2D>(texture), 4.0f, Rectf(0, 0, 32, 32), Vector2f(0, 0), -1.0f, 0, true, 0, 1,
                          false, &outline, &vertices, &indices, &bounds, &uv);
    EXPECT_EQ(1, log.Count("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                           "make the texture readable?"));
    // The transform needs the rectangle and the scale but no pixels: 4 pixels per unit, pivot at
    // 16 on both axes.
    EXPECT_EQ(Vector4f(4, 16, 4, 16), uv);
    EXPECT_EQ(3u, outline.size());
    EXPECT_EQ(1u, vertices.size());
    EXPECT_EQ(Rectf(-1, -1, -1, -1), bounds);

    // No texture at all: nothing, not even the transform, and no message.
    LogCapture quiet;
    Vector4f untouched(9, 9, 9, 9);
    GenerateSpriteOutline(PPtr<Texture2D>(), 4.0f, Rectf(0, 0, 32, 32), Vector2f(0, 0), -1.0f, 0, true, 0, 1, false,
                          &outline, &vertices, &indices, &bounds, &untouched);
    EXPECT_EQ(Vector4f(9, 9, 9, 9), untouched);
    EXPECT_TRUE(quiet.Messages().empty());
}

TEST_F(SpriteOutlineGenerationTest, TracedMeshIsInSpriteUnitsAroundThePivotWithReversedWinding)
{
    Texture2D* texture = NewDiscTexture(32, 11.0f);
    dynamic_array<SpriteVertex> vertices(kMemDynamicArray);
    dynamic_array<uint16_t> indices(kMemDynamicArray);
    GenerateSpriteOutline(PPtr<Texture2D>(texture), 2.0f, Rectf(0, 0, 32, 32), Vector2f(0, 0), -1.0f, 0, true, 0, 1,
                          false, nullptr, &vertices, &indices, nullptr, nullptr);
    ASSERT_GE(indices.size(), 3u);
    ASSERT_EQ(0u, indices.size() % 3);
    double area = 0;
    int clockwise = 0, counterClockwise = 0;
    for (size_t i = 0; i < indices.size(); i += 3)
    {
        const Vector3f& a = vertices[indices[i]].pos;
        const Vector3f& b = vertices[indices[i + 1]].pos;
        const Vector3f& c = vertices[indices[i + 2]].pos;
        // Twice the signed area of the triangle from the cross product of two edges: negative is
        // clockwise, positive counter-clockwise. Summed with its sign, it gives the mesh's area
        // only while all triangles wind alike, hence the check below.
        const double twice = (double)(b.x - a.x) * (c.y - a.y) - (double)(c.x - a.x) * (b.y - a.y);
        area += 0.5 * twice;
        clockwise += twice < 0 ? 1 : 0;
        counterClockwise += twice > 0 ? 1 : 0;
    }
    // Every triangle wound the same way.
    EXPECT_TRUE(clockwise == 0 || counterClockwise == 0);
    // The disc of radius 11 (a few pixels more once outlined and simplified), in units of 2 pixels.
    const double units = std::fabs(area);
    // At 2 pixels per unit an area in pixels is divided by 4: radius 11 gives about 95 square
    // units and radius 15 about 177. The limit of 7 units below is 14 pixels from the pivot, 3
    // more than the disc's radius.
    EXPECT_GT(units, 3.14 * 11 * 11 / 4);
    EXPECT_LT(units, 3.14 * 15 * 15 / 4);
    for (const SpriteVertex& v : vertices)
    {
        EXPECT_LE(std::fabs(v.pos.x), 7.0f);
        EXPECT_LE(std::fabs(v.pos.y), 7.0f);
        EXPECT_EQ(0.0f, v.pos.z);
    }

    // A polygon sprite's outline is triangulated as given: nothing traced, the outline kept.
    SpriteOutlinePaths given(1, dynamic_array<Vector2f, 4>(kMemDynamicArray));
    for (const Vector2f& p : {Vector2f(4, 4), Vector2f(28, 4), Vector2f(28, 28), Vector2f(4, 28)})
        given[0].push_back(p);
    const SpriteOutlinePaths before = given;
    Rectf bounds;
    // The arrays still hold the traced disc, so the exact counts below also show that they are
    // replaced, not appended to. Four corners make two triangles, 6 indices. The pivot at 16 moves
    // corner 4 to -12 and corner 28 to 12.
    GenerateSpriteOutline(PPtr<Texture2D>(texture), 1.0f, Rectf(0, 0, 32, 32), Vector2f(0, 0), -1.0f, 0, true, 0, 1,
                          true, &given, &vertices, &indices, &bounds, nullptr);
    EXPECT_EQ(Plain(before), Plain(given));
    EXPECT_EQ(6u, indices.size());
    ASSERT_EQ(4u, vertices.size());
    std::set<std::pair<float, float> > corners;
    for (const SpriteVertex& v : vertices)
        corners.insert(std::make_pair(v.pos.x, v.pos.y));
    EXPECT_EQ((std::set<std::pair<float, float> >{{-12, -12}, {12, -12}, {12, 12}, {-12, 12}}), corners);
}

TEST_F(SpriteOutlineGenerationTest, MeshOutlineIsItsBoundaryEdges)
{
    dynamic_array<SpriteVertex> vertices(kMemDynamicArray);
    // Top left, top right, bottom left, bottom right. The two triangles share the edge from 1 to
    // 2, which is used twice and so is not part of the boundary.
    for (const Vector3f& p : {Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0)})
        vertices.push_back(SpriteVertex{p, Vector2f()});
    dynamic_array<uint16_t> indices(kMemDynamicArray);
    for (uint16_t i : {0, 1, 2, 2, 1, 3})
        indices.push_back(i);
    dynamic_array<Vector2f, 4> outline(kMemDynamicArray);
    // A stale point that must be gone afterwards: the function clears its output first.
    outline.push_back(Vector2f(9, 9));
    GenerateOutlineFromMeshData(indices, vertices, outline);
    ASSERT_EQ(4u, outline.size()) << "the shared diagonal is left out";
    std::set<std::pair<float, float> > corners;
    for (const Vector2f& p : outline)
        corners.insert(std::make_pair(p.x, p.y));
    EXPECT_EQ((std::set<std::pair<float, float> >{{0, 1}, {1, 1}, {0, 0}, {1, 0}}), corners);
    // Chained: each point is joined to the next along a boundary edge (no diagonal).
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[(i + 1) % outline.size()];
        EXPECT_TRUE(a.x == b.x || a.y == b.y);
    }

    // An edge met in either direction is the same edge.
    EXPECT_TRUE(TriangleEdge(3, 7) == TriangleEdge(7, 3));
    EXPECT_EQ(TriangleEdgeHash()(TriangleEdge(3, 7)), TriangleEdgeHash()(TriangleEdge(7, 3)));
    // The smaller index goes into the high 16 bits whatever the argument order: 3 * 65536 + 7 =
    // 196615.
    EXPECT_EQ((size_t)((3u << 16) | 7u), TriangleEdgeHash()(TriangleEdge(7, 3)));
}

TEST_F(SpriteOutlineGenerationTest, PolygonSpriteOutlineComesFromItsOwnMesh)
{
    Texture2D* texture = NewDiscTexture(32, 11.0f);
    Sprite* sprite = static_cast<Sprite*>(Produce(ClassTraits_Sprite::kClassID));
    SpriteOutlinePaths given(1, dynamic_array<Vector2f, 4>(kMemDynamicArray));
    for (const Vector2f& p : {Vector2f(8, 8), Vector2f(24, 8), Vector2f(16, 24)})
        given[0].push_back(p);
    // The pivot (0.5, 0.5) of a 32-pixel rectangle is pixel 16, at 8 pixels per unit. Point (8, 8)
    // therefore becomes (-1, -1), (24, 8) becomes (1, -1) and (16, 24) becomes (0, 1).
    sprite->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 8.0f, 0, kSpriteMeshTypeTight,
                       Vector4f(0, 0, 0, 0), true, &given);
    ASSERT_EQ(3u, sprite->GetRenderData().GetSharedData().vertices.size());

    SpriteOutlinePaths outline(3);
    // The tracing arguments do not matter for a polygon sprite: its three corners come back
    // exactly, and the three empty paths passed in are replaced by one.
    sprite->GenerateOutline(0.9f, 200, false, outline, 30);
    ASSERT_EQ(1u, outline.size());
    std::set<std::pair<float, float> > points;
    for (const Vector2f& p : outline[0])
        points.insert(std::make_pair(p.x, p.y));
    EXPECT_EQ((std::set<std::pair<float, float> >{{-1, -1}, {1, -1}, {0, 1}}), points);
    EXPECT_EQ(1, sprite->GetRenderData().GetSharedData().GetRefCount()) << "the reference was released";

    // A traced sprite's outline is in sprite units: pixels around the pivot over pixels per unit.
    Sprite* traced = static_cast<Sprite*>(Produce(ClassTraits_Sprite::kClassID));
    traced->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 8.0f, 0, kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false);
    SpriteOutlinePaths units;
    // The extrusion of -1 must give the same outline as the generator's 1. With 8 pixels per unit
    // each generator point is multiplied by 1 / 8 = 0.125.
    traced->GenerateOutline(-1.0f, 0, true, units, -1);
    ASSERT_FALSE(units.empty());
    const SpriteOutlinePaths pixels = GeneratorOutline(*texture, -1.0f, 1, Vector2f(16, 16));
    ASSERT_EQ(pixels.size(), units.size());
    ASSERT_EQ(pixels[0].size(), units[0].size());
    for (size_t i = 0; i < units[0].size(); ++i)
        EXPECT_EQ(pixels[0][i] * 0.125f, units[0][i]);
}

TEST(SpriteOutlineShapes, PolygonOfSizeFillsItsBoxAndCornersFollowTheBounds)
{
    dynamic_array<Vector2f, 4> points(kMemDynamicArray);
    // Zero sides gives the plain rectangle, starting at the lower left corner and going up first.
    GeneratePolygonOutlineVerticesOfSize(0, points, 100, 50);
    ASSERT_EQ(4u, points.size());
    EXPECT_EQ(Vector2f(0, 0), points[0]);
    EXPECT_EQ(Vector2f(0, 50), points[1]);
    EXPECT_EQ(Vector2f(100, 50), points[2]);
    EXPECT_EQ(Vector2f(100, 0), points[3]);

    // The array still holds four points and must end with exactly six. The centre is x = 5 and the
    // top y = 20; the points come from computed angles, so the checks allow a small error.
    GeneratePolygonOutlineVerticesOfSize(6, points, 10, 20);
    ASSERT_EQ(6u, points.size());
    EXPECT_NEAR(5.0f, points[0].x, 1e-5f) << "the first point straight above the centre";
    EXPECT_NEAR(20.0f, points[0].y, 1e-5f);
    for (const Vector2f& p : points)
    {
        EXPECT_GE(p.x, -1e-4f);
        EXPECT_LE(p.x, 10.0001f);
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.y, 20.0001f);
    }

    Vector3f corners[4];
    // The corners lie in the plane of the box's centre: z stays 3 and the depth extent of 9 is
    // ignored. X changes fastest, from 1 - 0.5 to 1 + 0.5.
    GetAABBVerticesForSprite(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 9)), corners);
    EXPECT_EQ(Vector3f(0.5f, 1.75f, 3), corners[0]);
    EXPECT_EQ(Vector3f(1.5f, 1.75f, 3), corners[1]);
    EXPECT_EQ(Vector3f(0.5f, 2.25f, 3), corners[2]);
    EXPECT_EQ(Vector3f(1.5f, 2.25f, 3), corners[3]);
}
