#pragma once

// A particle system's main settings. The update and the modules read them every
// frame and never write them.

#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"

enum ParticleSystemSimulationSpace : int
{
    kSimLocal = 0,
    kSimWorld = 1
};

enum ParticleSystemScalingMode : int
{
    kScalingModeHierarchy = 0,
    kScalingModeLocal = 1,
    kScalingModeShape = 2
};

struct ParticleSystemReadOnlyState
{
    MinMaxCurve startDelay;
    float lengthInSec;
    float speed;
    uint32_t randomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool moveWithTransform;
    int scalingMode;

    ParticleSystemReadOnlyState();

    /// lengthInSec to 0.1..100000, the start delay's scalar to at least 0 (fits
    /// rebuilt), speed to at least 0; a NaN takes the lower bound.
    void CheckConsistency();

    /// The stored fields, in their stored order (not the member order).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
