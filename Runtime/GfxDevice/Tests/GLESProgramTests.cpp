/*
 * Follows a GLSL program from its source text to the pixels it draws. GlslGpuProgramGLES cuts the
 * text into stage blocks, compiles and links them, and fills a CreateGpuProgramOutput with vertex
 * channels and parameters; applying the program then reads a byte buffer of values that refers to
 * those parameters by position. Fixtures on the recording GL compare exact calls, including
 * uploads, fences and draw counts, while those on llvmpipe check real reflection and read pixels
 * back. Both kinds register the common property names before the device is made and publish it
 * through SetRealGfxDevice, and they undo this in reverse order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/Tests/FakeDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/TextureFormats/Image.h"

// GLSL programs of the GL core device: stage splitting, attribute binding and
// the uniform cache on the recording GL; compilation and reflection on llvmpipe.

namespace
{
// Copies the characters without a terminating zero, so the program under test has to rely on the
// array's size. The resized memory holds no defined values until memcpy fills it.
dynamic_array<uint8_t> Code(const std::string& text)
{
    dynamic_array<uint8_t> code(kMemDynamicArray);
    code.resize_uninitialized(text.size());
    std::memcpy(code.data(), text.data(), text.size());
    return code;
}

class GLESProgramFakeTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        Lumora::CommonPropertyNames::StaticInitialize();
        device.reset(new FakeDeviceGLES());
        ASSERT_TRUE(device->Start(kGfxLevelCore45));
        SetRealGfxDevice(device.get());
        gl.Reset();
    }
    // The global pointer is cleared before the device is destroyed, so nothing can reach a dead
    // device through it. The property names go last, which keeps them available while the device
    // shuts down.
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        device.reset();
        Lumora::CommonPropertyNames::StaticCleanup();
    }
    std::unique_ptr<FakeDeviceGLES> device;
};

// Expects exactly one bind of that name at that location. Count also accepts just the beginning of
// a call, as other tests use it, so the closing parenthesis is needed to keep a longer name with
// the same beginning from matching.
bool Bound(const RecordingGL& gl, int location, const char* name)
{
    return gl.Count("glBindAttribLocation(" + std::to_string(location) + "," + name + ")") == 1;
}
} // namespace

TEST(GLSLDefineBlockTest, ExtractsNestedBlocksAndKeepsTheRest)
{
    const OrvelStr source = "common\n#ifdef VERTEXLIT\nno\n#endif\n#ifdef VERTEX\nv1\n#if A\nx\n#endif\nv2\n#endif\nmid\n#ifdef VERTEX\nv3\n#endif\ntail";
    OrvelStr rest;
    // VERTEXLIT only begins with the wanted word and must stay in the rest. The inner #if has its
    // own #endif, so the search has to count nesting to find where the block ends. The two VERTEX
    // bodies are joined in source order, and the newline after each closing #endif is removed with
    // the block, which is why a single line break stands before mid.
    EXPECT_EQ(glsl::ExtractDefineBlock("VERTEX", source, &rest), "\nv1\n#if A\nx\n#endif\nv2\n\nv3\n");
    EXPECT_EQ(rest, "common\n#ifdef VERTEXLIT\nno\n#endif\nmid\ntail");
    OrvelStr none;
    // When no block of that name exists, the result is empty and the rest is the whole source,
    // unchanged.
    EXPECT_EQ(glsl::ExtractDefineBlock("HULL", source, &none), "");
    EXPECT_EQ(none, source);
    // Blocks back to back keep no copy of the text after them in the rest.
    OrvelStr adjacent;
    EXPECT_EQ(glsl::ExtractDefineBlock("DOMAIN", OrvelStr("#ifdef DOMAIN a\n#endif#ifdef DOMAIN b\n#endif\nrest"), &adjacent),
              " a\n b\n");
    EXPECT_EQ(adjacent, "rest");
    // An unterminated block ends the search.
    EXPECT_EQ(glsl::ExtractDefineBlock("VERTEX", OrvelStr("#ifdef VERTEX\nopen"), nullptr), "");

    bool zero = false;
    // The arguments are the name, its length and the element count. A bracket with nothing before
    // it is no array; "a[0]" is one even with a single element, and sets the flag; plain "a" is
    // one because its count is 2. The last call also has to reset the flag, which is still true
    // from the call before.
    EXPECT_FALSE(IsShaderParameterArray("[0]", 3, 1, &zero));
    EXPECT_FALSE(zero);
    EXPECT_TRUE(IsShaderParameterArray("a[0]", 4, 1, &zero));
    EXPECT_TRUE(zero);
    EXPECT_TRUE(IsShaderParameterArray("a", 1, 2, &zero));
    EXPECT_FALSE(zero);
}

TEST_F(GLESProgramFakeTest, StagesShareTheCommonTextAndShortBlocksAreDropped)
{
    CreateGpuProgramOutput output;
    const std::string text = "uniform vec4 _Shared;\n#ifdef VERTEX\nvoid main() { gl_Position = _Shared; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() {}\n#endif\n#ifdef HULL\n\n#endif\n";
    // With tessellation available, the missing hull stage can only be due to its block, which
    // holds nothing but line breaks.
    gGraphicsCaps.gles.hasTessellationShader = true;
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code(text), output);
    EXPECT_TRUE(program.IsSupported());
    ASSERT_EQ(gl.shaderSources.size(), 2u);
    // rfind with position 0 looks only at the start of the string, so a result of 0 means that the
    // source begins with the shared declaration.
    EXPECT_EQ(gl.shaderSources[0].rfind("uniform vec4 _Shared;", 0), 0u);
    EXPECT_EQ(gl.shaderSources[1].rfind("uniform vec4 _Shared;", 0), 0u);
    EXPECT_FALSE(program.HasStage(kShaderHull));
    EXPECT_TRUE(program.HasStage(kShaderVertex));
    ASSERT_NE(output.params, nullptr);
}

TEST_F(GLESProgramFakeTest, ESLevelsGetAVersionLineOnlyWhenTheyLackOne)
{
    gGraphicsCaps.gles.level = kGfxLevelES3;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program((ShaderGpuProgramType)4,
                               Code("#ifdef VERTEX\n#version 300 es\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"), output);
    ASSERT_EQ(gl.shaderSources.size(), 2u);
    // GLSL wants the #version line ahead of all other code, so a stage that brings its own must
    // start with it: the line break that extraction leaves at the front is gone, and no second
    // version line is added. The fragment block has none and gets version 100.
    EXPECT_EQ(gl.shaderSources[0].rfind("#version 300 es", 0), 0u);
    EXPECT_EQ(gl.shaderSources[0].find("#version 100"), std::string::npos);
    EXPECT_EQ(gl.shaderSources[1].rfind("#version 100\n", 0), 0u);
}

TEST_F(GLESProgramFakeTest, AttributesBindByBothNamesAndTheTangentTakesTheFirstFreeComponent)
{
    CreateGpuProgramOutput output;
    // The text mixes two spellings, _gles names and in_ names, and both spellings of the position
    // must land on location 0. The closing comment puts the word TANGENT into the text a second
    // time. That matters because a single occurrence, as in the second program of this test, does
    // not cause a tangent to be bound.
    const std::string vertex = "in vec4 _glesVertex; in vec4 in_POSITION0; in vec4 _glesColor; in vec4 in_TEXCOORD0; in vec4 _glesMultiTexCoord1;"
                               " in vec4 in_TEXCOORD2; in vec4 in_TEXCOORD3; in vec4 in_TANGENT0; // TANGENT\n";
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code("#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n"), output);
    EXPECT_TRUE(Bound(gl, 0, "_glesVertex"));
    EXPECT_TRUE(Bound(gl, 0, "in_POSITION0"));
    EXPECT_TRUE(Bound(gl, 1, "_glesColor"));
    EXPECT_TRUE(Bound(gl, 3, "in_TEXCOORD0"));
    ChannelAssigns& channels = *output.channels;
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord0);
    // Texture coordinates 1..3 take components 5..7; the tangent takes 8 at location 7.
    EXPECT_EQ(channels.GetSourceForTarget((VertexComponent)8), kShaderChannelTangent);
    EXPECT_TRUE(Bound(gl, 7, "in_TANGENT0"));

    gl.Reset();
    CreateGpuProgramOutput once;
    GlslGpuProgramGLES single((ShaderGpuProgramType)6,
                              Code("#ifdef VERTEX\nin vec4 in_TANGENT0;\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n"), once);
    EXPECT_EQ(gl.Count("glBindAttribLocation"), 0) << "one TANGENT binds nothing";

    // Components 6..11 taken (texture coordinates 2..7): the tangent goes to 12, location 11.
    ChannelAssigns full;
    for (int c = 6; c <= 11; ++c)
        full.Bind(kShaderChannelTexCoord3, (VertexComponent)c);
    gl.Reset();
    gGraphicsCaps.gles.maxAttributes = 16;
    // Empty code gives a program object on which nothing has been built, so CompileProgram can be
    // called directly with channel assignments that are already partly filled. The limit of 16
    // attributes set above leaves room for location 11; components and locations differ by one
    // here, as with 8 and 7 earlier.
    GlslGpuProgramGLES tangent((ShaderGpuProgramType)6, dynamic_array<uint8_t>(kMemDynamicArray), once);
    ASSERT_TRUE(tangent.CompileProgram(OrvelStr("in vec4 _glesTANGENT; // TANGENT"), OrvelStr("void main(){}"), OrvelStr(), OrvelStr(), OrvelStr(), full));
    EXPECT_EQ(full.GetSourceForTarget((VertexComponent)12), kShaderChannelTangent);
    EXPECT_TRUE(Bound(gl, 11, "_glesTANGENT"));
}

TEST_F(GLESProgramFakeTest, AttributeLocationsBeyondTheLimitStopTheBinding)
{
    gGraphicsCaps.gles.maxAttributes = 4;
    GfxTestLogCapture log;
    CreateGpuProgramOutput output;
    // With a limit of 4 the valid locations are 0 to 3. The second texture coordinate takes
    // component 5 and so location 4, the first one outside, which stops the binding with an error
    // while the position keeps location 0.
    GlslGpuProgramGLES program((ShaderGpuProgramType)6,
                               Code("#ifdef VERTEX\nin vec4 _glesVertex; in vec4 _glesMultiTexCoord1;\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n"), output);
    EXPECT_TRUE(Bound(gl, 0, "_glesVertex"));
    EXPECT_EQ(gl.Count("glBindAttribLocation(4"), 0);
    bool found = false;
    for (const auto& m : log.messages)
        found = found || m.first == "Shader uses too many vertex attributes for this platform";
    EXPECT_TRUE(found);
    EXPECT_TRUE(program.IsSupported()) << "the link goes on";
}

TEST_F(GLESProgramFakeTest, FailedBuildsAreUnsupportedWithANote)
{
    GfxTestLogCapture log;
    // Makes compilation on the recording GL fail. The output has no shader name set, which is why
    // the note says '<unknown>'.
    gl.compileStatus = 0;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code("#ifdef VERTEX\nvoid main(){}\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n"), output);
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(program.GetProgram(), 0u);
    bool found = false;
    for (const std::string& line : log.consoleLines)
        found = found || line == "Note: Creation of internal variant of shader '<unknown>' failed.\n";
    EXPECT_TRUE(found);

    // Empty code: supported, no program, applying does nothing.
    gl.Reset();
    CreateGpuProgramOutput empty;
    GlslGpuProgramGLES nothing((ShaderGpuProgramType)6, dynamic_array<uint8_t>(kMemDynamicArray), empty);
    EXPECT_TRUE(nothing.IsSupported());
    // Passing a null value buffer is allowed here only because there is no program: the call
    // returns before it reads any record.
    nothing.ApplyGpuProgram(GpuProgramParameters(), nullptr);
    EXPECT_EQ(gl.calls.size(), 0u);
}

TEST_F(GLESProgramFakeTest, TheUniformCacheComparesBitPatterns)
{
    GpuProgramParameters params;
    params.AddVectorParam(2, kShaderParamFloat, 4, "_CacheVector", -1, nullptr);
    params.AddVectorParam(3, kShaderParamFloat, 1, "_CacheFloat", -1, nullptr);
    params.AddVectorParam(5, kShaderParamInt, 4, "_CacheInt", -1, nullptr);
    params.MakeReady();
    UniformCacheGLES cache;
    cache.Create(params);
    // The cache is indexed directly by uniform location, so it needs one entry more than the
    // highest location: 2, 3 and 5 give 6 entries, including some that no parameter uses.
    EXPECT_EQ(cache.count, 6u);
    const float v[4] = {1, 2, 3, 4};
    CachedUniform4(cache, kShaderParamFloat, 2, v);
    CachedUniform4(cache, kShaderParamFloat, 2, v);
    EXPECT_EQ(gl.Count("glUniform4fv(2"), 1);
    // 0.0 and -0.0 are equal as floats but differ in the sign bit, so a comparison of bits sees a
    // change and uploads again. The count of 2 also shows that the first zero was sent, so a fresh
    // entry does not pass for one that already holds zero.
    const float zero[4] = {0, 0, 0, 0}, negativeZero[4] = {-0.0f, 0, 0, 0};
    CachedUniform1(cache, kShaderParamFloat, 3, zero);
    CachedUniform1(cache, kShaderParamFloat, 3, negativeZero);
    EXPECT_EQ(gl.Count("glUniform1fv(3"), 2);
    // Integer parameters arrive as floats and are cut toward zero on conversion: 1.9 becomes 1 and
    // -2.9 becomes -2.
    const float ints[4] = {1.9f, -2.9f, 3, 4};
    CachedUniform4(cache, kShaderParamInt, 5, ints);
    EXPECT_EQ(gl.Count("glUniform4iv(5,1,-2,3,4)"), 1);
    cache.Destroy();
    EXPECT_EQ(cache.count, 0u);
}

TEST_F(GLESProgramFakeTest, ApplyWalksTheValueRecords)
{
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code("#ifdef VERTEX\nvoid main(){}\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n"), output);
    GpuProgramParameters params;
    params.AddVectorParam(0, kShaderParamFloat, 4, "_ApplyA", -1, nullptr);
    params.AddVectorParam(1, kShaderParamFloat, 0, "_ApplyArr", -1, nullptr);
    params.AddMatrixParam(4, kShaderParamFloat, "_ApplyM", 4, 4, -1, nullptr);
    params.MakeReady();
    // The program's text declares no uniforms, so its own cache has no room for the locations 0, 1
    // and 4 made up here. It has to be created again from the hand-built parameters before they
    // are applied.
    program.GetUniformCache().Create(params);
    // Records in list order; a 0-column vector takes 20 bytes but uploads nothing.
    dynamic_array<uint8_t> buffer(kMemDynamicArray);
    // Appends raw bytes. The old size is kept before the resize, and data() is read after it,
    // because growing the array can move its storage.
    auto put = [&buffer](const void* p, size_t n) {
        const size_t at = buffer.size();
        buffer.resize_uninitialized(at + n);
        std::memcpy(buffer.data() + at, p, n);
    };
    const std::vector<GpuProgramParameters::ValueParameter>& values = params.GetValueParams();
    // A record is the 4-byte position in the parameter list followed by its data, 16 bytes for a
    // vector and 64 for a matrix. The three records take 20, 20 and 68 bytes. The reader steps by
    // these sizes, so a wrong one would shift everything after it.
    for (uint32_t i = 0; i < values.size(); ++i)
    {
        put(&i, 4);
        float data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        put(data, values[i].rowCount > 1 ? 64 : 16);
    }
    // The marker 0xFFFFFFFF ends the values, then comes a texture count of 0, and a second marker
    // ends the list of buffer parameters. All three words are needed even when there are no
    // textures or buffers.
    const uint32_t end = 0xFFFFFFFFu, none = 0;
    put(&end, 4);
    put(&none, 4);
    put(&end, 4);
    gl.Reset();
    program.ApplyGpuProgram(params, buffer.data());
    EXPECT_EQ(gl.Count("glUniform4fv(0,1,2,3,4)"), 1) << gl.Joined();
    EXPECT_EQ(gl.Count("glUniform4fv(1"), 0);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv"), 1);
    gl.Reset();
    // Applying the same bytes again goes through the program's uniform cache, which finds the
    // stored vector unchanged.
    program.ApplyGpuProgram(params, buffer.data());
    EXPECT_EQ(gl.Count("glUniform4fv"), 0) << "unchanged values are not uploaded again";
}

// Compilation and reflection on Mesa's software rasteriser.
namespace
{
/// The value parameter of that name, outside (cb -1) or inside a constant buffer.
const GpuProgramParameters::ValueParameter* FindParam(const GpuProgramParameters& params, int32_t name, int* cb = nullptr)
{
    // The plain list is searched before the constant buffers, so a name present in both is found
    // outside them. If the name is nowhere, the result is null and cb keeps its old value, which
    // lets a caller start it at -2 to tell the cases apart.
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        if (p.name == name)
        {
            if (cb != nullptr)
                *cb = -1;
            return &p;
        }
    for (size_t i = 0; i < params.GetConstantBuffers().size(); ++i)
        for (const GpuProgramParameters::ValueParameter& p : params.GetConstantBuffers()[i].valueParams)
            if (p.name == name)
            {
                if (cb != nullptr)
                    *cb = (int)i;
                return &p;
            }
    return nullptr;
}

// Returns a pointer into the parameter object's own list, or null when the name is absent. It is
// valid only as long as that list is left unchanged.
const GpuProgramParameters::BufferParameter* FindBuffer(const GpuProgramParameters& params, int32_t name)
{
    for (const GpuProgramParameters::BufferParameter& b : params.GetBufferParams())
        if (b.name == name)
            return &b;
    return nullptr;
}

class GLESProgramLlvmpipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        Lumora::CommonPropertyNames::StaticInitialize();
        gGraphicsCaps = GraphicsCaps();
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(kGfxLevelCore45));
        SetRealGfxDevice(device.get());
    }
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        device.reset();
        Lumora::CommonPropertyNames::StaticCleanup();
        gGraphicsCaps = GraphicsCaps();
    }
    // Parameters store a property name as its integer index, so the tests turn text into the same
    // index and compare numbers.
    static int32_t Name(const char* text) { return Lumora::FastPropertyName(text).index; }

    std::unique_ptr<GfxDeviceGLES> device;
};

// Each declaration stands for one kind of parameter that reflection has to recognise. main uses
// all of the loose uniforms, because a linker may drop unused ones and they would then not be
// reported; the index computed at run time keeps the whole of _Big alive. The two pad vectors can
// stay unused, since std140 fixes the layout of the block, and they push _BArr to byte 32.
const char* const kReflectedProgram =
    "#version 430\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\n"
    "uniform vec4 _Color;\n"
    "uniform vec4 _Arr[3];\n"
    "layout(std140) uniform Block { vec4 _Pad0; vec4 _Pad1; vec4 _BArr[3]; };\n"
    "void main() { gl_Position = in_POSITION0 + _Color + _Arr[0] + _Arr[1] + _Arr[2] + _BArr[0] + _BArr[1] + _BArr[2]; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "uniform sampler2DShadow hlslcc_zcmp_ShadowMap;\n"
    "struct LightSource { vec4 position; };\n"
    "uniform LightSource _glesLightSource[4];\n"
    "uniform vec4 _Big[150];\n"
    "layout(binding = 0, offset = 4) uniform atomic_uint pos_counter;\n"
    "layout(std430, binding = 2) buffer pos { vec4 data[]; };\n"
    "layout(std430, binding = 3) buffer other { vec4 odata[]; };\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  uint c = atomicCounterIncrement(pos_counter);\n"
    "  data[c] = vec4(1.0); odata[0] = vec4(2.0);\n"
    "  color = texture(_MainTex, vec2(0.5)) + vec4(texture(hlslcc_zcmp_ShadowMap, vec3(0.5))) + _glesLightSource[2].position\n"
    "        + _Big[int(gl_FragCoord.x)];\n"
    "}\n"
    "#endif\n";
} // namespace

TEST_F(GLESProgramLlvmpipeTest, ReflectionRegistersEveryKindOfParameter)
{
    GfxTestLogCapture log;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code(kReflectedProgram), output);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(program.GetProgram(), 0u);
    const GpuProgramParameters& params = *output.params;
    ApiGLES& api = device->GetApi();
    // Here gl is the name of the linked program, which is passed to the driver to look up the
    // expected locations.
    const uint32_t gl = program.GetProgram();

    const GpuProgramParameters::ValueParameter* color = FindParam(params, Name("_Color"));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->colCount, 4);
    EXPECT_EQ(color->index, api.glGetUniformLocation(gl, "_Color"));
    const GpuProgramParameters::ValueParameter* arr = FindParam(params, Name("_Arr"));
    ASSERT_NE(arr, nullptr);
    // The array as a whole is listed with 0 columns, and its elements follow under names with the
    // number appended, such as _Arr1 for _Arr[1]. Each element carries its own uniform location.
    EXPECT_EQ(arr->colCount, 0);
    for (int i = 0; i < 3; ++i)
    {
        const std::string element = "_Arr" + std::to_string(i);
        const GpuProgramParameters::ValueParameter* p = FindParam(params, Name(element.c_str()));
        ASSERT_NE(p, nullptr) << element;
        EXPECT_EQ(p->index, api.glGetUniformLocation(gl, ("_Arr[" + std::to_string(i) + "]").c_str()));
    }
    // The block's array sits at 32, 48 and 64 in its constant buffer.
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    EXPECT_EQ(params.GetConstantBuffers()[0].name, Name("Block"));
    for (int i = 0; i < 3; ++i)
    {
        int cb = -2;
        const GpuProgramParameters::ValueParameter* p = FindParam(params, Name(("_BArr" + std::to_string(i)).c_str()), &cb);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(cb, 0);
        // For a member of a constant buffer the index is a byte offset and not a uniform location.
        // std140 spaces vec4 elements 16 bytes apart, so element 2 sits at 32 + 32 = 64.
        EXPECT_EQ(p->index, 32 + 16 * i);
    }
    // Samplers in GL's order, each set to its unit.
    ASSERT_EQ(params.GetTextureParams().size(), 2u);
    for (int unit = 0; unit < 2; ++unit)
    {
        const GpuProgramParameters::TextureParameter& t = params.GetTextureParams()[unit];
        EXPECT_EQ(t.index, unit);
        // The driver may list the two samplers in either order, so the GL name is chosen from what
        // the parameter reports. The shadow sampler is registered without its hlslcc_zcmp_ prefix,
        // but the driver still has to be asked by the full name.
        const char* glName = t.name == Name("_MainTex") ? "_MainTex" : "hlslcc_zcmp_ShadowMap";
        EXPECT_TRUE(t.name == Name("_MainTex") || t.name == Name("_ShadowMap"));
        GLint value = -1;
        api.glGetUniformiv(gl, api.glGetUniformLocation(gl, glName), &value);
        EXPECT_EQ(value, unit);
    }
    // The position member of element 2 of the light array is registered under a built-in name that
    // ends in the element's number.
    EXPECT_NE(FindParam(params, Name("orvel_LightPosition2")), nullptr);
    // Arrays stop at 99 elements, with one error.
    EXPECT_NE(FindParam(params, Name("_Big98")), nullptr);
    // Elements 0 to 98 make up the 99 that are allowed, so _Big98 is the last one registered. The
    // other 51 are left out together, with one message instead of one for each.
    EXPECT_EQ(FindParam(params, Name("_Big99")), nullptr);
    int errors = 0;
    for (const auto& m : log.messages)
        errors += m.first == "GLSL: array sizes larger than 99 not supported";
    EXPECT_EQ(errors, 1);
    // Storage blocks with and without a counter.
    if (GetGraphicsCaps().hasComputeShaders)
    {
        // A counter belongs to a storage block when it has the block's name followed by _counter,
        // so pos_counter goes with pos. Index and offset come from the counter's layout, binding 0
        // and offset 4; the block other has no such counter and gets -1 and 0.
        const GpuProgramParameters::BufferParameter* withCounter = FindBuffer(params, Name("pos"));
        ASSERT_NE(withCounter, nullptr);
        EXPECT_EQ(withCounter->index, 2);
        EXPECT_EQ(withCounter->counterIndex, 0);
        EXPECT_EQ(withCounter->counterOffset, 4);
        const GpuProgramParameters::BufferParameter* without = FindBuffer(params, Name("other"));
        ASSERT_NE(without, nullptr);
        EXPECT_EQ(without->index, 3);
        EXPECT_EQ(without->counterIndex, -1);
        EXPECT_EQ(without->counterOffset, 0);
    }
}

TEST_F(GLESProgramLlvmpipeTest, GeometryStagesRecordTheirInputPrimitive)
{
    // The version line stands outside the blocks, so it is part of the common text and becomes the
    // first line of every stage.
    const char* text = "#version 330\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                       "#ifdef GEOMETRY\nlayout(triangles) in; layout(triangle_strip, max_vertices = 3) out;\n"
                       "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }\n#endif\n"
                       "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code(text), output);
    ASSERT_TRUE(program.IsSupported());
    EXPECT_TRUE(program.HasStage(kShaderGeometry));
    EXPECT_EQ(program.GetGeometryInputPrimitive(), kPrimitiveTriangles);
}

// A whole frame on the device: clear, one triangle with a constant-colour program, present, read back.
TEST_F(GLESProgramLlvmpipeTest, DrawsATriangleInAHeadlessFrame)
{
    const char* text = "#version 330\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";
    // Made through the device's program factory, as shaders make theirs.
    CreateGpuProgramOutput output;
    GpuProgram* made = device->CreateGpuProgram((ShaderGpuProgramType)6, Code(text), output);
    ASSERT_NE(made, nullptr);
    // The factory returns the base class, so the kind is checked before the static_cast, which
    // does no check of its own.
    ASSERT_EQ(made->GetStage(), GlslGpuProgramGLES::kProgramKind);
    GlslGpuProgramGLES* program = static_cast<GlslGpuProgramGLES*>(made);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& params = *output.params;
    ASSERT_EQ(params.GetValueParams().size(), 1u) << "the MVP is a built-in, not a value";
    EXPECT_GE(params.GetBuiltinParams().mat[0].gpuIndex, 0);

    // Clockwise: with neither backface flag set the device's front faces are clockwise.
    const float triangle[9] = {-0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f};
    GfxBuffer* vertices = device->CreateVertexBuffer();
    device->UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(triangle), triangle, 0);
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex].dimension = 3;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    // The stride of 12 bytes is three floats, matching the dimension of 3 in the layout. The range
    // below draws without indices: its index count is 0, its vertex count 3 and its instance count
    // 1.
    const VertexStreamSource streams[1] = {{vertices, 12, 0}};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1};

    // _Color's record, no textures, no buffers.
    dynamic_array<uint8_t> values(kMemDynamicArray);
    // The first word selects value parameter 0, the only one of this program, and the next four
    // are the bits of the colour's floats. The rest closes the buffer: end of the values, no
    // textures, end of the buffer parameters.
    const uint32_t words[8] = {0, 0x3F800000u, 0, 0x3F800000u, 0x3F800000u, 0xFFFFFFFFu, 0, 0xFFFFFFFFu}; // (1, 0, 1, 1)
    values.resize_uninitialized(sizeof(words));
    std::memcpy(values.data(), words, sizeof(words));

    device->BeginFrame();
    device->SetViewport(RectT<int>(0, 0, 640, 480));
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    device->SetWorldMatrix(Matrix4x4f::identity);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetProjectionMatrix(Matrix4x4f::identity);
    // One program object holds both stages, so a single entry of each array is filled and the
    // others stay null; the fragment stage counts as active all the same. The three arrays have to
    // use the same position.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    device->SetShadersThreadable(programs, paramList, buffers);
    EXPECT_TRUE(device->IsShaderActive(kShaderFragment));
    device->DrawBuffers(nullptr, streams, 1, &range, 1, declaration, *output.channels);
    device->EndFrame();
    device->PresentFrame();

    // With identity matrices the triangle's coordinates are already clip coordinates. Its inside
    // covers the middle of the 640x480 view, while the pixel at (2, 2) lies outside, so the first
    // shows the program's colour and the second the clear colour.
    uint8_t centre[4] = {}, corner[4] = {};
    ASSERT_TRUE(device->CaptureScreenshot(320, 240, 1, 1, centre));
    ASSERT_TRUE(device->CaptureScreenshot(2, 2, 1, 1, corner));
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 255);
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 255);
    EXPECT_EQ(corner[3], 255);
    EXPECT_EQ(device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
    // The same pixels through the image readback, in two layouts.
    uint8_t rgba[4] = {}, argb[4] = {};
    // The same pixel, red 255, green 0, blue 255 and alpha 255, is stored in two byte orders. With
    // alpha in front it reads 255, 255, 0, 255, so a mix-up of the layouts would show in the
    // second and third bytes.
    ImageReference rgbaImage(1, 1, 4, (TextureFormat)4, rgba), argbImage(1, 1, 4, (TextureFormat)5, argb);
    ASSERT_TRUE(device->ReadbackImage(rgbaImage, 320, 240, 1, 1, 0, 0));
    ASSERT_TRUE(device->ReadbackImage(argbImage, 320, 240, 1, 1, 0, 0));
    EXPECT_EQ(std::vector<int>(rgba, rgba + 4), (std::vector<int>{255, 0, 255, 255}));
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 255, 0, 255}));

    // Destroying the program that is in use must also take it out of the device's active state, or
    // later draws would refer to a deleted object.
    device->DestroyGpuProgram(program);
    EXPECT_FALSE(device->IsShaderActive(kShaderFragment));
    device->DeleteBuffer(vertices);
}

// The device's dynamic vertex buffer: a chunk written, released and drawn in a frame.
TEST_F(GLESProgramLlvmpipeTest, DrawsAChunkOfTheDynamicVertexBuffer)
{
    GenericDynamicVBO* vbo = dynamic_cast<GenericDynamicVBO*>(&device->GetDynamicVBO());
    ASSERT_NE(vbo, nullptr);
    // The buffer mode and the minimum sizes follow from one capability. With it the device uses
    // mode 2 and starts at 1048576 bytes for vertices and 65536 for indices; without it, mode 1
    // has no minimum vertex size.
    if (GetGraphicsCaps().gles.hasMapBufferRange2)
    {
        EXPECT_EQ(vbo->GetBufferMode(), 2u);
        EXPECT_EQ(vbo->GetMinVertexBufferSize(), 1048576u);
        EXPECT_EQ(vbo->GetMinIndexBufferSize(), 65536u);
    }
    else
    {
        EXPECT_EQ(vbo->GetBufferMode(), 1u);
        EXPECT_EQ(vbo->GetMinVertexBufferSize(), 0u);
    }
    const char* text = "#version 330\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 1.0, 1.0); }\n#endif\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram((ShaderGpuProgramType)6, Code(text), output);
    ASSERT_NE(program, nullptr);
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex].dimension = 3;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);

    const uint32_t empty[3] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu};
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, output.params};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, (const uint8_t*)empty};
    device->BeginFrame();
    device->SetViewport(RectT<int>(0, 0, 640, 480));
    device->Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device->SetShadersThreadable(programs, paramList, buffers);
    // A quad (two triangles' worth once translated) covering the middle.
    DynamicVBOChunkHandle handle;
    // Asks for room for four vertices of 12 bytes and no indices. The handle's vertexData is the
    // memory to write to, and it may be used only until the chunk is released.
    ASSERT_TRUE(vbo->GetChunk(12, 4, 0, kPrimitiveQuads, &handle));
    const float quad[12] = {-0.5f, -0.5f, 0.0f, -0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f};
    std::memcpy(handle.vertexData, quad, sizeof(quad));
    // States how much was really written, four vertices and no indices. The order of get, write,
    // release and draw has to be kept, since the draw reads what the release has handed over.
    vbo->ReleaseChunk(handle, 4, 0);
    vbo->DrawChunk(handle, *output.channels, 1, declaration, nullptr);
    device->EndFrame();
    device->PresentFrame();

    uint8_t centre[4] = {}, corner[4] = {};
    ASSERT_TRUE(device->CaptureScreenshot(320, 240, 1, 1, centre));
    ASSERT_TRUE(device->CaptureScreenshot(2, 2, 1, 1, corner));
    EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{0, 255, 255, 255}));
    EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
    device->SwapDynamicVBOBuffers(1);
    device->DestroyGpuProgram(program);
}

// The draw path on the recording GL.
namespace
{
class GLESDrawFakeTest : public GLESProgramFakeTest
{
protected:
    // No driver reports built-in matrices here, so they are entered by hand at locations 10, 11
    // and 12, which makes each one easy to tell apart in the recorded calls. The shaders are set
    // with an empty value buffer, and the log is cleared at the end so that it starts with the
    // test's own draws.
    void SetUp() override
    {
        GLESProgramFakeTest::SetUp();
        program = ORVEL_NEW(GlslGpuProgramGLES, kMemGfxDevice)((ShaderGpuProgramType)6, Code("#ifdef VERTEX\nvoid main(){}\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n"), output);
        params.GetBuiltinParams().CheckMatrixParam("glstate_matrix_mvp", 10, 4, 4, 0);
        params.GetBuiltinParams().CheckMatrixParam("glstate_matrix_modelview0", 11, 4, 4, 0);
        params.GetBuiltinParams().CheckMatrixParam("_Object2World", 12, 4, 4, 0);
        params.MakeReady();
        const uint32_t empty[3] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu};
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
        const GpuProgramParameters* list[kShaderTypeCount] = {nullptr, &params};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, (const uint8_t*)empty};
        device->SetShadersThreadable(programs, list, buffers);
        gl.Reset();
    }
    void TearDown() override
    {
        // Must come before the base TearDown, because the program is freed through the device and
        // the base destroys that device.
        device->DestroyGpuProgram(program);
        GLESProgramFakeTest::TearDown();
    }
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = nullptr;
    GpuProgramParameters params;
};
} // namespace

TEST_F(GLESDrawFakeTest, MatricesAreUploadedByDirtyBits)
{
    // Setting a matrix only marks what depends on it; the upload waits for the next draw. This
    // first draw sends all three matrices, and the repeat sends none.
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv(10)"), 1);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv(11)"), 1);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv(12)"), 1);
    EXPECT_EQ(gl.Count("glDrawArrays(4,0,3)"), 1);
    gl.Reset();
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv"), 0) << "nothing changed";
    gl.Reset();
    device->SetProjectionMatrix(Matrix4x4f::identity);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(gl.Joined().find("glUniformMatrix4fv(10)") != std::string::npos, true) << gl.Joined();
    EXPECT_EQ(gl.Count("glUniformMatrix4fv"), 1) << "only the MVP after a projection change";
    gl.Reset();
    // The MVP, the model-view and the object matrix all contain the world matrix, so all three go
    // up again. The projection before it entered only the MVP.
    device->SetWorldMatrix(Matrix4x4f::identity);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(gl.Count("glUniformMatrix4fv"), 3);
}

TEST_F(GLESDrawFakeTest, RangesShareTheFirstBaseVertex)
{
    gGraphicsCaps.gles.hasDrawElementsBaseVertex = false;
    GfxBuffer* vertices = device->CreateVertexBuffer();
    std::vector<uint8_t> data(1024, 0);
    device->UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, data.size(), data.data(), 0);
    GfxBuffer* indices = device->CreateIndexBuffer();
    device->UpdateBuffer(indices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 64, data.data(), 0);
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex].dimension = 3;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    const VertexStreamSource streams[1] = {{vertices, 12, 0}};
    // The base vertices are 5 and 9. Without the base-vertex call the offset has to go into the
    // attribute pointers, which are set up for the whole call from the first range: 5 x 12 = 60
    // bytes. The 9 of the second range does not change them, so ranges passed together need a
    // common base vertex.
    const DrawBuffersRange ranges[2] = {{kPrimitiveTriangles, 0, 3, 5, 0, 3, 1}, {kPrimitiveTriangles, 6, 3, 9, 0, 3, 1}};
    gl.Reset();
    device->DrawBuffers(indices, streams, 1, ranges, 2, declaration, channels);
    EXPECT_EQ(gl.Count("glDrawElements"), 2);
    EXPECT_EQ(gl.Count("glDrawElementsBaseVertex"), 0);
    EXPECT_EQ(gl.attribOffsets[0], 60u) << "base vertex 5 of the first range, stride 12";
    // Both buffers count as drawn this frame.
    EXPECT_TRUE(BufferUpdateCausesStallGLES(static_cast<VertexBufferGLES*>(vertices)->GetDataBuffer()));

    gl.Reset();
    // Without a declaration the vertex layout is unknown, so the call returns before it makes any
    // GL call.
    device->DrawBuffers(indices, streams, 1, ranges, 2, nullptr, channels);
    EXPECT_EQ(gl.calls.size(), 0u) << "no declaration: nothing drawn";
    device->DeleteBuffer(vertices);
    device->DeleteBuffer(indices);
}

TEST(GLESSoftwareRasterizerTest, RendererStringsThatNameACPURasteriser)
{
    struct Case
    {
        const char* renderer;
        bool software;
    };
    // The decision rests on the rasteriser's name and not on the driver family, since Mesa also
    // serves real GPUs. An empty or null string counts as hardware, so the caller can pass on what
    // it got from GL without a check.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gles::IsSoftwareRasterizer(c.renderer), c.software) << (c.renderer != nullptr ? c.renderer : "(null)");
}

namespace
{
// Draws of a given size on a device started on a renderer of the test's choice.
class GLESQueuedDrawsFakeTest : public GLESFakeTest
{
protected:
    // Called from the test body instead of SetUp, because the renderer string and the missing
    // functions have to be in place before the device starts and looks at them. The log is cleared
    // at the end, so it holds none of the calls for creating buffers.
    void StartOn(const char* renderer)
    {
        Lumora::CommonPropertyNames::StaticInitialize();
        gl.renderer = renderer;
        device.reset(new FakeDeviceGLES());
        ASSERT_TRUE(device->Start(kGfxLevelCore45));
        SetRealGfxDevice(device.get());
        vertices = device->CreateVertexBuffer();
        std::vector<uint8_t> data(1024, 0);
        device->UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, data.size(), data.data(), 0);
        indices = device->CreateIndexBuffer();
        device->UpdateBuffer(indices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 64, data.data(), 0);
        VertexChannelsInfo layout = {};
        layout.channels[kShaderChannelVertex].dimension = 3;
        declaration = device->GetVertexDeclaration(layout);
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        gl.Reset();
    }
    // Can run twice, once from a test that wants to see the calls made at shutdown and again from
    // TearDown; the null device marks that the work is done. The buffers are deleted first because
    // that needs the device.
    void Stop()
    {
        if (device == nullptr)
            return;
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indices);
        SetRealGfxDevice(nullptr);
        device.reset();
        Lumora::CommonPropertyNames::StaticCleanup();
    }
    void TearDown() override { Stop(); }
    /// One indexed range, or an unindexed one when indexed is false.
    void Draw(uint32_t count, uint32_t instances, bool indexed = true)
    {
        // For an indexed draw, count is the number of indices over 3 vertices; otherwise the index
        // count is 0 and count is the number of vertices. This lets the tests load the same budget
        // in both ways.
        const VertexStreamSource streams[1] = {{vertices, 12, 0}};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, indexed ? count : 0, 0, 0, indexed ? 3 : count, instances};
        device->DrawBuffers(indexed ? indices : nullptr, streams, 1, &range, 1, declaration, channels);
    }
    // Keeps the recorded calls whose text contains "Sync(", which covers creating, waiting for and
    // deleting a fence, and joins them in call order. The order is part of what the tests compare.
    std::string Syncs() const
    {
        std::string joined;
        for (const std::string& call : gl.calls)
            if (call.find("Sync(") != std::string::npos)
                joined += (joined.empty() ? "" : " ") + call;
        return joined;
    }

    std::unique_ptr<FakeDeviceGLES> device;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
};
} // namespace

TEST_F(GLESQueuedDrawsFakeTest, ACPURasteriserIsFencedEveryBudgetAndWaitsForTheFenceBefore)
{
    StartOn("llvmpipe (LLVM 15.0.6, 256 bits)");
    const uint32_t budget = (uint32_t)gles::kQueuedIndexBudget;
    // The first draw stops three indices short and the next one adds exactly those three, which
    // shows that reaching the budget is enough to set a fence.
    Draw(budget - 3, 1);
    EXPECT_EQ(Syncs(), "") << "below the budget nothing waits";
    Draw(3, 1);
    EXPECT_EQ(Syncs(), "glFenceSync(1)") << "the first budget only sets a fence";
    gl.Reset();
    // Instances count as the indices they draw; unindexed draws count vertices.
    Draw(budget / 4, 2);
    Draw(budget / 2, 1, false);
    EXPECT_EQ(Syncs(), "glFenceSync(2) glClientWaitSync(1,1) glDeleteSync(1)")
        << "the next fence is set, then the one before is waited for (flushing) and deleted";
    gl.Reset();
    // A single draw of three budgets still sets one fence, because a draw is not split and the
    // check runs once for it.
    Draw(budget * 3, 1);
    EXPECT_EQ(Syncs(), "glFenceSync(3) glClientWaitSync(2,1) glDeleteSync(2)") << "one fence per draw at most";
    EXPECT_EQ(gl.Count("glDrawElements"), 1) << "the draw itself is issued as before";
    gl.Reset();
    Stop();
    EXPECT_EQ(Syncs(), "glDeleteSync(3)") << "the device deletes the fence it still holds";
}

TEST_F(GLESQueuedDrawsFakeTest, AGPUIsNeverFenced)
{
    StartOn("NVIDIA GeForce RTX 3060/PCIe/SSE2");
    // Four full budgets would set four fences on a software renderer; here the draws go through
    // without any sync call.
    for (int i = 0; i < 4; ++i)
        Draw((uint32_t)gles::kQueuedIndexBudget, 1);
    EXPECT_EQ(Syncs(), "");
    EXPECT_EQ(gl.Count("glDrawElements"), 4);
}

TEST_F(GLESQueuedDrawsFakeTest, ACPURasteriserWithoutSyncObjectsIsNotFenced)
{
    // Must be set before StartOn, since the device looks up its functions while it starts. Without
    // them the fencing is left out, but the draws still have to be made.
    gl.missing = {"glFenceSync", "glClientWaitSync", "glDeleteSync"};
    StartOn("llvmpipe (LLVM 15.0.6, 256 bits)");
    for (int i = 0; i < 4; ++i)
        Draw((uint32_t)gles::kQueuedIndexBudget, 1);
    EXPECT_EQ(Syncs(), "");
    EXPECT_EQ(gl.Count("glDrawElements"), 4);
}

TEST_F(GLESProgramFakeTest, UnusableStagesAreReported)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    gGraphicsCaps.gles.hasVertexTextures = 0;
    gGraphicsCaps.gles.hasGeometryShader = true;
    gl.geometryInputType = 0x0007; // GL_QUADS: no geometry input the engine knows
    // The two cases end differently. A vertex stage that reads textures without support is left
    // out and the fragment stage is still compiled, while a geometry stage with an unknown input
    // primitive makes the whole program unsupported.
    const Case cases[] = {
        {"#ifdef VERTEX\nuniform sampler2D t; void main() { texture2D(t, vec2(0.0)); }\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n",
         "GLES20: vprog textures are used, but not supported.\n"},
        {"#ifdef VERTEX\nvoid main(){}\n#endif\n#ifdef GEOMETRY\nvoid main(){}\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n",
         "GLSL shader program has a geometry shader with unsupported primitive input type"},
    };
    for (const Case& c : cases)
    {
        GfxTestLogCapture log;
        // The recorded sources pile up over the cases, so they are cleared for the count of
        // compiled stages to refer to this case alone.
        gl.shaderSources.clear();
        CreateGpuProgramOutput output;
        output.shaderName = "Tests/Stage";
        GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code(c.text), output);
        bool found = false;
        // The expected text may end in a line break that the captured message lacks, so a message
        // that ends with a full stop is also compared with the break added.
        for (const auto& m : log.messages)
            found = found || m.first + (m.first.back() == '.' ? "\n" : "") == c.message || m.first == c.message;
        EXPECT_TRUE(found) << c.message;
        if (std::string(c.message).find("vprog") != std::string::npos)
        {
            EXPECT_EQ(gl.shaderSources.size(), 1u) << "the vertex stage is left out";
            EXPECT_EQ(program.GetShader(kShaderVertex), 0u);
        }
        else
        {
            EXPECT_FALSE(program.IsSupported());
            EXPECT_EQ(program.GetProgram(), 0u);
            bool note = false;
            for (const std::string& line : log.consoleLines)
                note = note || line == "Note: Creation of internal variant of shader 'Tests/Stage' failed.\n";
            EXPECT_TRUE(note);
        }
    }
}

TEST_F(GLESProgramLlvmpipeTest, TooManyTexturesMarkTheProgramUnsupported)
{
    const char* text = "#version 330\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                       "#ifdef FRAGMENT\nuniform sampler2D a; uniform sampler2D b; uniform sampler2D c;\nout vec4 o;\n"
                       "void main() { o = texture(a, vec2(0.0)) + texture(b, vec2(0.0)) + texture(c, vec2(0.0)); }\n#endif\n";
    // Lowered after the device has started and before the program is built, so three samplers
    // exceed it. The program still links and keeps its GL name; only its supported flag is false,
    // unlike a failed build, which has no program.
    gGraphicsCaps.maxTexUnits = 2;
    GfxTestLogCapture log;
    CreateGpuProgramOutput output;
    output.shaderName = "Tests/ThreeTextures";
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code(text), output);
    EXPECT_NE(program.GetProgram(), 0u);
    EXPECT_FALSE(program.IsSupported());
    bool found = false;
    for (const std::string& line : log.consoleLines)
        found = found || line == "Warning: Shader 'Tests/ThreeTextures' exceeds the number of texture image units, marking as unsupported.\n";
    EXPECT_TRUE(found);
}

// Grabs from a multisampled target: a whole-surface grab resolves straight into
// the destination, a part goes through one temporary surface that is freed again.
TEST_F(GLESProgramLlvmpipeTest, MultisampledGrabsResolveDirectlyOnlyWhenWhole)
{
    if (!GetGraphicsCaps().hasMultiSample || GetGraphicsCaps().gles.maxSamples < 4)
        GTEST_SKIP() << "no 4x multisampling";
    RenderSurfaceHandle msaa = device->CreateRenderColorSurface(0, 64, 64, 4, 1, kTexDim2D, (RenderTextureFormat)0, 0);
    const TextureID destinationID = GfxDevice::CreateTextureIDStatic();
    RenderSurfaceHandle destination = device->CreateRenderColorSurface(destinationID, 64, 64, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
    // The grabs below are meant to resolve from a multisampled renderbuffer, so the test goes on
    // only if the surface really got one.
    ASSERT_NE(static_cast<RenderSurfaceGLES*>(msaa.object)->renderbuffer, 0u);

    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, msaa.object, nullptr);
    device->SetRenderTargets(setup);
    device->Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);

    // The two counters show different things. The number of entries falls again when a temporary
    // surface is freed, while the ID generator keeps its new value, so a surface that was made and
    // destroyed still shows in the second one.
    const size_t entries = TextureIdMap::GetEntryCount();
    const uint32_t ids = GfxDevice::ms_TextureIDGenerator.load();
    EXPECT_EQ(device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
    device->GrabIntoRenderTexture(destination, RenderSurfaceHandle(), 0, 0, 64, 64);
    EXPECT_EQ(GfxDevice::ms_TextureIDGenerator.load(), ids) << "no temporary surface";
    EXPECT_EQ(device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
    // 32x32 is only part of the 64x64 surface, so it cannot be resolved straight into the
    // destination. One new ID and an unchanged entry count mean that one temporary was used and
    // freed.
    device->GrabIntoRenderTexture(destination, RenderSurfaceHandle(), 0, 0, 32, 32);
    EXPECT_EQ(GfxDevice::ms_TextureIDGenerator.load(), ids + 1) << "one temporary surface";
    EXPECT_EQ(TextureIdMap::GetEntryCount(), entries) << "and it is gone again";
    EXPECT_EQ(device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);

    // The destination holds the resolved colour.
    gles::FillRenderTargetSetup(&setup, destination.object, nullptr);
    device->SetRenderTargets(setup);
    uint8_t pixel[4] = {};
    ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
    // (40, 40) lies outside the 32x32 area of the second grab, so its red must come from the first
    // one, which covered the whole surface.
    ASSERT_TRUE(device->ReadbackImage(image, 40, 40, 1, 1, 0, 0));
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 255}));

    // Goes back to the default targets before the surfaces are destroyed, so the device is not
    // left drawing into one of them.
    device->SetRenderTargets(device->GetFramebuffer().GetSetup(GfxFramebufferGLES::kDefault));
    device->DestroyRenderSurface(msaa);
    device->DestroyRenderSurface(destination);
}

TEST(GLESDrawStatsTest, PrimitivesPerTopology)
{
    struct Case
    {
        GfxPrimitiveType topology;
        int n, primitives;
    };
    // Strips share vertices, so 9 of them give 9 - 2 = 7 triangles, and 8 give 7 lines. Quads are
    // counted as triangles, two for every four vertices, so 8 vertices give 4. A topology that is
    // not known counts as 0 instead of failing.
    const Case cases[] = {{kPrimitiveTriangles, 9, 3}, {kPrimitiveTriangleStrip, 9, 7}, {kPrimitiveQuads, 8, 4}, {kPrimitiveLines, 8, 4},
                          {kPrimitiveLineStrip, 8, 7}, {kPrimitivePoints, 8, 8}, {(GfxPrimitiveType)9, 8, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(gles::PrimitiveCount(c.topology, c.n), c.primitives) << c.topology;
}

TEST_F(GLESDrawFakeTest, DrawsAreCountedPerRangeInsideAFrame)
{
    GfxBuffer* vertices = device->CreateVertexBuffer();
    std::vector<uint8_t> data(1024, 0);
    device->UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, data.size(), data.data(), 0);
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex].dimension = 3;
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    const VertexStreamSource streams[1] = {{vertices, 12, 0}};
    const DrawBuffersRange ranges[2] = {{kPrimitiveTriangles, 0, 0, 0, 0, 9, 1}, {kPrimitiveLineStrip, 0, 0, 0, 0, 5, 1}};
    // Has to come before the draw, because draws are counted only inside a frame.
    device->GetFrameStats().BeginFrameStats();
    device->DrawBuffers(nullptr, streams, 1, ranges, 2, device->GetVertexDeclaration(layout), channels);
    const GfxDeviceStats::DrawStats& stats = device->GetFrameStats().GetDrawStats();
    // One DrawBuffers call with two ranges counts as two draws. 9 vertices of a triangle list make
    // 3 primitives and 5 of a line strip make 4; the 14 further down is the sum of the vertices, 9
    // + 5.
    EXPECT_EQ(stats.leading[0], 2u);
    EXPECT_EQ(stats.leading[1], 3u + 4u);
    EXPECT_EQ(stats.leading[3], 14u);
    EXPECT_EQ(stats.leading[4], 1u);
    device->DeleteBuffer(vertices);
}

TEST_F(GLESProgramFakeTest, ProgramTypesRunByLevelAndCompatibility)
{
    // CheckGpuProgramUsable takes just the type, so the device and the caps it judges by have to
    // be reached through globals. The pointer is cleared at the end of the test, before the
    // fixture destroys the device.
    SetGfxDevice(device.get());
    struct Case
    {
        int level;
        bool es3Compatible;
        int type;
        int usable; // 0 runs, 1 does not
    };
    // Types 7 and 8 depend on the level: 8 runs at 13 but not at 9, and 7 runs at 9 but not at 6.
    // Type 4 runs at level 2, and at 13 only with ES3 compatibility. The caps are changed for each
    // row, so the answer has to be worked out anew on every call.
    const Case cases[] = {{13, false, 6, 0}, {13, false, 8, 0}, {9, false, 8, 1}, {9, false, 7, 0}, {6, false, 7, 1},
                          {13, false, 4, 1}, {13, true, 4, 0}, {2, false, 4, 0}, {2, false, 3, 1}, {13, false, 12, 1}};
    for (const Case& c : cases)
    {
        gGraphicsCaps.gles.level = c.level;
        gGraphicsCaps.gles.hasES3Compatibility = c.es3Compatible;
        EXPECT_EQ(CheckGpuProgramUsable((ShaderGpuProgramType)c.type), c.usable) << c.level << " " << c.type;
    }
    // A type the device cannot run makes no program.
    gGraphicsCaps.gles.level = 6;
    CreateGpuProgramOutput output;
    EXPECT_EQ(device->CreateGpuProgram((ShaderGpuProgramType)8, Code("#ifdef VERTEX\nvoid main(){}\n#endif\n"), output), nullptr);
    SetGfxDevice(nullptr);
}

TEST_F(GLESProgramFakeTest, ApplyBindsTheProgramsComputeBuffers)
{
    gGraphicsCaps.hasComputeShaders = true;
    gl.mapped.assign(256, 0);
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program((ShaderGpuProgramType)6, Code("#ifdef VERTEX\nvoid main(){}\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n"), output);
    GpuProgramParameters params;
    // A buffer record names its parameter by position in the list. The placeholders in front make
    // that position equal to the binding, so the 3 in the words below also selects binding 3.
    params.AddBufferParam(3, "_ApplyBuffer", nullptr, -1, 0);
    device->CreateComputeBuffer(9, 4, 4, 0);
    // On the GL family the buffer sits at its binding (3, after three placeholders).
    // No values, no textures, then buffer parameter 3 with compute buffer 9, and one without a buffer.
    const uint32_t words[7] = {0xFFFFFFFFu, 0, 3, 9, 0, 0, 0xFFFFFFFFu};
    gl.Reset();
    program.ApplyGpuProgram(params, (const uint8_t*)words);
    EXPECT_EQ(gl.Count("glBindBufferBase(37074,3,"), 1) << gl.Joined();
    device->DestroyComputeBuffer(9);
}

TEST_F(GLESDrawFakeTest, CopiedPropertiesOverrideOnlyTheValuesTheSheetHolds)
{
    GpuProgramParameters::ValueParameter tint;
    tint.name = Lumora::FastPropertyName("_OverrideTint").index;
    tint.index = 21;
    tint.colCount = 4;
    // The copy keeps the four columns and changes only the name and the location, so the two
    // parameters differ in just what the test looks at: one name is in the sheet and the other is
    // not.
    GpuProgramParameters::ValueParameter other = tint;
    other.name = Lumora::FastPropertyName("_OverrideOther").index;
    other.index = 22;
    params.AddValueParam(tint);
    params.AddValueParam(other);
    ShaderPropertySheet sheet;
    sheet.SetVector(tint.name, Vector4f(0.5f, 0.25f, 1.0f, 1.0f));
    // SetUp gave the device a pointer to params, so the values added since then are seen without
    // setting the shaders again. The upload happens in this call and needs no draw; a parameter
    // missing from the sheet keeps what it had.
    device->SetShaderPropertiesCopied(sheet);
    EXPECT_EQ(gl.Count("glUniform4fv(21,"), 1) << gl.Joined();
    EXPECT_EQ(gl.Count("glUniform4fv(22,"), 0) << gl.Joined();
}
