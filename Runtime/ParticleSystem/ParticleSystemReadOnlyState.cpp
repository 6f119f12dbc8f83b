#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"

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
