/*
 * Reorders a mesh's triangles or its vertices in place. The index passes run each sub-mesh through
 * a simulated cache and leave the vertex data alone. The vertex pass numbers vertices as the
 * triangles meet them, so running it after an index pass lays the vertices out in the order that
 * pass chose. It builds one old-to-new table and applies it to vertex channels, skin, indices and
 * blend-shape records, which all follow the vertex numbering.
 */
#include "Runtime/Meshes/MeshOptimization.h"

#include <algorithm>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSupport.h"
#include "Runtime/Meshes/VertexData.h"

bool CompareBlendShapeVertexIndex(const BlendShapeVertex& a, const BlendShapeVertex& b)
{
    return a.index < b.index;
}

namespace
{
template <bool kOptimize>
void ReorderMeshIndexBuffers(Mesh& mesh)
{
    const size_t vertexCount = mesh.GetVertexData().GetVertexCount();
    dynamic_array<uint32_t> triangles(kMemTempAlloc), ordered(kMemTempAlloc);
    for (unsigned submesh = 0; submesh < mesh.GetSubMeshCount(); ++submesh)
    {
        mesh.GetTriangles(triangles, submesh);
        ordered.resize_uninitialized(triangles.size());
        const size_t triangleCount = triangles.size() / 3;
        if (kOptimize)
        {
            // Constructed per sub-mesh because Order starts with no vertex marked as cached, which
            // matches only an empty queue. Vertices left over from an earlier call would lower
            // triangle scores on leaving without having raised them.
            VertexCacheOptimizer<uint32_t, 16> cache;
            cache.OptimizeTriangles(ordered.data(), vertexCount, triangles.data(), triangleCount);
        }
        else
        {
            VertexCacheDeOptimizer<uint32_t, 16> cache;
            cache.DeOptimizeTriangles(ordered.data(), vertexCount, triangles.data(), triangleCount);
        }
        mesh.SetIndices(ordered.data(), (unsigned)ordered.size(), submesh, kPrimitiveTriangles);
    }
}
}

void OptimizeIndexBuffers(Mesh& mesh)
{
    ReorderMeshIndexBuffers<true>(mesh);
}

void DeOptimizeIndexBuffers(Mesh& mesh)
{
    ReorderMeshIndexBuffers<false>(mesh);
}

void OptimizeReorderVertexBuffer(Mesh& mesh)
{
    SharedMeshData& data = mesh.GetWritableSharedData();
    dynamic_array<BoneInfluence> skin(kMemTempAlloc);
    // The influences are rewritten in place further down, so they are read from this copy;
    // otherwise a slot could be overwritten before a later vertex needs its old value.
    if (!data.m_Skin.empty())
        skin.assign(data.m_Skin.begin(), data.m_Skin.end());

    const uint32_t kUnused = 0xFFFFFFFFu;
    const size_t vertexCount = data.m_VertexData.GetVertexCount();
    dynamic_array<uint32_t> oldToNew(vertexCount, kUnused, kMemTempAlloc);
    dynamic_array<uint32_t> newToOld(vertexCount, kUnused, kMemTempAlloc);

    // Renumber by first use over all sub-meshes in order.
    const unsigned submeshCount = mesh.GetSubMeshCount();
    std::vector<dynamic_array<uint32_t> > renumbered(submeshCount, dynamic_array<uint32_t>(kMemTempAlloc));
    uint32_t used = 0;
    for (unsigned submesh = 0; submesh < submeshCount; ++submesh)
    {
        dynamic_array<uint32_t>& triangles = renumbered[submesh];
        mesh.GetTriangles(triangles, submesh);
        for (size_t i = 0; i < triangles.size(); ++i)
        {
            uint32_t& index = triangles[i];
            // Triangles 5 2 7 and 2 7 0 become 0 1 2 and 1 2 3: newToOld begins 5 2 7 0 and used
            // ends at 4.
            if (oldToNew[index] == kUnused)
            {
                oldToNew[index] = used;
                newToOld[used] = index;
                ++used;
            }
            index = oldToNew[index];
        }
    }

    // The vertex data first, so that sub-mesh bounds come from the moved vertices.
    RemapVertexDataChannels(newToOld.data(), used, data.m_VertexData);
    if (!skin.empty())
    {
        mesh.ClearSkinCache();
        data.m_Skin.resize_uninitialized(used);
        for (uint32_t i = 0; i < used; ++i)
            data.m_Skin[i] = skin[newToOld[i]];
    }
    for (unsigned submesh = 0; submesh < submeshCount; ++submesh)
        mesh.SetIndices(renumbered[submesh].data(), (unsigned)renumbered[submesh].size(), submesh, kPrimitiveTriangles);

    BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (size_t i = 0; i < shapes.vertices.size(); ++i)
    {
        uint32_t& index = shapes.vertices[i].index;
        // Dropped and out-of-range vertices get kUnused, the largest 32-bit value, so the sort
        // below gathers their records at the end of the frame, where one erase removes them.
        index = index < vertexCount ? oldToNew[index] : kUnused;
    }
    for (size_t f = 0; f < shapes.shapes.size(); ++f)
    {
        BlendShape& frame = shapes.shapes[f];
        // A frame whose range runs past the records is left unsorted, since sorting it would reach
        // beyond the array.
        if ((size_t)frame.firstVertex + frame.vertexCount > shapes.vertices.size())
            continue;
        BlendShapeVertex* first = shapes.vertices.begin() + frame.firstVertex;
        BlendShapeVertex* last = first + frame.vertexCount;
        std::sort(first, last, CompareBlendShapeVertexIndex);
        uint32_t kept = frame.vertexCount;
        while (kept != 0 && first[kept - 1].index == kUnused)
            --kept;
        const uint32_t removed = frame.vertexCount - kept;
        if (removed == 0)
            continue;
        shapes.vertices.erase(first + kept, last);
        frame.vertexCount = kept;
        // Closing the gap moves later frames down: with frames at 0 and 10, losing 3 records from
        // the first puts the second at 7.
        for (size_t other = 0; other < shapes.shapes.size(); ++other)
        {
            if (shapes.shapes[other].firstVertex > frame.firstVertex)
                shapes.shapes[other].firstVertex -= removed;
        }
    }

    mesh.SetChannelsDirty(data.m_VertexData.GetChannelMask(), true);
}
