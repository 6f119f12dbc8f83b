/*
 * Each test draws into a 32 by 32 target and compares single pixels or material properties. SetUp
 * makes the target active and clears it to zero, so an untouched pixel reads as "0 0 0". The debug
 * shaders are not registered by SetUp: a test calls AddDebugShaders when it wants something drawn,
 * which lets another check the case without them. Textures, debug materials and shader names
 * outlive a single draw, so TearDown removes them before the base class finishes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GI/OverlayManager.h"
#include "Runtime/GI/RenderOverlay.h"
#include "Runtime/GI/Tests/GIDebugShaders.h"
#include "Runtime/GI/Tests/GILlvmpipeTest.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/Texture2D.h"

// The GI overlay's drawing on the GL core device over Mesa's software
// rasteriser, into a render target read back afterwards: the frame and the
// texture in the lower left, the debug materials' properties, and the device
// state left as it was on every path.

namespace
{
const int kTargetSize = 32;

// The player settings' colour space, as the texture material reads it.
ColorSpace gOverlaySettingsSpace = kGammaColorSpace;
// A plain function reading a global, because the colour space query is installed as a function
// pointer.
bool OverlaySettingsSpace(ColorSpace& space)
{
    space = gOverlaySettingsSpace;
    return true;
}

class GIOverlayLlvmpipeTest : public GILlvmpipeTest
{
protected:
    void SetUp() override
    {
        GILlvmpipeTest::SetUp();
        // The base class may come back without a device; nothing is created then, and TearDown
        // makes the same check.
        if (m_Device == nullptr)
            return;
        m_Target = GetRenderBufferManager().GetTempBuffer(kTargetSize, kTargetSize, (DepthBufferFormat)0, (RenderTextureFormat)0, 0,
                                                          kRTReadWriteDefault, 1);
        ASSERT_NE(nullptr, m_Target);
        // Made active before the clear, since the clear acts on the current target.
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The target is taken off the device before it goes back to the buffer manager, so the
            // device does not go on drawing into a released buffer.
            RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
            if (m_Target != nullptr)
                GetRenderBufferManager().ReleaseTempBuffer(m_Target);
            for (Texture2D* texture : m_Textures)
                DestroySingleObject(texture);
            // The debug materials are shared by all callers and would carry their properties, and
            // their existence, into the next test.
            for (int which = 0; which < kGIDebugMaterialCount; ++which)
                if (Orvel::Material* material = GetGIDebugMaterial((GIDebugMaterial)which))
                    DestroySingleObject(material);
            // An empty pointer under the same name takes the shader back out, so the test that
            // needs the shaders to be absent does not depend on the order of the tests.
            for (const char* name : { "Hidden/GIDebug/TextureUV", "Unlit/Color" })
                GetScriptMapper().AddBuiltinShader(name, PPtr<Shader>());
        }
        GILlvmpipeTest::TearDown();
    }

    /// The two debug shaders the texture overlay draws with, found by name.
    void AddDebugShaders()
    {
        AddShader("Hidden/GIDebug/TextureUV", GIDebugShaders::TextureUVText(), GIDebugShaders::kTextureUVGLSL);
        AddShader("Unlit/Color", GIDebugShaders::ColorText(), GIDebugShaders::kColorGLSL);
    }

    Texture2D* TwoTexelTexture(const ColorRGBA32& left, const ColorRGBA32& right)
    {
        Texture2D* texture = NewObject<Texture2D>(28);
        texture->InitTexture(2, 1, kTexFormatRGBA32, 0, 1);
        ColorRGBA32* texels = reinterpret_cast<ColorRGBA32*>(texture->GetRawImageData());
        texels[0] = left;
        texels[1] = right;
        // With this filter the two colours stay unmixed when a texel is stretched over several
        // pixels, which the exact comparisons need.
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        // Kept so that TearDown can destroy it; the tests do not free their textures.
        m_Textures.push_back(texture);
        return texture;
    }

    // Reads the whole target back on each call and picks one pixel: (5, 5) is entry 5 * 32 + 5 =
    // 165.
    ColorRGBA32 Pixel(int x, int y)
    {
        Image image(kTargetSize, kTargetSize, kTexFormatRGBA32);
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, kTargetSize, kTargetSize, 0, 0));
        const ColorRGBA32* pixels = reinterpret_cast<const ColorRGBA32*>(image.GetImageData());
        return pixels[y * kTargetSize + x];
    }

    RenderTexture* m_Target = nullptr;

private:
    void AddShader(const char* name, const std::string& text, const char* glsl)
    {
        GetScriptMapper().AddBuiltinShader(name, PPtr<Shader>(GLSLShader(text, glsl)));
    }

    std::vector<Texture2D*> m_Textures;
};

// Leaves alpha out, so the comparisons are on colour only. As text, a failed one prints readable
// numbers.
std::string Text(const ColorRGBA32& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// Exact, without a tolerance: a matrix that was saved and put back has to hold the same values.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m_Data[i] != b.m_Data[i])
            return false;
    return true;
}
} // namespace

TEST_F(GIOverlayLlvmpipeTest, AtScaleZeroTheTextureIsDrawnAtItsOwnSizeInAnOrangeFrame)
{
    AddDebugShaders();
    Texture2D* texture = TwoTexelTexture(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    const RectT<int> viewport(0, 0, kTargetSize, kTargetSize);
    m_Device->SetViewport(viewport);
    Matrix4x4f view;
    // An unusual view matrix, so a draw that resets the device to a default instead of restoring
    // it fails the check at the end.
    view.SetTranslate(Vector3f(1, 2, 3));
    m_Device->SetViewMatrix(view);

    // Scale 0 draws the 2 by 1 texture at its own size. One pixel of frame on each side makes that
    // 4 by 3 pixels.
    DoRenderUVOverlay(texture, kDynamicLightmap, nullptr, 1, 0.0f);

    // Frame (4, 4) to (8, 7), the texture's two texels at (5, 5) and (6, 5).
    EXPECT_EQ("242 184 68", Text(Pixel(4, 4)));
    EXPECT_EQ("242 184 68", Text(Pixel(7, 6)));
    EXPECT_EQ("255 0 0", Text(Pixel(5, 5)));
    EXPECT_EQ("0 0 255", Text(Pixel(6, 5)));
    EXPECT_EQ("0 0 0", Text(Pixel(8, 4))) << "nothing beyond the frame";
    EXPECT_EQ("0 0 0", Text(Pixel(3, 3)));
    EXPECT_EQ(viewport, m_Device->GetViewport());
    EXPECT_TRUE(SameMatrix(view, m_Device->GetViewMatrix()));
}

TEST_F(GIOverlayLlvmpipeTest, WithoutItsShadersTheOverlayDrawsNothingAndRestoresTheDevice)
{
    Texture2D* texture = TwoTexelTexture(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    // Neither at the origin nor the size of the target, so a viewport left changed cannot pass for
    // the old one.
    const RectT<int> viewport(2, 3, 20, 10);
    m_Device->SetViewport(viewport);
    Matrix4x4f projection;
    projection.SetOrtho(-5, 5, -5, 5, 0, 10);
    m_Device->SetProjectionMatrix(projection);
    const Matrix4x4f world = m_Device->GetWorldMatrix();

    // Makes sure the shaders really are absent; otherwise the draws below would test something
    // else.
    ASSERT_EQ(nullptr, GetGIDebugMaterial(kGIDebugColor));
    // Both ways into the drawing code are tried, as each has to put back the state it changed even
    // when it cannot draw.
    DoRenderUVOverlay(texture, kDynamicLightmap, nullptr, 3, 1.0f);
    DrawTextureWithUVOverlay(texture, nullptr, Rectf(0, 0, 16, 16), Rectf(0, 0, 32, 32), 3, false);
    EXPECT_EQ("0 0 0", Text(Pixel(5, 5)));
    EXPECT_EQ(viewport, m_Device->GetViewport());
    EXPECT_TRUE(SameMatrix(projection, m_Device->GetProjectionMatrix()));
    EXPECT_TRUE(SameMatrix(world, m_Device->GetWorldMatrix()));

    // A shader that turns up later is used from then on.
    AddDebugShaders();
    // A failed lookup must not be remembered: the same request that gave null above now has to
    // find a material.
    EXPECT_NE(nullptr, GetGIDebugMaterial(kGIDebugColor));
}

TEST_F(GIOverlayLlvmpipeTest, TheTextureMaterialDecodesByTextureKind)
{
    AddDebugShaders();
    Texture2D* texture = TwoTexelTexture(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(0, 0, 0, 255));
    // The query is shared by the whole process, so it is saved here and put back at the end; later
    // tests would otherwise read this file's setting.
    const ActiveColorSpaceQuery savedQuery = GetActiveColorSpaceQuery();
    SetActiveColorSpaceQuery(&OverlaySettingsSpace);
    gOverlaySettingsSpace = kGammaColorSpace;
    const struct
    {
        int type;
        float decode;
        float staticUVs;
        float linearise; // in gamma space
    } cases[] = { { 1, -1.0f, 0, 0 }, { 2, 97.0f, 0, 1 }, { 3, 5.0f, 0, 1 }, { 4, -1.0f, 0, 0 },
                  { 5, 5.0f, 1, 0 },  { 6, -1.0f, 1, 0 }, { 7, -1.0f, 0, 0 } };
    for (const auto& c : cases)
    {
        ASSERT_NE(nullptr, ApplyTextureUVShader(texture, c.type, Vector4f(1, 1, 0, 0))) << c.type;
        // The same material serves each call, so its properties have to be read before the next
        // type is applied.
        Orvel::Material& material = *GetGIDebugMaterial(kGIDebugTextureUV);
        EXPECT_EQ(c.decode, material.GetColor(Lumora::FastPropertyName("_Decode_HDR").index).r) << c.type;
        EXPECT_EQ(c.staticUVs, material.GetFloat(Lumora::FastPropertyName("_StaticUV1").index)) << c.type;
        EXPECT_EQ(c.linearise, material.GetFloat(Lumora::FastPropertyName("_ConvertToLinearSpace").index)) << c.type;
    }
    // Only the colour space changes: type 3 asked for the conversion in gamma space above and must
    // not ask for it here.
    gOverlaySettingsSpace = kLinearColorSpace;
    ApplyTextureUVShader(texture, 3, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(0.0f, GetGIDebugMaterial(kGIDebugTextureUV)->GetFloat(Lumora::FastPropertyName("_ConvertToLinearSpace").index))
        << "linear space needs no conversion";
    SetActiveColorSpaceQuery(savedQuery);
}

TEST_F(GIOverlayLlvmpipeTest, AStaticallyBatchedRendererDrawsItsStaticUVsUnplaced)
{
    Orvel::GameObject& go = CreateGameObject("GIOverlayRenderer", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
    // Four different numbers, so a swapped component cannot go unnoticed.
    const Vector4f placement(0.5f, 0.25f, 0.125f, 0.375f);
    renderer.SetLightmapST(placement, kStaticLightmap);
    EXPECT_EQ(placement, GetMeshRendererUVOverlayST(kStaticLightmap, renderer));
    // From here on the renderer counts as statically batched. Placing its UVs again would move
    // them twice: with scale 0.5 and offset 0.125, u = 1 becomes 0.625 once and 0.4375 the second
    // time. So scale 1 and offset 0 are expected.
    renderer.SetSubsetIndex(0, 0);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), GetMeshRendererUVOverlayST(kStaticLightmap, renderer)) << "its UVs already hold the placement";
    EXPECT_EQ(Vector4f(1, 1, 0, 0), GetMeshRendererUVOverlayST(kDynamicLightmap, renderer)) << "no scene mapping record";
    DestroyObjectHighLevel(&go, true);
}

// Only the part of the screen rectangle inside the visible one is drawn, with
// the part of the texture it covers.
TEST_F(GIOverlayLlvmpipeTest, ATextureHalfOutOfViewShowsItsVisibleHalf)
{
    AddDebugShaders();
    Texture2D* texture = TwoTexelTexture(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    const RectT<int> viewport(0, 0, kTargetSize, kTargetSize);
    m_Device->SetViewport(viewport);

    // The texture spans x 0 to 16 and the visible part starts at 8, so x 8 to 16 is drawn with the
    // right half of the texture. Pixel 9 tells cropping from squeezing: the whole texture pressed
    // into those 8 pixels would be red there.
    DrawTextureWithUVOverlay(texture, nullptr, Rectf(0, 0, 16, 8), Rectf(8, 0, 24, 8), 1, false);
    EXPECT_EQ("0 0 255", Text(Pixel(9, 4))) << "the texture's right half in the visible part";
    EXPECT_EQ("0 0 255", Text(Pixel(15, 4)));
    EXPECT_EQ("0 0 0", Text(Pixel(4, 4))) << "nothing left of the visible rectangle";
    EXPECT_EQ("0 0 0", Text(Pixel(17, 4))) << "nothing right of the screen rectangle";
    EXPECT_EQ(viewport, m_Device->GetViewport());

    // No overlap: nothing.
    m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // The texture ends at x = 8 and the visible part runs from 20 to 24. One pixel in each is
    // checked, so drawing in either would be caught.
    DrawTextureWithUVOverlay(texture, nullptr, Rectf(0, 0, 8, 8), Rectf(20, 0, 4, 8), 1, false);
    EXPECT_EQ("0 0 0", Text(Pixel(4, 4)));
    EXPECT_EQ("0 0 0", Text(Pixel(21, 4)));
}
