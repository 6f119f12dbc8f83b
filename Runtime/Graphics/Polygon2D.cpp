/*
 * Keeps a set of 2D outlines, fills them from given points, a sprite or a regular polygon, and
 * searches them for the point or edge nearest to a position. The editing methods replace or resize
 * m_Paths, and both searches walk it in order without changing it. A path does not repeat its
 * first point at the end; the closing edge comes from wrapping the index in GetNearestEdge.
 */
#include "Runtime/Graphics/Polygon2D.h"

#include <cmath>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// The largest finite float, so any smaller distance replaces it. A distance that is infinite or
// not a number never compares as less and is passed over.
const float kNoDistanceYet = 3.4028235e38f;
}

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    // The path is added with an explicit memory label first, so the resize below can only drop
    // paths.
    if (m_Paths.empty())
        m_Paths.push_back(TPath(kMemDynamicArray));
    m_Paths.resize(1);
    TPath& path = m_Paths[0];
    path.clear_dealloc();
    path.reserve(4);
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPoints(const Vector2f* points, unsigned long count)
{
    if (m_Paths.empty())
        m_Paths.push_back(TPath(kMemPhysics));
    m_Paths.resize(1);
    TPath& path = m_Paths[0];
    // The old storage is released before the copy, so points must not lie inside this polygon's
    // first path. A null array or a zero count leaves one empty path.
    path.clear_dealloc();
    if (points != nullptr && count > 0)
        path.assign(points, points + count);
}

void Polygon2D::SetPathCount(int count)
{
    if (count < 0)
        count = 0;
    // An equal count also lands here, and the loop then adds nothing.
    if ((size_t)count >= m_Paths.size())
    {
        while (m_Paths.size() < (size_t)count)
            m_Paths.push_back(TPath(kMemDynamicArray));
    }
    else
    {
        m_Paths.resize((size_t)count);
    }
}

void Polygon2D::SetPath(int index, const TPath& points)
{
    // Tested before the index is cast to an unsigned type below, where a negative value would turn
    // into a huge one.
    if (index < 0)
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    if (index == 0 && m_Paths.empty())
        m_Paths.push_back(TPath(kMemDynamicArray));
    if ((size_t)index >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    TPath& path = m_Paths[(size_t)index];
    // Assigning a path to itself would read from the storage being rewritten.
    if (&path == &points)
        return;
    path.assign(points.begin(), points.end());
}

void Polygon2D::CopyFrom(const Polygon2D& other)
{
    // An empty source empties this polygon too, instead of leaving its old paths.
    if (other.m_Paths.empty())
    {
        m_Paths.clear();
        return;
    }
    if (&other == this)
        return;
    while (m_Paths.size() < other.m_Paths.size())
        m_Paths.push_back(TPath(kMemDynamicArray));
    m_Paths.resize(other.m_Paths.size());
    for (size_t i = 0; i < m_Paths.size(); ++i)
        m_Paths[i].assign(other.m_Paths[i].begin(), other.m_Paths[i].end());
}

void Polygon2D::GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance,
                             bool holeDetection)
{
    // Cleared before the sprite is checked, so a null sprite leaves a polygon without paths.
    m_Paths.clear();
    if (sprite == nullptr)
        return;
    sprite->GenerateOutline(detail, alphaTolerance, holeDetection, m_Paths, 0);
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        for (TPath& path : m_Paths)
            for (Vector2f& point : path)
                point += offset;
    }
}

void Polygon2D::GenerateNSidedPolygon(int sides, const Vector2f& scale, const Vector2f& offset)
{
    m_Paths.clear();
    m_Paths.push_back(TPath(kMemDynamicArray));
    // The path added above stays, so zero or negative sides give one empty path rather than none.
    if (sides <= 0)
        return;
    TPath& path = m_Paths[0];
    path.resize_uninitialized((size_t)sides);
    // A full turn divided by the sides. Sine drives x and cosine y, so the points start at the top
    // and run clockwise for positive scales: 4 sides with scale (1, 1) and no offset give about
    // (0, 1), (1, 0), (0, -1), (-1, 0).
    const float step = 6.2831855f / (float)sides;
    float angle = 0.0f;
    for (int i = 0; i < sides; ++i)
    {
        path[(size_t)i] = Vector2f(std::sin(angle) * scale.x + offset.x, std::cos(angle) * scale.y + offset.y);
        angle += step;
    }
}

bool Polygon2D::GetNearestPoint(const Vector2f& position, int& pathIndex, int& pointIndex, float& distance) const
{
    if (m_Paths.empty())
        return false;
    float best = kNoDistanceYet;
    bool found = false;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        for (size_t i = 0; i < path.size(); ++i)
        {
            const float d2 = SqrMagnitude(path[i] - position);
            // Squared distances order the same way, so the root is taken only for a new best. On a
            // tie the earlier point wins, and the outputs stay untouched when nothing is found.
            if (d2 < best)
            {
                pathIndex = (int)p;
                pointIndex = (int)i;
                distance = std::sqrt(d2);
                best = d2;
                found = true;
            }
        }
    }
    return found;
}

bool Polygon2D::GetNearestEdge(const Vector2f& position, int& pathIndex, int& edgeStart, int& edgeEnd,
                               float& distance, bool loop) const
{
    if (m_Paths.empty())
        return false;
    float best = kNoDistanceYet;
    bool found = false;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        const int n = (int)path.size();
        // An open path of n points has n - 1 edges, so an empty or single-point one is skipped.
        // With loop set, a single point forms one edge to itself.
        const int edges = loop ? n : n - 1;
        for (int i = 0; i < edges; ++i)
        {
            const Vector2f& start = path[(size_t)i];
            const Vector2f& end = path[(size_t)((i + 1) % n)];
            Vector2f dir = end - start;
            const float length = Magnitude(dir);
            // Avoids dividing by a length near zero; t is then held between 0 and that tiny
            // length, so the result stays at the start point.
            if (length > Vector2f::epsilon)
                dir /= length;
            // Distance along the edge to the foot of the perpendicular, held to the segment below.
            // For an edge from (0, 0) to (4, 0) and position (6, 3), t is 6, becomes 4, and the
            // distance is measured from (4, 0): about 3.61.
            float t = Dot(position - start, dir);
            if (t < 0.0f)
                t = 0.0f;
            if (t > length)
                t = length;
            const float d = Magnitude(start + dir * t - position);
            if (d < best)
            {
                pathIndex = (int)p;
                edgeStart = i;
                edgeEnd = (i + 1) % n;
                distance = d;
                best = d;
                found = true;
            }
        }
    }
    return found;
}
