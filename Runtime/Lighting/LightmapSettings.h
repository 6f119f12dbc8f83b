#pragma once

// The scene's lightmap settings (class 157, a level manager in manager slot
// 25): the baked lightmaps and how they decode, the light probe asset, the GI
// settings and the mapping of renderers onto the realtime GI systems. Two flat
// tables of device texture IDs, built from the lightmap references, let the
// render loops bind lightmaps by a renderer's 16-bit indices without
// resolving any object per draw. How lightmaps of additively loaded scenes
// are appended and removed is in LightmapSettingsScenes.cpp.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/KeptManagerLookUp.h"

class LightProbes;
class Texture2D;
class AwakeFromLoadQueue;
class BaseRenderer;

/// The device textures of one baked lightmap: the lightmap and its indirect (second) texture.
struct LightmapTextureIDPair
{
    TextureID lightmap = 0;
    TextureID indirectLightmap = 0;
};

/// The device textures of one realtime GI system atlas.
struct RealtimeLightmapIDData
{
    TextureID lightmapID = 0;
    TextureID directionalityID = 0;
    TextureID normalID = 0;
};

/// One baked lightmap: the lightmap and the second texture of the pair.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// The scene's global-illumination settings.
struct GISettings
{
    float m_BounceScale;
    float m_IndirectOutputScale;
    float m_AlbedoBoost;
    float m_TemporalCoherenceThreshold;
    /// 0: dynamic environment; 1: static.
    uint32_t m_EnvironmentLightingMode;
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;

    GISettings() { Reset(); }
    void Reset();

    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum GIWorkflowMode
    {
        kGIWorkflowOnDemand = 0,
        kGIWorkflowIterative = 1,
        kGIWorkflowLegacy = 2
    };
    /// Lightmaps hold at most this many entries, so that every baked index stays below 65533.
    enum { kMaxLightmaps = 65533 };

    explicit LightmapSettings(MemLabelIdentifier label = kMemBaseObject,
                              ObjectCreationMode mode = kCreateObjectDefault);
    ~LightmapSettings() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Builds the texture table.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    /// Mode 1, 25 % processor share and default GI settings; nothing else changes.
    void Reset() override;

    // The flat tables the render loops index.
    /// Baked index i reads entry i; at or above the count, the default pair.
    const LightmapTextureIDPair& GetLightmapTextures(uint32_t index) const
    {
        return index < m_LightmapTextures.size() ? m_LightmapTextures[index] : m_DefaultLightmapTextures;
    }
    size_t GetLightmapTextureCount() const { return m_LightmapTextures.size(); }
    /// Realtime index i reads record i; at or above the count, the default record.
    const RealtimeLightmapIDData& GetDynamicGILightmapTextures(uint32_t index) const
    {
        return index < m_DynamicGILightmapTextures.size() ? m_DynamicGILightmapTextures[index]
                                                          : m_DefaultDynamicGILightmapTextures;
    }
    size_t GetDynamicGILightmapTextureCount() const { return m_DynamicGILightmapTextures.size(); }
    /// Replaces the realtime table with a copy of the records (none for count 0).
    void SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, size_t count);
    /// Test support: sets the baked table directly (Rebuild replaces it).
    void SetLightmapTextures(const LightmapTextureIDPair* pairs, size_t count);

    /// Rebuilds the baked table from the lightmaps (the black texture for a missing one).
    void Rebuild();
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    /// Copies lightmaps in, forgets the scene ranges and rebuilds.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    /// No lightmaps, no ranges, an empty baked and realtime table.
    void ClearLightmaps();

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    GIWorkflowMode GetGIWorkflowMode() const { return m_GIWorkflowMode; }
    void SetGIWorkflowMode(GIWorkflowMode mode) { m_GIWorkflowMode = mode; }
    GISettings& GetGISettings() { return m_GISettings; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    int GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }

    /// The decode values of the baked lightmaps, decided by the first lightmap.
    Vector4f GetLightmapDecodeValues() const;
    /// (5, 1/2.2, 0, 0) in gamma colour space, (5, 1, 0, 0) otherwise.
    Vector4f GetRealtimeLightmapDecodeValues() const;

    // Light probes.
    /// The probe asset, loaded when needed; null when none or it cannot be loaded.
    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);
    /// Whether the probe asset has at least one probe position.
    bool AreLightProbesBaked() const;
    /// Whether the probe asset has at least one tetrahedron.
    bool HasLightProbeTetrahedra() const;
    /// The probe lighting at position, walking from tetIndex (in: hint, out: the cell found).
    /// Without a probe asset: zero lighting and tetIndex -1.
    void GetInterpolatedLightProbe(const Vector3f& position, int& tetIndex, SphericalHarmonicsL2& out) const;
    /// The combined lighting of one probe; false (out untouched) without a probe asset.
    bool GetNonInterpolatedLightProbe(int probeIndex, SphericalHarmonicsL2& out) const;

    // The GI scene mapping and the scene ranges.
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    void SetEnlightenSceneMapping(const EnlightenSceneMapping& mapping) { m_EnlightenSceneMapping = mapping; }
    const dynamic_array<SceneRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    /// Appends a scene's lightmaps with their range; refuses (with an error) past the limit.
    void AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    /// Removes a scene's lightmaps; how the baked indices behind them move.
    RemapLightmapIndex RemoveLightmaps(int sceneHandle);
    /// One range over all systems of the mapping and one over all lightmaps (each only when not empty).
    void SetSceneHandle(int sceneHandle);

private:
    /// After every transfer: the legacy workflow reads as the iterative one with baked lightmaps only.
    void ApplyLegacyWorkflow(bool force);

    dynamic_array<LightmapTextureIDPair> m_LightmapTextures;
    dynamic_array<RealtimeLightmapIDData> m_DynamicGILightmapTextures;
    LightmapTextureIDPair m_DefaultLightmapTextures;
    RealtimeLightmapIDData m_DefaultDynamicGILightmapTextures;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
    GIWorkflowMode m_GIWorkflowMode;
    int m_LightmapsMode;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int m_RuntimeCPUUsage;
};

/// Retains (or releases) both textures of the entry that resolve.
void RetainLightmaps(LightmapData& data);
void ReleaseLightmaps(LightmapData& data);
/// The texture's device ID; the black texture's for null.
TextureID GetTextureIDOrBlackFallback(Texture2D* texture);

namespace LightmapSettingsDetail
{
/// The lightmap settings' look-up, a handful of times a frame in the GI update.
extern KeptManagerLookUp<LightmapSettings, ManagerContext::kLightmapSettings> gLookUp;
}

/// The active scene's lightmap settings (manager slot 25), or null when the slot is empty.
inline LightmapSettings* GetLightmapSettingsPtr()
{
    return LightmapSettingsDetail::gLookUp.Get();
}
/// The same, as a reference.
inline LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPtr();
}
GISettings& GetGISettings();

// Lightmaps across loaded scenes (LightmapSettingsScenes.cpp).
/// After a scene's objects are awake: one range per array for a scene loaded alone, or the
/// merge of an additively loaded one; then the GI runtime takes up the systems.
void PostLoadSceneStatic_LightmapSettings(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
/// After a scene is unloaded: its lightmaps and GI systems leave and the indices behind them move down.
void DidUnloadScene(int sceneHandle);
/// Calls visit(renderer, data) for every renderer of the renderer scene.
typedef void (*ForEachSceneRendererFunction)(void (*visit)(BaseRenderer& renderer, void* data), void* data);
/// Installed before main by the rendering area's renderer scene
/// (Runtime/Rendering/RendererScene.cpp); without it, unloading a scene remaps
/// the lightmap indices of terrains only.
void SetLightmapSceneRendererWalker(ForEachSceneRendererFunction function);
ForEachSceneRendererFunction GetLightmapSceneRendererWalker();
/// Merges an additively loaded scene's lightmaps, GI mapping and light probes into the active settings.
void MergeLightmapData(int sceneHandle, AwakeFromLoadQueue& queue);
void StaticRegisterSceneLoadedCallback_LightmapSettings(void* = nullptr);
void StaticUnregisterSceneLoadedCallback_LightmapSettings(void* = nullptr);
