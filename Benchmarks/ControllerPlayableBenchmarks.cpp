#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Animation/Tests/ControllerPlayableFixture.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/ObjectDestruction.h"

// One UpdateGraph of a 3-layer controller in a steady state (every layer in its
// current state, nothing starts or ends), against EvaluateStateMachine called
// directly for the same three state machines with the same inputs, outputs,
// memories and workspaces: the ratio is the playable's own cost per frame
// (trigger reset, motion set weights, inputs, layer weights). The
// "allocations" counter counts allocations of the playable's allocator inside
// the timed loop.

namespace
{
using namespace controllertest;

struct ThreeLayerController
{
    ThreeLayerController()
    {
        clip = static_cast<AnimationClip*>(
            Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        LayerShape one, two;
        one.stateMachine = 1;
        two.stateMachine = 2;
        controller = NewFixtureController({MachineShape(), MachineShape(), MachineShape()}, {LayerShape(), one, two},
                                          {clip, clip});
        playable = allocator.Construct<AnimatorControllerPlayable>();
        playable->SetAnimatorController(controller);
        playable->UpdateGraph(0.016f);
        playable->UpdateGraph(0.016f);
    }
    ~ThreeLayerController()
    {
        playable->DeallocateResourcesRecursive();
        playable->DestroyRecursive(allocator);
        DestroySingleObject(controller);
        DestroySingleObject(clip);
    }

    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
    AnimationClip* clip = nullptr;
    FixtureController* controller = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
};

/// Counts the engine allocations of the Kinetra allocators while it lives.
struct CountingEngineHooks
{
    CountingEngineHooks()
    {
        static const kinetra::memory::EngineAllocatorHooks hooks = {&Allocate, &Deallocate};
        sCount = 0;
        kinetra::memory::SetEngineAllocatorHooks(&hooks);
    }
    ~CountingEngineHooks() { kinetra::memory::SetEngineAllocatorHooks(nullptr); }
    static void* Allocate(size_t size, size_t align, MemLabelIdentifier label)
    {
        ++sCount;
        return malloc_internal(size, align, label, 0, __FILE__, __LINE__);
    }
    static void Deallocate(void* ptr, MemLabelIdentifier label) { free_alloc_internal(ptr, label); }
    static inline int sCount = 0;
};

void BM_ControllerPlayableUpdateGraph3Layers(benchmark::State& state)
{
    ThreeLayerController rig;
    CountingEngineHooks counting;
    for (auto _ : state)
        rig.playable->UpdateGraph(0.016f);
    state.counters["allocations"] = (double)CountingEngineHooks::sCount;
}
BENCHMARK(BM_ControllerPlayableUpdateGraph3Layers);

void BM_EvaluateStateMachine3LayersDirectly(benchmark::State& state)
{
    ThreeLayerController rig;
    const AnimatorControllerPlayable::Memory& memory = rig.playable->GetMemory();
    const ControllerConstant& constant = *memory.m_ControllerConstant;
    std::vector<StateMachineInput> inputs(constant.m_StateMachineCount);
    for (uint32_t s = 0; s < constant.m_StateMachineCount; ++s)
    {
        StateMachineInput& input = inputs[s];
        input = {};
        input.m_DeltaTime = 0.016f;
        input.m_AnimationSet = rig.controller->bindings.animationSet;
        input.m_Speed = 1.0f;
        input.m_Values = memory.m_ControllerMemory->m_Values.Get();
        input.m_MotionSetTimingWeightArray = memory.m_ControllerWorkspace->m_MotionSetWeights;
        input.m_GotoStateInfo = &memory.m_ControllerInput->m_GotoStateInfos[s];
        input.m_FirstEval = memory.m_ControllerMemory->m_FirstEval;
        input.m_BehaviourPlayer = &rig.playable->GetBehaviourPlayer();
        input.m_LayerIndex = s;
        input.m_PlayableAllocator = &rig.allocator;
    }
    for (auto _ : state)
    {
        for (uint32_t s = 0; s < constant.m_StateMachineCount; ++s)
            EvaluateStateMachine(*constant.m_StateMachineArray[s], inputs[s],
                                 *memory.m_ControllerWorkspace->m_StateMachineOutput[s],
                                 *memory.m_ControllerMemory->m_StateMachineMemory[s],
                                 *memory.m_ControllerWorkspace->m_StateMachineWorkspace[s]);
    }
}
BENCHMARK(BM_EvaluateStateMachine3LayersDirectly);
} // namespace
