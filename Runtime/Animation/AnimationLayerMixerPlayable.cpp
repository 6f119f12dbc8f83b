#include "Runtime/Animation/AnimationPlayable.h"

#include <cstring>

void AnimationLayerMixerPlayable::DeallocateResources()
{
    AnimationPlayable::DeallocateResources();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* playable, int port)
{
    const bool connected = AnimationPlayable::SetInputConnection(playable, port);
    if (connected)
    {
        while (m_Parameters.size() < GetInputCount())
        {
            LayerParameters parameters;
            std::memset(&parameters, 0, sizeof(parameters));
            m_Parameters.push_back(parameters);
        }
    }
    return connected;
}

void AnimationLayerMixerPlayable::AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant)
{
    AnimationPlayable::AnimationPlayableAllocate(constant);
}

void AnimationLayerMixerPlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                                   AnimationPlayableEvaluationInput* input,
                                                   AnimationPlayableEvaluationOutput* output)
{
    AnimationPlayable::ProcessAnimation(constant, input, output);
}

LayerParameters& AnimationLayerMixerPlayable::GetParameters(unsigned int index)
{
    return m_Parameters[index];
}

const LayerParameters& AnimationLayerMixerPlayable::GetParameters(unsigned int index) const
{
    return m_Parameters[index];
}
