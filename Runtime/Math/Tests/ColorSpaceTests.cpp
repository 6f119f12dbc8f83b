/*
 * Checks how the active colour space is looked up: GetActiveColorSpace asks a replaceable query,
 * while the cached value keeps the last answer the query gave. The query used here reads two
 * file-level variables, so the test plays the settings by assigning them. Query and cache outlast
 * a single test, so the end of the test must put them back.
 */
#include <gtest/gtest.h>

#include "Runtime/Math/ColorSpace.h"

namespace
{
// The player settings as the settings library reports them: none, or their
// validated colour space.
bool gHasSettings = false;
ColorSpace gSettingsSpace = kGammaColorSpace;

bool QuerySettingsSpace(ColorSpace& space)
{
    if (!gHasSettings)
        return false;
    space = gSettingsSpace;
    return true;
}
}

TEST(ColorSpace, WithoutSettingsTheActiveSpaceIsUnknownAndTheCacheKept)
{
    const ActiveColorSpaceQuery previous = GetActiveColorSpaceQuery();
    // Linear differs from the fixture's initial gamma, so a failed query that wrote to the cache
    // would show.
    SetActiveColorSpaceForTests(kLinearColorSpace);
    SetActiveColorSpaceQuery(nullptr);
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace()) << "no query: no settings";
    EXPECT_EQ(kLinearColorSpace, GetCachedActiveColorSpace());

    SetActiveColorSpaceQuery(&QuerySettingsSpace);
    gHasSettings = false;
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kLinearColorSpace, GetCachedActiveColorSpace());

    gHasSettings = true;
    gSettingsSpace = kGammaColorSpace;
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kGammaColorSpace, GetCachedActiveColorSpace());

    gSettingsSpace = kLinearColorSpace;
    EXPECT_EQ(kGammaColorSpace, GetCachedActiveColorSpace()) << "the cache changes only when asked";
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kLinearColorSpace, GetCachedActiveColorSpace());

    // The earlier query is restored, but the cache is reset to uninitialized whatever it held
    // before.
    gHasSettings = false;
    SetActiveColorSpaceQuery(previous);
    SetActiveColorSpaceForTests(kUninitializedColorSpace);
}
