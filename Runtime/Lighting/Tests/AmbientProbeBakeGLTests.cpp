/*
 * Bakes ambient probes from skyboxes drawn by a software GL device and checks the spherical
 * harmonics that come back. Each test builds a material of constant-colour passes, hands it to the
 * baker and compares the coefficients with values that can be worked out by hand. The fixture sets
 * the device, its capabilities and the colour space as process-wide state, so teardown has to undo
 * them in order. Without a display the tests are skipped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Lighting/AmbientProbeBaker.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Runtime/Lighting/Tests/ColourSkyboxMaterials.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// The ambient probe baked from skybox materials on the GL core device over
// Mesa's software rasteriser. The fixture skyboxes draw one constant colour a pass.

namespace
{
class AmbientProbeBakeLlvmpipeTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the base fixture or the device is set up. GoogleTest
        // still calls TearDown, which recognises this case by the null device.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        GameObjectTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        // The sky's vertex formats may hold the declarations of an earlier test's device.
        GetMeshVertexFormatManager().ReleaseAll();
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        RenderTextureMap::Initialize();
        SetActiveColorSpaceForTests(kGammaColorSpace);
    }
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        // Materials, vertex buffers and render targets are released first, while the device is
        // still installed.
        m_Skyboxes.Release();
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        GetMeshVertexFormatManager().ReleaseAll();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
        GameObjectTest::TearDown();
        // Both global pointers are cleared before m_Device is reset, so neither can be left
        // pointing to a destroyed device.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    /// A material whose passes draw the colours ("r, g, b, a") in order.
    Orvel::Material* SkyboxMaterial(const std::vector<const char*>& colours) { return m_Skyboxes.Make(colours); }

    std::unique_ptr<GfxDeviceGLES> m_Device;

private:
    ColourSkyboxMaterials m_Skyboxes;
};
} // namespace

TEST_F(AmbientProbeBakeLlvmpipeTest, ConstantSkyGivesItsLinearColourInTheConstantBand)
{
    Orvel::Material* material = SkyboxMaterial({ "0.4, 0.2, 0.8, 1.0" });
    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(material, sh, 1.0f));
    EXPECT_FALSE(m_Device->IsInsideFrame()) << "the frame it began is ended";
    // The material's colours taken from gamma to linear, for example ((0.4 + 0.055) / 1.055)^2.4 =
    // 0.132868.
    const float linear[3] = { 0.132868f, 0.033105f, 0.603827f };
    for (int c = 0; c < 3; ++c)
    {
        // The channels lie one after another, nine coefficients each, so green starts at index 9
        // and blue at 18.
        const float* coefficients = sh.sh + c * SphericalHarmonicsL2::kCoeffCount;
        EXPECT_NEAR(linear[c], coefficients[0], 2e-3f) << "channel " << c;
        for (int k = 1; k < SphericalHarmonicsL2::kCoeffCount; ++k)
            EXPECT_NEAR(0.0f, coefficients[k], 2e-3f) << "channel " << c << " coefficient " << k;
    }

    // Zero intensity still counts as a successful bake. sh holds the previous result here, so the
    // zeros also show that all 27 values are overwritten.
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(material, sh, 0.0f));
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(0.0f, sh.sh[i]) << i;
}

TEST_F(AmbientProbeBakeLlvmpipeTest, SixSidedSkyboxDrawsTheMatchingFacePerCubeFace)
{
    // Only face 2 (x = +1) is red and only face 1 (z = -1) green: red must come from +X
    // and green from -Z.
    Orvel::Material* material = SkyboxMaterial({ "0, 0, 0, 1", "0, 1, 0, 1", "1, 0, 0, 1", "0, 0, 0, 1",
                                                 "0, 0, 0, 1", "0, 0, 0, 1" });
    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(material, sh, 1.0f));
    const float* red = sh.sh;
    const float* green = sh.sh + SphericalHarmonicsL2::kCoeffCount;
    const float* blue = sh.sh + 2 * SphericalHarmonicsL2::kCoeffCount;
    EXPECT_NEAR(1.0f / 6.0f, red[0], 2e-3f) << "one face of six";
    EXPECT_GT(red[3], 0.05f) << "basis -x times band factor -0.326: red lies along +x";
    // The +X face is symmetric about the x axis, so its y and z contributions cancel. The same
    // holds below for green with x and y.
    EXPECT_NEAR(0.0f, red[1], 2e-3f);
    EXPECT_NEAR(0.0f, red[2], 2e-3f);
    EXPECT_NEAR(1.0f / 6.0f, green[0], 2e-3f);
    EXPECT_LT(green[2], -0.05f) << "basis +z times band factor +0.326: green lies along -z";
    EXPECT_NEAR(0.0f, green[1], 2e-3f);
    EXPECT_NEAR(0.0f, green[3], 2e-3f);
    // No pass has any blue, so the sums are exactly zero and need no tolerance.
    for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
        EXPECT_EQ(0.0f, blue[k]) << k;
}
