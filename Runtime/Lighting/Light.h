#pragma once

// The Light component (class 108) and the reference-counted light data it
// shares with the render side. Every write goes through Light::UnshareLightData:
// while anybody else holds the data (a culling snapshot), the light copies it
// first, so a snapshot never changes under its readers.

#include <cstdint>

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Lighting/GfxVertexLight.h"
#include "Runtime/Lighting/LightTypes.h"
#include "Runtime/Lighting/ObjectReference.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"

class Texture;
class Transform;

/// The shadow parameters of a light ("ShadowSettings").
struct ShadowSettings
{
    int32_t m_Type;       ///< ShadowType
    int32_t m_Resolution; ///< -1: the quality level's setting
    float m_Strength;
    float m_Bias;
    float m_NormalBias;
    float m_NearPlane;

    ShadowSettings() { Reset(); }
    /// 0, -1, 1.0, 0.05, 0.4, 0.2.
    void Reset();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "ShadowSettings"; }
};

/// A light's parameters and derived values, shared with the render side.
/// Created with one reference; the holder that releases the last destroys it.
class SharedLightData : public ThreadSharedObject
{
public:
    /// The constructor's values; the fields that Reset sets are left as Reset leaves them
    /// only after Reset runs (Light::Reset, or a read).
    SharedLightData();
    /// A copy with one reference; the command-buffer context is copied with it.
    SharedLightData(const SharedLightData& other);
    ~SharedLightData() override;

    /// ShadowSettings::Reset, then the defaults of a new light (white point light of range 10).
    void Reset();
    /// Clamps stored values into their ranges and drops a cookie of the wrong kind.
    void CheckConsistency();
    /// Recomputes the derived values: cookie presence, linear colour, spot values, vertex light.
    void Precalc();
    /// Takes the world matrices (without scale) of transform.
    void UpdateTransform(const Transform& transform);
    /// The cotangent and inverse cosine of half the spot angle.
    void UpdateSpotAngleValues();
    /// The shadow resolution setting, or the quality level's when it is -1.
    int GetFinalShadowResolution() const;
    /// Detaches every command buffer of the light's events.
    void MainThreadCleanup() { m_RenderEvents.RemoveAllCommandBuffers(); }

    /// The cookie, when its reference resolves to a texture.
    Texture* GetCookie() const;

    int32_t m_LightInstanceID;
    ColorRGBAf m_Color;
    uint32_t m_CullingMask;
    int32_t m_Type; ///< LightType
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    int32_t m_RenderMode; ///< LightRenderMode
    int32_t m_Lightmapping;
    bool m_HasCookie;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    ObjectReference<121> m_Flare; ///< the lens flare asset (class 121)
    PPtr<Texture> m_Cookie;
    ShadowSettings m_Shadows;
    GfxVertexLight m_VertexLight;
    ColorRGBAf m_LinearFinalColor;
    RenderEventsContext m_RenderEvents; ///< command buffers of the light's four events
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_WorldToLocalMatrix;

    /// SharedLightData objects alive in the process (for tests of the copy-on-write rule).
    static int GetLiveCountForTests();
};

/// Fills record from data as a fixed-function vertex light. An unsupported type logs
/// "Unsupported light type" and leaves position and direction as they were.
void CalculateVertexLightData(const SharedLightData& data, GfxVertexLight& record);

/// A light source (class 108, sealed).
class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Light(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Light() override;

    /// Handles kTransformChanged and declares the old field name "m_IndirectIntensity".
    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Makes the light the only holder of its data, copying it when shared.
    void UnshareLightData() const;
    /// Unshares, recomputes the derived values, then sets up the halo and the flare.
    void Precalc();

    void SetType(LightType type);
    void SetColor(const ColorRGBAf& color);
    /// Clamped to [0, 8].
    void SetIntensity(float intensity);
    void SetShadowType(ShadowType type);
    void SetActuallyLightmapped(bool lightmapped);
    void SetCookie(Texture* cookie);
    /// The lens flare asset (an object of class 121, or null).
    void SetFlare(Object* flare);

    /// The kTransformChanged handler: only while added.
    void TransformChanged();
    /// Adds, updates or deletes the light's halo record.
    void SetupHalo();
    /// Adds, updates or deletes the light's flare record.
    void SetupFlare();

    const SharedLightData& GetLightData() const { return *m_LightData; }
    /// The shared data itself (readers that keep it take a reference).
    SharedLightData* GetSharedLightData() const { return m_LightData; }
    /// For writers that follow the rule: call UnshareLightData first.
    SharedLightData& GetWritableLightData() { return *m_LightData; }

    LightType GetType() const { return (LightType)m_LightData->m_Type; }
    const ColorRGBAf& GetColor() const { return m_LightData->m_Color; }
    float GetIntensity() const { return m_LightData->m_Intensity; }
    float GetRange() const { return m_LightData->m_Range; }
    float GetSpotAngle() const { return m_LightData->m_SpotAngle; }
    uint32_t GetCullingMask() const { return m_LightData->m_CullingMask; }
    int GetRenderMode() const { return m_LightData->m_RenderMode; }
    int GetLightmappingMode() const { return m_LightData->m_Lightmapping; }
    bool GetActuallyLightmapped() const { return m_LightData->m_ActuallyLightmapped; }
    ShadowType GetShadowType() const { return (ShadowType)m_LightData->m_Shadows.m_Type; }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    /// Whether the light is in the light manager's list.
    bool IsListed() const { return m_ListNode.next != nullptr; }

    /// Membership in the light manager's circular list; both links null while unlisted.
    struct ListNode
    {
        ListNode* prev = nullptr;
        ListNode* next = nullptr;
    };
    /// The light that holds node.
    static Light* FromListNode(ListNode* node);
    ListNode m_ListNode;

private:
    /// m_Enabled set and the game object present and active.
    bool IsActiveAndEnabled() const;

    mutable SharedLightData* m_LightData;
    float m_BounceIntensity;
    int m_HaloHandle;
    int m_FlareHandle;
};
