#pragma once

#include <string>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UI/UIInstruction.h"

class Camera;
class GfxBuffer;
class Transform;
namespace Orvel { class Material; }

namespace UI
{
class RectTransform;

/// The default UI material ("UI/Default"), made on first request and kept for the process.
Orvel::Material* GetDefaultUIMaterial();
/// The packed sort key of a canvas batch renderer.
uint32_t CanvasBatchSortKey(int sortingLayerValue, int16_t sortingOrder);

/// The component that turns the canvas renderers below it into drawable
/// batches (class 223). A root canvas (no active ancestor canvas) decides how
/// the tree is shown; each canvas owns the instructions and batches of the
/// renderers that belong to it directly. An active and enabled canvas is in
/// the canvas manager's list (a root or one that overrides sorting) or in its
/// parent's nested list, never both. Main thread only.
class Canvas : public Behaviour
{
    DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum RenderMode
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2
    };

    Canvas(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Canvas() override;

    /// The message handlers, the canvas manager and the device-reset entry.
    static void InitializeClass();
    static void CleanupClass();

    /// Releases the instructions and the graphics buffers.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    /// Destroys the batches (buffers included) and marks the canvas dirty.
    virtual void UnloadFromGfxDevice();

    // Relations (walks along the parent canvases).

    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas* GetRootCanvas();
    /// The first canvas from this one up that overrides sorting or has no parent.
    Canvas* GetOrderOverrideCanvas();
    /// The root's mode; camera mode without a live camera counts as overlay.
    RenderMode GetRenderMode();
    int GetTargetDisplay();
    bool GetPixelPerfect();
    int GetSortingLayerID();
    int GetSortingOrder();
    std::string GetSortingLayerName() const;
    PPtr<Camera> GetCamera();
    float GetScaleFactor();
    float GetReferencePixelsPerUnit();
    CanvasData& GetCanvasData() { return m_CanvasData; }
    Batches& GetBatches() { return m_Batches; }

    // Setters (each with its clamps and silent refusals).

    void SetRenderMode(RenderMode mode);
    void SetCamera(PPtr<Camera> camera);
    void SetTargetDisplay(int display);
    void SetPixelPerfect(bool value);
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetPlaneDistance(float distance);
    void SetSortingLayerID(int id);
    void SetSortingLayerName(const std::string& name);
    void SetSortingOrder(int order);
    void SetOverrideSorting(bool value);

    // Membership and messages.

    /// The kTransformChanged handler (mask: the change bits); only while active and enabled.
    void OnTransformChanged(int mask);
    /// The kCanvasHierarchyChanged handler.
    void OnCanvasHierarchyChanged();
    /// Finds the nearest active and enabled ancestor canvas and moves into the right list.
    void SyncTransformParent();

    // Per frame.

    /// The product of the canvas groups up to the parent canvas, times the parent's alpha.
    float CalculateCanvasAlpha();
    /// Regathers when kOrderDirty is set: clear, walk, sort the nested list, number the events.
    void UpdateBatchOrder();
    void UpdateEventIndexes();
    /// Size, alpha, gathering, dirty renderers, jobs; then the nested canvases.
    void UpdateBatches(bool force);
    /// This canvas's mesh bounds merged with its nested canvases', cached.
    MinMaxAABB EncapsulateChildrenMeshBounds();

    /// Sizes the RectTransform of a screen-space root to its screen or camera
    /// view (releasing it otherwise), then the nested canvases.
    void UpdateCanvasRectTransform(bool alignWithCamera);
    /// Places a screen-space-camera root in front of its camera, ORing 1
    /// (position) and 2 (rotation) into mask for what changed; sends nothing.
    void AlignCanvasRectTransformWithCamera(int& mask);
    /// The same, sending the changes to the RectTransform.
    void AlignCanvasRectTransformWithCamera();
    /// The overlay projection: screen orthographic times the root's local-to-world.
    const Matrix4x4f& GetProjectionMatrix();
    /// The canvas's pixel rectangle: its camera's (the parent's when nested) or the screen.
    Rectf GetPixelRect();
    /// The canvas game object's RectTransform, or null.
    RectTransform* GetCanvasRectTransform();

    /// Waits for the batch job and releases the geometry job: batches and buffers are complete.
    void CompleteBatchJobs();
    /// Draws this canvas's batches and its nested canvases' as an overlay.
    void RenderOverlays();
    /// Draws one batch with every pass of its material.
    void DrawRawMesh(const Batch& batch, GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer);
    /// Emits this canvas's batches and its nested canvases' as intermediate renderers
    /// (camera null: for every camera); index counts the emitted batches.
    void EmitWorldGeometry(Camera* camera, uint16_t& index, bool force);
    /// Adds one canvas batch renderer for batch.
    void DrawIntermediateRenderer(const Batch& batch, Matrix4x4f localToWorld, int layer, Camera* camera,
                                  uint16_t index);

    /// Sets both dirty bits of the canvas data.
    void MarkDirty() { m_CanvasData.dirtyFlags |= CanvasData::kBatchesDirty | CanvasData::kOrderDirty; }
    /// The root canvas's world-to-local matrix into rootWorldToLocal.
    void UpdateRootWorldToLocal();
    /// Refreshes m_CachedSortingLayerValue from the tag manager.
    void UpdateCachedSortingLayerValue();

    int m_RenderMode;
    PPtr<Camera> m_Camera;
    Matrix4x4f m_ProjectionMatrix;
    CanvasData m_CanvasData;
    Batches m_Batches;
    Canvas* m_ParentCanvas;
    float m_CanvasDepth;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_PixelPerfect;
    bool m_OverridePixelPerfect;
    bool m_ReceivesEvents;
    float m_PlaneDistance;
    int m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;
    bool m_OverrideSorting;
    MinMaxAABB m_CachedMeshBounds;
    bool m_CachedMeshBoundsDirty;
    bool m_RectTransformDirty;
    int16_t m_CachedSortingLayerValue;
    std::vector<Canvas*> m_NestedCanvases;

private:
    void BroadcastToHierarchy(const MessageIdentifier& message);
    bool IsActiveAndEnabled() const;
    /// Moves between the parent's nested list and the manager as m_OverrideSorting asks.
    void JoinNestedList();
    void LeaveNestedList();
    void UpdateEventIndexesRecursive(int& counter);
};

/// The product of the enabled canvas groups' alphas from start up to, not
/// including, stop (the whole chain when stop is null or not met), stopping
/// at a group that ignores its parents; times parentAlpha unless stopped.
float CalculateNestedAlpha(Transform* start, const Transform* stop, float parentAlpha);
/// True when a draws before b among the nested canvases of one parent.
bool CompareCanvasDepth(Canvas* a, Canvas* b);
/// The gathering walk below transform for canvas.
void AddRenderersToCanvas(Transform& transform, Canvas& canvas, int& counter);
/// Fills a nested canvas's placeholder instruction in its parent's list.
void SetNestedCanvasInstruction(Canvas& nested, UIInstruction& instruction);
/// UnloadFromGfxDevice on every loaded canvas (the device reset callback).
void UnloadAllCanvases();
}

