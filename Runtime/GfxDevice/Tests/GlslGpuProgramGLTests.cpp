/*
 * Builds small GLSL programs on a legacy GL device and checks the parameters and vertex channels
 * they report, the cache that holds back repeated uniform uploads, the error messages, and binding
 * through the device. Program and Code make the source that the GlslGpuProgram constructor takes,
 * and the constructor fills a CreateGpuProgramOutput with parameters and channels. Values builds
 * the buffer that ApplyGpuProgram reads, and Uniform fetches the outcome from GL. Tests that write
 * uniforms directly must first make the program current.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/LegacyGLDeviceFixture.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgramGL.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

// Legacy GLSL programs compiled by Mesa in a compatibility context; uniform
// values are read back from GL to see what was sent.
namespace
{
// Adds uniform query functions and builders for sources and value buffers to the device fixture. A
// null m_Device after the base SetUp means there is no device, and then neither the property names
// nor the function pointers are set up.
class GlslGpuProgramGLTest : public LegacyGLDeviceFixture
{
protected:
    void SetUp() override
    {
        LegacyGLDeviceFixture::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so the
        // device has to be tested here before going on.
        if (m_Device == nullptr)
            return;
        Lumora::CommonPropertyNames::StaticInitialize();
        // dlsym with RTLD_DEFAULT searches the libraries already loaded into the process and gives
        // null for a name it can't find. The assertion below stops the test before such a pointer
        // is called.
        m_GetUniformfv = reinterpret_cast<void (*)(unsigned, int, float*)>(dlsym(RTLD_DEFAULT, "glGetUniformfv"));
        m_GetUniformiv = reinterpret_cast<void (*)(unsigned, int, int*)>(dlsym(RTLD_DEFAULT, "glGetUniformiv"));
        m_GetUniformLocation = reinterpret_cast<int (*)(unsigned, const char*)>(dlsym(RTLD_DEFAULT, "glGetUniformLocation"));
        m_Uniform4f = reinterpret_cast<void (*)(int, float, float, float, float)>(dlsym(RTLD_DEFAULT, "glUniform4f"));
        m_UseProgram = reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_DEFAULT, "glUseProgram"));
        ASSERT_TRUE(m_GetUniformfv && m_GetUniformiv && m_GetUniformLocation && m_Uniform4f && m_UseProgram);
    }
    void TearDown() override
    {
        // Remembered before the base TearDown, which may clear m_Device. The property names are
        // cleaned up only if SetUp started them, and after the device, in the reverse of the
        // set-up order.
        const bool started = m_Device != nullptr;
        LegacyGLDeviceFixture::TearDown();
        if (started)
            Lumora::CommonPropertyNames::StaticCleanup();
    }
    // Copies the bytes without a terminating zero, so the program must go by the array's size and
    // not look for an end.
    static dynamic_array<uint8_t> Code(const std::string& text)
    {
        dynamic_array<uint8_t> code(kMemDynamicArray);
        code.resize_uninitialized(text.size());
        if (!text.empty()) // an empty array has no storage
            std::memcpy(code.data(), text.data(), text.size());
        return code;
    }
    // Puts both stages in one text, each behind its own #ifdef. The declarations are seen by both
    // stages, while vertexOnly is for attributes, which a fragment shader may not declare. A
    // uniform has to be used in the position expression, because GL may drop one that is not used
    // and it would then not be reported as a parameter.
    static std::string Program(const std::string& declarations, const std::string& position, const std::string& vertexOnly = "")
    {
        return "#version 120\n" + declarations + "\n#ifdef VERTEX\n" + vertexOnly + "\nvoid main() { gl_Position = " + position +
               "; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    }
    static int32_t Name(const char* text) { return Lumora::FastPropertyName(text).index; }
    // Compares names by their FastPropertyName index and returns null if none matches. The pointer
    // leads into the list held by params, so it is valid only as long as that list is.
    static const GpuProgramParameters::ValueParameter* Find(const GpuProgramParameters& params, const char* name)
    {
        for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
            if (p.name == Name(name))
                return &p;
        return nullptr;
    }
    /// One value record per (list position, four values), then the end mark and no textures.
    static std::vector<uint8_t> Values(const std::vector<std::pair<uint32_t, std::vector<float> > >& records)
    {
        std::vector<uint8_t> buffer;
        auto put = [&buffer](const void* p, size_t n) {
            buffer.insert(buffer.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        for (const auto& record : records)
        {
            // The key is the parameter's position in GetValueParams(), not its GL location. The
            // values are written as floats even for an int uniform.
            put(&record.first, 4);
            put(record.second.data(), record.second.size() * 4);
        }
        // The tail takes 12 bytes: the end mark of the values, a zero count and a second end mark.
        // One record of four floats gives 4 + 16 + 12 = 32 bytes, and an empty list gives the tail
        // alone.
        const uint32_t end = 0xFFFFFFFFu, none = 0;
        put(&end, 4);
        put(&none, 4);
        put(&end, 4);
        return buffer;
    }
    // Reads into room for 16 floats because glGetUniformfv writes the whole uniform, up to a mat4
    // here, whatever count asks for. The result is then cut to count.
    std::vector<float> Uniform(const GlslGpuProgram& program, const char* name, int count)
    {
        std::vector<float> values(16, 0.0f);
        m_GetUniformfv(program.GetGLProgram(), m_GetUniformLocation(program.GetGLProgram(), name), values.data());
        values.resize((size_t)count);
        return values;
    }

    // Set by SetUp through dlsym. As GL functions they act on the context that is current when
    // they are called.
    void (*m_GetUniformfv)(unsigned, int, float*) = nullptr;
    void (*m_GetUniformiv)(unsigned, int, int*) = nullptr;
    int (*m_GetUniformLocation)(unsigned, const char*) = nullptr;
    void (*m_Uniform4f)(int, float, float, float, float) = nullptr;
    void (*m_UseProgram)(unsigned) = nullptr;
};
} // namespace

// A uniform array must give one four-component parameter per element, named without the brackets:
// c[2] becomes c2, and its index must equal the location GL reports for c[2]. The shader adds up
// all four elements so that each of them stays active.
TEST_F(GlslGpuProgramGLTest, ArrayElementsBecomeDigitSuffixedParameters)
{
    CreateGpuProgramOutput output;
    GlslGpuProgram program((ShaderGpuProgramType)1, Code(Program("uniform vec4 c[4];", "gl_Vertex + c[0] + c[1] + c[2] + c[3]")),
                           output);
    ASSERT_TRUE(program.IsSupported());
    EXPECT_EQ(GpuProgram::kStageVertexAndFragment, program.GetStage());
    ASSERT_NE(nullptr, output.params);
    const char* names[4] = {"c0", "c1", "c2", "c3"};
    const char* elements[4] = {"c[0]", "c[1]", "c[2]", "c[3]"};
    for (int i = 0; i < 4; ++i)
    {
        const GpuProgramParameters::ValueParameter* param = Find(*output.params, names[i]);
        ASSERT_NE(nullptr, param) << names[i];
        EXPECT_EQ(m_GetUniformLocation(program.GetGLProgram(), elements[i]), param->index) << names[i];
        EXPECT_EQ(4, param->colCount);
    }
}

// Covers both ways from an attribute to a channel. The built-in gl_Vertex and gl_MultiTexCoord0
// have fixed targets, while TexCoord1 is a user attribute whose target depends on where the linker
// put it: at location 3 it would be kVertexCompAttrib0 + 3.
TEST_F(GlslGpuProgramGLTest, AttributesBindTheirChannels)
{
    CreateGpuProgramOutput output;
    GlslGpuProgram program((ShaderGpuProgramType)1,
                           Code(Program("", "gl_Vertex + gl_MultiTexCoord0 + TexCoord1", "attribute vec4 TexCoord1;")), output);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(nullptr, output.channels);
    const ChannelAssigns& channels = *output.channels;
    EXPECT_EQ(GetShaderChannelFromName(OrvelStr("Vertex")), channels.GetSourceForTarget(kVertexCompVertex));
    EXPECT_EQ(GetShaderChannelFromName(OrvelStr("TexCoord")), channels.GetSourceForTarget(kVertexCompTexCoord0));
    // A generic attribute goes to its GL location past the fixed slots.
    auto attribLocation = reinterpret_cast<int (*)(unsigned, const char*)>(dlsym(RTLD_DEFAULT, "glGetAttribLocation"));
    const int location = attribLocation(program.GetGLProgram(), "TexCoord1");
    // GL answers -1 for an attribute that is not active, and the sum below would then name the
    // slot before the generic ones.
    ASSERT_GE(location, 0);
    EXPECT_EQ(GetShaderChannelFromName(OrvelStr("TexCoord1")),
              channels.GetSourceForTarget((VertexComponent)(kVertexCompAttrib0 + location)));
}

TEST_F(GlslGpuProgramGLTest, UnchangedValuesAreNotSentAgain)
{
    CreateGpuProgramOutput output;
    GlslGpuProgram program((ShaderGpuProgramType)1,
                           Code(Program("uniform vec4 _Tint;\nuniform int _Count;", "gl_Vertex * _Tint * float(_Count)")), output);
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& params = *output.params;
    ASSERT_EQ(2u, params.GetValueParams().size());
    // The driver decides the order in which uniforms are reported, so the position of _Tint is
    // looked up. With exactly two parameters the other one is at 1 - tint.
    const uint32_t tint = Find(params, "_Tint") == &params.GetValueParams()[0] ? 0 : 1;
    const uint32_t count = 1 - tint;
    // glUniform calls write to the program in use, so it must be current before the direct
    // m_Uniform4f call below. Reading back names the program and doesn't depend on this.
    m_UseProgram(program.GetGLProgram());

    // The value 2.9 for the int uniform tells truncation, which gives 2, from rounding, which
    // would give 3.
    const std::vector<uint8_t> first = Values({{tint, {1, 2, 3, 4}}, {count, {2.9f, 0, 0, 0}}});
    program.ApplyGpuProgram(params, first.data());
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), Uniform(program, "_Tint", 4));
    int sent = 0;
    m_GetUniformiv(program.GetGLProgram(), m_GetUniformLocation(program.GetGLProgram(), "_Count"), &sent);
    EXPECT_EQ(2, sent); // truncated

    // Changed behind the program's back: the same values are not sent again...
    m_Uniform4f(m_GetUniformLocation(program.GetGLProgram(), "_Tint"), 9, 9, 9, 9);
    program.ApplyGpuProgram(params, first.data());
    EXPECT_EQ((std::vector<float>{9, 9, 9, 9}), Uniform(program, "_Tint", 4));
    // ...and one changed component sends that vector whole.
    const std::vector<uint8_t> second = Values({{tint, {1, 2, 3, 5}}, {count, {2.9f, 0, 0, 0}}});
    program.ApplyGpuProgram(params, second.data());
    // GL held 9, 9, 9, 9 before this call, so reading 1, 2, 3, 5 shows that the three unchanged
    // components went along with the fourth. Sending only the changed one would have left 9, 9, 9,
    // 5.
    EXPECT_EQ((std::vector<float>{1, 2, 3, 5}), Uniform(program, "_Tint", 4));
}

// The stage number in the message tells which compile failed, 1 for vertex and 2 for fragment. The
// second case has a valid vertex part so that the failure can only come from the fragment stage.
// The third has no stage guards, so both stages get the same bad code and the vertex message is
// the one looked for.
TEST_F(GlslGpuProgramGLTest, BadSourcesGiveAMessageAndAnUnsupportedProgram)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"vertex error", "#version 120\n#ifdef VERTEX\nvoid main() { gl_Position = nope; }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
         "GLSL shader load error (stage 1 shader "},
        {"fragment error", "#version 120\n#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n#ifdef FRAGMENT\nvoid main() { nope; }\n#endif\n",
         "GLSL shader load error (stage 2 shader "},
        {"no version", "void main() { gl_Position = nope; }\n", "GLSL shader load error (stage 1 shader "},
        {"version without line end", "#version 120", "GLSL "},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps a message of an earlier case from satisfying this one.
        GfxTestLogCapture log;
        CreateGpuProgramOutput output;
        GlslGpuProgram program((ShaderGpuProgramType)1, Code(c.text), output);
        EXPECT_FALSE(program.IsSupported()) << c.name;
        bool found = false;
        // Text and number must match in the same entry. The text is searched for as a part of the
        // entry, since the rest of the message varies, and further entries are allowed.
        for (const std::pair<std::string, int>& line : log.messages)
            found = found || (line.first.find(c.message) != std::string::npos && line.second == 512);
        EXPECT_TRUE(found) << c.name;
    }
    // An empty source makes no GL objects and stays supported.
    CreateGpuProgramOutput output;
    GlslGpuProgram empty((ShaderGpuProgramType)1, Code(""), output);
    EXPECT_TRUE(empty.IsSupported());
    EXPECT_EQ(0u, empty.GetGLProgram());
}

// The cache holds four floats per location, so a matrix at location n takes entries 4n to 4n + 15
// and the cache needs a size of at least 4n + 16. With the matrix as the only uniform, a cache
// that counted a single vector for it would be too small.
TEST_F(GlslGpuProgramGLTest, MatricesFitTheCacheAndSkipWhenUnchanged)
{
    CreateGpuProgramOutput output;
    GlslGpuProgram program((ShaderGpuProgramType)1, Code(Program("uniform mat4 _Last;", "_Last * gl_Vertex")), output);
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters::ValueParameter* last = Find(*output.params, "_Last");
    ASSERT_NE(nullptr, last);
    EXPECT_GE(program.GetUniformCache()->GetSize(), (size_t)last->index * 4 + 16);
    m_UseProgram(program.GetGLProgram());
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Get takes row and column. GL stores matrices column by column, so row 0 of column 3 is read
    // back as element 3 * 4 + 0 = 12.
    matrix.Get(0, 3) = 7.0f;
    GLSetShaderMatrixConstant(last->index, matrix, program.GetUniformCache());
    EXPECT_EQ(7.0f, Uniform(program, "_Last", 16)[12]);
    // Differs from the first matrix in one element, which must be enough to get past the values
    // the cache kept from the first call.
    Matrix4x4f other = matrix;
    other.Get(0, 3) = 8.0f;
    GLSetShaderMatrixConstant(last->index, other, program.GetUniformCache());
    EXPECT_EQ(8.0f, Uniform(program, "_Last", 16)[12]);
}

TEST_F(GlslGpuProgramGLTest, DeviceBindsTheProgramAndSetsItsWorldMatrices)
{
    // The built-in names are started before the program is constructed and cleaned up after it is
    // destroyed, so they exist for its whole life.
    InitializeBuiltinShaderParamNames();
    CreateGpuProgramOutput output;
    // Allocated from kMemGfxDevice, unlike the stack programs of the other tests, because it is
    // handed to DestroyGpuProgram at the end.
    GlslGpuProgram* program = ORVEL_NEW(GlslGpuProgram, kMemGfxDevice)(
        (ShaderGpuProgramType)1,
        Code(Program("uniform mat4 _Object2World;\nuniform mat4 _World2Object;",
                     "_Object2World * _World2Object * gl_Vertex")),
        output);
    ASSERT_TRUE(program->IsSupported());
    // One linked program covers the vertex and the fragment stage, so it is passed in slot 1 alone
    // and the other slots stay null.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, output.params};
    const std::vector<uint8_t> values = Values({});
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    m_Device->SetShadersThreadable(programs, params, buffers);
    EXPECT_EQ(program->GetGLProgram(), m_Device->GetState().currentProgram);
    // The program in slot 1 must make stages 1 and 2 active. Entry 0 is not compared, as the loop
    // starts at 1.
    const bool expectedActive[kShaderTypeCount] = {true, true, true, false, false, false};
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        EXPECT_EQ(expectedActive[stage], m_Device->IsShaderActive((ShaderType)stage)) << stage;

    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 3.0f; // a translation by 3 along x
    // The uniforms are read only after BeforeDrawCall, the point by which the new matrix must have
    // reached the program. The inverse of a translation by 3 is one by -3, so _World2Object shows
    // that the inverse was sent and not a second copy of the matrix.
    m_Device->SetWorldMatrix(world);
    m_Device->BeforeDrawCall();
    EXPECT_EQ(3.0f, Uniform(*program, "_Object2World", 16)[12]);
    EXPECT_EQ(-3.0f, Uniform(*program, "_World2Object", 16)[12]);

    m_Device->DestroyGpuProgram(program);
    // Destroying the bound program must also take it out of the device's active stages, or the
    // device would go on using a program that no longer exists.
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderVertex));
    CleanupBuiltinShaderParamNames();
}
