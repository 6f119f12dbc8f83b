#pragma once

#include <cstdint>

/// The random generator state shared with the script random API: four 32-bit words.
struct ScriptingRandState
{
    uint32_t words[4];
};

/// Seeded when the program loads from the current time in seconds.
extern ScriptingRandState gScriptingRand;

ScriptingRandState& GetScriptingRand();
/// word 0 = seed, each following word = previous * 1812433253 + 1 (modulo 2^32).
void SeedScriptingRand(ScriptingRandState& state, uint32_t seed);
