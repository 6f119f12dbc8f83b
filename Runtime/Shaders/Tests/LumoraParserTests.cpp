/*
 * Parses shader texts and compares the records that come out: properties, sub-shaders, passes,
 * render state, programs and texture combiners. Parse fills a ParseResult with the shader and the
 * error list; a null shader means that the text was rejected, but a shader can also come back
 * together with errors. State set on an outer level is handed down to the passes inside it, and
 * several tests check that the parser's state stack is empty again afterwards, also when parsing
 * failed. The table-driven tests wrap a few commands into a small shader with ShaderWithPass and
 * fetch the result with OnlyPass.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Lumora/PreParseShader.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using namespace Lumora;
using ShaderTests::OnlyPass;
using ShaderTests::Parse;
using ShaderTests::ParseResult;
using ShaderTests::ShaderWithPass;

namespace
{
const char* const kReferenceShader = R"LUMORA(Shader "Reference/Lit" {
Properties {
    [hideininspector] [Foo] [srgb] _Color ("Main Color", Color) = (1, 0.5, 0.25, 0.75)
    _Offsets ("Offsets", Vector) = (1, 2, 3)
    _Packed ("Packed", Float) = (4, 5, 6)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.078125
    _Cutoff ("Cutoff", Int) = 3
    _MainTex ("Base (RGB)", 2D) = "white" {}
    _Cube ("Reflection", Cube) = "" { Cube TexGen CubeReflect LightmapMode }
}
Category {
    LOD 300
    Tags { "Queue"="Transparent" RenderType=Opaque }
    SubShader {
        ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        Pass {
            Name "base"
            Tags { "LightMode"="Vertex" "Queue"="Geometry" }
            ZTest On
            ColorMask RA
            Stencil { Ref 2 }
            Stencil { Comp Equal }
            Program "vp" {
                SubProgram "opengl " {
                    Keywords { "SHADOWS_OFF" "_MY_KEYWORD" }
                    GpuProgramIndex 12
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 4 [_Color]
                    Matrix 0 [orvel_MatrixV] 3
                    SetTexture [_MainTex] 2D
                }
            }
            SetTexture [_MainTex] { combine texture * primary double, texture alpha }
        }
        UsePass "Other/Shader/SHADOWCASTER"
        GrabPass { "_Grab" Name "first" }
    }
}
SubShader {
    LOD 150.9
    Pass { }
}
Fallback "Diffuse"
Dependency "BaseMap" = "Reference/Base"
CustomEditor "ReferenceEditor"
}
)LUMORA";

TEST(LumoraParser, ReferenceShaderRecords)
{
    ParseResult result;
    Parse(kReferenceShader, result);
    ASSERT_NE(nullptr, result.shader) << result.Messages();
    EXPECT_FALSE(result.errors.HasErrors()) << result.Messages();
    // The one warning comes from TexGen on _Cube and does not stop the shader from being built.
    EXPECT_EQ(1, result.WarningCount()) << result.Messages();
    const ParserShader& shader = *result.shader;
    EXPECT_EQ("Reference/Lit", shader.name);
    EXPECT_EQ("Reference/Lit", g_LastParsedShaderName);
    EXPECT_EQ("Diffuse", shader.fallback);
    EXPECT_FALSE(shader.fallbackOff);
    ASSERT_EQ(1u, shader.dependencies.size());
    EXPECT_EQ("BaseMap", shader.dependencies[0].first);
    EXPECT_EQ("Reference/Base", shader.dependencies[0].second);
    EXPECT_EQ("ReferenceEditor", shader.customEditor);

    // Properties.
    ASSERT_EQ(7u, shader.properties.size());
    const ParserProperty& color = shader.properties[0];
    EXPECT_EQ("_Color", color.name);
    EXPECT_EQ("Main Color", color.description);
    EXPECT_EQ(ParserProperty::kColor, color.type);
    // hideininspector and srgb are recognised, in lower case too, and turn into flag bits. Foo is
    // not, so it alone stays in the attribute list.
    EXPECT_EQ((uint32_t)(ParserProperty::kHideInInspector | ParserProperty::kGamma), color.flags);
    ASSERT_EQ(1u, color.attributes.size());
    EXPECT_EQ("Foo", color.attributes[0]);
    EXPECT_FLOAT_EQ(0.75f, color.value[3]);
    EXPECT_EQ(ParserProperty::kVector, shader.properties[1].type);
    EXPECT_FLOAT_EQ(1.0f, shader.properties[1].value[3]); // three numbers: w is 1
    // _Packed is declared Float, but a default of three numbers in brackets makes it a vector.
    EXPECT_EQ(ParserProperty::kVector, shader.properties[2].type);
    EXPECT_FLOAT_EQ(6.0f, shader.properties[2].value[2]);
    const ParserProperty& range = shader.properties[3];
    EXPECT_EQ(ParserProperty::kRange, range.type);
    // For a range, entry 0 is the default and entries 1 and 2 are the limits.
    EXPECT_FLOAT_EQ(0.078125f, range.value[0]);
    EXPECT_FLOAT_EQ(0.01f, range.value[1]);
    EXPECT_FLOAT_EQ(1.0f, range.value[2]);
    // The lexer gives Int the same token as Float, so an Int property is stored as a float.
    EXPECT_EQ(ParserProperty::kFloat, shader.properties[4].type);
    EXPECT_FLOAT_EQ(3.0f, shader.properties[4].value[0]);
    EXPECT_EQ(kTexDimAny, shader.properties[4].textureDimension);
    EXPECT_EQ(ParserProperty::kTexture, shader.properties[5].type);
    EXPECT_EQ("white", shader.properties[5].textureName);
    EXPECT_EQ(kTexDim2D, shader.properties[5].textureDimension);
    // The declared type decides the dimension, and an empty default string is accepted.
    EXPECT_EQ(kTexDimCube, shader.properties[6].textureDimension);
    EXPECT_FLOAT_EQ(0.0f, shader.properties[6].value[0]);
    EXPECT_TRUE(result.HasMessage("Fixed function TexGen used; it doesn't do anything now", 9, true));

    // The category's sub-shader.
    ASSERT_EQ(2u, shader.subShaders.size());
    const ParserSubShader& first = *shader.subShaders[0];
    // The LOD stands in the Category and is handed down to the sub-shader, as are the two tags
    // below.
    EXPECT_EQ(300, first.lod);
    // Tag names are looked up without regard to case: "QUEUE" finds the tag written as "Queue".
    const int queue = shadertag::GetShaderTagID("QUEUE");
    ASSERT_EQ(2u, first.tags.size());
    EXPECT_STREQ("Transparent", shadertag::GetShaderTagName(first.tags.at(queue)));
    EXPECT_STREQ("Opaque", shadertag::GetShaderTagName(first.tags.at(shadertag::GetShaderTagID("rendertype"))));
    ASSERT_EQ(3u, first.passes.size());

    // The static_cast that follows does no check of its own, so the type has to be confirmed
    // first.
    ASSERT_EQ(ParserBasePass::kNormalPass, first.passes[0]->type);
    const ParserPass& pass = *static_cast<const ParserPass*>(first.passes[0]);
    const ParserShaderState& state = pass.state;
    // Pass names are stored in upper case, whatever the text has.
    EXPECT_EQ("BASE", state.name);
    EXPECT_FLOAT_EQ(0.0f, state.zWrite.val); // inherited from the sub-shader
    // ZTest On gives 4, the same value that the lexer gives for LEqual.
    EXPECT_FLOAT_EQ(4.0f, state.zTest.val);
    // R is 8 and A is 1, which makes 9.
    EXPECT_FLOAT_EQ(9.0f, state.colorMask.val);
    EXPECT_FLOAT_EQ(5.0f, state.srcBlend.val);
    EXPECT_FLOAT_EQ(10.0f, state.destBlend.val);
    // A single pair of blend factors is used for alpha as well.
    EXPECT_FLOAT_EQ(5.0f, state.srcBlendAlpha.val);
    EXPECT_FLOAT_EQ(10.0f, state.destBlendAlpha.val);
    // Two Stencil blocks add up: the second sets the comparison and leaves the reference value of
    // the first in place.
    EXPECT_FLOAT_EQ(2.0f, state.stencilRef.val);
    EXPECT_FLOAT_EQ(3.0f, state.stencilOp[kStencilFaceGeneral].comp.val);
    // Comp without a suffix touches the general face only, so the front face keeps its default of
    // 8, the value of Always.
    EXPECT_FLOAT_EQ(8.0f, state.stencilOp[kStencilFaceFront].comp.val);
    EXPECT_FLOAT_EQ(255.0f, state.stencilReadMask.val);
    // An index of -1 marks a plain number; a value taken from a bracket name holds that name's
    // index here.
    EXPECT_EQ(-1, state.zTest.nameIndex);
    // The pass keeps the inherited queue and adds its light mode.
    EXPECT_STREQ("Transparent", shadertag::GetShaderTagName(state.tags.at(queue)));
    EXPECT_EQ(shadertag::kVertex, state.tags.at(shadertag::kLightMode));

    ASSERT_NE(nullptr, pass.programs[kShaderVertex]);
    // The text has only a "vp" block, so the stages from the fragment stage on must stay null.
    for (int stage = kShaderFragment; stage < kShaderTypeCount; ++stage)
        EXPECT_EQ(nullptr, pass.programs[stage]);
    ASSERT_EQ(1u, pass.programs[kShaderVertex]->subPrograms.size());
    const ParserSubProgram& sub = *pass.programs[kShaderVertex]->subPrograms[0];
    EXPECT_EQ(12, sub.gpuProgramIndex);
    // The sub-program refers to its code by an index and has no code string, so nothing is stored.
    EXPECT_EQ(0u, sub.code.size());
    EXPECT_TRUE(sub.keywords.IsEnabled(keywords::Create("SHADOWS_OFF")));
    EXPECT_TRUE(sub.keywords.IsEnabled(keywords::Create("_MY_KEYWORD")));
    EXPECT_EQ(kShaderChannelVertex, sub.channels.channels[kVertexCompVertex]);
    EXPECT_EQ(kShaderChannelTexCoord0, sub.channels.channels[kVertexCompTexCoord0]);
    // One bit per bound vertex component, so the two Bind lines leave two bits set.
    EXPECT_EQ((1u << kVertexCompVertex) | (1u << kVertexCompTexCoord0), sub.channels.targetMap);
    ASSERT_EQ(1u, sub.vectorParams.size());
    EXPECT_EQ("_Color", sub.vectorParams[0].name);
    EXPECT_EQ(4, sub.vectorParams[0].index);
    // No count follows the name in "Vector 4 [_Color]", so the vector gets four components; the 4
    // in the text is the index.
    EXPECT_EQ(4, sub.vectorParams[0].componentCount);
    ASSERT_EQ(1u, sub.matrixParams.size());
    // The 3 after the matrix name is the row count; the 0 before the name is the index.
    EXPECT_EQ(3, sub.matrixParams[0].rowCount);
    ASSERT_EQ(1u, sub.textureParams.size());
    EXPECT_EQ(kTexDim2D, sub.textureParams[0].dimension);

    ASSERT_EQ(1u, pass.setTextures.size());
    const ParserSetTexture& stage = pass.setTextures[0];
    EXPECT_EQ(FastPropertyName("_MainTex").index, stage.texture);
    EXPECT_EQ(0x02010103u, stage.colorCombiner);             // texture * primary, double
    EXPECT_EQ(0x01050000u | 0x00040004u, stage.alphaCombiner); // texture alpha with the alpha bits

    ASSERT_EQ(ParserBasePass::kUsePass, first.passes[1]->type);
    EXPECT_EQ("Other/Shader/SHADOWCASTER", static_cast<const ParserUsePass*>(first.passes[1])->name);
    ASSERT_EQ(ParserBasePass::kGrabPass, first.passes[2]->type);
    const ParserGrabPass& grab = *static_cast<const ParserGrabPass*>(first.passes[2]);
    // The name goes to upper case like that of a normal pass, while the texture name keeps its
    // spelling.
    EXPECT_EQ("FIRST", grab.name);
    EXPECT_EQ("_Grab", grab.textureName);

    // The second sub-shader: LOD truncated, default state.
    const ParserSubShader& second = *shader.subShaders[1];
    EXPECT_EQ(150, second.lod);
    ASSERT_EQ(1u, second.passes.size());
    const ParserShaderState& plain = static_cast<const ParserPass*>(second.passes[0])->state;
    // An empty pass shows the defaults: depth writes on, culling 2 as for Cull Back, and a colour
    // mask of 8 + 4 + 2 + 1 = 15.
    EXPECT_FLOAT_EQ(1.0f, plain.zWrite.val);
    EXPECT_FLOAT_EQ(2.0f, plain.culling.val);
    EXPECT_FLOAT_EQ(15.0f, plain.colorMask.val);
    // Factors 1 and 0 are also what Blend Off leaves, so an untouched pass does not blend.
    EXPECT_FLOAT_EQ(1.0f, plain.srcBlend.val);
    EXPECT_FLOAT_EQ(0.0f, plain.destBlend.val);
    EXPECT_EQ(-1, plain.gpuProgramID);
    EXPECT_TRUE(plain.tags.empty());
    // The nested Category, SubShader and Pass blocks must have taken their states off the stack
    // again.
    EXPECT_EQ(0, ParserStateStackSize());
}

// One render-state command inside a pass, and the value it leaves.
struct StateCase
{
    const char* commands;
    // A pointer to member, so that one loop can check any FloatVal that sits directly in the
    // state. Stencil face values lie deeper and have their own test.
    FloatVal ParserShaderState::*field;
    // 0 in the rows where the value comes from a bracket name.
    float value;
    const char* property; // the bracket name the value refers to, or null
};

// A row checks one field, so a text that sets several fields is listed several times. A comma
// parts the colour setting from the alpha setting; without it the one setting serves both, so
// BlendOp Max also puts 4 into blendOpAlpha. In the Offset rows the literal -1 and the name _Units
// show that a number and a property can be mixed in one command.
const StateCase kStateCases[] = {
    {"ZTest On", &ParserShaderState::zTest, 4, nullptr},
    {"ZTest Off", &ParserShaderState::zTest, 0, nullptr},
    {"ZTest Greater", &ParserShaderState::zTest, 5, nullptr},
    {"ZTest [_ZTest]", &ParserShaderState::zTest, 0, "_ZTest"},
    {"ZWrite Off", &ParserShaderState::zWrite, 0, nullptr},
    {"ZWrite [_ZWrite]", &ParserShaderState::zWrite, 0, "_ZWrite"},
    {"Cull Front", &ParserShaderState::culling, 1, nullptr},
    {"Cull Back", &ParserShaderState::culling, 2, nullptr},
    {"Cull Off", &ParserShaderState::culling, 0, nullptr},
    {"Offset -1, [_Units]", &ParserShaderState::offsetFactor, -1, nullptr},
    {"Offset -1, [_Units]", &ParserShaderState::offsetUnits, 0, "_Units"},
    {"AlphaToMask On", &ParserShaderState::alphaToMask, 1, nullptr},
    {"Blend Off", &ParserShaderState::srcBlend, 1, nullptr},
    {"Blend Off", &ParserShaderState::destBlendAlpha, 0, nullptr},
    {"Blend ConstantColor Zero", &ParserShaderState::srcBlend, 1, nullptr},
    {"Blend One One, Zero [_DstA]", &ParserShaderState::srcBlendAlpha, 0, nullptr},
    {"Blend One One, Zero [_DstA]", &ParserShaderState::destBlendAlpha, 0, "_DstA"},
    {"Blend One One, Zero [_DstA]", &ParserShaderState::destBlend, 1, nullptr},
    {"BlendOp Max", &ParserShaderState::blendOpAlpha, 4, nullptr},
    {"BlendOp Sub, RevSub", &ParserShaderState::blendOp, 1, nullptr},
    {"BlendOp Sub, RevSub", &ParserShaderState::blendOpAlpha, 2, nullptr},
    {"ColorMask RGB", &ParserShaderState::colorMask, 14, nullptr},
    {"ColorMask 0", &ParserShaderState::colorMask, 0, nullptr},
    {"ColorMask Off", &ParserShaderState::colorMask, 0, nullptr},
    {"ColorMask [_Mask]", &ParserShaderState::colorMask, 0, "_Mask"},
    {"Stencil { ReadMask 7 WriteMask [_W] }", &ParserShaderState::stencilReadMask, 7, nullptr},
    {"Stencil { ReadMask 7 WriteMask [_W] }", &ParserShaderState::stencilWriteMask, 0, "_W"},
    {"Stencil { Ref 2 } Stencil { Comp Equal }", &ParserShaderState::stencilRef, 2, nullptr},
    // Commands without effect leave the state as it was.
    {"Lighting On SeparateSpecular Off Color (1, 2, 3) ColorMaterial AmbientAndDiffuse AlphaTest Greater 0.5 "
     "AlphaTest On [_Cut] AlphaTest Off Material { Diffuse (1, 1, 1, 1) Shininess [_S] } "
     "Fog { Mode Exp2 Color [_Fog] Density 0.1 Range 1, 2 } ZWrite Off",
     &ParserShaderState::zWrite, 0, nullptr},
};

TEST(LumoraParser, RenderStateCommands)
{
    for (const StateCase& test : kStateCases)
    {
        SCOPED_TRACE(test.commands);
        ParseResult result;
        Parse(ShaderWithPass(test.commands), result);
        // The row's text sits in a pass of its own, so no state from another row can leak in.
        const ParserPass* pass = OnlyPass(result);
        ASSERT_NE(nullptr, pass) << result.Messages();
        EXPECT_FALSE(result.errors.HasErrors()) << result.Messages();
        const FloatVal& value = pass->state.*test.field;
        EXPECT_FLOAT_EQ(test.value, value.val);
        // For a literal the index must be -1, so a number that also carried a property reference
        // would fail.
        EXPECT_EQ(test.property != nullptr ? FastPropertyName(test.property).index : -1, value.nameIndex);
    }
}

TEST(LumoraParser, StencilFacesAreSeparate)
{
    ParseResult result;
    // The suffix Front or Back picks the face, and a keyword without a suffix goes to the general
    // one. The entries follow no order by face, so the keyword alone has to decide.
    Parse(ShaderWithPass("Stencil { Comp Equal PassFront Replace FailBack IncrWrap ZFail [_ZF] CompBack Never }"),
          result);
    const ParserPass* pass = OnlyPass(result);
    ASSERT_NE(nullptr, pass) << result.Messages();
    const ParserStencilFace* faces = pass->state.stencilOp;
    EXPECT_FLOAT_EQ(3.0f, faces[kStencilFaceGeneral].comp.val);
    // No CompFront is given, so the front face keeps 8 although the general comparison became 3.
    EXPECT_FLOAT_EQ(8.0f, faces[kStencilFaceFront].comp.val);
    EXPECT_FLOAT_EQ(1.0f, faces[kStencilFaceBack].comp.val);
    EXPECT_FLOAT_EQ(2.0f, faces[kStencilFaceFront].pass.val);
    // PassFront must not spill over into the general face, which stays at 0.
    EXPECT_FLOAT_EQ(0.0f, faces[kStencilFaceGeneral].pass.val);
    EXPECT_FLOAT_EQ(6.0f, faces[kStencilFaceBack].fail.val);
    EXPECT_EQ(FastPropertyName("_ZF").index, faces[kStencilFaceGeneral].zFail.nameIndex);
}

TEST(LumoraParser, TagsNameAndLodInheritance)
{
    ParseResult result;
    // The Category sets LOD and Name for what is inside it. Tag A is given at two levels in the
    // first sub-shader and twice in one list in the second, and the two cases are settled by
    // different rules.
    Parse("Shader \"T\" {\n"
          "Category { LOD 300 Name \"outer\" SubShader { Tags { \"A\"=\"B\" } Pass { Tags { \"A\"=\"C\" \"New\"=\"X\" } } "
          "Pass { GpuProgramID 7.9 } } }\n"
          "SubShader { Tags { A=B A=C } Pass { } }\n"
          "}",
          result);
    ASSERT_NE(nullptr, result.shader) << result.Messages();
    ASSERT_EQ(2u, result.shader->subShaders.size());
    const int a = shadertag::GetShaderTagID("A");
    const ParserSubShader& first = *result.shader->subShaders[0];
    EXPECT_EQ(300, first.lod);
    const ParserShaderState& pass = static_cast<const ParserPass*>(first.passes[0])->state;
    EXPECT_EQ(shadertag::GetShaderTagID("B"), pass.tags.at(a)); // a pass cannot change an inherited key
    EXPECT_EQ(shadertag::GetShaderTagID("X"), pass.tags.at(shadertag::GetShaderTagID("New")));
    // The name given on the Category reaches the pass, in upper case.
    EXPECT_EQ("OUTER", pass.name);
    // The number is cut and not rounded: 7.9 becomes 7.
    EXPECT_EQ(7, static_cast<const ParserPass*>(first.passes[1])->state.gpuProgramID);
    // Within one list the later entry wins.
    EXPECT_EQ(shadertag::GetShaderTagID("C"), result.shader->subShaders[1]->tags.at(a));
}

TEST(LumoraParser, FallbackForms)
{
    ParseResult result;
    // Off sets a flag, and each named fallback overwrites the name before it, also from inside a
    // Category. The flag is not cleared by the later names, so the shader ends with both the flag
    // and "C". The number after the comma is accepted as well.
    Parse("Shader \"T\" { Fallback Off Fallback \"B\", 2 Category { Fallback \"C\" } }", result);
    ASSERT_NE(nullptr, result.shader) << result.Messages();
    EXPECT_TRUE(result.shader->fallbackOff);
    EXPECT_EQ("C", result.shader->fallback);
    // An empty Category is valid and adds no sub-shader.
    EXPECT_TRUE(result.shader->subShaders.empty());
}

TEST(LumoraParser, GrabPassBody)
{
    ParseResult result;
    Parse("Shader \"T\" { SubShader { GrabPass { \"_Grab\" Name \"first\" Tags { \"A\"=\"B\" } Tags { \"A\"=\"C\" } } } }",
          result);
    ASSERT_NE(nullptr, result.shader) << result.Messages();
    const ParserGrabPass& grab = *static_cast<const ParserGrabPass*>(result.shader->subShaders[0]->passes[0]);
    EXPECT_EQ("FIRST", grab.name);
    EXPECT_EQ("_Grab", grab.textureName);
    // With two separate Tags lists the first value of a key stays. That differs from two entries
    // in one list, where the later one wins.
    EXPECT_EQ(shadertag::GetShaderTagID("B"), grab.tags.at(shadertag::GetShaderTagID("A")));
}

struct SyntaxCase
{
    const char* name;
    std::string text;
    // True if a shader must come out; a rejected text must leave one error and no shader.
    bool accepted;
};

// The order of blocks is part of the grammar: Properties comes once and before the sub-shaders,
// state commands come before a pass and not after the last one, and a Program block cannot follow
// SetTexture.
TEST(LumoraParser, WhatTheGrammarAccepts)
{
    // Several rows come in pairs that differ in one detail, so the detail is what decides. A
    // colour property can follow a texture property that has option braces but not one without
    // them, and Bind has to stand before SetTexture. Min is a keyword and cannot name a property,
    // while _Min is read as an identifier. In "LOD 1e3" the lexer yields the number 1 and then an
    // identifier, which does not fit there.
    const SyntaxCase cases[] = {
        {"empty body", "Shader \"T\" { }", true},
        {"texture property then colour", "Shader \"T\" { Properties { _A (\"a\", 2D) = \"\" _B (\"b\", Color) = (1,1,1,1) } }",
         false},
        {"texture property with options then colour",
         "Shader \"T\" { Properties { _A (\"a\", 2D) = \"\" {} _B (\"b\", Color) = (1,1,1,1) } }", true},
        {"bind after set texture in a sub-program",
         "Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram { SetTexture [_A] 2D Bind \"normal\" Normal } } } } }",
         false},
        {"bind before set texture in a sub-program",
         "Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram { Bind \"normal\" Normal SetTexture [_A] 2D } } } } }",
         true},
        {"token after the shader", "Shader \"T\" { } x", false},
        {"second shader", "Shader \"T\" { } Shader \"U\" { }", false},
        {"properties after a sub-shader", "Shader \"T\" { SubShader { Pass { } } Properties { } }", false},
        {"two properties blocks", "Shader \"T\" { Properties { } Properties { } }", false},
        {"state command in the shader body", "Shader \"T\" { ZWrite Off }", false},
        {"sub-shader without a pass", "Shader \"T\" { SubShader { } }", false},
        {"state command after the last pass", "Shader \"T\" { SubShader { Pass { } ZWrite Off } }", false},
        {"pass outside a sub-shader", "Shader \"T\" { Pass { } }", false},
        {"program after set texture", "Shader \"T\" { SubShader { Pass { SetTexture [_A] Program \"vp\" { } } } }", false},
        {"keyword as a property name", "Shader \"T\" { Properties { Min (\"m\", Float) = 1 } }", false},
        {"keyword as a tag word", "Shader \"T\" { SubShader { Tags { Min=B } Pass { } } }", false},
        {"underscored keyword as a property name", "Shader \"T\" { Properties { _Min (\"m\", Float) = 1 } }", true},
        {"state commands before use and grab passes",
         "Shader \"T\" { SubShader { ZWrite Off UsePass \"A/B\" Cull Off GrabPass { } } }", true},
        {"exponent in a number", "Shader \"T\" { SubShader { LOD 1e3 Pass { } } }", false},
    };
    for (const SyntaxCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        ParseResult result;
        Parse(test.text, result);
        EXPECT_EQ(test.accepted, result.shader != nullptr) << result.Messages();
        if (!test.accepted)
        {
            // One error and no more, since parsing does not go on to collect others after the
            // first.
            EXPECT_EQ(1, (int)result.errors.GetErrors().size()) << result.Messages();
        }
        // Checked for rejected texts too: a parse that breaks off inside a block still has to drop
        // the states it pushed.
        EXPECT_EQ(0, ParserStateStackSize());
    }
}

TEST(LumoraParser, FailureTexts)
{
    {
        ParseResult result;
        Parse("", result);
        EXPECT_EQ(nullptr, result.shader);
        EXPECT_TRUE(result.HasMessage("Parse error: syntax error", 1, false)) << result.Messages();
    }
    {
        ParseResult result;
        Parse("Shader \"Named\" {\nSubShader {\nPass {\n}\nPass {\nZWrite Sideways\n}\n}\n}", result);
        EXPECT_EQ(nullptr, result.shader);
        EXPECT_TRUE(result.HasMessage("Parse error: syntax error", 6, false)) << result.Messages();
        EXPECT_EQ("Named", g_LastParsedShaderName); // the header was read
        EXPECT_EQ(0, ParserStateStackSize());
    }
    {
        ParseResult result;
        // The directive is recorded as an error but yields no token, so the grammar sees just an
        // empty shader body.
        Parse("Shader \"T\" {\n#error stop here\n}", result);
        EXPECT_NE(nullptr, result.shader); // the text parsed; its error makes ParseShader give no shader
        EXPECT_TRUE(result.errors.HasErrors());
        EXPECT_TRUE(result.HasMessage("stop here", 2, false)) << result.Messages();
    }
    {
        ParseResult result;
        Parse("Shader \"T\" {\n#warning just saying\n}", result);
        EXPECT_NE(nullptr, result.shader);
        // A warning is kept in the same list but does not count for HasErrors.
        EXPECT_FALSE(result.errors.HasErrors());
        EXPECT_TRUE(result.HasMessage("just saying", 2, true)) << result.Messages();
    }
    {
        ParseResult result;
        // One cause gives two errors: the lexer reports the open comment, and the grammar then
        // meets the end of the text before the closing brace.
        Parse("Shader \"T\" { /* open", result);
        EXPECT_EQ(nullptr, result.shader);
        EXPECT_TRUE(result.HasMessage("Parse error: Block comment not closed (EOF in comment)", 1, false));
        EXPECT_TRUE(result.HasMessage("Parse error: syntax error", 1, false)) << result.Messages();
    }
    {
        ParseResult result;
        Parse(ShaderWithPass("BindChannels { Bind \"normal\", Color Bind \"Vertex\", Vertex }"), result);
        ASSERT_NE(nullptr, result.shader); // the text parsed; the error makes ParseShader give no shader
        EXPECT_TRUE(result.HasMessage("Invalid channel binding (1 to 1)", 0, false)) << result.Messages();
        EXPECT_EQ(1, (int)result.errors.GetErrors().size());
    }
}

TEST(LumoraParser, ProgramBlocks)
{
    {
        ParseResult result;
        // Program types are matched with regard to case, so "VP" is not "vp". The block is
        // reported, the pass stays, and no stage gets a program.
        Parse(ShaderWithPass("Program \"VP\" { SubProgram { } }"), result);
        const ParserPass* pass = OnlyPass(result);
        ASSERT_NE(nullptr, pass);
        EXPECT_TRUE(result.HasMessage("Shader program had errors", 4, false)) << result.Messages();
        for (const ParserProgram* program : pass->programs)
            EXPECT_EQ(nullptr, program);
    }
    {
        ParseResult result;
        Parse(ShaderWithPass("Program \"vp\" { SubProgram { GpuProgramIndex 1 } }\n"
                             "Program \"vp\" { SubProgram { GpuProgramIndex 2 } }"),
              result);
        const ParserPass* pass = OnlyPass(result);
        ASSERT_NE(nullptr, pass);
        EXPECT_TRUE(result.HasMessage("Shader program of type 'vp' already exists", 5, false)) << result.Messages();
        ASSERT_NE(nullptr, pass->programs[kShaderVertex]);
        // The second block is reported as a duplicate but replaces the first, so index 2 is what
        // remains.
        EXPECT_EQ(2, pass->programs[kShaderVertex]->subPrograms[0]->gpuProgramIndex);
    }
    {
        // A program block before the pass is dropped when the pass opens.
        ParseResult result;
        Parse("Shader \"T\" { SubShader { Program \"fp\" { SubProgram { } } Pass { Program \"gp\" { } } } }", result);
        const ParserPass* pass = OnlyPass(result);
        ASSERT_NE(nullptr, pass) << result.Messages();
        EXPECT_EQ(nullptr, pass->programs[kShaderFragment]);
        ASSERT_NE(nullptr, pass->programs[kShaderGeometry]);
        // A block without sub-programs still leaves a program record, only an empty one.
        EXPECT_TRUE(pass->programs[kShaderGeometry]->subPrograms.empty());
    }
    {
        ParseResult result;
        // Three sub-programs, with the one to be skipped in the middle, so the check can show that
        // the records on either side stay whole. The skipped one must still be valid text, since
        // it is parsed like the others.
        Parse(ShaderWithPass("Program \"fp\" { SubProgram \"opengl \" { \"code\" GpuProgramIndex 3 }\n"
                             "SubProgram \"d3d11 \" { Vector 0 [_Skipped] Keywords { \"K\" } \"more\" }\n"
                             "SubProgram { GpuProgramIndex 5 } }"),
              result);
        const ParserPass* pass = OnlyPass(result);
        ASSERT_NE(nullptr, pass) << result.Messages();
        const std::vector<ParserSubProgram*>& subs = pass->programs[kShaderFragment]->subPrograms;
        ASSERT_EQ(2u, subs.size()); // the d3d11 sub-program leaves no record
        // The code is compared as a string built from its whole range, so an extra or missing byte
        // would show.
        EXPECT_EQ(std::string("code"), std::string(subs[0]->code.begin(), subs[0]->code.end()));
        EXPECT_EQ(3, subs[0]->gpuProgramIndex);
        EXPECT_EQ(5, subs[1]->gpuProgramIndex);
        // The Vector line of the skipped sub-program must not end up in the record that follows
        // it.
        EXPECT_TRUE(subs[1]->vectorParams.empty());
    }
}

TEST(LumoraParser, SubProgramParameters)
{
    ParseResult result;
    // ConstBuffer changes where parameters go: Vector and Matrix lines before it belong to the
    // sub-program, and those after it to the buffer. So _InBuffer and _M are not in the
    // sub-program's own lists.
    Parse(ShaderWithPass("Program \"vp\" { SubProgram {\n"
                         "Vector 4 [_Color]\nVector 4 [_Color3] 3\nFloat 2 [_F]\nScalarInt 1 [_I]\nVectorBool 3 [_B] 2\n"
                         "VectorHalf 5 [_H] 3\nScalarShort 6 [_S]\nMatrixHalf 8 [_MH]\nBindCB \"Globals\" 1\n"
                         "ConstBuffer \"Globals\" 64\nVector 0 [_InBuffer]\nMatrix 16 [_M] 3\nSetBuffer 2 [_Data]\n"
                         "SetTexture [_A] 2D\nSetTexture [_B] 3D\nSetTexture [_C] Cube\nSetTexture 7 [_D] 2D 1\n"
                         "SetTexture 9 [_E] 2D\n} }"),
          result);
    const ParserPass* pass = OnlyPass(result);
    ASSERT_NE(nullptr, pass) << result.Messages();
    const ParserSubProgram& sub = *pass->programs[kShaderVertex]->subPrograms[0];
    struct Expected
    {
        const char* name;
        int type, index, components;
    };
    // In the order of the text. The scalar forms have one component, the vector forms take the
    // number after the name, and _Color without a number gets four. _Color and _Color3 share index
    // 4, which is accepted.
    const Expected vectors[] = {{"_Color", kShaderParamFloat, 4, 4}, {"_Color3", kShaderParamFloat, 4, 3},
                                {"_F", kShaderParamFloat, 2, 1},     {"_I", kShaderParamInt, 1, 1},
                                {"_B", kShaderParamBool, 3, 2},      {"_H", kShaderParamHalf, 5, 3},
                                {"_S", kShaderParamShort, 6, 1}};
    // An assert, as the loop below reads seven entries without a further check.
    ASSERT_EQ(7u, sub.vectorParams.size());
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(vectors[i].name, sub.vectorParams[i].name);
        EXPECT_EQ(vectors[i].type, sub.vectorParams[i].type);
        EXPECT_EQ(vectors[i].index, sub.vectorParams[i].index);
        EXPECT_EQ(vectors[i].components, sub.vectorParams[i].componentCount);
    }
    ASSERT_EQ(1u, sub.matrixParams.size());
    EXPECT_EQ(kShaderParamHalf, sub.matrixParams[0].type);
    // MatrixHalf has no number after the name and gets four rows; the matrix in the buffer asks
    // for three.
    EXPECT_EQ(4, sub.matrixParams[0].rowCount);
    // BindCB and ConstBuffer use the same name but fill separate lists: one holds the binding, the
    // other the size and the parameters inside.
    ASSERT_EQ(1u, sub.constantBufferBindings.size());
    EXPECT_EQ("Globals", sub.constantBufferBindings[0].name);
    ASSERT_EQ(1u, sub.constantBuffers.size());
    EXPECT_EQ(64, sub.constantBuffers[0].size);
    ASSERT_EQ(1u, sub.constantBuffers[0].vectorParams.size());
    ASSERT_EQ(1u, sub.constantBuffers[0].matrixParams.size());
    EXPECT_EQ(3, sub.constantBuffers[0].matrixParams[0].rowCount);
    ASSERT_EQ(1u, sub.bufferParams.size());
    EXPECT_EQ(2, sub.bufferParams[0].index);
    // Without a number, a texture takes its place in the list as its index, so the first three get
    // 0, 1 and 2. The sampler follows the index unless one is named: "SetTexture 7 [_D] 2D 1"
    // gives index 7 with sampler 1, while index 9 also gives sampler 9.
    const int textureIndex[] = {0, 1, 2, 7, 9};
    const int textureSampler[] = {0, 1, 2, 1, 9};
    const int textureDimension[] = {kTexDim2D, kTexDim3D, kTexDimCube, kTexDim2D, kTexDim2D};
    ASSERT_EQ(5u, sub.textureParams.size());
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(textureIndex[i], sub.textureParams[i].index);
        EXPECT_EQ(textureSampler[i], sub.textureParams[i].samplerIndex);
        EXPECT_EQ(textureDimension[i], sub.textureParams[i].dimension);
    }
}

struct CombinerCase
{
    const char* commands;
    // From the top byte down: scale, first source, operation, second source. Sources are 0
    // previous, 1 texture, 2 constant and 3 primary, plus 4 for alpha and 8 for "one -". So "one -
    // texture + primary" is scale 1, source 8 + 1 = 9, operation 2 and source 3, or 0x01090203.
    uint32_t color;
    // Repeats the colour value when the command has no comma. With a comma the second part is used
    // with the alpha bit set on its sources: "previous" alone gives 0x01040004.
    uint32_t alpha;
    // Null if no message may appear. The removed operators warn and are stored as the nearest
    // plain form: "texture +- previous" gets operation 2 like a plus, and "*+-" and "*-" get the
    // same value as multiply and add.
    const char* warning;
};

// The first row has no combine command and shows the defaults: texture for colour, and texture
// alpha times previous alpha for alpha, hence the bytes 05, 01 and 04. In the forms with three
// sources the operation byte also holds the third one: lerp by texture alpha is 0x80 + 5, and
// multiply by primary and add is 0xA0 + 3.
const CombinerCase kCombinerCases[] = {
    {"", 0x01010000u, 0x01050104u, nullptr},
    {"combine previous", 0x01000000u, 0x01000000u, nullptr},
    {"combine texture * previous", 0x01010100u, 0x01010100u, nullptr},
    {"combine one - texture + primary", 0x01090203u, 0x01090203u, nullptr},
    {"combine texture - constant quad", 0x04010402u, 0x04010402u, nullptr},
    {"combine texture lerp (texture alpha) previous", 0x01018500u, 0x01018500u, nullptr},
    {"combine texture * primary + previous", 0x0101A300u, 0x0101A300u, nullptr},
    {"combine texture, previous", 0x01010000u, 0x01040004u, nullptr},
    {"combine texture * primary +- previous", 0x0101A300u, 0x0101A300u, "Support for SetTexture combiner *+- has been removed"},
    {"combine texture * primary - previous", 0x0101A300u, 0x0101A300u, "Support for SetTexture combiner *- has been removed"},
    {"combine texture +- previous", 0x01010200u, 0x01010200u, "Support for SetTexture combiner +- has been removed"},
    {"combine texture dot3 previous", 0x01010200u, 0x01010200u, "Support for SetTexture combiner dot3 has been removed"},
    {"combine texture dot3rgba previous", 0x01010200u, 0x01010200u,
     "Support for SetTexture combiner dot3rgba has been removed"},
    {"Matrix [_Other]", 0x01010000u, 0x01050104u, "Fixed function texture matrix '_Other' used; they don't do anything now"},
};

TEST(LumoraParser, SetTextureCombiners)
{
    for (const CombinerCase& test : kCombinerCases)
    {
        SCOPED_TRACE(test.commands);
        ParseResult result;
        Parse(ShaderWithPass(std::string("SetTexture [_MainTex] {\n") + test.commands + "\n}"), result);
        const ParserPass* pass = OnlyPass(result);
        ASSERT_NE(nullptr, pass) << result.Messages();
        ASSERT_EQ(1u, pass->setTextures.size());
        EXPECT_EQ(test.color, pass->setTextures[0].colorCombiner);
        EXPECT_EQ(test.alpha, pass->setTextures[0].alphaCombiner);
        if (test.warning != nullptr)
        {
            EXPECT_TRUE(result.HasMessage(test.warning, 5, true)) << result.Messages();
        }
        // Keeps rows without a warning free of any message, and the others at one.
        EXPECT_EQ(test.warning != nullptr ? 1 : 0, (int)result.errors.GetErrors().size()) << result.Messages();
    }
}

TEST(LumoraParser, SetTextureConstantColorAndLightmapMatrix)
{
    ParseResult result;
    // A constant colour is either a list, in which numbers and bracket names can be mixed, or one
    // name for the whole colour. The third SetTexture has no braces at all, which is valid.
    Parse(ShaderWithPass("SetTexture [_A] { constantColor (1, [_G], 0.5) Matrix [orvel_LightmapMatrix] }\n"
                         "SetTexture [_B] { constantColor [_Tint] }\nSetTexture [_C]"),
          result);
    const ParserPass* pass = OnlyPass(result);
    ASSERT_NE(nullptr, pass) << result.Messages();
    EXPECT_TRUE(result.errors.IsEmpty()) << result.Messages();
    ASSERT_EQ(3u, pass->setTextures.size());
    const ParserSetTexture& first = pass->setTextures[0];
    EXPECT_EQ(1, first.hasConstantColor);
    // Inside SetTexture this matrix name sets a flag and gives no warning, unlike the other name
    // in the combiner table.
    EXPECT_EQ(1, first.usesLightmapMatrix);
    EXPECT_FLOAT_EQ(1.0f, first.constantColor[0].val);
    EXPECT_EQ(FastPropertyName("_G").index, first.constantColor[1].nameIndex);
    // The list has three entries, so the fourth is filled with 1.
    EXPECT_FLOAT_EQ(1.0f, first.constantColor[3].val);
    // The colour came as separate entries, so no property stands for the whole of it. For _Tint
    // the index is stored here.
    EXPECT_EQ(-1, first.constantColorProperty);
    EXPECT_EQ(FastPropertyName("_Tint").index, pass->setTextures[1].constantColorProperty);
    EXPECT_EQ(0, pass->setTextures[2].hasConstantColor);
    EXPECT_EQ(FastPropertyName("_C").index, pass->setTextures[2].texture);
}

TEST(LumoraParser, TexturePropertyOptions)
{
    ParseResult result;
    Parse("Shader \"T\" { Properties {\n_A (\"a\", 2D) = \"gray\" { Cube Matrix [_Mat] }\n"
          "_B (\"b\", Rect) = \"\" { Matrix [orvel_LightmapMatrix] }\n} }",
          result);
    ASSERT_NE(nullptr, result.shader) << result.Messages();
    // The Cube option in the braces does not change the dimension, which comes from the declared
    // 2D.
    EXPECT_EQ(kTexDim2D, result.shader->properties[0].textureDimension);
    EXPECT_EQ("gray", result.shader->properties[0].textureName);
    EXPECT_TRUE(result.HasMessage("Fixed function texture matrix '_Mat' used; they don't do anything now", 2, true));
    // Outside SetTexture even this name warns.
    EXPECT_TRUE(result.HasMessage(
        "Fixed function texture matrix 'orvel_LightmapMatrix' used; they don't do anything now", 3, true));
}

TEST(LumoraParser, ByteOrderSignature)
{
    const std::string text = ShaderWithPass("ZWrite Off");
    ParseResult plain;
    Parse(text, plain);
    ParseResult signed_;
    // EF BB BF is the byte order mark of UTF-8. It is skipped before the text is read, so the
    // result and the messages must match those of the plain text.
    Parse("\xEF\xBB\xBF" + text, signed_);
    ASSERT_NE(nullptr, signed_.shader) << signed_.Messages();
    EXPECT_FLOAT_EQ(0.0f, OnlyPass(signed_)->state.zWrite.val);
    EXPECT_EQ(plain.Messages(), signed_.Messages());

    // A text of two bytes is never checked for the three-byte signature.
    ParseResult shortText;
    Parse("\xEF\xBB", shortText);
    EXPECT_TRUE(shortText.HasMessage("Parse error: syntax error", 1, false)) << shortText.Messages();
}

TEST(LumoraParser, NestingDepth)
{
    // Wraps one sub-shader in the given number of Category blocks, with an equal number of closing
    // braces after it, so the text is valid at any depth and only the parser's stack sets a limit.
    auto nested = [](int depth) {
        std::string text = "Shader \"Deep\" {\n";
        for (int i = 0; i < depth; ++i)
            text += "Category {\n";
        text += "SubShader { Pass { } }\n";
        for (int i = 0; i < depth; ++i)
            text += "}\n";
        return text + "}\n";
    };
    {
        ParseResult result;
        // Each open block keeps its entries on the parser stack until its closing brace, so this
        // depth makes the stack grow during the parse.
        Parse(nested(100), result); // far beyond the first 200 stack entries
        ASSERT_NE(nullptr, result.shader) << result.Messages();
        EXPECT_EQ(1u, result.shader->subShaders.size());
    }
    {
        ParseResult result;
        // With at least four entries per open block, 2500 blocks reach 10000. The parser then
        // gives up with a single error, though the text itself is well formed.
        Parse(nested(2500), result); // beyond 10000 entries
        EXPECT_EQ(nullptr, result.shader);
        ASSERT_EQ(1u, result.errors.GetErrors().size());
        EXPECT_STREQ("Parse error: memory exhausted", result.errors.GetErrors().begin()->message.c_str());
        // Giving up this deep must also drop the states of all the blocks that were still open.
        EXPECT_EQ(0, ParserStateStackSize());
    }
}

TEST(LumoraParser, IgnoredSubPrograms)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        // Platform names, each followed by a space; null if the sub-program names none.
        const char* list;
        bool ignored;
    };
    GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    // The caps are global and changed through a reference, so a copy is kept and put back at the
    // end. The checks in between use EXPECT, which does not leave the test, so the restore is
    // reached.
    const GraphicsCapsGLES saved = caps;
    caps.shaderPlatformKeywords[0] = "glcore ";
    caps.shaderPlatformKeywordCount = 1;
    // The names are searched as plain text: "myopenglish" holds "opengl", so that list is not
    // ignored for OpenGL. A null list does not lead to skipping. The core and ES rows depend on
    // the "glcore " entry set above: a list that has it is kept, and one with only "gles3 " is
    // ignored.
    const Case cases[] = {
        {kGfxRendererOpenGL, "opengl ", false},
        {kGfxRendererOpenGL, "d3d11 ", true},
        {kGfxRendererOpenGL, "d3d11 myopenglish ", false},
        {kGfxRendererOpenGL, nullptr, false},
        {kGfxRendererMetal, "d3d11 ", false},
        {kGfxRendererD3D11, "d3d11 ", false},
        {kGfxRendererPS4, "opengl ", true},
        {kGfxRendererOpenGLCore, "glcore gles3 ", false},
        {kGfxRendererOpenGLCore, "gles3 ", true},
        {kGfxRendererOpenGLES3x, "opengl glcore ", false},
        {(GfxDeviceRenderer)18, "opengl ", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.list != nullptr ? test.list : "(null)");
        EXPECT_EQ(test.ignored, ComputeIgnoreCurrentSubProgram(test.renderer, test.list)) << test.renderer;
    }
    caps.shaderPlatformKeywordCount = 0;
    // With no platform keyword left nothing can match, so the same kind of list that was kept
    // above is now ignored.
    EXPECT_TRUE(ComputeIgnoreCurrentSubProgram(kGfxRendererOpenGLCore, "glcore "));
    caps = saved;
}
}
