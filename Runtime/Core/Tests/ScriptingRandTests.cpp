/*
 * Checks the seeding rule: the seed is the first word, and each later word is the previous one
 * times 1812433253 plus 1, in wrapping 32-bit arithmetic.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/ScriptingRand.h"

TEST(ScriptingRand, EachWordFollowsFromThePreviousOne)
{
    ScriptingRandState state;
    SeedScriptingRand(state, 1);
    EXPECT_EQ(1u, state.words[0]);
    EXPECT_EQ(1812433254u, state.words[1]);
    EXPECT_EQ(1812433254u * 1812433253u + 1u, state.words[2]);

    const ScriptingRandState& global = GetScriptingRand();
    EXPECT_EQ(&gScriptingRand, &global);
    // Checks the relation only, so the global's seed does not matter.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(global.words[i - 1] * 1812433253u + 1u, global.words[i]);
}
