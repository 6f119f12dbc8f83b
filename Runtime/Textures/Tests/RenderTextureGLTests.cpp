/*
 * Runs one multisampled render texture through its whole life on a real GL device: create, clear,
 * resolve, read back and destroy. The device and capabilities are process-wide globals, so the
 * test installs them at the start and takes them down in reverse before the local device goes out
 * of scope. It skips itself when there is no display or no 4x multisampling.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"

// Render textures on the GL core device over Mesa's software rasteriser.

TEST(RenderTextureLlvmpipeTest, AMultisampledTextureIsClearedResolvedAndReadBack)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    EnsureObjectModel();
    // Another test in the same process may have set up the class already, so it is initialised
    // only when the map is absent.
    if (Texture::s_TextureIDMap == nullptr)
        Texture::InitializeClass();
    gGraphicsCaps = GraphicsCaps();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        RenderTextureMap::Initialize();
        if (!GetGraphicsCaps().hasMultiSample || GetGraphicsCaps().gles.maxSamples < 4)
        {
            // The skip returns from the function and destroys the local device, so the globals
            // must let go of it first.
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            GTEST_SKIP() << "no 4x multisampling";
        }

        RenderTexture* texture =
            static_cast<RenderTexture*>(Object::Produce(84, 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetWidth(64);
        texture->SetHeight(64);
        texture->SetAntiAliasing(4);
        texture->SetDepthFormat(kDepthFormatNone);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        ASSERT_TRUE(texture->Create());
        ASSERT_TRUE(texture->GetResolveSurfaceHandle().IsValid()) << "the GL device resolves explicitly";
        EXPECT_EQ(4, texture->GetColorSurfaceHandle().object->samples);

        ASSERT_TRUE(RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0));
        EXPECT_EQ(RectT<int>(0, 0, 64, 64), device.GetViewport());
        ShaderPassContext context;
        GraphicsHelper::Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0, context);
        // The clear went to the four-sample surface; resolving merges the samples into the
        // single-sample surface that can be read.
        texture->ResolveAntiAliasedSurface();

        RenderSurfaceHandle resolved = texture->GetResolveSurfaceHandle();
        // ReadbackImage takes no surface argument and reads what is bound, so the resolved surface
        // is bound first.
        GraphicsHelper::SetRenderTargets(device, 1, &resolved, RenderSurfaceHandle(), 0, (CubemapFace)-1, 0);
        uint8_t pixel[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        ASSERT_TRUE(device.ReadbackImage(image, 20, 30, 1, 1, 0, 0));
        EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), std::vector<int>(pixel, pixel + 4));

        // The texture is still registered as active, so it is released from that role before being
        // deleted.
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        LockObjectCreation();
        delete_object_internal(texture);
        UnlockObjectCreation();
        // Zero shows that both the multisampled and the resolve surface were given back.
        EXPECT_EQ(0, device.GetRenderTextureMemory());
        RenderTextureMap::Cleanup();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // Resets the capabilities the device filled in, so that later tests start from defaults.
    gGraphicsCaps = GraphicsCaps();
}
