/*
 * Runs shader text through the parser and the runtime shader and checks what comes out: queues,
 * chosen sub-shaders, surviving passes, variants, messages and device state. Most tests build text
 * with ShaderText and PassWith, parse it with Build or a shader's SetScript, call PostLoad where
 * tags matter, and then query the result or apply a pass on the recording device. Tests on
 * compiled variants fill the sub-program blob before the parse, because that is when
 * GpuProgramIndex is resolved. Capabilities, the current device and the factory's answers are
 * switched at chosen points, since it matters whether a change comes before or after the parse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/Tests/ObjectsInNamedFiles.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

using namespace ShaderTests;
using Lumora::IntShader;
using Lumora::Pass;

namespace
{
// Both stages carry their program as text, with no GpuProgramIndex, so these passes need no blob.
// A pass without any program counts as unsupported, which is why PassWith adds them unless told
// otherwise.
const char* const kPrograms = " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";

// The body goes in front of the programs, so tags, names and render states can be passed as they
// would stand in a pass.
std::string PassWith(const std::string& body, bool programs = true)
{
    return "Pass { " + body + (programs ? kPrograms : "") + " }\n";
}

class ShaderRuntime : public ShaderRuntimeFixture
{
};
}

TEST(ShaderQueues, QueueTexts)
{
    struct Case
    {
        const char* text;
        bool ok;
        int queue;
    };
    // The names stand for 1000, 2000, 2450, 3000 and 4000, as "AlphaTest+50" giving 2500 shows.
    // Letter case is ignored, a space works like a plus and text after the digits is dropped. A
    // sign without digits, or a letter straight after the name, makes the whole text invalid.
    const Case cases[] = {
        { "Background-1", true, 999 }, { "geometry 5", true, 2005 }, { "Transparent+1abc", true, 3001 },
        { "OVERLAY", true, 4000 },     { "AlphaTest+50", true, 2500 }, { "AlphaTestX", false, 0 },
        { "Transparent-", false, 0 },  { "Geometry+", false, 0 },      { "Foo", false, 0 },
    };
    for (const Case& c : cases)
    {
        // A value no case produces, so the check below also proves that a refused text leaves the
        // output untouched.
        int queue = -7;
        EXPECT_EQ(c.ok, Lumora::ParseQueueAndOffset(c.text, queue)) << c.text;
        EXPECT_EQ(c.ok ? c.queue : -7, queue) << c.text;
    }
}

TEST_F(ShaderRuntime, UndefinedQueueKeepsTheDefault)
{
    Built built;
    Build(ShaderText("Test/Queue", "SubShader { Tags { \"Queue\"=\"Transparent-\" } " + PassWith("") + "}"), built);
    ASSERT_NE(nullptr, built.shader);
    // Capture starts after the parse, so the first message is one from PostLoad, where the queue
    // tag is read.
    GfxTestLogCapture log;
    built.shader->PostLoad();
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ("Undefined Queue: 'Transparent-'", log.messages[0].first);
    // The value of plain Geometry. The valid name in front of the sign does not count, or this
    // would be 3000.
    EXPECT_EQ(2000, built.shader->GetRenderQueue(0));
}

TEST_F(ShaderRuntime, LevelOfDetailAndRenderPathSlots)
{
    Built lod;
    Build(ShaderText("Test/LOD", "SubShader { LOD 250 " + PassWith("") + "} SubShader { LOD 200 " + PassWith("") +
                                     "} SubShader { LOD 100 " + PassWith("") + "}"),
          lod);
    ASSERT_NE(nullptr, lod.shader);
    // The first sub-shader whose LOD is not above the limit wins: 250 and 200 exceed 150, 100 does
    // not, so index 2.
    lod.shader->SetMaximumShaderLOD(150);
    EXPECT_EQ(2, lod.shader->GetActiveSubShaderIndex());
    // -1 removes the shader's own limit. The global one is the largest int here, so the first
    // sub-shader is active again.
    lod.shader->SetMaximumShaderLOD(-1);
    EXPECT_EQ(0, lod.shader->GetActiveSubShaderIndex());

    Built slots;
    Build(ShaderText("Test/Slots", "SubShader { " + PassWith("Tags { \"LightMode\"=\"VertexLM\" }") +
                                       "} SubShader { " + PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") + "}"),
          slots);
    ASSERT_NE(nullptr, slots.shader);
    slots.shader->PostLoad();
    // Slot 1 belongs to VertexLM and is filled by sub-shader 0. The ForwardBase sub-shader behind
    // it gets no slot.
    const int expected[] = { -1, 0, -1, -1, -1 };
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(expected[slot], slots.shader->GetRenderPathSubShader(slot)) << slot;

    Built kept;
    Build(ShaderText("Test/Slots2", "SubShader { " + PassWith("Tags { \"LightMode\"=\"Vertex\" }") + "} SubShader { " +
                                        PassWith("Tags { \"LightMode\"=\"VertexLM\" }") + "}"),
          kept);
    ASSERT_NE(nullptr, kept.shader);
    kept.shader->PostLoad();
    // Here two sub-shaders fill different slots: Vertex takes slot 0 from the first and VertexLM
    // slot 1 from the second, so a later sub-shader can add a path the earlier one lacks.
    EXPECT_EQ(0, kept.shader->GetRenderPathSubShader(0));
    EXPECT_EQ(1, kept.shader->GetRenderPathSubShader(1));

    Built always;
    Build(ShaderText("Test/Always", "SubShader { " + PassWith("") + "}"), always);
    ASSERT_NE(nullptr, always.shader);
    always.shader->PostLoad();
    // A pass without a LightMode tag sets bits 0 and 2, 1 + 4 = 5.
    EXPECT_EQ(5u, always.shader->GetSubShaders()[0]->GetRenderPathMask());
}

TEST_F(ShaderRuntime, UnsupportedPassesRemoveTheirRenderPath)
{
    // Blend SrcColor needs the blend-square capability: such passes are unsupported.
    GetGraphicsCaps().hasBlendSquare = false;
    const std::string bad = "Blend SrcColor Zero ";
    Built built;
    Build(ShaderText("Test/Remove",
                     "SubShader { " + PassWith("Tags { \"LightMode\"=\"ShadowCaster\" } " + bad) +
                         PassWith("Tags { \"LightMode\"=\"Always\" }") +
                         PassWith("Tags { \"LightMode\"=\"ShadowCollector\" }") +
                         PassWith("Tags { \"LightMode\"=\"Meta\" }") +
                         PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") + "}"),
          built);
    ASSERT_NE(nullptr, built.shader);
    const Lumora::SubShader& sub = *built.shader->GetSubShaders()[0];
    // Only the ShadowCaster pass uses the blend, yet one pass of five is left: Always,
    // ShadowCollector and Meta are not in the result either.
    ASSERT_EQ(1, sub.GetValidPassCount());
    EXPECT_EQ(Lumora::kPassForwardBase, sub.GetPass(0)->GetLightMode());

    GfxTestLogCapture log;
    Built whole;
    // The only sub-shader is lost here. With Fallback Off that is an accepted outcome, so there is
    // no shader and also no console line and no parse error.
    Build(ShaderText("Test/Whole", "SubShader { " + PassWith(bad) + "} Fallback Off"), whole);
    EXPECT_EQ(nullptr, whole.shader);
    EXPECT_TRUE(log.consoleLines.empty());
    EXPECT_TRUE(whole.errors.GetErrors().empty());
}

TEST_F(ShaderRuntime, UnsupportedShaderWarnings)
{
    // A pass with neither programs nor fixed-function replacement is unsupported, which leaves no
    // usable sub-shader and no fallback in the text.
    const std::string text = ShaderText("Test/None", "SubShader { Pass { } }");
    Built assetless;
    Build(text, assetless);
    EXPECT_EQ(nullptr, assetless.shader);
    EXPECT_TRUE(assetless.Has("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)", -1, true));

    // The same text parsed for a shader object made at run time gets the message about the
    // Material constructor in place of the general one.
    ShaderObject runtimeMade;
    Built made;
    Build(text, made, runtimeMade);
    EXPECT_TRUE(made.Has("Shader is not supported. Are you creating a fixed function shader using Material(string) "
                         "constructor?",
                         -1, true));

    // Fallback Off states that nothing else is wanted, which silences the warning while the result
    // stays null.
    Built off;
    Build(ShaderText("Test/None", "SubShader { Pass { } } Fallback Off"), off);
    EXPECT_EQ(nullptr, off.shader);
    EXPECT_TRUE(off.errors.GetErrors().empty());
}

TEST_F(ShaderRuntime, FailingVertexVariantsFallBackToTheErrorShader)
{
    ShaderObject errorShader;
    Built errorBuilt;
    Build(ShaderText("Hidden/Error", "SubShader { " + PassWith("") + "}"), errorBuilt);
    ASSERT_NE(nullptr, errorBuilt.shader);
    errorShader->SetParsedShader(errorBuilt.shader);
    // The shader object owns the runtime shader from here on; clearing the pointer keeps Built
    // from deleting it a second time.
    errorBuilt.shader = nullptr;
    Shader::SetDefault(errorShader);
    // Taken now so that the programs reaching the device can be compared with those of the error
    // shader.
    Lumora::ShaderState& errorState = errorShader->GetParsedShader()->GetSubShaders()[0]->GetPass(0)->GetState();

    ShaderObject drawn;
    Built built;
    // Type 3 variants fail to create on the device; they are made after load.
    factory.answers[3] = ProgramFactory::kFail;
    BlobWriter ignored;
    // Entry 0 is of type 2 and asks for no keyword; entries 1 and 2 are of type 3 with one keyword
    // apiece. The order matters, because the text below refers to them by index.
    std::vector<uint8_t> blob = MakeShaderBlob({ BlobWriter::Minimal(2), BlobWriter::Minimal(3, { "FAIL_A" }),
                                                 BlobWriter::Minimal(3, { "FAIL_B" }) });
    drawn->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
    Build(ShaderText("Test/Failing",
                     "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 Keywords { \"NOT_WANTED\" } } "
                     "SubProgram { GpuProgramIndex 1 } SubProgram { GpuProgramIndex 2 } } "
                     "Program \"fp\" { SubProgram { \"f\" } } } }"),
          built, drawn);
    ASSERT_NE(nullptr, built.shader);
    Pass* pass = built.shader->GetSubShaders()[0]->GetPass(0);
    // Give the first variant a failing program too: every variant fails.
    factory.answers[2] = ProgramFactory::kFail;
    // Drops the program made earlier, so the variant has to be created again and now fails like
    // the others.
    pass->GetState().GetProgram(kShaderVertex)->GetSubProgram(0)->DestroyGpuProgram();

    ShaderPassContext context;
    // Selects the FAIL_A variant first. Its failure sends the lookup on to the remaining variants,
    // which fail as well.
    context.keywords.Enable(keywords::Create("FAIL_A"));
    pass->ApplyPass(0, nullptr, context, drawn, 0);
    // Both stages come from the error shader, although just the vertex variants fail: vertex and
    // fragment programs are replaced together.
    EXPECT_EQ(errorState.GetProgram(kShaderVertex)->GetSubProgram(0)->GetGpuProgram(),
              device.lastPrograms[kShaderVertex]);
    EXPECT_EQ(errorState.GetProgram(kShaderFragment)->GetSubProgram(0)->GetGpuProgram(),
              device.lastPrograms[kShaderFragment]);
    const std::vector<int>& unsupported = Shader::GetShadersWithUnsupportedState();
    // The shader is listed by instance ID, the form in which Shader::HandleShadersWithErrors later
    // picks it up.
    EXPECT_TRUE(std::find(unsupported.begin(), unsupported.end(), drawn->GetInstanceID()) != unsupported.end());
    EXPECT_TRUE(pass->GetState().IsUnsupported());
    // Runs while errorShader is still alive; its holder destroys it when the test body ends.
    Shader::DeleteDefaultLumoraShader();
}

TEST_F(ShaderRuntime, MissingVertexProgramNeedsACombinedFragmentProgram)
{
    ShaderObject errorShader;
    Built errorBuilt;
    Build(ShaderText("Hidden/Error", "SubShader { " + PassWith("") + "}"), errorBuilt);
    ASSERT_NE(nullptr, errorBuilt.shader);
    errorShader->SetParsedShader(errorBuilt.shader);
    errorBuilt.shader = nullptr;
    Shader::SetDefault(errorShader);

    // The first kind covers both stages in one program, the other does not. With no vertex program
    // set, that difference alone decides whether the state can be used.
    for (int kind : { (int)GpuProgram::kStageVertexAndFragment, 2 })
    {
        // Type 9 is the type of the sub-program built below, so the factory gives it the kind
        // under test.
        factory.implementation[9] = kind;
        ShaderObject drawn;
        Lumora::Program* fragment = ORVEL_NEW(Lumora::Program, kMemShader)(1, kShaderFragment);
        dynamic_array<uint8_t> code;
        fragment->AddSubProgram(ORVEL_NEW(Lumora::SubProgram, kMemShader)(9, code, nullptr));
        Lumora::ShaderState state;
        state.SetProgram(kShaderFragment, fragment, drawn);
        // Gives up the creator's reference. The state took its own in SetProgram, which is why
        // fragment may still be compared further down.
        fragment->Release();
        ShaderPassContext context;
        Lumora::SubProgram* out[kShaderTypeCount];
        // Called directly instead of through ApplyPass, so the chosen sub-program of a stage can
        // be read from out.
        state.FindSubProgramsToUse(drawn, nullptr, out, context);
        const std::vector<int>& errors = Shader::GetShadersWithErrors();
        const bool flagged = std::find(errors.begin(), errors.end(), drawn->GetInstanceID()) != errors.end();
        if (kind == GpuProgram::kStageVertexAndFragment)
        {
            EXPECT_FALSE(flagged);
            // The combined program stays in place and fills the fragment entry alone; an empty
            // vertex entry is no error in this case.
            EXPECT_EQ(fragment, state.GetProgram(kShaderFragment));
            EXPECT_NE(nullptr, out[kShaderFragment]);
            EXPECT_EQ(nullptr, out[kShaderVertex]);
        }
        else
        {
            EXPECT_TRUE(flagged);
            EXPECT_NE(nullptr, out[kShaderVertex]); // the error shader's
        }
        // The list is shared between rounds, so it is emptied before the next kind is tried.
        Shader::GetShadersWithErrors().clear();
    }
    Shader::DeleteDefaultLumoraShader();
}

namespace
{
/// The camera a grab pass sees in the test below: 100 x 50 pixels rendering into a 30 x 40 texture, in HDR.
bool FakeGrabPassCamera(RectT<float>& cameraRect, RectT<float>& renderRectangle, bool& usingHDR)
{
    // The two rectangles differ in both directions, so the size of the grabbed texture tells which
    // of them was used.
    cameraRect = RectT<float>(0.0f, 0.0f, 100.0f, 50.0f);
    renderRectangle = RectT<float>(0.0f, 0.0f, 30.0f, 40.0f);
    usingHDR = true;
    return true;
}
}

TEST_F(ShaderRuntime, GrabPassesCopyFromTheCameraTheRenderingAreaReports)
{
    Built built;
    Build(ShaderText("Test/GrabHook", "SubShader { GrabPass { } }"), built);
    ASSERT_NE(nullptr, built.shader);
    Lumora::Pass& pass = *built.shader->GetSubShaders()[0]->GetPass(0);
    ShaderPassContext context;
    EnsureObjectModel();
    GraphicsCaps& caps = GetGraphicsCaps();
    // A size limit well above 100 x 50 and every format marked as supported, so that the
    // capabilities do not stand in the way of an HDR grab texture.
    caps.maxRenderTextureSize = 4096;
    for (bool& format : caps.supportsRenderTextureFormat)
        format = true;
    // The hooks are global and not restored by the fixture, so this copy is put back at the end of
    // the test.
    const RenderTextureCameraHooks saved = GetRenderTextureCameraHooks();
    RenderBufferManager& pool = GetRenderBufferManager();
    // The device counts from its construction, so the check below compares against this number and
    // not against 1.
    const int grabsBefore = device.CountCalls("GrabIntoRenderTexture");

    RenderTextureCameraHooks hooks = saved;
    hooks.grabPassCamera = nullptr;
    SetRenderTextureCameraHooks(hooks);
    // The null hook is tried first while the pool is untouched; an empty pool afterwards shows
    // that the pass took no texture.
    pass.ApplyPass(0, nullptr, context, nullptr, 0);
    EXPECT_TRUE(pool.GetTakenTextures().empty()) << "without the rendering area's camera nothing is grabbed";

    hooks.grabPassCamera = &FakeGrabPassCamera;
    SetRenderTextureCameraHooks(hooks);
    pass.ApplyPass(0, nullptr, context, nullptr, 0);
    ASSERT_EQ(1u, pool.GetTakenTextures().size());
    // Valid because the assertion above found one texture in the set.
    RenderTexture* grabbed = *pool.GetTakenTextures().begin();
    EXPECT_EQ(100, grabbed->GetWidth()) << "sized by the camera's pixel rectangle";
    EXPECT_EQ(50, grabbed->GetHeight());
    // The format follows from the HDR flag the fake camera reports.
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), grabbed->GetColorFormat());
    EXPECT_EQ(grabsBefore + 1, device.CountCalls("GrabIntoRenderTexture"));
    SetRenderTextureCameraHooks(saved);
}

TEST_F(ShaderRuntime, EndToEndWithABlob)
{
    // Has to be off before Build, since deferred passes are dropped during the parse when a device
    // is present.
    GetGraphicsCaps().hasDeferredRenderLoop = false;
    // Set before Build because the default colour is converted for the active space when the
    // property sheet is filled. It is global and set back to gamma further down.
    SetActiveColorSpaceForTests(kLinearColorSpace);
    BlobWriter vertex;
    // The two zeros take the place of the channels; the 2 announces the two constant buffers
    // appended next.
    vertex.Header(5, { "E2E_KEY" }).Code("vertex code").U32(0).U32(0).U32(2);
    vertex.ConstantBuffer("$Globals", 16, { { "_E2ETint", 0, 1, 4, 0, 0, 0 } });
    // 33 is chosen as no multiple of 16: the size is rounded up to 48, which the checks on the
    // buffer and the device look for.
    vertex.ConstantBuffer("E2EBuffer", 33, { { "_E2EScale", 0, 1, 4, 0, 0, 0 } });
    // One resource follows. It has the name of the second buffer and index 3, and that pairing
    // gives the buffer its bind index.
    vertex.U32(1).Resource("E2EBuffer", 1, 3, 0);
    const std::vector<uint8_t> blob = MakeShaderBlob({ vertex.bytes, BlobWriter::Minimal(5) });
    ShaderObject shader;
    // The shader is known by the name in its text.
    shader->SetScript(OrvelStr(ShaderText("Test/EndToEnd", "SubShader { " + PassWith("") + "}").c_str()));
    // The script set above was parsed already and created programs of its own. Clearing here makes
    // front() the first creation of the Build below.
    factory.createdCode.clear();
    shader->SetIsPersistent(true);
    // Filled before Build, because the parse resolves GpuProgramIndex against this blob.
    shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());

    const std::string programs = " Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                                 "Program \"fp\" { SubProgram { GpuProgramIndex 1 } } ";
    const std::string text = ShaderText(
        "Test/EndToEnd",
        "Properties { _E2EColor (\"Color\", Color) = (0.5, 0.5, 0.5, 1) }\n"
        "SubShader { Tags { \"Queue\"=\"Transparent+5\" \"IgnoreProjector\"=\"True\" }\n"
        "Pass { Name \"MAIN\" Lighting On" + programs + "}\n"
        "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, 2" + programs + "}\n"
        "Pass { Tags { \"LightMode\"=\"Deferred\" }" + programs + "}\n"
        "}\n");
    Built built;
    Build(text, built, shader);
    ASSERT_NE(nullptr, built.shader) << built.errors.GetErrors().size();
    built.shader->PostLoad();
    // Transparent is 3000, plus 5 from the tag.
    EXPECT_EQ(3005, built.shader->GetRenderQueue());
    EXPECT_TRUE(built.shader->GetIgnoreProjector());
    const Lumora::SubShader& sub = *built.shader->GetSubShaders()[0];
    ASSERT_EQ(2, sub.GetValidPassCount()) << "the deferred pass is dropped without deferred shading";
    const Pass& main = *sub.GetPass(0);
    EXPECT_EQ("MAIN", main.GetName());
    // The pass names no LightMode. Lighting On is what makes it a vertex-lit pass.
    EXPECT_EQ(shadertag::kVertex, main.GetTag(shadertag::kLightMode));
    EXPECT_EQ(Lumora::kPassVertex, main.GetLightMode());
    const Pass& caster = *sub.GetPass(1);
    // Offset gives the slope factor first and the constant bias second, so "Offset 1, 2" ends up
    // as slope 1 and bias 2.
    EXPECT_EQ(2.0f, caster.GetState().m_Raster.depthBias.val);
    EXPECT_EQ(1.0f, caster.GetState().m_Raster.slopeDepthBias.val);
    EXPECT_EQ(1, sub.GetShadowCasterPass());

    // The vertex variant came from the blob: its keyword, code and constant buffer.
    Lumora::Program* vp = main.GetState().GetProgram(kShaderVertex);
    ASSERT_NE(nullptr, vp);
    ASSERT_EQ(1, vp->GetSubProgramCount());
    EXPECT_TRUE(vp->GetKeywordSet(0).IsEnabled(keywords::Create("E2E_KEY")));
    EXPECT_NE(nullptr, vp->GetSubProgram(0)->GetGpuProgram()) << "compiled at load";
    EXPECT_EQ("vertex code", factory.createdCode.front());
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers =
        vp->GetSubProgram(0)->GetParams().GetConstantBuffers();
    // Two buffers were written and one is listed: $Globals is not kept as a buffer, though its
    // parameter still counts among the pass's property names, as checked below.
    ASSERT_EQ(1u, buffers.size());
    EXPECT_EQ(48, buffers[0].size);
    EXPECT_EQ(3, buffers[0].bindIndex);
    // The device was told the rounded size under the property index of the buffer's name.
    EXPECT_TRUE(std::find(device.constantBuffers.begin(), device.constantBuffers.end(),
                          std::make_pair(Lumora::GetFastPropertyIndexByName("E2EBuffer"), 48)) !=
                device.constantBuffers.end());
    const PropertyNamesSet& names = main.GetPropertyNames();
    EXPECT_EQ(1u, names.count(Lumora::GetFastPropertyIndexByName("_E2ETint")));

    // The default sheet stores the colour converted from gamma.
    const ShaderPropertySheet* defaults = built.shader->GetDefaultProperties();
    ASSERT_NE(nullptr, defaults);
    const int color = defaults->FindPropertyIndex(Lumora::GetFastPropertyIndexByName("_E2EColor"),
                                                  ShaderPropertySheet::kVector);
    ASSERT_GE(color, 0);
    // Masks out the one bit that marks a colour given in gamma space.
    EXPECT_EQ(ShaderPropertySheet::kGammaColor, defaults->GetPropertyFlags()[color] & 1);
    EXPECT_NEAR(0.5f, defaults->GetVectorValueInsRGBSpace(color).x, 1e-5);
    // A gamma value of 0.5 is about 0.214 in linear space, so the stored number lies below 0.25
    // while the sRGB getter above still returns 0.5.
    EXPECT_LT(defaults->GetVectorAt(defaults->GetValueOffsets()[color])->x, 0.25f);
    SetActiveColorSpaceForTests(kGammaColorSpace);

    // Applying the pass sets programs and the states in order.
    device.calls.clear();
    ShaderPassContext context;
    // ApplyPass returns the channels of the vertex sub-program it used, so equal addresses prove
    // that this variant was chosen.
    EXPECT_EQ(&vp->GetSubProgram(0)->GetChannels(), main.GetState().GetProgram(kShaderVertex) != nullptr
                                                        ? const_cast<Pass&>(main).ApplyPass(0, nullptr, context, shader, 0)
                                                        : nullptr);
    const std::vector<std::string> expected = { "SetShadersThreadable", "SetBlendState", "SetDepthState",
                                                "SetRasterState", "SetStencilState" };
    EXPECT_EQ(expected, device.calls);

    // The same text parsed with deferred shading keeps its third pass, which shows that the
    // capability dropped it above and not the text.
    GetGraphicsCaps().hasDeferredRenderLoop = true;
    Built deferred;
    Build(text, deferred, shader);
    ASSERT_NE(nullptr, deferred.shader);
    EXPECT_EQ(3, deferred.shader->GetSubShaders()[0]->GetValidPassCount());
}

TEST_F(ShaderRuntime, BlobMessagesAndTheTextRecord)
{
    ShaderObject shader;
    // Gives the object the name that the expected messages quote.
    shader->SetScript(OrvelStr(ShaderText("Test/NoBlob", "SubShader { " + PassWith("") + "}").c_str()));
    GfxTestLogCapture log;
    Built built;
    // Index 4 points into an empty blob. The variant is not lost: it falls back to what the text
    // says about it, here its keyword and a program type of 0.
    Build(ShaderText("Test/NoBlob", "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 4 Keywords { "
                                    "\"TEXT_KEY\" } } } Program \"fp\" { SubProgram { \"f\" } } } }"),
          built, shader);
    ASSERT_NE(nullptr, built.shader);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ("Failed to find expected binary shader data in 'Test/NoBlob'.", log.messages[0].first);
    EXPECT_EQ(512, log.messages[0].second);
    Lumora::Program* vp = built.shader->GetSubShaders()[0]->GetPass(0)->GetState().GetProgram(kShaderVertex);
    ASSERT_EQ(1, vp->GetSubProgramCount());
    EXPECT_EQ(0, vp->GetSubProgram(0)->GetProgramType());
    EXPECT_TRUE(vp->GetKeywordSet(0).IsEnabled(keywords::Create("TEXT_KEY")));

    std::vector<uint8_t> broken = BlobWriter::Minimal(5);
    // Removes the resource count at the end of the record. The table is built afterwards with the
    // shorter size, so the entry is found and the failure lies in reading it, which has a message
    // of its own.
    broken.resize(broken.size() - 4);
    const std::vector<uint8_t> blob = MakeShaderBlob({ broken });
    shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
    // Emptied so that the first message is the one from the next parse.
    log.messages.clear();
    Built unreadable;
    Build(ShaderText("Test/NoBlob", "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                                    "Program \"fp\" { SubProgram { \"f\" } } } }"),
          unreadable, shader);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ("Failed to load GpuProgram from binary shader data in 'Test/NoBlob'.", log.messages[0].first);

    // A program type the device refuses drops the variant.
    factory.unusable[5] = true;
    const std::vector<uint8_t> refused = MakeShaderBlob({ BlobWriter::Minimal(5) });
    shader->GetSubProgramBlob().assign(refused.data(), refused.data() + refused.size());
    Built dropped;
    Build(ShaderText("Test/NoBlob", "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                                    "Program \"fp\" { SubProgram { \"f\" } } } } Fallback Off"),
          dropped, shader);
    EXPECT_EQ(nullptr, dropped.shader);
}

TEST_F(ShaderRuntime, ABlobMessageOfAShadersOwnParseNamesTheShaderItsTextNames)
{
    // A loaded shader is parsed once its text is read: its name comes from the
    // text being converted, and a later text with another name is named too.
    const std::string missing = "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 4 } } "
                                "Program \"fp\" { SubProgram { \"f\" } } } }";
    ShaderObject shader;
    for (const char* name : {"Test/FirstParse", "Test/Renamed"})
    {
        GfxTestLogCapture log;
        // SetScript parses at once, so the message is already in the log when it returns. The
        // capture is made inside the loop and therefore holds the current round's messages.
        shader->SetScript(OrvelStr(ShaderText(name, missing).c_str()));
        ASSERT_FALSE(log.messages.empty()) << name;
        EXPECT_EQ("Failed to find expected binary shader data in '" + std::string(name) + "'.", log.messages[0].first);
        // The object's own name follows the text as well, also when a second text replaces the
        // first.
        EXPECT_STREQ(name, shader->GetName());
    }
}

TEST_F(ShaderRuntime, UsePassTakesNamedPassesOfAnotherShader)
{
    ShaderObject other;
    Built otherBuilt;
    Build(ShaderText("Group/Other", "SubShader { " + PassWith("Name \"Caster\"") + PassWith("Name \"Other\"") + "}"),
          otherBuilt);
    ASSERT_NE(nullptr, otherBuilt.shader);
    other->SetParsedShader(otherBuilt.shader);
    otherBuilt.shader = nullptr;
    // UsePass finds the other shader by this name, so it must be registered before the text below
    // is parsed.
    EnsureScriptMapper().AddBuiltinShader("Group/Other", other.get());
    Pass* shared = other->GetParsedShader()->GetSubShaders()[0]->GetPass(0);

    Built user;
    // The part after the last slash is the pass name, the rest the shader: "Group/Other" and
    // "CASTER". The pass was written as "Caster", so it is matched in upper case, and the
    // lower-case spelling tried below finds nothing.
    Build(ShaderText("Test/User", "SubShader { UsePass \"Group/Other/CASTER\" }"), user);
    ASSERT_NE(nullptr, user.shader);
    ASSERT_EQ(1, user.shader->GetSubShaders()[0]->GetValidPassCount());
    // The pass itself is shared and not copied, so a change to its state shows in both shaders.
    EXPECT_EQ(shared, user.shader->GetSubShaders()[0]->GetPass(0));
    // One reference for the shader that defines the pass and one for the user.
    EXPECT_EQ(2, shared->GetRefCount());
    EXPECT_EQ(1u, user.dependencies.size());

    Built lower;
    Build(ShaderText("Test/User", "SubShader { UsePass \"Group/Other/caster\" } Fallback Off"), lower);
    EXPECT_EQ(nullptr, lower.shader);
    Built bad;
    // With nothing in front of the slash there is no shader name to look for. That is reported as
    // an error and not as a warning.
    Build(ShaderText("Test/User", "SubShader { UsePass \"/PASS\" } Fallback Off"), bad);
    EXPECT_EQ(nullptr, bad.shader);
    EXPECT_TRUE(bad.Has("UsePass: unable to separate shader/passname part in '/PASS'", -1, false));
    // Gives up the runtime shader while user is still in scope; user's own reference keeps the
    // shared pass usable until its Built is destroyed.
    other->SetParsedShader(nullptr);
}

namespace
{
/// Gives a shader the runtime shader of text.
void ParseInto(Shader* shader, const std::string& text)
{
    // Local on purpose: errors and parser records are freed on return, and the runtime shader
    // survives because its pointer is cleared after the handover. A failed assertion leaves this
    // helper but not the calling test.
    Built built;
    Build(text, built, shader);
    ASSERT_NE(nullptr, built.shader);
    built.shader->PostLoad();
    shader->SetParsedShader(built.shader);
    built.shader = nullptr;
}
}

TEST_F(ShaderRuntime, SelectionByLevelOfDetail)
{
    ShaderObject shader;
    ParseInto(shader, ShaderText("Test/Select", "SubShader { LOD 600 " + PassWith("") + "} SubShader { LOD 300 " +
                                                    PassWith("") + "} SubShader { LOD 100 " + PassWith("") + "}"));
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    // With the limit at 250, LOD 600 and 300 are too high, so index 2 is active.
    Shader::SetGlobalMaximumShaderLOD(250);
    EXPECT_EQ(2, shader->GetActiveSubShaderIndex());
    // The shader's own limit replaces the global one and is not combined with it: 300 fits under
    // 400 although the global limit is still 250.
    shader->SetMaximumShaderLOD(400);
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    shader->SetMaximumShaderLOD(-1);
    EXPECT_EQ(2, shader->GetActiveSubShaderIndex());
    // No sub-shader has an LOD of 50 or less. The selection then falls back to the first one
    // instead of reporting none.
    Shader::SetGlobalMaximumShaderLOD(50);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    Shader::SetGlobalMaximumShaderLOD(2147483647);
}

TEST_F(ShaderRuntime, RenderLoopQueries)
{
    ShaderObject shader;
    ParseInto(shader, ShaderText("Test/Queries", "SubShader { Tags { \"DisableBatching\"=\"LodFading\" } " +
                                                     PassWith("Tags { \"LightMode\"=\"shadowcaster\" }") + "}"));
    int passIndex = -1;
    // The tag is written in lower case and still recognised as the shadow caster light mode.
    EXPECT_NE(nullptr, shader->GetShadowCasterPassToUse(0, passIndex));
    EXPECT_EQ(0, passIndex);
    // LodFading turns batching off while a fade is under way. 0 means none, 0.5 does, and a NaN
    // counts as fading, so a comparison that treats NaN as zero would break the last check.
    EXPECT_FALSE(ShaderDisablesBatching(shader, 0.0f));
    EXPECT_TRUE(ShaderDisablesBatching(shader, 0.5f));
    EXPECT_TRUE(ShaderDisablesBatching(shader, std::nanf("")));
    // No sub-shader has a RenderType tag, so there is no index to return.
    EXPECT_EQ(-1, shader->GetSubShaderWithTagValue(shadertag::GetShaderTagID("RenderType"),
                                                  shadertag::GetShaderTagID("Opaque")));
    EXPECT_EQ(0, shader->GetSubShaderWithTagValue(shadertag::GetShaderTagID("DisableBatching"),
                                                 shadertag::GetShaderTagID("LodFading")));
}

TEST_F(ShaderRuntime, FailureHandOver)
{
    ShaderObject errorShader;
    ParseInto(errorShader, ShaderText("Hidden/Error", "SubShader { " + PassWith("") + "}"));
    Shader::SetDefault(errorShader);
    // The counter covers the whole process, so the checks compare with this start value.
    const int resets = Orvel::Material::GetResetAllMaterialsCachedPassesCount();

    Shader::HandleShadersWithErrors();
    EXPECT_EQ(resets, Orvel::Material::GetResetAllMaterialsCachedPassesCount()) << "empty lists reset nothing";

    ShaderObject both;
    ShaderObject trimmed;
    ShaderObject gone;
    ParseInto(both, ShaderText("Test/Both", "SubShader { " + PassWith("") + "}"));
    ParseInto(trimmed, ShaderText("Test/Trimmed", "SubShader { " + PassWith("") + "} SubShader { " + PassWith("") + "}"));
    ParseInto(gone, ShaderText("Test/Gone", "SubShader { " + PassWith("") + "}"));
    EXPECT_TRUE(both->IsSupported());
    // Make trimmed's first sub-shader unsupported.
    trimmed->GetParsedShader()->GetSubShaders()[0]->GetPass(0)->GetState().SetUnsupported(true);
    // This shader goes into both lists and must still be handled once, ending on the error form.
    Shader::MarkShaderHasErrors(both);
    Shader::MarkShaderStateNotSupported(both);
    Shader::MarkShaderStateNotSupported(trimmed);
    {
        // Its ID stays listed after the object is gone, so the handling has to cope with an ID
        // that leads to no shader.
        ShaderObject destroyed;
        Shader::MarkShaderHasErrors(destroyed);
    }
    Shader::MarkShaderHasErrors(nullptr);
    Shader::HandleShadersWithErrors();
    // One reset serves the whole batch, however many shaders were marked.
    EXPECT_EQ(resets + 1, Orvel::Material::GetResetAllMaterialsCachedPassesCount());
    EXPECT_FALSE(both->IsSupported());
    // The default runtime shader is shared by pointer and not copied for the failed shader.
    EXPECT_EQ(Shader::GetDefaultLumoraShader(), both->GetParsedShader());
    ASSERT_TRUE(trimmed->IsSupported());
    // The unsupported sub-shader was removed and the second moved up to index 0, so the shader
    // stays supported.
    EXPECT_EQ(1u, trimmed->GetParsedShader()->GetSubShaders().size());
    EXPECT_EQ(0, trimmed->GetActiveSubShaderIndex());
    // It was not marked, so the run above left it alone.
    EXPECT_TRUE(gone->IsSupported());
    EXPECT_TRUE(Shader::GetShadersWithErrors().empty());

    // A shader whose every sub-shader is unsupported ends on the error form too.
    gone->GetParsedShader()->GetSubShaders()[0]->GetPass(0)->GetState().SetUnsupported(true);
    Shader::MarkShaderStateNotSupported(gone);
    Shader::HandleShadersWithErrors();
    EXPECT_FALSE(gone->IsSupported());
}

TEST_F(ShaderRuntime, NameLookupOldNamesAndHiddenShaders)
{
    ShaderObject diffuse;
    ShaderObject bumped;
    ShaderObject hidden;
    diffuse->SetScript(OrvelStr(ShaderText("Legacy Shaders/Diffuse", "SubShader { " + PassWith("") + "}").c_str()));
    bumped->SetScript(OrvelStr(ShaderText("Legacy Shaders/Bumped Diffuse", "SubShader { " + PassWith("") + "}").c_str()));
    ScriptMapper& mapper = EnsureScriptMapper();
    mapper.AddShader(*diffuse);
    mapper.AddShader(*bumped);
    // An old short name leads to the shader's present name under "Legacy Shaders/".
    EXPECT_EQ(diffuse, mapper.FindShader("Diffuse"));
    // The leading space belongs to the old name; without it, the next check finds nothing.
    EXPECT_EQ(bumped, mapper.FindShader(" Bumped"));
    EXPECT_EQ(nullptr, mapper.FindShader("Bumped"));
    // Answers from the table of old names alone: no shader called "Legacy Shaders/Specular" was
    // added by this test.
    EXPECT_STREQ("Legacy Shaders/Specular", FindBackwardsCompatShaderName(" Glossy"));
    EXPECT_EQ(nullptr, FindBackwardsCompatShaderName("Glossy"));

    // A later shader of the same name wins unless it is hidden.
    hidden->SetHideFlags(61);
    // Two shaders now share one name. Which of them is found depends on the hide flags at lookup
    // time, as they are changed below without registering again.
    mapper.AddBuiltinShader("Legacy Shaders/Diffuse", hidden.get());
    EXPECT_EQ(diffuse, mapper.FindShader("Legacy Shaders/Diffuse"));
    hidden->SetHideFlags(1);
    EXPECT_EQ(hidden, mapper.FindShader("Legacy Shaders/Diffuse"));
    // A second name replaces the first.
    mapper.AddBuiltinShader("Renamed", hidden.get());
    // With the later shader moved to another name, the earlier one is found under the shared name
    // again.
    EXPECT_EQ(diffuse, mapper.FindShader("Legacy Shaders/Diffuse"));
    EXPECT_EQ(hidden, mapper.FindShader("Renamed"));

    // Not baked: a found shader joins the dependencies once; the parser's name is kept.
    g_LastParsedShaderName = "Caller";
    std::vector<PPtr<Shader> > dependencies;
    EXPECT_EQ(diffuse, FindLumoraShader("Diffuse", dependencies, false));
    // The old and the full name lead to the same shader, so the second lookup adds no dependency.
    EXPECT_EQ(diffuse, FindLumoraShader("Legacy Shaders/Diffuse", dependencies, false));
    EXPECT_EQ(1u, dependencies.size());
    EXPECT_EQ("Caller", g_LastParsedShaderName);
    // Baked: only the dependencies, none at all when the list is empty.
    std::vector<PPtr<Shader> > none;
    EXPECT_EQ(nullptr, FindLumoraShader("Legacy Shaders/Diffuse", none, true));
    EXPECT_EQ(diffuse, FindLumoraShader("Diffuse", dependencies, true));
    // This shader is registered with the mapper but not in the list, which shows that the baked
    // lookup does not ask the mapper.
    EXPECT_EQ(nullptr, FindLumoraShader("Legacy Shaders/Bumped Diffuse", dependencies, true));
}

TEST_F(ShaderRuntime, PropertyDrivenStatesAndHashes)
{
    // Of the three properties used by the states, just _PropZWrite is declared. _PropCull and
    // _PropRef have to come from a sheet.
    const std::string text = ShaderText(
        "Test/Props",
        "Properties { _PropZWrite (\"ZWrite\", Float) = 1 }\n"
        "SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { ZWrite [_PropZWrite] Cull [_PropCull] Stencil { Ref "
        "[_PropRef] }" + std::string(kPrograms) + "} }\n"
        "SubShader { Tags { \"Only\"=\"Second\" } " + PassWith("") + "}\n"
        "Dependency \"Base\" = \"Test/Base\"\n");
    Built built;
    Build(text, built);
    ASSERT_NE(nullptr, built.shader);
    built.shader->PostLoad();
    IntShader& shader = *built.shader;
    EXPECT_STREQ("Test/Base", shader.GetDependency("Base"));
    // Names are compared in full; a prefix does not match.
    EXPECT_EQ(nullptr, shader.GetDependency("Bas"));
    const int onlyTag = shadertag::GetShaderTagID("Only");
    // The tag sits on the second sub-shader. With false the search reaches it, with true it does
    // not.
    EXPECT_EQ(shadertag::GetShaderTagID("Second"), shader.GetTag(onlyTag, false));
    EXPECT_EQ(-1, shader.GetTag(onlyTag, true));

    const int zwrite = Lumora::GetFastPropertyIndexByName("_PropZWrite");
    const int cull = Lumora::GetFastPropertyIndexByName("_PropCull");
    const int ref = Lumora::GetFastPropertyIndexByName("_PropRef");
    const dynamic_array<int>& affecting = shader.GetPropsAffectingStateBlocks();
    // The stencil reference is not in this list. It is handed to the device with the call and
    // needs no state block of its own.
    ASSERT_EQ(2u, affecting.size());
    EXPECT_EQ(zwrite, affecting[0]);
    EXPECT_EQ(cull, affecting[1]);
    Pass& pass = *shader.GetSubShaders()[0]->GetPass(0);
    EXPECT_TRUE(pass.GetState().DependsOnUndeclaredProperties()) << "_PropCull has no default";
    EXPECT_EQ(1u, pass.GetPropertyNames().count(ref)) << "the stencil reference's property";

    // The sheet starts with the declared defaults. The caller holds a reference and gives it back
    // at the end of the test.
    ShaderPropertySheet* sheet = shader.CreatePropertySheet(kMemShader);
    EXPECT_TRUE(sheet->HasProperty(zwrite));
    sheet->SetFloat(cull, 1.0f);
    sheet->SetFloat(ref, 3.0f);
    ShaderPassContext context;
    // Count before the first apply, so the checks see just the blocks added by the values in the
    // sheet.
    const size_t blocks = pass.GetState().GetStateBlocks().size();
    pass.ApplyPass(0, sheet, context, nullptr, 0);
    EXPECT_EQ(blocks + 1, pass.GetState().GetStateBlocks().size()) << "a block for the values' hash";
    EXPECT_EQ(1, (int)device.lastRaster->sourceState.cullMode);
    EXPECT_EQ(3, device.lastStencilRef);
    // The same values give the same hash, so the block from the first apply is reused.
    pass.ApplyPass(0, sheet, context, nullptr, 0);
    EXPECT_EQ(blocks + 1, pass.GetState().GetStateBlocks().size());
    // With stencil not allowed, the device receives the reference through a call of its own, which
    // comes last.
    context.stencilAllowed = 0;
    device.calls.clear();
    pass.ApplyPass(0, sheet, context, nullptr, 0);
    EXPECT_EQ("SetStencilRefWhenStencilWasSkipped", device.calls.back());

    // Without state properties the hash is 0, so passes with fixed states share one value.
    EXPECT_EQ(0u, Lumora::ComputeStateBlockValuesHash(dynamic_array<int>(), sheet, nullptr));
    const uint32_t before = Lumora::ComputeStateBlockValuesHash(pass.GetState().GetStateProperties(), sheet, nullptr);
    // The cull value goes from 1 to 2, and a hash that stayed the same would pick the block of the
    // old value.
    sheet->SetFloat(cull, 2.0f);
    EXPECT_NE(before, Lumora::ComputeStateBlockValuesHash(pass.GetState().GetStateProperties(), sheet, nullptr));
    const uint32_t valuesHash = pass.ComputePassValuesHash(context.keywords, sheet, nullptr, nullptr);
    EXPECT_EQ(valuesHash, pass.ComputePassValuesHash(context.keywords, sheet, nullptr, nullptr));
    // The keywords are part of the pass hash, so another set changes it even with an unchanged
    // sheet.
    ShaderKeywordSet other;
    other.Enable(3);
    EXPECT_NE(valuesHash, pass.ComputePassValuesHash(other, sheet, nullptr, nullptr));
    sheet->Release();
}

TEST(ShaderTexEnv, FromPropertyAndPrepareData)
{
    EnsureShaderSystem();
    Lumora::ParserTextureProperty property;
    property.name = "white";
    property.dimension = kTexDim2D;
    const Lumora::TexEnv texEnv(property);
    // A declaration binds no texture: the ID is 0, and the default is remembered as the index of
    // its name.
    EXPECT_EQ(0u, texEnv.textureID);
    EXPECT_EQ(kTexDim2D, texEnv.declaredDimension);
    EXPECT_EQ(Lumora::GetFastPropertyIndexByName("white"), texEnv.defaultTextureName);
    // Bound on a copy. Name and sampler index are passed through to the parameter, and the texture
    // ID comes from the binding.
    Lumora::TexEnv bound = texEnv;
    bound.textureID = 33;
    GfxTextureParam param;
    bound.PrepareData(4, 5, param);
    EXPECT_EQ(4, param.nameIndex);
    EXPECT_EQ(5, param.samplerIndex);
    EXPECT_EQ(33u, param.textureID);
}

#include "Runtime/FileIO/Archive/Compression.h"

namespace
{
// Unlike CompressBlob, a failed compression fails the test here, so that it cannot be mistaken for
// a damaged blob.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes)
{
    Compressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    std::vector<uint8_t> out(compressor->CalculateCompressedBufferSize(bytes.size()));
    size_t size = out.size();
    EXPECT_TRUE(compressor->CompressMemory(bytes.data(), bytes.size(), out.data(), &size, (CompressionLevel)0));
    out.resize(size);
    ORVEL_DELETE(compressor, kMemTempAlloc);
    return out;
}
}

TEST(ShaderBlob, DecompressionAndEntries)
{
    EnsureShaderSystem();
    // This record has 60 bytes: 24 for the header words, 16 for the keyword, 4 for the code length
    // and 16 for the closing zeros. With a 20-byte table and a second record of 44 the blob comes
    // to 124.
    const std::vector<uint8_t> first = BlobWriter::Minimal(5, { "BLOB_FIRST" });
    const std::vector<uint8_t> blob = MakeShaderBlob({ first, BlobWriter::Minimal(2) });
    const std::vector<uint8_t> compressed = Compress(blob);
    ShaderObject shader;
    shader->DecompressSubProgramBlob(compressed.data(), compressed.size(), (uint32_t)blob.size());
    ASSERT_EQ(blob.size(), shader->GetSubProgramBlob().size());
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(shader->GetBlobData(0, &data, &size));
    // The table's size is returned without padding or table bytes, so it equals the record's own
    // length.
    EXPECT_EQ(first.size(), size);
    EXPECT_EQ(0, std::memcmp(first.data(), data, size));
    EXPECT_TRUE(shader->GetBlobData(1, &data, &size));
    // Index 2 is the first one past the end. The outputs are reset to null and 0 and do not keep
    // the values of the call before.
    EXPECT_FALSE(shader->GetBlobData(2, &data, &size));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);

    struct Case
    {
        const char* what;
        size_t cut;
        uint32_t size;
    };
    // The first case claims 132 bytes where the block holds 124, the second takes 6 bytes off its
    // end, and the others give sizes that no block fits.
    const Case broken[] = {
        { "larger than the data", 0, (uint32_t)blob.size() + 8 },
        { "cut short", 6, (uint32_t)blob.size() },
        { "size 0", 0, 0 },
        { "beyond any block", 0, 0xFFFFFFF0u },
    };
    for (const Case& c : broken)
    {
        shader->DecompressSubProgramBlob(compressed.data(), compressed.size() - c.cut, c.size);
        // The blob ends up empty after a failure. In the first round this also shows that the good
        // blob loaded above does not remain.
        EXPECT_TRUE(shader->GetSubProgramBlob().empty()) << c.what;
        EXPECT_FALSE(shader->GetBlobData(0, &data, &size)) << c.what;
    }

    // A table of no entries, and one whose entry lies outside the blob.
    const std::vector<uint8_t> empty = MakeShaderBlob({});
    shader->GetSubProgramBlob().assign(empty.data(), empty.data() + empty.size());
    EXPECT_FALSE(shader->GetBlobData(0, &data, &size));
    std::vector<uint8_t> outside = MakeShaderBlob({ first });
    const uint32_t bigSize = 1000;
    // Byte 8 holds the size of entry 0. The entry starts at 12 and the blob ends at 72, so 1000
    // bytes reach past it.
    std::memcpy(outside.data() + 8, &bigSize, 4);
    shader->GetSubProgramBlob().assign(outside.data(), outside.data() + outside.size());
    EXPECT_FALSE(shader->GetBlobData(0, &data, &size));
}

// A loaded shader whose stored blob is damaged misses every entry its text
// names: one line per parse says so, with the shader's name and the file it
// was read from.
TEST_F(ShaderRuntime, ADamagedBlobIsNamedOnceWithTheShadersFile)
{
    ObjectsInNamedFiles files;
    const std::string path = "Data/sharedassets0.assets";
    // The instance ID is one that maps to the path, which is where the message takes its file
    // from.
    ShaderObject shader(kCreateObjectDefault, files.InstanceIDIn(path, 7));
    // Checks the mapping first, so that a wrong file name below points at the message and not at
    // this setup.
    ASSERT_EQ(path, GetPathNameOfObject(shader->GetInstanceID()));

    const std::vector<uint8_t> blob =
        MakeShaderBlob({ BlobWriter::Minimal(5, { "FIRST" }), BlobWriter::Minimal(5, { "SECOND" }),
                         BlobWriter::Minimal(5, { "THIRD" }) });
    std::vector<uint8_t> flipped = Compress(blob);
    // Inverts the middle half of the block. The length stays the same, so the damage shows in the
    // data and not in the sizes.
    for (size_t i = flipped.size() / 4; i < flipped.size() * 3 / 4; ++i)
        flipped[i] ^= 0xFF;
    std::vector<uint8_t> unreadable = BlobWriter::Minimal(5);
    unreadable.resize(unreadable.size() - 4);
    // Here the table is intact and the records are cut, which leads to the second kind of message.
    const std::vector<uint8_t> unreadableBlob = MakeShaderBlob({ unreadable, unreadable, unreadable });
    const std::string text = ShaderText(
        "Sample/Lit", "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } SubProgram { "
                      "GpuProgramIndex 1 Keywords { \"SECOND\" } } SubProgram { GpuProgramIndex 2 Keywords { "
                      "\"THIRD\" } } } Program \"fp\" { SubProgram { \"f\" } } } }");
    struct Case
    {
        const char* what;
        std::function<void()> damage;
        const char* line;
    };
    const Case cases[] = {
        { "flipped compressed bytes",
          [&] { shader->DecompressSubProgramBlob(flipped.data(), flipped.size(), (uint32_t)blob.size()); },
          "Failed to find expected binary shader data in 'Sample/Lit'." },
        { "unreadable records",
          [&] {
              shader->GetSubProgramBlob().assign(unreadableBlob.data(), unreadableBlob.data() + unreadableBlob.size());
          },
          "Failed to load GpuProgram from binary shader data in 'Sample/Lit'." },
    };
    for (const Case& c : cases)
    {
        // Parsed twice to show that the message comes once per parse and is not held back after
        // the first.
        for (int parse = 0; parse < 2; ++parse)
        {
            // Repeated for each parse, so both start from the same damaged blob. It runs ahead of
            // the capture, so the log holds what SetScript reports.
            c.damage();
            GfxTestLogCapture log;
            shader->SetScript(OrvelStr(text.c_str()));
            // The text names three entries and none can be used, yet there is one message.
            ASSERT_EQ(1u, log.messages.size()) << c.what << ", parse " << parse;
            EXPECT_EQ(std::string(c.line) + " (file \"" + path + "\")", log.messages[0].first) << c.what;
            EXPECT_EQ(512, log.messages[0].second) << c.what;
        }
    }
}

TEST_F(ShaderRuntime, CullOffAndZTestAlwaysReachTheDeviceWhetherOrNotADeviceExistedAtParse)
{
    const std::string text = ShaderText("Test/Always", "SubShader { " + PassWith("Cull Off ZTest Always ZWrite Off") + "}");
    for (bool deviceAtParse : { true, false })
    {
        // Without a current device the parse cannot create state objects, so they have to come
        // about later.
        if (!deviceAtParse)
            SetGfxDevice(nullptr);
        Built built;
        Build(text, built);
        // Set back before PostLoad and ApplyPass, which both run with the device in either round.
        SetGfxDevice(&device);
        ASSERT_NE(nullptr, built.shader);
        built.shader->PostLoad();
        Pass& pass = *built.shader->GetSubShaders()[0]->GetPass(0);
        ShaderPassContext context;
        // Cleared so that the assertions prove a call in this round and not in the previous one.
        device.lastRaster = nullptr;
        device.lastDepth = nullptr;
        pass.ApplyPass(0, built.shader->GetDefaultProperties(), context, nullptr, 0);
        ASSERT_NE(nullptr, device.lastRaster) << "device at parse " << deviceAtParse;
        ASSERT_NE(nullptr, device.lastDepth) << "device at parse " << deviceAtParse;
        // Cull Off arrives as 0 and ZTest Always as 8. Both are explicit settings that must
        // survive until the state objects are made.
        EXPECT_EQ(0, (int)device.lastRaster->sourceState.cullMode) << "device at parse " << deviceAtParse;
        EXPECT_EQ(8, (int)device.lastDepth->sourceState.depthFunc) << "device at parse " << deviceAtParse;
        EXPECT_FALSE(device.lastDepth->sourceState.depthWrite);
    }
}

// A shader parsed before the device exists (the always-included ones) keeps
// its "Deferred" passes; once the device exists its capabilities decide, as a
// parse on it would have.
TEST_F(ShaderRuntime, ShadersParsedWithoutADeviceTakeTheDevicesDeferredChoiceOnceItExists)
{
    // The first sub-shader has another pass next to its deferred one, the second has nothing else.
    // That covers losing a pass as well as losing a whole sub-shader.
    const std::string text = ShaderText("Test/DeferredLater",
                                        "SubShader { " + PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") +
                                            PassWith("Tags { \"LightMode\"=\"Deferred\" }") + "}\n"
                                            "SubShader { " + PassWith("Tags { \"LightMode\"=\"Deferred\" }") + "}\n");
    for (bool deferred : { false, true })
    {
        SCOPED_TRACE(deferred);
        SetGfxDevice(nullptr);
        ShaderObject shader;
        ASSERT_TRUE(shader->SetScript(OrvelStr(text.c_str())));
        // The parse is over at this point; setting the device does not touch the passes until
        // ApplyDeviceCapabilities runs.
        SetGfxDevice(&device);
        IntShader* parsed = shader->GetParsedShader();
        ASSERT_EQ(2u, parsed->GetSubShaders().size());
        EXPECT_EQ(2, parsed->GetSubShaders()[0]->GetValidPassCount()) << "kept without a device";

        GetGraphicsCaps().hasDeferredRenderLoop = deferred;
        Shader::ApplyDeviceCapabilities();
        // Fetched again instead of reusing the old pointer, as the call may have changed the
        // shader's runtime form.
        parsed = shader->GetParsedShader();
        if (deferred)
        {
            ASSERT_EQ(2u, parsed->GetSubShaders().size());
            EXPECT_EQ(2, parsed->GetSubShaders()[0]->GetValidPassCount());
        }
        else
        {
            ASSERT_EQ(1u, parsed->GetSubShaders().size()) << "the sub-shader of only a deferred pass goes";
            EXPECT_EQ(1, parsed->GetSubShaders()[0]->GetValidPassCount());
            EXPECT_EQ(shadertag::GetShaderTagID("ForwardBase"), parsed->GetSubShaders()[0]->GetPass(0)->GetTag(shadertag::kLightMode));
        }
        // Once decided, a later run changes nothing.
        GetGraphicsCaps().hasDeferredRenderLoop = false;
        Shader::ApplyDeviceCapabilities();
        EXPECT_EQ(deferred ? 2u : 1u, shader->GetParsedShader()->GetSubShaders().size());
    }
}

// The native-shadow variants kept by a parse without a device leave when
// matched on a device without native shadow-map comparison.
TEST_F(ShaderRuntime, NativeShadowVariantsKeptWithoutADeviceLeaveOnADeviceWithoutNativeShadows)
{
    for (bool native : { false, true })
    {
        SCOPED_TRACE(native);
        ShaderObject drawn;
        // Two variants that differ in the shadow keyword alone, so one remains to match when the
        // other leaves.
        const std::vector<uint8_t> blob = MakeShaderBlob({ BlobWriter::Minimal(2, { "SHADOWS_NATIVE" }), BlobWriter::Minimal(2) });
        drawn->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        // Cleared for the parse and set again right after it, so the native-shadow choice is still
        // open when matching starts.
        SetGfxDevice(nullptr);
        Built built;
        Build(ShaderText("Test/NativeLater",
                         "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 Keywords { \"SHADOWS_NATIVE\" } } "
                         "SubProgram { GpuProgramIndex 1 } } Program \"fp\" { SubProgram { \"f\" } } } }"),
              built, drawn);
        SetGfxDevice(&device);
        ASSERT_NE(nullptr, built.shader);
        Pass* pass = built.shader->GetSubShaders()[0]->GetPass(0);
        Lumora::Program* vertex = pass->GetState().GetProgram(kShaderVertex);
        ASSERT_EQ(2, vertex->GetSubProgramCount()) << "both kept without a device";

        // Set after the parse and before matching, because the match is what consults it.
        GetGraphicsCaps().hasNativeShadowMap = native;
        ShaderKeywordSet wanted;
        wanted.Enable(Lumora::kNativeShadowsKeyword);
        ShaderKeywordSet used;
        int result = 0;
        // The keyword is requested in both rounds. Without native shadows its variant is removed
        // and the plain one is returned, so matching changes the program's variant count from 2 to
        // 1.
        Lumora::SubProgram* matched = vertex->GetMatchingSubProgram(drawn.get(), pass, wanted, used, result);
        ASSERT_NE(nullptr, matched);
        EXPECT_EQ(native, matched->GetKeywords().IsEnabled(Lumora::kNativeShadowsKeyword));
        EXPECT_EQ(native ? 2 : 1, vertex->GetSubProgramCount());
    }
}
