#pragma once

// How the renderers of the loaded scenes map onto the realtime GI systems:
// renderer records grouped by system, the systems with their atlases, the
// scene's probe-set hashes and the terrains split into chunk systems. Stored
// with a scene's lightmap settings, appended to when a scene is loaded
// additively and shrunk when one is unloaded. Scene ranges record which run
// of an array belongs to which loaded scene.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class BaseRenderer;

/// One renderer (or terrain) taking part in realtime GI.
struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    /// Scale (x, y) and offset (z, w) of the renderer's realtime lightmap UVs in its system's atlas.
    Vector4f dynamicLightmapSTInSystem = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    int systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// One GI system: its contiguous run of renderer records and its place in an atlas.
struct EnlightenSystemInformation
{
    unsigned int rendererIndex = 0;
    unsigned int rendererSize = 0;
    int atlasIndex = 0;
    int atlasOffsetX = 0;
    int atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// One realtime lightmap atlas; its index is a renderer's realtime lightmap index.
struct EnlightenSystemAtlasInformation
{
    int atlasSize = 0;
    Hash128 atlasHash;
    int firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// A terrain split into chunk systems: chunk k is system firstSystemId + k, at
/// column k mod numChunksInX and row k div numChunksInX.
struct EnlightenTerrainChunksInformation
{
    int firstSystemId = 0;
    int numChunksInX = 0;
    int numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// A run of array entries that one loaded scene brought.
struct SceneRange
{
    OrvelGUID guid;
    int sceneHandle = 0;
    int rangeStart = 0;
    int rangeLength = 0;
};

/// How lightmap indices move after a removal: an index below 65534 that is at
/// least startIndex (compared unsigned) gets offset added. (-1, 0): nothing moves.
struct RemapLightmapIndex
{
    int startIndex = -1;
    int offset = 0;

    RemapLightmapIndex() {}
    RemapLightmapIndex(int start, int delta) : startIndex(start), offset(delta) {}
    /// The index after the move (65534 and 65535 never move).
    uint16_t Apply(uint16_t index) const
    {
        if (index >= 0xFFFE || (uint32_t)index < (uint32_t)startIndex)
            return index;
        return (uint16_t)(index + offset);
    }
};

/// The index of the first range with the scene handle, or -1.
int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle);
/// The first range with the GUID, or null.
const SceneRange* FindSceneRange(const dynamic_array<SceneRange>& ranges, const OrvelGUID& guid);
/// Appends (zero GUID, handle, start, length); the capacity doubles when full, from 1.
void AppendSceneRange(int sceneHandle, int start, int length, dynamic_array<SceneRange>& ranges);
/// For a non-zero length, makes ranges exactly (zero GUID, handle, 0, length); else leaves it.
void InitializeMainSceneRange(int sceneHandle, int length, dynamic_array<SceneRange>& ranges);

class EnlightenSceneMapping
{
public:
    typedef vector_map<int, unsigned int> RendererIndexMap;

    EnlightenSceneMapping();

    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<Hash128>& GetProbesets() const { return m_Probesets; }
    const dynamic_array<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    int GetSystemCount() const { return (int)m_Systems.size(); }
    int GetAtlasCount() const { return (int)m_SystemAtlases.size(); }

    /// Replace the arrays (the data comes from elsewhere than a file); rebuilds the renderer index.
    void SetData(const dynamic_array<EnlightenRendererInformation>& renderers,
                 const dynamic_array<EnlightenSystemInformation>& systems,
                 const dynamic_array<EnlightenSystemAtlasInformation>& atlases,
                 const dynamic_array<EnlightenTerrainChunksInformation>& terrainChunks,
                 const dynamic_array<Hash128>& probesets);

    // Look-ups.
    const EnlightenRendererInformation* GetRenderersBegin(int systemIndex) const;
    unsigned int GetRenderersSize(int systemIndex) const;
    const EnlightenRendererInformation* GetRendererInformation(int instanceID) const;
    Hash128 GetInstanceHash(int instanceID) const;
    Hash128 GetInputSystemHash(int instanceID) const;
    Hash128 GetRadiosityHashForRenderer(const Object* renderer) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbesetHashes(dynamic_array<Hash128>& out) const;
    int GetSystemIdFromInputSystemHash(const Hash128& hash) const;
    bool RadiositySystemExists(const Hash128& hash) const;
    const EnlightenSystemInformation* GetEnlightenSystemForInputSystemHash(const Hash128& hash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasForInputSystemHash(const Hash128& hash) const;
    /// The record's scale and offset, undoing a statically batched renderer's own realtime ST.
    static Vector4f GetDynamicLightmapSTInSystem(const BaseRenderer* renderer,
                                                 const EnlightenRendererInformation& info);
    bool GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX = nullptr,
                                     int* numChunksInY = nullptr) const;
    Hash128 GetTerrainInstanceHash(int instanceID) const;
    bool GetTerrainChunkUVST(Vector4f& uvST, int terrainInstanceID, const Hash128& inputSystemHash) const;
    bool GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const;
    int FindSceneIndex(int sceneHandle) const { return ::FindSceneIndex(m_SceneRanges, sceneHandle); }

    // Changes.
    void BuildRemapTables();
    /// One range over all systems (none when there are none).
    void SetSceneHandle(int sceneHandle);
    /// Appends an additively loaded scene's mapping behind this one (its probe sets are not appended).
    void Append(int sceneHandle, const EnlightenSceneMapping& other);
    /// Removes the systems of range rangeIndex with their renderers, atlases and terrain chunks.
    RemapLightmapIndex Erase(int rangeIndex);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }

private:
    /// The chunk record of the terrain whose first chunk system's first renderer is instanceID.
    const EnlightenTerrainChunksInformation* FindTerrainChunks(int instanceID) const;
    const EnlightenSystemInformation* FindSystemForRenderer(int instanceID) const;

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    RendererIndexMap m_RendererIndexMap;
};
