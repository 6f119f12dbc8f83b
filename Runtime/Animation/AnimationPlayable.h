#pragma once

// The animation playables the state machine builds its graph from: the base
// with the no-topology-change connections over the playable's connection list,
// the mixer, the clip playable with the fields the state machine writes each
// frame, and the pose playable that freezes the pose reaching it.

#include <cstdint>

#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Director/Playable.h"

class AnimationClip;
class Object;

namespace kinetra
{
namespace statemachine
{
struct StateMachineMemory;
}
}

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable() : Playable(static_cast<MonoObject*>(nullptr)) {}

    /// Connects source to an input of destination (-1 appends with weight 0,
    /// a port past the inputs adds empty ports up to it) without touching the
    /// source's output or the graph's order.
    static void ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int sourceOutputPort,
                                        int destinationInputPort);
    /// Leaves the input in place with nothing connected.
    static void DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort);
    /// Frees the evaluation resources of the playable and of everything connected below it.
    static void DeallocateResourcesRecursive(AnimationPlayable* playable);

    /// The input count as the state machine's loops count.
    uint32_t GetInputCount() const { return (uint32_t)Playable::GetInputCount(); }
    /// The animation playable at an input (null for an empty port or one past the inputs).
    AnimationPlayable* GetInput(uint32_t index) const
    {
        return index < GetInputCount() ? static_cast<AnimationPlayable*>(GetInputPlayable((int)index)) : nullptr;
    }

    /// Destroys the playable and everything connected below it, giving their memory back to the allocator.
    virtual void DestroyRecursive(kinetra::memory::Allocator& allocator);
    virtual void SetStateMachineMessage(uint32_t) {}
    /// The asset the playable plays (a clip playable's clip), or null.
    virtual Object* GetAsset() const { return nullptr; }
    void DeallocateResources() override
    {
        Playable::DeallocateResources();
        m_ResourcesAllocated = false;
    }

    bool HasResources() const { return m_ResourcesAllocated; }

protected:
    bool m_ResourcesAllocated = true;
};

class AnimationMixerPlayable : public AnimationPlayable
{
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    void SetClip(AnimationClip* clip) { m_Clip = clip; }
    AnimationClip* GetClip() const { return m_Clip; }
    Object* GetAsset() const override;
    void SetStateMachineMessage(uint32_t message) override { m_StateMachineMessage = message; }
    uint32_t GetStateMachineMessage() const { return m_StateMachineMessage; }

    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    uint32_t m_StateNameID = 0;
    uint32_t m_StatePathID = 0;
    uint32_t m_StateFullPathID = 0;
    uint32_t m_StateTagID = 0;
    bool m_Loop = false;
    bool m_WriteDefaultValues = true;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_NormalizedTime = 0.0f;
    float m_StateDuration = 0.0f;
    float m_StateSpeed = 1.0f;
    float m_StateSpeedModifier = 1.0f;
    kinetra::statemachine::StateMachineMemory* m_StateMachineMemory = nullptr;

private:
    AnimationClip* m_Clip = nullptr;
    uint32_t m_StateMachineMessage = 128;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    /// Copy the pose reaching this playable at its next evaluation and keep giving it.
    bool m_CapturePose = false;
};
