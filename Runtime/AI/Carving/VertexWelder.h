#pragma once

// A spatial hash that shares vertices between polygons: positions closer than the weld radius map to one id.

#include <cmath>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

namespace CarveWeldDetail
{
/// The cell coordinate of a value: truncation toward zero (cell 0 spans (-cell, cell)), clamped so that any
/// float (huge, infinite or NaN, as a fuzzed tile may hold) maps to a defined integer.
inline int32_t CellCoordinate(float value, float cell)
{
    const float c = value / cell;
    if (!(c == c))
        return 0;
    if (c >= 1073741824.0f)
        return 1073741824;
    if (c <= -1073741824.0f)
        return -1073741824;
    return (int32_t)c;
}

inline uint32_t CellHash(int32_t x, int32_t y, int32_t z)
{
    return (uint32_t)x * 0x8da6b343u + (uint32_t)y * 0xd8163841u + (uint32_t)z * 0xcb1ab31fu;
}
} // namespace CarveWeldDetail

/// N buckets (a power of two) over a vertex array the welder appends to but does not own.
template<unsigned N>
struct VertexWelder
{
    static_assert((N & (N - 1)) == 0, "the bucket count is a power of two");
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;

    float m_Radius;
    dynamic_array<Vector3f>* m_Vertices;
    dynamic_array<unsigned int> m_Next;
    uint32_t m_Buckets[N];

    VertexWelder(dynamic_array<Vector3f>* vertices, float radius)
        : m_Radius(radius), m_Vertices(vertices), m_Next(kMemTempAlloc)
    {
        Reset(vertices);
    }

    /// Empties every bucket and the chains and points the welder at vertices (emptied too).
    void Reset(dynamic_array<Vector3f>* vertices)
    {
        m_Vertices = vertices;
        if (m_Vertices != nullptr)
            m_Vertices->clear();
        m_Next.clear();
        for (unsigned i = 0; i < N; ++i)
            m_Buckets[i] = kEnd;
    }

    uint32_t BucketOf(int32_t x, int32_t y, int32_t z) const { return CarveWeldDetail::CellHash(x, y, z) & (N - 1); }

    /// Appends p without looking for an existing vertex; the new id.
    unsigned int Push(const Vector3f& p)
    {
        const float cell = 10.0f * m_Radius;
        const unsigned int v = (unsigned int)m_Vertices->size();
        m_Vertices->push_back(p);
        m_Next.push_back(kEnd);
        const uint32_t bucket = BucketOf(CarveWeldDetail::CellCoordinate(p.x, cell),
                                         CarveWeldDetail::CellCoordinate(p.y, cell),
                                         CarveWeldDetail::CellCoordinate(p.z, cell));
        m_Next[v] = m_Buckets[bucket];
        m_Buckets[bucket] = v;
        return v;
    }

    /// The first vertex strictly closer than the radius (cells z, y, x ascending), else a new one.
    unsigned int AddUnique(const Vector3f& p)
    {
        const float r = m_Radius;
        const float cell = 10.0f * r;
        int32_t lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = CarveWeldDetail::CellCoordinate(p[k] - r, cell);
            hi[k] = CarveWeldDetail::CellCoordinate(p[k] + r, cell);
            // The radius is a tenth of a cell, so at most two cells per axis take part.
            if (hi[k] - lo[k] > 2)
                hi[k] = lo[k] + 2;
        }
        const float r2 = r * r;
        for (int32_t z = lo[2]; z <= hi[2]; ++z)
            for (int32_t y = lo[1]; y <= hi[1]; ++y)
                for (int32_t x = lo[0]; x <= hi[0]; ++x)
                {
                    for (uint32_t v = m_Buckets[BucketOf(x, y, z)]; v != kEnd; v = m_Next[v])
                    {
                        if (SqrMagnitude((*m_Vertices)[v] - p) < r2)
                            return v;
                    }
                }
        return Push(p);
    }
};
