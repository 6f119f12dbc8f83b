/*
 * Bakes an ambient probe from a skybox of one known colour through the managed script call and
 * compares its constant band with the colour's linear value. The fixture brings up the managed
 * runtime, the shader system, a software GL device and fresh render settings in that order, since
 * the bake needs them all. The test then swaps the sky on the same settings twice, so the second
 * bake has to replace the first result. Without a display the test is skipped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Runtime/Lighting/Tests/ColourSkyboxMaterials.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// The script call DynamicGI.UpdateEnvironment without real-time GI, on the GL
// core device over Mesa's software rasteriser: it bakes the render settings'
// ambient probe from their skybox, whose passes each draw one constant colour.

namespace
{
class EnvironmentBindingLlvmpipeTest : public lightingtests::LightingTest
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        LightingTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        // The vertex format manager is global, so it is emptied before the new device starts as
        // well as in TearDown.
        GetMeshVertexFormatManager().ReleaseAll();
        ASSERT_TRUE(StartLlvmpipeDevice(m_GLDevice));
        RenderTextureMap::Initialize();
        SetActiveColorSpaceForTests(kGammaColorSpace);
        m_Settings = &NewRenderSettings();
        m_Settings->SetAmbientMode(RenderSettings::kAmbientModeSkybox);
        m_Settings->SetAmbientIntensity(1.0f);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp has skipped. The base SetUp did not run then
        // and there is no device, so nothing is due here.
        if (m_GLDevice == nullptr)
            return;
        // Everything made on the device is released while the device still exists, which is why
        // m_GLDevice is reset near the end.
        m_Skyboxes.Release();
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        GetMeshVertexFormatManager().ReleaseAll();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
        LightingTest::TearDown();
        m_GLDevice.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    /// DynamicGI.UpdateEnvironment() as a script calls it.
    static void UpdateEnvironment()
    {
        // The 0 is the parameter count; a method of that name with parameters would not match, and
        // the lookup would give null.
        MonoMethod* method =
            mono_class_get_method_from_name(TestClass("OrvelEngine", "DynamicGI"), "UpdateEnvironment", 0);
        ASSERT_NE(nullptr, method);
        // With somewhere to store it, a managed exception comes back here as a value and can fail
        // the test.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, nullptr, &exception);
        EXPECT_EQ(nullptr, exception);
    }

    /// The constant band of the ambient probe, per channel.
    Vector3f ConstantBand() const
    {
        const float* sh = m_Settings->GetAmbientProbe().sh;
        // The coefficients lie channel after channel, so with the nine of an L2 probe the constant
        // terms are at 0, 9 and 18.
        const int n = SphericalHarmonicsL2::kCoeffCount;
        return Vector3f(sh[0], sh[n], sh[2 * n]);
    }

    std::unique_ptr<GfxDeviceGLES> m_GLDevice;
    RenderSettings* m_Settings = nullptr;
    ColourSkyboxMaterials m_Skyboxes;
};
} // namespace

TEST_F(EnvironmentBindingLlvmpipeTest, UpdateEnvironmentBakesTheAmbientProbeFromTheSkyboxWithoutRealtimeGI)
{
    // The linear values of the sky's colours, as the ambient baker's own tests give them.
    struct Case
    {
        const char* sky;
        Vector3f linear;
    };
    // For example, 0.4 becomes ((0.4 + 0.055) / 1.055)^2.4, about 0.133, while 0 and 1 stay as
    // they are.
    const Case cases[] = {
        { "0.4, 0.2, 0.8, 1.0", Vector3f(0.132868f, 0.033105f, 0.603827f) },
        { "0.0, 1.0, 0.0, 1.0", Vector3f(0.0f, 1.0f, 0.0f) },
    };
    for (const Case& c : cases)
    {
        m_Settings->SetSkyboxMaterial(m_Skyboxes.Make({ c.sky }));
        // Read before the bake to show that the call changed the probe; from the first sky to the
        // second the squared distance is about 1.3.
        const Vector3f before = ConstantBand();
        UpdateEnvironment();
        const Vector3f after = ConstantBand();
        EXPECT_NEAR(c.linear.x, after.x, 2e-3f) << c.sky;
        EXPECT_NEAR(c.linear.y, after.y, 2e-3f) << c.sky;
        EXPECT_NEAR(c.linear.z, after.z, 2e-3f) << c.sky;
        EXPECT_GT(SqrMagnitude(after - before), 1e-3f) << "the probe follows the new sky: " << c.sky;
    }
}
