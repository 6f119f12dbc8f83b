/*
 * Keeps navigation mesh tiles in a growing slot array, links their polygons and answers reference
 * lookups and spatial queries. init has to succeed before addTile, which checks a data blob,
 * points the tile's arrays into it, hashes it by grid position and builds its links; removeTile
 * takes all of that apart again. References carry a slot and its salt, so those to a removed tile
 * stop resolving. Polygon and off-mesh connection links share one pool with a free list, and links
 * and tiles are chained by index because both arrays can move when they grow.
 */
#include "Runtime/AI/NavMesh/NavMesh.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// Must stay a power of two, because ComputeTileHash masks with this value minus 1.
const int kLookupSize = 1024;
// Tiles at one grid position differ by surface. Callers use stack arrays of this size, and
// getTilesAt leaves out what does not fit.
const int kMaxTilesAtLocation = 32;
const int kMaxEdgePoints = 16;
const int kMaxHeldEdgePoints = 64;
const int kMaxConnectingPolys = 4;
const int kQueryBatch = 32;
const unsigned int kMaxTileSlots = 1u << 28;

unsigned int ComputeTileHash(int x, int y)
{
    // Unsigned arithmetic lets negative coordinates wrap in a defined way. Different positions can
    // share a bucket, so lookups must still compare x and y.
    return ((unsigned int)x * 0x8DA6B343u + (unsigned int)y * 0xD8163841u) & (kLookupSize - 1);
}


/// floor(v) within +-16777216; NaN gives 0.
int ClampedFloor(float v)
{
    if (v != v)
        return 0;
    // The clamp comes before the cast, as converting a float outside the int range is undefined.
    return (int)std::floor(dtClamp(v, -16777216.0f, 16777216.0f));
}

/// A float clamped into [lo, hi] and truncated; NaN gives lo.
unsigned int ClampedUnsigned(float v, float lo, float hi)
{
    // Written as a negated comparison so that NaN takes this branch too.
    if (!(v >= lo))
        return (unsigned int)lo;
    return (unsigned int)(v > hi ? hi : v);
}

// Steps around the eight neighbours so that (side + 4) & 7 is the opposite side: side 1 is (1, 1)
// and side 5 is (-1, -1). Even sides share a border, odd ones only a corner.
const int kSideOffsets[8][2] = { { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 }, { -1, -1 }, { 0, -1 }, { 1, -1 } };

/// The points of an edge with the polygon's detail vertices that lie on it, at most maxPoints, in order.
int EdgeDetailPolyline(const dtMeshTile* tile, const dtPoly* poly, int edge, float* out, int maxPoints)
{
    // The polygon's place in the tile also selects its detail mesh, so poly must point into this
    // tile's own array.
    const int polyIndex = (int)(poly - tile->polys);
    const dtDetailSubMesh* pd = &tile->detailMeshes[polyIndex];
    const float* va = &tile->verts[poly->verts[edge] * 3];
    const float* vb = &tile->verts[poly->verts[(edge + 1) % poly->vertCount] * 3];
    float points[kMaxHeldEdgePoints * 3];
    float ts[kMaxHeldEdgePoints];
    // The two corners are always present; detail vertices are inserted between them, ordered by
    // their fraction ts along the edge.
    int count = 2;
    dtVcopy(&points[0], va);
    dtVcopy(&points[3], vb);
    ts[0] = 0.0f;
    ts[1] = 1.0f;
    const float len = std::sqrt(dtSqr(vb[0] - va[0]) + dtSqr(vb[2] - va[2]));
    const float invLen = len > 0.0f ? 1.0f / len : 0.0f;
    for (int k = 0; k < pd->vertCount; ++k)
    {
        const float* v = &tile->detailVerts[(pd->vertBase + k) * 3];
        float t;
        // This is a squared x/z distance, so a vertex counts as on the edge within 0.01 units,
        // whatever its height.
        if (dtDistancePtSegSqr2D(v, va, vb, t) >= 0.0001f)
            continue;
        const float tv = std::sqrt(dtSqr(v[0] - va[0]) + dtSqr(v[2] - va[2])) * invLen;
        // Drops vertices that coincide with a corner. An edge without x/z length has invLen 0, so
        // tv is 0 and every detail vertex is dropped here.
        if (tv < 0.0001f || tv > 0.9999f || count >= kMaxHeldEdgePoints)
            continue;
        // Insertion sort: finds the place by fraction, then shifts the later points up by one.
        int at = 0;
        while (at < count && ts[at] < tv)
            ++at;
        for (int m = count; m > at; --m)
        {
            ts[m] = ts[m - 1];
            dtVcopy(&points[m * 3], &points[(m - 1) * 3]);
        }
        ts[at] = tv;
        dtVcopy(&points[at * 3], v);
        ++count;
    }
    // Thins the line by repeatedly removing the inner point closest to the segment between its
    // neighbours, which changes the shape least. Distance is taken in 3D, so height counts. From
    // 18 points down to 16 takes two passes; the corners stay as long as maxPoints is at least 2.
    while (count > maxPoints)
    {
        int best = 1;
        float bestDist = FLT_MAX;
        for (int m = 1; m < count - 1; ++m)
        {
            float t;
            const float d = dtDistancePtSegSqr(&points[m * 3], &points[(m - 1) * 3], &points[(m + 1) * 3], t);
            if (d < bestDist)
            {
                bestDist = d;
                best = m;
            }
        }
        for (int m = best; m < count - 1; ++m)
            dtVcopy(&points[m * 3], &points[(m + 1) * 3]);
        --count;
    }
    memcpy(out, points, sizeof(float) * 3 * count);
    return count;
}

/// The polyline as (coordinate along the border, height) pairs, coordinates ascending.
void CalcSlabs(const float* points, int count, int side, float* slabs)
{
    // Borders on sides 0 and 4 run along z, those on 2 and 6 along x. Diagonal sides have no
    // shared border, and their slabs are all zero.
    const int axis = (side == 0 || side == 4) ? 2 : ((side == 2 || side == 6) ? 0 : -1);
    if (axis < 0)
    {
        for (int k = 0; k < count * 2; ++k)
            slabs[k] = 0.0f;
        return;
    }
    // The edges of two facing polygons can run in opposite directions; reading one backwards puts
    // both in ascending order for the overlap test.
    const bool forward = points[(count - 1) * 3 + axis] > points[axis];
    for (int k = 0; k < count; ++k)
    {
        const float* p = &points[(forward ? k : count - 1 - k) * 3];
        slabs[k * 2] = p[axis];
        slabs[k * 2 + 1] = p[1];
    }
}

float EdgePosition(const float* point, int side)
{
    // Gives the coordinate across the border, which has to match for two edges to lie on the same
    // line.
    if (side == 0 || side == 4)
        return point[0];
    if (side == 2 || side == 6)
        return point[2];
    return 0.0f;
}

float SlabHeight(const float* a, const float* b, float u)
{
    const float d = b[0] - a[0];
    // A segment with no length along the border would divide by zero, so its first height is used.
    if (d == 0.0f)
        return a[1];
    return a[1] + (b[1] - a[1]) * (u - a[0]) / d;
}

bool SlabsConnect(const float* as, int na, const float* bs, int nb, float cellSize)
{
    for (int i = 0; i + 1 < na; ++i)
    {
        const float* a0 = &as[i * 2];
        const float* a1 = &as[(i + 1) * 2];
        for (int j = 0; j + 1 < nb; ++j)
        {
            const float* b0 = &bs[j * 2];
            const float* b1 = &bs[(j + 1) * 2];
            // Each span is shortened by 0.01 at both ends, so edges that merely touch do not
            // connect: 0 to 5 and 5 to 10 give lo = 5.01 and hi = 4.99.
            const float lo = dtMax(a0[0] + 0.01f, b0[0] + 0.01f);
            const float hi = dtMin(a1[0] - 0.01f, b1[0] - 0.01f);
            if (lo > hi)
                continue;
            const float d1 = SlabHeight(b0, b1, lo) - SlabHeight(a0, a1, lo);
            const float d2 = SlabHeight(b0, b1, hi) - SlabHeight(a0, a1, hi);
            const float cs2 = cellSize * cellSize;
            // Connects when the height lines cross within the overlap or lie within one cell size
            // at either end. With cellSize 0.2, gaps of 0.15 and 0.5 connect; gaps of 0.3 and 0.4
            // do not.
            if (d1 * d2 < 0.0f || d2 * d2 <= cs2 || d1 * d1 <= cs2)
                return true;
        }
    }
    return false;
}

// Keeps the closest polygon across all batches of one query. The comparison is strict, so the
// first of equally distant polygons wins, and m_Ref stays 0 if nothing was found. The centre is
// held by pointer and must outlive the query.
class NearestPolyCallback : public dtQueryCallback
{
public:
    NearestPolyCallback(const dtNavMesh* mesh, const float* center) : m_Mesh(mesh), m_Center(center) {}
    void processPolygons(const dtMeshTile* tile, const dtPoly** polys, const dtPolygonRef* refs, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float closest[3];
            if (!m_Mesh->closestPointOnPolyInTile(tile, polys[i], m_Center, closest))
                continue;
            const float d = dtVdistSqr(m_Center, closest);
            if (d < m_Best)
            {
                m_Best = d;
                m_Ref = refs[i];
                dtVcopy(m_Point, closest);
            }
        }
    }

    const dtNavMesh* m_Mesh;
    const float* m_Center;
    float m_Best = FLT_MAX;
    dtPolygonRef m_Ref = 0;
    float m_Point[3] = { 0, 0, 0 };
};
} // namespace

const float* dtDetailVertex(const dtMeshTile* tile, const dtPoly* poly, const dtDetailSubMesh* pd, int index)
{
    // Low indices mean the polygon's own corners, higher ones its extra detail vertices. For a
    // polygon with 4 corners, index 5 is detailVerts entry vertBase + 1.
    if (index < poly->vertCount)
        return &tile->verts[poly->verts[index] * 3];
    return &tile->detailVerts[(pd->vertBase + (index - poly->vertCount)) * 3];
}

dtNavMesh* dtAllocNavMesh()
{
    // Built in memory from dtAlloc, so it must be released with dtFreeNavMesh and not with delete.
    void* memory = dtAlloc((int)sizeof(dtNavMesh));
    return memory ? new (memory) dtNavMesh() : nullptr;
}

void dtFreeNavMesh(dtNavMesh* mesh)
{
    if (!mesh)
        return;
    mesh->~dtNavMesh();
    dtFree(mesh);
}

// The tile bounds start inverted, with the minimum at the largest int and the maximum at the
// smallest. A query on an empty mesh therefore visits no tile, and the first tile sets all four.
dtNavMesh::dtNavMesh()
    : m_posLookup(nullptr), m_tiles(nullptr), m_maxTiles(0), m_nextFree(DT_NULL_LINK), m_tileCount(0),
      m_links(nullptr), m_linkCapacity(0), m_linkFree(DT_NULL_LINK), m_offMesh(nullptr), m_offMeshCapacity(0),
      m_offMeshFree(DT_NULL_LINK), m_offMeshActive(DT_NULL_LINK), m_revision(1), m_tileMinX(0x7FFFFFFF),
      m_tileMinY(0x7FFFFFFF), m_tileMaxX(-0x7FFFFFFF - 1), m_tileMaxY(-0x7FFFFFFF - 1)
{
    memset(&m_params, 0, sizeof(m_params));
}

dtNavMesh::~dtNavMesh()
{
    for (int i = 0; i < m_maxTiles; ++i)
    {
        dtMeshTile& tile = m_tiles[i];
        if (!tile.header)
            continue;
        // Blobs without this flag still belong to the caller and are left alone.
        if (tile.flags & DT_TILE_FREE_DATA)
            dtFree(tile.data);
        dtFree(tile.polyLinks);
    }
    dtFree(m_posLookup);
    dtFree(m_offMesh);
    dtFree(m_links);
    dtFree(m_tiles);
}

dtQueryStatus dtNavMesh::init(const dtNavMeshParams& params)
{
    DebugAssertMainThread();
    m_params = params;
    // Only the first call allocates the table; addTile and the tile lookups treat a null table as
    // not initialised.
    if (!m_posLookup)
        m_posLookup = (unsigned int*)dtAlloc((int)sizeof(unsigned int) * kLookupSize);
    if (!m_posLookup)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    for (int i = 0; i < kLookupSize; ++i)
        m_posLookup[i] = DT_NULL_LINK;
    return DT_SUCCESS;
}

// Tile y comes from world z. Flooring instead of truncating keeps negative positions apart: with
// tileSize 10, x = -0.5 gives tile -1, not 0.
void dtNavMesh::calcTileLoc(const float* pos, int* tx, int* ty) const
{
    *tx = ClampedFloor(pos[0] / m_params.tileSize);
    *ty = ClampedFloor(pos[2] / m_params.tileSize);
}

int dtNavMesh::getTilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const
{
    if (!m_posLookup)
        return 0;
    int n = 0;
    unsigned int i = m_posLookup[ComputeTileHash(x, y)];
    while (i != DT_NULL_LINK)
    {
        const dtMeshTile* tile = &m_tiles[i];
        // The bucket may hold tiles of other positions, hence the comparison. Matches beyond
        // maxTiles are passed over without notice.
        if (tile->header && tile->header->x == x && tile->header->y == y && n < maxTiles)
            tiles[n++] = tile;
        i = tile->next;
    }
    return n;
}

const dtMeshTile* dtNavMesh::getTileAt(int x, int y, int surfaceID) const
{
    if (!m_posLookup)
        return nullptr;
    unsigned int i = m_posLookup[ComputeTileHash(x, y)];
    while (i != DT_NULL_LINK)
    {
        const dtMeshTile* tile = &m_tiles[i];
        // Position alone is not unique; the surface id completes the key.
        if (tile->header && tile->header->x == x && tile->header->y == y && tile->surfaceID == surfaceID)
            return tile;
        i = tile->next;
    }
    return nullptr;
}

int dtNavMesh::getNeighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const
{
    side &= 7;
    // Wrapping arithmetic: tile coordinates come from the blobs and may sit at the integer limits.
    const int nx = (int)((unsigned int)x + (unsigned int)kSideOffsets[side][0]);
    const int ny = (int)((unsigned int)y + (unsigned int)kSideOffsets[side][1]);
    return getTilesAt(nx, ny, tiles, maxTiles);
}

dtPolygonRef dtNavMesh::getTileRefAt(int x, int y, int surfaceID) const
{
    return getTileRef(getTileAt(x, y, surfaceID));
}

dtPolygonRef dtNavMesh::getTileRef(const dtMeshTile* tile) const
{
    // A null tile gives 0, so getTileRefAt can pass on a failed lookup directly.
    if (!tile)
        return 0;
    // With polygon index 0 this is also the reference of the tile's first polygon; other polygons
    // are formed by OR-ing in their index.
    return dtEncodePolyId(tile->salt, (uint32_t)(tile - m_tiles), 0, 0);
}

dtPolygonRef dtNavMesh::getPolyRefBase(const dtMeshTile* tile) const
{
    return getTileRef(tile);
}

const dtMeshTile* dtNavMesh::getTileByRef(dtPolygonRef ref) const
{
    if (!ref || dtDecodePolyIdType(ref) != DT_POLYTYPE_GROUND)
        return nullptr;
    const uint32_t index = dtDecodePolyIdTile(ref);
    if (index >= (uint32_t)m_maxTiles)
        return nullptr;
    const dtMeshTile* tile = &m_tiles[index];
    // The salt changes when a slot is emptied, so an old reference fails even if another tile now
    // uses the slot. The header test rejects a slot that is currently empty.
    if (tile->salt != dtDecodePolyIdSalt(ref) || !tile->header)
        return nullptr;
    return tile;
}

dtQueryStatus dtNavMesh::getTileAndPolyByRef(dtPolygonRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    *tile = nullptr;
    *poly = nullptr;
    if (!ref)
        return DT_FAILURE | DT_INVALID_PARAM;
    uint32_t salt, index, type, p;
    dtDecodePolyId(ref, salt, index, type, p);
    if (type != DT_POLYTYPE_GROUND || index >= (uint32_t)m_maxTiles)
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtMeshTile* t = &m_tiles[index];
    // The polygon index is checked last, since polyCount can only be read once the header is known
    // to exist.
    if (t->salt != salt || !t->header || p >= (uint32_t)t->header->polyCount)
        return DT_FAILURE | DT_INVALID_PARAM;
    *tile = t;
    *poly = &t->polys[p];
    return DT_SUCCESS;
}

// Performs no checks at all; pass only a reference that is known to be valid, such as one just
// returned by a query.
void dtNavMesh::getTileAndPolyByRefUnsafe(dtPolygonRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    const dtMeshTile* t = &m_tiles[dtDecodePolyIdTile(ref)];
    *tile = t;
    *poly = &t->polys[dtDecodePolyIdPoly(ref)];
}

dtOffMeshConnection* dtNavMesh::offMeshByRef(dtPolygonRef ref) const
{
    if (!ref)
        return nullptr;
    // For connections the polygon field holds the slot in m_offMesh; the tile field is not used.
    uint32_t salt, index, type, slot;
    dtDecodePolyId(ref, salt, index, type, slot);
    if (type != DT_POLYTYPE_OFFMESH_CONNECTION || slot >= m_offMeshCapacity)
        return nullptr;
    dtOffMeshConnection* con = &m_offMesh[slot];
    return con->salt == salt ? con : nullptr;
}

bool dtNavMesh::isValidPolyRef(dtPolygonRef ref) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
        return offMeshByRef(ref) != nullptr;
    const dtMeshTile* tile;
    const dtPoly* poly;
    return dtStatusSucceed(getTileAndPolyByRef(ref, &tile, &poly));
}

// Returns the address of the list head, not its value, so that a caller can also unlink the first
// entry.
unsigned int* dtNavMesh::firstLinkOf(dtPolygonRef ref)
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        dtOffMeshConnection* con = offMeshByRef(ref);
        return con ? &con->firstLink : nullptr;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)) || !tile->polyLinks)
        return nullptr;
    // Going through m_tiles again gives a writable tile from the const pointer.
    return &m_tiles[tile - m_tiles].polyLinks[poly - tile->polys];
}

const dtLink* dtNavMesh::getFirstLink(dtPolygonRef ref) const
{
    const unsigned int* first = const_cast<dtNavMesh*>(this)->firstLinkOf(ref);
    return first ? getLink(*first) : nullptr;
}

// Walks the whole free list, so the cost grows with the number of free links.
int dtNavMesh::getUsedLinkCount() const
{
    int freeCount = 0;
    for (unsigned int i = m_linkFree; i != DT_NULL_LINK; i = m_links[i].next)
        ++freeCount;
    return (int)m_linkCapacity - freeCount;
}

// Hands out a pool index, or DT_NULL_LINK when the pool cannot grow. Growing may move the pool, so
// pointers and references to links must not be kept across this call.
unsigned int dtNavMesh::allocLink()
{
    if (m_linkFree == DT_NULL_LINK)
    {
        // Capacity goes 4, 8, 16 and so on; the test below stops at wraparound and at sizes beyond
        // a positive int.
        const unsigned int capacity = m_linkCapacity ? m_linkCapacity * 2 : 4;
        if (capacity <= m_linkCapacity || (uint64_t)capacity * sizeof(dtLink) > 0x7FFFFFFF)
            return DT_NULL_LINK;
        dtLink* links = (dtLink*)dtRealloc(m_links, (int)(capacity * sizeof(dtLink)));
        if (!links)
            return DT_NULL_LINK;
        m_links = links;
        // Counting down puts the lowest new index at the head: growing from 4 to 8 pushes 7, 6, 5,
        // 4, and 4 is handed out next.
        for (unsigned int i = capacity; i-- > m_linkCapacity;)
        {
            m_links[i].next = m_linkFree;
            m_linkFree = i;
        }
        m_linkCapacity = capacity;
    }
    // The link is not cleared and its next still points into the free list, so the caller has to
    // set every field.
    const unsigned int link = m_linkFree;
    m_linkFree = m_links[link].next;
    return link;
}

// The link must already be out of its polygon's list and must be freed only once; a second free
// would turn the free list into a loop.
void dtNavMesh::freeLink(unsigned int link)
{
    m_links[link].next = m_linkFree;
    m_linkFree = link;
}

// Removes the first link leading from one to the other, in that direction only. An unresolvable
// from is ignored.
void dtNavMesh::removeLinkBetween(dtPolygonRef from, dtPolygonRef to)
{
    unsigned int* first = firstLinkOf(from);
    if (!first)
        return;
    // prev is the address of whatever field leads to the current link, so the head and later
    // entries are unlinked in the same way.
    unsigned int* prev = first;
    for (unsigned int i = *first; i != DT_NULL_LINK; i = m_links[i].next)
    {
        if (m_links[i].ref == to)
        {
            *prev = m_links[i].next;
            if (dtOffMeshConnection* con = (dtDecodePolyIdType(from) == DT_POLYTYPE_OFFMESH_CONNECTION) ? offMeshByRef(from) : nullptr)
            {
                // A connection's links use edge 0 or 1 as the end they belong to; clearing that
                // end's reference marks it as no longer attached.
                if (m_links[i].edge < 2)
                    con->endPoints[m_links[i].edge].ref = 0;
            }
            freeLink(i);
            return;
        }
        prev = &m_links[i].next;
    }
}

void dtNavMesh::connectIntLinks(dtMeshTile* tile)
{
    const dtPolygonRef base = getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPoly* poly = &tile->polys[i];
        // Each link is pushed at the head of the list, so going through the edges backwards leaves
        // the list in ascending edge order.
        for (int j = poly->vertCount - 1; j >= 0; --j)
        {
            const unsigned short nei = poly->neis[j];
            // Inner neighbours are stored as index + 1, so 5 means polygon 4. Zero and values
            // above 0x7FFF are not inner neighbours.
            if (nei < 1 || nei > 0x7FFF)
                continue;
            const unsigned int link = allocLink();
            if (link == DT_NULL_LINK)
                continue;
            dtLink& l = m_links[link];
            l.ref = base | (dtPolygonRef)(nei - 1);
            l.edge = (unsigned char)j;
            // 0xFF marks a link inside the tile, as opposed to a border side from 0 to 7.
            l.side = 0xFF;
            l.bmin = l.bmax = 0;
            l.next = tile->polyLinks[i];
            tile->polyLinks[i] = link;
        }
    }
}

// Looks in tile for polygons whose edge on the given side meets the polyline. con receives their
// references and conarea two floats each: where the shared stretch begins and ends along the
// border.
int dtNavMesh::findConnectingPolys(const float* polyline, int npoints, const dtMeshTile* tile, int side,
                                   dtPolygonRef* con, float* conarea, int maxcon) const
{
    if (npoints < 2)
        return 0;
    float aslabs[kMaxEdgePoints * 2];
    CalcSlabs(polyline, npoints, side, aslabs);
    const float p = EdgePosition(polyline, side);
    const unsigned short code = (unsigned short)(DT_EXT_LINK | side);
    const dtPolygonRef base = getPolyRefBase(tile);
    int n = 0;
    for (int i = 0; i < tile->header->polyCount && n < maxcon; ++i)
    {
        const dtPoly* poly = &tile->polys[i];
        for (int j = 0; j < poly->vertCount; ++j)
        {
            if (poly->neis[j] != code)
                continue;
            const float q = EdgePosition(&tile->verts[poly->verts[j] * 3], side);
            // The edges must lie on the same border line, within 0.01, before the costlier
            // comparison of their shapes.
            if (std::fabs(p - q) > 0.01f)
                continue;
            float points[kMaxEdgePoints * 3];
            const int nb = EdgeDetailPolyline(tile, poly, j, points, kMaxEdgePoints);
            float bslabs[kMaxEdgePoints * 2];
            CalcSlabs(points, nb, side, bslabs);
            if (!SlabsConnect(aslabs, npoints, bslabs, nb, m_params.cellSize))
                continue;
            // The overlap of both edges as a whole, from the later start to the earlier end.
            conarea[n * 2 + 0] = dtMax(aslabs[0], bslabs[0]);
            conarea[n * 2 + 1] = dtMin(aslabs[(npoints - 1) * 2], bslabs[(nb - 1) * 2]);
            con[n] = base | (dtPolygonRef)i;
            n++;
            // A polygon is reported once at most, through its first matching edge.
            break;
        }
    }
    return n;
}

// Adds links from tile to target only; the caller makes a second call with the tiles swapped for
// the way back. Tiles of different surfaces are not linked.
void dtNavMesh::connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side)
{
    if (tile->surfaceID != target->surfaceID)
        return;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPoly* poly = &tile->polys[i];
        for (int j = 0; j < poly->vertCount; ++j)
        {
            const unsigned short nei = poly->neis[j];
            // A border edge carries the external flag and, in its low byte, the side it faces.
            if (!(nei & DT_EXT_LINK) || (nei & 0xFF) != side)
                continue;
            float points[kMaxEdgePoints * 3];
            const int npoints = EdgeDetailPolyline(tile, poly, j, points, kMaxEdgePoints);
            dtPolygonRef nei4[kMaxConnectingPolys];
            float neia[kMaxConnectingPolys * 2];
            // The neighbour sees the shared border from the opposite side, so side 0 here is side
            // 4 there.
            const int nnei =
                findConnectingPolys(points, npoints, target, (side + 4) & 7, nei4, neia, kMaxConnectingPolys);
            const float* va = &tile->verts[poly->verts[j] * 3];
            const float* vb = &tile->verts[poly->verts[(j + 1) % poly->vertCount] * 3];
            for (int k = 0; k < nnei; ++k)
            {
                const unsigned int link = allocLink();
                if (link == DT_NULL_LINK)
                    continue;
                dtLink& l = m_links[link];
                l.ref = nei4[k];
                l.edge = (unsigned char)j;
                l.side = (unsigned char)side;
                l.bmin = l.bmax = 0;
                const int axis = (side == 0 || side == 4) ? 2 : ((side == 2 || side == 6) ? 0 : -1);
                if (axis >= 0)
                {
                    // Turns the shared stretch into fractions of this edge, stored as 0 to 255.
                    // For an edge from 0 to 10 with a stretch from 2.5 to 7.5, the fractions 0.25
                    // and 0.75 become 63 and 191. An edge with no length along the border counts
                    // as open over its full width.
                    const float d = vb[axis] - va[axis];
                    float t1 = d != 0.0f ? (neia[k * 2 + 0] - va[axis]) / d : 0.0f;
                    float t2 = d != 0.0f ? (neia[k * 2 + 1] - va[axis]) / d : 1.0f;
                    // An edge that runs toward smaller coordinates gives the fractions in reverse
                    // order.
                    if (t1 > t2)
                    {
                        const float t = t1;
                        t1 = t2;
                        t2 = t;
                    }
                    l.bmin = (unsigned char)ClampedUnsigned(std::floor(dtClamp(t1, 0.0f, 1.0f) * 255.0f), 0, 255);
                    l.bmax = (unsigned char)ClampedUnsigned(std::floor(dtClamp(t2, 0.0f, 1.0f) * 255.0f), 0, 255);
                }
                l.next = tile->polyLinks[i];
                tile->polyLinks[i] = link;
            }
        }
    }
}

// Everything that can make this fail comes before a slot is taken, so a failed call adds no tile
// and keeps no pointer to data. After success the tile's arrays point into data, which must stay
// in place until the tile is removed.
dtQueryStatus dtNavMesh::addTile(unsigned char* data, int dataSize, int flags, int surfaceID, dtPolygonRef* result)
{
    DebugAssertMainThread();
    if (result)
        *result = 0;
    // The size is checked first, because the header is read straight from the blob.
    if (!data || dataSize < (int)sizeof(dtTileHeader) || !m_posLookup)
        return DT_FAILURE;
    dtTileHeader* header = (dtTileHeader*)data;
    if (header->magic != DT_NAVMESH_MAGIC)
        return DT_FAILURE | DT_WRONG_MAGIC;
    if (header->version != DT_NAVMESH_VERSION)
        return DT_FAILURE | DT_WRONG_VERSION;
    // Only one tile may exist for each position and surface; the old one has to be removed before
    // it can be replaced.
    if (getTileAt(header->x, header->y, surfaceID))
        return DT_FAILURE;
    // The size worked out from the header's counts must match exactly before the contents are
    // examined.
    if (dtCalcTileDataSize(*header) != (int64_t)dataSize)
        return DT_FAILURE;
    const dtQueryStatus valid = dtValidateTileData(data, dataSize);
    if (dtStatusFailed(valid))
        return valid;

    if (m_nextFree == DT_NULL_LINK)
    {
        const unsigned int capacity = m_maxTiles ? (unsigned int)m_maxTiles * 2 : 4;
        if (capacity <= (unsigned int)m_maxTiles || capacity > kMaxTileSlots ||
            (uint64_t)capacity * sizeof(dtMeshTile) > 0x7FFFFFFF)
            return DT_FAILURE | DT_OUT_OF_MEMORY;
        // This may move the tile array, so tile pointers obtained before an addTile call must not
        // be used after it.
        dtMeshTile* tiles = (dtMeshTile*)dtRealloc(m_tiles, (int)(capacity * sizeof(dtMeshTile)));
        if (!tiles)
            return DT_FAILURE | DT_OUT_OF_MEMORY;
        m_tiles = tiles;
        for (unsigned int i = capacity; i-- > (unsigned int)m_maxTiles;)
        {
            memset(&m_tiles[i], 0, sizeof(dtMeshTile));
            // Salts start at 1 and go into every reference, where a value of 0 stands for none.
            m_tiles[i].salt = 1;
            m_tiles[i].next = m_nextFree;
            m_nextFree = i;
        }
        m_maxTiles = (int)capacity;
    }

    // One link list head per polygon, held outside the blob and freed separately; it stays null
    // for a tile without polygons.
    unsigned int* polyLinks = nullptr;
    if (header->polyCount > 0)
    {
        polyLinks = (unsigned int*)dtAlloc((int)sizeof(unsigned int) * header->polyCount);
        if (!polyLinks)
            return DT_FAILURE | DT_OUT_OF_MEMORY;
        for (int i = 0; i < header->polyCount; ++i)
            polyLinks[i] = DT_NULL_LINK;
    }

    const unsigned int index = m_nextFree;
    dtMeshTile* tile = &m_tiles[index];
    // next serves both the free list and the bucket chain, so it must be read here before the
    // bucket insertion overwrites it.
    m_nextFree = tile->next;

    const unsigned int bucket = ComputeTileHash(header->x, header->y);
    tile->next = m_posLookup[bucket];
    m_posLookup[bucket] = index;

    // The sections follow the header in a fixed order, and each pointer depends on the sizes
    // before it. Vertices take 12 bytes, three floats each.
    unsigned char* p = data + sizeof(dtTileHeader);
    tile->header = header;
    tile->verts = (float*)p;
    p += (size_t)header->vertCount * 12;
    tile->polys = (dtPoly*)p;
    p += (size_t)header->polyCount * sizeof(dtPoly);
    tile->detailMeshes = (dtDetailSubMesh*)p;
    p += (size_t)header->detailMeshCount * sizeof(dtDetailSubMesh);
    tile->detailVerts = (float*)p;
    p += (size_t)header->detailVertCount * 12;
    tile->detailTris = (dtDetailTriangle*)p;
    p += (size_t)header->detailTriCount * sizeof(dtDetailTriangle);
    // Without tree nodes the pointer stays null, which makes queryPolygonsInTile test each polygon
    // in turn.
    tile->bvTree = header->bvNodeCount ? (dtTileBVNode*)p : nullptr;
    tile->polyLinks = polyLinks;
    tile->surfaceID = surfaceID;
    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = flags;

    connectIntLinks(tile);

    const dtMeshTile* neighbours[kMaxTilesAtLocation];
    for (int side = 0; side < 8; ++side)
    {
        const int n = getNeighbourTilesAt(header->x, header->y, side, neighbours, kMaxTilesAtLocation);
        for (int k = 0; k < n; ++k)
        {
            dtMeshTile* other = &m_tiles[neighbours[k] - m_tiles];
            // Links are one-way, so both directions are made here, each from its own side of the
            // border.
            connectExtLinks(tile, other, side);
            connectExtLinks(other, tile, (side + 4) & 7);
        }
    }

    // The bounds widen before connections reconnect: their nearest-polygon search
    // only looks at tiles inside the bounds, and an end may lie on this tile.
    m_tileMinX = dtMin(m_tileMinX, header->x);
    // removeTile does not shrink these bounds again; after a removal, queries may look up
    // positions that hold no tile.
    m_tileMinY = dtMin(m_tileMinY, header->y);
    m_tileMaxX = dtMax(m_tileMaxX, header->x);
    m_tileMaxY = dtMax(m_tileMaxY, header->y);
    connectOffMeshConnectionsToTile();

    if (result)
        *result = getTileRef(tile);
    m_tileCount++;
    return DT_SUCCESS;
}

// Empties the link lists of all polygons in the tile and removes the links that lead back to them.
// References to this tile must still resolve, so its salt and header have to be intact.
void dtNavMesh::unconnectLinks(dtMeshTile* tile)
{
    const dtPolygonRef base = getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPolygonRef ref = base | (dtPolygonRef)i;
        unsigned int link = tile->polyLinks[i];
        tile->polyLinks[i] = DT_NULL_LINK;
        while (link != DT_NULL_LINK)
        {
            // Read before freeLink, which reuses next for the free list.
            const unsigned int next = m_links[link].next;
            const dtPolygonRef neighbour = m_links[link].ref;
            // A polygon's own list has already been detached above, so a link to itself has no
            // counterpart to look for.
            if (neighbour != ref)
                removeLinkBetween(neighbour, ref);
            freeLink(link);
            link = next;
        }
    }
}

dtQueryStatus dtNavMesh::removeTile(dtPolygonRef ref, unsigned char** data, int* dataSize)
{
    DebugAssertMainThread();
    if (!ref || dtDecodePolyIdType(ref) != DT_POLYTYPE_GROUND)
        return DT_FAILURE | DT_INVALID_PARAM;
    const uint32_t index = dtDecodePolyIdTile(ref);
    if (index >= (uint32_t)m_maxTiles)
        return DT_FAILURE | DT_INVALID_PARAM;
    dtMeshTile* tile = &m_tiles[index];
    if (tile->salt != dtDecodePolyIdSalt(ref) || !tile->header)
        return DT_FAILURE | DT_INVALID_PARAM;

    // Takes the tile out of its bucket while the header can still be read; the header lies in the
    // blob, which may be freed below.
    unsigned int* prev = &m_posLookup[ComputeTileHash(tile->header->x, tile->header->y)];
    while (*prev != DT_NULL_LINK)
    {
        if (*prev == index)
        {
            *prev = tile->next;
            break;
        }
        prev = &m_tiles[*prev].next;
    }

    // Both calls have to come before the slot is cleared, as they work with the tile's links and
    // references.
    unconnectLinks(tile);
    unconnectOffMeshConnectionsToTile(tile);

    // A blob owned by the mesh is freed and the caller gets null and 0; otherwise the blob goes
    // back to the caller.
    if (tile->flags & DT_TILE_FREE_DATA)
    {
        dtFree(tile->data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile->data;
        if (dataSize)
            *dataSize = tile->dataSize;
    }
    dtFree(tile->polyLinks);
    // The salt has to survive the memset. Moving it on is what makes references to the removed
    // tile fail once the slot is used again.
    const unsigned int salt = dtNextSalt(tile->salt);
    memset(tile, 0, sizeof(dtMeshTile));
    tile->salt = salt;
    tile->next = m_nextFree;
    m_nextFree = index;
    m_tileCount--;
    return DT_SUCCESS;
}

dtQueryStatus dtNavMesh::queryPolygons(const float* center, const float* extents, dtQueryCallback* callback) const
{
    const float bmin[3] = { center[0] - extents[0], center[1] - extents[1], center[2] - extents[2] };
    const float bmax[3] = { center[0] + extents[0], center[1] + extents[1], center[2] + extents[2] };
    // Limiting the range to the known tiles keeps huge extents from looping over empty positions.
    // With tileSize 10, centre 12 and extent 5, the span 7 to 17 covers tiles 0 and 1.
    const int x0 = dtMax(ClampedFloor(bmin[0] / m_params.tileSize), m_tileMinX);
    const int x1 = dtMin(ClampedFloor(bmax[0] / m_params.tileSize), m_tileMaxX);
    const int y0 = dtMax(ClampedFloor(bmin[2] / m_params.tileSize), m_tileMinY);
    const int y1 = dtMin(ClampedFloor(bmax[2] / m_params.tileSize), m_tileMaxY);
    const dtMeshTile* tiles[kMaxTilesAtLocation];
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const int n = getTilesAt(x, y, tiles, kMaxTilesAtLocation);
            for (int k = 0; k < n; ++k)
                queryPolygonsInTile(tiles[k], center, extents, callback);
        }
    return DT_SUCCESS;
}

void dtNavMesh::queryPolygonsInTile(const dtMeshTile* tile, const float* center, const float* extents,
                                    dtQueryCallback* callback) const
{
    const float qmin[3] = { center[0] - extents[0], center[1] - extents[1], center[2] - extents[2] };
    const float qmax[3] = { center[0] + extents[0], center[1] + extents[1], center[2] + extents[2] };
    const dtPolygonRef base = getPolyRefBase(tile);
    const dtPoly* polys[kQueryBatch];
    dtPolygonRef refs[kQueryBatch];
    int n = 0;
    auto collect = [&](int index) {
        polys[n] = &tile->polys[index];
        refs[n] = base | (dtPolygonRef)index;
        // Results go out in batches of 32, so 70 hits arrive as 32, 32 and 6. The arrays live on
        // the stack and are reused, so a callback must copy what it wants to keep.
        if (++n == kQueryBatch)
        {
            callback->processPolygons(tile, polys, refs, n);
            n = 0;
        }
    };
    if (tile->bvTree)
    {
        const float* tbmin = tile->header->bmin;
        const float* tbmax = tile->header->bmax;
        const float qfac = tile->header->bvQuantFactor;
        unsigned short bmin[3], bmax[3];
        // Converts the query box to the tree's whole-number units, measured from the tile's lower
        // corner. The minimum is rounded down to even and the maximum up to odd, so rounding
        // cannot lose a hit: 7.6 becomes 6, and 12.3 becomes 13. Hits are therefore candidates,
        // not exact overlaps.
        for (int k = 0; k < 3; ++k)
        {
            const float lo = dtClamp(qmin[k], tbmin[k], tbmax[k]) - tbmin[k];
            const float hi = dtClamp(qmax[k], tbmin[k], tbmax[k]) - tbmin[k];
            bmin[k] = (unsigned short)(ClampedUnsigned(qfac * lo, 0.0f, 65535.0f) & 0xFFFE);
            bmax[k] = (unsigned short)(ClampedUnsigned(qfac * hi + 1.0f, 0.0f, 65535.0f) | 1);
        }
        const dtTileBVNode* node = tile->bvTree;
        const dtTileBVNode* end = tile->bvTree + tile->header->bvNodeCount;
        // Nodes are read front to back without a stack: a leaf or an overlapping node moves on by
        // one, and a rejected inner node skips ahead by its negated i.
        while (node < end)
        {
            const bool overlap = dtOverlapQuantBounds(bmin, bmax, node->bmin, node->bmax);
            const bool leaf = node->i >= 0;
            if (leaf && overlap)
                collect(node->i);
            if (overlap || leaf)
                node++;
            else
                node += -node->i;
        }
    }
    else
    {
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const dtPoly* poly = &tile->polys[i];
            float pmin[3], pmax[3];
            // The box is built from the polygon's corners alone; detail vertices do not widen it.
            dtVcopy(pmin, &tile->verts[poly->verts[0] * 3]);
            dtVcopy(pmax, pmin);
            for (int j = 1; j < poly->vertCount; ++j)
            {
                dtVmin(pmin, &tile->verts[poly->verts[j] * 3]);
                dtVmax(pmax, &tile->verts[poly->verts[j] * 3]);
            }
            if (dtOverlapBounds(qmin, qmax, pmin, pmax))
                collect(i);
        }
    }
    // Delivers the last partial batch; if nothing is left over, no call is made.
    if (n > 0)
        callback->processPolygons(tile, polys, refs, n);
}

// Measures against the detail triangles, so the result follows the detailed surface height.
// closest is written only when true is returned; a polygon without detail triangles gives false.
bool dtNavMesh::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos,
                                         float* closest) const
{
    const dtDetailSubMesh* pd = &tile->detailMeshes[poly - tile->polys];
    float best = FLT_MAX;
    bool found = false;
    for (int t = 0; t < pd->triCount; ++t)
    {
        const dtDetailTriangle& tri = tile->detailTris[pd->triBase + t];
        float pt[3];
        dtClosestPtPointTriangle(pt, pos, dtDetailVertex(tile, poly, pd, tri.v[0]), dtDetailVertex(tile, poly, pd, tri.v[1]),
                                 dtDetailVertex(tile, poly, pd, tri.v[2]));
        const float d = dtVdistSqr(pos, pt);
        if (d < best)
        {
            best = d;
            dtVcopy(closest, pt);
            found = true;
        }
    }
    return found;
}

// The extents only select candidates by their boxes, so the nearest point itself may lie outside
// them. With no candidate the result is 0 and nearestPt becomes the origin, so check the reference
// before using the point.
dtPolygonRef dtNavMesh::findNearestPoly(const float* center, const float* extents, float* nearestPt) const
{
    NearestPolyCallback callback(this, center);
    queryPolygons(center, extents, &callback);
    if (nearestPt)
        dtVcopy(nearestPt, callback.m_Point);
    return callback.m_Ref;
}

// A reference that does not resolve gives 0 for both values, the same as a polygon with no flags
// and area 0. Either output may be null.
void dtNavMesh::getPolyFlagsAndArea(dtPolygonRef ref, unsigned int* flags, unsigned char* area) const
{
    unsigned int f = 0;
    unsigned char a = 0;
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        if (const dtOffMeshConnection* con = offMeshByRef(ref))
        {
            f = con->flags;
            a = con->area;
        }
    }
    else
    {
        const dtMeshTile* tile;
        const dtPoly* poly;
        if (dtStatusSucceed(getTileAndPolyByRef(ref, &tile, &poly)))
        {
            f = poly->flags;
            a = poly->area;
        }
    }
    if (flags)
        *flags = f;
    if (area)
        *area = a;
}

unsigned int dtNavMesh::getPolyFlags(dtPolygonRef ref) const
{
    unsigned int flags;
    getPolyFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

unsigned char dtNavMesh::getPolyArea(dtPolygonRef ref) const
{
    unsigned char area;
    getPolyFlagsAndArea(ref, nullptr, &area);
    return area;
}

// Copies the corners and, if asked, the ground neighbours of each edge. verts needs three floats
// per corner and neighbours maxNeisPerEdge entries per edge. Off-mesh connections and stale
// references give 0.
int dtNavMesh::getPolyGeometry(dtPolygonRef ref, float* verts, dtPolygonRef* neighbours, int maxNeisPerEdge) const
{
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)))
        return 0;
    const int n = poly->vertCount;
    for (int i = 0; i < n; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (neighbours && maxNeisPerEdge > 0)
    {
        // Zero marks an unused entry, which the search for a free place below relies on.
        for (int i = 0; i < n * maxNeisPerEdge; ++i)
            neighbours[i] = 0;
        for (unsigned int k = tile->polyLinks[poly - tile->polys]; k != DT_NULL_LINK; k = m_links[k].next)
        {
            const dtLink& link = m_links[k];
            // Off-mesh links are left out, since their targets are not polygons across an edge.
            if (dtDecodePolyIdType(link.ref) != DT_POLYTYPE_GROUND || link.edge >= n)
                continue;
            // Each edge owns a fixed block: with 4 neighbours per edge, edge 2 uses entries 8 to
            // 11. Neighbours that do not fit into the block are dropped.
            dtPolygonRef* block = &neighbours[link.edge * maxNeisPerEdge];
            for (int s = 0; s < maxNeisPerEdge; ++s)
                if (!block[s])
                {
                    block[s] = link.ref;
                    break;
                }
        }
    }
    return n;
}
