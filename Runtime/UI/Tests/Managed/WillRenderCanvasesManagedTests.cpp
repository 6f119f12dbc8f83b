/*
 * Checks that a throwing managed will-render handler neither escapes the native render call nor
 * keeps the two canvases from being batched. The handler is added and removed through static
 * managed calls, so the removal at the end keeps it out of later render calls.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include <mono/metadata/object.h>

#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

// The managed will-render event as the canvas manager invokes it (the runtime is started).

namespace
{
class WillRenderCanvasesTest : public UITest
{
protected:
    static int FailingHandlerCalls()
    {
        return *static_cast<int*>(mono_object_unbox(InvokeStatic("OrvelEngine", "Canvas", "GetFailingHandlerCalls")));
    }
};
}

TEST_F(WillRenderCanvasesTest, AThrowingHandlerIsLoggedAndTheBatchesAreStillUpdated)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    ASSERT_TRUE(IsManagerContextAvailable(ManagerContext::kMonoManager));
    InvokeStatic("OrvelEngine", "Canvas", "AddFailingHandler");
    Orvel::GameObject& first = NewCanvasObject("First");
    Orvel::GameObject& second = NewCanvasObject("Second");
    // Read once both canvases exist, so the difference checked below belongs to the render call
    // alone.
    const int calls = UI::GetLastScheduledUIJobs().callCount;

    LogRecorder log;
    UI::GetCanvasManager()->WillRenderCanvases();
    EXPECT_EQ(1, FailingHandlerCalls());
    bool logged = false;
    for (const LogRecorder::Entry& entry : log.entries())
        logged = logged || entry.text.find("will render failed") != std::string::npos;
    EXPECT_TRUE(logged);
    // One scheduled call for each canvas: a count of 5 before must read 7 here.
    EXPECT_EQ(calls + 2, UI::GetLastScheduledUIJobs().callCount);
    EXPECT_EQ(0, CanvasOf(first).GetCanvasData().dirtyFlags);
    EXPECT_EQ(0, CanvasOf(second).GetCanvasData().dirtyFlags);
    InvokeStatic("OrvelEngine", "Canvas", "RemoveFailingHandler");
}
