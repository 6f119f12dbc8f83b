/*
 * Each test sets a texture's properties, drives it through creation, binding or release, and
 * compares its state with what the recording device and the log capture saw. Capabilities are
 * changed through the global gGraphicsCaps before the call they should influence, so their order
 * relative to Create() and SetActive() is part of the test. Raw numbers in the checks are the flag
 * bits, load actions and log modes as they reach the device or the log. The surface map is also
 * tested alone, without the fixture, and the last test goes through the device's global hooks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unordered_map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

using namespace texturetests;

namespace
{
// Means no particular cube face. SetActive hands it on to the device setup, where the back buffer
// case reads it as -1.
const CubemapFace kNoFace = (CubemapFace)-1;
}

// The texture is produced but not awoken, so these are the constructor's own values. Both texture
// IDs already exist and differ at this point, although there is no surface yet to use them.
TEST_F(RenderTextureTest, ConstructionValues)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Produce(84));
    EXPECT_EQ(256, texture->GetWidth());
    EXPECT_EQ(256, texture->GetHeight());
    EXPECT_EQ(1, texture->GetAntiAliasing());
    EXPECT_EQ(kRTFormatColor32, texture->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    EXPECT_EQ(2, (int)texture->GetShadowSamplingMode());
    EXPECT_TRUE(texture->GetGenerateMips());
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);
    EXPECT_NE(0u, texture->GetDepthTextureID());
    EXPECT_NE(texture->GetTextureID(), texture->GetDepthTextureID());
    EXPECT_FALSE(texture->IsCreated());
}

// Once surfaces exist, a setter must log and leave the value alone, or the description would no
// longer match the surfaces. The new values differ from the current ones, so a setter that logged
// but still stored would show up in the reads after the loop.
TEST_F(RenderTextureTest, SettersRefuseOnceCreated)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(texture->Create());
    struct Case
    {
        const char* message;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"Setting width of already created render texture is not supported!", [&] { texture->SetWidth(32); }},
        {"Setting height of already created render texture is not supported!", [&] { texture->SetHeight(32); }},
        {"Setting anti-aliasing of already created render texture is not supported!",
         [&] { texture->SetAntiAliasing(2); }},
        {"Setting depth format of already created render texture is not supported!",
         [&] { texture->SetDepthFormat(kDepthFormat16); }},
        {"Setting color format of already created render texture is not supported!",
         [&] { texture->SetColorFormat(kRTFormatColorHalf); }},
        {"Setting dimension of already created render texture is not supported!",
         [&] { texture->SetDimension(kTexDimCube); }},
        {"Setting volume depth of already created render texture is not supported!",
         [&] { texture->SetVolumeDepth(4); }},
        {"Setting mipmap mode of already created render texture is not supported!", [&] { texture->SetMipMap(true); }},
        {"Setting mipmap generation of already created render texture is not supported!",
         [&] { texture->SetGenerateMips(false); }},
        {"Setting sRGB mode of already created render texture is not supported!",
         [&] { texture->SetSRGBReadWrite(true); }},
        {"Setting VR mode of already created render texture is not supported!", [&] { texture->SetVR(true); }},
        {"Setting random write mode of already created render texture is not supported!",
         [&] { texture->SetEnableRandomWrite(true); }},
    };
    for (const Case& c : cases)
    {
        // A new capture per case makes the count of one apply to that setter alone.
        MessageCapture log;
        c.set();
        ASSERT_EQ(1u, log.messages.size()) << c.message;
        EXPECT_EQ(c.message, log.messages[0].text);
        EXPECT_EQ(1, log.messages[0].mode);
        // The message carries the texture's instance ID, which ties it to the object in the log.
        EXPECT_EQ(texture->GetInstanceID(), log.messages[0].instanceID);
    }
    EXPECT_EQ(64, texture->GetWidth());
    EXPECT_EQ(64, texture->GetHeight());
    EXPECT_EQ(1, texture->GetAntiAliasing());
    EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    EXPECT_EQ(kRTFormatColor32, texture->GetColorFormat());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    EXPECT_EQ(1, texture->GetVolumeDepth());
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_TRUE(texture->GetGenerateMips());
    EXPECT_FALSE(texture->GetVR());
    EXPECT_FALSE(texture->GetEnableRandomWrite());
}

// Rules that setters apply before creation. The blocks share one texture and build on each other's
// state, so moving a block can change its result.
TEST_F(RenderTextureTest, SetterRules)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    // 32 is a power of two but above the limit of 8, so a power-of-two check alone would let it
    // through.
    for (int bad : {6, -1, 32, 3, 0})
    {
        MessageCapture log;
        texture->SetAntiAliasing(bad);
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("Invalid antiAliasing value (must be 1, 2, 4 or 8)", log.messages[0].text);
        EXPECT_EQ(texture->GetInstanceID(), log.messages[0].instanceID);
        EXPECT_EQ(1, texture->GetAntiAliasing());
    }
    {
        MessageCapture log;
        texture->SetColorFormat(kRTFormatDefaultHDR);
        EXPECT_EQ(kRTFormatDefaultHDR, texture->GetColorFormat()) << "stored as given";
        texture->SetColorFormat(kRTFormatDefault);
        // The two placeholder formats differ: the HDR one is stored as it is, while the plain
        // default is replaced at once by the device's actual format.
        EXPECT_EQ(rtDevice.GetDefaultRTFormat(), texture->GetColorFormat()) << "never 7";
        texture->SetColorFormat((RenderTextureFormat)30);
        texture->SetDepthFormat((DepthBufferFormat)5);
        // Exactly two messages also proves that the two default formats above were accepted
        // silently. Unlike the anti-aliasing error, these two name no instance, so their ID is 0.
        ASSERT_EQ(2u, log.messages.size());
        EXPECT_EQ("Invalid RenderTextureFormat!", log.messages[0].text);
        EXPECT_EQ(0, log.messages[0].instanceID);
        EXPECT_EQ("Invalid DepthBufferFormat!", log.messages[1].text);
        EXPECT_EQ(0, log.messages[1].instanceID);
        EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    }
    {
        // The shadow map format clears anisotropy in the setter itself, without waiting for
        // creation. Color32 is then put back for the blocks below.
        texture->GetSettings().m_Aniso = 4;
        texture->SetColorFormat(kRTFormatShadowMap);
        EXPECT_EQ(0, texture->GetSettings().m_Aniso);
        texture->SetColorFormat(kRTFormatColor32);
    }
    {
        MessageCapture log;
        // A depth buffer, mipmaps and manual generation may not come together. With depth and mips
        // set first, turning generation off is refused; once the depth format is none, the same
        // call succeeds and the message count stays at one.
        texture->SetDepthFormat(kDepthFormat16);
        texture->SetMipMap(true);
        texture->SetGenerateMips(false);
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("Mipmapped RenderTextures with manual mip generation can't have depth buffer", log.messages[0].text);
        EXPECT_EQ(512, log.messages[0].mode);
        EXPECT_TRUE(texture->GetGenerateMips());
        texture->SetDepthFormat(kDepthFormatNone);
        texture->SetGenerateMips(false);
        EXPECT_EQ(1u, log.messages.size());
        EXPECT_FALSE(texture->GetGenerateMips());
    }
    {
        // The sRGB request is dropped in gamma space, so it has to be made again after the switch
        // to linear. It is dropped once more for the default HDR format, even in linear space.
        texture->SetSRGBReadWrite(true);
        EXPECT_FALSE(texture->GetSRGBReadWrite()) << "gamma space";
        SetColorSpace(kLinearColorSpace);
        texture->SetSRGBReadWrite(true);
        EXPECT_TRUE(texture->GetSRGBReadWrite());
        texture->SetColorFormat(rtDevice.GetDefaultHDRRTFormat());
        texture->SetSRGBReadWrite(true);
        EXPECT_FALSE(texture->GetSRGBReadWrite()) << "default HDR format";
    }
    {
        // Mips only where the device allows them; the mip count follows.
        gGraphicsCaps.supportsRenderTextureMipMaps = false;
        // Mipmaps were still on from the manual generation block, so this call with true ends with
        // them off because the device lacks support.
        texture->SetMipMap(true);
        EXPECT_FALSE(texture->GetMipMap());
        gGraphicsCaps.supportsRenderTextureMipMaps = true;
        texture->SetMipMap(true);
        // A 64 x 64 texture has the levels 64, 32, 16, 8, 4, 2 and 1, which makes 7. Reducing the
        // width to 16 keeps 7, since the larger side is still 64, while the horizontal texel size
        // follows the width at once.
        EXPECT_EQ(7, texture->CountMipmaps());
        texture->SetWidth(16);
        EXPECT_EQ(7, texture->CountMipmaps());
        EXPECT_FLOAT_EQ(1.0f / 16.0f, texture->GetTexelSizeX());
    }
}

// Each case breaks one requirement, through the texture or through the capabilities, and expects
// one error and no surface. The inputs are picked to pass the other checks: the depth cube, for
// example, is a square 128 x 128, so its format and not its shape is what fails.
TEST_F(RenderTextureTest, CreationFailures)
{
    struct Case
    {
        const char* name;
        int width, height;
        TextureDimension dimension;
        RenderTextureFormat format;
        std::function<void(GraphicsCaps&)> caps;
        const char* message;
        // Defaults to 1, so only the volume depth case has to give it.
        int volumeDepth = 1;
    };
    // 600 x 100 fails outright against a limit of 512 because the sizes are not powers of two.
    // Power-of-two sizes would be halved until they fit, as the size fallback test shows, and with
    // a limit of 2 that route ends in its own message.
    const Case cases[] = {
        {"too large", 600, 100, kTexDim2D, kRTFormatColor32, [](GraphicsCaps& c) { c.maxRenderTextureSize = 512; },
         "RenderTexture.Create failed: requested size is too large."},
        {"tiny limit", 64, 64, kTexDim2D, kRTFormatColor32, [](GraphicsCaps& c) { c.maxRenderTextureSize = 2; },
         "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        {"zero width", 0, 16, kTexDim2D, kRTFormatColor32, [](GraphicsCaps&) {},
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square", 128, 64, kTexDimCube, kRTFormatColor32, [](GraphicsCaps&) {},
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"depth cube", 128, 128, kTexDimCube, kRTFormatShadowMap, [](GraphicsCaps&) {},
         "RenderTexture.Create failed: cubemap not supported."},
        {"volume", 32, 32, kTexDim3D, kRTFormatColor32, [](GraphicsCaps& c) { c.supportsRenderTo3DTexture = false; },
         "RenderTexture.Create failed: volume texture not supported."},
        {"format", 32, 32, kTexDim2D, kRTFormatRFloat,
         [](GraphicsCaps& c) { c.supportsRenderTextureFormat[kRTFormatRFloat] = false; },
         "RenderTexture.Create failed: format unsupported."},
        {"npot", 100, 60, kTexDim2D, kRTFormatColor32, [](GraphicsCaps& c) { c.npotRenderTextureSupport = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        // The device checks only width and height: a script's int.MaxValue slices stop here.
        {"volume depth", 32, 32, kTexDim3D, kRTFormatColor32, [](GraphicsCaps&) {},
         "RenderTexture.Create failed: volume depth is too large.", 2147483647},
    };
    const GraphicsCaps saved = gGraphicsCaps;
    for (const Case& c : cases)
    {
        // The case's function edits the global capabilities, so they are reset first; otherwise a
        // limit from one case would decide the next.
        gGraphicsCaps = saved;
        c.caps(gGraphicsCaps);
        // The texture is not awoken here. Waking can raise a zero width to 1 and make a cube
        // square, which would hide two of these failures.
        RenderTexture* texture = static_cast<RenderTexture*>(Produce(84));
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        texture->SetDimension(c.dimension);
        texture->SetColorFormat(c.format);
        texture->SetVolumeDepth(c.volumeDepth);
        // Surfaces of earlier work are dropped from the list, so finding it empty later proves
        // that the checks ran before any surface was made.
        rtDevice.created.clear();
        MessageCapture log;
        EXPECT_FALSE(texture->Create()) << c.name;
        ASSERT_EQ(1u, log.messages.size()) << c.name << "\n" << log.Texts();
        EXPECT_EQ(c.message, log.messages[0].text) << c.name;
        EXPECT_EQ(1, log.messages[0].mode);
        EXPECT_EQ(texture->GetInstanceID(), log.messages[0].instanceID);
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_TRUE(rtDevice.created.empty()) << c.name;
        // A failed creation leaves the requested width as it was, with no partial reduction.
        EXPECT_EQ(c.width, texture->GetWidth());
    }
    gGraphicsCaps = saved;

    // Without render texture support: false and silent.
    gGraphicsCaps.hasRenderToTexture = false;
    MessageCapture log;
    EXPECT_FALSE(NewRenderTexture(32, 32)->Create());
    EXPECT_TRUE(log.messages.empty());
}

// Both sides are halved together until they fit: 2048 x 1024 becomes 1024 x 512 and then 512 x
// 256, which keeps the proportions. The result is written back to the texture, so a later creation
// starts from 512 x 256.
TEST_F(RenderTextureTest, SizeFallbackHalvesPowerOfTwoSizes)
{
    gGraphicsCaps.maxRenderTextureSize = 512;
    RenderTexture* texture = NewRenderTexture(2048, 1024);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(512, texture->GetWidth());
    EXPECT_EQ(256, texture->GetHeight());
    texture->Release();
    EXPECT_EQ(512, texture->GetWidth()) << "the reduced size stays";
}

// With native shadow maps the depth surface is what gets sampled, so a request without one cannot
// be met. Create() repairs it with a 16-bit buffer, logs that, and still succeeds.
TEST_F(RenderTextureTest, NativeShadowMapWithoutDepthGetsA16BitBuffer)
{
    gGraphicsCaps.hasNativeShadowMap = true;
    RenderTexture* texture = NewRenderTexture(64, 64);
    texture->SetColorFormat(kRTFormatShadowMap);
    texture->SetDepthFormat(kDepthFormatNone);
    MessageCapture log;
    ASSERT_TRUE(texture->Create());
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 "
              "bit depth buffer.",
              log.messages[0].text);
    EXPECT_EQ(512, log.messages[0].mode);
    EXPECT_EQ(kDepthFormat16, texture->GetDepthFormat());
    // The constructor's value was 2, so creation has changed the sampling mode for this kind of
    // texture.
    EXPECT_EQ(0, (int)texture->GetShadowSamplingMode());
    const CreatedSurface* depth = rtDevice.Created(texture->GetDepthSurfaceHandle().object);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(8u, depth->flags & 8u);
    // The main texture ID belongs to the depth surface here. The colour surface gets texture 0 and
    // has bit 64 set in its flags, which tells it apart from a multisampled colour surface, also
    // without a texture but without that bit.
    EXPECT_EQ(texture->GetTextureID(), depth->texture);
    const CreatedSurface* color = rtDevice.Created(texture->GetColorSurfaceHandle().object);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(0u, color->texture);
    EXPECT_EQ(64u, color->flags & 64u);
}

// The highest sample count up to the request that both the colour and the depth mask allow is
// used. A request for 8 with colour {1, 2, 4} and depth {1, 2, 4, 8} gives 4; with colour {1, 8}
// and depth {1, 2} the only shared count is 1. Volume textures get 1 whatever the masks say.
TEST_F(RenderTextureTest, SampleCountNegotiation)
{
    struct Case
    {
        int antiAliasing;
        uint32_t colorMask, depthMask;
        TextureDimension dimension;
        int expected;
    };
    // Bit n stands for n samples, so {1, 2, 4} becomes 2 + 4 + 16 = 22.
    auto bits = [](std::initializer_list<int> counts) {
        uint32_t mask = 0;
        for (int n : counts)
            mask |= 1u << n;
        return mask;
    };
    const Case cases[] = {
        {8, bits({1, 2, 4}), bits({1, 2, 4, 8}), kTexDim2D, 4},
        {8, bits({1, 8}), bits({1, 2}), kTexDim2D, 1},
        {4, 0xFFFFFFFFu, 0xFFFFFFFFu, kTexDim3D, 1},
        {8, 0xFFFFFFFFu, 0xFFFFFFFFu, kTexDim2D, 8},
    };
    const GraphicsCaps saved = gGraphicsCaps;
    for (const Case& c : cases)
    {
        gGraphicsCaps = saved;
        // Slots 0 and 2 are those of the formats a new texture starts with, Color32 and 24-bit
        // depth. Other default formats would need other slots here.
        gGraphicsCaps.renderTextureSampleCountMask[0] = c.colorMask;
        gGraphicsCaps.depthSampleCountMask[2] = c.depthMask;
        RenderTexture* texture = NewRenderTexture(32, 32);
        texture->SetAntiAliasing(c.antiAliasing);
        texture->SetDimension(c.dimension);
        ASSERT_TRUE(texture->Create());
        const CreatedSurface* color = rtDevice.Created(texture->GetColorSurfaceHandle().object);
        ASSERT_NE(nullptr, color);
        EXPECT_EQ(c.expected, color->samples) << c.antiAliasing << " " << c.colorMask;
        // Only the surfaces get the lower count. The texture keeps its request, so a new creation
        // under other capabilities can negotiate again.
        EXPECT_EQ(c.antiAliasing, texture->GetAntiAliasing()) << "the request stays";
    }
    gGraphicsCaps = saved;
}

// With more than one sample the colour surface cannot be sampled as the texture, so a
// single-sample resolve surface carries the texture ID. The content has to be copied across before
// anyone reads it, and this follows when that happens.
TEST_F(RenderTextureTest, MultisampledTextureResolvesThroughItsResolveSurface)
{
    RenderTexture* texture = NewRenderTexture(32, 32);
    texture->SetAntiAliasing(2);
    ASSERT_TRUE(texture->Create());
    const CreatedSurface* color = rtDevice.Created(texture->GetColorSurfaceHandle().object);
    const CreatedSurface* resolve = rtDevice.Created(texture->GetResolveSurfaceHandle().object);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, resolve);
    EXPECT_EQ(0u, color->texture);
    EXPECT_EQ(0u, color->flags & 64u);
    EXPECT_EQ(texture->GetTextureID(), resolve->texture);
    EXPECT_EQ(1, resolve->samples);
    // The map leads from a surface to its texture only for the colour surface; the resolve surface
    // is not a bound target and has no entry.
    EXPECT_EQ(texture, RenderTextureMap::Query(texture->GetColorSurfaceHandle().object));
    EXPECT_EQ(nullptr, RenderTextureMap::Query(texture->GetResolveSurfaceHandle().object)) << "not mapped";

    // Binding the texture resolves nothing. The copy is made when another target replaces it, once
    // its rendering is finished.
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, kNoFace, 0));
    EXPECT_TRUE(rtDevice.resolves.empty());
    RenderTexture* other = NewRenderTexture(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(other, 0, kNoFace, 0));
    ASSERT_EQ(1u, rtDevice.resolves.size());
    EXPECT_EQ(texture->GetColorSurfaceHandle().object, rtDevice.resolves[0].first);
    EXPECT_EQ(texture->GetResolveSurfaceHandle().object, rtDevice.resolves[0].second);

    // Pixels are grabbed straight into the resolve surface. The start of -5 is raised to 0 and
    // both sizes of 40 are cut to the texture's 32, while y stays 3.
    texture->GrabPixels(-5, 3, 40, 40);
    ASSERT_EQ(1u, rtDevice.grabs.size());
    EXPECT_EQ(texture->GetResolveSurfaceHandle().object, rtDevice.grabs[0].color);
    EXPECT_EQ(0, rtDevice.grabs[0].x);
    EXPECT_EQ(3, rtDevice.grabs[0].y);
    EXPECT_EQ(32, rtDevice.grabs[0].width);
    EXPECT_EQ(32, rtDevice.grabs[0].height);

    // Surfaces go in colour, resolve, depth order.
    const int destroysBefore = rtDevice.surfaceDestroys;
    // The other texture is active by now, so this release does not have to bind the back buffer.
    // Colour, resolve and depth make three destroyed surfaces.
    texture->Release();
    EXPECT_EQ(destroysBefore + 3, rtDevice.surfaceDestroys);
    EXPECT_FALSE(texture->GetResolveSurfaceHandle().IsValid());
}

// When the device can sample depth, the depth surface is tied to the texture's second ID, and both
// IDs lead back to the same object. The properties are set before Create() because the setters
// refuse afterwards and the flags are worked out there.
TEST_F(RenderTextureTest, SampledDepthTextureAndFlags)
{
    gGraphicsCaps.supportsDepthStencilTexture = true;
    RenderTexture* texture = NewRenderTexture(64, 64);
    texture->GetSettings().m_Aniso = 3;
    texture->SetMipMap(true);
    texture->SetSRGBReadWrite(false);
    texture->SetEnableRandomWrite(true);
    texture->SetFromScriptPool(true);
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(texture->IsDepthTextureIDInUse());
    const CreatedSurface* depth = rtDevice.Created(texture->GetDepthSurfaceHandle().object);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(texture->GetDepthTextureID(), depth->texture);
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetDepthTextureID()));
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    // The value 3 set above is cleared by creation, since nothing else between the two touches it.
    EXPECT_EQ(0, texture->GetSettings().m_Aniso);
    const CreatedSurface* color = rtDevice.Created(texture->GetColorSurfaceHandle().object);
    // The whole value is compared, so an extra flag fails the test as much as a missing one.
    EXPECT_EQ(2u | 128u | 16u, color->flags);
    EXPECT_EQ(7, texture->CountMipmaps());
    // One entry each for colour and depth; without multisampling there is no resolve surface to
    // flag.
    EXPECT_EQ(2u, rtDevice.flagged.size()) << "script-pool surfaces are flagged";
    EXPECT_EQ(2u, rtDevice.names.size()) << "colour and depth are named";

    // Clean-up forgets the depth ID's map entry.
    const TextureID depthID = texture->GetDepthTextureID();
    Forget(texture);
    DestroySingleObject(texture);
    EXPECT_EQ(nullptr, Texture::FindTextureByID(depthID));
}

// Follows what a bind sends to the device: mip level, viewport, flags and the projection flip. The
// texture is not created beforehand, so SetActive has to do that as well.
TEST_F(RenderTextureTest, SetActiveMipsViewportAndFlip)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    texture->SetMipMap(true);
    // Level 7 is past the end of a 64 x 64 texture, whose last level is 6, so it is clamped. The
    // viewport follows the level: 64 >> 6 is 1.
    ASSERT_TRUE(RenderTexture::SetActive(texture, 7, kNoFace, 0));
    EXPECT_EQ(6, rtDevice.active.mipLevel);
    EXPECT_EQ(RectT<int>(0, 0, 1, 1), rtDevice.viewport);
    EXPECT_TRUE(rtDevice.GetInvertProjectionMatrix());
    EXPECT_EQ(texture, RenderTexture::GetActive(0));

    RenderTexture* plain = NewRenderTexture(64, 32);
    // Without mipmaps the requested level 3 falls back to 0, and the viewport covers the full 64 x
    // 32.
    ASSERT_TRUE(RenderTexture::SetActive(plain, 3, kNoFace, 0));
    EXPECT_EQ(0, rtDevice.active.mipLevel);
    EXPECT_EQ(RectT<int>(0, 0, 64, 32), rtDevice.viewport);

    // An unlikely rectangle is planted first, so a bind that set the viewport in spite of the flag
    // would be noticed.
    rtDevice.viewport = RectT<int>(9, 9, 9, 9);
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, kNoFace, kRTSetActiveKeepViewport));
    EXPECT_EQ(RectT<int>(9, 9, 9, 9), rtDevice.viewport);

    // Flags reach the setup.
    RenderTexture::SetActive(texture, 0, kNoFace, 2 | 4 | 8 | 16);
    // The bind flags and the setup flags are numbered differently: 2, 4, 8 and 16 go in, and 1, 2,
    // 8 and 16 come out. Passing the argument straight through would be wrong. Both load actions
    // also change to 2.
    EXPECT_EQ(8u | 1u | 2u | 16u, rtDevice.active.flags);
    EXPECT_EQ(2, rtDevice.active.colorLoadAction[0]);
    EXPECT_EQ(2, rtDevice.active.depthLoadAction);

    // The back buffer outside a camera render: the screen's size (a rendering
    // camera's rectangle comes with the camera's render).
    NewCurrentCamera(300, 200);
    // A null texture selects the back buffer, which has neither mips nor faces, so level 3 turns
    // into 0 and the face stays -1.
    ASSERT_TRUE(RenderTexture::SetActive(nullptr, 3, kNoFace, 0));
    EXPECT_EQ(RectT<int>(0, 0, 300, 200), rtDevice.viewport);
    EXPECT_EQ(0, rtDevice.active.mipLevel);
    EXPECT_EQ(-1, rtDevice.active.cubemapFace);
    EXPECT_FALSE(rtDevice.GetInvertProjectionMatrix()) << "back buffer without flag 2048";

    // The back buffer is flipped only when its surface carries this bit, read at the time of the
    // bind. The bit is taken off again without disturbing the others.
    rtDevice.GetBackBufferColorSurface().object->flags |= 2048;
    RenderTexture::SetActive(nullptr, 0, kNoFace, 0);
    EXPECT_TRUE(rtDevice.GetInvertProjectionMatrix());
    rtDevice.GetBackBufferColorSurface().object->flags &= ~2048u;

    // The capability decides for render textures too: the same texture was flipped at the top of
    // this test and is not flipped now.
    gGraphicsCaps.renderTargetsNeedNoFlip = true;
    RenderTexture::SetActive(texture, 0, kNoFace, 0);
    EXPECT_FALSE(rtDevice.GetInvertProjectionMatrix());
}

// The second call is refused as well but adds no message, so code that retries each frame does not
// flood the log. Nothing reaches the device, whose setup count stays unchanged, and the previous
// target remains bound.
TEST_F(RenderTextureTest, VolumeTexturesAreNotBound)
{
    RenderTexture* texture = NewRenderTexture(16, 16);
    texture->SetDimension(kTexDim3D);
    texture->SetVolumeDepth(4);
    const size_t setups = rtDevice.setups.size();
    MessageCapture log;
    EXPECT_FALSE(RenderTexture::SetActive(texture, 0, kNoFace, 0));
    EXPECT_FALSE(RenderTexture::SetActive(texture, 0, kNoFace, 0));
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("3D RenderTexture cannot be set as active render target", log.messages[0].text);
    EXPECT_EQ(texture->GetInstanceID(), log.messages[0].instanceID);
    EXPECT_EQ(setups, rtDevice.setups.size());
}

// Destroying a bound surface would leave the device pointing at a dead target. Release() therefore
// logs, puts the back buffer in its place and clears the active texture.
TEST_F(RenderTextureTest, ReleasingTheActiveTextureBindsTheBackBufferFirst)
{
    RenderTexture* texture = NewRenderTexture(32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, kNoFace, 0));
    MessageCapture log;
    texture->Release();
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Releasing render texture that is set to be RenderTexture.active!", log.messages[0].text);
    EXPECT_EQ(texture->GetInstanceID(), log.messages[0].instanceID);
    EXPECT_TRUE(rtDevice.active.color[0].object->backBuffer);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
}

// Load and store actions can be left on a surface ahead of its next bind. The bind copies them
// into the setup and sets the load actions back to 0, so they affect one bind and not those after
// it.
TEST_F(RenderTextureTest, PendingActionsAreConsumedByTheBind)
{
    RenderTexture* texture = NewRenderTexture(32, 32);
    // The surfaces have to exist before actions can be stored on them.
    ASSERT_TRUE(texture->Create());
    texture->GetColorSurfaceHandle().object->loadAction = 1;
    texture->GetColorSurfaceHandle().object->storeAction = 3;
    texture->GetDepthSurfaceHandle().object->loadAction = 2;
    // The flags are 0, so the actions seen in the setup can only come from the surfaces.
    RenderTexture::SetActive(texture, 0, kNoFace, 0);
    EXPECT_EQ(1, rtDevice.active.colorLoadAction[0]);
    EXPECT_EQ(3, rtDevice.active.colorStoreAction[0]);
    EXPECT_EQ(2, rtDevice.active.depthLoadAction);
    EXPECT_EQ(0, texture->GetColorSurfaceHandle().object->loadAction);
    EXPECT_EQ(0, texture->GetDepthSurfaceHandle().object->loadAction);
}

// The estimate is the colour part plus the depth part, and mipmaps, cube faces and volume slices
// enlarge only the colour part. The same figure is added to the device's total on creation and
// taken off again on destruction.
TEST_F(RenderTextureTest, EstimatedSizes)
{
    struct Case
    {
        int width, height, depth;
        RenderTextureFormat format;
        DepthBufferFormat depthFormat;
        TextureDimension dimension;
        bool mips, rtMips, nativeShadow;
        int expected;
    };
    // First case: 128 x 64 x 8 bytes is 65536, a third more for mips gives 87381, and 16384 for
    // 16-bit depth makes 103765. Without device support for mips it is 65536 + 16384 = 81920. The
    // cube has six faces of 16384 but one depth buffer of 16384, so 114688. A native shadow map
    // counts its depth alone, 131072; otherwise colour adds as much again.
    const Case cases[] = {
        {128, 64, 1, kRTFormatColorHalf, kDepthFormat16, kTexDim2D, true, true, false, 103765},
        {128, 64, 1, kRTFormatColorHalf, kDepthFormat16, kTexDim2D, true, false, false, 81920},
        {64, 64, 1, kRTFormatRFloat, kDepthFormat24, kTexDimCube, false, true, false, 114688},
        {32, 32, 8, kRTFormatR8, kDepthFormatNone, kTexDim3D, false, true, false, 8192},
        {256, 128, 1, kRTFormatShadowMap, kDepthFormat24, kTexDim2D, false, true, true, 131072},
        {256, 128, 1, kRTFormatShadowMap, kDepthFormat24, kTexDim2D, false, true, false, 262144},
        {256, 256, 1, kRTFormatColor32, kDepthFormat24, kTexDim2D, true, true, false, 611669},
    };
    for (const Case& c : cases)
    {
        // Both capabilities are set for each case, so none inherits a value from the case before.
        gGraphicsCaps.supportsRenderTextureMipMaps = c.rtMips;
        gGraphicsCaps.hasNativeShadowMap = c.nativeShadow;
        EXPECT_EQ(c.expected, EstimateRenderTextureSize(c.width, c.height, c.depth, c.format, c.depthFormat,
                                                        c.dimension, c.mips))
            << c.width << "x" << c.height << " format " << (int)c.format;
    }
    gGraphicsCaps.supportsRenderTextureMipMaps = true;

    RenderTexture* texture = NewRenderTexture(100, 60);
    texture->SetColorFormat(kRTFormatColor565);
    texture->SetDepthFormat(kDepthFormat16);
    texture->SetAntiAliasing(2);
    // 100 x 60 at 2 bytes is 12000 for colour and 12000 for depth; two samples double the sum to
    // 48000. The resolve surface is not counted. The figure is available before creation.
    EXPECT_EQ(48000u, texture->GetRuntimeMemorySize());
    const int64_t before = rtDevice.GetRenderTextureMemory();
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(before + 48000, rtDevice.GetRenderTextureMemory());
    texture->DestroySurfaces();
    EXPECT_EQ(before, rtDevice.GetRenderTextureMemory());
    EXPECT_EQ(0, texture->GetRegisteredMemorySize());
}

// Discarding touches only surfaces that exist, and the vertical texel size is a sign that is set,
// not toggled.
TEST_F(RenderTextureTest, DiscardRestoreAndTexelSize)
{
    RenderTexture* texture = NewRenderTexture(32, 32);
    texture->DiscardContents();
    EXPECT_TRUE(rtDevice.discarded.empty()) << "not created";
    ASSERT_TRUE(texture->Create());
    // The arguments choose colour and depth in that order, so this call reaches the depth surface
    // alone.
    texture->DiscardContents(false, true);
    ASSERT_EQ(1u, rtDevice.discarded.size());
    EXPECT_EQ(texture->GetDepthSurfaceHandle().object, rtDevice.discarded[0]);
    // A null texture stands for the back buffer. Both parts are discarded, which brings the count
    // from 1 to 3.
    RenderTextureDiscardContents(nullptr, true, true);
    ASSERT_EQ(3u, rtDevice.discarded.size());
    EXPECT_TRUE(rtDevice.discarded[1]->backBuffer);
    texture->MarkRestoreExpected();
    // Colour, depth and resolve are passed without checking whether they exist, so the device has
    // to cope with an empty handle.
    ASSERT_EQ(3u, rtDevice.ignoredUnresolves.size());
    EXPECT_EQ(nullptr, rtDevice.ignoredUnresolves[2]) << "no resolve surface, handle passed all the same";

    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(-1.0f / 32.0f, texture->GetTexelSizeY());
    // Repeated on purpose: if the call multiplied by -1, the second one would bring back the
    // positive value.
    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(-1.0f / 32.0f, texture->GetTexelSizeY());
    texture->CorrectVerticalTexelSize(true);
    EXPECT_FLOAT_EQ(1.0f / 32.0f, texture->GetTexelSizeY());
    // On a device that needs no flip, false keeps the size positive too.
    gGraphicsCaps.renderTargetsNeedNoFlip = true;
    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(1.0f / 32.0f, texture->GetTexelSizeY());
}

// Half-float textures cannot be filtered on some devices, so ApplySettings lowers the filter mode
// to 0 there. It changes the stored setting, not a copy, which is why the mode has to be set to 1
// again before the second half.
TEST_F(RenderTextureTest, ApplySettingsDowngradesUnfilterableFormatsOnGL)
{
    RenderTexture* texture = NewRenderTexture(32, 32);
    texture->SetColorFormat(kRTFormatColorHalf);
    texture->GetSettings().m_FilterMode = 1;
    gGraphicsCaps.halfRenderTextureFilterable = false;
    texture->ApplySettings();
    EXPECT_EQ(0, texture->GetSettings().m_FilterMode);
    texture->GetSettings().m_FilterMode = 1;
    gGraphicsCaps.halfRenderTextureFilterable = true;
    texture->ApplySettings();
    EXPECT_EQ(1, texture->GetSettings().m_FilterMode);
}

// The live list is what a release of all render textures walks. A texture joins it when awoken,
// not when constructed, and leaves it when destroyed; losing its surfaces does not remove it.
TEST_F(RenderTextureTest, LiveListAndReleaseAll)
{
    // Counts are compared with this starting value because other render textures may already be
    // alive.
    const int before = RenderTexture::GetLiveRenderTextureCount();
    RenderTexture* texture = static_cast<RenderTexture*>(Produce(84));
    EXPECT_EQ(before, RenderTexture::GetLiveRenderTextureCount()) << "not at construction";
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Waking twice must not add a second entry, so the count below rises by one only.
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(before + 1, RenderTexture::GetLiveRenderTextureCount());
    RenderTexture* second = NewRenderTexture(8, 8);
    ASSERT_TRUE(texture->Create());
    ASSERT_TRUE(second->Create());
    CommonReloadResources(1);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_FALSE(second->IsCreated());
    Forget(second);
    DestroySingleObject(second);
    EXPECT_EQ(before + 1, RenderTexture::GetLiveRenderTextureCount());
}

// Loaded data may hold values the setters never checked, so waking repairs them. The wrap mode
// starts at 1, which is why it is set to 0 before each check that it is forced back.
TEST_F(RenderTextureTest, AwakeFromLoadSanitises)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Produce(84));
    texture->SetWidth(0);
    texture->SetHeight(-3);
    // The size ends up as 1 x 1, a power of two, so it must be the depth format that forces the
    // wrap mode here. In the next texture it is the width of 100.
    texture->SetColorFormat(kRTFormatDepth);
    texture->GetSettings().m_WrapMode = 0;
    texture->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1, texture->GetWidth());
    EXPECT_EQ(1, texture->GetHeight());
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);

    RenderTexture* npot = static_cast<RenderTexture*>(Produce(84));
    npot->SetWidth(100);
    npot->GetSettings().m_WrapMode = 0;
    npot->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1, npot->GetSettings().m_WrapMode);
    RenderTexture* cube = static_cast<RenderTexture*>(Produce(84));
    cube->SetDimension(kTexDimCube);
    cube->SetWidth(64);
    cube->SetHeight(32);
    // A cube needs equal sides, and the width wins: 64 x 32 becomes 64 x 64.
    cube->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(64, cube->GetHeight());
}

// The helper hands back the same texture once its surfaces exist, or null when there is none or
// creation fails, so callers need just one null check. Stencil requires both a 24-bit depth format
// and the device's support; 16-bit depth has no room for it.
TEST_F(RenderTextureTest, EnsureCreatedAndStencil)
{
    EXPECT_EQ(nullptr, EnsureRenderTextureIsCreated(nullptr));
    RenderTexture* texture = NewRenderTexture(16, 16);
    EXPECT_EQ(texture, EnsureRenderTextureIsCreated(texture));
    EXPECT_TRUE(RenderTextureSupportsStencil(texture));
    RenderTexture* shallow = NewRenderTexture(16, 16);
    shallow->SetDepthFormat(kDepthFormat16);
    EXPECT_FALSE(RenderTextureSupportsStencil(shallow));
    gGraphicsCaps.hasStencil = false;
    EXPECT_FALSE(RenderTextureSupportsStencil(texture));
    gGraphicsCaps.hasRenderToTexture = false;
    // The shallow texture has not been created so far, so the helper must try now, and it fails
    // without render texture support.
    EXPECT_EQ(nullptr, EnsureRenderTextureIsCreated(shallow));
}

// Checks the values after a round trip and also the byte layout, since two fields written and read
// in the same wrong order would still pass the first check.
TEST_F(RenderTextureTest, StreamedRoundTrip)
{
    RenderTexture* source = NewRenderTexture(300, 200);
    source->SetAntiAliasing(4);
    source->SetDepthFormat(kDepthFormat16);
    source->SetColorFormat(kRTFormatColorHalf);
    source->SetMipMap(true);
    source->GetSettings().m_FilterMode = 2;
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    RenderTexture* copy = static_cast<RenderTexture*>(Produce(84));
    // The reader's return value equals the buffer size, so no trailing bytes are left over.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_EQ(300, copy->GetWidth());
    EXPECT_EQ(200, copy->GetHeight());
    EXPECT_EQ(4, copy->GetAntiAliasing());
    EXPECT_EQ(kDepthFormat16, copy->GetDepthFormat());
    EXPECT_EQ(kRTFormatColorHalf, copy->GetColorFormat());
    EXPECT_TRUE(copy->GetMipMap());
    EXPECT_EQ(2, copy->GetSettings().m_FilterMode);
    // The depth format is written before the colour format, after the three sizes.
    const size_t base = bytes.size() - (5 * 4 + 4 + 16);
    int32_t depth, color;
    // Copied with memcpy because the position in a byte buffer need not be aligned for a 32-bit
    // read.
    std::memcpy(&depth, bytes.data() + base + 12, 4);
    std::memcpy(&color, bytes.data() + base + 16, 4);
    EXPECT_EQ(1, depth);
    EXPECT_EQ(2, color);

    // The other byte order swaps each 32-bit field.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*source);
    ASSERT_EQ(bytes.size(), swapped.size());
    std::memcpy(&depth, swapped.data() + base + 12, 4);
    // The depth format is 1, so the reversed bytes read as 0x01000000 in this machine's own order.
    EXPECT_EQ(0x01000000, depth);
    RenderTexture* fromSwapped = static_cast<RenderTexture*>(Produce(84));
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *fromSwapped));
    EXPECT_EQ(300, fromSwapped->GetWidth());
    EXPECT_EQ(kRTFormatColorHalf, fromSwapped->GetColorFormat());
    EXPECT_EQ(2, fromSwapped->GetSettings().m_FilterMode);
}

// Runs without the fixture, so it sets up and cleans up the map itself. Removing every second
// entry must not cut off lookups of those stored after it, and adding them again must find the
// freed places usable.
TEST(RenderTextureMapTest, GrowsAndReusesDeletedSlots)
{
    RenderTextureMap::Initialize();
    // Sized once and not changed afterwards, since the map's keys are the addresses of these
    // elements.
    std::vector<RenderSurfaceBase> surfaces(100);
    // An invented address that gives each entry a distinct value. It is only stored and compared,
    // so it must never be dereferenced.
    RenderTexture* const marker = reinterpret_cast<RenderTexture*>(0x1000);
    for (size_t i = 0; i < surfaces.size(); ++i)
        RenderTextureMap::Update(&surfaces[i], marker + i);
    for (size_t i = 0; i < surfaces.size(); i += 2)
        RenderTextureMap::Remove(&surfaces[i]);
    for (size_t i = 0; i < surfaces.size(); ++i)
        EXPECT_EQ(i % 2 == 0 ? nullptr : marker + i, RenderTextureMap::Query(&surfaces[i]));
    for (size_t i = 0; i < surfaces.size(); i += 2)
        RenderTextureMap::Update(&surfaces[i], marker + i);
    for (size_t i = 0; i < surfaces.size(); ++i)
        EXPECT_EQ(marker + i, RenderTextureMap::Query(&surfaces[i]));
    RenderTextureMap::Update(&surfaces[3], marker);
    EXPECT_EQ(marker, RenderTextureMap::Query(&surfaces[3])) << "overwritten";
    // A null surface is not accepted as a key: the update is ignored, and the query finds nothing.
    RenderTextureMap::Update(nullptr, marker);
    EXPECT_EQ(nullptr, RenderTextureMap::Query(nullptr));
    RenderTextureMap::Cleanup();
    // A query after Cleanup() has to answer null and not touch storage that has been released.
    EXPECT_EQ(nullptr, RenderTextureMap::Query(&surfaces[1]));
}

// The device layer reaches render textures only through these function pointers, so a missing one
// would mean the step silently does not happen or crashes on the call.
TEST_F(RenderTextureTest, DeviceHooksActivateTheBackBufferAndReleaseRenderTextures)
{
    // The render textures install the device's texture hooks before main.
    const GfxDeviceTextureHooks& hooks = GetGfxDeviceTextureHooks();
    ASSERT_NE(nullptr, hooks.deviceCreated);
    ASSERT_NE(nullptr, hooks.deviceDestroyed);
    ASSERT_NE(nullptr, hooks.releaseRenderTextures);
    ASSERT_NE(nullptr, hooks.reloadTextures);

    RenderTexture* texture = NewRenderTexture(16, 16);
    // A texture is made active first, so that the reset to the back buffer is a visible change.
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, kNoFace, 0));
    ASSERT_EQ(texture, RenderTexture::GetActive(0));
    const int before = rtDevice.CountCalls("SetRenderTargets");
    hooks.deviceCreated();
    EXPECT_EQ(before + 1, rtDevice.CountCalls("SetRenderTargets")) << "the back buffer is made the active target";
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));

    // Losing the active role does not release the surfaces. Calling Create() on a texture that
    // already has them is harmless and returns true.
    ASSERT_TRUE(texture->Create());
    ASSERT_TRUE(texture->IsCreated());
    CommonReloadResources(1);
    EXPECT_FALSE(texture->IsCreated()) << "flag 1 releases every render texture";
}
