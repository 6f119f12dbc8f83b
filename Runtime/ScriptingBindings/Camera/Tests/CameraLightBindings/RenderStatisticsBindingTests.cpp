#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/ScriptingBindings/Rendering/DeviceSkinningBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderStatisticsBindings.h"
#include "Runtime/ScriptingBindings/Camera/Tests/CameraLightBindings/CameraLightBindingTestSupport.h"

// The player's own render statistics: what is drawn between Begin and End is
// counted, nothing outside, and the getters answer for the last End.
TEST_F(CameraLightBindingTest, RenderStatisticsCountTheDrawsBetweenBeginAndEnd)
{
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 3, 1);
    GetGfxDevice().AddBatchingStats(12, 24, 2);
    RenderStatistics_CUSTOM_Begin();
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 3, 1);
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 1);
    GetGfxDevice().GetFrameStats().AddShadowCasters(3);
    GetGfxDevice().GetFrameStats().AddVisibleLocalLights(2);
    GetGfxDevice().AddSetPassStat();
    GetGfxDevice().AddBatchingStats(240, 480, 20);
    RenderStatistics_CUSTOM_End();
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 3, 1);
    GetGfxDevice().AddBatchingStats(12, 24, 2);
    EXPECT_EQ(2, RenderStatistics_Get_Custom_PropDrawCalls());
    EXPECT_EQ(3, RenderStatistics_Get_Custom_PropShadowCasters());
    EXPECT_EQ(2, RenderStatistics_Get_Custom_PropVisibleLocalLights());
    EXPECT_EQ(1, RenderStatistics_Get_Custom_PropSetPassCalls());
    EXPECT_EQ(1, RenderStatistics_Get_Custom_PropDynamicBatches());
    EXPECT_EQ(20, RenderStatistics_Get_Custom_PropDynamicBatchedObjects());

    // The next bracket starts from nothing.
    RenderStatistics_CUSTOM_Begin();
    RenderStatistics_CUSTOM_End();
    EXPECT_EQ(0, RenderStatistics_Get_Custom_PropDrawCalls());
    EXPECT_EQ(0, RenderStatistics_Get_Custom_PropShadowCasters());
    EXPECT_EQ(0, RenderStatistics_Get_Custom_PropVisibleLocalLights());
}

// Behind the device client the real device counts the draws and the client
// the shadow casters (the shadow-map drawing asks the client): End brings the
// real counts over and keeps the client's casters.
TEST_F(CameraLightBindingTest, RenderStatisticsBehindTheClientKeepTheCastersItCounted)
{
    GfxDevice& real = GetGfxDevice();
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(static_cast<GfxThreadableDevice*>(&real));
    SetGfxDevice(&client);
    RenderStatistics_CUSTOM_Begin();
    EXPECT_TRUE(real.GetFrameStats().IsInsideFrame()) << "the real device counts too";
    real.GetFrameStats().GetWritableDrawStats().leading[0] += 5;
    real.GetFrameStats().GetWritableDrawStats().leading[1] += 40;
    client.GetFrameStats().AddShadowCasters(4);
    client.GetFrameStats().AddDeviceSkinning(144);
    client.GetFrameStats().AddVisibleLocalLights(1);
    RenderStatistics_CUSTOM_End();
    SetGfxDevice(&real);
    EXPECT_FALSE(real.GetFrameStats().IsInsideFrame());
    EXPECT_EQ(5, RenderStatistics_Get_Custom_PropDrawCalls());
    EXPECT_EQ(40, RenderStatistics_Get_Custom_PropTriangles());
    EXPECT_EQ(4, RenderStatistics_Get_Custom_PropShadowCasters());
    EXPECT_EQ(1, RenderStatistics_Get_Custom_PropDeviceSkinnedMeshes()) << "counted by the skinned renderers on the client";
    EXPECT_EQ(144, RenderStatistics_Get_Custom_PropDeviceSkinnedVertices());
    EXPECT_EQ(1, RenderStatistics_Get_Custom_PropVisibleLocalLights()) << "counted by the culling on the client";
}

// Behind the render thread the real device counts what the render thread
// replays: each End answers for its own bracket, not for the one the render
// thread had synchronized before.
TEST_F(CameraLightBindingTest, RenderStatisticsBehindTheRenderThreadAnswerForTheirOwnBracket)
{
    GfxDevice& previous = GetGfxDevice();
    const GfxThreadingMode previousMode = GetGfxThreadingMode();
    {
        RecordingGfxDevice real;
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, real);
        SetGfxDevice(&client);
        SetGfxThreadingMode(kGfxThreadingModeThreaded);
        for (int passes : {2, 0, 3})
        {
            SCOPED_TRACE(passes);
            RenderStatistics_CUSTOM_Begin();
            for (int i = 0; i < passes; ++i)
                client.AddSetPassStat();
            RenderStatistics_CUSTOM_End();
            EXPECT_EQ(passes, RenderStatistics_Get_Custom_PropSetPassCalls());
        }
        SetGfxThreadingMode(previousMode);
        SetGfxDevice(&previous);
    }
}

// The player's own device-skinning switch: the capability turns on only on a
// device that can skin (one that gives the bones it takes) and back off.
TEST_F(CameraLightBindingTest, DeviceSkinningTurnsOnOnlyWhereTheDeviceCanSkin)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hadCapability = caps.hasGPUSkinning;
    const int32_t hadBones = caps.maxGPUSkinningBones;
    caps.maxGPUSkinningBones = 0;
    DeviceSkinning_Set_Custom_PropCapability(true);
    EXPECT_FALSE(DeviceSkinning_Get_Custom_PropCapability()) << "a device without device skinning";
    caps.maxGPUSkinningBones = 16384;
    DeviceSkinning_Set_Custom_PropCapability(true);
    EXPECT_TRUE(DeviceSkinning_Get_Custom_PropCapability());
    EXPECT_TRUE(caps.hasGPUSkinning);
    DeviceSkinning_Set_Custom_PropCapability(false);
    EXPECT_FALSE(caps.hasGPUSkinning);
    caps.hasGPUSkinning = hadCapability;
    caps.maxGPUSkinningBones = hadBones;
}
