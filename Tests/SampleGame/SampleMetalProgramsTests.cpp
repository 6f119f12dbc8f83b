#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Tests/SampleGame/SampleMetalPrograms.h"

namespace
{
// One shader under test: its text, the GLSL sources that become blob entries 0 and 1, and the
// Metal programs that become entries 2 and 3.
struct SampleShaderCase
{
    const char* name;
    std::string text;
    const char* glsl;
    const char* legacyGlsl;
    SampleMetal::Program vertex;
    SampleMetal::Program fragment;
};

// The textured case reuses the diffuse text and GLSL, so on GL it differs from the diffuse case in
// name only. Its Metal fragment program is the one here that declares a texture.
std::vector<SampleShaderCase> SampleShaderCases()
{
    return {
        {"Sample/Unlit", FixtureShaders::UnlitShaderText("Sample/Unlit"), FixtureShaders::kUnlitGLSL,
         FixtureShaders::kUnlitLegacyGLSL, SampleMetal::UnlitVertex(), SampleMetal::UnlitFragment()},
        {"Sample/Diffuse", FixtureShaders::DiffuseShaderText("Sample/Diffuse"), FixtureShaders::kDiffuseGLSL,
         FixtureShaders::kDiffuseLegacyGLSL, SampleMetal::DiffuseVertex(), SampleMetal::DiffuseFragment()},
        {"Sample/TexturedDiffuse", FixtureShaders::DiffuseShaderText("Sample/TexturedDiffuse"), FixtureShaders::kDiffuseGLSL,
         FixtureShaders::kDiffuseLegacyGLSL, SampleMetal::TexturedDiffuseVertex(), SampleMetal::TexturedDiffuseFragment()},
    };
}

// The byte offsets of a program's constants: its values and its built-in matrices, in order.
std::vector<int> Offsets(const GpuProgramParameters& params)
{
    // Reads constant buffer 0 without a check, so the caller must first make sure there is one.
    std::vector<int> offsets;
    for (const GpuProgramParameters::ValueParameter& param : params.GetConstantBuffers()[0].valueParams)
        offsets.push_back(param.index);
    // Matrices with a built-in name are kept apart from the plain values, in a table where a
    // negative gpuIndex marks an entry the program does not use.
    for (const BuiltinShaderParamIndices::MatrixParamData& matrix : params.GetBuiltinParams().mat)
        if (matrix.gpuIndex >= 0)
            offsets.push_back(matrix.gpuIndex);
    // The two lists are joined one after the other, so sorting is what makes the result
    // comparable: the diffuse vertex program should give 0, 64.
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// The expected side of the comparison, taken from the declared constants and sorted the same way;
// the diffuse fragment program gives 0, 16, 32.
std::vector<int> Offsets(const SampleMetal::Program& program)
{
    std::vector<int> offsets;
    for (const ShaderTests::BlobWriter::Param& param : program.constants)
        offsets.push_back((int)param.index);
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

class SampleMetalProgramsTest : public ShaderTests::ShaderRuntimeFixture
{
};
} // namespace

// The same blob and text are built for both devices; only the set of program types the factory
// refuses changes between the two runs.
TEST_F(SampleMetalProgramsTest, EachDeviceLoadsTheProgramsItsRendererRuns)
{
    for (const SampleShaderCase& c : SampleShaderCases())
        for (bool metal : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (metal ? " on Metal" : " on GL core"));
            // Metal runs types 23 and 24 only, the GL core device type 6 only.
            factory.unusable.clear();
            // Refusing types is how the test plays a device. With 1 and 6 refused only entries 2
            // and 3 are left; with 1, 23 and 24 refused only entry 0 is, since the legacy twin has
            // type 1.
            for (int type : metal ? std::vector<int>{1, 6} : std::vector<int>{1, 23, 24})
                factory.unusable[type] = true;
            factory.createdCode.clear();
            ShaderTests::ShaderObject shader;
            const std::vector<uint8_t> blob = SampleMetal::BlobWithMetal(c.glsl, c.legacyGlsl, c.vertex, c.fragment);
            // The text names its programs only by GpuProgramIndex, so the blob they index is put
            // in the shader before the text is built.
            shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
            ShaderTests::Built built;
            ShaderTests::Build(SampleMetal::WithMetalSubPrograms(c.text), built, shader.get());
            ASSERT_NE(built.shader, nullptr);
            const Lumora::Pass& pass = *built.shader->GetSubShaders()[0]->GetPass(0);
            Lumora::Program* vp = pass.GetState().GetProgram(kShaderVertex);
            Lumora::Program* fp = pass.GetState().GetProgram(kShaderFragment);
            ASSERT_NE(vp, nullptr);
            ASSERT_NE(fp, nullptr);
            // Each program block lists three sub-programs, 0 and 1 plus 2 or 3, and a single one
            // may remain once the refused types are dropped.
            ASSERT_EQ(vp->GetSubProgramCount(), 1);
            ASSERT_EQ(fp->GetSubProgramCount(), 1);
            EXPECT_EQ(vp->GetSubProgram(0)->GetProgramType(), metal ? 23 : 6);
            EXPECT_EQ(fp->GetSubProgram(0)->GetProgramType(), metal ? 24 : 6);
            // Forgets whatever the build created, so that the list holds just what the two
            // EnsureCompiled calls below add.
            factory.createdCode.clear();
            vp->GetSubProgram(0)->EnsureCompiled();
            fp->GetSubProgram(0)->EnsureCompiled();
            EXPECT_NE(vp->GetSubProgram(0)->GetGpuProgram(), nullptr);
            EXPECT_NE(fp->GetSubProgram(0)->GetGpuProgram(), nullptr);
            if (!metal)
            {
                // On GL both stages come from entry 0, so any code created has to be that one GLSL
                // source.
                for (const std::string& code : factory.createdCode)
                    EXPECT_EQ(code, c.glsl);
                continue;
            }
            // The comparison is ordered: the vertex program was compiled first, then the fragment
            // program.
            EXPECT_EQ(factory.createdCode, (std::vector<std::string>{c.vertex.source, c.fragment.source}));
            const struct
            {
                Lumora::Program* program;
                const SampleMetal::Program* expected;
            } stages[] = {{vp, &c.vertex}, {fp, &c.fragment}};
            for (const auto& stage : stages)
            {
                const GpuProgramParameters& params = stage.program->GetSubProgram(0)->GetParams();
                const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
                // Entry writes two constant buffers, one of size 0 with no constants and then
                // $Globals, and one is expected back. This has to be an assert because the lines
                // below, and Offsets, read element 0.
                ASSERT_EQ(buffers.size(), 1u) << "the values live in one constant buffer";
                EXPECT_EQ(buffers[0].size, (int)stage.expected->constantBufferSize);
                EXPECT_EQ(buffers[0].bindIndex, 0);
                EXPECT_EQ(Offsets(params), Offsets(*stage.expected));
                // Each texture at its own slot, sampled by the sampler of that slot.
                const std::vector<GpuProgramParameters::TextureParameter>& textures = params.GetTextureParams();
                ASSERT_EQ(textures.size(), stage.expected->textures.size());
                for (size_t n = 0; n < textures.size(); ++n)
                {
                    // Entry packs the last word of a texture as (n << 8) | kTexDim2D, so these
                    // checks also show that the sampler index and the dimension are split apart
                    // again.
                    EXPECT_EQ(textures[n].index, (int)n);
                    EXPECT_EQ(textures[n].samplerIndex, (int)n);
                    EXPECT_EQ(textures[n].dimension, (int)kTexDim2D);
                }
            }
        }
}

// Takes each program alone, without a shader around it, so a failure here points at the Metal
// source or at its blob entry.
TEST_F(SampleMetalProgramsTest, TheMetalSourcesCompileOnTheStandInWithAnExecutionLineForTheirEntry)
{
    for (const SampleShaderCase& c : SampleShaderCases())
        for (const SampleMetal::Program* program : {&c.vertex, &c.fragment})
        {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(program->type));
            NSError* error = nullptr;
            MTLLibrary* library = MetalStandIn::Device()->newLibraryWithSource(program->source.c_str(), &error);
            EXPECT_EQ(error, nullptr) << (error != nullptr ? error->localizedDescription : std::string());
            // Released before the assert below, which leaves the test at once when there is no
            // library.
            if (error != nullptr)
                error->release();
            ASSERT_NE(library, nullptr);
            MTLFunction* function = library->newFunctionWithName("xlatMtlMain");
            ASSERT_NE(function, nullptr);
            EXPECT_EQ(function->functionType(),
                      program->type == SampleMetal::kVertexType ? MTLFunctionTypeVertex : MTLFunctionTypeFragment);
            EXPECT_NE(function->execution(), nullptr) << "the stand-in can draw it";
            // Objects obtained from the new... calls belong to the caller, so the function and the
            // library are both released here.
            function->release();
            library->release();

            // The blob entry reads back as a program of its type.
            const std::vector<uint8_t> entry = SampleMetal::Entry(*program);
            EXPECT_EQ((int)GetGpuProgramTypeFromData(entry.data(), entry.data() + entry.size()), (int)program->type);
        }
}
