/*
 * Holds one process-wide random state, seeded from the clock during static initialisation.
 */
#include "Runtime/Core/Jobs/ScriptingRand.h"

#include <ctime>

namespace
{
ScriptingRandState SeededAtLoad()
{
    ScriptingRandState state;
    SeedScriptingRand(state, (uint32_t)time(nullptr));
    return state;
}
}

ScriptingRandState gScriptingRand = SeededAtLoad();

ScriptingRandState& GetScriptingRand()
{
    return gScriptingRand;
}

void SeedScriptingRand(ScriptingRandState& state, uint32_t seed)
{
    state.words[0] = seed;
    // Seed 0 gives 0, 1, 1812433254 and so on, so the state is never all zeros.
    for (int i = 1; i < 4; ++i)
        state.words[i] = state.words[i - 1] * 1812433253u + 1u;
}
