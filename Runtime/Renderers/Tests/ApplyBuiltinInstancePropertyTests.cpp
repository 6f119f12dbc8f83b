/*
 * Checks how SetSHConstants packs 27 spherical harmonics coefficients into seven shader vectors,
 * and that a flush empties the sheet.
 */
#include <gtest/gtest.h>

#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Renderers/ApplyBuiltinInstanceProperty.h"

namespace
{
// EXPECT_NE does not stop the test, so a missing property returns a default vector instead of
// reading at offset -1.
Vector4f VectorOf(const ApplyBuiltinInstanceProperty& sheet, const char* name)
{
    const int offset = sheet.FindPropertyOffset(Lumora::FastPropertyName(name).index, ShaderPropertySheet::kVector);
    EXPECT_NE(-1, offset) << name;
    return offset == -1 ? Vector4f() : *sheet.GetVectorAt(offset);
}
}

TEST(SHConstants, SevenVectorsFromTheCoefficientsOfEachChannel)
{
    Lumora::CommonPropertyNames::StaticInitialize();
    SphericalHarmonicsL2 sh;
    // Each coefficient equals its index, so an expected number shows its source. Green starts at
    // 9: orvel_SHAg takes 12, 10, 11 and 9 - 15, and the 45 in orvel_SHBg is coefficient 15 times
    // 3.
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = (float)i;
    ApplyBuiltinInstanceProperty applier;
    SetSHConstants(applier, sh);
    EXPECT_TRUE(applier.HasPendingProperties());
    EXPECT_EQ(Vector4f(3, 1, 2, 0 - 6), VectorOf(applier, "orvel_SHAr"));
    EXPECT_EQ(Vector4f(12, 10, 11, 9 - 15), VectorOf(applier, "orvel_SHAg"));
    EXPECT_EQ(Vector4f(21, 19, 20, 18 - 24), VectorOf(applier, "orvel_SHAb"));
    EXPECT_EQ(Vector4f(4, 5, 18, 7), VectorOf(applier, "orvel_SHBr"));
    EXPECT_EQ(Vector4f(13, 14, 45, 16), VectorOf(applier, "orvel_SHBg"));
    EXPECT_EQ(Vector4f(22, 23, 72, 25), VectorOf(applier, "orvel_SHBb"));
    EXPECT_EQ(Vector4f(8, 17, 26, 1), VectorOf(applier, "orvel_SHC"));
    applier.PerformFlushProperties();
    EXPECT_FALSE(applier.HasPendingProperties()) << "a flush without a device still clears the sheet";
}
