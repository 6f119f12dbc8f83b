#pragma once

// The engine's four-word xorshift generator, shared by the particle systems
// and everything else that keeps a generator of its own.

#include <cstdint>

/// xorshift-128; a default generator holds the state of seed 0.
class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    /// x = seed, and each further word the previous one × 1812433253 + 1.
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    /// A float in [0, 1]: the low 23 bits of Get over 8388607.
    float GetFloat() { return (float)(Get() & 0x7FFFFFu) * kInverseMax; }

    uint32_t x, y, z, w;

private:
    static constexpr float kInverseMax = 1.0f / 8388607.0f; // bit pattern 0x34000001
};
