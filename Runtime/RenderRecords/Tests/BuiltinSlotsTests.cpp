// The slots the camera writes its built-in values to: found by name in the
// tables the device reads, so a slot found here is the one the device's name
// lookup gives.

#include <gtest/gtest.h>

#include "Runtime/RenderRecords/BuiltinSlots.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"

TEST(BuiltinSlots, EachNameFindsTheSlotTheDevicesLookupGives)
{
    InitializeBuiltinShaderParamNames();
    const char* const vectors[] = {"_Time", "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams",
                                   "orvel_CameraWorldClipPlanes0", "orvel_CameraWorldClipPlanes5"};
    for (const char* name : vectors)
    {
        int slot = -1;
        ASSERT_TRUE(IsVectorBuiltinParam(name, &slot)) << name;
        EXPECT_EQ(slot, GetBuiltinVectorSlot(name)) << name;
    }
    const char* const matrices[] = {"orvel_CameraProjection", "orvel_CameraInvProjection", "orvel_MatrixV"};
    for (const char* name : matrices)
    {
        int slot = -1;
        ASSERT_TRUE(IsMatrixBuiltinParam(name, &slot)) << name;
        EXPECT_EQ(slot, GetBuiltinMatrixSlot(name)) << name;
    }
}

TEST(BuiltinSlots, UnknownNamesAndNamesOfTheOtherTableFindNoSlot)
{
    const struct
    {
        const char* name;
        bool vector;
    } cases[] = {
        {"", true},
        {"_NoSuchValue", true},
        // Exact names only: letter case counts.
        {"_time", true},
        {"orvel_CameraProjection", true},
        {"_Time", false},
        {"orvel_cameraprojection", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(-1, c.vector ? GetBuiltinVectorSlot(c.name) : GetBuiltinMatrixSlot(c.name))
            << "\"" << c.name << "\" as a " << (c.vector ? "vector" : "matrix");
}
