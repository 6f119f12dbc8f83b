#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/CameraRenderLlvmpipeTestSupport.h"
#include "Runtime/Textures/Tests/ImageCodecFixtures.h"
#include "Tests/Support/TemporaryFolder.h"

// Screenshots of a camera rendered on the GL core device over Mesa's software rasteriser.

TEST_F(CameraRenderLlvmpipeTest, ScreenshotsCaptureTheBackBufferOrRenderTheCameras)
{
    const testsupport::TemporaryFolder made("orvel-glshot");
    const std::string folder = made.Path();
    ASSERT_FALSE(folder.empty());

    // The camera covers the lower half of the screen with red.
    Camera& camera = NewCamera();
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 0.5f));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    GetRenderManager().AddRemoveCamerasDelayed();

    // Factor 0: the back buffer as the device left it (nothing rendered it).
    ClearBackBufferBlue();
    QueueScreenshot(folder + "/plain.png", 0);
    PlayerTakeScreenShots();
    FinishAllCaptureScreenshot();
    const codecfixtures::DecodedPng plain = codecfixtures::ReadPngFile(folder + "/plain.png");
    ASSERT_EQ(64, plain.width);
    ASSERT_EQ(64, plain.height);
    EXPECT_EQ((std::vector<int>{ 0, 0, 255 }), plain.RgbFromBottom(5, 5));
    EXPECT_EQ((std::vector<int>{ 0, 0, 255 }), plain.RgbFromBottom(60, 60));

    // Factor 2: the cameras render every tile; twice the size, red below, blue above.
    ClearBackBufferBlue();
    QueueScreenshot(folder + "/big.png", 2);
    PlayerTakeScreenShots();
    FinishAllCaptureScreenshot();
    const codecfixtures::DecodedPng big = codecfixtures::ReadPngFile(folder + "/big.png");
    ASSERT_EQ(128, big.width);
    ASSERT_EQ(128, big.height);
    EXPECT_EQ((std::vector<int>{ 255, 0, 0 }), big.RgbFromBottom(3, 3));
    EXPECT_EQ((std::vector<int>{ 255, 0, 0 }), big.RgbFromBottom(120, 50));
    EXPECT_EQ((std::vector<int>{ 0, 0, 255 }), big.RgbFromBottom(10, 120));


}
