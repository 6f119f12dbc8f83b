#include <gtest/gtest.h>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/osx/Platform/MetalSurface.h"

namespace
{
// Cameras of the scene beside the shell's surface on the Metal device.
class MetalCameraDetachTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Taken before InstallMetalShell, so that TearDown can restore the callbacks that were in
        // place.
        m_Saved = GetMetalShellCallbacks();
        MetalStandIn::SetDeviceEnabled(true);
        MetalStandIn::ResetCounters();
        InstallMetalShell();
        OrvelInitMainScreenRenderingCallback();
        // The map is cleaned up only if this fixture initialised it; one that was already there
        // outlives the test.
        m_OwnsTextureIdMap = !TextureIdMap::IsInitialized();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Initialize();
        m_Metal = new GfxDeviceMetal(MetalStandIn::Device());
        OrvelStartFrame();
    }
    void TearDown() override
    {
        delete m_Metal;
        MetalStandIn::WaitForIdle();
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
        if (m_OwnsTextureIdMap)
            TextureIdMap::Cleanup();
        MetalStandIn::SetDeviceEnabled(false);
        SetMetalShellCallbacks(m_Saved);
        CameraTest::TearDown();
    }

    MTLAutoreleasePool m_Pool;
    MetalShellCallbacks m_Saved;
    bool m_OwnsTextureIdMap = false;
    GfxDeviceMetal* m_Metal = nullptr;
};
} // namespace

TEST_F(MetalCameraDetachTest, WithoutADrawableTheCamerasOnTheBackBufferLoseTheirTarget)
{
    MetalSurface* surface = GetMetalSurface();
    ASSERT_NE(surface, nullptr);
    RenderSurfaceHandle color(surface->color);
    RenderSurfaceHandle depth(surface->depth);
    // Comes from the scene's device, not the Metal one, so each of the first two cameras matches
    // the shell's surface through a single buffer: onColor by colour, onDepth by depth.
    RenderSurfaceHandle otherColor = device.GetBackBufferColorSurface();
    Camera& onColor = NewCamera();
    onColor.SetTargetTextureBuffers(nullptr, 1, &color, otherColor, nullptr);
    Camera& onDepth = NewCamera();
    onDepth.SetTargetTextureBuffers(nullptr, 1, &otherColor, depth, nullptr);
    Camera& elsewhere = NewCamera();
    RenderSurfaceHandle elsewhereColor(surface->systemColor);
    elsewhere.SetTargetTextureBuffers(nullptr, 1, &elsewhereColor, otherColor, nullptr);

    ASSERT_EQ(onColor.GetTargetColorBuffer(0).object, surface->color);
    ASSERT_EQ(onDepth.GetTargetDepthBuffer().object, surface->depth);

    // Armed after SetUp has started the frame, so the refusal hits the drawable that the present
    // callback asks for.
    MetalStandIn::FailNextCreation("drawable");
    OrvelPresentContextCallback(nullptr);
    EXPECT_EQ(surface->drawable, nullptr);
    EXPECT_EQ(onColor.GetTargetColorBuffer(0).object, device.GetBackBufferColorSurface().object);
    EXPECT_EQ(onDepth.GetTargetDepthBuffer().object, device.GetBackBufferDepthSurface().object);
    EXPECT_EQ(elsewhere.GetTargetColorBuffer(0).object, surface->systemColor) << "a camera on another surface keeps it";
}
