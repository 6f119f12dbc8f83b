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

/// A set of indices below a fixed count whose insert, erase, first and last
/// member each touch one word per level: a bit per index, and above it levels
/// of a bit per non-empty word of the level below.
class TriangleIndexSet
{
public:
    explicit TriangleIndexSet(size_t count)
        : m_Words(kMemTempAlloc)
    {
        size_t levelStart[kMaxLevels] = {};
        size_t words = 0, bits = count;
        do
        {
            levelStart[m_Levels++] = words;
            bits = (bits + 63) / 64;
            words += bits;
        }
        while (bits > 1 && m_Levels < kMaxLevels);
        m_Words.resize_initialized(words > 0 ? words : 1, 0);
        for (int level = 0; level < m_Levels; ++level)
            m_Level[level] = m_Words.data() + levelStart[level];
    }
    // The levels point into the words.
    TriangleIndexSet(const TriangleIndexSet&) = delete;
    TriangleIndexSet& operator=(const TriangleIndexSet&) = delete;

    /// Every index below the count.
    void InsertAll(size_t count)
    {
        for (int level = 0; level < m_Levels; ++level, count = (count + 63) / 64)
        {
            uint64_t* words = m_Level[level];
            for (size_t w = 0; w < count / 64; ++w)
                words[w] = ~uint64_t(0);
            if (count % 64 != 0)
                words[count / 64] = (uint64_t(1) << (count % 64)) - 1;
        }
    }

    bool Empty() const { return *m_Level[m_Levels - 1] == 0; }

    void Insert(size_t index)
    {
        // A word that had a member already has its bit in the level above.
        for (int level = 0; level < m_Levels; ++level, index >>= 6)
        {
            uint64_t& word = m_Level[level][index >> 6];
            const uint64_t before = word;
            word = before | (uint64_t(1) << (index & 63));
            if (before != 0)
                return;
        }
    }

    void Erase(size_t index)
    {
        for (int level = 0; level < m_Levels; ++level, index >>= 6)
        {
            uint64_t& word = m_Level[level][index >> 6];
            word &= ~(uint64_t(1) << (index & 63));
            if (word != 0)
                return;
        }
    }

    /// The lowest member; the set must not be empty.
    size_t First() const
    {
        size_t index = 0;
        for (int level = m_Levels - 1; level >= 0; --level)
            index = index * 64 + (size_t)__builtin_ctzll(m_Level[level][index]);
        return index;
    }

    /// The highest member; the set must not be empty.
    size_t Last() const
    {
        size_t index = 0;
        for (int level = m_Levels - 1; level >= 0; --level)
            index = index * 64 + (size_t)(63 - __builtin_clzll(m_Level[level][index]));
        return index;
    }

private:
    static const int kMaxLevels = 11;
    dynamic_array<uint64_t> m_Words;
    uint64_t* m_Level[kMaxLevels] = {};
    int m_Levels = 0;
};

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
    template <bool kKeepScoreOne>
    static void Rescore(TriangleIndexSet* sets, uint8_t* score, const uint32_t* first, const uint32_t* last, int delta);

    T m_Fifo[CacheSize];
    int m_CacheSize = CacheSize;
    uint32_t m_Misses = 0;
    uint32_t m_Hits = 0;
};

template <typename T, int CacheSize>
class VertexCacheOptimizer : public VertexCacheState<T, CacheSize>
{
public:
    /// Orders triangles so that consecutive ones reuse cached vertices.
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

/// Moves the scores of the triangles listed in [first, last) by delta, each
/// into the set of its new score (the set of score 1 only when it is kept);
/// emitted triangles (score 0) stay.
template <typename T, int CacheSize>
template <bool kKeepScoreOne>
void VertexCacheState<T, CacheSize>::Rescore(TriangleIndexSet* sets, uint8_t* score, const uint32_t* first, const uint32_t* last, int delta)
{
    for (; first != last; ++first)
    {
        const uint32_t t = *first;
        const int from = score[t];
        if (from == 0)
            continue;
        const int to = from + delta;
        if (kKeepScoreOne || from > 1)
            sets[from - 1].Erase(t);
        score[t] = (uint8_t)to;
        if (kKeepScoreOne || to > 1)
            sets[to - 1].Insert(t);
    }
}

template <typename T, int CacheSize>
template <bool kBest>
void VertexCacheState<T, CacheSize>::Order(T* output, size_t vertexCount, const T* input, size_t triangleCount)
{
    // The scan's choice without the scan: every triangle left sits in the set
    // of its score (1 to 4), kept up to date as vertices enter and leave the
    // cache, so that the first highest is the first member of the highest
    // non-empty set, and the de-optimiser's pick the first of score 1 or else
    // the last of the lowest. The optimiser keeps no set of score 1: it takes
    // from there only when no triangle left has a cached corner, and then the
    // first of score 1 is the first triangle left, which only moves forward.
    dynamic_array<uint8_t> inCache(vertexCount, 0, kMemTempAlloc);
    dynamic_array<uint8_t> score(triangleCount, 1, kMemTempAlloc); // 0 once emitted
    // The triangles using each vertex, a run per vertex (a triangle repeating
    // a vertex is listed once per corner).
    dynamic_array<size_t> userStart(vertexCount + 1, 0, kMemTempAlloc);
    dynamic_array<uint32_t> users(3 * triangleCount, 0, kMemTempAlloc);
    for (size_t i = 0; i < 3 * triangleCount; ++i)
        ++userStart[(size_t)input[i] + 1];
    for (size_t v = 0; v < vertexCount; ++v)
        userStart[v + 1] += userStart[v];
    {
        dynamic_array<size_t> fill(kMemTempAlloc);
        fill.assign(userStart.begin(), userStart.end() - 1);
        for (size_t t = 0; t < triangleCount; ++t)
            for (int c = 0; c < 3; ++c)
                users[fill[input[3 * t + c]]++] = (uint32_t)t;
    }
    TriangleIndexSet sets[4] = {TriangleIndexSet(triangleCount), TriangleIndexSet(triangleCount),
                                TriangleIndexSet(triangleCount), TriangleIndexSet(triangleCount)};
    if (!kBest)
        sets[0].InsertAll(triangleCount);
    size_t firstLeft = 0;

    for (size_t done = 0; done < triangleCount; ++done)
    {
        size_t chosen = 0;
        if (kBest)
        {
            int s = 3;
            while (s > 0 && sets[s].Empty())
                --s;
            if (s > 0)
                chosen = sets[s].First();
            else
            {
                while (score[firstLeft] == 0)
                    ++firstLeft;
                chosen = firstLeft;
            }
        }
        else if (!sets[0].Empty())
            chosen = sets[0].First();
        else
        {
            int s = 1;
            while (sets[s].Empty())
                ++s;
            chosen = sets[s].Last();
        }
        if (!kBest || score[chosen] > 1)
            sets[score[chosen] - 1].Erase(chosen);
        score[chosen] = 0;

        // A miss puts one vertex in the cache and may take the oldest out:
        // every corner of a triangle left on either moves its score by one.
        const T* corner = input + 3 * chosen;
        for (int c = 0; c < 3; ++c)
        {
            output[3 * done + c] = corner[c];
            const T leaving = m_Fifo[0];
            const uint32_t misses = m_Misses;
            Feed(corner[c], inCache.data());
            if (m_Misses == misses)
                continue;
            Rescore<!kBest>(sets, score.data(), users.data() + userStart[corner[c]], users.data() + userStart[(size_t)corner[c] + 1], 1);
            if (leaving != (T)0xFFFFFFFFu)
                Rescore<!kBest>(sets, score.data(), users.data() + userStart[leaving], users.data() + userStart[(size_t)leaving + 1], -1);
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
