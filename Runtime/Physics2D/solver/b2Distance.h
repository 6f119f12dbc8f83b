#pragma once

// Closest points of two convex shapes by GJK on a simplex of at most three
// support points, with a cache that carries the simplex from call to call.

#include "Runtime/Physics2D/solver/b2Math.h"

class b2Shape;

/// A convex shape child seen as a set of vertices with a radius.
struct b2DistanceProxy
{
    b2DistanceProxy() {}
    /// A copy of a chain-segment proxy points at its own buffer, not the source's.
    b2DistanceProxy(const b2DistanceProxy& other) { *this = other; }
    b2DistanceProxy& operator=(const b2DistanceProxy& other)
    {
        m_buffer[0] = other.m_buffer[0];
        m_buffer[1] = other.m_buffer[1];
        m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
        m_count = other.m_count;
        m_radius = other.m_radius;
        return *this;
    }

    /// Fills the proxy from a shape child; an unknown shape type leaves it unchanged.
    /// The proxy points into the shape (or into its own buffer for a chain segment).
    void Set(const b2Shape* shape, int32 index);

    /// Index of the first vertex of largest dot product with d.
    int32 GetSupport(const b2Vec2& d) const
    {
        int32 bestIndex = 0;
        float bestValue = b2Dot(m_vertices[0], d);
        for (int32 i = 1; i < m_count; ++i)
        {
            float value = b2Dot(m_vertices[i], d);
            if (value > bestValue)
            {
                bestIndex = i;
                bestValue = value;
            }
        }
        return bestIndex;
    }

    /// The vertex of largest dot product with d.
    const b2Vec2& GetSupportVertex(const b2Vec2& d) const { return m_vertices[GetSupport(d)]; }

    int32 GetVertexCount() const { return m_count; }

    const b2Vec2& GetVertex(int32 index) const
    {
        b2Assert(0 <= index && index < m_count);
        return m_vertices[index];
    }

    b2Vec2 m_buffer[2];
    const b2Vec2* m_vertices = nullptr;
    int32 m_count = 0;
    float m_radius = 0.0f;
};

/// The last simplex of a distance query; count 0 means no cache.
struct b2SimplexCache
{
    /// Length of the cached segment or signed area of the cached triangle.
    float metric = 0.0f;
    uint16 count = 0;
    uint8 indexA[3] = {};
    uint8 indexB[3] = {};
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii = false;
};

struct b2DistanceOutput
{
    /// Closest point on A.
    b2Vec2 pointA;
    /// Closest point on B.
    b2Vec2 pointB;
    float distance = 0.0f;
    /// Support searches made.
    int32 iterations = 0;
};

/// One support point of the Minkowski difference B - A.
struct b2SimplexVertex
{
    b2Vec2 wA;
    b2Vec2 wB;
    b2Vec2 w;
    /// Barycentric coordinate of the closest point.
    float a = 0.0f;
    int32 indexA = 0;
    int32 indexB = 0;
};

/// The GJK simplex.
struct b2Simplex
{
    /// Starts from the cached simplex, or from vertex 0 of each proxy when the
    /// cache is empty or its metric changed too much.
    void ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA,
                   const b2DistanceProxy* proxyB, const b2Transform& transformB);
    void WriteCache(b2SimplexCache* cache) const;
    b2Vec2 GetSearchDirection() const;
    void GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const;
    float GetMetric() const;
    /// Closest point of a segment to the origin.
    void Solve2();
    /// Closest point of a triangle to the origin.
    void Solve3();

    b2SimplexVertex m_v1, m_v2, m_v3;
    int32 m_count = 0;
};

/// Closest points of two shape children; reads and writes the cache.
void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);
