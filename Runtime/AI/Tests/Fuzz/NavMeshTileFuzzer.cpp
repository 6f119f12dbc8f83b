// Fuzz entry of the navigation tile reader. The input is one tile blob, in
// either byte order. It is converted the way the asset reader converts a
// foreign blob (header, then data), checked, converted back, and then added
// to a mesh beside a fixed neighbour tile, queried, given an off-mesh
// connection, searched and queried with the query object (paths from the
// neighbour into it, corners, ray casts, surface moves, neighbourhoods, walls
// and heights) and removed again.
// Properties: no crash, hang or access outside the blob; a data swap that
// succeeds is undone exactly by a second one; a blob that passes the checks
// has exactly the size its header promises; a tile that was added comes out
// again with the mesh's links back to what they were.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

/// Keeps a query centre where float arithmetic on it stays finite.
float ClampCentre(float v)
{
    return v < -1e6f ? -1e6f : (v > 1e6f ? 1e6f : v);
}

const std::vector<uint8_t>& NeighbourTile()
{
    static const std::vector<uint8_t> tile =
        NavTestWorld({ "....", "..#.", "....", "...." }, 4).BuildTile(0, 0, true);
    return tile;
}

/// Runs every query operation between the neighbour tile's first polygon and the polygons of the new tile.
void Query(const dtNavMesh* mesh, dtPolygonRef tileRef, const float* centre, int polyCount)
{
    dtNavMeshQuery* query = dtAllocNavMeshQuery(mesh, 64);
    Check(query != nullptr);
    const dtQueryFilter filter;
    const dtPolygonRef from = mesh->getPolyRefBase(mesh->getTileAt(0, 0, 1));
    const float start[3] = { 0.5f, 0.0f, 0.5f };
    dtPolygonRef path[32];
    float corners[32 * 3];
    unsigned char flags[32];
    dtPolygonRef refs[32];
    float segments[32 * 6];
    for (int i = 0; i < polyCount && i < 8; ++i)
    {
        const dtPolygonRef to = tileRef | (dtPolygonRef)i;
        float h;
        query->getPolyHeight(to, centre, &h);
        float pt[3];
        query->closestPointOnPoly(to, centre, pt);
        query->closestPointOnPolyBoundary(to, start, pt);
        int n = 0;
        if (dtStatusFailed(query->initSlicedFindPath(from, to, start, centre, &filter)))
            continue;
        for (int step = 0; step < 64 && dtStatusInProgress(query->updateSlicedFindPath(16, nullptr)); ++step)
        {
        }
        query->finalizeSlicedFindPath(&n);
        const dtQueryStatus got = query->getPath(path, &n, 32);
        Check(n >= 0 && n <= 32);
        if (dtStatusSucceed(got) && n > 0)
        {
            int count = 0;
            query->findStraightPath(start, centre, path, n, corners, flags, refs, &count, 32);
            Check(count >= 0 && count <= 32);
        }
        dtRaycastResult hit;
        query->raycast(to, centre, start, &filter, &hit, path, &n, 32);
        Check(n >= 0 && n <= 32);
        float moved[3];
        query->moveAlongSurface(to, centre, start, &filter, moved, path, &n, 32);
        query->findLocalNeighbourhood(to, centre, 3.0f, &filter, path, refs, &n, 32);
        query->getPolyWallSegments(to, &filter, segments, refs, &n, 32);
        Check(n >= 0 && n <= 32);
        float dist, hitPos[3], normal[3];
        query->findDistanceToWall(to, centre, &filter, &dist, hitPos, normal);
    }
    dtFreeNavMeshQuery(query);
}

void AddToMesh(unsigned char* data, int size)
{
    dtNavMesh* mesh = dtAllocNavMesh();
    Check(mesh != nullptr);
    const dtNavMeshParams params = { 4, 2, 0.5f, 0.5f, 1 };
    Check(mesh->init(params) == DT_SUCCESS);
    NavTileBlob neighbour(NeighbourTile());
    Check(mesh->addTile(neighbour.data(), neighbour.size(), 0, 1, nullptr) == DT_SUCCESS);
    const int linksBefore = mesh->getUsedLinkCount();
    dtPolygonRef ref = 0;
    if (dtStatusSucceed(mesh->addTile(data, size, 0, 1, &ref)))
    {
        const dtTileHeader* header = mesh->getTileByRef(ref)->header;
        float centre[3], extents[3];
        for (int k = 0; k < 3; ++k)
        {
            const float lo = header->bmin[k], hi = header->bmax[k];
            centre[k] = (lo == lo && hi == hi) ? ClampCentre(0.5f * (lo + hi)) : 0.0f;
            extents[k] = 2.0f;
        }
        float nearest[3];
        mesh->findNearestPoly(centre, extents, nearest);
        dtOffMeshConnectionParams con;
        memset(&con, 0, sizeof(con));
        memcpy(con.startPos, centre, sizeof(centre));
        con.endPos[0] = 1.5f;
        con.endPos[2] = 1.5f;
        con.direction = 1;
        const dtPolygonRef conRef = mesh->addOffMeshConnection(con);
        float verts[18];
        dtPolygonRef neis[12];
        for (int i = 0; i < header->polyCount && i < 64; ++i)
            mesh->getPolyGeometry(ref | (dtPolygonRef)i, verts, neis, 2);
        Query(mesh, ref, centre, header->polyCount);
        Check(mesh->removeOffMeshConnection(conRef) == DT_SUCCESS);
        unsigned char* back = nullptr;
        Check(mesh->removeTile(ref, &back, nullptr) == DT_SUCCESS);
        Check(back == data);
        Check(mesh->getUsedLinkCount() == linksBefore);
    }
    dtFreeNavMesh(mesh);
}

void Exercise(unsigned char* data, int size)
{
    if (size >= (int)sizeof(dtTileHeader))
    {
        // Foreign order into native: header first, then data.
        uint32_t magic;
        memcpy(&magic, data, 4);
        if (magic != DT_NAVMESH_MAGIC && dtNavMeshHeaderSwapEndian(data))
        {
            if (!dtNavMeshDataSwapEndian(data, size))
                dtNavMeshHeaderSwapEndian(data);
        }
        const std::vector<unsigned char> before(data, data + size);
        if (dtNavMeshDataSwapEndian(data, size))
        {
            Check(dtNavMeshHeaderSwapEndian(data));
            Check(dtNavMeshHeaderSwapEndian(data));
            Check(dtNavMeshDataSwapEndian(data, size));
            Check(memcmp(before.data(), data, (size_t)size) == 0);
        }
    }
    if (dtValidateTileData(data, size) == DT_SUCCESS)
    {
        dtTileHeader header;
        memcpy(&header, data, sizeof(header));
        Check(dtCalcTileDataSize(header) == (int64_t)size);
    }
    AddToMesh(data, size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    SetNavMeshEngineAllocationHooks();
    if (size > (1u << 20))
        return 0;
    // The mesh reads blobs in place and needs them word-aligned.
    NavTileBlob blob(std::vector<uint8_t>(data, data + size));
    Exercise(blob.data(), blob.size());
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    SetNavMeshEngineAllocationHooks();
    NavTestWorld world({ "..#....", ".1..2..", "3..#...", "....#..", ".......", "..9....", "......." }, 4);
    world.height = [](float x, float z) { return 0.1f * x + 0.05f * z * z; };
    auto write = [folder](const char* name, const std::vector<uint8_t>& bytes) {
        FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
    };
    write("tile-plain", world.BuildTile(0, 0));
    const std::vector<uint8_t> tree = world.BuildTile(1, 0, true);
    write("tile-bvtree", tree);
    write("tile-coarse", world.BuildTile(0, 1, true, 2));
    write("tile-empty", NavTestWorld({ "##", "##" }, 2).BuildTile(0, 0));
    NavTileBlob swapped(tree);
    dtNavMeshDataSwapEndian(swapped.data(), swapped.size());
    dtNavMeshHeaderSwapEndian(swapped.data());
    FuzzEntrySupport::WriteSeed(folder, "tile-bvtree-swapped", swapped.data(), (size_t)swapped.size());
}
