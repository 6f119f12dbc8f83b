#pragma once

// The pieces of a small generic rig that an Animator plays, shared by the
// Animator tests, benchmarks and the sample game: clips turning one path
// about its z axis (an Euler binding, degrees) and a controller of two states
// of one layer, "Rest" (default, clip 0) and "Raise" (clip 1), with one float
// parameter; Rest goes to Raise when the parameter exceeds 0.5 (duration 0,
// no exit time).

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

namespace AnimatorRigFixture
{
/// Compiles into clip a turn of path about z from 0 to degrees over length seconds (optionally with a
/// position curve of the same path from (0, 0, 0) to (0, 1, 0)).
inline AnimationClip& CompileTurn(AnimationClip& clip, const char* path, float degrees, bool loop,
                                  float length = 1.0f, bool withPosition = false)
{
    clip.SetLegacy(false);
    std::vector<BoundClipFixture::Curve> curves;
    curves.push_back({BoundClipFixture::Transform(path, 4), false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, degrees}});
    if (withPosition)
        curves.push_back({BoundClipFixture::Transform(path, 1), false, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    kinetra::animation::ClipMuscleConstant& muscle = BoundClipFixture::Compile(clip, curves, length);
    muscle.m_LoopTime = loop;
    return clip;
}

/// The two-state controller constant, made from the controller's allocator, with its names in its table;
/// states of stateCount 1 leave "Raise" out (and the transition with it).
inline kinetra::animation::ControllerConstant* BuildTwoStateController(AnimatorController& controller,
                                                                       const char* parameter = "Lift",
                                                                       uint32_t stateCount = 2)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    using namespace kinetra::statemachine;
    memory::Allocator& alloc = controller.GetAllocator();
    const uint32_t parameterID = processCRC32(parameter);
    const uint32_t type = kValueFloat;
    ValueArrayConstant* values = CreateValueArrayConstant(&type, 1, alloc);
    values->m_ValueArray[0].m_ID = parameterID;
    ValueArray* defaults = CreateValueArray(values, alloc);
    defaults->m_FloatValues[0] = 0.0f;

    const char* const names[] = {"Rest", "Raise"};
    const char* const paths[] = {"Base Layer.Rest", "Base Layer.Raise"};
    ConditionConstant* condition = CreateConditionConstant(kConditionModeGreater, parameterID, 0.5f, alloc);
    const uint32_t transitionPath = processCRC32("Base Layer.Rest -> Base Layer.Raise");
    TransitionConstant* toRaise = stateCount > 1 ? CreateTransitionConstant(&condition, 1, 1, 0.0f, 0.0f, 0.0f, false,
                                                                            true, 0, true, false, transitionPath,
                                                                            transitionPath, 0, alloc)
                                                 : nullptr;
    StateConstant* states[2] = {nullptr, nullptr};
    for (uint32_t i = 0; i < stateCount && i < 2; ++i)
    {
        BlendTreeConstant* tree = CreateBlendTreeConstant(i, alloc);
        TransitionConstant* out = i == 0 ? toRaise : nullptr;
        const uint32_t nameID = processCRC32(names[i]);
        const uint32_t pathID = processCRC32(paths[i]);
        states[i] = CreateStateConstant(&out, out != nullptr ? 1 : 0, 1.0f, 0, false, true, false, 0, 0.0f, 0, &tree, 1,
                                        nameID, pathID, pathID, 0, i == 0, alloc);
        controller.GetTOS()[nameID] = names[i];
        controller.GetTOS()[pathID] = paths[i];
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states, stateCount < 2 ? stateCount : 2, 0, nullptr, 0,
                                                               nullptr, 0, 1, alloc);
    LayerConstant* layer = CreateLayerConstant(0, 0, alloc);
    layer->m_Binding = processCRC32("Base Layer");
    layer->m_DefaultWeight = 1.0f;
    controller.GetTOS()[layer->m_Binding] = "Base Layer";
    controller.GetTOS()[parameterID] = parameter;
    return CreateControllerConstant(1, &layer, 1, &machine, values, defaults, alloc);
}

/// Gives controller the two-state constant over the clips (in clip order).
inline void FillController(AnimatorController& controller, const std::vector<AnimationClip*>& clips,
                           const char* parameter = "Lift")
{
    controller.SetAsset(BuildTwoStateController(controller, parameter, (uint32_t)clips.size()));
    controller.SetControllerSize(4096);
    for (AnimationClip* clip : clips)
        controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(clip));
}
}
