#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/LegacyGLDeviceFixture.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgramGL.h"
#include "Runtime/Graphics/Tests/SpriteFixtureShader.h"
#include "Runtime/Lighting/Tests/CubeShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Names/FastPropertyName.h"

// The legacy twins of the fixture programs compile on the compatibility
// context and keep what the draws bind: every stage, the engine uniforms
// and the fixed attributes in place of the vertex inputs.
namespace
{
class LegacyTwinGLTest : public LegacyGLDeviceFixture
{
protected:
    static dynamic_array<uint8_t> LegacyCode(const std::string& glsl)
    {
        const std::string text = FixtureShaders::LegacyTwin(glsl);
        dynamic_array<uint8_t> code(kMemDynamicArray);
        code.resize_uninitialized(text.size());
        std::memcpy(code.data(), text.data(), text.size());
        return code;
    }
    static bool HasValue(const GpuProgramParameters& params, const char* name)
    {
        for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
            if (p.name == Lumora::FastPropertyName(name).index)
                return true;
        return false;
    }
};
} // namespace

TEST_F(LegacyTwinGLTest, FixtureProgramsCompileWithTheirUniforms)
{
    struct Case
    {
        const char* name;
        std::string glsl;
        const char* uniform; // a value the twin still reads, or nullptr
    };
    const Case cases[] = {
        {"unlit", FixtureShaders::kUnlitGLSL, "_Color"},
        {"vertex colour", FixtureShaders::kVertexColourGLSL, nullptr},
        {"diffuse", FixtureShaders::kDiffuseGLSL, "_WorldSpaceLightPos0"},
        {"sprite (2D lookup)", SpriteFixtures::kSpriteFixtureGLSL, nullptr},
        {"cube copy (cube lookup at a level)", CubeShaders::Program(CubeShaders::kCopyFragment), "_Level"},
        {"cube blur", CubeShaders::Program(CubeShaders::kBlurFragment), "_Level"},
        {"cube blend", CubeShaders::Program(CubeShaders::kBlendFragment), "_Level"},
    };
    for (const Case& c : cases)
    {
        CreateGpuProgramOutput output;
        GlslGpuProgram program((ShaderGpuProgramType)1, LegacyCode(c.glsl), output);
        ASSERT_TRUE(program.IsSupported()) << c.name << "\n" << FixtureShaders::LegacyTwin(c.glsl);
        EXPECT_EQ(GpuProgram::kStageVertexAndFragment, program.GetStage()) << c.name;
        ASSERT_NE(nullptr, output.params) << c.name;
        if (c.uniform != nullptr)
        {
            EXPECT_TRUE(HasValue(*output.params, c.uniform)) << c.name << ": " << c.uniform;
        }
    }
}
