#pragma once
// The GI debug overlay: which renderer or terrain of which GI system is shown
// with which GI texture, stepping through the instances on request or every
// few seconds, and the texture it shows cached until it changes.

#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Math/Color.h"
#include "Runtime/RenderRecords/RendererTypes.h"

class EnlightenSceneMapping;
class Object;
class Texture2D;


extern const ColorRGBAf kUVColor;
extern const ColorRGBAf kBoxColor;
extern const ColorRGBAf kPixelPerfectBoxColor;

// Kinds 5 and 6 are drawn with the static-lightmap UVs.
bool IsBakedUV(int textureType);
LightmapType GetLightmapTypeFromGIType(int textureType);

// The size a texture of tw × th is drawn at on an sw × sh screen: scaled to fit
// (scale > 0) or its own size.
struct UVOverlaySize
{
    int maxWidth, maxHeight, width, height;
    bool pixelPerfect;
};
UVOverlaySize ComputeUVOverlaySize(int tw, int th, int sw, int sh, float scale);

class OverlayManager
{
public:
    typedef std::pair<Object*, Hash128> LightmapInstance;

    OverlayManager() {}
    static bool IsAvailable();
    static OverlayManager& Get();

    void SetCycleMode(bool on);
    bool GetCycleMode() const { return m_CycleMode; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool GetPaused() const { return m_Paused; }
    int GetTextureType() const { return m_TextureType; }
    void SetTextureType(int type) { m_TextureType = type; }
    void Clear();
    void ResetTextures();
    void UpdateCachedTexture();
    void DoCycleSkipInstances(int n);
    void DoCycleSkipSystems(int n);
    // Every renderer record of the scene mapping with its system's input
    // hash; a terrain once, under its main chunk's system.
    void GetLightmapInstances(dynamic_array<LightmapInstance>& instances) const;
    // In cycle mode and not paused: the next instance once the interval passed.
    void StepCycle();
    // For a camera's render: steps the cycle, refreshes the cached texture and
    // draws it with the shown object's box and UV overlay.
    void RenderOverlays();

    int GetInstanceID() const { return m_InstanceID; }
    int GetInstanceIndex() const { return m_InstanceIndex; }
    const Hash128& GetSystemHash() const { return m_SystemHash; }
    Texture2D* GetCachedTexture() const { return m_CachedTexture; }

    // Test seams: the clock (seconds since start-up) and the scene mapping.
    void SetClockForTests(double (*clock)()) { m_Clock = clock; }
    void SetSceneMappingForTests(const EnlightenSceneMapping* mapping) { m_SceneMappingForTests = mapping; }

private:
    double Now() const;
    void Show(const LightmapInstance& instance);
    const EnlightenSceneMapping* GetSceneMapping() const;

    int m_InstanceID = 0;
    int m_TextureType = 3;
    Hash128 m_SystemHash;
    Hash128 m_CachedTextureHash;
    Texture2D* m_CachedTexture = nullptr;
    int m_FilterMode = 0;
    bool m_CycleMode = false;
    bool m_Paused = false;
    int m_InstanceIndex = 0;
    float m_CycleInterval = 2.0f;
    double m_NextCycleTime = 0.0;

    double (*m_Clock)() = nullptr;
    const EnlightenSceneMapping* m_SceneMappingForTests = nullptr;
};
