#pragma once

// Controllers for the controller playable's tests: an animator controller
// whose compiled constant the test builds (layers over state machines of
// one-clip states, parameters, names) and whose clip bindings wrap an
// animation set of the test's clips.

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"

namespace controllertest
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

/// Parameter ids (name hashes) of every fixture controller.
enum : uint32_t
{
    kSpeedParam = 100,
    kGoParam = 200,    // trigger
    kFlagParam = 300,  // bool
    kCountParam = 400  // integer
};

/// An animator controller whose clip bindings are the fixture's animation set.
class FixtureController : public AnimatorController
{
public:
    FixtureController() : AnimatorController(kMemBaseObject, kCreateObjectDefault) {}
    OrvelEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override
    {
        return bindings.animationSet != nullptr ? &bindings : nullptr;
    }
    OrvelEngine::Animation::AnimationSetBindings bindings = {};
};

/// One state machine: states 0..n-1 playing clip i (state ids: name 1000 + i, path 2000 + i, full path 3000 + i,
/// all offset by 10000 × the machine's index); state 0 goes to state 1 when the trigger fires.
struct MachineShape
{
    uint32_t stateCount = 2;
    uint32_t motionSetCount = 1;
    /// Not 0: the transition passes through an exit selector of that path hash on its way to state 1.
    uint32_t exitSelectorPath = 0;
};

struct LayerShape
{
    uint32_t stateMachine = 0;
    uint32_t motionSet = 0;
    int32_t blendingMode = 0;
    bool syncedAffectsTiming = false;
    const char* name = nullptr;
};

inline uint32_t StateFullPath(uint32_t machine, uint32_t state)
{
    return 3000 + state + 10000 * machine;
}

/// The compiled constant of the machines and layers, from the controller's allocator, its names in its table.
inline ControllerConstant* BuildFixtureConstant(AnimatorController& controller,
                                                const std::vector<MachineShape>& machineShapes,
                                                const std::vector<LayerShape>& layerShapes)
{
    memory::Allocator& alloc = controller.GetAllocator();
    const uint32_t types[] = {kValueFloat, kValueTrigger, kValueBool, kValueInt};
    const uint32_t ids[] = {kSpeedParam, kGoParam, kFlagParam, kCountParam};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 4, alloc);
    for (uint32_t i = 0; i < 4; ++i)
        values->m_ValueArray[i].m_ID = ids[i];
    ValueArray* defaults = CreateValueArray(values, alloc);
    defaults->m_FloatValues[0] = 1.5f;
    defaults->m_IntValues[0] = 7;

    std::vector<StateMachineConstant*> machines;
    for (uint32_t m = 0; m < machineShapes.size(); ++m)
    {
        const MachineShape& shape = machineShapes[m];
        ConditionConstant* condition = CreateConditionConstant(kConditionModeIf, kGoParam, 0.0f, alloc);
        const uint32_t destination = shape.exitSelectorPath != 0 ? kSelectorStateBase : 1;
        TransitionConstant* transition = CreateTransitionConstant(&condition, 1, destination, 0.25f, 0.0f, 0.9f, false,
                                                                  true, 0, true, false, 90 + m, 80 + m, 70 + m, alloc);
        std::vector<SelectorStateConstant*> selectors;
        if (shape.exitSelectorPath != 0)
        {
            SelectorTransitionConstant* route = CreateSelectorTransitionConstant(nullptr, 0, 1, alloc);
            selectors.push_back(CreateSelectorStateConstant(&route, 1, shape.exitSelectorPath, false, alloc));
        }
        std::vector<StateConstant*> states;
        for (uint32_t s = 0; s < shape.stateCount; ++s)
        {
            std::vector<BlendTreeConstant*> trees;
            for (uint32_t k = 0; k < shape.motionSetCount; ++k)
                trees.push_back(CreateBlendTreeConstant(s, alloc));
            TransitionConstant* out = s == 0 && shape.stateCount > 1 ? transition : nullptr;
            const uint32_t offset = 10000 * m;
            states.push_back(CreateStateConstant(&out, out != nullptr ? 1 : 0, 1.0f, 0, false, true, false, 0, 0.0f, 0,
                                                 trees.data(), shape.motionSetCount, 1000 + s + offset,
                                                 2000 + s + offset, 3000 + s + offset, 4000 + s, true, alloc));
            controller.GetTOS()[2000 + s + offset] = OrvelStr(("State" + std::to_string(s)).c_str());
        }
        machines.push_back(CreateStateMachineConstant(states.data(), (uint32_t)states.size(), 0, nullptr, 0,
                                                      selectors.data(), (uint32_t)selectors.size(), shape.motionSetCount,
                                                      alloc));
    }
    std::vector<LayerConstant*> layers;
    for (const LayerShape& shape : layerShapes)
    {
        LayerConstant* layer = CreateLayerConstant(shape.stateMachine, shape.motionSet, alloc);
        layer->m_LayerBlendingMode = shape.blendingMode;
        layer->m_SyncedLayerAffectsTiming = shape.syncedAffectsTiming;
        if (shape.name != nullptr)
        {
            layer->m_Binding = processCRC32(shape.name);
            controller.GetTOS()[layer->m_Binding] = OrvelStr(shape.name);
        }
        layers.push_back(layer);
    }
    return CreateControllerConstant((uint32_t)layers.size(), layers.data(), (uint32_t)machines.size(),
                                    machines.data(), values, defaults, alloc);
}

/// A fixture controller over the machines and layers, with the clips in its animation set (clip i plays in
/// state i); the caller destroys it.
inline FixtureController* NewFixtureController(const std::vector<MachineShape>& machineShapes,
                                               const std::vector<LayerShape>& layerShapes,
                                               const std::vector<AnimationClip*>& clips)
{
    FixtureController* controller = static_cast<FixtureController*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(FixtureController, kMemBaseObject)()));
    controller->SetAsset(BuildFixtureConstant(*controller, machineShapes, layerShapes));
    AnimationSet* set = CreateAnimationSet((uint32_t)clips.size(), (uint32_t)layerShapes.size(), 4,
                                           controller->GetAllocator());
    for (size_t i = 0; i < clips.size(); ++i)
        set->m_ClipConstant[i].m_Clip = clips[i];
    controller->bindings.animationSet = set;
    return controller;
}

} // namespace controllertest
