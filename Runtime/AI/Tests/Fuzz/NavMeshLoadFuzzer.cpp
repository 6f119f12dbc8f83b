// Fuzz entry of stored navigation data reaching the navigation manager. The
// input describes one data set: a flag byte, five bake parameters (each kept,
// or replaced by NaN or 0 as the flags say), three or no baked links (32 bytes
// each, any area, direction and position) and one tile blob, which the data
// set holds once, twice or not at all. It is loaded beside a valid data set,
// queried (ray, sample, path, corners, triangulation) and both are unloaded.
// Properties: no crash or hang; afterwards the mesh is gone and the scene
// registry empty.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
// Builds a NavMeshData object from raw bytes and takes it through a full life in the manager:
// loaded, queried, unloaded, destroyed. Exercise loads a valid set first, then the input's set,
// queries with both present, unloads the input's set and queries again, so that damage done to the
// valid set has a chance to show. The manager lives on across inputs, which is why each completed
// run must leave it empty. SeedOf writes the layout that Exercise reads, so the two must change
// together.
const size_t kLinkBytes = 32;
const size_t kParamBytes = 20;

void RequireLoad(bool condition)
{
    if (!condition)
        abort();
}

NavMeshData* NewLoadFuzzData()
{
    return static_cast<NavMeshData*>(
        Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Deletes with object creation locked for the length of the call. The data must already be
// unloaded from the manager.
void DestroyLoadFuzzData(NavMeshData* data)
{
    LockObjectCreation();
    delete_object_internal(data);
    UnlockObjectCreation();
}

void AddTileBytes(NavMeshData& data, const uint8_t* bytes, size_t size)
{
    NavMeshTileData tile;
    tile.m_MeshData.assign(bytes, bytes + size);
    data.m_NavMeshTiles.push_back(tile);
}

// These parameters equal the array named same in OrvelWriteFuzzSeeds. They have to stay equal, or
// the seeds meant to match this set would no longer do so.
NavMeshData* ValidData()
{
    NavMeshData* data = NewLoadFuzzData();
    data->m_NavMeshParams = { 4, 2, 0.5f, 0.4f, 0.2f };
    const std::vector<uint8_t> tile = NavTestWorld({ "....", "..#.", "....", "...." }, 4).BuildTile(0, 0, true);
    AddTileBytes(*data, tile.data(), tile.size());
    return data;
}

// Ignores the results of the ray, sample, edge and path calls, since a hit or a miss is equally
// valid with arbitrary tiles. What is checked must hold for any data: no more corners than the
// array holds, and a triangulation that agrees with itself, so that 2 areas go with 6 indices.
void RunQueries(NavMeshManager& manager)
{
    const dtQueryFilter filter;
    NavMeshHit hit;
    manager.Raycast(&hit, Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 3.5f), filter);
    manager.SamplePosition(&hit, Vector3f(2.0f, 1.0f, 2.0f), filter, 4.0f);
    manager.DistanceToEdge(&hit, Vector3f(1.5f, 0, 1.5f), filter);
    NavMeshPath path;
    manager.CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 3.5f), filter);
    Vector3f corners[16];
    RequireLoad(manager.CalculatePathCorners(corners, 16, path) <= 16);
    NavMeshManager::Triangulation triangulation;
    manager.Triangulate(triangulation);
    RequireLoad(triangulation.indices.size() == triangulation.areas.size() * 3);
    for (int index : triangulation.indices)
        RequireLoad(index >= 0 && (size_t)index < triangulation.vertices.size());
}

void Exercise(const uint8_t* input, size_t size)
{
    if (size < 1 + kParamBytes)
        return;
    const uint8_t flags = input[0];
    NavMeshData* data = NewLoadFuzzData();
    float params[5];
    memcpy(params, input + 1, kParamBytes);
    // Bits 0 to 4 each pick one parameter to replace, and bit 7 picks NaN over 0. With 0x9f all
    // five become NaN; with 0x0f the first four become 0 and the fifth is kept.
    for (int i = 0; i < 5; ++i)
    {
        if (flags & (1u << i))
            params[i] = (flags & 0x80) ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
    }
    data->m_NavMeshParams = { params[0], params[1], params[2], params[3], params[4] };
    size_t offset = 1 + kParamBytes;
    // Bit 5: three baked links follow; bit 6: the tile twice; no bytes left: no tile at all.
    const int links = (flags & 0x20) ? 3 : 0;
    // Stops early when less than a whole record is left, and the rest then counts as the tile.
    // With 70 bytes here, two links use 64 and the last 6 become the tile blob.
    for (int i = 0; i < links && offset + kLinkBytes <= size; ++i, offset += kLinkBytes)
    {
        AutoOffMeshLinkData link;
        memcpy(&link.m_Start, input + offset, 12);
        memcpy(&link.m_End, input + offset + 12, 12);
        memcpy(&link.m_Radius, input + offset + 24, 4);
        memcpy(&link.m_LinkType, input + offset + 28, 2);
        link.m_Area = input[offset + 30];
        link.m_LinkDirection = input[offset + 31];
        data->m_OffMeshLinks.push_back(link);
    }
    const int copies = (flags & 0x40) ? 2 : 1;
    if (offset < size)
        for (int i = 0; i < copies; ++i)
            AddTileBytes(*data, input + offset, size - offset);

    NavMeshManager* manager = GetNavMeshManager();
    RequireLoad(manager != nullptr);
    NavMeshData* valid = ValidData();
    manager->LoadNavMeshData(1, valid);
    manager->LoadNavMeshData(2, data);
    RunQueries(*manager);
    manager->UnloadNavMeshData(2);
    RunQueries(*manager);
    manager->UnloadNavMeshData(1);
    RequireLoad(manager->GetInternalNavMesh() == nullptr);
    RequireLoad(manager->GetLoadedLayerCount() == 0);
    RequireLoad(manager->GetSceneDataRegistry().GetEntries().empty());
    // Destroyed only after both unloads, so that neither object goes away while the manager has it
    // loaded.
    DestroyLoadFuzzData(data);
    DestroyLoadFuzzData(valid);
}

bool InitializeLoadFuzz()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    EnsureObjectModel();
    // Class initialisation makes the manager where the settings class is registered.
    if (GetNavMeshManager() == nullptr)
        InitializeNavMeshManager();
    return true;
}

// Writes neither a link count nor a tile length. The caller must set bit 5 exactly when it passes
// three links; otherwise Exercise would read link bytes as the tile, or tile bytes as links.
std::vector<uint8_t> SeedOf(uint8_t flags, const float (&params)[5], const std::vector<AutoOffMeshLinkData>& links,
                            const std::vector<uint8_t>& tile)
{
    std::vector<uint8_t> bytes(1 + kParamBytes);
    bytes[0] = flags;
    memcpy(bytes.data() + 1, params, kParamBytes);
    for (const AutoOffMeshLinkData& link : links)
    {
        uint8_t record[kLinkBytes];
        memcpy(record, &link.m_Start, 12);
        memcpy(record + 12, &link.m_End, 12);
        memcpy(record + 24, &link.m_Radius, 4);
        memcpy(record + 28, &link.m_LinkType, 2);
        record[30] = link.m_Area;
        record[31] = link.m_LinkDirection;
        bytes.insert(bytes.end(), record, record + kLinkBytes);
    }
    bytes.insert(bytes.end(), tile.begin(), tile.end());
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeLoadFuzz();
    (void)initialized;
    if (size > (1u << 20))
        return 0;
    Exercise(data, size);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const float same[5] = { 4, 2, 0.5f, 0.4f, 0.2f };
    // Differs from same in the fourth value alone, 0.41 against 0.4.
    const float other[5] = { 4, 2, 0.5f, 0.41f, 0.2f };
    // Built at tile position 1, 0, beside the valid set's tile at 0, 0. The tile named plain is
    // built at 0, 0 and so claims the place that is already taken.
    const std::vector<uint8_t> tile = NavTestWorld({ "........", "........", ".....##.", "........" }, 4).BuildTile(1, 0, true);
    const std::vector<uint8_t> plain = NavTestWorld({ "....", "....", "....", "...." }, 4).BuildTile(0, 0);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(4.5f, 0, 0.5f);
    link.m_End = Vector3f(7.5f, 0, 3.5f);
    link.m_Radius = 0.5f;
    link.m_Area = 37;
    link.m_LinkDirection = 1;
    AutoOffMeshLinkData far = link;
    far.m_Start = Vector3f(100, 0, 100);
    auto write = [folder](const char* name, const std::vector<uint8_t>& bytes) {
        FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
    };
    write("load-neighbour", SeedOf(0, same, {}, tile));
    write("load-same-place", SeedOf(0, same, {}, plain));
    write("load-links", SeedOf(0x20, same, { link, far, link }, tile));
    write("load-repeated", SeedOf(0x40, same, {}, tile));
    write("load-other-settings", SeedOf(0, other, {}, tile));
    write("load-nan-params", SeedOf(0x80 | 0x1f, same, {}, tile));
    write("load-zero-params", SeedOf(0x0f, same, {}, tile));
    // Exactly 1 + 20 = 21 bytes, the shortest input Exercise goes on with; offset then equals size
    // and no tile is added.
    write("load-no-tiles", SeedOf(0, same, {}, {}));
}
