/*
 * Keeps the ordered list of canvases that the frame loop works on, plus a set of renderers
 * awaiting a sync for each canvas. InitializeCanvasManager creates the single instance and
 * installs forwarders, through which the loop later calls back for layout, camera alignment, batch
 * updates and drawing. Nested canvases are not walked by most of these loops; the listed canvas
 * passes the work down. List and sets hold raw pointers, so canvases and renderers must be taken
 * out before they are destroyed. Changes to them belong on the main thread.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIScriptingClasses.h"

// Null before initialization and after cleanup; the forwarders test it on each call.
UI::CanvasManager* UI::gCanvasManager = nullptr;

namespace
{
int EffectiveMode(UI::Canvas* canvas)
{
    return canvas->GetRenderMode();
}

void MarkDirtyRecursive(UI::Canvas* canvas)
{
    // Only the order bit is set, unlike Canvas::MarkDirty, which also sets the batches bit.
    canvas->GetCanvasData().dirtyFlags |= UI::CanvasData::kOrderDirty;
    for (UI::Canvas* nested : canvas->m_NestedCanvases)
        MarkDirtyRecursive(nested);
}
}

bool UI::CompareFunc(Canvas* a, Canvas* b)
{
    const int modeA = EffectiveMode(a);
    const int modeB = EffectiveMode(b);
    // Canvases of different modes compare as equal both ways, which is no valid ordering for a
    // mixed list; SortList therefore passes in one mode at a time.
    if (modeA != modeB)
        return false;
    switch (modeA)
    {
    // The farther plane comes first: distance 100 sorts before distance 10.
    case Canvas::kScreenSpaceCamera:
        return a->m_PlaneDistance > b->m_PlaneDistance;
    case Canvas::kScreenSpaceOverlay:
        return a->GetSortingOrder() < b->GetSortingOrder();
    // World-space canvases all tie, so a stable sort leaves them in their current order.
    default:
        return false;
    }
}

void UI::CanvasManager::AddCanvas(Canvas* canvas)
{
    DebugAssertMainThread();
    if (canvas->GetRenderMode() != Canvas::kScreenSpaceOverlay)
    {
        m_Canvases.push_back(canvas);
        return;
    }
    const int order = canvas->GetSortingOrder();
    std::vector<Canvas*>::iterator it = m_Canvases.begin();
    // Stepping over equal orders puts a newcomer behind its peers: order 1 added to orders 0, 1, 3
    // lands at index 2. Canvases of the other modes are compared by their sorting order too.
    while (it != m_Canvases.end() && (*it)->GetSortingOrder() <= order)
        ++it;
    m_Canvases.insert(it, canvas);
}

void UI::CanvasManager::RemoveCanvas(Canvas* canvas)
{
    DebugAssertMainThread();
    std::vector<Canvas*>::iterator it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    // Done even when the canvas was not in the list, since a nested canvas can have a set of its
    // own. A leftover entry would keep a dangling key.
    m_DirtyRenderers.erase(canvas);
}

void UI::CanvasManager::SortList()
{
    // The comparator orders canvases of one mode only, so each mode's canvases
    // are sorted among themselves and put back into that mode's positions.
    for (int mode = Canvas::kScreenSpaceOverlay; mode <= Canvas::kWorldSpace; ++mode)
    {
        std::vector<size_t> positions;
        std::vector<Canvas*> canvases;
        for (size_t i = 0; i < m_Canvases.size(); ++i)
        {
            if (EffectiveMode(m_Canvases[i]) == mode)
            {
                positions.push_back(i);
                canvases.push_back(m_Canvases[i]);
            }
        }
        // Stability matters for ties, which keep their list order. For overlay 5, world, overlay
        // 2, the overlay pass collects positions 0 and 2 and writes back overlay 2, world, overlay
        // 5.
        std::stable_sort(canvases.begin(), canvases.end(), &CompareFunc);
        for (size_t i = 0; i < positions.size(); ++i)
            m_Canvases[positions[i]] = canvases[i];
    }
}

int UI::CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    std::vector<Canvas*>::const_iterator it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    // A canvas that is not in the list yields the list's size, so with three canvases listed the
    // result is 3, one past the last valid index.
    return (int)(it - m_Canvases.begin());
}

void UI::CanvasManager::MarkAllCanvasesDirty()
{
    for (Canvas* canvas : m_Canvases)
        MarkDirtyRecursive(canvas);
}

void UI::CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    DebugAssertMainThread();
    if (canvas == nullptr)
        return;
    // The first renderer reported for a canvas creates its set.
    m_DirtyRenderers[canvas].insert(renderer);
}

void UI::CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    DebugAssertMainThread();
    if (canvas == nullptr)
        return;
    m_DirtyRenderers[canvas].erase(renderer);
}

void UI::CanvasManager::UpdateDirtyRenderers(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    std::map<Canvas*, RendererSet>::iterator entry = m_DirtyRenderers.find(canvas);
    if (entry == m_DirtyRenderers.end())
        return;
    // SyncDirtyElements runs while the set is being iterated, so it must not add to or remove from
    // this canvas's set.
    for (CanvasRenderer* renderer : entry->second)
        renderer->SyncDirtyElements();
    // The emptied set stays in the map for the next round; RemoveCanvas drops the entry itself.
    entry->second.clear();
}

void UI::CanvasManager::UpdateCanvasRectTransform()
{
    // The size is read again on each turn, so the index stays in bounds if a canvas call changes
    // the list; held iterators could be invalidated.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateCanvasRectTransform(false);
}

void UI::CanvasManager::AlignCanvasRectTransformWithCamera()
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        // The effective mode is asked for, so a camera-mode canvas without a live camera counts as
        // overlay and is passed over.
        if (m_Canvases[i]->GetRenderMode() == Canvas::kScreenSpaceCamera)
            m_Canvases[i]->AlignCanvasRectTransformWithCamera();
    }
}

void UI::CanvasManager::WillRenderCanvases()
{
    DebugAssertMainThread();
    // Without the scripting runtime or the managed method there is nothing to
    // call; the batch updates run in any case.
    if (IsManagerContextAvailable(ManagerContext::kMonoManager))
    {
        // The direct thunk is preferred, and the slower invocation serves only when there is no
        // thunk. Either way an exception from managed code is logged and does not stop the batch
        // updates below.
        UIScriptingClasses* classes = GetUIScriptingClassesPtr();
        if (classes != nullptr && classes->sendWillRenderCanvasesThunk != nullptr)
        {
            // The invocation's call and report of what it threw, without its
            // per-call look-up of the runtime's wrapper.
            MonoException* thrown = nullptr;
            classes->sendWillRenderCanvasesThunk(&thrown);
            if (thrown != nullptr)
                ScriptingRuntime::LogException(thrown, 0, std::string());
        }
        else if (classes != nullptr && !classes->sendWillRenderCanvases.IsNull())
        {
            ScriptingInvocationNoArgs invocation(classes->sendWillRenderCanvases);
            invocation.logException = true;
            invocation.Invoke();
        }
    }
    // This comes after the managed callback so that UI changes made by scripts reach the batches
    // in the same frame.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateBatches(false);
}

void UI::CanvasManager::EmitDataForCamera(Camera* camera)
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitGeometryForCamera(camera);
}

// Each local struct supplies a plain static function, since the hooks take no object pointer. Call
// this once per CleanupCanvasManager: a second call would overwrite the pointer to the first
// instance.
void UI::InitializeCanvasManager()
{
    struct CanvasManagerEmitWorldGeometry
    {
        static void Forward()
        {
            if (gCanvasManager != nullptr)
                gCanvasManager->EmitWorldGeometry();
        }
    };
    struct CanvasmanagerEmitScreenSpaceCameraGeometry
    {
        static void Forward()
        {
            if (gCanvasManager != nullptr)
                gCanvasManager->EmitScreenSpaceCamerasGeometry();
        }
    };
    struct CanvasManagerRenderOverlays
    {
        static void Forward(int displayIndex)
        {
            if (gCanvasManager != nullptr)
                gCanvasManager->RenderOverlays(displayIndex);
        }
    };
    struct UpdateCanvasRectTransform
    {
        static void Forward()
        {
            if (gCanvasManager != nullptr)
                gCanvasManager->UpdateCanvasRectTransform();
        }
    };
    struct AlignCanvasRectTransformWithCamera
    {
        static void Forward()
        {
            if (gCanvasManager != nullptr)
                gCanvasManager->AlignCanvasRectTransformWithCamera();
        }
    };
    struct WillRenderCanvases
    {
        static void Forward()
        {
            if (gCanvasManager != nullptr)
                gCanvasManager->WillRenderCanvases();
        }
    };

    // Raw memory plus placement new means that cleanup has to run the destructor by hand and free
    // with the same memory label.
    void* memory = ORVEL_MALLOC_ALIGNED(kMemRenderer, sizeof(CanvasManager), alignof(CanvasManager));
    gCanvasManager = new (memory) CanvasManager();
    gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry = &CanvasManagerEmitWorldGeometry::Forward;
    gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry =
        &CanvasmanagerEmitScreenSpaceCameraGeometry::Forward;
    gPlayerLoopCallbacks.CanvasManagerRenderOverlays = &CanvasManagerRenderOverlays::Forward;
    gPlayerLoopCallbacks.UpdateCanvasRectTransform = &UpdateCanvasRectTransform::Forward;
    gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera = &AlignCanvasRectTransformWithCamera::Forward;
    gPlayerLoopCallbacks.WillRenderCanvases = &WillRenderCanvases::Forward;
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Register(&CanvasManager::EmitDataForCamera);
}

void UI::CleanupCanvasManager()
{
    if (gCanvasManager != nullptr)
    {
        gCanvasManager->~CanvasManager();
        ORVEL_FREE(kMemRenderer, gCanvasManager);
    }
    // The player loop hooks stay installed after cleanup, and this null turns their forwarders
    // into no-ops.
    gCanvasManager = nullptr;
    // Must name the same function that was registered, or the callback would stay in the list.
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Unregister(&CanvasManager::EmitDataForCamera);
}
