/*
 * Exercises the canvas manager's ordered list, its sets of dirty renderers per canvas, and the
 * hooks through which the player loop reaches it. The list tests use a manager on the stack and
 * canvases without game objects, so the order depends only on the fields set here. The hook tests
 * use the global manager. Those that clean it up initialise it again before they end, because the
 * callback list outlives the test.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include <cstdlib>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Rendering/Camera.h"

using UI::Canvas;
using UI::CanvasManager;

namespace
{
class CanvasManagerTest : public UITest
{
protected:
    /// A canvas without game object: a root with the mode and order given.
    Canvas* NewLooseCanvas(int mode, int order = 0, float planeDistance = 100.0f)
    {
        // The fields are written directly rather than through setters, and the canvas isn't added
        // to the test's own manager: each test does that itself, in the order it wants to check.
        Canvas* canvas = NewObject<Canvas>(ClassTraits_Canvas::kClassID);
        canvas->m_RenderMode = mode;
        canvas->m_SortingOrder = (int16_t)order;
        canvas->m_PlaneDistance = planeDistance;
        return canvas;
    }

    Canvas* NewCameraCanvas(float planeDistance)
    {
        Canvas* canvas = NewLooseCanvas(Canvas::kScreenSpaceCamera, 0, planeDistance);
        canvas->m_Camera = PPtr<Camera>(NewObject<Camera>(ClassTraits_Camera::kClassID));
        return canvas;
    }
};

// Does nothing when called. Its address serves as a foreign entry in the callback list, one that
// can be told apart from the manager's own.
void OtherStandaloneEntry(Camera*)
{
}
}

TEST_F(CanvasManagerTest, TheThreeClassesAreRegisteredWithTheirBases)
{
    // Each row holds a class ID, the ID of its direct base and the registered name. CanvasRenderer
    // has another base (2) than the other two classes (8).
    const struct
    {
        int id, base;
        const char* name;
    } classes[] = {{222, 2, "CanvasRenderer"}, {225, 8, "CanvasGroup"}, {223, 8, "Canvas"}};
    for (const auto& entry : classes)
    {
        const Object::RTTI* rtti = Object::ClassIDToRTTI(entry.id);
        ASSERT_NE(nullptr, rtti) << entry.name;
        EXPECT_EQ(std::string(entry.name), rtti->className);
        EXPECT_EQ(entry.base, rtti->base->classID);
    }
}

TEST_F(CanvasManagerTest, OverlayCanvasesGoAfterTheirEqualsAndOtherModesAreAppended)
{
    CanvasManager manager;
    Canvas* a = NewLooseCanvas(Canvas::kScreenSpaceOverlay, 2);
    Canvas* b = NewLooseCanvas(Canvas::kScreenSpaceOverlay, 2);
    Canvas* c = NewLooseCanvas(Canvas::kScreenSpaceOverlay, 2);
    Canvas* first = NewLooseCanvas(Canvas::kScreenSpaceOverlay, 1);
    Canvas* last = NewLooseCanvas(Canvas::kScreenSpaceOverlay, 2);
    Canvas* world = NewLooseCanvas(Canvas::kWorldSpace, -50);
    Canvas* front = NewLooseCanvas(Canvas::kScreenSpaceOverlay, -1);
    for (Canvas* canvas : {a, b, c, first, last, world})
        manager.AddCanvas(canvas);
    // a, b and c share order 2 and keep the order they were added in. first (1) goes ahead of them
    // and last (2) behind c. world is appended although its order is -50.
    EXPECT_EQ((std::vector<Canvas*>{first, a, b, c, last, world}), manager.m_Canvases);
    // Listed canvases of any mode are compared with a new overlay canvas.
    manager.AddCanvas(front);
    EXPECT_EQ((std::vector<Canvas*>{front, first, a, b, c, last, world}), manager.m_Canvases);
    EXPECT_EQ(1, manager.GetRenderOrder(first));
    EXPECT_EQ(6, manager.GetRenderOrder(world));
    // A canvas that isn't in the list gets the list's size, 7 here, one past the last valid
    // position.
    EXPECT_EQ(7, manager.GetRenderOrder(NewLooseCanvas(Canvas::kWorldSpace)));
}

TEST_F(CanvasManagerTest, SortingKeepsEachModeInItsOwnPositions)
{
    CanvasManager manager;
    Canvas* overlay5 = NewLooseCanvas(Canvas::kScreenSpaceOverlay, 5);
    Canvas* camera10 = NewCameraCanvas(10.0f);
    Canvas* overlay1 = NewLooseCanvas(Canvas::kScreenSpaceOverlay, 1);
    Canvas* camera50 = NewCameraCanvas(50.0f);
    Canvas* world = NewLooseCanvas(Canvas::kWorldSpace);
    manager.m_Canvases = {overlay5, camera10, overlay1, camera50, world};
    manager.SortList();
    // The overlays hold positions 0 and 2 and are sorted by order within them: 1, then 5. The
    // camera canvases hold positions 1 and 3 and are sorted by falling plane distance: 50, then
    // 10. world stays at 4.
    EXPECT_EQ((std::vector<Canvas*>{overlay1, camera50, overlay5, camera10, world}), manager.m_Canvases);
    EXPECT_TRUE(UI::CompareFunc(camera50, camera10));
    // Canvases of different modes compare false both ways, so neither has to go before the other.
    EXPECT_FALSE(UI::CompareFunc(overlay1, camera10));
    EXPECT_FALSE(UI::CompareFunc(camera10, overlay1));
    EXPECT_FALSE(UI::CompareFunc(world, world));
}

TEST_F(CanvasManagerTest, DirtyRendererEntriesAndNullCanvases)
{
    CanvasManager manager;
    Canvas* canvas = NewLooseCanvas(Canvas::kWorldSpace);
    UI::CanvasRenderer* renderer = NewObject<UI::CanvasRenderer>(ClassTraits_CanvasRenderer::kClassID);
    manager.AddCanvas(canvas);
    manager.AddDirtyRenderer(canvas, renderer);
    EXPECT_EQ(1u, manager.m_DirtyRenderers[canvas].size());
    manager.RemoveCanvas(canvas);
    EXPECT_TRUE(manager.m_Canvases.empty());
    EXPECT_TRUE(manager.m_DirtyRenderers.empty());
    // The canvas's entry went away with the canvas, but removing a renderer for it creates the
    // entry again, with an empty set.
    manager.RemoveDirtyRenderer(canvas, renderer);
    // The size is checked first, because operator[] on the next line would itself add a missing
    // entry.
    ASSERT_EQ(1u, manager.m_DirtyRenderers.size());
    EXPECT_TRUE(manager.m_DirtyRenderers[canvas].empty());

    manager.AddDirtyRenderer(nullptr, renderer);
    manager.RemoveDirtyRenderer(nullptr, renderer);
    manager.UpdateDirtyRenderers(nullptr);
    // Asked with count, as operator[] would insert the null key whose absence is being checked.
    EXPECT_EQ(0u, manager.m_DirtyRenderers.count(nullptr));
    // Removing an absent canvas changes nothing else.
    manager.RemoveCanvas(NewLooseCanvas(Canvas::kWorldSpace));
    EXPECT_EQ(1u, manager.m_DirtyRenderers.size());
}

TEST_F(CanvasManagerTest, HooksFillSlotsElevenToSixteenAndRunWithoutCanvases)
{
    ASSERT_NE(nullptr, UI::GetCanvasManager());
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.CanvasManagerRenderOverlays);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.UpdateCanvasRectTransform);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.WillRenderCanvases);
    // The number of scheduled jobs is the evidence: with no canvas listed, none of the hooks below
    // may raise it.
    const int calls = UI::GetLastScheduledUIJobs().callCount;
    gPlayerLoopCallbacks.UpdateCanvasRectTransform();
    gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera();
    gPlayerLoopCallbacks.WillRenderCanvases();
    gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry();
    gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry();
    gPlayerLoopCallbacks.CanvasManagerRenderOverlays(0);
    // The standalone camera entry goes through the callback list instead of a player loop slot. It
    // gets a null camera here and has to return without using it.
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(nullptr);
    EXPECT_EQ(calls, UI::GetLastScheduledUIJobs().callCount);
}

TEST_F(CanvasManagerTest, WillRenderUpdatesTheBatchesOfEveryListedCanvas)
{
    Orvel::GameObject& a = NewCanvasObject("A");
    Orvel::GameObject& b = NewCanvasObject("B");
    ASSERT_EQ(2u, UI::GetCanvasManager()->m_Canvases.size());
    const int calls = UI::GetLastScheduledUIJobs().callCount;
    UI::GetCanvasManager()->WillRenderCanvases();
    // One schedule per canvas, so two canvases raise the count by 2. The update also leaves both
    // canvases with no dirty flags, which is why the second call has nothing to do.
    EXPECT_EQ(calls + 2, UI::GetLastScheduledUIJobs().callCount);
    EXPECT_EQ(0, CanvasOf(a).GetCanvasData().dirtyFlags);
    EXPECT_EQ(0, CanvasOf(b).GetCanvasData().dirtyFlags);
    // Nothing changed: nothing is scheduled again.
    UI::GetCanvasManager()->WillRenderCanvases();
    EXPECT_EQ(calls + 2, UI::GetLastScheduledUIJobs().callCount);
}

TEST_F(CanvasManagerTest, CleanupTakesTheStandaloneEntryOutAndLaterEntriesMoveDown)
{
    GlobalCallbacks::beforeStandaloneCameraRenderCallback emit = &CanvasManager::EmitDataForCamera;
    auto& list = GlobalCallbacks::Get().beforeStandaloneCameraRender;
    ASSERT_TRUE(list.Contains(emit));
    list.Register(&OtherStandaloneEntry);
    // Counts the manager's entry as well as the foreign one, which was registered last and so sits
    // at count - 1.
    const uint32_t count = list.GetNumRegistered();

    UI::CleanupCanvasManager();
    EXPECT_EQ(nullptr, UI::GetCanvasManager());
    EXPECT_FALSE(list.Contains(emit));
    EXPECT_EQ(count - 1, list.GetNumRegistered());
    // Taking the manager's entry out closes the gap: the foreign entry moves from count - 1 to
    // count - 2, the new last place.
    EXPECT_EQ(&OtherStandaloneEntry, list.m_Callbacks[count - 2]);
    // The slots stay; with no manager they do nothing.
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.WillRenderCanvases);
    gPlayerLoopCallbacks.WillRenderCanvases();
    // A second clean-up finds nothing to remove.
    UI::CleanupCanvasManager();
    EXPECT_EQ(count - 1, list.GetNumRegistered());

    // Puts the manager and its entry back for later tests. The foreign entry can go afterwards,
    // since removal works by function and not by position.
    UI::InitializeCanvasManager();
    list.Unregister(&OtherStandaloneEntry);
    EXPECT_NE(nullptr, UI::GetCanvasManager());
    EXPECT_TRUE(list.Contains(emit));
}

TEST_F(CanvasManagerTest, AFullStandaloneListRefusesTheEntryWithTheCallbackMessage)
{
    GlobalCallbacks::beforeStandaloneCameraRenderCallback emit = &CanvasManager::EmitDataForCamera;
    auto& list = GlobalCallbacks::Get().beforeStandaloneCameraRender;
    // The manager's own entry has to go first. It would otherwise hold one of the places being
    // filled, and there would be no refused registration to see.
    UI::CleanupCanvasManager();
    const uint32_t before = list.GetNumRegistered();
    // The same function may be registered repeatedly and takes a place each time, so the loop
    // reaches the limit.
    while (list.GetNumRegistered() < (uint32_t)kMaxCallback)
        list.Register(&OtherStandaloneEntry);
    {
        LogRecorder log;
        UI::InitializeCanvasManager();
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ("Callback registration failed. Increase kMaxCallback.", log.entries()[0].text);
    }
    // Only the entry is refused. The manager itself is created, and the clean-up below has to cope
    // with its entry not being in the list.
    EXPECT_NE(nullptr, UI::GetCanvasManager());
    EXPECT_FALSE(list.Contains(emit));
    UI::CleanupCanvasManager();
    // Each call takes out one entry and returns false once none is left, which ends the loop.
    while (list.Unregister(&OtherStandaloneEntry))
    {
    }
    EXPECT_EQ(before, list.GetNumRegistered());
    UI::InitializeCanvasManager();
    EXPECT_TRUE(list.Contains(emit));
}
