/*
 * Tests the probe bake in two halves. The first feeds hand-filled images straight to the face
 * processor and checks the projection, the pixel formats and the colour space handling without a
 * device. The second runs the whole bake on a fake device that counts frames, checking frame
 * ownership, the render state hooks and the failure paths. That half changes the global device,
 * capabilities and hooks, so the fixture or the test puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/AmbientProbeBaker.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/RenderRecords/RenderStateHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
/// A size × size float image (A, R, G, B per texel) of one colour.
void FillFloat(Image& image, float r, float g, float b)
{
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        // Rows are stepped by the image's own row size, which need not equal width times texel
        // size.
        float* row = reinterpret_cast<float*>(image.GetImageData() + (size_t)y * image.GetRowBytes());
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            row[x * 4 + 0] = 1.0f;
            row[x * 4 + 1] = r;
            row[x * 4 + 2] = g;
            row[x * 4 + 3] = b;
        }
    }
}

// The processor adds each face to the probe it is given, so a projection has to start from zero.
SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}

// Projects a single face into a fresh probe. One face does not cancel the directional coefficients
// as a full cube does, so the result suits comparing two images rather than checking absolute
// values. The face centre is the negated third basis axis.
SphericalHarmonicsL2 ProjectFace(const ImageReference& image, float intensity, int face = 4)
{
    SphericalHarmonicsL2 sh = Zero();
    const Vector3f* basis = kCubemapOrthoBases[face];
    const Vector3f centre(-basis[2].x, -basis[2].y, -basis[2].z);
    CalculateAmbientFaceProcessor(&sh, intensity)(image, face, basis[0], basis[1], centre);
    return sh;
}

// Holds gamma space as a member, so it is in force for the whole test body.
class GammaSpace : public ::testing::Test
{
protected:
    lightingtests::ScopedColorSpace m_Space{kGammaColorSpace};
};
} // namespace

TEST_F(GammaSpace, ConstantSkyProjectsOntoTheConstantBandOnly)
{
    const float colour[3] = {0.4f, 0.2f, 0.8f};
    for (float intensity : {1.0f, 0.0f})
    {
        SCOPED_TRACE(intensity);
        SphericalHarmonicsL2 sh = Zero();
        CalculateAmbientFaceProcessor processor(&sh, intensity);
        Image image(16, 16, kTexFormatARGBFloat);
        FillFloat(image, colour[0], colour[1], colour[2]);
        // All six faces are needed: only over the full sphere does a constant colour cancel out of
        // the coefficients above the first.
        for (int face = 0; face < 6; ++face)
        {
            const Vector3f* basis = kCubemapOrthoBases[face];
            processor(image, face, basis[0], basis[1], Vector3f(-basis[2].x, -basis[2].y, -basis[2].z));
        }
        for (int c = 0; c < 3; ++c)
        {
            const float* coefficients = sh.sh + c * SphericalHarmonicsL2::kCoeffCount;
            // Intensity scales the gamma value before the conversion to linear. At intensity 1 red
            // gives about 0.1329 from 0.4, and at 0 it gives 0. The tolerance leaves room for
            // summing over 16 by 16 texels instead of integrating.
            EXPECT_NEAR(GammaToLinearSpace(colour[c] * intensity), coefficients[0], 2e-3f) << "channel " << c;
            for (int k = 1; k < SphericalHarmonicsL2::kCoeffCount; ++k)
                EXPECT_NEAR(0.0f, coefficients[k], 2e-3f) << "channel " << c << " coefficient " << k;
        }
    }
}

TEST_F(GammaSpace, ByteAndFloatPathsAgreeAndOtherFormatsAddNothing)
{
    Image bytes(2, 2, kTexFormatARGB32);
    // Every byte is 255, alpha included, so each channel reads as 1.0 whatever the channel order
    // and matches the float image below.
    std::memset(bytes.GetImageData(), 255, (size_t)bytes.GetRowBytes() * 2);
    Image floats(2, 2, kTexFormatARGBFloat);
    FillFloat(floats, 1.0f, 1.0f, 1.0f);
    const SphericalHarmonicsL2 fromBytes = ProjectFace(bytes, 1.0f);
    const SphericalHarmonicsL2 fromFloats = ProjectFace(floats, 1.0f);
    // Guards the comparison that follows, since two empty probes would agree as well.
    EXPECT_NE(0.0f, fromBytes.sh[0]);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(fromFloats.sh[i], fromBytes.sh[i]) << i;

    // Above 1 the float path takes the 2.2 power.
    FillFloat(floats, 2.0f, 2.0f, 2.0f);
    const SphericalHarmonicsL2 bright = ProjectFace(floats, 1.0f);
    // 1.0 stays 1.0 in linear space, so fromFloats is the unit to scale: 2.0 must come out 2^2.2,
    // about 4.59 times, as bright.
    EXPECT_NEAR(std::pow(2.0f, 2.2f) * fromFloats.sh[0], bright.sh[0], 1e-4f);

    // Holds the same bytes as the first image, so only the format can account for the zero result.
    Image other(2, 2, kTexFormatRGBA32);
    std::memset(other.GetImageData(), 255, (size_t)other.GetRowBytes() * 2);
    const SphericalHarmonicsL2 none = ProjectFace(other, 1.0f);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(0.0f, none.sh[i]) << i;
}

// Linear texels are converted to gamma, scaled and converted back, so intensity 2 does not simply
// double them. Linear 0.25 is about 0.537 in gamma, 1.074 after scaling and about 1.17 back in
// linear, not 0.5. The second block starts from the gamma value and must reach the same probe.
TEST(AmbientProbeBakerTests, LinearSpaceFloatsGoThroughGammaForTheIntensity)
{
    Image floats(2, 2, kTexFormatARGBFloat);
    SphericalHarmonicsL2 linear, gamma;
    {
        lightingtests::ScopedColorSpace space(kLinearColorSpace);
        FillFloat(floats, 0.25f, 0.25f, 0.25f);
        linear = ProjectFace(floats, 2.0f);
    }
    {
        lightingtests::ScopedColorSpace space(kGammaColorSpace);
        FillFloat(floats, LinearToGammaSpace(0.25f), LinearToGammaSpace(0.25f), LinearToGammaSpace(0.25f));
        gamma = ProjectFace(floats, 2.0f);
    }
    EXPECT_NE(0.0f, linear.sh[0]);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(gamma.sh[i], linear.sh[i]) << i;
}

namespace
{
/// Counts frames and answers a validity the test sets.
class FrameCountingDevice : public ShaderTests::ShaderTestDevice
{
public:
    void BeginFrame() override
    {
        ++begun;
        // The flag has to follow the calls because the bake behaves differently when a frame is
        // already open.
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        ++ended;
        m_InsideFrame = false;
    }
    bool IsValidState() override { return valid; }
    // Keeps the last mode set, which lets the tests check that the bake leaves it off.
    void SetUserBackfaceMode(bool enable) override { backface = enable; }
    int begun = 0;
    int ended = 0;
    bool valid = true;
    bool backface = false;
};

// Runs the bake on the counting device with a plain one-shader material. The device is a member
// and the global pointer refers to it, so TearDown clears that pointer before the fixture is
// destroyed.
class AmbientProbeBakeTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        // Saved before the next line changes it. Tests may alter the capabilities further, and
        // TearDown restores this copy.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        factory.Install();
        device.MakeBackBuffers();
        SetRealGfxDevice(&device);
        m_Shader.reset(new ShaderTests::ShaderObject());
        (*m_Shader)->SetScript(OrvelStr(MaterialTests::PlainShaderText("Test/Sky").c_str()));
        material = Orvel::Material::CreateMaterial(m_Shader->get(), 0);
    }
    void TearDown() override
    {
        // The material goes before the shader it was created from.
        DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        m_Shader.reset();
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        GameObjectTest::TearDown();
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    static void ExpectZero(const SphericalHarmonicsL2& sh)
    {
        for (int i = 0; i < 27; ++i)
            EXPECT_EQ(0.0f, sh.sh[i]) << i;
    }
    // A probe with no zero in it, so that zeros found after a bake must have been written by the
    // bake.
    static SphericalHarmonicsL2 Ones()
    {
        SphericalHarmonicsL2 sh;
        for (float& value : sh.sh)
            value = 1.0f;
        return sh;
    }

    FrameCountingDevice device;
    ShaderTests::ProgramFactory factory;
    Orvel::Material* material = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    std::unique_ptr<ShaderTests::ShaderObject> m_Shader;
};
} // namespace

TEST_F(AmbientProbeBakeTest, BeginsAndEndsOnlyAFrameOfItsOwn)
{
    SphericalHarmonicsL2 sh = Ones();
    EXPECT_TRUE(AmbientProbeBaker::BakeAmbientProbe(material, sh, 1.0f));
    EXPECT_EQ(1, device.begun);
    EXPECT_EQ(1, device.ended);
    EXPECT_FALSE(device.backface);
    // One readback for each cube face.
    EXPECT_EQ(6, device.CountCalls("ReadbackImage"));
    EXPECT_TRUE(GetRenderBufferManager().GetTakenTextures().empty()) << "the face target went back";

    // The test opens this frame itself, which takes begun from 1 to 2. The bake must add nothing
    // to either count and leave the frame open.
    device.BeginFrame();
    EXPECT_TRUE(AmbientProbeBaker::BakeAmbientProbe(material, sh, 1.0f));
    EXPECT_EQ(2, device.begun) << "inside a frame: none begun";
    EXPECT_EQ(1, device.ended) << "and none ended";
    EXPECT_TRUE(device.IsInsideFrame());
}

namespace
{
// Kept at file scope because the hooks are plain function pointers and cannot carry a test's
// state.
std::vector<std::string> s_RenderStateCalls;
void RecordStore(CameraRenderOldState& state, ShaderPassContext&)
{
    // An arbitrary marker. RecordRestore looks for it to tell whether it was handed the same state
    // that was stored.
    state.viewport = RectT<int>(1, 2, 3, 4);
    s_RenderStateCalls.push_back("store");
}
void RecordRestore(CameraRenderOldState& state, ShaderPassContext&)
{
    s_RenderStateCalls.push_back(state.viewport == RectT<int>(1, 2, 3, 4) ? "restore stored" : "restore other");
}
}

TEST_F(AmbientProbeBakeTest, TheBakeSavesAndRestoresTheRenderStateThroughTheHooks)
{
    const RenderStateHooks saved = GetRenderStateHooks();
    struct Case
    {
        RenderStateHooks hooks;
        std::vector<std::string> calls;
    } cases[] = {
        { {}, {} },
        { { &RecordStore, &RecordRestore }, { "store", "restore stored" } },
    };
    for (const Case& c : cases)
    {
        SetRenderStateHooks(c.hooks);
        s_RenderStateCalls.clear();
        SphericalHarmonicsL2 sh = Ones();
        EXPECT_TRUE(AmbientProbeBaker::BakeAmbientProbe(material, sh, 1.0f)) << "the bake works without the hooks too";
        EXPECT_EQ(c.calls, s_RenderStateCalls);
    }
    // The hooks are global. The checks above are EXPECT, which do not return on failure, so this
    // line is still reached when one fails.
    SetRenderStateHooks(saved);
}

TEST_F(AmbientProbeBakeTest, FailuresReturnFalseWithAZeroProbe)
{
    struct Case
    {
        const char* what;
        bool withMaterial, renderTextures, valid;
        // Frames the bake begins before it gives up. A missing material or missing render textures
        // stop it before any frame, while an invalid device is noticed inside one, which it must
        // then end.
        int frames;
    } cases[] = {
        { "no material", false, true, true, 0 },
        { "no render textures", true, false, true, 0 },
        { "invalid device", true, true, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one device, so the counts start again for each.
        device.begun = device.ended = 0;
        GetGraphicsCaps().hasRenderToTexture = c.renderTextures;
        device.valid = c.valid;
        SphericalHarmonicsL2 sh = Ones();
        EXPECT_FALSE(AmbientProbeBaker::BakeAmbientProbe(c.withMaterial ? material : nullptr, sh, 1.0f));
        ExpectZero(sh);
        EXPECT_EQ(c.frames, device.begun);
        EXPECT_EQ(c.frames, device.ended) << "no frame is left open";
        EXPECT_FALSE(device.backface);
    }
}
