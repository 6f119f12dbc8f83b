/*
 * Drives a real GL device from end to end: one test clears and resolves a multisampled render
 * texture, the other dispatches a compute kernel, and both compare the bytes read back. Each
 * installs a device living on the stack as the real and the current device, creates engine objects
 * on it, and deletes them while it still exists. The global device pointers are cleared before
 * that device goes out of scope. A missing display or feature skips the test.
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
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/ComputeBuffer.h"
#include "Runtime/Textures/ComputeShader.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderTexture.h"

// Render textures and compute shaders on the GL core device over Mesa's software rasteriser.

TEST(RenderTextureLlvmpipeTest, AMultisampledTextureIsClearedResolvedAndReadBack)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    EnsureObjectModel();
    // The texture map is shared by the whole process, so it is set up only if no earlier test has
    // done so.
    if (Texture::s_TextureIDMap == nullptr)
        Texture::InitializeClass();
    // The capabilities are global too. Resetting them here and after the device is gone keeps one
    // test's limits out of the next.
    gGraphicsCaps = GraphicsCaps();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        RenderTextureMap::Initialize();
        if (!GetGraphicsCaps().hasMultiSample || GetGraphicsCaps().gles.maxSamples < 4)
        {
            // GTEST_SKIP returns at once and destroys the local device, so the global pointers to
            // it are cleared first.
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            GTEST_SKIP() << "no 4x multisampling";
        }

        RenderTexture* texture =
            static_cast<RenderTexture*>(Object::Produce(84, 0, kMemBaseObject, kCreateObjectDefault));
        // Size, sample count and depth format are set before Create, which builds the surfaces
        // from them.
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
        texture->ResolveAntiAliasedSurface();

        RenderSurfaceHandle resolved = texture->GetResolveSurfaceHandle();
        // The resolved surface becomes the render target so that the readback takes its pixel from
        // there, not from the four-sample surface.
        GraphicsHelper::SetRenderTargets(device, 1, &resolved, RenderSurfaceHandle(), 0, (CubemapFace)-1, 0);
        uint8_t pixel[4] = {};
        // The image wraps the local array with a row of 4 bytes, so the readback writes straight
        // into pixel.
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        ASSERT_TRUE(device.ReadbackImage(image, 20, 30, 1, 1, 0, 0));
        EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), std::vector<int>(pixel, pixel + 4));

        // The texture is unbound before it is deleted, so the active target does not refer to a
        // destroyed object.
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        LockObjectCreation();
        delete_object_internal(texture);
        UnlockObjectCreation();
        // Zero shows that deleting the texture gave back the memory of both its surfaces.
        EXPECT_EQ(0, device.GetRenderTextureMemory());
        RenderTextureMap::Cleanup();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    gGraphicsCaps = GraphicsCaps();
}

TEST(ComputeShaderLlvmpipeTest, AKernelWritesAComputeBuffer)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    EnsureObjectModel();
    Lumora::CommonPropertyNames::StaticInitialize();
    gGraphicsCaps = GraphicsCaps();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        if (!GetGraphicsCaps().hasComputeShaders)
        {
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            GTEST_SKIP() << "no compute shaders";
        }

        // Each group runs 64 invocations, so the 4 groups dispatched below cover elements 0 to 255
        // exactly once. Element 255, for example, receives 765.
        const char text[] = "#version 430\nlayout(local_size_x = 64) in;\n"
                            "layout(std430, binding = 0) buffer Out { uint v[]; };\n"
                            "void main() { v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u; }\n";
        ComputeShader* shader = static_cast<ComputeShader*>(Object::Produce(72, 0, kMemBaseObject, kCreateObjectDefault));
        ComputeShaderVariant variant;
        variant.targetRenderer = kGfxRendererOpenGLCore;
        variant.targetLevel = 11;
        ComputeShaderKernel kernel;
        kernel.name = Lumora::GetFastPropertyIndexByName("CSMain");
        kernel.code.assign((const uint8_t*)text, (const uint8_t*)text + sizeof(text)); // with the terminating zero
        variant.kernels.push_back(kernel);
        shader->GetVariants().push_back(variant);
        // The variant is added before this call, since the kernel's program is expected to exist
        // once it returns.
        shader->AwakeFromLoad(kDidLoadFromDisk);
        Lumora::FastPropertyName kernelName("CSMain");
        const int index = shader->FindKernel(kernelName);
        ASSERT_EQ(0, index);
        ASSERT_NE(nullptr, shader->GetKernelRuntimeData(0).program);

        {
            // The inner scope destroys the buffer before the shader and the device. It holds 256
            // elements of 4 bytes, matching the uint array in the kernel.
            ComputeBuffer buffer(256, 4, 0);
            ASSERT_NE(0u, buffer.GetBufferHandle());
            // The name is that of the buffer block in the GLSL text; the two must agree for the
            // binding to be found.
            Lumora::FastPropertyName bufferName("Out");
            shader->SetBufferParam((unsigned)index, bufferName, buffer.GetBufferHandle());
            shader->DispatchComputeShader((unsigned)index, 4, 1, 1);
            // The largest expected value is 765, so an element left at this fill value by a failed
            // readback cannot pass.
            std::vector<uint32_t> values(256, 0xFFFFFFFFu);
            buffer.GetData(values.data(), values.size() * 4);
            for (uint32_t i = 0; i < 256; ++i)
                ASSERT_EQ(i * 3, values[i]) << i;
            EXPECT_EQ(device.GetApi().glGetError(), (GLenum)GL_NO_ERROR);
        }
        LockObjectCreation();
        delete_object_internal(shader);
        UnlockObjectCreation();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    gGraphicsCaps = GraphicsCaps();
}
