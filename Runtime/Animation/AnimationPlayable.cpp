#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/AnimationClip.h"

void AnimationPlayable::ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int,
                                                int destinationInputPort)
{
    if (destination == nullptr)
        return;
    if (destinationInputPort < 0)
    {
        destination->m_Inputs.push_back(PlayableInput{0.0f, source});
        return;
    }
    if ((size_t)destinationInputPort >= destination->m_Inputs.size())
        destination->m_Inputs.resize((size_t)destinationInputPort + 1, PlayableInput{0.0f, nullptr});
    destination->m_Inputs[(size_t)destinationInputPort].m_Playable = source;
}

void AnimationPlayable::DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort)
{
    if (playable != nullptr && inputPort >= 0 && (size_t)inputPort < playable->m_Inputs.size())
        playable->m_Inputs[(size_t)inputPort].m_Playable = nullptr;
}

void AnimationPlayable::DeallocateResourcesRecursive(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    for (const PlayableInput& input : playable->m_Inputs)
        DeallocateResourcesRecursive(input.m_Playable);
    playable->DeallocateResources();
}

void AnimationPlayable::DestroyRecursive(kinetra::memory::Allocator& allocator)
{
    for (const PlayableInput& input : m_Inputs)
    {
        if (input.m_Playable != nullptr)
            input.m_Playable->DestroyRecursive(allocator);
    }
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}
