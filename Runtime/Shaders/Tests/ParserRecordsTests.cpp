/*
 * Checks the plain records that hold parsed shader data: properties, vertex channel bindings,
 * sub-program parameters and default render state. Each test fills a fresh record through its
 * constructor or its add and bind calls, then reads the public fields back, so no graphics device
 * is set up here. Several results depend on call order: a parameter lands in the constant buffer
 * set last before it, and a merge adds to what was bound earlier.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/Lumora/PreParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"

using namespace Lumora;

namespace
{
TEST(ParserRecords, PropertyAttributesBecomeFlags)
{
    // Attribute names match whatever their case, as "hideininspector" and "NORMAL" show, and
    // "srgb" yields kGamma. The two names without a flag stay behind as text, in their given
    // order.
    const ParserProperty property("_P", "desc", ParserProperty::kTexture,
                                  {"hideininspector", "Foo", "srgb", "NORMAL", "Bar", "HDR", "PerRendererData"});
    EXPECT_EQ((uint32_t)(ParserProperty::kHideInInspector | ParserProperty::kGamma | ParserProperty::kNormal |
                         ParserProperty::kHDR | ParserProperty::kPerRendererData),
              property.flags);
    EXPECT_EQ((std::vector<std::string>{"Foo", "Bar"}), property.attributes);
    // Constructed without a dimension, the property falls back to kTexDimAny; only
    // AddTextureProperty below supplies a specific one.
    EXPECT_EQ(kTexDimAny, property.textureDimension);
    EXPECT_FLOAT_EQ(0.0f, property.value[0]);

    ParserProperties list;
    ParserTextureProperty cube;
    cube.dimension = kTexDimCube;
    list.AddTextureProperty("_Cube", "c", {}, cube);
    list.AddFloatProperty("_F", "f", {"NoScaleOffset"}, 2.5f);
    // The default comes before the limits: 0.5 ends up in value[0] and the upper limit 1.0 in
    // value[2].
    list.AddRangeProperty("_R", "r", {}, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(kTexDimCube, list[0].textureDimension);
    EXPECT_FLOAT_EQ(0.0f, list[0].value[3]);
    EXPECT_EQ(kTexDimAny, list[1].textureDimension);
    EXPECT_EQ((uint32_t)ParserProperty::kNoScaleOffset, list[1].flags);
    EXPECT_FLOAT_EQ(2.5f, list[1].value[0]);
    EXPECT_FLOAT_EQ(0.5f, list[2].value[0]);
    EXPECT_FLOAT_EQ(1.0f, list[2].value[2]);
}

TEST(ParserRecords, ChannelBindingChecks)
{
    struct Case
    {
        int source, target;
        bool valid;
    };
    // Vertex, normal and colour sources are accepted on their own component, and the mismatched
    // pairs listed are refused. kVertexCompNone is accepted with a normal source.
    // kShaderChannelNone passes for target 12 but not for the vertex position.
    const Case cases[] = {
        {kShaderChannelVertex, kVertexCompVertex, true},  {kShaderChannelVertex, kVertexCompNormal, false},
        {kShaderChannelNormal, kVertexCompNormal, true},  {kShaderChannelNormal, kVertexCompColor, false},
        {kShaderChannelColor, kVertexCompColor, true},    {kShaderChannelTexCoord0, 9, true},
        {kShaderChannelTexCoord0, kVertexCompColor, false}, {kShaderChannelTangent, kVertexCompTexCoord, true},
        {kShaderChannelNone, 12, true},                   {kShaderChannelNormal, kVertexCompNone, true},
        {kShaderChannelNone, kVertexCompVertex, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.source) + " to " + std::to_string(test.target));
        ShaderErrors errors;
        ParserBindChannels channels;
        channels.Bind(test.source, test.target, true, &errors);
        EXPECT_EQ(test.valid, errors.IsEmpty());
        if (test.valid)
        {
            // A negative target has no slot in the channels array, so indexing with it would read
            // out of bounds.
            if (test.target >= 0)
            {
                EXPECT_EQ(test.source, channels.channels[test.target]);
            }
            // The mask keeps the shift within 0 to 31. A source of -1 gives -1 & 31 = 31, so it is
            // recorded in the top bit.
            EXPECT_NE(0u, channels.sourceMap & (1u << (test.source & 31)));
        }
        else
        {
            const std::string expected =
                "Invalid channel binding (" + std::to_string(test.source) + " to " + std::to_string(test.target) + ")";
            EXPECT_STREQ(expected.c_str(), errors.GetErrors().begin()->message.c_str());
            EXPECT_EQ(0, errors.GetErrors().begin()->line);
            // A refused binding must leave no trace: both maps stay empty, not just the error list
            // filled.
            EXPECT_EQ(0u, channels.targetMap);
            EXPECT_EQ(0u, channels.sourceMap);
        }
    }
}

TEST(ParserRecords, BindWithoutCheckAndMerge)
{
    ParserBindChannels channels;
    // With the check off, the pair refused in the test above goes through, and no error list has
    // to be passed.
    channels.Bind(kShaderChannelNone, kVertexCompVertex, false, nullptr);
    EXPECT_EQ(1u << 31, channels.sourceMap); // an unknown source marks bit 31
    EXPECT_EQ(1u, channels.targetMap);

    ParserBindChannels other;
    other.Bind(kShaderChannelNormal, kVertexCompNormal, false, nullptr);
    ParserBindChannels merged;
    merged.Bind(kShaderChannelVertex, kVertexCompVertex, false, nullptr);
    // The merge is a union. The other record never bound the vertex slot, and that empty slot must
    // not overwrite the vertex binding already present here.
    merged.MergeWith(other);
    EXPECT_EQ(kShaderChannelNormal, merged.channels[kVertexCompNormal]);
    EXPECT_EQ(kShaderChannelVertex, merged.channels[kVertexCompVertex]);
    EXPECT_EQ((1u << kVertexCompVertex) | (1u << kVertexCompNormal), merged.targetMap);
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelNormal), merged.sourceMap);
    for (int target = 3; target < kVertexCompCount; ++target)
        EXPECT_EQ(kShaderChannelNone, merged.channels[target]);
}

TEST(ParserRecords, SubProgramParametersGoToTheLastConstantBuffer)
{
    ParserSubProgram sub;
    EXPECT_EQ(-1, sub.gpuProgramIndex);
    // No constant buffer exists yet, so this vector stays in the sub-program's own list. The later
    // vector and matrix both go to "Second", leaving "First" empty.
    sub.AddVectorParam(kShaderParamFloat, 0, 4, "_Loose");
    sub.SetConstBuffer("First", 16);
    sub.SetConstBuffer("Second", 32);
    sub.AddVectorParam(kShaderParamHalf, 1, 3, "_InSecond");
    sub.AddMatrixParam(kShaderParamFloat, 16, "_M", 4);
    ASSERT_EQ(1u, sub.vectorParams.size());
    ASSERT_EQ(2u, sub.constantBuffers.size());
    EXPECT_TRUE(sub.constantBuffers[0].vectorParams.empty());
    ASSERT_EQ(1u, sub.constantBuffers[1].vectorParams.size());
    EXPECT_EQ("_InSecond", sub.constantBuffers[1].vectorParams[0].name);
    EXPECT_EQ(1u, sub.constantBuffers[1].matrixParams.size());
    EXPECT_TRUE(sub.matrixParams.empty());
}

TEST(ParserRecords, DefaultStateAndSetTexture)
{
    ParserShaderState state;
    CreateDefaultShaderState(state);
    EXPECT_FLOAT_EQ(4.0f, state.zTest.val);
    EXPECT_FLOAT_EQ(1.0f, state.zWrite.val);
    EXPECT_FLOAT_EQ(2.0f, state.culling.val);
    EXPECT_FLOAT_EQ(15.0f, state.colorMask.val);
    EXPECT_FLOAT_EQ(255.0f, state.stencilWriteMask.val);
    for (const ParserStencilFace& face : state.stencilOp)
    {
        EXPECT_FLOAT_EQ(8.0f, face.comp.val);
        EXPECT_FLOAT_EQ(0.0f, face.zFail.val);
        EXPECT_EQ(-1, face.comp.nameIndex);
    }
    EXPECT_EQ(-1, state.gpuProgramID);
    EXPECT_FALSE(state.lighting);

    const ParserSetTexture stage;
    // In hexadecimal 16842752 is 0x01010000, so the colour and alpha combiners start with
    // different values.
    EXPECT_EQ(16842752u, stage.colorCombiner);
    EXPECT_EQ(0x01050104u, stage.alphaCombiner);
    EXPECT_EQ(-1, stage.constantColorProperty);
    EXPECT_EQ(0, stage.hasConstantColor);
}
}
