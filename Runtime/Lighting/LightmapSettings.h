#pragma once

// The scene's lightmap settings in their least form: the flat texture tables
// the render loops index by a renderer's lightmap indices, the directional
// lightmap mode, the GI workflow mode and the decode values. The scene manager
// of class 157 with its lightmap references, probe asset, GI settings and
// serialized form completes this class in place; until then no scene
// provides one and GetLightmapSettingsPtr answers null.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"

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

class LightmapSettings
{
public:
    enum GIWorkflowMode
    {
        kGIWorkflowOnDemand = 0,
        kGIWorkflowIterative = 1,
        kGIWorkflowLegacy = 2
    };

    /// Baked index i reads entry i; at or above the count, the default pair.
    const LightmapTextureIDPair& GetLightmapTextures(uint32_t index) const
    {
        return index < m_LightmapTextures.size() ? m_LightmapTextures[index] : m_DefaultLightmapTextures;
    }
    /// Realtime index i reads record i; at or above the count, the default record.
    const RealtimeLightmapIDData& GetDynamicGILightmapTextures(uint32_t index) const
    {
        return index < m_DynamicGILightmapTextures.size() ? m_DynamicGILightmapTextures[index]
                                                          : m_DefaultDynamicGILightmapTextures;
    }
    void SetLightmapTextures(const LightmapTextureIDPair* pairs, size_t count);
    void SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, size_t count);

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    GIWorkflowMode GetGIWorkflowMode() const { return m_GIWorkflowMode; }
    void SetGIWorkflowMode(GIWorkflowMode mode) { m_GIWorkflowMode = mode; }

    /// The decode values of the baked lightmaps: those of usage mode 0 in colour space 0
    /// while no lightmap texture is known.
    Vector4f GetLightmapDecodeValues() const;
    /// (5, 1/2.2, 0, 0) in gamma colour space, (5, 1, 0, 0) otherwise.
    Vector4f GetRealtimeLightmapDecodeValues() const;

    /// No light probe asset exists yet.
    bool HasLightProbeTetrahedra() const { return false; }
    bool AreLightProbesBaked() const { return false; }

private:
    dynamic_array<LightmapTextureIDPair> m_LightmapTextures;
    dynamic_array<RealtimeLightmapIDData> m_DynamicGILightmapTextures;
    LightmapTextureIDPair m_DefaultLightmapTextures;
    RealtimeLightmapIDData m_DefaultDynamicGILightmapTextures;
    GIWorkflowMode m_GIWorkflowMode = kGIWorkflowIterative;
    int m_LightmapsMode = 1;
};

/// The active scene's lightmap settings, or null (no scene provides them yet).
LightmapSettings* GetLightmapSettingsPtr();
