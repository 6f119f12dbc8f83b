/*
 * Builds controllers, clips and playables for the tests and releases them in a fixed order. The
 * builders of controllers and playables note what they create in two vectors, which the teardown
 * walks: first the playables, then the controllers' animation sets, then the base fixture. Small
 * accessors hand out a playable's memory and layer mixer, so that a test can run a frame and look
 * at the result.
 */
#pragma once

// The fixture of the controller playable's tests: controllers, clips and
// playables that the test's tear-down destroys.

#include "Runtime/Animation/Tests/ControllerPlayableFixture.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace controllertest
{
class ControllerPlayableTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        for (AnimatorControllerPlayable* playable : m_Playables)
        {
            playable->DeallocateResourcesRecursive();
            playable->DestroyRecursive(m_GraphAllocator);
        }
        m_Playables.clear();
        for (FixtureController* controller : m_Controllers)
        {
            // A controller without an animation set has null here and is skipped. The set goes
            // back through the controller's own allocator, so the controller must still exist at
            // this point.
            if (controller->bindings.animationSet != nullptr)
                DestroyAnimationSet(controller->bindings.animationSet, controller->GetAllocator());
        }
        GameObjectTest::TearDown();
    }

    /// A controller of the layers over the machines, with the four parameters, the given clips in its
    /// animation set (clip i plays in state i) and its layer names in the name table.
    FixtureController& Controller(const std::vector<MachineShape>& machineShapes, const std::vector<LayerShape>& layerShapes,
                                  const std::vector<AnimationClip*>& clips = {})
    {
        FixtureController* controller = NewFixtureController(machineShapes, layerShapes, clips);
        Track(controller);
        m_Controllers.push_back(controller);
        return *controller;
    }

    ControllerConstant* BuildConstant(FixtureController& controller, const std::vector<MachineShape>& machineShapes,
                                      const std::vector<LayerShape>& layerShapes)
    {
        return BuildFixtureConstant(controller, machineShapes, layerShapes);
    }

    AnimatorControllerPlayable& Playable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = m_GraphAllocator.Construct<AnimatorControllerPlayable>();
        m_Playables.push_back(playable);
        // Null is allowed: the playable then stays without inputs and uninitialized, but is still
        // destroyed at teardown.
        playable->SetAnimatorController(controller);
        return *playable;
    }

    AnimationClip& Clip(const char* name)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetName(name);
        return *clip;
    }

    /// An evaluation constant over one animated float, from the controller's allocator.
    static AnimationPlayableEvaluationConstant OneFloatConstant(FixtureController& controller)
    {
        const uint32_t types[] = {kValueFloat};
        ValueArrayConstant* animated = CreateValueArrayConstant(types, 1, controller.GetAllocator());
        AnimationPlayableEvaluationConstant constant;
        constant.m_ValueArrayConstant = animated;
        constant.m_DefaultValues = CreateValueArray(animated, controller.GetAllocator());
        return constant;
    }

    static FrameData Frame(int32_t id, double previous, double current)
    {
        // The frame's length is the difference of the two times: 0.02 and 0.04 make a step of
        // 0.02, and equal times make a frame of no length.
        FrameData frame;
        frame.m_FrameCounter = id;
        frame.m_PreviousTime = previous;
        frame.m_CurrentTime = current;
        return frame;
    }

    static ControllerMemory& MemoryOf(const AnimatorControllerPlayable& playable)
    {
        return *playable.GetMemory().m_ControllerMemory;
    }
    static AnimationLayerMixerPlayable* LayerMixerOf(const AnimatorControllerPlayable& playable)
    {
        // The cast is unchecked and relies on input 0 being the layer mixer, which holds once a
        // controller is set.
        return static_cast<AnimationLayerMixerPlayable*>(playable.GetInput(0));
    }

    kinetra::memory::KinetraAllocator m_GraphAllocator{kMemAnimation};
    std::vector<AnimatorControllerPlayable*> m_Playables;
    std::vector<FixtureController*> m_Controllers;
};
} // namespace controllertest
