#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
class BuiltinShaderParamNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeBuiltinShaderParamNames(); }
};

TEST_F(BuiltinShaderParamNamesTest, NamesAndSynonyms)
{
    int slot = -1;
    EXPECT_TRUE(IsVectorBuiltinParam("glstate_light2_position", &slot));
    EXPECT_EQ(10, slot);
    EXPECT_STREQ("orvel_LightPosition2", GetBuiltinVectorParamName(slot));
    EXPECT_TRUE(IsMatrixBuiltinParam("orvel_World2Shadow", &slot));
    EXPECT_EQ(5, slot);
    EXPECT_TRUE(IsMatrixBuiltinParam("orvel_World2Shadow0", &slot));
    EXPECT_EQ(5, slot);
    EXPECT_STREQ("_World2Shadow", GetBuiltinMatrixParamName(5));
    EXPECT_TRUE(IsTexEnvBuiltinParam("grey", &slot));
    EXPECT_EQ(4, slot);
    EXPECT_TRUE(IsShaderInstanceMatrixParam("glstate_matrix_mvp", &slot));
    EXPECT_EQ(0, slot);
    EXPECT_FALSE(IsVectorBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsMatrixBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsTexEnvBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsVectorBuiltinParam("_time")); // case matters
    EXPECT_STREQ("orvel_BillboardCameraParams", GetBuiltinVectorParamName(kBuiltinVectorParamCount - 1));
    EXPECT_STREQ("orvel_CameraInvProjection", GetBuiltinMatrixParamName(kBuiltinMatrixParamCount - 1));
    EXPECT_STREQ("glstate_matrix_invtrans_modelview0", GetShaderInstanceMatrixParamName(5));
    EXPECT_TRUE(IsBuiltinArrayName("orvel_CameraWorldClipPlanes"));
    EXPECT_FALSE(IsBuiltinArrayName("orvel_CameraWorldClipPlanes0"));
}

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
    InitializeBuiltinShaderParamNames();
    CleanupBuiltinShaderParamNames();
    EXPECT_FALSE(IsVectorBuiltinParam("_Time"));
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
    const Case cases[] = {{"vertex", 0}, {"Normal", 1}, {"COLOR", 2},       {"texcoord", 3}, {"TexCoord1", 4},
                          {"texcoord3", 6}, {"tangent", 7}, {"TEXCOORD0", -1}, {"TEXCOORD4", -1}, {"", -1}};
    for (const Case& test : cases)
        EXPECT_EQ(test.channel, GetShaderChannelFromName(OrvelStr(test.name))) << test.name;
}
}
