#pragma once

// The reflection probe component (class 215): captures its surroundings into a
// cube (or, for the quad type, a flat) texture that nearby renderers reflect.
// It shows a baked, a custom or a realtime texture; every enabled probe is
// registered with the ReflectionProbes manager, which keeps the slot data that
// rendering reads and runs the realtime renders.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class RenderTexture;
class Texture;
struct ProbeRenderer;

class ReflectionProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Type
    {
        kTypeCube = 0,
        kTypeQuad = 1
    };
    enum Mode : int
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2
    };
    enum RefreshMode
    {
        kRefreshAtLoad = 0,
        kRefreshEachFrame = 1,
        kRefreshByScript = 2
    };
    enum TimeSlicingMode
    {
        kAllFacesPerStep = 0,
        kOneFacePerStep = 1,
        kNoTimeSlicing = 2
    };

    /// The slot index of a probe that holds no slot.
    static constexpr uint64_t kNoSlot = ~(uint64_t)0;

    ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ReflectionProbe() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void Reset() override;
    /// Clamps the stored values into their ranges.
    void CheckConsistency() override;
    /// Registers (through Behaviour), asks for a render unless refreshed by script, and turns
    /// HDR off with a warning when the device cannot render the default HDR format.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    /// Unregisters, then ClearRenderTextures.
    void RemoveFromManager() override;

    // Settings with effects.
    void SetResolution(int resolution);
    void SetTimeSlicingMode(TimeSlicingMode mode);
    void SetMode(Mode mode);
    void SetRefreshMode(RefreshMode mode);
    void SetBakedTexture(PPtr<Texture> texture);
    void SetCustomBakedTexture(PPtr<Texture> texture);
    /// Sets the dirty flag; a registered realtime probe asks for an immediate full render.
    void SetProbeDirty();

    /// Schedules a realtime render in mode (into target when given); returns the render ID.
    int ScheduleRender(TimeSlicingMode mode, PPtr<RenderTexture> target, bool force);
    /// Whether the render of renderID has been presented.
    bool IsFinishedRendering(int renderID) const { return m_FinishedRenderID >= renderID; }

    /// The instance ID of the texture the probe shows (0 for none).
    int GetTexture() const;
    /// The decode values of the shown texture with the intensity.
    Vector4f CalculateHDRDecodeValues() const;
    /// The absolute values of half the box size.
    Vector3f GetGlobalExtents() const;
    /// The transform's world position plus the box offset (rotation and scale ignored).
    Vector3f GetGlobalCenter() const;
    AABB GetGlobalAABB() const { return AABB(GetGlobalCenter(), GetGlobalExtents()); }
    /// The transform's world position (origin without a transform).
    Vector3f GetPosition() const;
    static int GetTimeSlicedJobCountPerProbe() { return 8; }

    /// Destroys the own texture and forgets the cached renderer (returned to the pool); a
    /// probe holding a slot has it show its current texture.
    void ClearRenderTextures();
    /// The cached renderer, taken from the manager's pool when there is none.
    ProbeRenderer* GetCachedRenderer();
    /// Returns the cached renderer to the pool and forgets it.
    void ReleaseCachedRenderer();
    /// Copies a finished render into the target texture or the own texture.
    void UseRendererResult(ProbeRenderer* renderer);

    // Plain fields.
    Type GetType() const { return (Type)m_Type; }
    void SetType(Type type) { m_Type = type; }
    Mode GetMode() const { return (Mode)m_Mode; }
    RefreshMode GetRefreshMode() const { return (RefreshMode)m_RefreshMode; }
    TimeSlicingMode GetTimeSlicingMode() const { return (TimeSlicingMode)m_TimeSlicingMode; }
    int GetResolution() const { return m_Resolution; }
    int GetUpdateFrequency() const { return m_UpdateFrequency; }
    int GetImportance() const { return m_Importance; }
    void SetImportance(int importance) { m_Importance = importance; }
    const Vector3f& GetBoxSize() const { return m_BoxSize; }
    void SetBoxSize(const Vector3f& size) { m_BoxSize = size; }
    const Vector3f& GetBoxOffset() const { return m_BoxOffset; }
    void SetBoxOffset(const Vector3f& offset) { m_BoxOffset = offset; }
    float GetNearClip() const { return m_NearClip; }
    void SetNearClip(float value) { m_NearClip = value; }
    float GetFarClip() const { return m_FarClip; }
    void SetFarClip(float value) { m_FarClip = value; }
    float GetShadowDistance() const { return m_ShadowDistance; }
    void SetShadowDistance(float value) { m_ShadowDistance = value; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    PPtr<Texture> GetBakedTexture() const { return m_BakedTexture; }
    PPtr<Texture> GetCustomBakedTexture() const { return m_CustomBakedTexture; }
    float GetIntensityMultiplier() const { return m_IntensityMultiplier; }
    void SetIntensityMultiplier(float value) { m_IntensityMultiplier = value; }
    float GetBlendDistance() const { return m_BlendDistance; }
    void SetBlendDistance(float value) { m_BlendDistance = value; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetBoxProjection() const { return m_BoxProjection; }
    void SetBoxProjection(bool value) { m_BoxProjection = value; }
    bool GetRenderDynamicObjects() const { return m_RenderDynamicObjects; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    void SetUseOcclusionCulling(bool value) { m_UseOcclusionCulling = value; }

    // Run-time state.
    bool IsPendingRender() const { return m_PendingRender; }
    void SetPendingRender(bool pending) { m_PendingRender = pending; }
    int GetFinishedRenderID() const { return m_FinishedRenderID; }
    int GetCurrentRenderID() const { return m_CurrentRenderID; }
    void SetCurrentRenderID(int id) { m_CurrentRenderID = id; }
    uint64_t GetSlotIndex() const { return m_SlotIndex; }
    void SetSlotIndex(uint64_t slot) { m_SlotIndex = slot; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty(bool dirty) { m_Dirty = dirty; }
    RenderTexture* GetOwnTexture() const { return m_OwnTexture; }
    bool IsOwnTextureValid() const { return m_OwnTextureValid; }
    int GetTargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(int instanceID) { m_TargetTexture = instanceID; }
    /// Forgets the cached renderer without returning it.
    void ForgetCachedRenderer() { m_CachedRenderer = nullptr; }
    ProbeRenderer* PeekCachedRenderer() const { return m_CachedRenderer; }

private:
    bool IsRegistered() const;
    /// Asks the manager for an immediate full render when realtime and registered.
    void RenderImmediatelyIfRealtime();
    void DestroyOwnTexture();

    int32_t m_Type;
    int32_t m_Mode;
    int32_t m_RefreshMode;
    int32_t m_TimeSlicingMode;
    int32_t m_Resolution;
    int32_t m_UpdateFrequency;
    int32_t m_Importance;
    Vector3f m_BoxSize;
    Vector3f m_BoxOffset;
    float m_NearClip;
    float m_FarClip;
    float m_ShadowDistance;
    uint32_t m_CullingMask;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
    float m_IntensityMultiplier;
    float m_BlendDistance;
    bool m_HDR;
    bool m_BoxProjection;
    bool m_RenderDynamicObjects;
    bool m_UseOcclusionCulling;

    bool m_PendingRender;
    int m_FinishedRenderID;
    int m_CurrentRenderID;
    uint64_t m_SlotIndex;
    bool m_Dirty;
    RenderTexture* m_OwnTexture;
    ProbeRenderer* m_CachedRenderer;
    int m_TargetTexture;
    bool m_OwnTextureValid;
};
