#pragma once

// A controller that scripts command: the two states of AnimatorRigFixture,
// "Rest" (default, clip 0) and "Raise" (clip 1), of one layer, over the float
// parameter "Lift" and the trigger parameter "Drop". Rest goes to Raise when
// "Lift" exceeds 0.5 and Raise back to Rest on "Drop", both of duration 0
// without exit time. Further layers ("Upper Layer" first) each play a state
// machine of their own of the same two states. Shared by the Animator call
// tests and the sample game.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

namespace AnimatorCommandsFixture
{
/// The constant of layerCount layers, made from the controller's allocator, with its names in the
/// controller's table.
inline kinetra::animation::ControllerConstant* BuildLiftDropController(AnimatorController& controller,
                                                                       float liftDefault = 0.0f, uint32_t layerCount = 1)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    using namespace kinetra::statemachine;
    memory::Allocator& alloc = controller.GetAllocator();
    const uint32_t liftID = processCRC32("Lift");
    const uint32_t dropID = processCRC32("Drop");
    const uint32_t types[] = {kValueFloat, kValueTrigger};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 2, alloc);
    values->m_ValueArray[0].m_ID = liftID;
    values->m_ValueArray[1].m_ID = dropID;
    ValueArray* defaults = CreateValueArray(values, alloc);
    defaults->m_FloatValues[values->m_ValueArray[0].m_Index] = liftDefault;
    defaults->m_BoolValues[values->m_ValueArray[1].m_Index] = false;

    const char* const names[] = {"Rest", "Raise"};
    std::vector<StateMachineConstant*> machines;
    std::vector<LayerConstant*> layers;
    for (uint32_t l = 0; l < layerCount; ++l)
    {
        const std::string layerName = l == 0 ? "Base Layer" : l == 1 ? "Upper Layer" : "Layer " + std::to_string(l);
        const std::string paths[] = {layerName + ".Rest", layerName + ".Raise"};
        const std::string transitionPaths[] = {paths[0] + " -> " + paths[1], paths[1] + " -> " + paths[0]};
        ConditionConstant* lift = CreateConditionConstant(kConditionModeGreater, liftID, 0.5f, alloc);
        ConditionConstant* drop = CreateConditionConstant(kConditionModeIf, dropID, 0.0f, alloc);
        ConditionConstant* const conditions[] = {lift, drop};
        StateConstant* states[2] = {nullptr, nullptr};
        for (uint32_t i = 0; i < 2; ++i)
        {
            const uint32_t transitionID = processCRC32(transitionPaths[i].c_str());
            TransitionConstant* out = CreateTransitionConstant(&conditions[i], 1, 1 - i, 0.0f, 0.0f, 0.0f, false, true, 0,
                                                               true, false, transitionID, transitionID, 0, alloc);
            BlendTreeConstant* tree = CreateBlendTreeConstant(i, alloc);
            const uint32_t nameID = processCRC32(names[i]);
            const uint32_t pathID = processCRC32(paths[i].c_str());
            states[i] = CreateStateConstant(&out, 1, 1.0f, 0, false, true, false, 0, 0.0f, 0, &tree, 1, nameID, pathID,
                                            pathID, 0, i == 0, alloc);
            controller.GetTOS()[nameID] = names[i];
            controller.GetTOS()[pathID] = paths[i].c_str();
        }
        machines.push_back(CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, alloc));
        LayerConstant* layer = CreateLayerConstant(l, 0, alloc);
        layer->m_Binding = processCRC32(layerName.c_str());
        layer->m_DefaultWeight = 1.0f;
        controller.GetTOS()[layer->m_Binding] = layerName.c_str();
        layers.push_back(layer);
    }
    controller.GetTOS()[liftID] = "Lift";
    controller.GetTOS()[dropID] = "Drop";
    return CreateControllerConstant(layerCount, layers.data(), layerCount, machines.data(), values, defaults, alloc);
}

/// Gives controller the constant over the two clips ("Rest" first).
inline void FillLiftDropController(AnimatorController& controller, const std::vector<AnimationClip*>& clips,
                                   float liftDefault = 0.0f, uint32_t layerCount = 1)
{
    controller.SetAsset(BuildLiftDropController(controller, liftDefault, layerCount));
    controller.SetControllerSize(4096);
    for (AnimationClip* clip : clips)
        controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(clip));
}
}
