#pragma once

// Test fixture: writes navigation tile blobs from an ASCII map. One character
// is one world unit: '.' walkable area 0, '0'-'9' walkable with that area,
// '#' no polygon; row index = z, column = x. Every walkable cell (or block of
// cellSize x cellSize characters, all walkable) becomes one quad with the
// vertices (x0,z0), (x0,z1), (x1,z1), (x1,z0), flags 1 << area, one detail
// sub-mesh of the triangles (0,1,2) and (0,2,3), and neighbour codes: index + 1
// inside the tile, 0x8000 | side on a tile border facing any walkable cell,
// 0 otherwise.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NavTestWorld
{
public:
    /// rows[z][x]; tileSize in world units (cells of size 1).
    NavTestWorld(std::vector<std::string> rows, int tileSize);

    /// Optional height y(x, z) of every vertex (0 without one).
    std::function<float(float, float)> height;

    /// When not 0, every quad's detail surface gets one detail vertex at its centre raised by this much and the
    /// four triangles (k, k + 1, centre).
    float raisedCentre = 0.0f;

    /// Quads share the vertices at equal positions (as baked tiles do) instead of four of their own each.
    bool sharedVertices = false;

    /// An extra quad of a tile at height y over [x0, x1] x [z0, z1] (world units), linked to nothing, area 0.
    struct ExtraQuad
    {
        float x0, z0, x1, z1, y;
    };
    /// Extra quads appended after the map's polygons of whichever tile holds their minimum corner.
    std::vector<ExtraQuad> extraQuads;

    /// The blob of tile (tx, ty): cellSize world units per quad, with or without a BV tree.
    std::vector<uint8_t> BuildTile(int tx, int ty, bool bvTree = false, int cellSize = 1) const;

    /// Whether the character at (x, z) is walkable (false outside the map).
    bool Walkable(int x, int z) const;
    int Width() const;
    int Depth() const { return (int)m_Rows.size(); }
    int TileSize() const { return m_TileSize; }

private:
    std::vector<std::string> m_Rows;
    int m_TileSize;
};

class NavMeshData;

/// Fills data with a tile blob for every tile of the world, in rows of tiles
/// along x, and the bake settings the navigation tests use: the world's tile
/// size, walkable height 2, the given radius, climb 0.4, cell size 0.2.
void FillNavMeshData(const NavTestWorld& world, NavMeshData& data, float walkableRadius = 0.5f, bool bvTree = false);

/// A blob copied into word-aligned storage (the mesh reads blobs in place and needs 4-byte alignment).
struct NavTileBlob
{
    explicit NavTileBlob(const std::vector<uint8_t>& bytes);
    unsigned char* data() { return (unsigned char*)words.data(); }
    int size() const { return byteSize; }
    std::vector<uint64_t> words;
    int byteSize;
};
