#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/Formats/Image.h"
#include "Runtime/Textures/Tests/ImageCodecFixtures.h"

// A camera rendered on the GL core device over Mesa's software rasteriser.

namespace
{
class CameraRenderLlvmpipeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        CameraTest::SetUp();
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        RenderTextureMap::Initialize();
        if (!LlvmpipeBackBufferAtLeast(*m_Device, 64))
            GTEST_SKIP() << "the back buffer is smaller than 64x64";
        GetHeadlessScreenManagerPtr()->SetSize(64, 64);
        g_Pixels.clear();
    }
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        CameraTest::TearDown();
        SetRealGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    /// The back buffer's pixel at x, y.
    std::vector<int> Pixel(int x, int y)
    {
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        uint8_t pixel[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        EXPECT_TRUE(m_Device->ReadbackImage(image, x, y, 1, 1, 0, 0));
        return std::vector<int>(pixel, pixel + 4);
    }
    Camera& RedCamera()
    {
        Camera& camera = NewCamera();
        camera.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
        return camera;
    }
    void ClearBackBufferBlue()
    {
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        m_Device->SetViewport(RectT<int>(0, 0, 64, 64));
        m_Device->Clear(7, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    }

    std::unique_ptr<ScopedJobQueue> m_Jobs{ new ScopedJobQueue(2) };
    std::unique_ptr<GfxDeviceGLES> m_Device;
    static std::vector<std::vector<int> > g_Pixels;
    static RenderTexture* g_Destination;
    static int g_SourceWidth;

    /// Reads the whole source back: every distinct pixel value.
    static void ReadSource(Object*, void* source, void* destination)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(source);
        g_Destination = static_cast<RenderTexture*>(destination);
        g_SourceWidth = texture != nullptr ? texture->GetWidth() : 0;
        if (texture == nullptr)
            return;
        RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> pixels((size_t)texture->GetWidth() * texture->GetHeight() * 4);
        ImageReference image(texture->GetWidth(), texture->GetHeight(), texture->GetWidth() * 4, (TextureFormat)4,
                             pixels.data());
        if (!GetGfxDevice().ReadbackImage(image, 0, 0, texture->GetWidth(), texture->GetHeight(), 0, 0))
            return;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            std::vector<int> value(pixels.begin() + (ptrdiff_t)i, pixels.begin() + (ptrdiff_t)i + 4);
            if (std::find(g_Pixels.begin(), g_Pixels.end(), value) == g_Pixels.end())
                g_Pixels.push_back(value);
        }
    }
};
std::vector<std::vector<int> > CameraRenderLlvmpipeTest::g_Pixels;
RenderTexture* CameraRenderLlvmpipeTest::g_Destination = nullptr;
int CameraRenderLlvmpipeTest::g_SourceWidth = 0;
}

TEST_F(CameraRenderLlvmpipeTest, SolidColourClearStaysInsideTheViewport)
{
    Camera& camera = RedCamera();
    ClearBackBufferBlue();
    camera.StandaloneRender(2, nullptr, "");
    EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), Pixel(32, 32));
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
    EXPECT_EQ((std::vector<std::vector<int> >{ { 255, 0, 0, 255 } }), g_Pixels);
    EXPECT_EQ(nullptr, g_Destination);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenTextures().size()) << "both camera targets are back in the pool";
}


TEST_F(CameraRenderLlvmpipeTest, ScreenshotsCaptureTheBackBufferOrRenderTheCameras)
{
    char pattern[] = "/tmp/orvel-glshot-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;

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

    std::remove((folder + "/plain.png").c_str());
    std::remove((folder + "/big.png").c_str());
    rmdir(folder.c_str());
}
