#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Player/PlayerSettings.h"

TEST(ColorSpace, WithoutSettingsTheActiveSpaceIsUnknownAndTheCacheKept)
{
    PlayerSettings* previous = GetPlayerSettingsPtr();
    SetPlayerSettingsPtr(nullptr);
    SetActiveColorSpaceForTests(kLinearColorSpace);
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kLinearColorSpace, GetCachedActiveColorSpace());

    const bool hadSRGB = GetGraphicsCaps().hasSRGBReadWrite;
    GetGraphicsCaps().hasSRGBReadWrite = true; // the linear setting holds only with sRGB support
    PlayerSettings settings;
    settings.m_ActiveColorSpace = kGammaColorSpace;
    SetPlayerSettingsPtr(&settings);
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kGammaColorSpace, GetCachedActiveColorSpace());

    settings.m_ActiveColorSpace = kLinearColorSpace;
    EXPECT_EQ(kGammaColorSpace, GetCachedActiveColorSpace()) << "the cache changes only when asked";
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kLinearColorSpace, GetCachedActiveColorSpace());

    SetPlayerSettingsPtr(previous);
    GetGraphicsCaps().hasSRGBReadWrite = hadSRGB;
    SetActiveColorSpaceForTests(kUninitializedColorSpace);
}
