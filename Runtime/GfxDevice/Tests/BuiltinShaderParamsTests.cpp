// The device's record of built-in shader values and the program's record of
// where its built-in matrices live.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"

namespace
{
// A fresh record is not all zeros: vector slots 8 to 15 start as (1, 0, 0, 0).
// orvel_LightPosition3 falls in that range and orvel_LightColor3 outside it, which ties the slot
// numbers in the loop to names.
TEST(BuiltinShaderParamValues, NewRecord)
{
    InitializeBuiltinShaderParamNames();
    const BuiltinShaderParamValues values;
    int lightPosition3 = -1, lightColor3 = -1;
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
        // An unset entry has texture 0 and no dimension, yet its declared dimension accepts any.
        // IsTexEnvSet must report false for it.
        const Lumora::TexEnv& texEnv = values.GetTexEnvParam(i);
        EXPECT_EQ(0u, texEnv.textureID);
        EXPECT_EQ(kTexDimNone, texEnv.dimension);
        EXPECT_EQ(kTexDimAny, texEnv.declaredDimension);
        EXPECT_EQ(-1, texEnv.defaultTextureName);
        EXPECT_FALSE(values.IsTexEnvSet(i));
    }
}

// Only shader instance matrix names are recorded here, and the name's slot picks the entry:
// glstate_matrix_mvp is slot 0, hence mat[0] below.
TEST(BuiltinShaderParamIndices, CheckMatrixParam)
{
    InitializeBuiltinShaderParamNames();
    BuiltinShaderParamIndices indices;
    // A GPU index of -1 marks a matrix the program doesn't have. Zero couldn't serve, as it may be
    // a real index.
    for (const auto& entry : indices.mat)
    {
        EXPECT_EQ(-1, entry.gpuIndex);
        EXPECT_EQ(0, entry.rows);
        EXPECT_EQ(0, entry.cbKey);
    }
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_mvp", 3, 4, 4, 0));
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_mvp", 7, 4, 3, (64 << 16) | 5)); // a later one replaces
    EXPECT_EQ(7, indices.mat[0].gpuIndex);
    EXPECT_EQ(4, indices.mat[0].rows);
    EXPECT_EQ(3, indices.mat[0].cols);
    EXPECT_EQ((64 << 16) | 5, indices.mat[0].cbKey);

    // The snapshot is taken after the two accepted calls, so a refused name that cleared or
    // overwrote entry 0 would show up.
    const BuiltinShaderParamIndices before = indices;
    EXPECT_FALSE(indices.CheckMatrixParam("orvel_MatrixV", 1, 4, 4, 0));
    EXPECT_FALSE(indices.CheckMatrixParam("GLSTATE_MATRIX_MVP", 1, 4, 4, 0));
    EXPECT_EQ(0, memcmp(&before, &indices, sizeof(indices)));
}
}
