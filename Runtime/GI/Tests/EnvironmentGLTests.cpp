/*
 * Renders a skybox into a small cube through GenerateEnvironmentData and checks the floats it
 * returns. One test fixes the colour conversion, the intensity and the target format, the other
 * which skybox pass lands on which face. The result is six faces of 4 x 4 texels with four floats
 * each, 384 in all. The fixture starts a device for each test and has to give back what was made
 * on it before the device goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GI/EnvironmentData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Runtime/Lighting/Tests/ColourSkyboxMaterials.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// The GI environment rendered from a skybox material on the GL core device
// over Mesa's software rasteriser; each skybox pass draws one constant colour.

using namespace lightingtests;

namespace
{
class GIEnvironmentLlvmpipeTest : public LightingTest
{
protected:
    void SetUp() override
    {
        // A skip still leads to TearDown, which returns early on the null m_GLDevice, so the base
        // set-up and tear-down are left out together.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        LightingTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        GetMeshVertexFormatManager().ReleaseAll();
        ASSERT_TRUE(StartLlvmpipeDevice(m_GLDevice));
        RenderTextureMap::Initialize();
        SetActiveColorSpaceForTests(kGammaColorSpace);
        m_Settings = &NewRenderSettings();
        m_Settings->SetAmbientMode((RenderSettings::AmbientMode)0);
    }
    void TearDown() override
    {
        if (m_GLDevice == nullptr)
            return;
        // These release GPU objects, so they come before the device is destroyed below.
        m_Skyboxes.Release();
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        GetMeshVertexFormatManager().ReleaseAll();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
        LightingTest::TearDown();
        m_GLDevice.reset();
        // A test here overwrites a capability flag, which would otherwise carry over into the next
        // test.
        gGraphicsCaps = GraphicsCaps();
    }

    /// Makes a skybox whose passes draw the colours ("r, g, b, a") in order the scene's skybox.
    void UseSkybox(const std::vector<const char*>& colours) { m_Settings->SetSkyboxMaterial(m_Skyboxes.Make(colours)); }

    std::unique_ptr<GfxDeviceGLES> m_GLDevice;
    RenderSettings* m_Settings = nullptr;

private:
    ColourSkyboxMaterials m_Skyboxes;
};

const int kEnvironmentRes = 4;
const int kFaceTexels = kEnvironmentRes * kEnvironmentRes;
} // namespace

TEST_F(GIEnvironmentLlvmpipeTest, SkyboxFacesAreLinearWithTheIntensityAppliedInGammaSpace)
{
    struct Case
    {
        bool halfFloatTargets;
        float intensity;
        float expected;
    };
    // Mid grey: GammaToLinearSpace(0.5) at intensity 1; at intensity 2 the gamma
    // value doubles to 1, not the linear one.
    const Case cases[] = {
        { true, 1.0f, 0.2140411f },
        { true, 2.0f, 1.0f },
        { false, 1.0f, 0.2158605f }, // 128 / 255 through the 8-bit target
        { false, 2.0f, GammaToLinearSpace(256.0f / 255.0f) },
    };
    UseSkybox({ "0.5, 0.5, 0.5, 0.25" });
    for (const Case& c : cases)
    {
        // Turning this format off makes the render use an 8-bit target, where 0.5 is stored as 128
        // / 255 = 0.50196. That gives 0.2159 instead of 0.2140, a gap wider than the tolerance, so
        // the check tells the two targets apart. At intensity 2 the gamma value is 256 / 255, and
        // the result just above 1 must not be clamped.
        GetGraphicsCaps().supportsRenderTextureFormat[2] = c.halfFloatTargets;
        m_Settings->SetAmbientIntensity(c.intensity);
        // A render of these colours cannot give -1, so a float left unwritten fails the checks.
        std::vector<float> data(6 * kFaceTexels * 4, -1.0f);
        ASSERT_TRUE(GenerateEnvironmentData(kEnvironmentRes, data.data()));
        EXPECT_FALSE(m_GLDevice->IsInsideFrame()) << "the frame it began is ended";
        for (int texel = 0; texel < 6 * kFaceTexels; ++texel)
        {
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_NEAR(c.expected, data[texel * 4 + channel], 5e-4f)
                    << "half float " << c.halfFloatTargets << " intensity " << c.intensity << " texel " << texel;
            ASSERT_EQ(1.0f, data[texel * 4 + 3]) << "texel " << texel;
        }
    }
}

TEST_F(GIEnvironmentLlvmpipeTest, SixPassSkyboxesDrawTheirSidePerCubeFace)
{
    // Pass i draws red i / 5: face f must show side {2, 3, 4, 5, 0, 1}[f].
    UseSkybox({ "0.0, 0, 0, 1", "0.2, 0, 0, 1", "0.4, 0, 0, 1", "0.6, 0, 0, 1", "0.8, 0, 0, 1", "1.0, 0, 0, 1" });
    m_Settings->SetAmbientIntensity(1.0f);
    std::vector<float> data(6 * kFaceTexels * 4, -1.0f);
    ASSERT_TRUE(GenerateEnvironmentData(kEnvironmentRes, data.data()));
    const int sides[6] = { 2, 3, 4, 5, 0, 1 };
    for (int face = 0; face < 6; ++face)
        for (int texel = 0; texel < kFaceTexels; ++texel)
        {
            // Faces follow one another, so face 1 begins at float 1 * 16 * 4 = 64.
            const float* t = &data[(face * kFaceTexels + texel) * 4];
            // Face 0 shows side 2, whose red of 0.4 is about 0.133 in linear space. The closest
            // two sides, red 0 and 0.2, are still about 0.033 apart, so the tolerance cannot mix
            // them up.
            ASSERT_NEAR(GammaToLinearSpace(sides[face] * 0.2f), t[0], 3e-3f) << "face " << face << " texel " << texel;
            ASSERT_EQ(0.0f, t[1]);
            ASSERT_EQ(0.0f, t[2]);
        }
}
