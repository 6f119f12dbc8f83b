#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"

#include <algorithm>

ParticleSystemReadOnlyState::ParticleSystemReadOnlyState()
    : lengthInSec(5.0f)
    , speed(1.0f)
    , randomSeed(0)
    , looping(true)
    , prewarm(false)
    , playOnAwake(true)
    , moveWithTransform(true)
    , scalingMode(kScalingModeLocal)
{
    startDelay.scalar = 0.0f;
    startDelay.BuildCurves();
}

namespace
{
/// value raised to at least low; a NaN, which is at least nothing, becomes low.
float RaiseTo(float value, float low)
{
    return value >= low ? value : low;
}
}

void ParticleSystemReadOnlyState::CheckConsistency()
{
    lengthInSec = std::min(RaiseTo(lengthInSec, 0.1f), 100000.0f);
    startDelay.scalar = RaiseTo(startDelay.scalar, 0.0f);
    startDelay.BuildCurves();
    speed = RaiseTo(speed, 0.0f);
}
