/*
 * Turns an ASCII map into binary navigation tiles and wraps them for tests. BuildTile first
 * gathers the walkable blocks and extra quads of one tile, then builds a vertex table and a header
 * from them, and finally writes the sections back to back. The position of a quad in the gathered
 * list is its polygon index, and neighbour codes, detail meshes and tree leaves all depend on that
 * order staying the same. FillNavMeshData calls BuildTile across the map, while NavTileBlob gives
 * one finished blob aligned storage.
 */
#include "Runtime/AI/Tests/NavTestWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/AI/NavMeshData.h"

namespace
{
// One walkable block of the map. Its box spans the heights of its four corners and feeds the BV
// tree.
struct Cell
{
    int x, z;   // minimum corner in world units
    int area;
    float bmin[3], bmax[3];
};

// A polygon's box in quantised units, with i as the polygon index that ends up in the leaf.
struct BVItem
{
    uint16_t bmin[3], bmax[3];
    int i;
};

// Writes the subtree for items [begin, end) in depth-first order and reorders that range as it
// goes. The range must hold at least one item, since an empty one would never reach the leaf case
// and would recurse without end.
void Subdivide(std::vector<BVItem>& items, int begin, int end, std::vector<dtTileBVNode>& nodes)
{
    const int count = end - begin;
    const int index = (int)nodes.size();
    // Reserves the parent's slot ahead of its children. The finished node is stored by index
    // later, because the recursion may reallocate the vector.
    nodes.push_back(dtTileBVNode());
    dtTileBVNode node;
    if (count == 1)
    {
        memcpy(node.bmin, items[begin].bmin, sizeof(node.bmin));
        memcpy(node.bmax, items[begin].bmax, sizeof(node.bmax));
        node.i = items[begin].i;
        nodes[index] = node;
        return;
    }
    for (int k = 0; k < 3; ++k)
    {
        node.bmin[k] = 0xFFFF;
        node.bmax[k] = 0;
    }
    for (int j = begin; j < end; ++j)
        for (int k = 0; k < 3; ++k)
        {
            node.bmin[k] = std::min(node.bmin[k], items[j].bmin[k]);
            node.bmax[k] = std::max(node.bmax[k], items[j].bmax[k]);
        }
    // Splits along the longest side of the box; on a tie the lower axis stays, as the comparison
    // is strict.
    int axis = 0;
    int longest = node.bmax[0] - node.bmin[0];
    for (int k = 1; k < 3; ++k)
        if (node.bmax[k] - node.bmin[k] > longest)
        {
            longest = node.bmax[k] - node.bmin[k];
            axis = k;
        }
    // A stable sort keeps items with equal minimum in their earlier order, so the same map gives
    // the same tree.
    std::stable_sort(items.begin() + begin, items.begin() + end,
                     [axis](const BVItem& a, const BVItem& b) { return a.bmin[axis] < b.bmin[axis]; });
    // With two or more items both halves are non-empty: 5 items split into 2 and 3.
    const int split = begin + count / 2;
    Subdivide(items, begin, split, nodes);
    Subdivide(items, split, end, nodes);
    // An inner node stores the negated node count of its subtree, itself included, so a reader can
    // skip it whole. Three items make 5 nodes, so the root holds -5; leaves hold an index of 0 or
    // more.
    node.i = -((int)nodes.size() - index);
    nodes[index] = node;
}

// Rounds minimums down and maximums up so that a quantised box does not shrink: 2.3 becomes 2 or
// 3. The clamp comes before the cast to keep the value within 16 bits.
uint16_t Quantise(float v, bool up)
{
    const float q = up ? std::ceil(v) : std::floor(v);
    return (uint16_t)std::max(0.0f, std::min(65535.0f, q));
}

// Copies the object's raw bytes, padding included, so T must be trivially copyable.
template <class T>
void Append(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* p = (const uint8_t*)&value;
    out.insert(out.end(), p, p + sizeof(T));
}
} // namespace

NavTestWorld::NavTestWorld(std::vector<std::string> rows, int tileSize) : m_Rows(std::move(rows)), m_TileSize(tileSize) {}

// Rows may differ in length; the longest one sets the width and Walkable treats the missing tail
// as blocked.
int NavTestWorld::Width() const
{
    size_t width = 0;
    for (const std::string& row : m_Rows)
        width = std::max(width, row.size());
    return (int)width;
}

bool NavTestWorld::Walkable(int x, int z) const
{
    if (z < 0 || z >= (int)m_Rows.size() || x < 0 || x >= (int)m_Rows[z].size())
        return false;
    // Any other character is walkable, so a letter counts as ground and gets area 0 in BuildTile.
    return m_Rows[z][x] != '#' && m_Rows[z][x] != ' ';
}

std::vector<uint8_t> NavTestWorld::BuildTile(int tx, int ty, bool bvTree, int cellSize) const
{
    const int x0 = tx * m_TileSize;
    const int z0 = ty * m_TileSize;
    const int blocks = m_TileSize / cellSize;
    auto y = [this](float x, float z) { return height ? height(x, z) : 0.0f; };
    auto blockWalkable = [&](int bx, int bz) {
        if (bx < 0 || bz < 0 || bx >= blocks || bz >= blocks)
            return false;
        for (int dz = 0; dz < cellSize; ++dz)
            for (int dx = 0; dx < cellSize; ++dx)
                if (!Walkable(x0 + bx * cellSize + dx, z0 + bz * cellSize + dz))
                    return false;
        return true;
    };

    // Maps a block to its place in cells, or -1 where there is no polygon. It is complete before
    // polygons are written, because a cell also needs the numbers of its +x and +z neighbours.
    std::vector<int> index(blocks * blocks, -1);
    std::vector<Cell> cells;
    float ymin = 0.0f, ymax = 0.0f;
    for (int bz = 0; bz < blocks; ++bz)
        for (int bx = 0; bx < blocks; ++bx)
        {
            if (!blockWalkable(bx, bz))
                continue;
            Cell cell;
            cell.x = x0 + bx * cellSize;
            cell.z = z0 + bz * cellSize;
            // The character at the block's minimum corner decides the area of the whole block.
            const char c = m_Rows[cell.z][cell.x];
            cell.area = (c >= '0' && c <= '9') ? c - '0' : 0;
            const float corners[4][2] = { { (float)cell.x, (float)cell.z },
                                          { (float)cell.x, (float)(cell.z + cellSize) },
                                          { (float)(cell.x + cellSize), (float)(cell.z + cellSize) },
                                          { (float)(cell.x + cellSize), (float)cell.z } };
            for (int k = 0; k < 4; ++k)
            {
                const float h = y(corners[k][0], corners[k][1]);
                // The first corner seeds the range, so a map lying at height 10 does not get
                // bounds that reach down to 0.
                if (cells.empty() && k == 0)
                    ymin = ymax = h;
                ymin = std::min(ymin, h);
                ymax = std::max(ymax, h);
                if (k == 0)
                {
                    cell.bmin[1] = cell.bmax[1] = h;
                }
                cell.bmin[1] = std::min(cell.bmin[1], h);
                cell.bmax[1] = std::max(cell.bmax[1], h);
            }
            cell.bmin[0] = (float)cell.x;
            cell.bmin[2] = (float)cell.z;
            cell.bmax[0] = (float)(cell.x + cellSize);
            cell.bmax[2] = (float)(cell.z + cellSize);
            index[bz * blocks + bx] = (int)cells.size();
            cells.push_back(cell);
        }

    const size_t mapCells = cells.size();
    std::vector<ExtraQuad> extras;
    for (const ExtraQuad& quad : extraQuads)
    {
        // Half-open bounds give a quad to one tile: with tile size 8, a minimum corner at x = 8
        // belongs to tile 1. Its far corner is not tested.
        if (quad.x0 < (float)x0 || quad.x0 >= (float)(x0 + m_TileSize) || quad.z0 < (float)z0 ||
            quad.z0 >= (float)(z0 + m_TileSize))
            continue;
        extras.push_back(quad);
        if (cells.empty())
            ymin = ymax = quad.y;
        ymin = std::min(ymin, quad.y);
        ymax = std::max(ymax, quad.y);
    }
    if (raisedCentre != 0.0f && !cells.empty())
        ymax = std::max(ymax, ymax + raisedCentre);

    // A border edge faces a walkable cell when any character beyond it is walkable.
    auto borderCode = [&](int x, int z, int dx, int dz, int side) -> uint16_t {
        for (int k = 0; k < cellSize; ++k)
        {
            // Probes the characters just outside the block along one side, looking past the tile
            // into the whole map. With cellSize 2, a block at x = 6 facing +x checks column 8 at z
            // and z + 1.
            const int cx = dx != 0 ? (dx > 0 ? x + cellSize : x - 1) : x + k;
            const int cz = dz != 0 ? (dz > 0 ? z + cellSize : z - 1) : z + k;
            if (Walkable(cx, cz))
                return (uint16_t)(DT_EXT_LINK | side);
        }
        return 0;
    };

    dtTileHeader header;
    // Clears unset fields and padding too, since the header is copied out as raw bytes.
    memset(&header, 0, sizeof(header));
    header.magic = DT_NAVMESH_MAGIC;
    header.version = DT_NAVMESH_VERSION;
    header.x = tx;
    header.y = ty;
    const size_t quads = cells.size() + extras.size();
    const bool raised = raisedCentre != 0.0f;
    // Corner positions and each quad's four vertex indices (shared by position when asked, as baked tiles do).
    std::vector<float> vertexTable;
    // Holds four entries per quad, map cells first and then extras, so quad i starts at i * 4 even
    // when vertices are shared.
    std::vector<uint16_t> quadVertices;
    auto addVertex = [&](float vx, float vy, float vz, bool share) {
        // Exact float comparison works here because adjoining cells compute a common corner from
        // the same integers and height function. Two adjacent cells then use 6 vertices instead of
        // 8.
        if (share)
            for (size_t v = 0; v < vertexTable.size() / 3; ++v)
                if (vertexTable[v * 3] == vx && vertexTable[v * 3 + 1] == vy && vertexTable[v * 3 + 2] == vz)
                    return quadVertices.push_back((uint16_t)v);
        quadVertices.push_back((uint16_t)(vertexTable.size() / 3));
        vertexTable.insert(vertexTable.end(), { vx, vy, vz });
    };
    for (const Cell& cell : cells)
    {
        const float corners[4][2] = { { (float)cell.x, (float)cell.z },
                                      { (float)cell.x, (float)(cell.z + cellSize) },
                                      { (float)(cell.x + cellSize), (float)(cell.z + cellSize) },
                                      { (float)(cell.x + cellSize), (float)cell.z } };
        for (int k = 0; k < 4; ++k)
            addVertex(corners[k][0], y(corners[k][0], corners[k][1]), corners[k][1], sharedVertices);
    }
    for (const ExtraQuad& quad : extras)
    {
        // Passing false keeps extra quads on their own vertices even when sharedVertices is set.
        addVertex(quad.x0, quad.y, quad.z0, false);
        addVertex(quad.x0, quad.y, quad.z1, false);
        addVertex(quad.x1, quad.y, quad.z1, false);
        addVertex(quad.x1, quad.y, quad.z0, false);
    }
    // These counts must match what is appended below, as the blob carries no offsets for its
    // sections.
    header.polyCount = (int)quads;
    header.vertCount = (int)(vertexTable.size() / 3);
    header.detailMeshCount = (int)quads;
    header.detailVertCount = raised ? (int)quads : 0;
    header.detailTriCount = (int)quads * (raised ? 4 : 2);
    header.bmin[0] = (float)x0;
    header.bmin[1] = ymin;
    header.bmin[2] = (float)z0;
    header.bmax[0] = (float)(x0 + m_TileSize);
    header.bmax[1] = ymax;
    header.bmax[2] = (float)(z0 + m_TileSize);
    // One quantised unit is one block, so x and z bounds fall on whole numbers: with cellSize 2, a
    // cell 4 units into the tile spans 2 to 3.
    header.bvQuantFactor = 1.0f / (float)cellSize;

    std::vector<dtTileBVNode> nodes;
    if (bvTree && !cells.empty())
    {
        std::vector<BVItem> items;
        // Leaves are made for map cells; extra quads get none. n cells give 2n - 1 nodes.
        for (size_t i = 0; i < cells.size(); ++i)
        {
            BVItem item;
            for (int k = 0; k < 3; ++k)
            {
                item.bmin[k] = Quantise((cells[i].bmin[k] - header.bmin[k]) * header.bvQuantFactor, false);
                item.bmax[k] = Quantise((cells[i].bmax[k] - header.bmin[k]) * header.bvQuantFactor, true);
            }
            item.i = (int)i;
            items.push_back(item);
        }
        Subdivide(items, 0, (int)items.size(), nodes);
    }
    header.bvNodeCount = (int)nodes.size();

    std::vector<uint8_t> out;
    Append(out, header);
    for (float v : vertexTable)
        Append(out, v);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const Cell& cell = cells[i];
        const int bx = (cell.x - x0) / cellSize;
        const int bz = (cell.z - z0) / cellSize;
        dtPoly poly;
        memset(&poly, 0, sizeof(poly));
        for (int k = 0; k < 4; ++k)
            poly.verts[k] = quadVertices[i * 4 + k];
        // Edge k runs from vertex k to k + 1: -x, +z, +x, -z.
        const int dirs[4][3] = { { -1, 0, 4 }, { 0, 1, 2 }, { 1, 0, 0 }, { 0, -1, 6 } };
        for (int k = 0; k < 4; ++k)
        {
            const int nx = bx + dirs[k][0];
            const int nz = bz + dirs[k][1];
            // Inside the tile the code is the neighbour's index plus 1, which leaves 0 to mean no
            // neighbour. In a tile 8 blocks wide, block 7 facing +x gets nx = 8 and takes the
            // border branch.
            if (nx >= 0 && nz >= 0 && nx < blocks && nz < blocks)
                poly.neis[k] = index[nz * blocks + nx] >= 0 ? (uint16_t)(index[nz * blocks + nx] + 1) : 0;
            else
                poly.neis[k] = borderCode(cell.x, cell.z, dirs[k][0], dirs[k][1], dirs[k][2]);
        }
        // One flag bit per area lets a filter pick areas by flags: '3' gives 8.
        poly.flags = 1u << cell.area;
        poly.vertCount = 4;
        poly.area = (uint8_t)cell.area;
        Append(out, poly);
    }
    for (size_t i = 0; i < extras.size(); ++i)
    {
        dtPoly poly;
        // Zeroed neighbour codes are what leave the extra quad unlinked.
        memset(&poly, 0, sizeof(poly));
        for (int k = 0; k < 4; ++k)
            poly.verts[k] = quadVertices[(mapCells + i) * 4 + k];
        poly.flags = 1;
        poly.vertCount = 4;
        poly.area = 0;
        Append(out, poly);
    }
    for (size_t i = 0; i < quads; ++i)
    {
        dtDetailSubMesh mesh;
        // Bases count from the start of the tile's detail arrays: raised quad 2 has vertex base 2
        // and triangle base 8.
        mesh.vertBase = raised ? (uint32_t)i : 0;
        mesh.triBase = (uint32_t)(i * (raised ? 4 : 2));
        mesh.vertCount = raised ? 1 : 0;
        mesh.triCount = raised ? 4 : 2;
        Append(out, mesh);
    }
    if (raised)
    {
        // The centre of each quad, raised: the mean of its corners' heights plus raisedCentre.
        std::vector<float> centres(quads * 3, 0.0f);
        for (size_t i = 0; i < quads; ++i)
        {
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 3; ++j)
                    centres[i * 3 + j] += vertexTable[quadVertices[i * 4 + k] * 3 + j] * 0.25f;
            centres[i * 3 + 1] += raisedCentre;
        }
        for (size_t i = 0; i < quads; ++i)
        {
            const float centre[3] = { centres[i * 3], centres[i * 3 + 1], centres[i * 3 + 2] };
            // T is deduced as float[3], so this writes all three coordinates.
            Append(out, centre);
        }
        for (size_t i = 0; i < quads; ++i)
            for (uint16_t k = 0; k < 4; ++k)
            {
                // Indices 0 to 3 are the quad's own corners and 4 is its detail vertex. The modulo
                // closes the fan with (3, 0, 4).
                const dtDetailTriangle tri = { { k, (uint16_t)((k + 1) % 4), 4 }, 0x01 };
                Append(out, tri);
            }
    }
    else
    {
        for (size_t i = 0; i < quads; ++i)
        {
            const dtDetailTriangle a = { { 0, 1, 2 }, 0x05 };
            const dtDetailTriangle b = { { 0, 2, 3 }, 0x14 };
            Append(out, a);
            Append(out, b);
        }
    }
    for (const dtTileBVNode& node : nodes)
        Append(out, node);
    return out;
}

// Rounds up to whole 8-byte words: 13 bytes take 2 words, while byteSize stays 13 and the spare
// bytes are zero.
NavTileBlob::NavTileBlob(const std::vector<uint8_t>& bytes) : words((bytes.size() + 7) / 8), byteSize((int)bytes.size())
{
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        memcpy(words.data(), bytes.data(), bytes.size());
}

void FillNavMeshData(const NavTestWorld& world, NavMeshData& data, float walkableRadius, bool bvTree)
{
    data.m_NavMeshParams.tileSize = (float)world.TileSize();
    data.m_NavMeshParams.walkableHeight = 2.0f;
    data.m_NavMeshParams.walkableRadius = walkableRadius;
    data.m_NavMeshParams.walkableClimb = 0.4f;
    data.m_NavMeshParams.cellSize = 0.2f;
    // Drops tiles from an earlier fill, so data can be reused.
    data.m_NavMeshTiles.clear();
    // A tile is made whenever its origin lies inside the map, so width 10 with tile size 4 gives
    // three columns. Tiles without walkable cells are stored too, with no polygons. The tile size
    // must be positive for the loops to end.
    for (int ty = 0; ty * world.TileSize() < world.Depth(); ++ty)
        for (int tx = 0; tx * world.TileSize() < world.Width(); ++tx)
        {
            const std::vector<uint8_t> blob = world.BuildTile(tx, ty, bvTree);
            NavMeshTileData tile;
            tile.m_MeshData.assign(blob.data(), blob.data() + blob.size());
            data.m_NavMeshTiles.push_back(tile);
        }
}
