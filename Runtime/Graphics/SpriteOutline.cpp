/*
 * Turns a sprite's pixels, or a polygon it is given, into outline paths, a triangle mesh, bounds
 * and a UV transform, and recovers an outline from an existing mesh. GenerateSpriteOutline works
 * in pixels from the corner of the box that GetSpriteMeshRectPixelBounds finds; a
 * SpriteMeshGenerator holds the shape, and the pivot is subtracted only as paths and vertices are
 * written out. GenerateOutlineFromMeshData needs no texture: it keeps the edges that one triangle
 * uses and chains them.
 */
#include "Runtime/Graphics/SpriteOutline.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Geometry/SpriteMeshGenerator.h"
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Textures/Texture2D.h"

bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& minX, int& minY,
                                  int& maxX, int& maxY)
{
    // Rounding outwards keeps partly covered pixels whole: x 10.5 with width 20 spans 10 to 31.
    minX = (int)std::floor(rect.x);
    minY = (int)std::floor(rect.y);
    maxX = (int)std::ceil(rect.x + rect.width);
    maxY = (int)std::ceil(rect.y + rect.height);
    // Must be tested before the clamp, which hides any overshoot. In a texture 64 wide, a right
    // edge of 65 is accepted and clamped to 64, while 66 is a misfit.
    const bool misfit = minX < 0 || minY < 0 || maxX > textureWidth + 1 || maxY > textureHeight + 1;
    maxX = std::min(maxX, textureWidth);
    maxY = std::min(maxY, textureHeight);
    return misfit;
}

void GetAABBVerticesForSprite(const AABB& bounds, Vector3f* corners)
{
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    corners[0] = Vector3f(c.x - e.x, c.y - e.y, c.z);
    corners[1] = Vector3f(c.x + e.x, c.y - e.y, c.z);
    corners[2] = Vector3f(c.x - e.x, c.y + e.y, c.z);
    corners[3] = Vector3f(c.x + e.x, c.y + e.y, c.z);
}

void GeneratePolygonOutlineVerticesOfSize(int sides, dynamic_array<Vector2f, 4>& points, int width, int height)
{
    if (sides != 0)
    {
        Polygon2D polygon;
        polygon.GenerateNSidedPolygon(sides, Vector2f(0.5f, 0.5f), Vector2f(0.0f, 0.0f));
        const Polygon2D::TPath& path = polygon.GetPath(0);
        points.assign(path.begin(), path.end());
    }
    else
    {
        points.clear();
        points.push_back(Vector2f(-0.5f, -0.5f));
        points.push_back(Vector2f(-0.5f, 0.5f));
        points.push_back(Vector2f(0.5f, 0.5f));
        points.push_back(Vector2f(0.5f, -0.5f));
    }
    const double halfWidth = (double)width * 0.5;
    const double halfHeight = (double)height * 0.5;
    // Moves points around the origin into the box: at width 64, x -0.5 becomes 0 and 0.5 becomes
    // 64.
    for (Vector2f& point : points)
        point = Vector2f((float)(point.x * width + halfWidth), (float)(point.y * height + halfHeight));
}

void GenerateSpriteOutline(PPtr<Texture2D> texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                           float detail, uint8_t alphaTolerance, bool holeDetection, unsigned int extrude,
                           int simplifyMode, bool isPolygon, SpriteOutlinePaths* outline,
                           dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices, Rectf* outlineRect,
                           Vector4f* uvTransform)
{
    // An ID of 0 is an empty reference; the null test below covers an ID whose texture cannot be
    // found.
    if (texture.GetInstanceID() == 0)
        return;
    Texture2D* source = texture;
    if (source == nullptr)
        return;

    const int textureWidth = source->GetDataWidth();
    const int textureHeight = source->GetDataHeight();
    int left, bottom, right, top;
    if (GetSpriteMeshRectPixelBounds(textureWidth, textureHeight, rect, left, bottom, right, top))
        return;
    const int w = right - left;
    const int h = top - bottom;

    // The pivot in pixels from the box's corner. For a rectangle on whole pixels the last term is
    // zero, so 64 by 32 with offset (-32, -16) puts the pivot at (0, 0).
    const float pivotX = (float)w * 0.5f + offset.x - (rect.x - (float)left);
    const float pivotY = (float)h * 0.5f + offset.y - (rect.y - (float)bottom);
    // Written before any tracing, so it is set even when the pixels cannot be read and the other
    // outputs stay as they were.
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsToUnits, rect.x + pivotX, pixelsToUnits, rect.y + pivotY);

    SpriteMeshGenerator generator;
    // Only a polygon sprite with at least one given path skips the trace; one without an outline
    // is traced like any other.
    if (outline == nullptr || !isPolygon || outline->empty())
    {
        // A rectangle of no pixels has nothing to trace.
        if (w <= 0 || h <= 0)
            return;
        dynamic_array<ColorRGBA32, 16> whole(kMemDefault);
        // Left uninitialised because GetPixels32 either fills it or the function returns.
        whole.resize_uninitialized((size_t)textureWidth * (size_t)textureHeight);
        if (!source->GetPixels32(0, whole.data(), (int)whole.size()))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                        "the texture readable?");
            return;
        }
        dynamic_array<ColorRGBA32, 16> pixels(kMemDefault);
        pixels.resize_uninitialized((size_t)w * (size_t)h);
        // Row 0 of the cut-out is row bottom of the texture: with left 2, bottom 3 and a texture
        // 64 wide, copying starts at pixel 3 * 64 + 2 = 194.
        for (int row = 0; row < h; ++row)
            std::memcpy(&pixels[(size_t)row * w], &whole[(size_t)(bottom + row) * textureWidth + left],
                        (size_t)w * sizeof(ColorRGBA32));
        // Frees the full image before the trace, which needs only the cut-out.
        whole.clear_dealloc();

        // More detail means less tolerance: 0.25 gives 0.75, and 1 or more gives 0. A negative
        // detail is passed on unchanged.
        const float tolerance = detail >= 0.0f ? 1.0f - std::min(detail, 1.0f) : detail;
        // Keeps the extrusion between 1 and 32, so a request of 0 still extrudes by 1.
        const unsigned int extrusion = extrude == 0 ? 1u : std::min(extrude, 32u);
        generator.MakeShape(pixels.data(), w, h, tolerance, alphaTolerance, holeDetection, extrusion, 1.0f,
                            simplifyMode);
        if (outline != nullptr)
        {
            const size_t count = generator.GetPaths().size();
            // Surplus paths are dropped first and missing ones appended, so the arrays that remain
            // are reused and each new one gets its memory label explicitly.
            outline->resize(std::min(outline->size(), count));
            while (outline->size() < count)
                outline->push_back(dynamic_array<Vector2f, 4>(kMemDynamicArray));
            for (size_t i = 0; i < count; ++i)
            {
                const SpriteMeshGenerator::path path = generator.GetOptimizedPath((int)i);
                dynamic_array<Vector2f, 4>& points = (*outline)[i];
                points.clear();
                points.reserve(path.m_path.size());
                for (const SpriteMeshGenerator::vertex& v : path.m_path)
                    points.push_back(Vector2f(v.p.x - pivotX, v.p.y - pivotY));
            }
        }
    }
    else
    {
        // A polygon sprite keeps the shape it was given: nothing is traced.
        for (const dynamic_array<Vector2f, 4>& given : *outline)
        {
            // Given points share the texture pixel space of rect, so its corner is subtracted:
            // (110, 205) with rect at (100, 200) becomes (10, 5).
            SpriteMeshGenerator::path path;
            path.m_path.reserve(given.size());
            for (const Vector2f& point : given)
                path.m_path.push_back(SpriteMeshGenerator::vertex(Vector2f(point.x - rect.x, point.y - rect.y)));
            // MakeShape does not run on this branch, so each path is given the box size here.
            path.SetSizeUnOptimized(w, h);
            generator.GetPaths().push_back(path);
        }
    }

    if (vertices != nullptr)
    {
        dynamic_array<Vector2f, 4> points(kMemTempAlloc);
        dynamic_array<unsigned short, 2> triangles(kMemTempAlloc);
        generator.Decompose(&points, &triangles, !isPolygon);
        // Without triangles, vertices and indices keep what the caller passed in.
        if (!triangles.empty())
        {
            vertices->clear();
            if (indices != nullptr)
            {
                indices->clear();
                indices->reserve(triangles.size());
                // Reversed: the generator's triangles wind the other way round.
                for (size_t i = triangles.size(); i-- > 0;)
                    indices->push_back(triangles[i]);
            }
            vertices->reserve(points.size());
            for (const Vector2f& p : points)
            {
                SpriteVertex vertex;
                // The same pivot shift as for the outline paths, but divided into sprite units: 50
                // pixels at 100 per unit is 0.5.
                vertex.pos = Vector3f((p.x - pivotX) / pixelsToUnits, (p.y - pivotY) / pixelsToUnits, 0.0f);
                vertex.uv = Vector2f(0.0f, 0.0f);
                vertices->push_back(vertex);
            }
        }
    }

    if (outlineRect != nullptr)
    {
        // A shape without bounds reports the whole box instead.
        if (!generator.FindBounds(*outlineRect))
            *outlineRect = Rectf(0.0f, 0.0f, (float)w, (float)h);
    }
}

void GenerateOutlineFromMeshData(const dynamic_array<uint16_t>& indices, const dynamic_array<SpriteVertex>& vertices,
                                 dynamic_array<Vector2f, 4>& outline)
{
    typedef google::dense_hash_map<TriangleEdge, int, TriangleEdgeHash> EdgeCounts;
    EdgeCounts counts;
    // No 16-bit index reaches -1. The map refuses a deleted key equal to its
    // empty key, and nothing is ever erased here, so the deleted key only has
    // to be another edge of index -1.
    counts.set_empty_key(TriangleEdge(-1, -1));
    counts.set_deleted_key(TriangleEdge(-1, -2));
    const size_t indexCount = indices.size();
    // The bound drops an incomplete last triangle: of 5 indices, only the first 3 are used.
    for (size_t i = 0; i + 2 < indexCount; i += 3)
    {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const TriangleEdge edges[3] = {TriangleEdge(a, b), TriangleEdge(b, c), TriangleEdge(c, a)};
        for (const TriangleEdge& edge : edges)
        {
            // Insertion fails when the edge is already present in either direction, and its count
            // rises instead. For triangles 0 1 2 and 2 1 3, edge 1-2 reaches 2 and the four outer
            // edges stay at 1.
            std::pair<EdgeCounts::iterator, bool> inserted = counts.insert(std::make_pair(edge, 1));
            if (!inserted.second)
                ++inserted.first->second;
        }
    }

    // Edges with a count of 1 form the boundary. Each keeps the direction its triangle gave it,
    // which the chaining below relies on.
    dynamic_array<TriangleEdge> boundary(kMemTempAlloc);
    for (EdgeCounts::const_iterator it = counts.begin(); it != counts.end(); ++it)
        if (it->second == 1)
            boundary.push_back(it->first);

    // Puts at place k an edge that starts where edge k - 1 ends: 0-1, 2-0, 1-3, 3-2 becomes 0-1,
    // 1-3, 3-2, 2-0. If none is found, edge k stays and starts a new run, so separate loops follow
    // one another in the same array.
    for (size_t k = 1; k < boundary.size(); ++k)
    {
        for (size_t j = k; j < boundary.size(); ++j)
        {
            if (boundary[j].first == boundary[k - 1].second)
            {
                std::swap(boundary[j], boundary[k]);
                break;
            }
        }
    }

    outline.clear();
    outline.reserve(boundary.size());
    for (const TriangleEdge& edge : boundary)
    {
        // An index past the vertices (a damaged mesh) has no position to give.
        if ((size_t)edge.first >= vertices.size())
            continue;
        // Only the start of each edge is written, because its end is the start of the next. The
        // chain above gives vertices 0, 1, 3, 2, and the first is not repeated to close the loop.
        const Vector3f& pos = vertices[(size_t)edge.first].pos;
        outline.push_back(Vector2f(pos.x, pos.y));
    }
}
