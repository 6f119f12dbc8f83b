/*
 * Exercises the runtime side of shaders, from choosing a program variant by keywords to looking up
 * property values and converting render state for the graphics device. The variant tests build a
 * Program, fill it with one-byte variants and let an installed factory decide which of them
 * compile. The property tests follow a value from the local sheet to the global sheet and then to
 * the device's built-in values. The remaining tests set global or constant inputs, run the
 * conversion and compare the results. Several of them change process-wide state such as the colour
 * space, the graphics caps or the maximum LOD, so the order of set, update and read matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Lumora/ShaderState.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

using namespace ShaderTests;
using Lumora::FindBestMatchingShaderKeywordSet;
using Lumora::Program;
using Lumora::SubProgram;

namespace
{
ShaderKeywordSet Keys(std::initializer_list<int> bits)
{
    ShaderKeywordSet set;
    for (int bit : bits)
        set.Enable(bit);
    return set;
}

// The code holds one byte so that a variant starts out non-empty, which lets a test see that the
// code is dropped once a GPU program has been created. The Program that receives the variant
// destroys it on Release.
SubProgram* MakeVariant(int type, const ShaderKeywordSet& keywords)
{
    dynamic_array<uint8_t> code;
    code.push_back('c');
    SubProgram* sub = ORVEL_NEW(SubProgram, kMemShader)(type, code, nullptr);
    sub->SetKeywords(keywords);
    return sub;
}

// Three distinct keyword bits. Their values don't matter as long as they differ from each other
// and from the other bits used below.
const int A = 40, B = 41, C = 42;
}

TEST(ShaderKeywordMatching, ScoresAndExclusions)
{
    const ShaderKeywordSet first[] = { Keys({ B }), Keys({ A, B }), Keys({}) };
    // The empty set wins for a request of {A}. {B} and {A, B} both carry B, which was not asked
    // for, and in {A, B} the match on A does not make up for it.
    EXPECT_EQ(2, FindBestMatchingShaderKeywordSet(Keys({ A }), first, 3, nullptr, 0));

    const ShaderKeywordSet second[] = { Keys({ A }), Keys({ B }) };
    const ShaderKeywordSet wanted = Keys({ A, B });
    // {A} and {B} each match one of the two wanted keywords, so the scores tie and the lower index
    // wins. Excluding {A} moves the choice to index 1. With both excluded, or with no candidates
    // at all, the result is -1.
    EXPECT_EQ(0, FindBestMatchingShaderKeywordSet(wanted, second, 2, nullptr, 0));
    EXPECT_EQ(1, FindBestMatchingShaderKeywordSet(wanted, second, 2, second, 1));
    EXPECT_EQ(-1, FindBestMatchingShaderKeywordSet(wanted, second, 2, second, 2));
    EXPECT_EQ(-1, FindBestMatchingShaderKeywordSet(wanted, second, 0, nullptr, 0));

    ShaderKeywordSet many, manyPlusOne;
    for (int i = 0; i < 18; ++i)
        many.Enable(60 + i);
    manyPlusOne = many;
    manyPlusOne.Enable(100);
    const ShaderKeywordSet third[] = { manyPlusOne, Keys({ 60 }) };
    // An unwanted keyword costs more than one match but can be outweighed: the first candidate has
    // 18 matches and one extra keyword, and still beats a single match with no extras.
    EXPECT_EQ(0, FindBestMatchingShaderKeywordSet(many, third, 2, nullptr, 0));
}

TEST(ShaderKeywordMatching, AllExcludedCachesNull)
{
    ShaderTestDevice device;
    ProgramFactory factory;
    factory.Install();
    Program* program = ORVEL_NEW(Program, kMemShader)(2, kShaderVertex);
    program->AddSubProgram(MakeVariant(2, Keys({ A })));
    program->AddSubProgram(MakeVariant(2, Keys({ B })));
    program->MarkVariantAsUnsupported(Keys({ A }));
    program->MarkVariantAsUnsupported(Keys({ B }));
    ShaderKeywordSet used;
    int result = -1;
    // Both variants are marked as unsupported, so nothing is left to score. The call returns null
    // with result 0, and that null answer is cached too, so the cache holds one entry.
    EXPECT_EQ(nullptr, program->GetMatchingSubProgram(nullptr, nullptr, Keys({ A, B }), used, result));
    EXPECT_EQ(0, result);
    EXPECT_EQ(1u, program->GetCachedMatchCount());
    program->Release();
    // Release destroys the variants the program was given, including those never chosen.
    EXPECT_EQ(2, device.destroyedSubPrograms);
}

TEST(ShaderKeywordMatching, FailingVariantIsExcludedAndTheNextIsUsed)
{
    for (GfxDeviceRenderer renderer : { kGfxRendererOpenGLCore, kGfxRendererNull })
    {
        ShaderTestDevice device(renderer);
        ProgramFactory factory;
        // Answers are keyed by variant type, so just the type 3 variant fails and the type 2
        // variant compiles.
        factory.answers[3] = ProgramFactory::kFail;
        factory.Install();
        Program* program = ORVEL_NEW(Program, kMemShader)(2, kShaderVertex);
        program->AddSubProgram(MakeVariant(3, Keys({ A, B })));
        program->AddSubProgram(MakeVariant(2, Keys({ A })));
        ShaderKeywordSet used;
        int result = -1;
        SubProgram* chosen = program->GetMatchingSubProgram(nullptr, nullptr, Keys({ A, B, C }), used, result);
        ASSERT_NE(nullptr, chosen);
        // {A, B} is the best match for {A, B, C}, with two keywords against one for {A}. It is
        // returned and reported as used even when its compilation fails.
        EXPECT_EQ(Keys({ A, B }), used);
        if (renderer == kGfxRendererNull)
        {
            // On the null renderer the failure is not treated as one: the result is 0, nothing is
            // marked as unsupported and the match is cached.
            EXPECT_EQ(0, result);
            EXPECT_TRUE(program->GetUnsupportedVariants().empty());
            EXPECT_EQ(1u, program->GetCachedMatchCount());
        }
        else
        {
            EXPECT_EQ(2, result);
            // A failure records two sets, first the requested keywords and then those of the
            // variant that failed. The match is not cached, so a later request is scored again.
            ASSERT_EQ(2u, program->GetUnsupportedVariants().size());
            EXPECT_EQ(Keys({ A, B, C }), program->GetUnsupportedVariants()[0]);
            EXPECT_EQ(Keys({ A, B }), program->GetUnsupportedVariants()[1]);
            EXPECT_EQ(0u, program->GetCachedMatchCount());
            // This request would match the failed {A, B} exactly, but that set is now excluded, so
            // {A} is chosen and its GPU program is created.
            SubProgram* next = program->GetMatchingSubProgram(nullptr, nullptr, Keys({ A, B }), used, result);
            EXPECT_EQ(0, result);
            ASSERT_NE(nullptr, next);
            EXPECT_EQ(Keys({ A }), next->GetKeywords());
            EXPECT_NE(nullptr, next->GetGpuProgram());
            EXPECT_TRUE(next->GetCode().empty()); // freed once the program exists
        }
        program->Release();
    }
}

TEST(ShaderKeywordMatching, ReservedEmptyKeyIsScoredWithoutTheCache)
{
    ShaderTestDevice device;
    ProgramFactory factory;
    factory.Install();
    Program* program = ORVEL_NEW(Program, kMemShader)(1, kShaderVertex);
    program->AddSubProgram(MakeVariant(2, Keys({ 1 })));
    // Bits 0 to 63 are all enabled, the key that the test name calls reserved. The variant is
    // still found by scoring, but no cache entry is made for it.
    ShaderKeywordSet low;
    for (int i = 0; i < 64; ++i)
        low.Enable(i);
    ShaderKeywordSet used;
    int result;
    EXPECT_NE(nullptr, program->GetMatchingSubProgram(nullptr, nullptr, low, used, result));
    EXPECT_EQ(0u, program->GetCachedMatchCount());
    // Removing the last variant leaves the program with nothing to run, and it then reports itself
    // as unsupported.
    program->RemoveVariants(dynamic_array<ShaderKeywordSet>(1, Keys({ 1 })));
    EXPECT_EQ(0, program->GetSubProgramCount());
    EXPECT_FALSE(program->IsSupported(nullptr));
    program->Release();
}

TEST(ShaderKeywordMatching, ParameterAssignmentCopiesAndSelfAssignmentKeeps)
{
    EnsureShaderSystem();
    GpuProgramParameters params;
    PropertyNamesSet names;
    params.AddVectorParam(0, 0, 4, "_ParamCopyA", -1, &names);
    params.AddTextureParam(1, -1, "_ParamCopyTex", 2, &names);
    const GpuProgramParameters& self = params; // a reference, so the self-assignment reads as meant
    // Self-assignment must not clear the lists before copying from them, or the value parameter
    // added above would be lost.
    params = self;
    EXPECT_EQ(1u, params.GetValueParams().size());
    GpuProgramParameters copy;
    copy = params;
    EXPECT_EQ(1u, copy.GetValueParams().size());
    EXPECT_EQ(1u, copy.GetTextureParams().size());
    // Both Add calls put their name into the set passed to them, one for the vector and one for
    // the texture. Copying the parameters does not change it.
    EXPECT_EQ(2u, names.size());
}

TEST(ShaderPropertyLookup, PlacesAndFallThrough)
{
    EnsureShaderSystem();
    ShaderTestDevice device;
    const int name = Lumora::GetFastPropertyIndexByName("_LookupGlobalOnly");
    const int other = Lumora::GetFastPropertyIndexByName("_LookupOther");
    ShaderPropertySheet global;
    global.SetFloat(other, 1.0f);
    global.SetFloat(name, 7.0f);
    ShaderPropertySheet local;
    Lumora::shaderprops::PropertyLocation location;
    EXPECT_EQ(7.0f, Lumora::shaderprops::GetFloat(&local, &global, name, location));
    // GetPlace tells where the value came from: 0 is the local sheet, 1 the global sheet, 2 the
    // built-in values, 3 an invalid name and 4 a valid name found nowhere. For sheets, GetIndex
    // gives the value's offset within the sheet.
    EXPECT_EQ(1, Lumora::shaderprops::GetPlace(location));
    EXPECT_EQ(global.FindPropertyOffset(name, ShaderPropertySheet::kFloat), Lumora::shaderprops::GetIndex(location));

    // A local entry without a value (negative offset) falls through to the global sheet.
    ShaderPropertySheet valued;
    valued.SetFloat(name, 3.0f);
    std::vector<uint8_t> flat(valued.GetSerializeSize());
    valued.SerializeTo(flat.data());
    const int32_t negative = -1;
    // Byte 28 of this one-property form is the property's value offset. With -1 there the name is
    // still found in the view but has no value, so 7 from the global sheet is returned and not the
    // 3 stored here.
    std::memcpy(flat.data() + 24 + 4, &negative, 4);
    ShaderPropertySheet view;
    // The view reads straight from the buffer, so flat has to be patched before this call and
    // outlive the view.
    view.SerializeFromExternal(flat.data(), flat.size());
    EXPECT_EQ(7.0f, Lumora::shaderprops::GetFloat(&view, &global, name, location));
    EXPECT_EQ(1, Lumora::shaderprops::GetPlace(location));

    // A name of -1 gives 0 and place 3, while a registered name that no source holds also gives 0
    // but place 4.
    EXPECT_EQ(0.0f, Lumora::shaderprops::GetFloat(&local, &global, -1, location));
    EXPECT_EQ(3, Lumora::shaderprops::GetPlace(location));
    EXPECT_EQ(0.0f, Lumora::shaderprops::GetFloat(&local, &global, Lumora::GetFastPropertyIndexByName("_Nowhere"),
                                                  location));
    EXPECT_EQ(4, Lumora::shaderprops::GetPlace(location));

    int slot;
    ASSERT_TRUE(IsVectorBuiltinParam("_Time", &slot));
    device.GetBuiltinParamValues().SetVectorParam(slot, Vector4f(9, 8, 7, 6));
    // Neither sheet has _Time, so the lookup reaches the built-in values. A float read of a
    // built-in vector gives its x component, here 9, and the index is the built-in slot.
    EXPECT_EQ(9.0f, Lumora::shaderprops::GetFloat(&local, &global, Lumora::GetFastPropertyIndexByName("_Time"),
                                                  location));
    EXPECT_EQ(2, Lumora::shaderprops::GetPlace(location));
    EXPECT_EQ(slot, Lumora::shaderprops::GetIndex(location));
}

TEST(ShaderPropertyLookup, TextureDimensionsAndAssignment)
{
    EnsureShaderSystem();
    const int name = Lumora::GetFastPropertyIndexByName("_LookupVolume");
    ShaderPropertySheet local;
    local.SetTextureWithNoAuxiliaryProperties(name, 7, kTexDim3D);
    Lumora::shaderprops::PropertyLocation location;
    // The stored texture is 3D, so asking for 2D counts as not found: place 4 and texture ID 0.
    // Asking for any dimension finds the same entry in the local sheet.
    const Lumora::TexEnv& wrong = Lumora::shaderprops::GetTexEnv(&local, nullptr, name, kTexDim2D, location);
    EXPECT_EQ(4, Lumora::shaderprops::GetPlace(location));
    EXPECT_EQ(0u, wrong.textureID);
    const Lumora::TexEnv& any = Lumora::shaderprops::GetTexEnv(&local, nullptr, name, kTexDimAny, location);
    EXPECT_EQ(0, Lumora::shaderprops::GetPlace(location));
    EXPECT_EQ(7u, any.textureID);

    GfxTestLogCapture log;
    Lumora::TexEnv declared2D;
    declared2D.declaredDimension = kTexDim2D;
    // Assigning a cubemap to a property declared as 2D logs an error but still stores the texture
    // and its real dimension.
    declared2D.SetTextureInfo(5, kTexDimCube, "_MainTex");
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match",
              log.messages[0].first);
    EXPECT_EQ(5u, declared2D.textureID);
    EXPECT_EQ(kTexDimCube, declared2D.dimension);
    Lumora::TexEnv declaredAny;
    declaredAny.SetTextureInfo(5, kTexDimCube, "_MainTex");
    // The count stays at 1, because a TexEnv left with its default declared dimension accepts a
    // cubemap without a message.
    EXPECT_EQ(1u, log.messages.size());
}

TEST(ShaderGlobalValues, TimeDeltaAndColorSpace)
{
    EnsureShaderSystem();
    ShaderTestDevice device;
    // Reads the device's current value at the time of the call, so it has to be used after
    // UpdateGlobalShaderProperties.
    auto vector = [&device](const char* name) {
        int slot = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &slot)) << name;
        return device.GetBuiltinParamValues().GetVectorParam(slot);
    };
    // The colour space is set before the update because the update fills in the colour space
    // constants. Values read without a new update would still belong to the previous space.
    SetActiveColorSpaceForTests(kLinearColorSpace);
    Lumora::UpdateGlobalShaderProperties(2.0f);
    const Vector4f time = vector("_Time");
    // The four components are t/20, t, 2t and 3t, so a time of 2 gives 0.1, 2, 4 and 6.
    EXPECT_FLOAT_EQ(0.1f, time.x);
    EXPECT_FLOAT_EQ(2.0f, time.y);
    EXPECT_FLOAT_EQ(4.0f, time.z);
    EXPECT_FLOAT_EQ(6.0f, time.w);
    const Vector4f pi = vector("_PiTime");
    // These are t, 2t, 3t and 4t, each wrapped to the range from 0 to pi. For t = 2 that is 2, 4 -
    // pi = 0.858, 6 - pi = 2.858 and 8 - 2 pi = 1.717.
    EXPECT_NEAR(2.0f, pi.x, 1e-6);
    EXPECT_NEAR(0.8584073f, pi.y, 1e-6);
    EXPECT_NEAR(2.8584073f, pi.z, 1e-6);
    EXPECT_NEAR(1.7168146f, pi.w, 1e-6);
    // The z component is the sine of t/2, here sin(1).
    EXPECT_FLOAT_EQ(sinf(1.0f), vector("_SinTime").z);
    // Without a time manager both deltas are 0: clamped to 0.005.
    const Vector4f delta = vector("orvel_DeltaTime");
    EXPECT_FLOAT_EQ(0.005f, delta.x);
    // The y component is the reciprocal of the clamped delta, 1 / 0.005 = 200. The clamp is what
    // keeps this division finite.
    EXPECT_FLOAT_EQ(200.0f, delta.y);
    const Vector4f doubled = vector("orvel_ColorSpaceDouble");
    EXPECT_FLOAT_EQ(4.59479380f, doubled.x);
    EXPECT_FLOAT_EQ(2.0f, doubled.w);

    SetActiveColorSpaceForTests(kGammaColorSpace);
    Lumora::UpdateGlobalShaderProperties(2.0f);
    const Vector4f luminance = vector("orvel_ColorSpaceLuminance");
    EXPECT_FLOAT_EQ(0.22f, luminance.x);
    EXPECT_FLOAT_EQ(0.707f, luminance.y);
    EXPECT_FLOAT_EQ(0.071f, luminance.z);
    EXPECT_FLOAT_EQ(0.0f, luminance.w);
    EXPECT_FLOAT_EQ(1.0f - 0.220916301f, vector("orvel_ColorSpaceDielectricSpec").w);
}

TEST(ShaderSetUp, InitLumoraSetsTheMaximumLODOnce)
{
    // Cleaning up first makes the next InitLumora do its full work, whether or not an earlier test
    // had already initialised the system.
    Lumora::CleanupLumora();
    Lumora::g_GlobalMaximumShaderLOD = 5;
    Lumora::InitLumora();
    EXPECT_EQ(2147483647, Lumora::g_GlobalMaximumShaderLOD);
    Lumora::g_GlobalMaximumShaderLOD = 5;
    Lumora::InitLumora();
    // A second InitLumora without a cleanup between leaves the limit alone, so a value set at run
    // time survives repeated calls.
    EXPECT_EQ(5, Lumora::g_GlobalMaximumShaderLOD);
    // Puts back the largest int, so that the limit of 5 doesn't carry over into later tests.
    Lumora::g_GlobalMaximumShaderLOD = 2147483647;
}

TEST(ShaderRenderState, ConversionsClampAndTruncate)
{
    EnsureShaderSystem();
    using Lumora::FloatVal;
    const int depthWriteName = Lumora::GetFastPropertyIndexByName("_StateZWrite");
    ShaderPropertySheet props;
    props.SetFloat(depthWriteName, std::nanf(""));

    Lumora::ShaderState state;
    state.m_Blend.blendOp = FloatVal::Constant(40.0f);
    state.m_Blend.srcBlend = FloatVal::Constant(12.7f);
    state.m_Blend.destBlend = FloatVal::Constant(-3.0f);
    state.m_Blend.writeMask = FloatVal::Constant(255.0f);
    state.m_Raster.cullMode = FloatVal::Constant(2.9f);
    state.m_Raster.depthBias = FloatVal::Constant(-1.7f);
    state.m_Stencil.readMask = FloatVal::Constant(511.0f);
    // Unlike the constants, this value names a property, so the conversion has to look it up in
    // the sheet passed to it.
    state.m_Depth.depthWrite = FloatVal::Property(depthWriteName);

    GfxBlendState blend;
    state.m_Blend.ToGfxBlendState(&props, nullptr, blend);
    // Out-of-range values end at the nearest limit: 40 becomes 35, 12.7 becomes 10 and -3 becomes
    // 0. The write mask of 255 comes out as 15.
    EXPECT_EQ(35, blend.blendOp);
    EXPECT_EQ(10, blend.srcBlend);
    EXPECT_EQ(0, blend.dstBlend);
    EXPECT_EQ(15u, blend.renderTargetWriteMask);
    GfxRasterState raster;
    state.m_Raster.ToGfxRasterState(&props, nullptr, raster);
    // Values within range lose their fraction toward zero, so 2.9 becomes 2 and -1.7 becomes -1,
    // not -2.
    EXPECT_EQ(2, (int)raster.cullMode);
    EXPECT_EQ(-1, raster.depthBias);
    GfxDepthState depth;
    state.m_Depth.ToGfxDepthState(&props, nullptr, depth);
    // NaN compares unequal to zero, and depth writing comes out as enabled.
    EXPECT_TRUE(depth.depthWrite);
    GfxStencilState stencil;
    // The stencil conversion takes the converted raster state as input, so the raster state has to
    // be filled in first.
    state.m_Stencil.ToGfxStencilState(&props, nullptr, raster, stencil);
    EXPECT_EQ(255, stencil.readMask);
    EXPECT_EQ(0, stencil.stencilEnable);
}

TEST(ShaderRenderState, GeneralStencilFaceFollowsTheCullMode)
{
    using Lumora::FloatVal;
    struct Case
    {
        int cull;
        bool front, back;
    };
    // Cull mode 1 removes front faces and 2 removes back faces. The comparison in faces[0] is
    // applied to the faces that are still drawn, while a culled one gets 8. With cull mode 1 the
    // front function is therefore 8 and the back one 3.
    const Case cases[] = { { 0, true, true }, { 1, false, true }, { 2, true, false } };
    for (const Case& c : cases)
    {
        Lumora::ShaderState state;
        state.m_Stencil.faces[0].comp = FloatVal::Constant(3.0f);
        GfxRasterState raster = { (CullMode)c.cull, 0, 0.0f };
        GfxStencilState stencil;
        state.m_Stencil.ToGfxStencilState(nullptr, nullptr, raster, stencil);
        EXPECT_EQ(1, stencil.stencilEnable);
        EXPECT_EQ(c.front ? 3 : 8, stencil.stencilFuncFront) << c.cull;
        EXPECT_EQ(c.back ? 3 : 8, stencil.stencilFuncBack) << c.cull;
    }
}

TEST(ShaderRenderState, BlendCapabilities)
{
    using Lumora::FloatVal;
    // This is a copy, while GetGraphicsCaps returns a reference to the live caps that the cases
    // below overwrite. The copy is written back at the end.
    GraphicsCaps saved = GetGraphicsCaps();
    // With separate alpha blending available, a case with different colour and alpha operations is
    // not refused for lack of that capability.
    GetGraphicsCaps().hasSeparateAlphaBlend = true;
    struct Case
    {
        float src, op, opAlpha;
        bool square, sub, advanced, expected;
    };
    // The cases come in pairs that differ in one input. Source factor 3 needs blend square, and
    // operation 1 needs blend subtract. Operation 25 needs the advanced capability and also the
    // same operation for alpha: 25 with 0 fails although all capabilities are on.
    const Case cases[] = {
        { 3, 0, 0, false, true, true, false }, { 3, 0, 0, true, true, true, true },
        { 1, 1, 1, true, false, true, false }, { 1, 1, 1, true, true, true, true },
        { 1, 25, 0, true, true, true, false }, { 1, 25, 25, true, true, true, true },
        { 1, 25, 25, true, true, false, false },
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasBlendSquare = c.square;
        GetGraphicsCaps().hasBlendSub = c.sub;
        GetGraphicsCaps().hasBlendAdvanced = c.advanced;
        Lumora::ShaderState state;
        state.m_Blend.srcBlend = FloatVal::Constant(c.src);
        state.m_Blend.srcBlendAlpha = FloatVal::Constant(c.src);
        state.m_Blend.blendOp = FloatVal::Constant(c.op);
        state.m_Blend.blendOpAlpha = FloatVal::Constant(c.opAlpha);
        state.m_Blend.writeMask = FloatVal::Constant(15.0f);
        EXPECT_EQ(c.expected, state.IsShaderStateSupported()) << c.src << " " << c.op << " " << c.opAlpha;
    }
    GetGraphicsCaps() = saved;
}

TEST(ShaderRenderState, TextureCombinerDescriptor)
{
    Lumora::combiner::Operation operation;
    Lumora::combiner::Source sources[3];
    Lumora::combiner::Operand operands[3];
    int scale;
    EXPECT_EQ(8, (int)Lumora::combiner::DecodeTextureCombinerDescriptor(0x0102A605u, operation, sources, operands,
                                                                          scale));
    EXPECT_EQ(2, (int)sources[0]);
    EXPECT_EQ(1, (int)sources[1]);
    EXPECT_EQ(2, (int)sources[2]);
    EXPECT_EQ(0, (int)operands[0]);
    EXPECT_EQ(1, (int)operands[1]);
    EXPECT_EQ(1, (int)operands[2]);
    EXPECT_EQ(1, scale);
    EXPECT_EQ(4, (int)Lumora::combiner::DecodeTextureCombinerDescriptor(0x01010405u, operation, sources, operands,
                                                                          scale));
    // The arrays are reused from the first call, which left 2 here, so reading 0 shows that the
    // second decode wrote the third source as well.
    EXPECT_EQ(0, (int)sources[2]);
}
