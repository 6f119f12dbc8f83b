#pragma once

// The navigation tile blob, byte for byte: a 72-byte header followed, with no
// padding, by vertices, polygons, detail sub-meshes, detail vertices, detail
// triangles and BV nodes. Also the 64-bit polygon reference and the 32-bit
// status word of every mesh and query operation.

#include <cstdint>

typedef uint64_t dtPolygonRef;
typedef uint32_t dtQueryStatus;

static const uint32_t DT_NAVMESH_MAGIC = 0x444E4156; // 'D' 'N' 'A' 'V'
static const int DT_NAVMESH_VERSION = 16;
static const int DT_VERTS_PER_POLYGON = 6;
/// Neighbour code bit of a portal to the neighbouring tile on side (code & 0xFF).
static const unsigned short DT_EXT_LINK = 0x8000;
static const unsigned int DT_NULL_LINK = 0xFFFFFFFF;

static const dtQueryStatus DT_FAILURE = 1u << 31;
static const dtQueryStatus DT_SUCCESS = 1u << 30;
static const dtQueryStatus DT_IN_PROGRESS = 1u << 29;
static const dtQueryStatus DT_STATUS_DETAIL_MASK = 0x0ffffff;
static const dtQueryStatus DT_WRONG_MAGIC = 1 << 0;
static const dtQueryStatus DT_WRONG_VERSION = 1 << 1;
static const dtQueryStatus DT_OUT_OF_MEMORY = 1 << 2;
static const dtQueryStatus DT_INVALID_PARAM = 1 << 3;
static const dtQueryStatus DT_BUFFER_TOO_SMALL = 1 << 4;
static const dtQueryStatus DT_OUT_OF_NODES = 1 << 5;
static const dtQueryStatus DT_PARTIAL_RESULT = 1 << 6;

inline bool dtStatusSucceed(dtQueryStatus status)
{
    return (status & DT_SUCCESS) != 0;
}
inline bool dtStatusFailed(dtQueryStatus status)
{
    return (status & DT_FAILURE) != 0;
}
inline bool dtStatusInProgress(dtQueryStatus status)
{
    return (status & DT_IN_PROGRESS) != 0;
}
inline bool dtStatusDetail(dtQueryStatus status, uint32_t detail)
{
    return (status & detail) != 0;
}

enum dtTileFlags
{
    /// The mesh owns the blob and frees it through the navigation free hook.
    DT_TILE_FREE_DATA = 0x01
};

/// What a polygon reference names.
enum dtPolyTypes
{
    DT_POLYTYPE_GROUND = 0,
    DT_POLYTYPE_OFFMESH_CONNECTION = 1
};

#pragma pack(push, 1)
struct dtTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    int32_t userId; ///< Not interpreted; rewriting tools copy it.
    int32_t polyCount;
    int32_t vertCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};

struct dtPoly
{
    uint16_t verts[DT_VERTS_PER_POLYGON];
    uint16_t neis[DT_VERTS_PER_POLYGON];
    uint32_t flags;
    uint8_t vertCount;
    uint8_t area;
    uint8_t pad[2];
};

struct dtDetailSubMesh
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};

struct dtDetailTriangle
{
    uint16_t v[3];
    uint16_t flags; ///< Carried, not read here.
};

struct dtTileBVNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t i; ///< >= 0: leaf of polygon i; < 0: inner node whose subtree spans -i nodes.
};
#pragma pack(pop)

static_assert(sizeof(dtTileHeader) == 72, "tile header is 72 bytes");
static_assert(sizeof(dtPoly) == 32, "polygon is 32 bytes");
static_assert(sizeof(dtDetailSubMesh) == 12, "detail sub-mesh is 12 bytes");
static_assert(sizeof(dtDetailTriangle) == 8, "detail triangle is 8 bytes");
static_assert(sizeof(dtTileBVNode) == 16, "BV node is 16 bytes");

// Polygon reference: salt 16 | tile index 28 | type 4 | polygon index 16.
inline dtPolygonRef dtEncodePolyId(uint32_t salt, uint32_t tile, uint32_t type, uint32_t poly)
{
    return ((dtPolygonRef)(salt & 0xFFFF) << 48) | ((dtPolygonRef)(tile & 0xFFFFFFF) << 20) |
           ((dtPolygonRef)(type & 0xF) << 16) | (dtPolygonRef)(poly & 0xFFFF);
}

inline void dtDecodePolyId(dtPolygonRef ref, uint32_t& salt, uint32_t& tile, uint32_t& type, uint32_t& poly)
{
    salt = (uint32_t)(ref >> 48);
    tile = (uint32_t)((ref >> 20) & 0xFFFFFFF);
    type = (uint32_t)((ref >> 16) & 0xF);
    poly = (uint32_t)(ref & 0xFFFF);
}

inline uint32_t dtDecodePolyIdSalt(dtPolygonRef ref)
{
    return (uint32_t)(ref >> 48);
}
inline uint32_t dtDecodePolyIdTile(dtPolygonRef ref)
{
    return (uint32_t)((ref >> 20) & 0xFFFFFFF);
}
inline uint32_t dtDecodePolyIdType(dtPolygonRef ref)
{
    return (uint32_t)((ref >> 16) & 0xF);
}
inline uint32_t dtDecodePolyIdPoly(dtPolygonRef ref)
{
    return (uint32_t)(ref & 0xFFFF);
}

/// The generation after salt, kept in 16 bits: 1 follows 65535, never 0.
inline uint32_t dtNextSalt(uint32_t salt)
{
    salt = (salt + 1) & 0xFFFF;
    return salt == 0 ? 1 : salt;
}

/// The blob size the header's counts promise, computed in 64 bits; -1 for a negative count.
int64_t dtCalcTileDataSize(const dtTileHeader& header);

/// Reverses the byte order of the 18 header words when the magic and version
/// read right in either order; otherwise false and nothing changes.
bool dtNavMeshHeaderSwapEndian(unsigned char* data);
/// Reverses the byte order of everything after a native header; false (and
/// nothing changed) for a foreign header, a size below 72, negative counts or
/// a size the counts disagree with.
bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize);

/// The structural checks a tile must pass before the mesh reads it in place:
/// vertex counts 3..6, vertex and neighbour indices in range, one detail
/// sub-mesh per polygon with its ranges inside their sections, BV leaves
/// naming polygons and escape offsets inside the tree. The blob's size must
/// already match its header. Success, or failure | invalid parameter.
dtQueryStatus dtValidateTileData(const unsigned char* data, int dataSize);
