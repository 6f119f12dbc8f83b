#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UI/UIInstruction.h"

class Mesh;
class Texture;
class SharedMeshData;
namespace Orvel
{
class Material;
}

namespace UI
{
class Canvas;

/// The render state of one canvas UI element (class 222): mesh, materials,
/// texture, colour, clipping and culling. Setters record what changed in
/// m_DirtyFlags and register with the canvas manager; SyncDirtyElements copies
/// the changed fields into the main and pop instructions. Main thread only.
class CanvasRenderer : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(CanvasRenderer, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The pending sync bits of m_DirtyFlags.
    enum DirtyFlag : uint16_t
    {
        kSyncWorldRect = 1,
        kSyncTransform = 2,
        kSyncBounds = 4,
        kSyncMaterial = 8,
        kSyncClipRect = 16,
        kSyncVertexPtr = 32,
        kSyncColor = 64,
        kSyncInheritedAlpha = 128,
        kSyncDepth = 256,
        kSyncCulling = 512,
        kSyncEvenIfInactive = 1024,
        /// The writes of bits 1, 2 and 16 also set kBatchesDirty.
        kSyncBatchDirty = 2048
    };
    /// Which instructions are attached: 1 the main one, 2 the pop one.
    enum SyncFlag
    {
        kSyncNone = 0,
        kSyncMain = 1,
        kSyncPop = 2,
        kSyncBoth = 3
    };
    enum InstructionType
    {
        kInstructionMain = 0,
        kInstructionPop = 1
    };

    CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    /// The handlers of kTransformChanged, kCanvasGroupChanged and kCanvasHierarchyChanged.
    static void InitializeClass();

    /// Detaches both instructions, clears the state and leaves the dirty set.
    void MainThreadCleanup() override;
    /// Finds the canvas of an active renderer not loaded from a file.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // Render state.

    void SetMesh(Mesh* mesh);
    /// The most materials either list holds. Only the first 8 reach an
    /// instruction; the bound (ours) keeps a script's int.MaxValue from asking
    /// for 8 GB of entries.
    static constexpr int kMaxMaterialCount = 65536;
    /// Resizes the material list (new entries none); a count above
    /// kMaxMaterialCount is refused with an error and changes nothing.
    void SetMaterialCount(int count);
    void SetPopMaterialCount(int count);
    int GetMaterialCount() const { return (int)m_Materials.size(); }
    int GetPopMaterialCount() const { return (int)m_PopMaterials.size(); }
    void SetMaterial(Orvel::Material* material, int index);
    void SetPopMaterial(Orvel::Material* material, int index);
    /// Null for an index not below the count or an empty entry.
    Orvel::Material* GetMaterial(int index) const;
    Orvel::Material* GetPopMaterial(int index) const;
    void SetTexture(Texture* texture);
    /// Flags the colour sync every time, also for an unchanged colour.
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetShouldCull(bool value);
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    void SetHasPopInstruction(bool value);
    /// No mesh, white, no materials, no texture; flags so that it syncs even while inactive.
    void Clear();
    void DirtySyncTypeFlag(uint16_t bits) { Flag(bits | kSyncBatchDirty); }
    void DirtySyncTypeFlagPreservingBatch(uint16_t bits) { Flag(bits); }
    void SetNextTransformChangedTriggeredByCanvas() { m_NextTransformChangeFromCanvas = true; }

    // Attachment and messages.

    /// Appends the chosen instruction to the canvas's data and flags a full sync.
    void AttachToCanvas(Canvas* canvas, InstructionType type);
    void OnTransformChanged(int mask);
    /// The re-parenting step; true when no canvas was found and the main instruction was detached.
    bool OnParentingChanged();
    void OnCanvasGroupChanged() { Flag(kSyncInheritedAlpha | kSyncBatchDirty); }
    void CanvasHierarchyChanged();

    /// Copies the flagged fields into the attached instructions.
    void SyncDirtyElements();
    SyncFlag GetSyncFlag() const;
    void UpdatePotentialMeshCounts();

    void SyncDepth(SyncFlag flag);
    void SyncTransform(SyncFlag flag, bool preserveBatch);
    void SyncCulling(SyncFlag flag);
    void SyncVertexPtr(SyncFlag flag);
    void SyncBounds(SyncFlag flag);
    void SyncWorldRect(SyncFlag flag, bool preserveBatch);
    void SyncClipRect(SyncFlag flag, bool preserveBatch);
    void SyncColor(SyncFlag flag);
    void SyncInheritedAlpha(SyncFlag flag);
    void SyncMaterial(SyncFlag flag);

    Canvas* GetCanvas() const { return m_Canvas; }
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }

    ColorRGBAf m_Color;
    SharedMeshData* m_MeshData;
    MinMaxAABB m_Bounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<PPtr<Orvel::Material>> m_Materials;
    dynamic_array<PPtr<Orvel::Material>> m_PopMaterials;
    TextureID m_TextureID;
    bool m_IsAlpha8Texture;
    uint16_t m_DirtyFlags;
    bool m_ShouldCull;
    bool m_RectClipping;
    Rectf m_ClipRect;
    bool m_HasPopInstruction;
    Canvas* m_Canvas;
    uint32_t m_PotentialVertexCount;
    uint32_t m_PotentialIndexCount;
    bool m_NextTransformChangeFromCanvas;
    CanvasHandle m_MainHandle;
    CanvasHandle m_PopHandle;

private:
    /// ORs bits into m_DirtyFlags and registers with the canvas manager.
    void Flag(uint16_t bits);
    /// The canvas on the game object or above it, with kOrderDirty set on it and its parents as needed.
    void FindCanvasAndMarkDirty();
    /// Calls write(instruction, isPop) on each instruction the flag names, setting
    /// kBatchesDirty in its data when batchDirty.
    template<class Write>
    void ForEachInstruction(SyncFlag flag, bool batchDirty, Write write);
    void SetMaterialAt(dynamic_array<PPtr<Orvel::Material>>& list, Orvel::Material* material, int index);
    /// Resizes list to count (negative: 0); false when nothing changed (the
    /// same count, or one past the limit, refused with an error naming name).
    bool ResizeMaterialList(dynamic_array<PPtr<Orvel::Material>>& list, int count, const char* name);
};
}
