/*
 * Draws into small cubemaps and compares texels read back, face quads, shader binds and "_Level"
 * values with worked-out numbers. The fixture installs a recording device and makes the reflection
 * probe manager anew for every test. A test registers the cube shaders it needs, runs
 * CubemapGPUConvolution, CubemapGPUBlend, a ProbeRenderer or the manager's Update, and then looks
 * at the recorder, the capture camera or single texels. The recorder's counters run on until a
 * test resets them, so a test that measures one call among several has to clear them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeRendering.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Lighting/Tests/CubeShaders.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"

// Reflection probe captures, convolution and blends on the GL core device over
// Mesa's software rasteriser, with the cube shaders of CubeShaders.h. The
// device records the "_Level" of every face drawn and counts the face quads.

namespace
{
// Recorded when a draw's properties have no "_Level". It has to lie outside the real levels, the
// lowest of which expected here is -0.9367.
const int kLevelName = -2;

/// The GL core device, recording the "_Level" handed with every face quad and counting quads.
class FaceRecordingDevice : public GfxDeviceGLES
{
public:
    // Notes the level and then hands the properties on, so recording does not change what is
    // drawn. A negative offset means that the sheet has no such float.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override
    {
        const int offset =
            properties.FindPropertyOffset(Lumora::FastPropertyName("_Level").index, ShaderPropertySheet::kFloat);
        levels.push_back(offset >= 0 ? *properties.GetFloatAt(offset) : (float)kLevelName);
        GfxDeviceGLES::SetShaderPropertiesCopied(properties);
    }
    void ImmediateEnd() override
    {
        ++quads;
        GfxDeviceGLES::ImmediateEnd();
    }
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                              const uint8_t* const* paramsBuffer) override
    {
        ++programBinds;
        GfxDeviceGLES::SetShadersThreadable(programs, params, paramsBuffer);
    }
    std::vector<float> levels;
    int quads = 0;
    int programBinds = 0;
};

/// Unlit: _Color. Reflective: the object's first reflection cubemap along +Z.
const char* const kUnlitGLSL =
    "#version 410\n#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";
// Every fragment samples the same direction at level 0, so the whole object shows one colour,
// whatever its angle or distance.
const char* const kReflectiveGLSL =
    "#version 410\n#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform samplerCube orvel_SpecCube0;\nout vec4 color;\n"
    "void main() { color = vec4(textureLod(orvel_SpecCube0, vec3(0.0, 0.0, 1.0), 0.0).rgb, 1.0); }\n#endif\n";

class ReflectionProbeLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        // The skip returns before a device exists; TearDown then sees the null pointer and leaves
        // out its own cleanup.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        // CameraTest's SetUp is called directly and the rest is done here, because the device has
        // to be a FaceRecordingDevice.
        CameraTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        gGraphicsCaps = GraphicsCaps();
        m_Recorder = new FaceRecordingDevice();
        // m_Device owns the recorder. m_Recorder is the same object under its own type and is
        // valid only as long as m_Device holds it.
        m_Device.reset(m_Recorder);
        ASSERT_TRUE(m_Device->Init(kGfxLevelCore45));
        SetRealGfxDevice(m_Device.get());
        SetGfxDevice(m_Device.get());
        RenderTextureMap::Initialize();
        builtintex::GenerateBuiltinTextures();
        // Materials and filter globals can stay cached from one test to the next; they are dropped
        // so that nothing made on an earlier device is used on this one.
        ResetReflectionProbeMaterials();
        CleanupImageFilterGlobals(nullptr);
        // A manager of this test's own: pooled renderers and the capture camera belong to one device.
        ReflectionProbes::CleanupClass();
        ReflectionProbes::InitializeClass();
        GetQualitySettings().SetRealtimeReflectionProbes(true);
        GetScriptMapper().AddShader(*MakeShaderFromBlob(
            DeferredShaders::BlitCopyText(), ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms())));
        m_Unlit = MakeShaderFromBlob(FixtureShaders::UnlitShaderText("Test/Unlit"),
                                     ShaderTests::MakeShaderBlob({ DeferredShaders::Program(kUnlitGLSL) }));
        m_Cube = NewObject<Mesh>(43);
        FixtureShaders::FillCube(*m_Cube);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The probes leave the manager while it still exists, before CleanupClass below takes
            // it away.
            for (ReflectionProbe* probe : m_Registered)
                GetReflectionProbes()->RemoveProbe(probe);
            SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
            ResetReflectionProbeMaterials();
            CleanupImageFilterGlobals(nullptr);
            // The manager is made anew for the next test; its capture camera is a
            // hidden game object of its own, which would outlive it.
            if (Camera* capture = GetReflectionProbes()->GetCamera())
                DestroyObjectHighLevel(&capture->GetGameObject(), true);
            ReflectionProbes::CleanupClass();
            ReflectionProbes::InitializeClass();
        }
        LlvmpipeRenderTest::TearDown();
    }

    // The two flags let a test register one group without the other and see what happens when a
    // shader cannot be found.
    void AddCubeShaders(bool copyAndBlur = true, bool blend = true)
    {
        if (copyAndBlur)
        {
            GetScriptMapper().AddShader(*MakeShaderFromBlob(CubeShaders::CopyText(), CubeShaders::CopyBlob()));
            GetScriptMapper().AddShader(*MakeShaderFromBlob(CubeShaders::BlurText(), CubeShaders::BlurBlob()));
        }
        if (blend)
            GetScriptMapper().AddShader(*MakeShaderFromBlob(CubeShaders::BlendText(), CubeShaders::BlendBlob()));
    }

    RenderTexture* NewCube(int size, bool mips, TextureDimension dimension = kTexDimCube)
    {
        RenderTexture* texture = NewObject<RenderTexture>(84);
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(dimension);
        texture->SetDepthFormat(kDepthFormatNone);
        texture->SetMipMap(mips);
        // No level is generated by itself, so each one holds only what was cleared or drawn into
        // it.
        texture->SetGenerateMips(false);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    /// Clears every face of a level to colour.
    void Fill(RenderTexture* texture, int mip, const ColorRGBAf& colour)
    {
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(texture, mip, (CubemapFace)face, 0);
            m_Device->Clear(1, colour, 1.0f, 0);
        }
        // Binding null makes the back buffer active again, so later draws do not land in this
        // texture.
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    }
    /// The RGB bytes of texel (x, y) of a face's level.
    std::vector<int> Texel(RenderTexture* texture, int mip, int face, int x, int y)
    {
        RenderTexture::SetActive(texture, mip, (CubemapFace)face, 0);
        // Starts at zero, so a failed readback yields black rather than stray bytes.
        uint8_t pixel[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        EXPECT_TRUE(m_Device->ReadbackImage(image, x, y, 1, 1, 0, 0));
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        return { pixel[0], pixel[1], pixel[2] };
    }
    // Each channel may be off by the tolerance on its own. The default of 1 allows for rounding to
    // bytes.
    static bool Near(const std::vector<int>& expected, const std::vector<int>& actual, int tolerance = 1)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            if (std::abs(expected[c] - actual[c]) > tolerance)
                return false;
        }
        return true;
    }
    static std::string Show(const std::vector<int>& v)
    {
        return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
    }

    ReflectionProbe& NewProbe(const Vector3f& position, ReflectionProbe::Type type = ReflectionProbe::kTypeCube)
    {
        Orvel::GameObject& go = NewGameObject("Probe", false);
        go.GetComponentTransform().SetPosition(position);
        ReflectionProbe& probe = *static_cast<ReflectionProbe*>(
            AddComponentUnchecked(go, ClassTraits_ReflectionProbe::kClassID, nullptr, nullptr));
        probe.SetType(type);
        // 16 texels put (8, 8) at the middle of a face, and without HDR the capture can be
        // compared with byte values.
        probe.SetResolution(16);
        probe.SetHDR(false);
        return probe;
    }
    void Register(ReflectionProbe& probe)
    {
        m_Registered.push_back(&probe);
        GetReflectionProbes()->AddProbe(&probe);
    }
    MeshRenderer& AddColouredCube(const ColorRGBAf& colour, const Vector3f& position)
    {
        return AddMeshObject(m_Cube, MakeColorMaterial(m_Unlit, colour), position);
    }
    RenderSettings& NewRenderSettings(int bounces)
    {
        RenderSettings* settings = NewObject<RenderSettings>(ClassTraits_RenderSettings::kClassID);
        settings->Reset();
        settings->SetReflectionBounces(bounces);
        // Replaces whatever settings the context holds, so a test may call this again with another
        // bounce count. TearDown sets the pointer to null.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        return *settings;
    }

    FaceRecordingDevice* m_Recorder = nullptr;
    Shader* m_Unlit = nullptr;
    Mesh* m_Cube = nullptr;
    std::vector<ReflectionProbe*> m_Registered;
};

/// The levels recorded for the last n faces, one per group of six.
std::vector<float> LastGroups(const std::vector<float>& levels, size_t groups)
{
    std::vector<float> result;
    // levels must hold at least groups * 6 entries, or the unsigned subtraction wraps; the caller
    // asserts this first. With 96 entries and 6 groups, begin is 60 and entries 60, 66 and so on
    // up to 90 are returned, the first of each six faces.
    const size_t begin = levels.size() - groups * 6;
    for (size_t g = 0; g < groups; ++g)
        result.push_back(levels[begin + g * 6]);
    return result;
}
} // namespace

TEST_F(ReflectionProbeLlvmpipeTest, TheFinishingCopiesSampleTheBlurredChainAtTheRemappedLevels)
{
    AddCubeShaders();
    struct Case
    {
        int size;
        // One entry for each level from 1 to the last, so the length is the number of levels below
        // the top one: 6 for size 64, 5 for 32 and 4 for 16.
        std::vector<float> levels;
    };
    // Halving the size lowers a level by 1, as 1.0633, 0.0633 and -0.9367 show, except for the
    // last one, which is 7 for every size.
    const Case cases[] = {
        { 64, { 1.0633f, 2.9842f, 4.0718f, 4.8513f, 5.4144f, 7.0f } },
        { 32, { 0.0633f, 1.9842f, 3.0718f, 3.8513f, 7.0f } },
        { 16, { -0.9367f, 0.9842f, 2.0718f, 7.0f } },
    };
    for (const Case& c : cases)
    {
        RenderTexture* src = NewCube(c.size, true);
        RenderTexture* dst = NewCube(c.size, true);
        m_Recorder->levels.clear();
        m_Recorder->quads = 0;
        // Mask 63 selects all six faces, the range runs from level 0 to the end, and the last
        // argument asks for the finish.
        CubemapGPUConvolution(src, dst, false, 63, 0, 0xFFFFFFFFu, true);
        const size_t mips = c.levels.size();
        // The blur ladder, the copies of the even levels into dst, and the remap: six faces each.
        const size_t evenLevels = (mips + 2) / 2;
        // Size 64 has 6 blurred levels, 4 even ones (0, 2, 4, 6) and 6 remapped ones: 16 * 6 = 96
        // quads. Size 32 comes to 78 and size 16 to 66.
        EXPECT_EQ((int)(6 * (mips + evenLevels + mips)), m_Recorder->quads) << c.size;
        ASSERT_GE(m_Recorder->levels.size(), mips * 6);
        const std::vector<float> remap = LastGroups(m_Recorder->levels, mips);
        for (size_t k = 0; k < mips; ++k)
            EXPECT_NEAR(c.levels[k], remap[k], 2e-4f) << c.size << " level " << k + 1;
        EXPECT_EQ(2, src->GetSettings().m_FilterMode) << "face 5 was finished";
        EXPECT_EQ(2, dst->GetSettings().m_FilterMode);
        EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the back buffer is active again";
    }
}

TEST_F(ReflectionProbeLlvmpipeTest, ConvolvingAUniformCubeFillsEveryLevelWithItsColour)
{
    AddCubeShaders();
    RenderTexture* src = NewCube(16, true);
    RenderTexture* dst = NewCube(16, true);
    for (int mip = 0; mip < 5; ++mip)
    {
        // Only level 0 of src has the colour. Its lower levels and all of dst are black, so colour
        // found there later must have come through the convolution.
        Fill(src, mip, mip == 0 ? ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f) : ColorRGBAf(0, 0, 0, 1));
        Fill(dst, mip, ColorRGBAf(0, 0, 0, 1));
    }
    ProbeRenderer renderer(src, dst);
    // The realtime refresh's two steps: mip 1, then the rest with the finish.
    renderer.Convolve(true, 63, 1, 1, false);
    // The order of the two calls matters: this one starts at level 2 and builds on level 1 as the
    // first call left it.
    renderer.Convolve(true, 63, 2, 0xFFFFFFFFu, true);
    // 0.8, 0.4 and 0.2 times 255.
    const std::vector<int> expected = { 204, 102, 51 };
    for (int mip = 0; mip < 5; ++mip)
    {
        for (int face = 0; face < 6; ++face)
        {
            // Texel (0, 0) exists at every level, even at level 4, which is 1 x 1. The tolerance
            // is 2 because rounding can add up over several passes.
            const std::vector<int> texel = Texel(src, mip, face, 0, 0);
            EXPECT_TRUE(Near(expected, texel, 2)) << "mip " << mip << " face " << face << ": " << Show(texel);
        }
    }
}

TEST_F(ReflectionProbeLlvmpipeTest, APassIsAppliedOnlyWhenTheMaterialChangesBetweenFaces)
{
    AddCubeShaders();
    RenderTexture* src = NewCube(16, true);
    RenderTexture* dst = NewCube(16, true);
    m_Recorder->programBinds = 0;
    m_Recorder->quads = 0;
    CubemapGPUConvolution(src, dst, false, 63, 0, 0xFFFFFFFFu, true);
    EXPECT_EQ(66, m_Recorder->quads);
    // Faces drawn in a row with the same material share a bind, so 66 quads need only two.
    EXPECT_EQ(2, m_Recorder->programBinds) << "the blur ladder, then every copy";

    m_Recorder->programBinds = 0;
    ASSERT_TRUE(CubemapGPUBlend(src, src, 0.5f, dst));
    EXPECT_EQ(1, m_Recorder->programBinds) << "one blend pass for all 30 faces";
}

TEST_F(ReflectionProbeLlvmpipeTest, OnlyTheCallThatFinishesFaceFiveSwitchesToTrilinear)
{
    AddCubeShaders();
    RenderTexture* src = NewCube(16, true);
    RenderTexture* dst = NewCube(16, true);
    // Mask 1 is face 0 alone, so the filter mode stays at 0 until the next call, whose mask 1 << 5
    // is face 5.
    CubemapGPUConvolution(src, dst, false, 1, 0, 0xFFFFFFFFu, true);
    EXPECT_EQ(0, src->GetSettings().m_FilterMode);
    CubemapGPUConvolution(src, dst, false, 1 << 5, 0, 0xFFFFFFFFu, true);
    EXPECT_EQ(2, src->GetSettings().m_FilterMode);

    // Without the finish the last odd level copied back switches it too.
    RenderTexture* odd = NewCube(2, true);
    RenderTexture* oddScratch = NewCube(2, true);
    // A size of 2 has levels 0 and 1 only. Level 1 is the one asked for and is odd, so copying it
    // back makes the switch although the finish argument is false.
    CubemapGPUConvolution(odd, oddScratch, true, 63, 1, 1, false);
    EXPECT_EQ(2, odd->GetSettings().m_FilterMode);
}

TEST_F(ReflectionProbeLlvmpipeTest, AOneTexelSourceDrawsNothingAndMissingShadersAreLookedUpAgain)
{
    RenderTexture* src = NewCube(16, true);
    RenderTexture* dst = NewCube(16, true);
    // Nothing is drawn without the shaders, and the failed lookup must not be remembered: the same
    // call draws further down, once they are registered.
    CubemapGPUConvolution(src, dst, false, 63, 0, 0xFFFFFFFFu, true);
    EXPECT_EQ(0, m_Recorder->quads) << "no shaders yet";
    EXPECT_FALSE(CubemapGPUBlend(src, src, 1.0f, dst));

    AddCubeShaders(true, false);
    // One texel has no level below 0, so there is nothing to convolve.
    RenderTexture* tiny = NewCube(1, true);
    RenderTexture* tinyScratch = NewCube(1, true);
    // Something other than the back buffer has to be active first, or the null check after the
    // call would prove nothing.
    RenderTexture::SetActive(src, 0, (CubemapFace)0, 0);
    CubemapGPUConvolution(tiny, tinyScratch, false, 63, 0, 0xFFFFFFFFu, true);
    EXPECT_EQ(0, m_Recorder->quads);
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "only the back buffer is bound again";
    CubemapGPUConvolution(nullptr, dst, false, 63, 0, 0xFFFFFFFFu, true);
    EXPECT_EQ(0, m_Recorder->quads);

    CubemapGPUConvolution(src, dst, false, 63, 0, 0xFFFFFFFFu, true);
    EXPECT_LT(0, m_Recorder->quads) << "the copy and blur shaders are found now";
    EXPECT_FALSE(CubemapGPUBlend(src, src, 1.0f, dst)) << "the blend shader is still missing";
    AddCubeShaders(false, true);
    EXPECT_TRUE(CubemapGPUBlend(src, src, 1.0f, dst));
    EXPECT_FALSE(CubemapGPUBlend(src, src, 1.0f, nullptr));
}

TEST_F(ReflectionProbeLlvmpipeTest, BlendsMixTheTwoCubesOnEveryFaceOfEveryLevel)
{
    AddCubeShaders();
    // The cubes are made without mips, yet the blend counts levels by width: 8, 4, 2 and 1, hence
    // the 24 quads below.
    RenderTexture* red = NewCube(8, false);
    RenderTexture* blue = NewCube(8, false);
    RenderTexture* target = NewCube(8, false);
    Fill(red, 0, ColorRGBAf(1, 0, 0, 1));
    Fill(blue, 0, ColorRGBAf(0, 0, 1, 1));
    struct Case
    {
        float t;
        std::vector<int> expected;
    };
    // At t = 0.25 red is 0.75 * 255 = 191.25 and blue is 63.75, read back as 191 and 64. A t
    // outside 0 to 1 is clamped, so -0.5 gives the first cube and 2 the second.
    const Case cases[] = { { 0.25f, { 191, 0, 64 } }, { -0.5f, { 255, 0, 0 } }, { 2.0f, { 0, 0, 255 } } };
    for (const Case& c : cases)
    {
        m_Recorder->quads = 0;
        ASSERT_TRUE(CubemapGPUBlend(red, blue, c.t, target));
        EXPECT_EQ(24, m_Recorder->quads) << "four levels counted from the width, six faces each";
        for (int face = 0; face < 6; ++face)
        {
            const std::vector<int> texel = Texel(target, 0, face, 3, 4);
            EXPECT_TRUE(Near(c.expected, texel)) << "t " << c.t << " face " << face << ": " << Show(texel);
        }
    }
}

TEST_F(ReflectionProbeLlvmpipeTest, ACubeCaptureUsesTheProbeSettingsAndSeesTheScene)
{
    AddCubeShaders();
    ReflectionProbe& probe = NewProbe(Vector3f(0, 1, 0));
    // Far enough from zero that a camera moved by the offset would fail the position check below.
    probe.SetBoxOffset(Vector3f(5, 5, 5));
    probe.SetClearFlags(2);
    // Out-of-range values must reach the camera clamped: 1.7 as 1 and -1 as 0. Alpha 0.9 arrives
    // as 1, and 0.2 is 51 / 255.
    probe.SetBackgroundColor(ColorRGBAf(0.2f, 1.7f, -1.0f, 0.9f));
    probe.SetNearClip(0.5f);
    probe.SetFarClip(50.0f);
    // The cube stands at the probe's height, 3 along +X, so it covers the middle of face 0. Face 1
    // looks along -X and shows only the background.
    AddColouredCube(ColorRGBAf(1, 0, 0, 1), Vector3f(3, 1, 0));
    RenderTexture* capture = NewCube(16, true);
    RenderTexture* scratch = NewCube(16, true);
    ProbeRenderer renderer(capture, scratch);
    // The flag is static and shared with other rendering, so a capture must leave it as it found
    // it.
    const int disableSun = Skybox::m_DisableSun;
    renderer.Render(&probe, 63, false);
    EXPECT_EQ(disableSun, Skybox::m_DisableSun);

    Camera* camera = GetReflectionProbes()->GetCamera();
    ASSERT_NE(nullptr, camera);
    const ColorRGBAf background = camera->GetBackgroundColor();
    EXPECT_FLOAT_EQ(51.0f / 255.0f, background.r);
    EXPECT_FLOAT_EQ(1.0f, background.g);
    EXPECT_FLOAT_EQ(0.0f, background.b);
    EXPECT_FLOAT_EQ(1.0f, background.a);
    EXPECT_FLOAT_EQ(0.5f, camera->GetNear());
    EXPECT_FLOAT_EQ(50.0f, camera->GetFar());
    EXPECT_FALSE(camera->GetOrthographic());
    const Vector3f position = camera->GetGameObject().GetComponentTransform().GetPosition();
    EXPECT_EQ(Vector3f(0, 1, 0), position) << "the box offset does not move the camera";

    EXPECT_TRUE(Near({ 255, 0, 0 }, Texel(capture, 0, 0, 8, 8))) << Show(Texel(capture, 0, 0, 8, 8));
    EXPECT_TRUE(Near({ 51, 255, 0 }, Texel(capture, 0, 1, 8, 8))) << Show(Texel(capture, 0, 1, 8, 8));
}

TEST_F(ReflectionProbeLlvmpipeTest, TheSkyboxOnlyCaptureDrawsNoRenderer)
{
    AddCubeShaders();
    const Vector3f around[] = { Vector3f(3, 0, 0), Vector3f(-3, 0, 0), Vector3f(0, 3, 0),
                                Vector3f(0, -3, 0), Vector3f(0, 0, 3),  Vector3f(0, 0, -3) };
    // One red cube in each axis direction, so every face would show red if renderers were drawn.
    for (const Vector3f& p : around)
        AddColouredCube(ColorRGBAf(1, 0, 0, 1), p);
    RenderTexture* capture = NewCube(16, false);
    ProbeRenderer renderer(capture, nullptr);
    Camera* camera = GetReflectionProbes()->GetCamera();
    ASSERT_NE(nullptr, camera);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    const int disableSun = Skybox::m_DisableSun;
    // A null probe asks for the sky alone. The background set above has no red, so a red value of
    // 255 would point to one of the cubes.
    renderer.Render(nullptr, 63, false);
    EXPECT_EQ(disableSun, Skybox::m_DisableSun);
    EXPECT_EQ(1, camera->GetClearFlags());
    for (int face = 0; face < 6; ++face)
        EXPECT_NE(255, Texel(capture, 0, face, 8, 8)[0]) << "face " << face << " shows a renderer";
}

TEST_F(ReflectionProbeLlvmpipeTest, AQuadCaptureLooksAcrossTheProbePlaneOrthographically)
{
    AddCubeShaders();
    ReflectionProbe& probe = NewProbe(Vector3f(1, 2, 3), ReflectionProbe::kTypeQuad);
    probe.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(3.0f, 0.5f, 1.0f));
    probe.SetNearClip(0.2f);
    RenderTexture* capture = NewCube(16, false, kTexDim2D);
    ProbeRenderer renderer(capture, nullptr);
    renderer.Render(&probe, 63, false);
    Camera* camera = GetReflectionProbes()->GetCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(camera->GetOrthographic());
    // The quad's height 0.5 becomes the orthographic size, and width over height, 3 / 0.5 = 6, the
    // aspect.
    EXPECT_FLOAT_EQ(0.5f, camera->GetOrthographicSize());
    EXPECT_FLOAT_EQ(6.0f, camera->GetAspect());
    const Vector3f position = camera->GetGameObject().GetComponentTransform().GetPosition();
    EXPECT_NEAR(1.0f, position.x, 1e-5f);
    EXPECT_NEAR(2.0f, position.y, 1e-5f);
    // The camera stands off the probe's plane by the near clip distance: 3 + 0.2.
    EXPECT_NEAR(3.2f, position.z, 1e-5f);
    EXPECT_EQ(capture->GetInstanceID(), camera->GetTargetTextureID());
}

TEST_F(ReflectionProbeLlvmpipeTest, TheCaptureCameraIsHiddenDisabledAndMadeOnce)
{
    Camera* camera = GetReflectionProbes()->GetCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(camera, GetReflectionProbes()->GetCamera());
    EXPECT_EQ(std::string("Reflection Probes Camera"), camera->GetGameObject().GetName());
    EXPECT_EQ(61, (int)camera->GetGameObject().GetHideFlags());
    EXPECT_TRUE(camera->GetGameObject().IsActive());
    EXPECT_FALSE(camera->GetEnabled());
}

namespace
{
/// A probe scheduled from the first capture camera render (as a script's OnPreRender would).
ReflectionProbe* s_ScheduleDuringCapture = nullptr;
int s_ScheduledID = 0;
void ScheduleDuringCapture(Camera* camera)
{
    // The callback is called for other cameras too; only the capture camera counts, and clearing
    // the pointer below makes it act once.
    if (s_ScheduleDuringCapture == nullptr || camera != GetReflectionProbes()->GetCamera())
        return;
    s_ScheduledID = s_ScheduleDuringCapture->ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), false);
    s_ScheduleDuringCapture = nullptr;
}
} // namespace

TEST_F(ReflectionProbeLlvmpipeTest, AJobScheduledDuringACaptureRunsInTheSamePass)
{
    AddCubeShaders();
    NewRenderSettings(1);
    ReflectionProbe& first = NewProbe(Vector3f(0, 0, 0));
    ReflectionProbe& second = NewProbe(Vector3f(20, 0, 0));
    for (ReflectionProbe* probe : { &first, &second })
    {
        probe->SetMode(ReflectionProbe::kModeRealtime);
        // Both probes refresh by script only, so the jobs in this test are those made through
        // ScheduleRender.
        probe->SetRefreshMode(ReflectionProbe::kRefreshByScript);
        Register(*probe);
    }
    const int id = first.ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), false);
    s_ScheduleDuringCapture = &second;
    GlobalCallbacks::Get().beforeCameraRender.Register(&ScheduleDuringCapture);
    // A single Update has to finish both jobs: the first capture triggers the callback, which
    // schedules the second probe while the first is still being rendered.
    GetReflectionProbes()->Update();
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&ScheduleDuringCapture);
    EXPECT_EQ(nullptr, s_ScheduleDuringCapture) << "the capture ran the callback";
    EXPECT_TRUE(first.IsFinishedRendering(id));
    EXPECT_TRUE(second.IsFinishedRendering(s_ScheduledID));
    EXPECT_FALSE(second.IsPendingRender());
    EXPECT_EQ(0u, GetReflectionProbes()->GetPendingJobCount());
    EXPECT_NE(nullptr, second.GetOwnTexture());
}

TEST_F(ReflectionProbeLlvmpipeTest, OneBounceDoesNotSeeOtherProbesAndTwoDo)
{
    AddCubeShaders();
    // A white custom probe around a reflective cube in front of the realtime probe.
    Cubemap* white = NewObject<Cubemap>(89);
    ASSERT_TRUE(white->InitTexture(4, 4, kTexFormatARGB32, 0, 6));
    std::vector<ColorRGBAf> fill(16, ColorRGBAf(1, 1, 1, 1));
    for (int face = 0; face < 6; ++face)
        white->SetPixels(0, 0, 4, 4, 16, fill.data(), 0, face);
    white->UpdateImageData();
    ReflectionProbe& bright = NewProbe(Vector3f(0, 0, 4));
    bright.SetMode(ReflectionProbe::kModeCustom);
    bright.SetCustomBakedTexture(PPtr<Texture>(white));
    // The box spans z from 2 to 6, around the mirror at z = 4. The capturing probe's own box of
    // size 1 ends at z = 0.5, short of the mirror's centre.
    bright.SetBoxSize(Vector3f(4, 4, 4));
    bright.SetImportance(2);
    Register(bright);
    Shader* reflective = MakeShaderFromBlob(FixtureShaders::UnlitShaderText("Test/Reflective"),
                                            ShaderTests::MakeShaderBlob({ DeferredShaders::Program(kReflectiveGLSL) }));
    MeshRenderer& mirror = AddMeshObject(m_Cube, MakeColorMaterial(reflective, ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 4));
    mirror.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(2, 2, 2));
    mirror.m_ReflectionProbeUsage = kUsageBlendProbes;

    ReflectionProbe& capture = NewProbe(Vector3f(0, 0, 0));
    capture.SetMode(ReflectionProbe::kModeRealtime);
    capture.SetRefreshMode(ReflectionProbe::kRefreshByScript);
    capture.SetClearFlags(2);
    capture.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    capture.SetBoxSize(Vector3f(1, 1, 1));
    Register(capture);

    // The settings are replaced and the probe is scheduled again for each count, since the texture
    // left by the first round shows one bounce only.
    for (int bounces : { 1, 2 })
    {
        NewRenderSettings(bounces);
        capture.ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), true);
        GetReflectionProbes()->Update();
        ASSERT_NE(nullptr, capture.GetOwnTexture());
        // Face 4 looks along +Z, where the mirror stands. The background is blue, so black and
        // white both mean that the mirror was hit, and they tell whether it saw the white probe.
        const std::vector<int> seen = Texel(capture.GetOwnTexture(), 0, 4, 8, 8);
        if (bounces == 1)
            EXPECT_TRUE(Near({ 0, 0, 0 }, seen, 2)) << "the mirror shows black: " << Show(seen);
        else
            EXPECT_TRUE(Near({ 255, 255, 255 }, seen, 2)) << Show(seen);
        EXPECT_FALSE(capture.IsPendingRender());
    }
}
