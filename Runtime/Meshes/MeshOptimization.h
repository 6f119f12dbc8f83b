#pragma once

// Ordering of a mesh's geometry for the GPU's post-transform vertex cache,
// modelled as a first-in-first-out queue of vertices. Nothing in the player
// calls these (optimising a mesh from a script does nothing there); they are
// part of the mesh toolkit.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Mesh;
struct BlendShapeVertex;

/// The cache model both orderings share: a FIFO of CacheSize vertices
/// (0xFFFFFFFF for an empty slot, oldest first) and the hits and misses of the
/// triangles emitted so far.
template <typename T, int CacheSize>
class VertexCacheState
{
public:
    VertexCacheState()
    {
        for (int i = 0; i < CacheSize; ++i)
            m_Fifo[i] = (T)0xFFFFFFFFu;
    }

    uint32_t GetMissCount() const { return m_Misses; }
    uint32_t GetHitCount() const { return m_Hits; }
    int GetCacheSize() const { return m_CacheSize; }

protected:
    /// Writes the triangles of input to output in score order. The score of a
    /// triangle is 1 + its corners in the cache; the optimiser takes the first
    /// highest (a full hit at once), the de-optimiser the last lowest (a full
    /// miss at once). Corners keep their order. Every index must lie below
    /// vertexCount.
    template <bool kBest>
    void Order(T* output, size_t vertexCount, const T* input, size_t triangleCount);

private:
    void Feed(T vertex, uint8_t* inCache);

    T m_Fifo[CacheSize];
    int m_CacheSize = CacheSize;
    uint32_t m_Misses = 0;
    uint32_t m_Hits = 0;
};

template <typename T, int CacheSize>
class VertexCacheOptimizer : public VertexCacheState<T, CacheSize>
{
public:
    /// Orders triangles so that consecutive ones reuse cached vertices; the
    /// scan makes it quadratic in the triangle count.
    void OptimizeTriangles(T* output, size_t vertexCount, const T* input, size_t triangleCount)
    {
        this->template Order<true>(output, vertexCount, input, triangleCount);
    }
};

template <typename T, int CacheSize>
class VertexCacheDeOptimizer : public VertexCacheState<T, CacheSize>
{
public:
    /// Orders triangles so that they reuse cached vertices as little as possible.
    void DeOptimizeTriangles(T* output, size_t vertexCount, const T* input, size_t triangleCount)
    {
        this->template Order<false>(output, vertexCount, input, triangleCount);
    }
};

template <typename T, int CacheSize>
void VertexCacheState<T, CacheSize>::Feed(T vertex, uint8_t* inCache)
{
    if (inCache[vertex])
    {
        ++m_Hits;
        return;
    }
    const T oldest = m_Fifo[0];
    if (oldest != (T)0xFFFFFFFFu)
        inCache[oldest] = 0;
    for (int i = 0; i + 1 < CacheSize; ++i)
        m_Fifo[i] = m_Fifo[i + 1];
    m_Fifo[CacheSize - 1] = vertex;
    inCache[vertex] = 1;
    ++m_Misses;
}

template <typename T, int CacheSize>
template <bool kBest>
void VertexCacheState<T, CacheSize>::Order(T* output, size_t vertexCount, const T* input, size_t triangleCount)
{
    dynamic_array<uint8_t> emitted(triangleCount, 0, kMemTempAlloc);
    dynamic_array<uint8_t> inCache(vertexCount, 0, kMemTempAlloc);
    for (size_t done = 0; done < triangleCount; ++done)
    {
        size_t chosen = triangleCount;
        int chosenScore = 0;
        for (size_t t = 0; t < triangleCount; ++t)
        {
            if (emitted[t])
                continue;
            const T* corner = input + 3 * t;
            const int score = 1 + inCache[corner[0]] + inCache[corner[1]] + inCache[corner[2]];
            if (kBest ? (chosen == triangleCount || score > chosenScore) : (chosen == triangleCount || score <= chosenScore))
            {
                chosen = t;
                chosenScore = score;
            }
            if (score == (kBest ? 4 : 1))
                break;
        }
        emitted[chosen] = 1;
        const T* corner = input + 3 * chosen;
        for (int c = 0; c < 3; ++c)
        {
            output[3 * done + c] = corner[c];
            Feed(corner[c], inCache.data());
        }
    }
}

/// Rewrites every sub-mesh's indices as a triangle list in cache-friendly
/// order (strips and quads become triangles), a fresh cache per sub-mesh.
void OptimizeIndexBuffers(Mesh& mesh);
/// The same in cache-hostile order, for measuring.
void DeOptimizeIndexBuffers(Mesh& mesh);
/// Renumbers the vertices in the order the sub-meshes' triangles first use
/// them and drops vertices no triangle uses, moving vertex data, bone
/// influences and blend-shape records along; every sub-mesh becomes a
/// triangle list.
void OptimizeReorderVertexBuffer(Mesh& mesh);

/// Orders blend-shape records by vertex index.
bool CompareBlendShapeVertexIndex(const BlendShapeVertex& a, const BlendShapeVertex& b);
