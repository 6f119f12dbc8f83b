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
// Mesa's software rasteriser. The fixture skyboxes are GLSL programs of one
// constant colour each, packed as a shader's program blob.

namespace
{
using ShaderTests::BlobWriter;

/// A GLSL core program drawing its positions with the built-in MVP in one colour.
std::vector<uint8_t> ColourProgram(const char* rgba)
{
    const std::string code = std::string("#version 410\n"
                                         "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                                         "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                         "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(") +
                             rgba + "); }\n#endif\n";
    BlobWriter writer;
    writer.Header(6, {}).Code(code).U32(0).U32(0).U32(0).U32(0);
    return writer.bytes;
}

/// A pass whose vertex and fragment stages are the one GLSL program of the blob entry.
std::string SkyboxPass(int programIndex)
{
    const std::string sub = " { SubProgram { GpuProgramIndex " + std::to_string(programIndex) + " } } ";
    return "Pass { Cull Off ZWrite Off Program \"vp\"" + sub + "Program \"fp\"" + sub + "}\n";
}

class AmbientProbeBakeLlvmpipeTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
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
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        m_Shaders.clear();
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        GetMeshVertexFormatManager().ReleaseAll();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
        GameObjectTest::TearDown();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    /// A material whose passes draw the colours ("r, g, b, a") in order.
    Orvel::Material* SkyboxMaterial(const std::vector<const char*>& colours)
    {
        std::vector<std::vector<uint8_t> > entries;
        std::string passes;
        for (size_t i = 0; i < colours.size(); ++i)
        {
            entries.push_back(ColourProgram(colours[i]));
            passes += SkyboxPass((int)i);
        }
        const std::vector<uint8_t> blob = ShaderTests::MakeShaderBlob(entries);
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetIsPersistent(true);
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        const std::string name = "Test/Skybox" + std::to_string(m_Shaders.size());
        shader->SetScript(OrvelStr(("Shader \"" + name + "\" {\nSubShader {\n" + passes + "}\n}\n").c_str()));
        m_Materials.push_back(Orvel::Material::CreateMaterial(shader, 0));
        return m_Materials.back();
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;

private:
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
};
} // namespace

TEST_F(AmbientProbeBakeLlvmpipeTest, ConstantSkyGivesItsLinearColourInTheConstantBand)
{
    Orvel::Material* material = SkyboxMaterial({ "0.4, 0.2, 0.8, 1.0" });
    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(AmbientProbeBaker::BakeAmbientProbe(material, sh, 1.0f));
    EXPECT_FALSE(m_Device->IsInsideFrame()) << "the frame it began is ended";
    const float linear[3] = { 0.132868f, 0.033105f, 0.603827f };
    for (int c = 0; c < 3; ++c)
    {
        const float* coefficients = sh.sh + c * SphericalHarmonicsL2::kCoeffCount;
        EXPECT_NEAR(linear[c], coefficients[0], 2e-3f) << "channel " << c;
        for (int k = 1; k < SphericalHarmonicsL2::kCoeffCount; ++k)
            EXPECT_NEAR(0.0f, coefficients[k], 2e-3f) << "channel " << c << " coefficient " << k;
    }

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
    EXPECT_NEAR(0.0f, red[1], 2e-3f);
    EXPECT_NEAR(0.0f, red[2], 2e-3f);
    EXPECT_NEAR(1.0f / 6.0f, green[0], 2e-3f);
    EXPECT_LT(green[2], -0.05f) << "basis +z times band factor +0.326: green lies along -z";
    EXPECT_NEAR(0.0f, green[1], 2e-3f);
    EXPECT_NEAR(0.0f, green[3], 2e-3f);
    for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
        EXPECT_EQ(0.0f, blue[k]) << k;
}
