/*
 * Brings up a GL device for each test and skips the test when there is no display or the back
 * buffer is too small. A test paints the back buffer blue, renders the red camera and then looks
 * at the outcome through Pixel or through ReadSource, which works as an image filter callback.
 * ReadSource leaves its findings in static fields that the test body checks afterwards.
 */
#pragma once

// The fixture of the camera tests on the GL core device over Mesa's software
// rasteriser: a 64 x 64 back buffer, helpers that read pixels back and an
// image filter that records every distinct pixel of its source. The player's
// screenshot tests use it too.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/TextureFormats/Image.h"

class CameraRenderLlvmpipeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        // A skip here comes before CameraTest::SetUp while m_Device is still null, so TearDown
        // returns early instead of undoing a setup that did not run.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        CameraTest::SetUp();
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        RenderTextureMap::Initialize();
        if (!LlvmpipeBackBufferAtLeast(*m_Device, 64))
            GTEST_SKIP() << "the back buffer is smaller than 64x64";
        GetHeadlessScreenManagerPtr()->SetSize(64, 64);
        // The list is static and ReadSource only appends to it, so colours from an earlier test
        // would otherwise be counted in this one.
        g_Pixels.clear();
    }
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        // Pooled textures go and the back buffer is bound while the device still exists; the
        // device itself is destroyed after CameraTest::TearDown.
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
        // Binds the back buffer first, because a render or ReadSource may have left a texture
        // active and the readback would then come from that.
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
        // The viewport is set to the full 64 x 64 so that a smaller one left by an earlier render
        // does not stay in force.
        m_Device->SetViewport(RectT<int>(0, 0, 64, 64));
        m_Device->Clear(7, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    }

    std::unique_ptr<ScopedJobQueue> m_Jobs{ new ScopedJobQueue(2) };
    std::unique_ptr<GfxDeviceGLES> m_Device;
    // ImageFilter takes a plain function pointer, so ReadSource has no fixture object to write to
    // and its results are static.
    inline static std::vector<std::vector<int> > g_Pixels;
    inline static RenderTexture* g_Destination = nullptr;
    inline static int g_SourceWidth = 0;

    /// Reads the whole source back: every distinct pixel value.
    static void ReadSource(Object*, void* source, void* destination)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(source);
        g_Destination = static_cast<RenderTexture*>(destination);
        g_SourceWidth = texture != nullptr ? texture->GetWidth() : 0;
        if (texture == nullptr)
            return;
        RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0);
        // Four bytes a pixel with tightly packed rows: a 32 x 32 source needs 4096 bytes.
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

