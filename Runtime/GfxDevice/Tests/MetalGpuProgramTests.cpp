/*
 * Compiles Metal sources into programs and checks what comes out: the stage, the entry function,
 * the console output and whether the program counts as supported. Most tests follow one path:
 * capture the console, create a program through Make, then compare its state with the captured
 * lines. The remaining tests go through the engine's program factory and through the device, which
 * names programs, makes them current and destroys them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/Tests/MetalProgramTestSupport.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"

namespace
{
// Keeps the programs a test creates and destroys them through the device before the base class
// tears down. A test that destroys one itself must first take it out of m_Programs, or it would be
// destroyed twice.
class MetalGpuProgramTest : public MetalDeviceTest
{
protected:
    void TearDown() override
    {
        for (GpuProgram* program : m_Programs)
            m_Device->DestroyGpuProgram(program);
        MetalDeviceTest::TearDown();
    }
    // Returns a program even when its source does not compile, so callers ask IsSupported instead
    // of testing for null. The pointer stays owned by m_Programs.
    GpuProgramMetal* Make(int type, const std::string& source)
    {
        GpuProgramMetal* program = metaltest::NewProgram(type, source);
        m_Programs.push_back(program);
        return program;
    }
    std::vector<GpuProgram*> m_Programs;
};

TEST_F(MetalGpuProgramTest, ProgramTypesGiveTheirStageAndLoadTheEntryFunction)
{
    const struct
    {
        int programType;
        const char* source;
        int shaderType;
        MTLFunctionType functionType;
    } cases[] = {
        {kMetalVertexProgramType, metaltest::kVertexSource, kShaderVertex, MTLFunctionTypeVertex},
        {kMetalFragmentProgramType, metaltest::kFragmentSource, kShaderFragment, MTLFunctionTypeFragment},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, opened before the compile, so lines from an earlier case
        // cannot count here.
        GfxTestLogCapture log;
        GpuProgramMetal* program = Make(c.programType, c.source);
        EXPECT_TRUE(program->IsSupported()) << c.programType;
        EXPECT_EQ(program->GetShaderType(), c.shaderType);
        EXPECT_EQ(program->GetStage(), c.shaderType);
        ASSERT_NE(program->GetFunction(), nullptr);
        EXPECT_EQ(program->GetFunction()->name(), "xlatMtlMain");
        EXPECT_EQ(program->GetFunction()->functionType(), c.functionType);
        EXPECT_TRUE(log.consoleLines.empty()) << "a clean compile prints nothing";
    }
}

TEST_F(MetalGpuProgramTest, CompilerMessagesArePrintedWithTheWholeSource)
{
    const std::string source = metaltest::kFragmentSource;
    // The source is expected as one console line per source line, each with its newline, so a long
    // shader is not printed as a single message.
    const std::vector<std::string> sourceLines = {"#include <metal_stdlib>\n", "using namespace metal;\n",
                                                  "// orvel-metal-standin: constant color=0\n",
                                                  "fragment float4 xlatMtlMain(constant float4& c [[buffer(0)]]) { return c; }\n"};
    // The printed text is the description, a newline, the reason and two newlines. An empty
    // description becomes "<unknown>", so with an empty reason as well three newlines follow it.
    // Support depends on whether a library was produced, not on whether there was a message:
    // warnings leave the program usable.
    const struct
    {
        const char* what;
        bool keepLibrary;
        const char* description;
        const char* reason;
        const char* printed;
        bool supported;
    } cases[] = {
        {"warnings", true, "Compilation succeeded with warnings", "unused variable 'x'",
         "Compilation succeeded with warnings\nunused variable 'x'\n\n", true},
        {"an error", false, "Compilation failed", "expected ';'", "Compilation failed\nexpected ';'\n\n", false},
        {"an error without texts", false, "", "", "<unknown>\n\n\n", false},
    };
    for (const auto& c : cases)
    {
        GfxTestLogCapture log;
        // Applies to the next library that is created, so it has to come directly before Make.
        MetalStandIn::SetNextLibraryMessage(c.keepLibrary, c.description, c.reason);
        GpuProgramMetal* program = Make(kMetalFragmentProgramType, source);
        EXPECT_EQ(program->IsSupported(), c.supported) << c.what;
        std::vector<std::string> expected = {c.printed};
        expected.insert(expected.end(), sourceLines.begin(), sourceLines.end());
        EXPECT_EQ(log.consoleLines, expected) << c.what;
    }
}

// There are two ways to fail, and each has its own message. A source that compiles without
// xlatMtlMain gives just the entry point line. A source that does not compile gives the compiler's
// print and no entry point line, since there is no library to search.
TEST_F(MetalGpuProgramTest, SourcesThatGiveNoEntryFunctionLeaveTheProgramUnsupported)
{
    const std::string kMissing = "Metal: Failed to get shader entry point 'xlatMtlMain'\n";
    const struct
    {
        const char* what;
        std::string source;
        bool entryMessage; // else the compiler's print
    } cases[] = {
        {"another function name", "// orvel-metal-standin: constant color=0\nfragment float4 frag_main() { }\n", true},
        {"an empty source", "", false},
        {"no functions", "int x = 1;\n", false},
        {"bytes that are not ASCII", "fragment float4 xlatMtlMain() { \xC3\xA9 }\n", false},
        {"a malformed execution line", "// orvel-metal-standin: lambert color=\nfragment float4 xlatMtlMain() {}\n", false},
    };
    for (const auto& c : cases)
    {
        GfxTestLogCapture log;
        GpuProgramMetal* program = Make(kMetalFragmentProgramType, c.source);
        EXPECT_FALSE(program->IsSupported()) << c.what;
        EXPECT_EQ(program->GetFunction(), nullptr) << c.what;
        ASSERT_FALSE(log.consoleLines.empty()) << c.what;
        if (c.entryMessage)
            EXPECT_EQ(log.consoleLines, std::vector<std::string>{kMissing}) << c.what;
        else
        {
            // The compiler's wording is left open. Its print is recognised by the blank line that
            // ends it, which the entry point message, with its single newline, does not have.
            EXPECT_NE(log.consoleLines[0].find("\n\n"), std::string::npos) << c.what << ": " << log.consoleLines[0];
            EXPECT_EQ(std::count(log.consoleLines.begin(), log.consoleLines.end(), kMissing), 0) << c.what;
        }
    }
}

TEST_F(MetalGpuProgramTest, TheFactoryMakesMetalProgramsOnlyOnTheMetalRenderer)
{
    // The factory chooses the program class by the current real device, so the test's device is
    // put in place for these calls and the previous one is restored at the end.
    GfxDevice* saved = GetRealGfxDevicePtr();
    SetRealGfxDevice(m_Device);
    const std::string source = metaltest::kVertexSource;
    dynamic_array<uint8_t> code(kMemGfxDevice);
    // Copies the source bytes without a terminating null, so the program has to rely on the
    // length.
    code.assign(reinterpret_cast<const uint8_t*>(source.data()), reinterpret_cast<const uint8_t*>(source.data()) + source.size());
    for (int type : {kMetalVertexProgramType, kMetalFragmentProgramType})
    {
        CreateGpuProgramOutput output;
        GpuProgram* program = CreateGpuProgram((ShaderGpuProgramType)type, code, output);
        ASSERT_NE(program, nullptr) << type;
        // Handed over before the cast is checked, so TearDown destroys the program even if that
        // check ends the test.
        m_Programs.push_back(program);
        GpuProgramMetal* metalProgram = dynamic_cast<GpuProgramMetal*>(program);
        ASSERT_NE(metalProgram, nullptr);
        EXPECT_EQ(metalProgram->GetShaderType(), type == kMetalVertexProgramType ? kShaderVertex : kShaderFragment);
        EXPECT_EQ(output.params, nullptr) << "the parameters come from the shader's blob";
    }
    CreateGpuProgramOutput output;
    EXPECT_EQ(CreateGpuProgram((ShaderGpuProgramType)6, code, output), nullptr) << "GLSL is not for Metal";
    SetRealGfxDevice(saved);
}

TEST_F(MetalGpuProgramTest, NamesAndDestructionReachTheDevice)
{
    GpuProgramMetal* vertex = Make(kMetalVertexProgramType, metaltest::kVertexSource);
    EXPECT_FALSE(vertex->HasName());
    m_Device->SetGpuProgramName(vertex, "Orvel/Diffuse");
    EXPECT_TRUE(vertex->HasName());
    EXPECT_EQ(vertex->GetName(), "Orvel/Diffuse");

    GpuProgramParameters params;
    // The same program sits in two stages, so destroying it must clear both slots and not stop at
    // the first match.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, vertex, nullptr, nullptr, nullptr};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params, &params, nullptr, nullptr, nullptr};
    // The parameter tables are empty, so no value buffers are passed.
    m_Device->SetShadersThreadable(programs, paramList, nullptr);
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderFragment));
    // Emptied first because the program is destroyed by hand on the next line, and TearDown must
    // not see it again.
    m_Programs.clear();
    m_Device->DestroyGpuProgram(vertex);
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderVertex)) << "every current use is cleared";
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderFragment));
    // Destroying null is part of the contract checked here: the call has to return without
    // touching anything.
    m_Device->DestroyGpuProgram(nullptr);
}
} // namespace
