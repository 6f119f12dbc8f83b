/*
 * Checks the rewriting of GLSL 4.10 programs into GLSL 1.20 at three depths: the text itself, the
 * programs a compatibility context builds from it, and whole shaders that carry both forms.
 * LegacyTwin rewrites one source, LegacyTwinEntry one blob entry, and WithLegacyTwins a shader's
 * text and programs together, adding the new entries behind the old ones. The tests of the
 * LegacyTwin suite compare text and bytes and need no device; the others run on the fixture's GL
 * context. The last two parse whole shaders, one with the device present and one before it exists,
 * since the choice between the two forms is made at different moments there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/LegacyGLDeviceFixture.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgramGL.h"
#include "Runtime/Graphics/Tests/SpriteFixtureShader.h"
#include "Runtime/Lighting/Tests/CubeShaders.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Lumora/ShaderState.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

// The legacy twins of the fixture programs compile on the compatibility
// context and keep what the draws bind: every stage, the engine uniforms
// and the fixed attributes in place of the vertex inputs.
namespace
{
class LegacyTwinGLTest : public LegacyGLDeviceFixture
{
protected:
    // The array holds the text without a terminating zero, so its size alone tells where the
    // source ends.
    static dynamic_array<uint8_t> LegacyCode(const std::string& glsl)
    {
        const std::string text = FixtureShaders::LegacyTwin(glsl);
        dynamic_array<uint8_t> code(kMemDynamicArray);
        code.resize_uninitialized(text.size());
        std::memcpy(code.data(), text.data(), text.size());
        return code;
    }
    /// Whether a parameter of the list has that name.
    template<class Parameters>
    static bool Names(const Parameters& list, const char* name)
    {
        // Parameters carry a name's index and not its text, so the wanted name is turned into an
        // index as well.
        for (const auto& p : list)
            if (p.name == Lumora::FastPropertyName(name).index)
                return true;
        return false;
    }
    static bool HasValue(const GpuProgramParameters& params, const char* name)
    {
        return Names(params.GetValueParams(), name);
    }
    /// Entry index of a blob MakeShaderBlob wrote.
    static bool BlobEntry(const std::vector<uint8_t>& blob, size_t index, const uint8_t** data, size_t* size)
    {
        // The blob starts with a 4-byte count, followed by 8 bytes for each entry: its offset,
        // then its size. For entry 1 these lie at bytes 12 and 16, so the blob must have at least
        // 12 + 8 = 20 bytes before they are read.
        uint32_t count = 0, offset = 0, bytes = 0;
        if (blob.size() < 4)
            return false;
        std::memcpy(&count, blob.data(), 4);
        if (index >= count || blob.size() < 12 + 8 * index)
            return false;
        std::memcpy(&offset, blob.data() + 4 + 8 * index, 4);
        std::memcpy(&bytes, blob.data() + 8 + 8 * index, 4);
        // The offset is tested first, so the subtraction cannot wrap. Adding the two 32-bit values
        // instead could overflow and let a bad entry through.
        if (offset > blob.size() || bytes > blob.size() - offset)
            return false;
        *data = blob.data() + offset;
        *size = bytes;
        // The pointer leads into the blob's own memory and holds only as long as the blob is
        // neither changed nor destroyed. On failure both outputs stay as they were.
        return true;
    }
    static bool HasTexture(const GpuProgramParameters& params, const char* name)
    {
        return Names(params.GetTextureParams(), name);
    }
};

// A shadow receiver in the form of the lit scenes' keyword variants: a depth
// comparison inside another call, the shadow map's size, a loop of lookups.
const char* const kShadowReceiverGLSL =
    "#version 410\n#define SHADOWS_SOFT 1\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\n"
    "out vec4 worldPos;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldPos = _Object2World * in_POSITION0; }\n"
    "#endif\n#ifdef FRAGMENT\nuniform mat4 _World2Shadow;\nuniform vec4 _LightShadowData;\n"
    "uniform sampler2DShadow _ShadowMapTexture;\nin vec4 worldPos;\nout vec4 color;\n"
    "void main() { vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
    "  vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0)); float sum = 0.0;\n"
    "  for (int y = -1; y <= 1; ++y) for (int x = -1; x <= 1; ++x)\n"
    "    sum += texture(_ShadowMapTexture, vec3(p.xy + vec2(x, y) * texel, p.z));\n"
    "  color = vec4(mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, vec3(p.xy, max(p.z, 0.0)))) * sum);\n"
    "}\n#endif\n";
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
        // Type 1 is also the one the twins carry in a blob, as the keyword variant test below
        // checks.
        GlslGpuProgram program((ShaderGpuProgramType)1, LegacyCode(c.glsl), output);
        ASSERT_TRUE(program.IsSupported()) << c.name << "\n" << FixtureShaders::LegacyTwin(c.glsl);
        EXPECT_EQ(GpuProgram::kStageVertexAndFragment, program.GetStage()) << c.name;
        // An assert, because the parameters are read through this pointer next.
        ASSERT_NE(nullptr, output.params) << c.name;
        if (c.uniform != nullptr)
        {
            EXPECT_TRUE(HasValue(*output.params, c.uniform)) << c.name << ": " << c.uniform;
        }
    }
}

TEST_F(LegacyTwinGLTest, KeywordVariantTwinsKeepTheirKeywordsAndCompile)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::vector<uint8_t> > programs;
        const char* texture; // a texture some twin of the shader still samples
        const char* value;   // a value some twin still reads, or nullptr
    };
    // In the shadow receiver's twin the call to textureSize becomes a read of
    // _ShadowMapTexture_TexelSize. That uniform is not in the source, so finding it shows that the
    // rewritten size is really used.
    const Case cases[] = {
        {"deferred shading lights and final pass", DeferredShaders::DeferredShadingText(),
         DeferredShaders::DeferredShadingPrograms(), "_LightBuffer", "_ZBufferParams"},
        {"pre-pass lighting", DeferredShaders::PrePassLightingText(), DeferredShaders::PrePassLightingPrograms(),
         "_CameraNormalsTexture", "_LightColor"},
        {"blit copy", DeferredShaders::BlitCopyText(), DeferredShaders::BlitCopyPrograms(), "_MainTex", nullptr},
        {"lambert: forward, four G-buffer targets, pre-pass", DeferredShaders::LambertText(),
         DeferredShaders::LambertPrograms(), "_LightBuffer", "_Color"},
        {"shadow receiver", FixtureShaders::UnlitShaderText("Test/Receiver"),
         {DeferredShaders::Program(kShadowReceiverGLSL, {"SHADOWS_SCREEN", "SHADOWS_SOFT"})}, "_ShadowMapTexture",
         "_ShadowMapTexture_TexelSize"},
    };
    for (const Case& c : cases)
    {
        const FixtureShaders::ShaderWithLegacyTwins withTwins = FixtureShaders::WithLegacyTwins(c.text, c.programs);
        const size_t count = c.programs.size();
        // Gathered over all programs of a shader, since a texture or value may be used by some
        // variants only. Without a value to look for, reads starts out true.
        bool samples = false, reads = c.value == nullptr;
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* data = nullptr;
            size_t size = 0;
            const uint8_t* twinData = nullptr;
            size_t twinSize = 0;
            ASSERT_TRUE(BlobEntry(withTwins.blob, i, &data, &size)) << c.name;
            // All programs here get a twin, and the twins follow the originals in the same order,
            // so the twin of entry i is entry count + i.
            ASSERT_TRUE(BlobEntry(withTwins.blob, count + i, &twinData, &twinSize)) << c.name << " " << i;
            Lumora::ParserSubProgram* core = LoadGpuProgramFromData(data, data + size);
            Lumora::ParserSubProgram* twin = LoadGpuProgramFromData(twinData, twinData + twinSize);
            ASSERT_NE(nullptr, core);
            ASSERT_NE(nullptr, twin) << c.name << " " << i;
            EXPECT_EQ(1, twin->type) << c.name << " " << i;
            // A variant is chosen by its keywords. If the twin's differed, a material would get
            // another variant on the old context than on the new one.
            EXPECT_TRUE(core->keywords == twin->keywords) << c.name << " " << i;
            CreateGpuProgramOutput output;
            GlslGpuProgram program((ShaderGpuProgramType)1, twin->code, output);
            // Copied for the failure message, because the record that owns the code is deleted
            // before the asserts. Deleting it first also frees both records when one of those
            // asserts leaves the test.
            const std::string code(twin->code.begin(), twin->code.end());
            Lumora::DeleteParserRecord(core);
            Lumora::DeleteParserRecord(twin);
            ASSERT_TRUE(program.IsSupported()) << c.name << " " << i << "\n" << code;
            EXPECT_EQ(GpuProgram::kStageVertexAndFragment, program.GetStage()) << c.name;
            ASSERT_NE(nullptr, output.params) << c.name;
            samples = samples || HasTexture(*output.params, c.texture);
            reads = reads || (c.value != nullptr && HasValue(*output.params, c.value));
        }
        EXPECT_TRUE(samples) << c.name << ": " << c.texture;
        EXPECT_TRUE(reads) << c.name << ": " << c.value;
    }
}

// A comparison lookup becomes shadow2D with .r behind it, since the old function returns a vec4
// where texture gives a float. Its size is read from a uniform, the sampler's name with
// _TexelSize, of which zw hold width and height. The other samplers need the size functions of
// GL_EXT_gpu_shader4, so the extension line appears only when one of them is asked for its size.
TEST(LegacyTwin, RewritesOutputsLookupsAndSizesForTheOldLanguage)
{
    // The head opens the FRAGMENT section, and each case below closes it with its own #endif.
    const std::string fragmentHead = "#version 410\n#define POINT 1\n#ifdef VERTEX\nin vec4 in_POSITION0;\n"
                                     "void main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\n";
    struct Case
    {
        const char* name;
        const char* fragment;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // A placed output takes its number from its location, not its line: c is declared second but
    // has location 2, so it becomes gl_FragData[2]. Outputs without a location count in the order
    // they are declared. A lone output becomes gl_FragColor. A shader may not write both
    // built-ins, which is why each case lists the other one as absent.
    const Case cases[] = {
        {"placed targets",
         "layout(location = 0) out vec4 a;\nlayout(location = 2) out vec4 c;\nlayout(location = 1) out vec4 b;\n"
         "void main() { a = vec4(0.0); b = a; c = b; }\n#endif\n",
         {"gl_FragData[0] = vec4(0.0); gl_FragData[1] = gl_FragData[0]; gl_FragData[2] = gl_FragData[1];"},
         {"out vec4", "layout", "gl_FragColor"}},
        {"targets in their order",
         "out vec4 first;\nout vec4 second;\nvoid main() { first = vec4(1.0); second = vec4(2.0); }\n#endif\n",
         {"gl_FragData[0] = vec4(1.0); gl_FragData[1] = vec4(2.0);"}, {"out vec4", "gl_FragColor"}},
        {"one placed target",
         "layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n",
         {"gl_FragColor = vec4(1.0);"}, {"gl_FragData", "layout"}},
        {"comparison inside a call, with a call in its coordinates",
         "uniform sampler2DShadow m;\nuniform sampler2D t;\nout vec4 color;\n"
         "void main() { color = vec4(mix(0.5, 1.0, texture(m, vec3(max(0.0, 1.0), 0.5, 0.5))) * texture(t, vec2(0.5))); }\n"
         "#endif\n",
         {"mix(0.5, 1.0, shadow2D(m, vec3(max(0.0, 1.0), 0.5, 0.5)).r) * texture2D(t, vec2(0.5))"}, {"texture("}},
        {"sizes of a 2D, a comparison and a cube sampler",
         "uniform sampler2DShadow m;\nuniform sampler2D t;\nuniform samplerCube q;\nout vec4 color;\n"
         "void main() { color = vec4(vec2(textureSize(m, 0) + textureSize(t, 0) + textureSize(q, 1)), 0.0, 1.0); }\n"
         "#endif\n",
         {"#version 120\n#extension GL_EXT_gpu_shader4 : enable\n#define POINT 1\n",
          "uniform sampler2DShadow m;\nuniform vec4 m_TexelSize;\n",
          "ivec2(m_TexelSize.zw) + textureSize2D(t, 0) + textureSizeCube(q, 1)"},
         {"textureSize("}},
        {"a comparison's size alone needs no extension",
         "uniform sampler2DShadow m;\nout vec4 color;\nvoid main() { color = vec4(vec2(textureSize(m, 0)), 0.0, 1.0); }\n"
         "#endif\n",
         {"#version 120\n#define POINT 1\n", "vec2(ivec2(m_TexelSize.zw))"}, {"#extension", "textureSize"}},
        {"no sizes, no extension", "out vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n",
         {"#version 120\n#define POINT 1\n"}, {"#extension"}},
    };
    for (const Case& c : cases)
    {
        const std::string twin = FixtureShaders::LegacyTwin(fragmentHead + c.fragment);
        // These are plain substring searches, so the spacing and line breaks of the rewritten text
        // count as well.
        for (const std::string& text : c.present)
            EXPECT_NE(std::string::npos, twin.find(text)) << c.name << ": " << text << "\n" << twin;
        for (const std::string& text : c.absent)
            EXPECT_EQ(std::string::npos, twin.find(text)) << c.name << ": " << text << "\n" << twin;
    }
}

TEST(LegacyTwin, SubProgramsOfTwinnedEntriesGainTheirTwinsWithTheirKeywords)
{
    const std::string text = "Program \"vp\" { SubProgram { GpuProgramIndex 0 } "
                             "SubProgram { Keywords { \"POINT\" \"SHADOWS_SOFT\" } GpuProgramIndex 1 } "
                             "SubProgram { GpuProgramIndex 2 } }";
    const std::vector<std::vector<uint8_t> > programs = {
        DeferredShaders::Program(DeferredShaders::kBlitCopyGLSL),
        DeferredShaders::Program(DeferredShaders::kBlitCopyGLSL, {"POINT", "SHADOWS_SOFT"}),
        ShaderTests::BlobWriter::Minimal(5, {}, "#version 100\n"), // not a GLSL 4.10 program: no twin
    };
    // Three programs are given, so the twins begin at entry 3: program 0 gets 3 and program 1 gets
    // 4. Each new SubProgram stands right after its original and repeats the Keywords block;
    // program 2 gains nothing.
    const FixtureShaders::ShaderWithLegacyTwins withTwins = FixtureShaders::WithLegacyTwins(text, programs);
    EXPECT_EQ("Program \"vp\" { SubProgram { GpuProgramIndex 0 } SubProgram { GpuProgramIndex 3 } "
              "SubProgram { Keywords { \"POINT\" \"SHADOWS_SOFT\" } GpuProgramIndex 1 } "
              "SubProgram { Keywords { \"POINT\" \"SHADOWS_SOFT\" } GpuProgramIndex 4 } "
              "SubProgram { GpuProgramIndex 2 } }",
              withTwins.text);
    uint32_t entries = 0;
    ASSERT_GE(withTwins.blob.size(), 4u);
    std::memcpy(&entries, withTwins.blob.data(), 4);
    // Three originals and two twins; the program without a twin leaves no empty entry behind.
    EXPECT_EQ(5u, entries);
    // The single-program form names entry 1 beside entry 0.
    EXPECT_EQ("SubProgram { GpuProgramIndex 0 } SubProgram { GpuProgramIndex 1 }",
              FixtureShaders::WithLegacySubPrograms("SubProgram { GpuProgramIndex 0 }"));
}

TEST(LegacyTwin, EntriesCutShortOrCarryingMoreGiveNoTwin)
{
    const std::vector<uint8_t> entry = DeferredShaders::Program(DeferredShaders::kBlitCopyGLSL, {"POINT"});
    // The whole entry must give a twin first, or the loop below would pass even if nothing ever
    // did.
    ASSERT_FALSE(FixtureShaders::LegacyTwinEntry(entry).empty());
    // Tries each shorter length from 0 up, so a cut inside any field must be noticed, the last one
    // included.
    for (size_t size = 0; size < entry.size(); ++size)
        EXPECT_TRUE(FixtureShaders::LegacyTwinEntry(std::vector<uint8_t>(entry.begin(), entry.begin() + size)).empty())
            << size;
    std::vector<uint8_t> longer = entry;
    // Four more bytes than the entry's fields account for: what is left over at the end makes the
    // entry refused, not ignored.
    longer.insert(longer.end(), 4, 0);
    EXPECT_TRUE(FixtureShaders::LegacyTwinEntry(longer).empty());
    std::vector<uint8_t> withChannels = entry;
    // Here the length is right and only the content differs, so this refusal comes from what is
    // read and not from a size check.
    withChannels[withChannels.size() - 16] = 1; // a channel record the twin would lose
    EXPECT_TRUE(FixtureShaders::LegacyTwinEntry(withChannels).empty());
}

TEST_F(LegacyTwinGLTest, KeywordVariantShadersKeepEveryPassOnThisDevice)
{
    // The device and its derived caps must stand before the shaders are parsed below, because a
    // present device decides then which programs are kept.
    MakeMainDevice();
    GetGraphicsCaps().SharedCapsPostInitialize(0); // as the player's device start-up derives it
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredRenderLoop);
    ShaderTests::EnsureShaderSystem();
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::vector<uint8_t> > programs;
        int passes;
    };
    const Case cases[] = {
        {"deferred shading", DeferredShaders::DeferredShadingText(), DeferredShaders::DeferredShadingPrograms(), 2},
        {"pre-pass lighting", DeferredShaders::PrePassLightingText(), DeferredShaders::PrePassLightingPrograms(), 2},
        {"blit copy", DeferredShaders::BlitCopyText(), DeferredShaders::BlitCopyPrograms(), 1},
        {"lambert", DeferredShaders::LambertText(), DeferredShaders::LambertPrograms(), 5},
    };
    for (const Case& c : cases)
    {
        const FixtureShaders::ShaderWithLegacyTwins withTwins = FixtureShaders::WithLegacyTwins(c.text, c.programs);
        ShaderTests::ShaderObject shader;
        // The blob goes in before the script, whose GpuProgramIndex numbers refer to the blob's
        // entries.
        shader->GetSubProgramBlob().assign(withTwins.blob.data(), withTwins.blob.data() + withTwins.blob.size());
        shader->SetScript(OrvelStr(withTwins.text.c_str()));
        ASSERT_TRUE(shader->IsSupported()) << c.name;
        // An assert, since the first sub-shader is read by index next.
        ASSERT_EQ(1u, shader->GetParsedShader()->GetSubShaders().size()) << c.name;
        // The count falls when a pass is left without a program that this device runs, so a twin
        // missing from one pass shows up here.
        EXPECT_EQ(c.passes, shader->GetParsedShader()->GetSubShaders()[0]->GetValidPassCount()) << c.name;
    }
}

// The game's always-included shaders load with the settings, before the device
// exists: every program type is kept then, and the device drops those it does
// not run when a variant is first matched.
TEST_F(LegacyTwinGLTest, VariantsParsedBeforeTheDeviceFindTheirTwins)
{
    ShaderTests::EnsureShaderSystem();
    const FixtureShaders::ShaderWithLegacyTwins withTwins =
        FixtureShaders::WithLegacyTwins(DeferredShaders::PrePassLightingText(), DeferredShaders::PrePassLightingPrograms());
    // Parsing has to happen with no device set, so the current one, if there is one, is put aside
    // and comes back right after SetScript. The fixture's device is made only then.
    GfxDevice* previous = IsGfxDevice() ? &GetUncheckedGfxDevice() : nullptr;
    SetGfxDevice(nullptr);
    ShaderTests::ShaderObject shader;
    shader->GetSubProgramBlob().assign(withTwins.blob.data(), withTwins.blob.data() + withTwins.blob.size());
    shader->SetScript(OrvelStr(withTwins.text.c_str()));
    SetGfxDevice(previous);
    MakeMainDevice();
    // Programs are made on the real device, as in the player.
    GfxDevice* previousReal = GetRealGfxDevicePtr();
    SetRealGfxDevice(m_Device);
    // The destructor also runs when an assert leaves the test early. Without it the global pointer
    // would go on naming the fixture's device.
    struct RestoreReal
    {
        GfxDevice* device;
        ~RestoreReal() { SetRealGfxDevice(device); }
    } restoreReal = {previousReal};
    ASSERT_TRUE(shader->IsSupported());
    Lumora::Program* vertex =
        shader->GetParsedShader()->GetSubShaders()[0]->GetPass(0)->GetState().GetProgram(kShaderVertex);
    ASSERT_NE(nullptr, vertex);
    ASSERT_EQ(4, vertex->GetSubProgramCount()) << "directional and point, each in both forms";
    // The sets are copied before any matching, because matching takes programs out of the list and
    // the indices would shift during the loop. A program and its twin share a set, so each of the
    // two sets is asked for twice, and the second time must give a working twin as well.
    std::vector<ShaderKeywordSet> variants;
    for (int i = 0; i < vertex->GetSubProgramCount(); ++i)
        variants.push_back(vertex->GetKeywordSet(i));
    for (const ShaderKeywordSet& keywords : variants)
    {
        ShaderKeywordSet used;
        int result = -1;
        Lumora::SubProgram* sub = vertex->GetMatchingSubProgram(shader.get(), nullptr, keywords, used, result);
        EXPECT_EQ(Lumora::kShaderSnippetOK, result);
        ASSERT_NE(nullptr, sub);
        EXPECT_EQ(1, sub->GetProgramType());
        // The keywords used equal those asked for, so the match is exact and not a fallback to a
        // near variant.
        EXPECT_TRUE(used == keywords);
        ASSERT_NE(nullptr, sub->GetGpuProgram());
        EXPECT_TRUE(sub->GetGpuProgram()->IsSupported());
    }
    EXPECT_EQ(2, vertex->GetSubProgramCount()) << "the GLSL 4.10 variants left the candidates";
    // For each dropped program a twin with the same keywords was there to take over, so no variant
    // had to be noted as one the device cannot run.
    EXPECT_TRUE(vertex->GetUnsupportedVariants().empty());
}
