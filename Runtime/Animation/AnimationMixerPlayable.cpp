#include "Runtime/Animation/AnimationPlayable.h"

bool AnimationMixerPlayable::SetInputConnection(Playable* playable, int port)
{
    return AnimationPlayable::SetInputConnection(playable, port);
}

void AnimationMixerPlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                              AnimationPlayableEvaluationInput* input,
                                              AnimationPlayableEvaluationOutput* output)
{
    AnimationPlayable::ProcessAnimation(constant, input, output);
}
