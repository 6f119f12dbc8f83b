// Culling group events reaching a script's state-change delegate through the
// engine assembly, from culls of the group's target camera.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"
#include "Runtime/RenderRecords/CullingTypes.h"

namespace
{
// Runs culls by hand against groups created in managed code, so the events can be followed without
// rendering a camera.
class CullingGroupEventTest : public ScriptComponentTest
{
protected:
    CullingGroup* NativeGroup(MonoObject* group)
    {
        // Reads the native pointer straight out of the managed object at byte 16. This depends on
        // the managed field layout, and a change there must be followed here, since the cast gives
        // no compile error.
        return group != nullptr ? *reinterpret_cast<CullingGroup**>(reinterpret_cast<char*>(group) + 16) : nullptr;
    }
    MonoObject* Invoke(const char* method) { return InvokeStatic("CullingGroupEventCalls", "Calls", method, {}); }
    std::string Call(const char* method) { return InvokeStaticString("CullingGroupEventCalls", "Calls", method, {}); }

    void Cull(int camera)
    {
        // Looking down +z from the origin, 45-degree sides, far at 100.
        SceneCullingParameters p;
        // About 0.7071, which gives the side normals unit length: 0.5 + 0.5 = 1. With these planes
        // a point at z = 10 is inside for x from -10 to 10.
        const float s = std::sqrt(0.5f);
        const Plane planes[6] = { Plane(Vector3f(s, 0, s), 0),  Plane(Vector3f(-s, 0, s), 0),
                                  Plane(Vector3f(0, s, s), 0),  Plane(Vector3f(0, -s, s), 0),
                                  Plane(Vector3f(0, 0, 1), 0), Plane(Vector3f(0, 0, -1), 100) };
        SetCullingPlanes(p, planes, 6);
        CullingOutput output;
        s_CullingGroupManager->CullAndSendEvents(p, camera, output, JobFence());
    }
};
} // namespace

TEST_F(CullingGroupEventTest, DelegateGetsBecameVisibleThenBecameInvisible)
{
    ASSERT_NE(nullptr, s_CullingGroupManager);
    // An ID that ties the groups to the culls below; no Camera object is made for it.
    const int camera = 6101;
    CullingGroup* group = NativeGroup(Invoke("Start"));
    CullingGroup* quiet = NativeGroup(Invoke("Quiet"));
    ASSERT_NE(nullptr, group);
    ASSERT_NE(nullptr, quiet);
    group->SetTargetCamera(camera);
    quiet->SetTargetCamera(camera);

    LogRecorder log;
    Cull(camera);
    EXPECT_EQ("0 became visible band 0;", Call("Log"));
    EXPECT_TRUE(quiet->IsVisible(0)) << "the group without a delegate changes state all the same";
    Cull(camera);
    EXPECT_EQ("0 became visible band 0;", Call("Log")) << "nothing changed, nothing reported";
    Invoke("Leave");
    Cull(camera);
    // The managed log accumulates across calls, so the first event is still in front of the new
    // one.
    EXPECT_EQ("0 became visible band 0;0 became invisible band 0;", Call("Log"));
    EXPECT_TRUE(log.texts().empty()) << "no managed exception is logged";

    // Counted just before Finish, so groups that exist for other reasons do not matter: the two
    // made here must be gone, whatever the total was.
    const int listed = CullingGroupManager::GetCullingGroupCount();
    EXPECT_EQ("True", Call("Finish"));
    EXPECT_EQ(listed - 2, CullingGroupManager::GetCullingGroupCount());
}
