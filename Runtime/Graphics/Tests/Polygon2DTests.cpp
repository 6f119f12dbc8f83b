/*
 * Checks how Polygon2D stores and edits its paths, generates them, and finds the nearest point or
 * edge. The plain tests drive a polygon directly and compare its paths as point lists, looking at
 * memory labels separately because replacing points must not change a path's label. The outline
 * tests first make a texture and a sprite on the recording device, trace the sprite, and then
 * expect GenerateFrom to give the same outline plus an offset. Several checks depend on state left
 * by the calls before them, so statements within a test cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Graphics/Tests/GraphicsTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
// Lets a test write a path as a brace list; an empty list gives an empty path.
Polygon2D::TPath Path(std::initializer_list<Vector2f> points)
{
    Polygon2D::TPath path;
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

// Copies a path into a standard vector, so comparisons look at the points and their order and not
// at the memory label.
std::vector<Vector2f> Points(const Polygon2D::TPath& path)
{
    return std::vector<Vector2f>(path.begin(), path.end());
}

const char kBoundsMessage[] = "Failed setting path. Index is out of bounds.";
}

TEST(Polygon2D, PathOperations)
{
    Polygon2D polygon;
    ASSERT_EQ(1, polygon.GetPathCount());
    // The default path is a square of side 2 around the origin, listed clockwise from the lower
    // left. The nearest-point test relies on this order for its indices.
    EXPECT_EQ((std::vector<Vector2f>{ Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1) }),
              Points(polygon.GetPath(0)));

    // SetPoints keeps one path.
    polygon.SetPathCount(3);
    const Vector2f points[3] = { Vector2f(0, 0), Vector2f(2, 0), Vector2f(0, 2) };
    polygon.SetPoints(points, 3);
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(std::vector<Vector2f>(points, points + 3), Points(polygon.GetPath(0)));

    // Growing appends empty paths under the DynamicArray label, after the kept ones.
    polygon.SetPathCount(3);
    ASSERT_EQ(3, polygon.GetPathCount());
    // Growing from 1 to 3 keeps the three points set before in path 0.
    EXPECT_EQ(3u, polygon.GetPath(0).size());
    EXPECT_TRUE(polygon.GetPath(2).empty());
    EXPECT_EQ(kMemDynamicArray, polygon.GetPath(2).get_memory_label());
    polygon.SetPathCount(0);
    EXPECT_EQ(0, polygon.GetPathCount());

    // SetPoints on an empty polygon creates its path under the Physics label.
    polygon.SetPoints(points, 2);
    EXPECT_EQ(kMemPhysics, polygon.GetPath(0).get_memory_label());
    // Replaced points keep the path's label.
    polygon.SetPath(0, Path({ Vector2f(5, 5), Vector2f(6, 6), Vector2f(7, 5), Vector2f(9, 9), Vector2f(1, 1) }));
    EXPECT_EQ(kMemPhysics, polygon.GetPath(0).get_memory_label());
    EXPECT_EQ(5u, polygon.GetPath(0).size());
    // The path's own array changes nothing.
    polygon.SetPath(0, polygon.GetPath(0));
    // Source and target are the same array here. Clearing the target before copying would leave 0
    // points instead of 5.
    EXPECT_EQ(5u, polygon.GetPath(0).size());
}

TEST(Polygon2D, SetPathBounds)
{
    // Each row gives the paths before, the index to set, whether an error is logged, and the paths
    // after. Index 0 on an empty polygon creates the path, but that is the one case that grows it:
    // with 2 paths, index 2 is refused and not appended. A refused call leaves the count as it
    // was.
    const struct
    {
        int pathsBefore;
        int index;
        bool logs;
        int pathsAfter;
    } cases[] = {
        { 0, 0, false, 1 }, { 0, 1, true, 0 }, { 2, -1, true, 2 }, { 2, 2, true, 2 }, { 2, 1, false, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        Polygon2D polygon;
        polygon.SetPathCount(c.pathsBefore);
        LogCapture log;
        polygon.SetPath(c.index, Path({ Vector2f(1, 2) }));
        EXPECT_EQ(c.logs ? 1 : 0, log.Count(kBoundsMessage));
        if (c.logs)
        {
            EXPECT_TRUE(log.AllModesAre(1)); // error
        }
        ASSERT_EQ(c.pathsAfter, polygon.GetPathCount());
        if (!c.logs)
        {
            EXPECT_EQ(std::vector<Vector2f>{ Vector2f(1, 2) }, Points(polygon.GetPath(c.index)));
        }
    }
}

TEST(Polygon2D, CopyFrom)
{
    Polygon2D source;
    source.SetPathCount(2);
    source.SetPath(1, Path({ Vector2f(3, 4), Vector2f(5, 6) }));
    Polygon2D copy;
    // Leaves the target with one empty path under the Physics label, so the label check below
    // shows that copying points into an existing path keeps the target's own label.
    copy.SetPathCount(0);
    copy.SetPoints(nullptr, 0);
    copy.CopyFrom(source);
    ASSERT_EQ(2, copy.GetPathCount());
    EXPECT_EQ(Points(source.GetPath(0)), Points(copy.GetPath(0)));
    EXPECT_EQ(Points(source.GetPath(1)), Points(copy.GetPath(1)));
    EXPECT_EQ(kMemPhysics, copy.GetPath(0).get_memory_label());

    // Copying a polygon onto itself must not empty it first.
    copy.CopyFrom(copy);
    EXPECT_EQ(2, copy.GetPathCount());

    Polygon2D empty;
    empty.SetPathCount(0);
    copy.CopyFrom(empty);
    // An empty source removes the target's paths; it is not treated as nothing to do.
    EXPECT_EQ(0, copy.GetPathCount());
}

TEST(Polygon2D, RegularPolygons)
{
    Polygon2D polygon;
    polygon.GenerateNSidedPolygon(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(1, polygon.GetPathCount());
    // The first corner is at the top and the rest follow clockwise, a quarter turn apart for four
    // sides.
    const Vector2f expected[4] = { Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, -1), Vector2f(-1, 0) };
    ASSERT_EQ(4u, polygon.GetPath(0).size());
    for (int i = 0; i < 4; ++i)
    {
        // Compared with a tolerance, because sines and cosines of rounded angles do not come out
        // as exact zeros.
        EXPECT_NEAR(expected[i].x, polygon.GetPath(0)[i].x, 1e-6f);
        EXPECT_NEAR(expected[i].y, polygon.GetPath(0)[i].y, 1e-6f);
    }
    polygon.GenerateNSidedPolygon(3, Vector2f(2, 3), Vector2f(10, 20));
    // The first corner is the centre plus the vertical scale: (10, 20 + 3). The second argument is
    // therefore the scale and the third the centre.
    EXPECT_NEAR(10.0f, polygon.GetPath(0)[0].x, 1e-6f);
    EXPECT_NEAR(23.0f, polygon.GetPath(0)[0].y, 1e-6f);

    // A negative side count leaves one empty path.
    polygon.GenerateNSidedPolygon(-3, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_TRUE(polygon.GetPath(0).empty());
}

TEST(Polygon2D, NearestPointAndEdge)
{
    Polygon2D polygon;
    int path = -1, point = -1, start = -1, end = -1;
    float distance = -1.0f;

    polygon.SetPathCount(0);
    // Without any path there is nothing to measure against, so both queries return false.
    EXPECT_FALSE(polygon.GetNearestPoint(Vector2f(0, 0), path, point, distance));
    EXPECT_FALSE(polygon.GetNearestEdge(Vector2f(0, 0), path, start, end, distance, true));

    // Ties keep the earlier point and edge.
    polygon.Reset();
    ASSERT_TRUE(polygon.GetNearestPoint(Vector2f(-1, 0), path, point, distance));
    // Corners 0 (-1, -1) and 1 (-1, 1) are both at distance 1 from (-1, 0), so a later candidate
    // must be strictly nearer to win.
    EXPECT_EQ(0, point);
    EXPECT_FLOAT_EQ(1.0f, distance);
    ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(0, 0), path, start, end, distance, true));
    // From the centre the four sides are equally far away, and the first one is kept.
    EXPECT_EQ(0, start);
    EXPECT_EQ(1, end);
    EXPECT_FLOAT_EQ(1.0f, distance);
    // The closing edge (3 -> 0) only counts with loop.
    ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(0, -1.5f), path, start, end, distance, true));
    // The closing edge lies on y = -1, so it is 0.5 away from (0, -1.5). Without it, the nearest
    // is an end of one of the vertical sides, about 1.12 away.
    EXPECT_EQ(3, start);
    EXPECT_EQ(0, end);
    ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(0, -1.5f), path, start, end, distance, false));
    EXPECT_NE(3, start);

    // Two points with loop: edge 0 -> 1 first, 1 -> 0 ties and is not taken.
    polygon.SetPoints(nullptr, 0);
    polygon.SetPath(0, Path({ Vector2f(0, 0), Vector2f(4, 0) }));
    ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(2, 3), path, start, end, distance, true));
    EXPECT_EQ(0, start);
    EXPECT_EQ(1, end);
    EXPECT_FLOAT_EQ(3.0f, distance);

    // One point: a zero-length closing edge with loop, nothing without.
    polygon.SetPath(0, Path({ Vector2f(1, 1) }));
    ASSERT_TRUE(polygon.GetNearestEdge(Vector2f(4, 5), path, start, end, distance, true));
    EXPECT_EQ(0, start);
    EXPECT_EQ(0, end);
    // The offset from (1, 1) to (4, 5) is (3, 4), hence 5. An edge without length must be measured
    // as a point and not divided by its length.
    EXPECT_FLOAT_EQ(5.0f, distance);
    EXPECT_FALSE(polygon.GetNearestEdge(Vector2f(4, 5), path, start, end, distance, false));

    // Empty paths are skipped.
    polygon.SetPathCount(2);
    polygon.SetPath(0, Path({}));
    polygon.SetPath(1, Path({ Vector2f(7, 7) }));
    ASSERT_TRUE(polygon.GetNearestPoint(Vector2f(0, 7), path, point, distance));
    // The point index counts within the path found, so it is 0 here even though the path index is
    // 1.
    EXPECT_EQ(1, path);
    EXPECT_EQ(0, point);
}

// Adds nothing to the base fixture except its own suite name for the outline tests.
class SpriteOutlineTest : public GraphicsObjectTest
{
};

TEST_F(SpriteOutlineTest, GenerateFromTracesTheSpriteAndAddsTheOffset)
{
    // The texture starts with zero bytes, that is fully transparent, so the opaque square written
    // below is the one shape to trace.
    Texture2D* texture = NewFilledTexture(20, 20, kTexFormatRGBA32);
    ImageReference pixels;
    ASSERT_TRUE(texture->GetWriteImageReference(&pixels, 0, 0));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            reinterpret_cast<ColorRGBA32*>(pixels.GetRowPtr(y))[x] = ColorRGBA32(255, 255, 255, 255);
    Sprite* sprite = static_cast<Sprite*>(Produce(ClassTraits_Sprite::kClassID));
    sprite->Initialize(texture, Rectf(0, 0, 20, 20), Vector2f(0.5f, 0.5f), 2.0f, 0, kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false);

    std::vector<dynamic_array<Vector2f, 4> > traced;
    sprite->GenerateOutline(0.0f, 0, true, traced, 0);
    ASSERT_EQ(1u, traced.size());
    ASSERT_GE(traced[0].size(), 4u);
    for (const Vector2f& p : traced[0])
    {
        // The square 5..15, dilated by 1 and offset by 1, around the pivot, in half pixels.
        EXPECT_LE(std::fabs(p.x), 4.0f);
        EXPECT_LE(std::fabs(p.y), 4.0f);
        // The sides are 5 pixels from the pivot. Growing by 1 to 2 pixels gives 6 to 7, which is 3
        // to 3.5 units at 2 pixels per unit. Taking the larger of the two coordinates checks that
        // each point lies on the outer border and not inside it.
        EXPECT_GE(std::max(std::fabs(p.x), std::fabs(p.y)), 3.0f);
    }

    Polygon2D polygon;
    polygon.GenerateFrom(sprite, Vector2f(0, 0), 0.0f, 0, true);
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(Points(traced[0]), Points(polygon.GetPath(0)));

    polygon.GenerateFrom(sprite, Vector2f(1, 2), 0.0f, 0, true);
    // A second call replaces the earlier outline; it does not add another path.
    ASSERT_EQ(1, polygon.GetPathCount());
    ASSERT_EQ(traced[0].size(), polygon.GetPath(0).size());
    for (size_t i = 0; i < traced[0].size(); ++i)
        EXPECT_EQ(traced[0][i] + Vector2f(1, 2), polygon.GetPath(0)[i]);
}

TEST_F(SpriteOutlineTest, UnreadableTextureLeavesTheOutline)
{
    // Sized, but its pixels left the CPU once uploaded.
    Texture2D* texture = NewFilledTexture(8, 8, kTexFormatRGBA32);
    texture->Apply(false, true);
    ASSERT_FALSE(texture->HasPixelData());
    Sprite* sprite = NewSprite(texture, 8, 8);
    // Two empty entries stand in for earlier contents, to show that a failed trace leaves the
    // caller's list alone.
    std::vector<dynamic_array<Vector2f, 4> > outline(2);
    LogCapture log;
    sprite->GenerateOutline(0.5f, 0, true, outline, 0);
    EXPECT_EQ(1, log.Count("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                           "make the texture readable?"));
    EXPECT_EQ(2u, outline.size());

    Polygon2D polygon;
    polygon.GenerateFrom(sprite, Vector2f(1, 1), 0.5f, 0, true);
    // A new polygon starts with its default square, so 0 paths means the failed generation cleared
    // it and did not keep the old shape.
    EXPECT_EQ(0, polygon.GetPathCount());
}
