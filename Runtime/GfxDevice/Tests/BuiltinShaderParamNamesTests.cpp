/*
 * Pins down the built-in shader parameter tables: which name leads to which slot in the vector,
 * matrix, texture environment and shader instance matrix families, and how the lookup lists are
 * ordered. It also checks the two records indexed by those slots, one for values and one for where
 * a program keeps its matrices, and the map from shader channels to vertex components. The name
 * tables are shared by the whole process and answer only after InitializeBuiltinShaderParamNames,
 * so tests that look up a parameter name call it first or use the fixture that does.
 */
#include <gtest/gtest.h>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds the name tables before each test. There is no matching teardown: a repeated build does
// nothing, so it doesn't matter which test ran before.
class BuiltinShaderParamNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeBuiltinShaderParamNames(); }
};

// Several spellings may lead to one slot, but a slot leads back to a single name. For example
// glstate_light2_position gives slot 10, and slot 10 gives orvel_LightPosition2.
TEST_F(BuiltinShaderParamNamesTest, NamesAndSynonyms)
{
    int slot = -1;
    EXPECT_TRUE(IsVectorBuiltinParam("glstate_light2_position", &slot));
    EXPECT_EQ(10, slot);
    EXPECT_STREQ("orvel_LightPosition2", GetBuiltinVectorParamName(slot));
    // Slot 5 has three accepted spellings across this file: these two synonyms, and the table's
    // own _World2Shadow.
    EXPECT_TRUE(IsMatrixBuiltinParam("orvel_World2Shadow", &slot));
    EXPECT_EQ(5, slot);
    EXPECT_TRUE(IsMatrixBuiltinParam("orvel_World2Shadow0", &slot));
    EXPECT_EQ(5, slot);
    EXPECT_STREQ("_World2Shadow", GetBuiltinMatrixParamName(5));
    EXPECT_TRUE(IsTexEnvBuiltinParam("grey", &slot));
    EXPECT_EQ(4, slot);
    EXPECT_TRUE(IsShaderInstanceMatrixParam("glstate_matrix_mvp", &slot));
    EXPECT_EQ(0, slot);
    // An instance matrix name is refused by the other three families, so the family that accepts
    // it is unambiguous. The slot pointer is optional when only the yes or no matters.
    EXPECT_FALSE(IsVectorBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsMatrixBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsTexEnvBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsVectorBuiltinParam("_time")); // case matters
    // Checking the last slot of each table catches a count that no longer matches its names.
    EXPECT_STREQ("orvel_BillboardCameraParams", GetBuiltinVectorParamName(kBuiltinVectorParamCount - 1));
    EXPECT_STREQ("orvel_CameraInvProjection", GetBuiltinMatrixParamName(kBuiltinMatrixParamCount - 1));
    EXPECT_STREQ("glstate_matrix_invtrans_modelview0", GetShaderInstanceMatrixParamName(5));
    // Array names are matched without an element index, unlike orvel_World2Shadow0 above, where
    // the trailing 0 is part of a synonym.
    EXPECT_TRUE(IsBuiltinArrayName("orvel_CameraWorldClipPlanes"));
    EXPECT_FALSE(IsBuiltinArrayName("orvel_CameraWorldClipPlanes0"));
}

// Goes from slot to name and back. Two slots sharing a name would fail here, because the name can
// give only one of them.
TEST_F(BuiltinShaderParamNamesTest, EveryTableNameFindsItsSlot)
{
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        int slot = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(GetBuiltinVectorParamName(i), &slot));
        EXPECT_EQ(i, slot);
    }
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
    {
        int slot = -1;
        EXPECT_TRUE(IsMatrixBuiltinParam(GetBuiltinMatrixParamName(i), &slot));
        EXPECT_EQ(i, slot);
    }
    for (int i = 0; i < kBuiltinTexEnvParamCount; ++i)
    {
        int slot = -1;
        EXPECT_TRUE(IsTexEnvBuiltinParam(GetBuiltinTexEnvParamName(i), &slot));
        EXPECT_EQ(i, slot);
    }
}

TEST(BuiltinShaderParamNames, LookupsNeedInitialization)
{
    // The build before the cleanup makes sure there are tables to tear down, even when this test
    // runs first.
    InitializeBuiltinShaderParamNames();
    CleanupBuiltinShaderParamNames();
    EXPECT_FALSE(IsVectorBuiltinParam("_Time"));
    // Besides being checked, this leaves the shared tables built for whatever test runs next.
    InitializeBuiltinShaderParamNames();
    InitializeBuiltinShaderParamNames(); // a second build does nothing
    EXPECT_TRUE(IsVectorBuiltinParam("_Time"));
}

TEST(BuiltinShaderParamNames, ShaderChannelFromName)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    // Matching ignores case. The first texture coordinate is spelled without a digit, so TEXCOORD0
    // is refused, while a suffix n that is accepted gives channel 3 + n: texcoord3 is 6. Suffix 4
    // and the empty name give -1.
    const Case cases[] = {{"vertex", 0}, {"Normal", 1}, {"COLOR", 2},       {"texcoord", 3}, {"TexCoord1", 4},
                          {"texcoord3", 6}, {"tangent", 7}, {"TEXCOORD0", -1}, {"TEXCOORD4", -1}, {"", -1}};
    for (const Case& test : cases)
        EXPECT_EQ(test.channel, GetShaderChannelFromName(OrvelStr(test.name))) << test.name;
}
}

namespace
{
// Copies the names into strings of its own, so a list taken earlier can still be compared after
// the tables are touched again.
std::vector<std::string> LookupList(int list)
{
    std::vector<std::string> names;
    for (int i = 0; i < GetBuiltinParamLookupSize(list); ++i)
        names.emplace_back(GetBuiltinParamLookupName(list, i));
    return names;
}

TEST(BuiltinShaderParamNames, LookupsAreInByteOrderAndStableAcrossRebuilds)
{
    InitializeBuiltinShaderParamNames();
    // Indexed by list number: instance matrices, vectors, matrices, texture environments. Synonyms
    // have entries of their own, which makes the vector and matrix lists longer than their tables.
    const int expectedSizes[] = {kShaderInstanceMatrixCount, kBuiltinVectorParamCount + 16,
                                 kBuiltinMatrixParamCount + 5, kBuiltinTexEnvParamCount};
    for (int list = 0; list < 4; ++list)
    {
        const std::vector<std::string> names = LookupList(list);
        ASSERT_EQ((size_t)expectedSizes[list], names.size()) << "list " << list;
        // The comparison is strict, so a duplicate name fails as well as a misplaced one.
        for (size_t i = 1; i < names.size(); ++i)
            EXPECT_LT(strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " / " << names[i];
        InitializeBuiltinShaderParamNames();
        EXPECT_EQ(names, LookupList(list));
    }
    // One past the last list and one past the last entry both give null instead of reading beyond
    // the tables.
    EXPECT_EQ(nullptr, GetBuiltinParamLookupName(4, 0));
    EXPECT_EQ(nullptr, GetBuiltinParamLookupName(0, kShaderInstanceMatrixCount));
}

TEST(BuiltinShaderParamValues, NewRecord)
{
    InitializeBuiltinShaderParamNames();
    const BuiltinShaderParamValues values;
    int lightPosition3 = -1, lightColor3 = -1;
    // ASSERT rather than EXPECT, because a failed lookup would leave -1 to be used as an index
    // below.
    ASSERT_TRUE(IsVectorBuiltinParam("orvel_LightPosition3", &lightPosition3));
    ASSERT_TRUE(IsVectorBuiltinParam("orvel_LightColor3", &lightColor3));
    EXPECT_EQ(Vector4f(1, 0, 0, 0), values.GetVectorParam(lightPosition3));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(lightColor3));
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        EXPECT_EQ(i >= 8 && i <= 15 ? Vector4f(1, 0, 0, 0) : Vector4f(), values.GetVectorParam(i)) << i;
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
        for (float element : values.GetMatrixParam(i).m_Data)
            ASSERT_EQ(0.0f, element);
    for (int i = 0; i < kBuiltinTexEnvParamCount; ++i)
    {
        const Lumora::TexEnv& texEnv = values.GetTexEnvParam(i);
        EXPECT_EQ(0u, texEnv.textureID);
        EXPECT_EQ(kTexDimNone, texEnv.dimension);
        EXPECT_EQ(kTexDimAny, texEnv.declaredDimension);
        EXPECT_EQ(-1, texEnv.defaultTextureName);
        EXPECT_FALSE(values.IsTexEnvSet(i));
    }
}

TEST(BuiltinShaderParamIndices, CheckMatrixParam)
{
    InitializeBuiltinShaderParamNames();
    BuiltinShaderParamIndices indices;
    for (const auto& entry : indices.mat)
    {
        EXPECT_EQ(-1, entry.gpuIndex);
        EXPECT_EQ(0, entry.rows);
        EXPECT_EQ(0, entry.cbKey);
    }
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_mvp", 3, 4, 4, 0));
    // The key holds 64 above bit 16 and 5 below it, 4194309 in all, so comparing it whole shows
    // that neither half was cut off.
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_mvp", 7, 4, 3, (64 << 16) | 5)); // a later one replaces
    EXPECT_EQ(7, indices.mat[0].gpuIndex);
    EXPECT_EQ(4, indices.mat[0].rows);
    EXPECT_EQ(3, indices.mat[0].cols);
    EXPECT_EQ((64 << 16) | 5, indices.mat[0].cbKey);

    // The bytewise comparison shows that a refused name changes nothing in the record, including
    // entry 0 filled above.
    const BuiltinShaderParamIndices before = indices;
    EXPECT_FALSE(indices.CheckMatrixParam("orvel_MatrixV", 1, 4, 4, 0));
    EXPECT_FALSE(indices.CheckMatrixParam("GLSTATE_MATRIX_MVP", 1, 4, 4, 0));
    EXPECT_EQ(0, memcmp(&before, &indices, sizeof(indices)));
}

TEST(ChannelAssigns, BindUnbindMergeAndEquality)
{
    ChannelAssigns fresh;
    EXPECT_EQ(0u, fresh.GetTargetMap());
    EXPECT_EQ(0u, fresh.GetSourceMap());
    for (int c = 0; c < kVertexCompCount; ++c)
        EXPECT_EQ(kShaderChannelNone, fresh.GetSourceForTarget((VertexComponent)c));

    // Binding to no component still marks the channel as a source, so the two masks can differ.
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

    const ChannelAssigns before = assigns;
    assigns.MergeWith(ChannelAssigns());
    EXPECT_TRUE(assigns == before);

    ChannelAssigns other;
    other.Bind(kShaderChannelNormal, kVertexCompNormal);
    // Collides on purpose with the vertex binding already in assigns: on a merge the incoming
    // binding wins, but the replaced channel keeps its source bit.
    other.Bind(kShaderChannelColor, kVertexCompVertex);
    assigns.MergeWith(other);
    EXPECT_EQ(kShaderChannelColor, assigns.GetSourceForTarget(kVertexCompVertex));
    EXPECT_EQ(kShaderChannelNormal, assigns.GetSourceForTarget(kVertexCompNormal));
    EXPECT_EQ((1u << 0) | (1u << 2), assigns.GetTargetMap());
    EXPECT_EQ((1u << 0) | (1u << 1) | (1u << 2) | (1u << 3), assigns.GetSourceMap());
    EXPECT_TRUE(assigns != before);

    ChannelAssigns sameBindingsOtherSources = fresh;
    sameBindingsOtherSources.Bind(kShaderChannelTangent, kVertexCompNone);
    EXPECT_FALSE(sameBindingsOtherSources == fresh);
}
}
