#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/AnimationClip.h"

void AnimationPlayable::ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int,
                                                int destinationInputPort)
{
    if (destination == nullptr)
        return;
    if (destinationInputPort < 0)
    {
        destination->AppendInput(source, 0.0f);
        return;
    }
    while (destination->GetInputCount() <= (uint32_t)destinationInputPort)
        destination->AppendInput(nullptr, 0.0f);
    destination->MutableInputs()[(size_t)destinationInputPort].m_Playable = source;
}

void AnimationPlayable::DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort)
{
    if (playable != nullptr && inputPort >= 0 && (uint32_t)inputPort < playable->GetInputCount())
        playable->MutableInputs()[(size_t)inputPort].m_Playable = nullptr;
}

void AnimationPlayable::DeallocateResourcesRecursive(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    for (uint32_t i = 0; i < playable->GetInputCount(); ++i)
        DeallocateResourcesRecursive(playable->GetInput(i));
    playable->DeallocateResources();
}

void AnimationPlayable::DestroyRecursive(kinetra::memory::Allocator& allocator)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = GetInput(i))
            input->DestroyRecursive(allocator);
    }
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}
