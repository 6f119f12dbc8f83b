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

void ParticleSystemReadOnlyState::CheckConsistency()
{
    lengthInSec = std::min(std::max(lengthInSec, 0.1f), 100000.0f);
    startDelay.scalar = std::max(startDelay.scalar, 0.0f);
    startDelay.BuildCurves();
    speed = std::max(speed, 0.0f);
}
