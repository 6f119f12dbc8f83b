/*
 * Checks the built-in parameter tables from three sides: look-up by name, reading a slot's name
 * back, and the sorted lists behind the look-ups. The look-ups are shared by the whole process.
 * The fixture builds them before each of its tests, and the plain tests build them themselves, so
 * no test depends on another having run first.
 */
#include <gtest/gtest.h>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"

#include <cstring>
#include <string>
#include <vector>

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
    // Reading slot 10 back gives the table's own name, not the synonym that found it.
    EXPECT_STREQ("orvel_LightPosition2", GetBuiltinVectorParamName(slot));
    EXPECT_TRUE(IsMatrixBuiltinParam("orvel_World2Shadow", &slot));
    EXPECT_EQ(5, slot);
    // The spellings with and without the final 0 both reach slot 5, whose table name is a third
    // spelling.
    EXPECT_TRUE(IsMatrixBuiltinParam("orvel_World2Shadow0", &slot));
    EXPECT_EQ(5, slot);
    EXPECT_STREQ("_World2Shadow", GetBuiltinMatrixParamName(5));
    EXPECT_TRUE(IsTexEnvBuiltinParam("grey", &slot));
    EXPECT_EQ(4, slot);
    EXPECT_TRUE(IsShaderInstanceMatrixParam("glstate_matrix_mvp", &slot));
    EXPECT_EQ(0, slot);
    // Per-instance matrices have a list of their own, so the other three look-ups must reject this
    // name.
    EXPECT_FALSE(IsVectorBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsMatrixBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsTexEnvBuiltinParam("glstate_matrix_mvp"));
    EXPECT_FALSE(IsVectorBuiltinParam("_time")); // case matters
    // The last slot of each table is checked by name, so a count that drifts from its table shows
    // up here.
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
        // Set back to -1 on each pass, so a look-up that returns true without writing the slot
        // fails.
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
    // Building again after the cleanup also leaves the look-ups ready for later tests.
    InitializeBuiltinShaderParamNames();
    InitializeBuiltinShaderParamNames(); // a second build does nothing
    EXPECT_TRUE(IsVectorBuiltinParam("_Time"));
}
}

namespace
{
// Copies the names into strings, so a list taken before another build can be compared with one
// taken after it.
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
    // The vector list has 16 names more than its table and the matrix list 5 more, which leaves
    // room for synonyms such as glstate_light2_position.
    const int expectedSizes[] = {kShaderInstanceMatrixCount, kBuiltinVectorParamCount + 16,
                                 kBuiltinMatrixParamCount + 5, kBuiltinTexEnvParamCount};
    for (int list = 0; list < 4; ++list)
    {
        const std::vector<std::string> names = LookupList(list);
        ASSERT_EQ((size_t)expectedSizes[list], names.size()) << "list " << list;
        // The strict comparison rules out duplicates as well as wrong order.
        for (size_t i = 1; i < names.size(); ++i)
            EXPECT_LT(strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " / " << names[i];
        InitializeBuiltinShaderParamNames();
        EXPECT_EQ(names, LookupList(list));
    }
    // List 4 is one past the four lists, and the next index is one past the end of list 0; both
    // must give null.
    EXPECT_EQ(nullptr, GetBuiltinParamLookupName(4, 0));
    EXPECT_EQ(nullptr, GetBuiltinParamLookupName(0, kShaderInstanceMatrixCount));
}
}
