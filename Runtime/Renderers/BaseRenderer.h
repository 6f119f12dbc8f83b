#pragma once

// The rendering half of every renderer: what culling and the render loops
// read without touching the component (type, lightmaps, shadows, cached
// placement and bounds, per-renderer shader properties, sorting).

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderRecords/RendererTypes.h"

class ChannelAssigns;
class RenderNodeQueue;
class ShaderPropertySheet;
class Transform;
struct RenderMultipleMeshData;
namespace Orvel
{
class Material;
}

/// What a render node keeps of a renderer's probe anchor: true with the slot and importance
/// of the registered cube probe on the anchor's game object; false for none.
typedef bool FindProbeFromAnchorFunc(Transform* anchor, const AABB& bounds, uint64_t& probeSlot,
                                     int32_t& probeImportance);
/// Installed by the reflection probe manager while it exists (null removes it). Without it
/// render nodes have no anchor probe (slot ~0, importance -1), as when no probe is registered.
void SetFindProbeFromAnchorFunc(FindProbeFromAnchorFunc* function);
FindProbeFromAnchorFunc* GetFindProbeFromAnchorFunc();

class BaseRenderer
{
public:
    enum { kNoLightmap = 65535 };

    explicit BaseRenderer(RendererType type);
    /// Nothing to release: the component owning the sheet releases it.
    virtual ~BaseRenderer() {}

    /// Draws one sub-set with the given channel assignments.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    /// Appends this renderer's node to the queue; returns its index.
    virtual int AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag);
    virtual bool AllowsBatching() const { return false; }
    virtual void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels);
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Orvel::Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetStaticBatchIndex() const { return 0; }
    virtual uint32_t GetMeshIDSmall() const { return 0; }
    virtual int GetDistanceSortPriority() const { return 0; }
    /// Recomputes the transform information.
    virtual void UpdateTransformInfo() = 0;

    /// The cached world bounds, refreshed first when either dirty flag is set.
    void GetWorldAABB(AABB& result);
    /// The cached local bounds, refreshed first when either dirty flag is set.
    void GetLocalAABB(AABB& result);
    /// The cached placement, refreshed first when either dirty flag is set.
    const TransformInfo& GetTransformInfo();

    RendererType GetRendererType() const { return (RendererType)m_RendererType; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }

    /// Shadow casting mode (0 off), receive-shadows flag, light-probe usage,
    /// reflection-probe usage and probe anchor, as scripts read and write them.
    int GetShadowCastingMode() const { return m_CastShadows; }
    void SetShadowCastingMode(int mode) { m_CastShadows = (uint8_t)mode; }
    bool GetReceiveShadows() const { return m_ReceiveShadows != 0; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive ? 1 : 0; }
    int GetLightProbeUsage() const { return m_UseLightProbes; }
    void SetLightProbeUsage(int usage) { m_UseLightProbes = usage; }
    int GetLightProbeIndex() const { return m_LightProbeIndex; }
    void SetLightProbeIndex(int index) { m_LightProbeIndex = index; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int usage) { m_ReflectionProbeUsage = usage; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(PPtr<Transform> anchor) { m_ProbeAnchor = anchor; }
    /// The per-renderer property overrides; null when there are none.
    const ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

    /// The stored index, -1 for none (65535).
    int GetLightmapIndexInt(LightmapType type = kStaticLightmap) const;
    /// -1 stores none; 0..65535 is stored; anything else stores none and logs an
    /// error. Nothing is marked dirty.
    void SetLightmapIndexIntNoDirty(int index, LightmapType type = kStaticLightmap);
    const Vector4f& GetLightmapST(LightmapType type = kStaticLightmap) const
    {
        return type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    }
    void SetLightmapSTNoDirty(const Vector4f& scaleOffset, LightmapType type = kStaticLightmap);

    /// Appends renderer's node to queue (see the steps in the source); returns its index.
    static int FlattenToRenderQueue(RenderNodeQueue& queue, BaseRenderer& renderer, int callerValue1,
                                    int callerValue2, int tag);

    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    uint8_t m_RendererType;
    uint8_t m_CastShadows;
    uint8_t m_ReceiveShadows;
    bool m_IsVisibleInScene;
    int32_t m_ReflectionProbeUsage;
    TransformInfo m_TransformInfo;
    // Fields are ordered to leave no padding: the scene holds one renderer
    // per drawn object.
    /// Per-renderer shader property overrides; the renderer holds one reference.
    ShaderPropertySheet* m_CustomProperties;
    int32_t m_UseLightProbes;
    /// Mode 1: the tetrahedron the last probe search ended in; mode 2: the combined probe.
    int32_t m_LightProbeIndex;
    PPtr<Transform> m_ProbeAnchor;
    /// High half: sorting layer value + 0x8000; low half: sorting order + 0x8000.
    uint32_t m_SortingKey;
    // Last, at a 16-byte boundary of the renderer, beside what a derived
    // renderer keeps in the base's tail (the scene handle and the local-bounds
    // flags): a move of the transform reads and writes only these bytes, so
    // they share one block of 16 and never span two cache lines.
    bool m_TransformDirty;
    bool m_BoundsDirty;

private:
    void RefreshIfDirty();
};
