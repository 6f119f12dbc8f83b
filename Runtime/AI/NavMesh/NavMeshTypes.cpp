/*
 * Converts a navigation tile blob between byte orders in place and checks its structure before
 * use. The header's counts drive everything: they give the size the blob must have, and both the
 * data swap and the validator walk the sections by them. The data swap accepts only a native
 * header, so a foreign blob needs its header swapped first, while turning a native blob foreign
 * means swapping the data first and the header last. Validation reads indices as native values, so
 * it belongs after any swap.
 */
#include "Runtime/AI/NavMesh/NavMeshTypes.h"

#include <cstring>

namespace
{
// The native magic and version as they read in the opposite byte order: version 16 is 0x00000010,
// which reversed is 0x10000000.
const uint32_t kSwappedMagic = 0x56414E44;
const int32_t kSwappedVersion = 0x10000000;

void Swap2(unsigned char* p)
{
    const unsigned char t = p[0];
    p[0] = p[1];
    p[1] = t;
}

void Swap4(unsigned char* p)
{
    unsigned char t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
}

void Swap4Run(unsigned char* p, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        Swap4(p + i * 4);
}

void Swap2Run(unsigned char* p, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        Swap2(p + i * 2);
}

// Copies the header out, so the blob pointer needs no particular alignment.
dtTileHeader ReadHeader(const unsigned char* data)
{
    dtTileHeader header;
    memcpy(&header, data, sizeof(header));
    return header;
}
} // namespace

int64_t dtCalcTileDataSize(const dtTileHeader& h)
{
    // Without this test a negative count could cancel a positive one and still produce a matching
    // total.
    if (h.polyCount < 0 || h.vertCount < 0 || h.detailMeshCount < 0 || h.detailVertCount < 0 ||
        h.detailTriCount < 0 || h.bvNodeCount < 0)
        return -1;
    // The terms must match the sections walked below. For example, 4 vertices, 1 polygon, 1
    // sub-mesh, 2 detail triangles and 1 BV node give 72 + 48 + 32 + 12 + 16 + 16 = 196 bytes.
    return (int64_t)sizeof(dtTileHeader) + (int64_t)h.vertCount * 12 + (int64_t)h.polyCount * (int64_t)sizeof(dtPoly) +
           (int64_t)h.detailMeshCount * (int64_t)sizeof(dtDetailSubMesh) + (int64_t)h.detailVertCount * 12 +
           (int64_t)h.detailTriCount * (int64_t)sizeof(dtDetailTriangle) +
           (int64_t)h.bvNodeCount * (int64_t)sizeof(dtTileBVNode);
}

bool dtNavMeshHeaderSwapEndian(unsigned char* data)
{
    uint32_t magic;
    int32_t version;
    memcpy(&magic, data, 4);
    memcpy(&version, data + 4, 4);
    const bool native = magic == DT_NAVMESH_MAGIC && version == DT_NAVMESH_VERSION;
    const bool foreign = magic == kSwappedMagic && version == kSwappedVersion;
    if (!native && !foreign)
        return false;
    Swap4Run(data, (int64_t)sizeof(dtTileHeader) / 4);
    return true;
}

bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize)
{
    if (dataSize < (int)sizeof(dtTileHeader))
        return false;
    // A local copy keeps the counts at hand while the sections are rewritten.
    const dtTileHeader header = ReadHeader(data);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
        return false;
    if (dtCalcTileDataSize(header) != (int64_t)dataSize)
        return false;

    unsigned char* p = data + sizeof(dtTileHeader);
    Swap4Run(p, (int64_t)header.vertCount * 3);
    p += (int64_t)header.vertCount * 12;
    for (int i = 0; i < header.polyCount; ++i, p += sizeof(dtPoly))
    {
        // Twelve 16-bit vertex and neighbour entries fill bytes 0 to 23 and the flags word sits at
        // 24; the last four are single bytes and have no order to reverse.
        Swap2Run(p, DT_VERTS_PER_POLYGON * 2);
        Swap4(p + 24);
    }
    for (int i = 0; i < header.detailMeshCount; ++i, p += sizeof(dtDetailSubMesh))
    {
        Swap4Run(p, 2);
        Swap2Run(p + 8, 2);
    }
    Swap4Run(p, (int64_t)header.detailVertCount * 3);
    p += (int64_t)header.detailVertCount * 12;
    Swap2Run(p, (int64_t)header.detailTriCount * 4);
    p += (int64_t)header.detailTriCount * sizeof(dtDetailTriangle);
    for (int i = 0; i < header.bvNodeCount; ++i, p += sizeof(dtTileBVNode))
    {
        Swap2Run(p, 6);
        Swap4(p + 12);
    }
    return true;
}

dtQueryStatus dtValidateTileData(const unsigned char* data, int dataSize)
{
    const dtQueryStatus invalid = DT_FAILURE | DT_INVALID_PARAM;
    if (dataSize < (int)sizeof(dtTileHeader))
        return invalid;
    const dtTileHeader header = ReadHeader(data);
    // Also rejects negative counts, since -1 can't equal a size of at least 72.
    if (dtCalcTileDataSize(header) != (int64_t)dataSize)
        return invalid;

    const unsigned char* p = data + sizeof(dtTileHeader) + (size_t)header.vertCount * 12;
    const dtPoly* polys = (const dtPoly*)p;
    p += (size_t)header.polyCount * sizeof(dtPoly);
    const dtDetailSubMesh* meshes = (const dtDetailSubMesh*)p;
    p += (size_t)header.detailMeshCount * sizeof(dtDetailSubMesh);
    p += (size_t)header.detailVertCount * 12;
    const dtDetailTriangle* tris = (const dtDetailTriangle*)p;
    p += (size_t)header.detailTriCount * sizeof(dtDetailTriangle);
    const dtTileBVNode* nodes = (const dtTileBVNode*)p;

    // The loop below uses one index for both arrays, so the counts must agree.
    if (header.detailMeshCount != header.polyCount)
        return invalid;
    for (int i = 0; i < header.polyCount; ++i)
    {
        dtPoly poly;
        memcpy(&poly, &polys[i], sizeof(poly));
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
            return invalid;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.verts[j] >= header.vertCount)
                return invalid;
            const uint16_t nei = poly.neis[j];
            // Codes with the portal bit skip the range test. For others polyCount itself is
            // allowed: with 10 polygons, 10 passes and 11 fails.
            if (!(nei & DT_EXT_LINK) && nei > header.polyCount)
                return invalid;
        }
        dtDetailSubMesh mesh;
        memcpy(&mesh, &meshes[i], sizeof(mesh));
        // Summed in 64 bits because a base near 0xFFFFFFFF would wrap to a small value in 32.
        if ((int64_t)mesh.vertBase + mesh.vertCount > (int64_t)header.detailVertCount)
            return invalid;
        if ((int64_t)mesh.triBase + mesh.triCount > (int64_t)header.detailTriCount)
            return invalid;
        // Triangle corners index the polygon's and the sub-mesh's vertices as one range: 4 + 2
        // vertices allow 0 to 5.
        const int limit = poly.vertCount + mesh.vertCount;
        for (int t = 0; t < mesh.triCount; ++t)
        {
            dtDetailTriangle tri;
            memcpy(&tri, &tris[mesh.triBase + t], sizeof(tri));
            for (int k = 0; k < 3; ++k)
                if (tri.v[k] >= limit)
                    return invalid;
        }
    }
    for (int i = 0; i < header.bvNodeCount; ++i)
    {
        dtTileBVNode node;
        memcpy(&node, &nodes[i], sizeof(node));
        if (node.i >= 0)
        {
            if (node.i >= header.polyCount)
                return invalid;
        }
        else if ((int64_t)i - (int64_t)node.i > (int64_t)header.bvNodeCount)
            return invalid;
    }
    return DT_SUCCESS;
}
