#pragma once

// The animation playables the state machine builds its graph from: the base
// with its weighted inputs and the no-topology-change connections, the mixer,
// the clip playable with the fields the state machine writes each frame, and
// the pose playable that freezes the pose reaching it.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinetra/Memory.h"

class AnimationClip;
class Object;

namespace kinetra
{
namespace statemachine
{
struct StateMachineMemory;
}
}

class AnimationPlayable;

/// One input: its weight and the playable connected to it (null when disconnected).
struct PlayableInput
{
    float m_Weight;
    AnimationPlayable* m_Playable;
};

class Playable
{
public:
    virtual ~Playable() {}

    uint32_t GetInputCount() const { return (uint32_t)m_Inputs.size(); }
    const PlayableInput* GetInputs() const { return m_Inputs.data(); }
    AnimationPlayable* GetInput(uint32_t index) const { return index < m_Inputs.size() ? m_Inputs[index].m_Playable : nullptr; }
    void SetInputWeight(uint32_t index, float weight)
    {
        if (index < m_Inputs.size())
            m_Inputs[index].m_Weight = weight;
    }
    float GetInputWeight(uint32_t index) const { return index < m_Inputs.size() ? m_Inputs[index].m_Weight : 0.0f; }

protected:
    std::vector<PlayableInput> m_Inputs;
    friend class AnimationPlayable;
};

class AnimationPlayable : public Playable
{
public:
    /// Connects source to an input of destination (-1 appends) without rebuilding the graph's order.
    static void ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination, int sourceOutputPort,
                                        int destinationInputPort);
    /// Leaves the input in place with nothing connected.
    static void DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort);
    /// Frees the evaluation resources of the playable and of everything connected below it.
    static void DeallocateResourcesRecursive(AnimationPlayable* playable);

    /// Destroys the playable and everything connected below it, giving their memory back to the allocator.
    virtual void DestroyRecursive(kinetra::memory::Allocator& allocator);
    virtual void SetStateMachineMessage(uint32_t) {}
    /// The asset the playable plays (a clip playable's clip), or null.
    virtual Object* GetAsset() const { return nullptr; }
    virtual void DeallocateResources() { m_ResourcesAllocated = false; }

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
    void SetPlayState(int state) { m_PlayState = state; }
    int GetPlayState() const { return m_PlayState; }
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
    int m_PlayState = 1;
    uint32_t m_StateMachineMessage = 128;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    /// Copy the pose reaching this playable at its next evaluation and keep giving it.
    bool m_CapturePose = false;
};
