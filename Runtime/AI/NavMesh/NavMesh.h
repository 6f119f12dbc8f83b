#pragma once

// The navigation mesh: tiles (blobs read in place) on a square grid, the
// links between their polygons inside a tile and across tile borders, the
// run-time off-mesh connections, and the low-level lookups the queries and
// the crowd build on. Main thread only, while no query runs.

#include "Runtime/AI/NavMesh/NavMeshTypes.h"

struct dtNavMeshParams
{
    float tileSize;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cellSize;
};

/// One entry of the mesh's shared link pool.
struct dtLink
{
    dtPolygonRef ref;   ///< The polygon or off-mesh connection this link leads to.
    unsigned int next;  ///< Next link of the same owner (or of the free list); DT_NULL_LINK ends.
    unsigned char edge; ///< Owner polygon's edge; for a connection's links the end (0 or 1).
    unsigned char side; ///< Tile side 0-7 across a border, 255 otherwise.
    unsigned char bmin; ///< Part of the owner's edge the neighbour covers, 0-255.
    unsigned char bmax;
};

/// One slot of the mesh's tile array.
struct dtMeshTile
{
    int surfaceID;       ///< The data set id; tiles link only within one.
    unsigned int salt;   ///< 16-bit generation of the slot.
    dtTileHeader* header; ///< Null when the slot is free.
    unsigned int* polyLinks; ///< Per polygon its first link, DT_NULL_LINK for none.
    dtPoly* polys;
    float* verts;
    dtDetailSubMesh* detailMeshes;
    float* detailVerts;
    dtDetailTriangle* detailTris;
    dtTileBVNode* bvTree; ///< Null without a tree.
    unsigned char* data;
    int dataSize;
    int flags;
    unsigned int next;
};

struct dtOffMeshConnectionParams
{
    float startPos[3];
    float endPos[3];
    float radius;
    float costModifier;
    unsigned char direction; ///< Bit 0: bidirectional.
    unsigned int flags;
    unsigned char area;
    unsigned short linkType;
    unsigned int userID;
};

struct dtOffMeshConnectionEnd
{
    float pos[3];     ///< As given.
    float mapped[3];  ///< Nearest point on the end's polygon once connected.
    dtPolygonRef ref; ///< The end's ground polygon, 0 while unconnected.
};

struct dtOffMeshConnection
{
    dtOffMeshConnectionEnd endPoints[2];
    float radius;
    float costModifier; ///< -1: the area's cost.
    unsigned char direction;
    unsigned int flags;
    unsigned char area;
    unsigned short linkType;
    unsigned int userID;
    unsigned int firstLink;
    unsigned int salt;
    unsigned int next;
};

/// The vertex of a detail triangle index: a polygon vertex or one of the polygon's extra detail vertices.
const float* dtDetailVertex(const dtMeshTile* tile, const dtPoly* poly, const dtDetailSubMesh* pd, int index);

/// Receives the polygons of a box query in batches of at most 32, all of one tile.
class dtQueryCallback
{
public:
    virtual ~dtQueryCallback() {}
    virtual void processPolygons(const dtMeshTile* tile, const dtPoly** polys, const dtPolygonRef* refs, int count) = 0;
};

class dtNavMesh
{
public:
    dtNavMesh();
    ~dtNavMesh();
    dtNavMesh(const dtNavMesh&) = delete;
    dtNavMesh& operator=(const dtNavMesh&) = delete;

    dtQueryStatus init(const dtNavMeshParams& params);
    const dtNavMeshParams& getParams() const { return m_params; }

    /// Adds a tile read in place from data (at least 4-byte aligned); flags DT_TILE_FREE_DATA hands it over.
    dtQueryStatus addTile(unsigned char* data, int dataSize, int flags, int surfaceID, dtPolygonRef* result);
    /// Removes a tile; an unowned blob is handed back through data and dataSize.
    dtQueryStatus removeTile(dtPolygonRef ref, unsigned char** data, int* dataSize);
    /// Returns every link of the tile's polygons to the pool, after removing the neighbours' links back.
    void unconnectLinks(dtMeshTile* tile);

    void calcTileLoc(const float* pos, int* tx, int* ty) const;
    const dtMeshTile* getTileAt(int x, int y, int surfaceID) const;
    int getTilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const;
    int getNeighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const;
    dtPolygonRef getTileRefAt(int x, int y, int surfaceID) const;
    dtPolygonRef getTileRef(const dtMeshTile* tile) const;
    dtPolygonRef getPolyRefBase(const dtMeshTile* tile) const;
    const dtMeshTile* getTileByRef(dtPolygonRef ref) const;
    int getMaxTiles() const { return m_maxTiles; }
    const dtMeshTile* getTile(int i) const { return &m_tiles[i]; }
    int getTileCount() const { return m_tileCount; }

    dtQueryStatus getTileAndPolyByRef(dtPolygonRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    void getTileAndPolyByRefUnsafe(dtPolygonRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    bool isValidPolyRef(dtPolygonRef ref) const;
    const dtLink* getFirstLink(dtPolygonRef ref) const;
    const dtLink* getLink(unsigned int index) const { return index == DT_NULL_LINK ? nullptr : &m_links[index]; }
    /// Links taken from the pool and not returned.
    int getUsedLinkCount() const;

    dtQueryStatus queryPolygons(const float* center, const float* extents, dtQueryCallback* callback) const;
    void queryPolygonsInTile(const dtMeshTile* tile, const float* center, const float* extents,
                             dtQueryCallback* callback) const;
    dtPolygonRef findNearestPoly(const float* center, const float* extents, float* nearestPt) const;
    /// The closest point on the polygon's detail triangles; false when it has none.
    bool closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const;

    unsigned int getPolyFlags(dtPolygonRef ref) const;
    unsigned char getPolyArea(dtPolygonRef ref) const;
    void getPolyFlagsAndArea(dtPolygonRef ref, unsigned int* flags, unsigned char* area) const;
    /// Copies the polygon's vertices (and per edge up to maxNeisPerEdge neighbour references); its vertex count.
    int getPolyGeometry(dtPolygonRef ref, float* verts, dtPolygonRef* neighbours, int maxNeisPerEdge) const;

    // Off-mesh connections.
    dtPolygonRef addOffMeshConnection(const dtOffMeshConnectionParams& params);
    dtQueryStatus removeOffMeshConnection(dtPolygonRef ref);
    void clearAllOffMeshConnection();
    const dtOffMeshConnection* getOffMeshConnection(dtPolygonRef ref) const;
    const dtOffMeshConnection* getOffMeshConnectionUnsafe(dtPolygonRef ref) const;
    dtQueryStatus getOffMeshConnectionEndPoints(dtPolygonRef prevRef, dtPolygonRef conRef, float* startPos,
                                                float* endPos) const;
    dtQueryStatus setOffMeshConnectionCostModifier(dtPolygonRef ref, float costOverride);
    dtQueryStatus setOffMeshConnectionFlags(dtPolygonRef ref, unsigned int flags);
    dtQueryStatus getOffMeshConnectionUserId(dtPolygonRef ref, unsigned int* userId) const;
    const dtOffMeshConnection* getFirstOffMeshConnection() const;
    const dtOffMeshConnection* getNextOffMeshConnection(const dtOffMeshConnection* con) const;
    void connectOffMeshConnection(unsigned int index);
    void unconnectOffMeshConnection(unsigned int index);
    void connectOffMeshConnectionsToTile();
    void unconnectOffMeshConnectionsToTile(const dtMeshTile* tile);
    void removeLinkBetween(dtPolygonRef from, dtPolygonRef to);
    unsigned int getOffMeshConnectionRevision() const { return m_revision; }

private:
    unsigned int allocLink();
    void freeLink(unsigned int link);
    unsigned int* firstLinkOf(dtPolygonRef ref);
    dtOffMeshConnection* offMeshByRef(dtPolygonRef ref) const;
    void connectIntLinks(dtMeshTile* tile);
    void connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side);
    int findConnectingPolys(const float* polyline, int npoints, const dtMeshTile* tile, int side, dtPolygonRef* con,
                            float* conarea, int maxcon) const;
    void bumpRevision();

    dtNavMeshParams m_params;
    unsigned int* m_posLookup;
    dtMeshTile* m_tiles;
    int m_maxTiles;
    unsigned int m_nextFree;
    int m_tileCount;
    dtLink* m_links;
    unsigned int m_linkCapacity;
    unsigned int m_linkFree;
    dtOffMeshConnection* m_offMesh;
    unsigned int m_offMeshCapacity;
    unsigned int m_offMeshFree;
    unsigned int m_offMeshActive;
    unsigned int m_revision;
    int m_tileMinX, m_tileMinY, m_tileMaxX, m_tileMaxY;
};

/// A new empty mesh (through the allocation hooks), or null.
dtNavMesh* dtAllocNavMesh();
/// Destroys a mesh and everything it owns; null is allowed.
void dtFreeNavMesh(dtNavMesh* mesh);
