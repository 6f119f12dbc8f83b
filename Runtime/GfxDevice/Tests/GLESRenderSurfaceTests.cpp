/*
 * Creates color, depth, placeholder, wrapped and eye-texture surfaces on a fake GL device and
 * compares the returned surface with the GL calls that were recorded. The fixture installs the
 * device, fixes the sample limit and empties the record, so a test counts its own calls. Surfaces
 * made through the fixture's helpers are kept as handles and destroyed at the end, while those
 * built directly in a test are freed there. The map from texture IDs to native GL names is read
 * back to see which name a surface got.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/FakeDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/Settings/ModuleInterfaces.h"

// Render-surface storage of the GL core device on the recording GL.

namespace
{
// Remembers the GL name it was asked to fill and counts releases. Returning true reports the
// storage as made, so no GL storage call is expected afterwards.
class FakeVRDevice : public IVRDevice
{
public:
    void BeginFrameGfxThread(unsigned) override {}
    void EndFrameGfxThread(unsigned) override {}
    void EndEyeGfxThread(int) override {}
    bool CreateEyeTexture(uint32_t native, void*, void*, void*) override
    {
        created = native;
        return true;
    }
    void ReleaseEyeTexture(void*, void*) override { ++released; }
    uint32_t created = 0;
    int released = 0;
};

class GLESRenderSurfaceTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        device.reset(new FakeDeviceGLES());
        ASSERT_TRUE(device->Start(kGfxLevelCore45));
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
        // Known limit for the clamping checks: a request for 8 samples must come back as 4.
        gGraphicsCaps.gles.maxSamples = 4;
        gl.Reset();
    }
    void TearDown() override
    {
        // A test's VR device is a local that is already gone here, so the pointer is cleared
        // before the surfaces are destroyed.
        SetIVRDevice(nullptr);
        for (RenderSurfaceHandle& h : m_Handles)
            device->DestroyRenderSurface(h);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
    }
    RenderSurfaceGLES* Color(TextureID id, int width, int height, int samples, unsigned flags)
    {
        // The handle stays in m_Handles for TearDown, so callers must not free the plain pointer
        // they get.
        m_Handles.push_back(device->CreateRenderColorSurface(id, width, height, samples, 1, kTexDim2D, (RenderTextureFormat)0, flags));
        return static_cast<RenderSurfaceGLES*>(m_Handles.back().object);
    }
    RenderSurfaceGLES* Depth(TextureID id, int samples, unsigned flags)
    {
        m_Handles.push_back(device->CreateRenderDepthSurface(id, 64, 64, samples, kTexDim2D, (DepthBufferFormat)2, flags));
        return static_cast<RenderSurfaceGLES*>(m_Handles.back().object);
    }

    std::unique_ptr<FakeDeviceGLES> device;

private:
    std::vector<RenderSurfaceHandle> m_Handles;
};
} // namespace

TEST_F(GLESRenderSurfaceTest, ColourSurfacesClampSamplesAndAllocateTheirMips)
{
    RenderSurfaceGLES* multisampled = Color(0, 64, 64, 8, 0);
    EXPECT_EQ(multisampled->samples, 4);
    EXPECT_NE(multisampled->renderbuffer, 0u) << "no texture: renderbuffer storage";

    gl.Reset();
    RenderSurfaceGLES* mipped = Color(41, 256, 128, 1, gles::kSurfaceFlagMipMaps);
    // The longer side runs 256, 128, 64 and so on down to 1, which makes 9 levels.
    EXPECT_EQ(gl.Count("glTexStorage2D(9,"), 1) << gl.Joined();
    EXPECT_EQ(mipped->renderbuffer, 0u);
    EXPECT_NE(device->GetNativeTexturePointer(41), nullptr);
    // 2D surfaces get bilinear clamp sampling.
    EXPECT_EQ(gl.Count("glTexParameteri(10241,9729)"), 1);
}

TEST_F(GLESRenderSurfaceTest, ShadowMapsCompareOnlyWhereTheTextureCanBeSampled)
{
    // With this cap off a 4-sample depth surface has no texture to sample, so the compare
    // parameters are expected for the single-sample map alone.
    gGraphicsCaps.gles.hasMultisampleTextures = false;
    Depth(42, 1, gles::kSurfaceFlagShadowMap);
    EXPECT_EQ(gl.Count("glTexParameteri(34892,34894)"), 1) << gl.Joined(); // COMPARE_MODE = COMPARE_REF_TO_TEXTURE
    EXPECT_EQ(gl.Count("glTexParameteri(34893,515)"), 1);                  // COMPARE_FUNC = LEQUAL
    gl.Reset();
    Depth(43, 4, gles::kSurfaceFlagShadowMap);
    EXPECT_EQ(gl.Count("glTexParameteri(34892"), 0);
}

TEST_F(GLESRenderSurfaceTest, PlaceholdersOwnNothing)
{
    RenderSurfaceDesc desc = {32, 16, 1, 8, 1};
    // Cube dimension, texture 44, renderbuffer 5 and the mip flag are passed in and must all be
    // dropped; of the flags just 0x40 is left.
    RenderSurfaceGLES* dummy = gles::CreateUpdateRenderSurface(device->GetApi(), nullptr, kRenderSurfaceColor, kTexDimCube, 44, 5,
                                                               (gl::TexFormat)3, gles::kSurfaceFlagDummy | gles::kSurfaceFlagMipMaps, desc);
    EXPECT_EQ(dummy->flags, 0x40u);
    EXPECT_EQ(dummy->samples, 1);
    EXPECT_EQ(dummy->dim, kTexDim2D);
    EXPECT_EQ(dummy->textureID, 0u);
    EXPECT_EQ(dummy->renderbuffer, 0u);
    EXPECT_TRUE(dummy->backBuffer);
    EXPECT_EQ(dummy->width, 32);
    EXPECT_EQ(gl.calls.size(), 0u);
    // Built without the helpers, so it is not in m_Handles and has to be freed here.
    device->DeallocRenderSurface(dummy);

    // A wrapped surface keeps the shell's renderbuffer and all its flags.
    RenderSurfaceGLES* wrapped = gles::CreateUpdateRenderSurface(device->GetApi(), nullptr, kRenderSurfaceDepth, kTexDim2D, 0, 77,
                                                                 (gl::TexFormat)3, 0x82, desc);
    EXPECT_EQ(wrapped->renderbuffer, 77u);
    EXPECT_EQ(wrapped->flags, 0x82u);
    EXPECT_EQ(wrapped->samples, 4);
    EXPECT_FALSE(wrapped->colorSurface);
    // The name 77 was handed in, not generated by this surface, so it is taken out before the
    // surface is freed.
    wrapped->renderbuffer = 0;
    device->DeallocRenderSurface(wrapped);
}

TEST_F(GLESRenderSurfaceTest, NativeTexturesNameSurfaces)
{
    EXPECT_EQ(gles::TextureIDFromSurface(nullptr, 0), 0u);
    const TextureID id = gles::TextureIDFromSurface(nullptr, 900);
    ASSERT_NE(id, 0u);
    EXPECT_EQ((uintptr_t)device->GetNativeTexturePointer(id), 900u);
    RenderSurfaceGLES surface = {};
    surface.textureID = id;
    // A given surface answers with its own ID, and the native name passed along replaces the one
    // on record.
    EXPECT_EQ(gles::TextureIDFromSurface(&surface, 0), id);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr) << "native 0 clears the name";
    device->UnregisterNativeTexture(id);
}

TEST_F(GLESRenderSurfaceTest, EyeTexturesTakeTheirStorageFromTheVRDevice)
{
    FakeVRDevice vr;
    SetIVRDevice(&vr);
    RenderSurfaceGLES* eye = Color(45, 64, 64, 1, gles::kSurfaceFlagEyeTexture);
    EXPECT_EQ(vr.created, (uint32_t)(uintptr_t)device->GetNativeTexturePointer(45));
    EXPECT_EQ(gl.Count("glTexStorage2D"), 0);
    EXPECT_EQ(gl.Count("glTexImage2D"), 0);
    EXPECT_EQ(gl.Count("glTexParameteri(10241,9729)"), 1);
    gles::DestroyRenderSurface(device->GetApi(), eye);
    EXPECT_EQ(vr.released, 1);
    // The handle is still in m_Handles and TearDown destroys it again; without a texture ID that
    // second pass finds no texture to release.
    eye->textureID = 0;
}
