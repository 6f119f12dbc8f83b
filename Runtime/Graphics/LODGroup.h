#pragma once

// The LOD group component (class 205): up to eight levels of detail, each
// naming the smallest relative screen height at which it is used and its
// renderers. The group registers one entry with the global LOD group manager,
// which picks the level per camera, and links its renderers, whose scene nodes
// carry the entry index and their LOD bits.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Renderer;
class SafeBinaryRead;

class LODGroup : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(LODGroup, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum LODFadeMode
    {
        kFadeModeNone = 0,
        kFadeModeCrossFade = 1,
        /// Percentage within each LOD, with a final cross-fade.
        kFadeModeSpeedTree = 2
    };
    enum { kMaximumLODLevels = 8 };

    struct LODRenderer
    {
        PPtr<Renderer> renderer;
        static const char* GetTypeString() { return "LODRenderer"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct LOD
    {
        LOD() : renderers(kMemDynamicArray) {}
        static const char* GetTypeString() { return "LOD"; }
        float screenRelativeHeight = 0.0f;
        float fadeTransitionWidth = 0.0f;
        dynamic_array<LODRenderer> renderers;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    /// The older form of a LOD (data of version 1).
    struct LODStruct50
    {
        LODStruct50() : renderers(kMemDynamicArray) {}
        static const char* GetTypeString() { return "LOD"; }
        float screenRelativeHeight = 0.0f;
        int fadeMode = 0;
        float fadeTransitionWidth = 0.0f;
        dynamic_array<LODRenderer> renderers;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    LODGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LODGroup() override;
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Cuts the LOD list to eight.
    void CheckConsistency() override;
    /// Reference point (0, 0, 0), size 1, no LODs.
    void Reset() override;
    /// Three LODs at 0.6, 0.3 and 0.1 without renderers.
    void SmartReset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void MainThreadCleanup() override;

    void SetLocalReferencePoint(const Vector3f& point);
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetSize(float size);
    float GetSize() const { return m_Size; }
    void SetLODArray(const std::vector<LOD>& lods);
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    const LOD& GetLOD(int index) const { return m_LODs[(size_t)index]; }
    int GetLODCount() const { return (int)m_LODs.size(); }
    void SetFadeMode(LODFadeMode mode);
    LODFadeMode GetFadeMode() const { return (LODFadeMode)m_FadeMode; }
    void SetAnimateCrossFading(bool animate);
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }

    Vector3f GetWorldReferencePoint() const;
    /// The largest absolute component of the lossy world scale.
    float GetWorldSpaceScale() const;
    float GetWorldSpaceSize() const { return GetWorldSpaceScale() * m_Size; }

    /// Registers with the manager (index 0 while disabled), then links the renderers.
    void Create();
    /// Re-registers as the activity says (unregisters when inactive).
    void UpdateEnabledState(bool active);
    /// A full re-registration when registered.
    void SyncLODGroupManager();
    /// Stores the moved entry's index and rewrites the linked renderers' scene nodes.
    void NotifyLODGroupManagerIndexChange(int newIndex);
    void RegisterCachedRenderers();
    void ClearCachedRenderers();
    /// Takes a destroyed renderer out of the linked list (the last one moves into its place).
    void RemoveFromCachedRenderers(Renderer* renderer);
    /// The group's manager entry, and bit i for every LOD i that names the renderer.
    void GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t* outIndex, uint32_t* outMask) const;
    /// Scale changes (bit 8) refill the entry, others move its reference point.
    void OnTransformChanged(int changeMask);
    /// Version 1 LODs: heights, widths and renderers, and the first LOD's fade mode (1 ↔ 2).
    void UpgradeFrom50Asset(const std::vector<LODStruct50>& lods);

    int GetLODGroupManagerIndex() const { return m_LODGroupManagerIndex; }
    const dynamic_array<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

private:
    /// Unlinks the renderers, removes the entry (unless 0) and sets the index to −1.
    void Unregister();
    void RefillManagerEntry();
    template<class TransferFunction>
    void TransferLODs(TransferFunction& transfer);

    Vector3f m_LocalReferencePoint;
    float m_Size;
    int m_FadeMode;
    bool m_AnimateCrossFading;
    std::vector<LOD> m_LODs;
    int m_LODGroupManagerIndex;
    bool m_Enabled;
    dynamic_array<Renderer*> m_CachedRenderers;
};

/// The union, in the group's transform space, of its renderers' bounds (empty: min +inf, max −inf).
void GetLODGroupAABB(MinMaxAABB& bounds, LODGroup& group);
/// Reference point and size from the renderers' bounds ((0, 0, 0) and 1 without any).
void CalculateLODGroupBoundingBox(LODGroup& group);
/// Forces one LOD (a negative index clears the forcing).
void ForceLODLevel(const LODGroup& group, int index);
