#pragma once

// The canvas manager: the process-wide list of canvases that draw as units of
// their own, and the canvas renderers waiting to be synced, per canvas.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

/// Exactly one exists while the canvas class is initialised (gCanvasManager).
/// The index of a canvas in m_Canvases is its render order. Main thread only.
class CanvasManager
{
public:
    typedef std::set<CanvasRenderer*> RendererSet;

    /// Inserts an overlay canvas before the first listed canvas with a greater
    /// effective sorting order (else at the end); appends other modes. No duplicate check.
    void AddCanvas(Canvas* canvas);
    /// Erases the first occurrence and the canvas's dirty-renderer entry.
    void RemoveCanvas(Canvas* canvas);
    /// Sorts each render mode's canvases among themselves, stably, into that mode's positions.
    void SortList();
    /// The canvas's index in the list, or the list's length when absent.
    int GetRenderOrder(const Canvas* canvas) const;
    /// kOrderDirty on every listed canvas and, recursively, its nested canvases.
    void MarkAllCanvasesDirty();

    /// Null canvases are ignored by the three dirty-renderer operations.
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    /// Removes the renderer (an absent entry is created empty).
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    /// SyncDirtyElements on every renderer of the canvas's set, then empties the set.
    void UpdateDirtyRenderers(Canvas* canvas);

    // Drawing and geometry emission (the drawing code completes these).
    void RenderOverlays(int displayIndex);
    void EmitWorldGeometry();
    void EmitScreenSpaceCamerasGeometry();
    void EmitGeometryForCamera(Camera* camera);

    /// UpdateCanvasRectTransform(false) on every listed canvas.
    void UpdateCanvasRectTransform();
    /// The camera alignment of every listed screen-space-camera canvas.
    void AlignCanvasRectTransformWithCamera();
    /// The managed "SendWillRenderCanvases", then UpdateBatches(false) on every listed canvas.
    void WillRenderCanvases();
    /// EmitGeometryForCamera of the global manager (the standalone-render entry).
    static void EmitDataForCamera(Camera* camera);

    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }
    const std::map<Canvas*, RendererSet>& GetDirtyRenderers() const { return m_DirtyRenderers; }

    std::vector<Canvas*> m_Canvases;
    std::map<Canvas*, RendererSet> m_DirtyRenderers;
};

/// Draw-before of two listed canvases of the same effective render mode.
bool CompareFunc(Canvas* a, Canvas* b);

extern CanvasManager* gCanvasManager;
/// Null before InitializeCanvasManager and after CleanupCanvasManager.
inline CanvasManager* GetCanvasManager()
{
    return gCanvasManager;
}
/// Creates the manager, fills player-loop slots 11 to 16 and appends
/// EmitDataForCamera to the standalone camera-render list.
void InitializeCanvasManager();
/// Frees the manager and takes EmitDataForCamera out of that list; the slots stay.
void CleanupCanvasManager();
}

