/*
 * Turns triangle strips and quads into triangle lists, and a triangle list back into a single
 * strip with the help of Striper. The public strip overloads are thin fronts for local templates
 * that work in two passes: count the triangles that remain, then write exactly that many. The
 * appending forms grow the target between the two passes, while the raw-pointer forms leave the
 * sizing to the caller. Sub-mesh conversion uses the same helpers and leaves the source ranges in
 * place.
 */
#include "Runtime/Meshes/MeshTopology.h"

#include "Runtime/Geometry/Striper.h"

namespace
{
template<class T>
inline bool IsDegenerate(const T* s)
{
    return s[0] == s[1] || s[1] == s[2] || s[0] == s[2];
}

// Slides a window of three over the strip, so count indices give count - 2 candidates. The strip 0
// 1 2 2 3 has three windows, of which 1 2 2 and 2 2 3 are degenerate, and counts as 1.
template<class T>
int CountStripTriangles(const T* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
        triangles += IsDegenerate(strip + i) ? 0 : 1;
    return triangles;
}

// Nothing here checks the room in out: it needs three entries per triangle that
// CountStripTriangles reports. The two agree because both skip windows by the same IsDegenerate
// test, so change them together.
template<class T, class U>
void WriteStripTriangles(const T* strip, int count, U* out)
{
    for (int i = 0; i + 2 < count; ++i)
    {
        const T* s = strip + i;
        if (IsDegenerate(s))
            continue;
        // The swap follows the position in the strip, not the number of triangles written, so a
        // skipped window still flips the order. The strip 0 1 2 3 becomes 0 1 2 and 2 1 3.
        const bool odd = (i & 1) != 0;
        *out++ = (U)(odd ? s[1] : s[0]);
        *out++ = (U)(odd ? s[0] : s[1]);
        *out++ = (U)s[2];
    }
}

template<class T, class U>
void AppendStripTriangles(const T* strip, int count, dynamic_array<U>& triangles)
{
    const int added = CountStripTriangles(strip, count);
    if (added == 0)
        return;
    const size_t start = triangles.size();
    triangles.resize_initialized(start + (size_t)added * 3, 0);
    WriteStripTriangles(strip, count, triangles.data() + start);
}
}

int CountTrianglesInStrip(const uint16_t* strip, int count)
{
    return CountStripTriangles(strip, count);
}

int CountTrianglesInStrip(const uint32_t* strip, int count)
{
    return CountStripTriangles(strip, count);
}

void Destripify(const uint16_t* strip, int count, dynamic_array<uint16_t>& triangles)
{
    AppendStripTriangles(strip, count, triangles);
}

void Destripify(const uint16_t* strip, int count, dynamic_array<uint32_t>& triangles)
{
    AppendStripTriangles(strip, count, triangles);
}

void Destripify(const uint32_t* strip, int count, dynamic_array<uint32_t>& triangles)
{
    AppendStripTriangles(strip, count, triangles);
}

bool Stripify(const uint32_t* triangles, int indexCount, dynamic_array<uint32_t>& strip)
{
    // Emptied before the checks, so that each false return leaves an empty strip.
    strip.clear();
    if (indexCount <= 0 || triangles == nullptr)
        return false;
    STRIPERCREATE create;
    create.NbFaces = (uint32_t)(indexCount / 3);
    create.DFaces = triangles;
    // The builder's buffers go with it on every return.
    Striper striper;
    if (!striper.Init(create))
        return false;
    STRIPERRESULT result;
    if (!striper.Compute(result) || result.NbStrips != 1)
        return false;
    const uint32_t length = result.StripLengths[0];
    strip.resize_uninitialized(length);
    for (uint32_t i = 0; i < length; ++i)
        strip[i] = result.StripRuns[i];
    return true;
}

void Destripify(const uint16_t* strip, int count, uint16_t* out, int)
{
    WriteStripTriangles(strip, count, out);
}

void Destripify(const uint16_t* strip, int count, uint32_t* out, int)
{
    WriteStripTriangles(strip, count, out);
}

void Destripify(const uint32_t* strip, int count, uint32_t* out, int)
{
    WriteStripTriangles(strip, count, out);
}

namespace
{
template<class T, class U>
void AppendQuadTriangles(const T* quads, int indexCount, dynamic_array<U>& triangles)
{
    // Whole quads only: 10 indices make 2 quads and 12 output entries, and the last 2 indices are
    // dropped.
    const int quadCount = indexCount / 4;
    if (quadCount <= 0)
        return;
    const size_t start = triangles.size();
    triangles.resize_initialized(start + (size_t)quadCount * 6, 0);
    U* out = triangles.data() + start;
    for (int q = 0; q < quadCount; ++q, quads += 4)
    {
        *out++ = quads[0];
        *out++ = quads[1];
        *out++ = quads[2];
        *out++ = quads[0];
        *out++ = quads[2];
        *out++ = quads[3];
    }
}
}

void QuadsToTriangles(const uint16_t* quads, int indexCount, dynamic_array<uint32_t>& triangles)
{
    AppendQuadTriangles(quads, indexCount, triangles);
}

void ConvertSubMeshesToTriangles(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    for (SubMesh& subMesh : subMeshes)
    {
        const size_t first = subMesh.firstByte / 2;
        // A range beyond the index copy has nothing to convert.
        if (first > indices.size() || subMesh.indexCount > indices.size() - first)
            continue;
        // Shorter ranges hold no full triangle or quad; they are skipped and their triangles
        // fields stay as they were.
        const bool strip = subMesh.topology == kPrimitiveTriangleStrip && subMesh.indexCount >= 3;
        const bool quads = subMesh.topology == kPrimitiveQuads && subMesh.indexCount >= 4;
        if (!strip && !quads)
            continue;
        const size_t before = indices.size();
        // The source indices are copied out first: growing the array may move them.
        dynamic_array<uint16_t> source(kMemTempAlloc);
        source.assign(indices.data() + first, indices.data() + first + subMesh.indexCount);
        if (strip)
            AppendStripTriangles(source.data(), (int)subMesh.indexCount, indices);
        else
            AppendQuadTriangles(source.data(), (int)subMesh.indexCount, indices);
        // The offset is in bytes and an index takes two. With 100 indices before and a strip of
        // four distinct indices, the list starts at byte 200 and holds 6 indices.
        subMesh.trianglesFirstByte = (uint32_t)(2 * before);
        subMesh.trianglesIndexCount = (uint32_t)(indices.size() - before);
    }
}
