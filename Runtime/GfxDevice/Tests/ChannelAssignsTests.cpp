// Which shader channel feeds each vertex component, and the channels' names.

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// A channel's number is also its bit in the source mask, so these values must agree with the
// shader channel constants used in the test below: tangent is 7 here and 1u << 7 there.
TEST(BuiltinShaderParamNames, ShaderChannelFromName)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    const Case cases[] = {{"vertex", 0}, {"Normal", 1}, {"COLOR", 2},       {"texcoord", 3}, {"TexCoord1", 4},
                          {"texcoord3", 6}, {"tangent", 7}, {"TEXCOORD0", -1}, {"TEXCOORD4", -1}, {"", -1}};
    for (const Case& test : cases)
        EXPECT_EQ(test.channel, GetShaderChannelFromName(OrvelStr(test.name))) << test.name;
}

// Sources are counted in shader channels and targets in vertex components, and the two numberings
// differ: the first texture coordinate is channel 3 but component 4.
TEST(ChannelAssigns, BindUnbindMergeAndEquality)
{
    ChannelAssigns fresh;
    EXPECT_EQ(0u, fresh.GetTargetMap());
    EXPECT_EQ(0u, fresh.GetSourceMap());
    for (int c = 0; c < kVertexCompCount; ++c)
        EXPECT_EQ(kShaderChannelNone, fresh.GetSourceForTarget((VertexComponent)c));

    ChannelAssigns unbound;
    unbound.Bind(kShaderChannelTangent, kVertexCompNone);
    EXPECT_EQ(1u << 7, unbound.GetSourceMap());
    EXPECT_EQ(0u, unbound.GetTargetMap());

    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    assigns.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    EXPECT_EQ((1u << 0) | (1u << 4), assigns.GetTargetMap());
    assigns.Unbind(kVertexCompTexCoord0);
    EXPECT_EQ(1u << 0, assigns.GetTargetMap());
    EXPECT_EQ((1u << 0) | (1u << 3), assigns.GetSourceMap()); // the channel stays in the source mask
    EXPECT_EQ(kShaderChannelNone, assigns.GetSourceForTarget(kVertexCompTexCoord0));

    // Merging an empty map must neither erase the vertex binding nor drop the source bit left
    // behind by Unbind.
    const ChannelAssigns before = assigns;
    assigns.MergeWith(ChannelAssigns());
    EXPECT_TRUE(assigns == before);

    ChannelAssigns other;
    other.Bind(kShaderChannelNormal, kVertexCompNormal);
    other.Bind(kShaderChannelColor, kVertexCompVertex);
    assigns.MergeWith(other);
    EXPECT_EQ(kShaderChannelColor, assigns.GetSourceForTarget(kVertexCompVertex));
    EXPECT_EQ(kShaderChannelNormal, assigns.GetSourceForTarget(kVertexCompNormal));
    // Component 0 is now fed by colour and component 2 by normal. Bits 0 and 3 in the source mask
    // below are leftovers from the replaced vertex channel and the unbound texture coordinate.
    EXPECT_EQ((1u << 0) | (1u << 2), assigns.GetTargetMap());
    EXPECT_EQ((1u << 0) | (1u << 1) | (1u << 2) | (1u << 3), assigns.GetSourceMap());
    EXPECT_TRUE(assigns != before);

    // Equality looks at the source mask too. Both maps here bind no component, yet they differ
    // because one has the tangent bit set.
    ChannelAssigns sameBindingsOtherSources = fresh;
    sameBindingsOtherSources.Bind(kShaderChannelTangent, kVertexCompNone);
    EXPECT_FALSE(sameBindingsOtherSources == fresh);
}
}
