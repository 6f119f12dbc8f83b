// Fuzz entry of tile carving. The input is a record count byte, the three build floats (walkable height,
// walkable radius, tile size), that many obstacle records as carving copies them (any shape code and
// numbers), and a tile blob. The blob is carved only when the tile checks accept it, as the navigation
// manager only keeps tiles the mesh accepted.
// Properties: no crash, hang or access outside the blob; every navigation block allocated is freed again; a
// result with new data passes the tile checks and is taken by a mesh.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/AI/Carving/NavMeshTileCarving.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/AI/Tests/CarveTestSupport.h"
#include "Runtime/AI/Tests/NavAllocCounting.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
// Feeds arbitrary obstacle records and a tile to the carver, then checks that the result is usable
// and that nothing leaks. The entry point bounds the input size, and CarveAndAdd takes the bytes
// apart from the front, with whatever follows the records as the tile. CarveFuzzInput is the
// inverse and must change together with it, since the seeds are written through it. Allocation
// counting has to start before the first navigation block is allocated and is read only after the
// mesh has been freed.
const size_t kCarveFuzzHeader = 1 + 3 * sizeof(float);

void Check(bool condition)
{
    if (!condition)
        abort();
}

// Copies the records as raw memory, so a change to the layout of NavMeshCarveData makes stored
// seeds read differently. At most 8 records survive the round trip: a count of 9 is read back
// modulo 9 as 0, and the records would be taken for the tile.
std::vector<uint8_t> CarveFuzzInput(float height, float radius, float tileSize,
                                    const std::vector<NavMeshCarveData>& records, const std::vector<uint8_t>& tile)
{
    std::vector<uint8_t> out(kCarveFuzzHeader);
    out[0] = (uint8_t)records.size();
    const float params[3] = { height, radius, tileSize };
    memcpy(out.data() + 1, params, sizeof(params));
    const uint8_t* r = reinterpret_cast<const uint8_t*>(records.data());
    out.insert(out.end(), r, r + records.size() * sizeof(NavMeshCarveData));
    out.insert(out.end(), tile.begin(), tile.end());
    return out;
}

// Needs at least 13 bytes, because the count and the floats are read before the size check below;
// the caller ensures that.
void CarveAndAdd(const uint8_t* data, size_t size)
{
    NavAllocCounting hooks;
    const unsigned long count = data[0] % 9u;
    float params[3];
    memcpy(params, data + 1, sizeof(params));
    const size_t recordBytes = count * sizeof(NavMeshCarveData);
    if (size < kCarveFuzzHeader + recordBytes)
        return;
    std::vector<NavMeshCarveData> records(count);
    if (count > 0)
        memcpy(records.data(), data + kCarveFuzzHeader, recordBytes);
    const size_t tileSize = size - kCarveFuzzHeader - recordBytes;
    NavTileBlob blob(std::vector<uint8_t>(data + kCarveFuzzHeader + recordBytes, data + size));
    if (tileSize < sizeof(dtTileHeader) || dtStatusFailed(dtValidateTileData(blob.data(), blob.size())))
        return;
    unsigned char* out = nullptr;
    int outSize = 0;
    const int result = CarveNavMeshTile(&out, &outSize, blob.data(), blob.size(), count,
                                        count > 0 ? records.data() : nullptr, params[0], params[1], params[2]);
    Check(result >= 0 && result <= 2);
    // Only result 0 may come with a buffer. It may also come without one, and then there is
    // nothing to add.
    Check(result == 0 || out == nullptr);
    if (out != nullptr)
    {
        Check(outSize > 0);
        Check(dtValidateTileData(out, outSize) == DT_SUCCESS);
        dtNavMesh* mesh = dtAllocNavMesh();
        Check(mesh != nullptr);
        const dtNavMeshParams meshParams = { 16, 2, 0.5f, 0.4f, 0.2f };
        Check(mesh->init(meshParams) == DT_SUCCESS);
        // DT_TILE_FREE_DATA hands the carved buffer to the mesh, which releases it in
        // dtFreeNavMesh. Freeing it here as well would be a double free, and without the flag the
        // block count below would not reach zero.
        Check(dtStatusSucceed(mesh->addTile(out, outSize, DT_TILE_FREE_DATA, 1, nullptr)));
        dtFreeNavMesh(mesh);
    }
    Check(NavAllocCounting::LiveBlocks() == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < kCarveFuzzHeader || size > (1u << 20))
        return 0;
    CarveAndAdd(data, size);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    NavAllocCounting hooks;
    auto write = [folder](const char* name, const std::vector<uint8_t>& bytes) {
        FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
    };
    const std::vector<std::string> room(16, std::string(16, '.'));
    NavTestWorld coarse(room, 16);
    coarse.sharedVertices = true;
    const NavMeshCarveData box = MakeBoxRecord(Vector3f(4, 0, 4), Vector3f(0.5f, 1, 0.5f));
    write("carve-box", CarveFuzzInput(2, 0.5f, 16, { box }, coarse.BuildTile(0, 0, false, 8)));

    NavTestWorld fine({ "........", ".1..2...", "...#....", "........", "..##....", "........", "....3...",
                        "........" },
                      8);
    fine.sharedVertices = true;
    fine.height = [](float x, float z) { return 0.1f * x + 0.05f * z; };
    NavMeshCarveData capsule = MakeBoxRecord(Vector3f(3, 0.5f, 3), Vector3f(0.6f, 1.5f, 0.6f));
    capsule.m_Shape = 0;
    // Cosine and sine of 30 degrees: 0.75 + 0.25 = 1, so the two axes built from them have unit
    // length and are perpendicular.
    const float c = 0.8660254f, s = 0.5f;
    const NavMeshCarveData tilted =
        MakeBoxRecord(Vector3f(6, 0, 5), Vector3f(2, 0.5f, 0.5f), Vector3f(c, s, 0), Vector3f(-s, c, 0),
                      Vector3f(0, 0, 1));
    write("carve-mixed", CarveFuzzInput(2, 0.4f, 8, { capsule, tilted, box }, fine.BuildTile(0, 0, true)));

    NavTestWorld raised(room, 16);
    raised.sharedVertices = true;
    raised.raisedCentre = 0.3f;
    raised.extraQuads.push_back({ 2, 2, 6, 6, 3 });
    std::vector<NavMeshCarveData> eight;
    for (int k = 0; k < 8; ++k)
        eight.push_back(MakeBoxRecord(Vector3f(1.5f + 2.0f * k, 0, 2.0f + k), Vector3f(0.4f, 1, 0.3f)));
    // Changed after the loop, so that six ordinary records stand beside a NaN position and a shape
    // code of 9 in one input.
    eight[7].m_Position.x = std::nanf("");
    eight[6].m_Shape = 9;
    write("carve-raised-eight", CarveFuzzInput(2, 0.5f, 16, eight, raised.BuildTile(0, 0, false, 4)));
    write("carve-cover", CarveFuzzInput(2, 0.5f, 16, { MakeBoxRecord(Vector3f(8, 0, 8), Vector3f(10, 1, 10)) },
                                        coarse.BuildTile(0, 0, false, 4)));
}
