/*
 * Draws a red camera over the middle of a blue back buffer and judges the result by pixels read
 * back from the device. One test renders straight to the back buffer; the other adds an image
 * filter, whose callback reads the camera's image.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/Tests/CameraRenderLlvmpipeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"

// A camera rendered on the GL core device over Mesa's software rasteriser.

TEST_F(CameraRenderLlvmpipeTest, SolidColourClearStaysInsideTheViewport)
{
    Camera& camera = RedCamera();
    ClearBackBufferBlue();
    camera.StandaloneRender(2, nullptr, "");
    EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), Pixel(32, 32));
    // The viewport starts at 0.25 * 64 = 16 and is 32 wide, so 16 and 47 are its corner pixels and
    // 15 and 48 lie just outside.
    EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), Pixel(16, 16));
    EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), Pixel(47, 47));
    EXPECT_EQ((std::vector<int>{ 0, 0, 255, 255 }), Pixel(15, 15));
    EXPECT_EQ((std::vector<int>{ 0, 0, 255, 255 }), Pixel(48, 48));
    EXPECT_EQ((std::vector<int>{ 0, 0, 255, 255 }), Pixel(2, 60));
}

TEST_F(CameraRenderLlvmpipeTest, AfterEverythingFilterReadsTheCameraImage)
{
    Camera& camera = RedCamera();
    ImageFilter filter;
    filter.behaviour = &camera;
    filter.callback = &ReadSource;
    camera.AddImageFilter(filter);
    ClearBackBufferBlue();
    LogCapture log;
    camera.StandaloneRender(2, nullptr, "");
    EXPECT_EQ(32, g_SourceWidth) << Joined(log);
    // A single distinct colour shows that no blue got into the source.
    EXPECT_EQ((std::vector<std::vector<int> >{ { 255, 0, 0, 255 } }), g_Pixels);
    EXPECT_EQ(nullptr, g_Destination);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenTextures().size()) << "both camera targets are back in the pool";
}
