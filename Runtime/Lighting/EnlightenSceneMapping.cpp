/*
 * Keeps the tables that link renderers, systems, atlases and terrain chunks, which refer to each
 * other by array index, and answers lookups by instance ID or hash. Several scenes can share the
 * tables: Append adds another mapping's records at the end and raises their indices, and Erase
 * cuts one scene's range out and lowers the indices behind it. m_SceneRanges records which run of
 * systems belongs to which scene. Any change to the renderer records must end in BuildRemapTables,
 * since instance lookups go through its sorted index. Returned pointers point into the arrays and
 * do not survive SetData, Append or Erase.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
bool SameHash(const Hash128& a, const Hash128& b)
{
    return std::memcmp(a.hashData.bytes, b.hashData.bytes, 16) == 0;
}

/// value + delta with two's-complement wrapping (stored indices may be anything).
int AddWrapped(int value, int64_t delta)
{
    // The sum is formed in unsigned arithmetic because signed overflow is undefined. A negative
    // delta works as well: 5 with -7 gives -2.
    return (int)(uint32_t)((uint64_t)(uint32_t)value + (uint64_t)delta);
}

// Erases [first, last) after clamping both ends to the array, so a reversed or outlying range
// removes less or nothing: with 10 elements, 8 to 12 removes two and 5 to 3 removes none.
template<class T>
void EraseRange(dynamic_array<T>& array, size_t first, size_t last)
{
    first = std::min(first, array.size());
    last = std::min(std::max(last, first), array.size());
    array.erase(array.begin() + first, array.begin() + last);
}
}

// ---------------------------------------------------------------------------
// Scene ranges

int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i].sceneHandle == sceneHandle)
            return (int)i;
    }
    return -1;
}

// The pointer refers to an element of ranges and is invalid once that array grows or shrinks.
const SceneRange* FindSceneRange(const dynamic_array<SceneRange>& ranges, const OrvelGUID& guid)
{
    for (const SceneRange& range : ranges)
    {
        if (range.guid == guid)
            return &range;
    }
    return nullptr;
}

// Leaves the guid as SceneRange constructs it; a caller that wants to use FindSceneRange has to
// set it afterwards.
void AppendSceneRange(int sceneHandle, int start, int length, dynamic_array<SceneRange>& ranges)
{
    SceneRange range;
    range.sceneHandle = sceneHandle;
    range.rangeStart = start;
    range.rangeLength = length;
    ranges.push_back(range);
}

void InitializeMainSceneRange(int sceneHandle, int length, dynamic_array<SceneRange>& ranges)
{
    // A zero length keeps the existing ranges, unlike SetSceneHandle, which clears them even when
    // there are no systems.
    if (length == 0)
        return;
    ranges.clear();
    AppendSceneRange(sceneHandle, 0, length, ranges);
}

// ---------------------------------------------------------------------------
// The mapping

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemGI), m_Systems(kMemGI), m_Probesets(kMemGI), m_SceneRanges(kMemGI), m_SystemAtlases(kMemGI),
      m_TerrainChunks(kMemGI)
{
}

// Copies all records but leaves m_SceneRanges alone. SetSceneHandle sizes its range from the
// systems, so it belongs after this call.
void EnlightenSceneMapping::SetData(const dynamic_array<EnlightenRendererInformation>& renderers,
                                    const dynamic_array<EnlightenSystemInformation>& systems,
                                    const dynamic_array<EnlightenSystemAtlasInformation>& atlases,
                                    const dynamic_array<EnlightenTerrainChunksInformation>& terrainChunks,
                                    const dynamic_array<Hash128>& probesets)
{
    m_Renderers = renderers;
    m_Systems = systems;
    m_SystemAtlases = atlases;
    m_TerrainChunks = terrainChunks;
    m_Probesets = probesets;
    BuildRemapTables();
}

// First record of the system's run of renderers, or null for a bad index. The end is computed in
// 64 bits so that a huge stored index cannot wrap round and pass. The second test covers an empty
// run at the very end: index 10, size 0 among 10 records passes the first test but has no element
// to point to.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderersBegin(int systemIndex) const
{
    if (systemIndex < 0 || systemIndex >= (int)m_Systems.size())
        return nullptr;
    const EnlightenSystemInformation& system = m_Systems[systemIndex];
    // A run that does not lie inside the records (bad data) has no first record.
    if ((uint64_t)system.rendererIndex + system.rendererSize > m_Renderers.size() ||
        system.rendererIndex >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[system.rendererIndex];
}

// Returns the stored count without checking the run, so test GetRenderersBegin for null before
// walking that many records.
unsigned int EnlightenSceneMapping::GetRenderersSize(int systemIndex) const
{
    if (systemIndex < 0 || systemIndex >= (int)m_Systems.size())
        return 0;
    return m_Systems[systemIndex].rendererSize;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int instanceID) const
{
    // Binary search over the pairs sorted by instance ID; the second member is a position in
    // m_Renderers, which holds only while BuildRemapTables has run since the last change.
    RendererIndexMap::const_iterator it =
        std::lower_bound(m_RendererIndexMap.begin(), m_RendererIndexMap.end(), instanceID,
                         [](const RendererIndexMap::value_type& entry, int key) { return entry.first < key; });
    if (it == m_RendererIndexMap.end() || it->first != instanceID)
        return nullptr;
    return &m_Renderers[it->second];
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystemForRenderer(int instanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(instanceID);
    // The stored systemId may be anything, so it is checked before it is used as an index.
    if (info == nullptr || info->systemId < 0 || info->systemId >= (int)m_Systems.size())
        return nullptr;
    return &m_Systems[info->systemId];
}

Hash128 EnlightenSceneMapping::GetInstanceHash(int instanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(instanceID);
    return info != nullptr ? info->instanceHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetInputSystemHash(int instanceID) const
{
    const EnlightenSystemInformation* system = FindSystemForRenderer(instanceID);
    return system != nullptr ? system->inputSystemHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetRadiosityHashForRenderer(const Object* renderer) const
{
    // A null renderer is looked up as instance ID 0, and a lookup without a result gives a default
    // hash.
    const EnlightenSystemInformation* system = FindSystemForRenderer(renderer != nullptr ? renderer->GetInstanceID() : 0);
    return system != nullptr ? system->radiositySystemHash : Hash128();
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    out.clear();
    out.reserve(m_Systems.size());
    for (const EnlightenSystemInformation& system : m_Systems)
        out.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

// Linear search in which the lowest index wins when two systems carry the same hash, as can happen
// after two scenes were appended.
int EnlightenSceneMapping::GetSystemIdFromInputSystemHash(const Hash128& hash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (SameHash(m_Systems[i].inputSystemHash, hash))
            return (int)i;
    }
    return -1;
}

bool EnlightenSceneMapping::RadiositySystemExists(const Hash128& hash) const
{
    for (const EnlightenSystemInformation& system : m_Systems)
    {
        if (SameHash(system.radiositySystemHash, hash))
            return true;
    }
    return false;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetEnlightenSystemForInputSystemHash(const Hash128& hash) const
{
    const int index = GetSystemIdFromInputSystemHash(hash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(
    const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || system->atlasIndex >= (int)m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasForInputSystemHash(
    const Hash128& hash) const
{
    return GetSystemAtlas(GetEnlightenSystemForInputSystemHash(hash));
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapSTInSystem(const BaseRenderer* renderer,
                                                             const EnlightenRendererInformation& info)
{
    const Vector4f& in = info.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchIndex() == 0)
        return in;
    // A statically batched mesh has its own realtime scale and offset baked into its UVs: undo it.
    const Vector4f& own = renderer->GetLightmapST(kDynamicLightmap);
    return Vector4f(in.x / own.x, in.y / own.y, in.z - (own.z / own.x) * in.x, in.w - (own.w / own.y) * in.y);
}

// A terrain is recognised by the first renderer record of its first system; entries whose system
// or run is invalid are passed over.
const EnlightenTerrainChunksInformation* EnlightenSceneMapping::FindTerrainChunks(int instanceID) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetRenderersBegin(chunks.firstSystemId);
        if (first != nullptr && first->renderer.GetInstanceID() == instanceID)
            return &chunks;
    }
    return nullptr;
}

// On false none of the outputs is written. The two chunk counts are optional and may be null.
bool EnlightenSceneMapping::GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX,
                                                        int* numChunksInY) const
{
    const EnlightenTerrainChunksInformation* chunks = FindTerrainChunks(terrainInstanceID);
    if (chunks == nullptr)
        return false;
    systemId = chunks->firstSystemId;
    if (numChunksInX != nullptr)
        *numChunksInX = chunks->numChunksInX;
    if (numChunksInY != nullptr)
        *numChunksInY = chunks->numChunksInY;
    return true;
}

Hash128 EnlightenSceneMapping::GetTerrainInstanceHash(int instanceID) const
{
    // GetRenderersBegin cannot return null here, because FindTerrainChunks only returns entries
    // for which it found a first record. Other instances fall back to the ordinary renderer
    // lookup.
    if (const EnlightenTerrainChunksInformation* chunks = FindTerrainChunks(instanceID))
        return GetRenderersBegin(chunks->firstSystemId)->instanceHash;
    return GetInstanceHash(instanceID);
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(Vector4f& uvST, int terrainInstanceID,
                                                const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetRenderersBegin(chunks.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        const int nx = chunks.numChunksInX, ny = chunks.numChunksInY;
        // 64 bits keep the product from overflowing. A zero count in either direction skips the
        // loop and with it the divisions by nx and ny.
        const int64_t count = (int64_t)nx * ny;
        for (int64_t k = 0; k < count; ++k)
        {
            // The chunks of a terrain occupy consecutive systems from firstSystemId, which is not
            // negative here since GetRenderersBegin accepted it; only the upper end needs a test.
            const int64_t system = (int64_t)chunks.firstSystemId + k;
            if (system >= (int64_t)m_Systems.size())
                break;
            if (!SameHash(m_Systems[(size_t)system].inputSystemHash, inputSystemHash))
                continue;
            // Chunks are numbered row by row along X. With 4 × 2 chunks, k = 5 is column 1 of row
            // 1: scale (0.25, 0.5), offset (0.25, 0.5).
            uvST = Vector4f(1.0f / nx, 1.0f / ny, (float)(k % nx) / nx, (float)(k / nx) / ny);
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainNumChunks(int& numChunksInX, int& numChunksInY,
                                                const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId < 0 || chunks.firstSystemId >= (int)m_Systems.size())
            continue;
        // Compares the first chunk's system only, whereas GetTerrainChunkUVST tries every chunk.
        if (!SameHash(m_Systems[chunks.firstSystemId].inputSystemHash, inputSystemHash))
            continue;
        numChunksInX = chunks.numChunksInX;
        numChunksInY = chunks.numChunksInY;
        return true;
    }
    return false;
}

// Fills the map unsorted and sorts once at the end, so no lookup may happen in between.
void EnlightenSceneMapping::BuildRemapTables()
{
    m_RendererIndexMap.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndexMap.push_unsorted(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), (unsigned int)i));
    // Stable: of the records of one renderer, the first one wins.
    m_RendererIndexMap.sort_clear_duplicates();
}

// Replaces all ranges by a single one that covers every system, or by none when there are no
// systems.
void EnlightenSceneMapping::SetSceneHandle(int sceneHandle)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        AppendSceneRange(sceneHandle, 0, (int)m_Systems.size(), m_SceneRanges);
}

void EnlightenSceneMapping::Append(int sceneHandle, const EnlightenSceneMapping& other)
{
    if (&other == this)
    {
        // Growing the arrays would move the records being appended.
        const EnlightenSceneMapping copy(other);
        Append(sceneHandle, copy);
        return;
    }
    // Sizes before the insertions: they are both the first positions of the new records and the
    // offsets their indices need.
    const size_t rendererBase = m_Renderers.size();
    const size_t systemBase = m_Systems.size();
    const size_t atlasBase = m_SystemAtlases.size();
    const size_t chunkBase = m_TerrainChunks.size();
    AppendSceneRange(sceneHandle, (int)systemBase, (int)other.m_Systems.size(), m_SceneRanges);

    m_Renderers.insert(m_Renderers.end(), other.m_Renderers.begin(), other.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), other.m_Systems.begin(), other.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), other.m_SystemAtlases.begin(), other.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), other.m_TerrainChunks.begin(), other.m_TerrainChunks.end());

    // Only the appended records are shifted. With 3 systems and 10 renderers already present, an
    // appended systemId 1 becomes 4 and a rendererIndex 2 becomes 12.
    for (size_t i = rendererBase; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId = AddWrapped(m_Renderers[i].systemId, (int64_t)systemBase);
    for (size_t i = systemBase; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += (unsigned int)rendererBase;
        m_Systems[i].atlasIndex = AddWrapped(m_Systems[i].atlasIndex, (int64_t)atlasBase);
    }
    for (size_t i = atlasBase; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId = AddWrapped(m_SystemAtlases[i].firstSystemId, (int64_t)systemBase);
    for (size_t i = chunkBase; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId = AddWrapped(m_TerrainChunks[i].firstSystemId, (int64_t)systemBase);
    BuildRemapTables();
}

// Removes one scene's systems with their renderers, atlases and terrain chunks, then closes the
// gaps in all indices. An invalid rangeIndex changes nothing and gives a default remap.
RemapLightmapIndex EnlightenSceneMapping::Erase(int rangeIndex)
{
    if (rangeIndex < 0 || rangeIndex >= (int)m_SceneRanges.size())
        return RemapLightmapIndex();
    const SceneRange range = m_SceneRanges[rangeIndex];
    const bool wasLast = rangeIndex == (int)m_SceneRanges.size() - 1;
    const size_t systemCount = m_Systems.size();
    const size_t start = (size_t)std::min<int64_t>(std::max(range.rangeStart, 0), (int64_t)systemCount);
    const size_t end =
        (size_t)std::min<int64_t>((int64_t)start + std::max(range.rangeLength, 0), (int64_t)systemCount);
    // The number of systems really removed after clamping, which can be smaller than rangeLength;
    // the later shifts must use this one.
    const int length = (int)(end - start);

    size_t rendererFirst = 0, rendererLast = 0, atlasFirst = 0, atlasLast = 0;
    if (end > start)
    {
        // The runs are read off the first and last system, so a scene's systems must refer to
        // contiguous renderers and atlases in ascending order. If the first starts at renderer 4
        // and the last at 7 with 3 renderers, 4 to 9 go. This has to happen before m_Systems is
        // erased, as both are references into it.
        const EnlightenSystemInformation& first = m_Systems[start];
        const EnlightenSystemInformation& last = m_Systems[end - 1];
        rendererFirst = first.rendererIndex;
        rendererLast = std::max<size_t>(rendererFirst, (size_t)last.rendererIndex + last.rendererSize);
        atlasFirst = (size_t)std::max(first.atlasIndex, 0);
        atlasLast = std::max<size_t>(atlasFirst, (size_t)std::max<int64_t>((int64_t)last.atlasIndex + 1, 0));
        // Clamped to the arrays so that the counts below equal what EraseRange removes.
        rendererFirst = std::min(rendererFirst, m_Renderers.size());
        rendererLast = std::min(rendererLast, m_Renderers.size());
        atlasFirst = std::min(atlasFirst, m_SystemAtlases.size());
        atlasLast = std::min(atlasLast, m_SystemAtlases.size());
    }
    const size_t erasedRenderers = rendererLast - rendererFirst;
    const size_t erasedAtlases = atlasLast - atlasFirst;

    EraseRange(m_Renderers, rendererFirst, rendererLast);
    EraseRange(m_Systems, start, end);
    EraseRange(m_SceneRanges, (size_t)rangeIndex, (size_t)rangeIndex + 1);
    EraseRange(m_SystemAtlases, atlasFirst, atlasLast);

    // The arrays are already closed up, so rendererFirst is now the first record behind the gap;
    // records before it keep their indices. The loops below follow the same pattern.
    for (size_t i = rendererFirst; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId = AddWrapped(m_Renderers[i].systemId, -(int64_t)length);
    for (size_t i = start; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= (unsigned int)erasedRenderers;
        m_Systems[i].atlasIndex = AddWrapped(m_Systems[i].atlasIndex, -(int64_t)erasedAtlases);
    }
    for (size_t i = (size_t)rangeIndex; i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].rangeStart = AddWrapped(m_SceneRanges[i].rangeStart, -(int64_t)length);
    for (size_t i = atlasFirst; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId = AddWrapped(m_SystemAtlases[i].firstSystemId, -(int64_t)length);

    // A terrain is judged by its first system: before the gap it stays, behind it it moves down,
    // inside it is dropped. i does not advance after a removal, because the next entry has moved
    // into its place.
    for (size_t i = 0; i < m_TerrainChunks.size();)
    {
        EnlightenTerrainChunksInformation& chunks = m_TerrainChunks[i];
        if (chunks.firstSystemId < (int64_t)start)
            ++i;
        else if (chunks.firstSystemId >= (int64_t)end)
        {
            chunks.firstSystemId = AddWrapped(chunks.firstSystemId, -(int64_t)length);
            ++i;
        }
        else
            m_TerrainChunks.erase(m_TerrainChunks.begin() + i);
    }
    BuildRemapTables();

    // Nothing lies behind the last range, so no atlas index has to move.
    if (wasLast)
        return RemapLightmapIndex();
    // Carries the first old atlas index behind the gap and the shift for it. Removing atlases 2
    // and 3 gives 4 and -2, so old atlas 4 is now atlas 2.
    return RemapLightmapIndex((int)atlasLast, -(int)erasedAtlases);
}
