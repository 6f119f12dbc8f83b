// A disabled camera's render sequence with its GUI layer, a class of the
// legacy GUI layer above the cameras.

#include "Runtime/Rendering/Tests/CameraSequenceTestSupport.h"

// The second argument of RenderOnce is a set of flags: 2 lacks bit 0, while 3 is 2 with bit 0
// added. The filter, the GUI layer and command buffer event 20 all depend on that bit.
TEST_F(CameraSequenceTest, DisabledCameraRunsFiltersAndGUILayerOnlyWithFlagOne)
{
    RecordingGUILayerHook hook;
    // Drawn is reached through the class and can hold entries from earlier tests.
    RecordingGUILayerHook::Drawn().clear();
    Camera& camera = NewCamera();
    Behaviour* layer = static_cast<Behaviour*>(AddComponentUnchecked(camera.GetGameObject(), 92, nullptr, nullptr));
    ASSERT_NE(nullptr, layer);
    layer->SetEnabled(true);
    camera.AddImageFilter(RecordingFilter::Make(&camera));
    camera.SetEnabled(false);

    RenderOnce(camera, 2);
    EXPECT_TRUE(RecordingFilter::Calls().empty());
    EXPECT_EQ(-1, FindCall("RenderGUILayer"));
    EXPECT_EQ(-1, FindCall("ExecuteCommandBuffers 20"));

    RenderOnce(camera, 3);
    EXPECT_EQ(1u, RecordingFilter::Calls().size());
    EXPECT_NE(-1, FindCall("RenderGUILayer"));
    EXPECT_NE(-1, FindCall("ExecuteCommandBuffers 20"));
    // The filter pass must leave no temporary texture taken.
    EXPECT_EQ(0u, TakenTextures());
    EXPECT_EQ(std::vector<Behaviour*>{layer}, RecordingGUILayerHook::Drawn()) << "the camera's own layer, once";
}
