/*
 * Measures how much a state machine frame costs beyond its blend trees, and what the precomputed
 * neighbour lists save. FreeformTree builds the 9-child tree that all benchmarks here use;
 * MachineOf20 puts twenty of them into a state machine, while FreeformNode holds a single one with
 * buffers for the weight functions. The timed loops move the blend parameter a little on each
 * pass, so no two passes in a row evaluate the same point.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Animation/Tests/StateMachineFixture.h"
#include "Runtime/Animation/kinetra/BlendTree.h"

// One state machine frame on 20 states, each playing a 9-child freeform
// cartesian blend tree and holding 19 transitions that do not fire (fake
// playables, no clips), against EvaluateBlendTree of the same 20 trees alone;
// the freeform weight loop over the precomputed neighbour lists against the
// all-pairs loop of the neighbour search on the same node (the cost the
// precomputation saves each frame); and one PrecomputeFreeform of the 9-child
// node against one EvaluateBlendTree call. The "allocations" counter counts
// allocations inside the timed loop.

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

// One position per child, row by row from (-1, -1) to (1, 1); index 4 is the centre.
const Vector2f kGrid[9] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

BlendTreeConstant* FreeformTree(memory::Allocator& alloc)
{
    uint32_t children[9];
    BlendTreeNodeConstant* nodes[10];
    for (uint32_t i = 0; i < 9; ++i)
    {
        children[i] = i + 1;
        nodes[i + 1] = CreateBlendTreeNodeConstant(i, 1.0f, false, 0.0f, alloc);
    }
    nodes[0] = CreateBlendTreeNodeConstant(test::kFloatParam, test::kFloatParam, kFreeformCartesian2D, 9, children, kGrid,
                                           alloc);
    return CreateBlendTreeConstant(nodes, 10, alloc);
}

struct MachineOf20
{
    MachineOf20() : rig(9, nullptr)
    {
        for (uint32_t s = 0; s < 20; ++s)
        {
            std::vector<TransitionConstant*> out;
            for (uint32_t d = 0; d < 20; ++d)
            {
                // No state has a transition to itself, which leaves 19. Each waits for the integer
                // parameter to equal 1000 + d, so none fires while that parameter stays outside
                // 1000 to 1019.
                if (d != s)
                    out.push_back(rig.Transition(d, {rig.Condition(kConditionModeEquals, test::kIntParam, 1000.0f + d)}));
            }
            rig.State(0, out, true, FreeformTree(rig.alloc));
        }
        // Comes after the last state has been added and before the values are first used.
        rig.Finish();
        rig.values->m_FloatValues[0] = 0.3f;
        // One frame runs before any timing, so the work of the first frame is left out of the
        // measurements.
        rig.Frame();
    }
    test::StateMachineRig rig;
};

void BM_EvaluateStateMachine20States(benchmark::State& state)
{
    MachineOf20 machine;
    // The count so far covers the set-up; it is subtracted at the end, so the counter shows only
    // what the loop allocated.
    const int before = machine.rig.alloc.allocations + machine.rig.playables.allocations;
    float x = 0.0f;
    for (auto _ : state)
    {
        machine.rig.values->m_FloatValues[0] = x;
        // Climbs in steps of 0.01 and jumps back to -0.9 once it has passed 0.9, which keeps the
        // blend point inside the grid.
        x = x > 0.9f ? -0.9f : x + 0.01f;
        EvaluateStateMachine(*machine.rig.machine, machine.rig.input, *machine.rig.output, *machine.rig.memory,
                             *machine.rig.workspace);
    }
    state.counters["allocations"] = (double)(machine.rig.alloc.allocations + machine.rig.playables.allocations - before);
}
BENCHMARK(BM_EvaluateStateMachine20States);

void BM_EvaluateBlendTree20Trees(benchmark::State& state)
{
    // Uses the same rig as the state machine benchmark, so trees, parameters and values are the
    // same and only the state machine's own work is absent.
    MachineOf20 machine;
    StateWorkspace& workspace = *machine.rig.workspace->m_StateWorkspace;
    float x = 0.0f;
    for (auto _ : state)
    {
        machine.rig.values->m_FloatValues[0] = x;
        x = x > 0.9f ? -0.9f : x + 0.01f;
        for (BlendTreeConstant* tree : machine.rig.trees)
        {
            // EvaluateStateMachine is not called here, so the loop itself points the input at the
            // parameters and values. All twenty trees share slot 0 and overwrite each other's
            // output.
            workspace.m_BlendTreeInputArray[0]->m_BlendValueArrayConstant = machine.rig.parameters;
            workspace.m_BlendTreeInputArray[0]->m_InputBlendValues = machine.rig.values;
            EvaluateBlendTree(*tree, *workspace.m_BlendTreeInputArray[0], *workspace.m_BlendTreeOutputArray[0],
                              *workspace.m_BlendTreeWorkspaceArray[0], nullptr);
        }
        benchmark::DoNotOptimize(workspace.m_BlendTreeOutputArray[0]->m_Duration);
    }
}
BENCHMARK(BM_EvaluateBlendTree20Trees);

// The order of the members matters, since they are initialised as declared: the allocator first,
// then the tree built from it, then the reference into the tree's root node. That reference is
// valid only until the destructor frees the tree.
struct FreeformNode
{
    FreeformNode() : tree(FreeformTree(alloc)), data(*tree->GetNode(0)->m_Blend2dData) {}
    ~FreeformNode() { DestroyBlendTreeConstant(tree, alloc); }
    test::CountingAllocator alloc;
    BlendTreeConstant* tree;
    Blend2dDataConstant& data;
    float weights[9];
    int32_t neighbors[9];
    Vector2f vectors[9];
};

void BM_FreeformWeightsNeighbourLists(benchmark::State& state)
{
    FreeformNode node;
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 0.9f ? -0.9f : x + 0.01f;
        // The final false selects the precomputed neighbour lists; BM_FreeformWeightsAllPairs
        // makes the same call with true.
        GetWeightsFreeformCartesian(node.data, node.weights, node.neighbors, node.vectors, x, 0.4f, false);
        benchmark::DoNotOptimize(node.weights[0]);
    }
}
BENCHMARK(BM_FreeformWeightsNeighbourLists);

void BM_FreeformWeightsAllPairs(benchmark::State& state)
{
    FreeformNode node;
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 0.9f ? -0.9f : x + 0.01f;
        GetWeightsFreeformCartesian(node.data, node.weights, node.neighbors, node.vectors, x, 0.4f, true);
        // This variant keeps the neighbours as its result, not the weights.
        benchmark::DoNotOptimize(node.neighbors[0]);
    }
}
BENCHMARK(BM_FreeformWeightsAllPairs);

void BM_PrecomputeFreeformOnce(benchmark::State& state)
{
    FreeformNode node;
    for (auto _ : state)
    {
        PrecomputeFreeform(kFreeformCartesian2D, node.data, node.alloc);
        benchmark::DoNotOptimize(node.data.m_ChildNeighborListArray[0].m_Count);
    }
}
BENCHMARK(BM_PrecomputeFreeformOnce);

void BM_EvaluateBlendTreeFreeform9(benchmark::State& state)
{
    FreeformNode node;
    BlendTreeInput* input = CreateBlendTreeInput(node.alloc);
    // Room for 10 nodes, the root and its nine leaves.
    BlendTreeOutput* output = CreateBlendTreeOutput(10, node.alloc);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(10, node.alloc);
    const uint32_t type = kValueFloat;
    ValueArrayConstant* constant = CreateValueArrayConstant(&type, 1, node.alloc);
    // Must be the parameter the tree's root was built with, as the tree refers to its blend value
    // by this ID.
    constant->m_ValueArray[0].m_ID = test::kFloatParam;
    ValueArray* values = CreateValueArray(constant, node.alloc);
    input->m_BlendValueArrayConstant = constant;
    input->m_InputBlendValues = values;
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 0.9f ? -0.9f : x + 0.01f;
        values->m_FloatValues[0] = x;
        EvaluateBlendTree(*node.tree, *input, *output, *workspace, nullptr);
        benchmark::DoNotOptimize(output->m_Duration);
    }
    // The values go before the constant they were created from, and all of it before the node,
    // whose allocator provided the memory.
    DestroyValueArray(values, node.alloc);
    DestroyValueArrayConstant(constant, node.alloc);
    DestroyBlendTreeWorkspace(workspace, node.alloc);
    DestroyBlendTreeOutput(output, node.alloc);
    DestroyBlendTreeInput(input, node.alloc);
}
BENCHMARK(BM_EvaluateBlendTreeFreeform9);
}
