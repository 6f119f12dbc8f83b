/*
 * Checks what is created from a controller constant, namely workspace, input and memory, and that
 * the memory survives being stored and read back. A shared rig builds one constant with its parts.
 * The round-trip test changes the memory made from it, sends it through the blob, both streamed
 * byte orders and the type-tree reader, and compares the results field by field with one helper.
 * What comes from the rig's allocator has to be returned before the rig goes, while the streamed
 * copies take their arrays from a chained allocator that is reset as a whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

namespace
{
/// Two state machines (two and three states, one and two motion sets), three layers, and the parameters two floats,
/// a bool and a trigger.
struct ControllerRig
{
    ControllerRig()
    {
        // Floats and bools are numbered separately, and a trigger is kept among the bools. Value 2
        // is therefore m_FloatValues[1], and the trigger, value 3, is m_BoolValues[1].
        const uint32_t types[] = {kValueFloat, kValueBool, kValueFloat, kValueTrigger};
        values = CreateValueArrayConstant(types, 4, alloc);
        for (uint32_t i = 0; i < 4; ++i)
            values->m_ValueArray[i].m_ID = 10 + i;
        defaults = CreateValueArray(values, alloc);
        defaults->m_FloatValues[0] = 0.5f;
        defaults->m_FloatValues[1] = -2.0f;
        defaults->m_BoolValues[0] = true;

        const uint32_t children[] = {1, 2, 3};
        const float thresholds[] = {0, 1, 2};
        // The children are positions in this array, so the root has to be entry 0 and its three
        // leaves entries 1 to 3. The root is given 10, the ID of the first float above.
        BlendTreeNodeConstant* nodes[] = {CreateBlendTreeNodeConstant(10, 3, children, thresholds, alloc),
                                          CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, alloc),
                                          CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, alloc),
                                          CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, alloc)};
        trees.push_back(CreateBlendTreeConstant(nodes, 4, alloc));
        trees.push_back(CreateBlendTreeConstant(0u, alloc));
        for (int s = 0; s < 5; ++s)
        {
            // States 0 and 1 have one motion set, so their null second entry is not counted;
            // states 2 to 4 have two. State 3, for example, gets trees[1] for the first set and
            // trees[0] for the second. The states share the trees, which is why the rig destroys
            // the trees itself, once each.
            BlendTreeConstant* perMotionSet[] = {trees[s % 2], s >= 2 ? trees[0] : nullptr};
            states.push_back(CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, perMotionSet, s < 2 ? 1 : 2,
                                                 (uint32_t)s, (uint32_t)s, (uint32_t)s, 0, false, alloc));
        }
        // The machines take pointers into the vector, so they are created after the loop has
        // filled it, as push_back may move the storage. State indices count within a machine:
        // index 2 of the second machine is states[4].
        machines.push_back(CreateStateMachineConstant(&states[0], 2, 1, nullptr, 0, nullptr, 0, 1, alloc));
        machines.push_back(CreateStateMachineConstant(&states[2], 3, 2, nullptr, 0, nullptr, 0, 2, alloc));
        // Layer 0 runs on machine 0, while layers 1 and 2 share machine 1 and differ in their
        // motion set.
        layers.push_back(CreateLayerConstant(0, 0, alloc));
        layers.push_back(CreateLayerConstant(1, 0, alloc));
        layers.push_back(CreateLayerConstant(1, 1, alloc));
        layers[0]->m_DefaultWeight = 1.0f;
        layers[2]->m_DefaultWeight = 0.25f;
        controller = CreateControllerConstant(3, layers.data(), 2, machines.data(), values, defaults, alloc);
    }
    ~ControllerRig()
    {
        // Destruction goes from the outside in, so that nothing destroyed later is still referred
        // to by something alive.
        DestroyControllerConstant(controller, alloc);
        for (LayerConstant* layer : layers)
            DestroyLayerConstant(layer, alloc);
        for (StateMachineConstant* machine : machines)
            DestroyStateMachineConstant(machine, alloc);
        for (StateConstant* state : states)
            DestroyStateConstant(state, alloc);
        for (BlendTreeConstant* tree : trees)
            DestroyBlendTreeConstant(tree, alloc);
        DestroyValueArray(defaults, alloc);
        DestroyValueArrayConstant(values, alloc);
    }

    test::CountingAllocator alloc;
    ValueArrayConstant* values;
    ValueArray* defaults;
    std::vector<BlendTreeConstant*> trees;
    std::vector<StateConstant*> states;
    std::vector<StateMachineConstant*> machines;
    std::vector<LayerConstant*> layers;
    ControllerConstant* controller;
};

void ExpectSameMemory(const ControllerMemory& a, const ControllerMemory& b)
{
    // The counts are asserted because the loops index both sides by the first one's count. A
    // failed assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.m_LayerCount, b.m_LayerCount);
    // Floats are compared exactly here and below, since storing a value and reading it back must
    // not change it.
    for (uint32_t i = 0; i < a.m_LayerCount; ++i)
        EXPECT_EQ(a.m_LayerWeights[i], b.m_LayerWeights[i]);
    EXPECT_EQ(a.m_FirstEval, b.m_FirstEval);
    EXPECT_EQ(a.m_InPlayback, b.m_InPlayback);
    const ValueArray& va = *a.m_Values;
    const ValueArray& vb = *b.m_Values;
    ASSERT_EQ(va.m_FloatCount, vb.m_FloatCount);
    ASSERT_EQ(va.m_BoolCount, vb.m_BoolCount);
    for (uint32_t i = 0; i < va.m_FloatCount; ++i)
        EXPECT_EQ(va.m_FloatValues[i], vb.m_FloatValues[i]);
    for (uint32_t i = 0; i < va.m_BoolCount; ++i)
        EXPECT_EQ(va.m_BoolValues[i], vb.m_BoolValues[i]);
    ASSERT_EQ(a.m_StateMachineCount, b.m_StateMachineCount);
    for (uint32_t s = 0; s < a.m_StateMachineCount; ++s)
    {
        const StateMachineMemory& ma = *a.m_StateMachineMemory[s];
        const StateMachineMemory& mb = *b.m_StateMachineMemory[s];
        EXPECT_EQ(ma.m_CurrentStateIndex, mb.m_CurrentStateIndex);
        EXPECT_EQ(ma.m_NextStateIndex, mb.m_NextStateIndex);
        EXPECT_EQ(ma.m_TransitionIndex, mb.m_TransitionIndex);
        EXPECT_EQ(ma.m_TransitionSourceStateIndex, mb.m_TransitionSourceStateIndex);
        EXPECT_EQ(ma.m_TransitionType, mb.m_TransitionType);
        EXPECT_EQ(ma.m_CurrentStatePreviousTime, mb.m_CurrentStatePreviousTime);
        EXPECT_EQ(ma.m_NextStateDuration, mb.m_NextStateDuration);
        EXPECT_EQ(ma.m_TransitionTime, mb.m_TransitionTime);
        EXPECT_EQ(ma.m_InTransition, mb.m_InTransition);
        EXPECT_EQ(ma.m_FixedTransition, mb.m_FixedTransition);
        // Only the copy is checked: the flag is not part of the stored data, so it must be false
        // after reading even if the source had it set.
        EXPECT_FALSE(mb.m_NeedsEndTransition);
        ASSERT_EQ(ma.m_MotionSetCount, mb.m_MotionSetCount);
        for (uint32_t k = 0; k < ma.m_MotionSetCount; ++k)
            EXPECT_EQ(ma.m_MotionSetAutoWeightArray[k], mb.m_MotionSetAutoWeightArray[k]);
    }
}

TypeTree MemoryTree()
{
    // An empty memory is enough, because the tree describes the fields and their types and not
    // their values.
    ControllerMemory memory;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &memory, (int)sizeof(memory));
    // Begin and end have to be paired around the transfer, so that the fields become children of
    // the root node.
    proxy.BeginTransfer("Base", "ControllerMemory", &memory, kNoTransferFlags);
    memory.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}
} // namespace

TEST(KinetraController, WorkspaceHoldsFlagsScratchAndOnePairPerStateMachine)
{
    ControllerRig rig;
    ControllerWorkspace* workspace = CreateControllerWorkspace(rig.controller, rig.alloc);
    // One bool and one trigger give two flags: the count follows the bool array and not the number
    // of triggers.
    EXPECT_EQ(2u, workspace->m_TriggerResetFlagCount);
    EXPECT_FALSE(workspace->m_TriggerResetFlags[0] || workspace->m_TriggerResetFlags[1]);
    // The machines have one and two motion sets, and the workspace holds the larger number, 2, not
    // the sum of 3.
    EXPECT_EQ(2u, workspace->m_MotionSetCount);
    ASSERT_EQ(2u, workspace->m_StateMachineCount);
    // Blend outputs have as many slots as the largest tree has nodes.
    EXPECT_EQ(4u, workspace->m_StateMachineWorkspace[1]->m_StateWorkspace->m_BlendTreeOutputArray[1]->m_MaxBlendCount);
    EXPECT_EQ(4u, workspace->m_StateMachineWorkspace[0]->m_StateWorkspace->m_BlendTreeWorkspaceArray[0]->m_Count);
    EXPECT_EQ(128u, workspace->m_StateMachineOutput[0]->m_CurrentMessage);
    DestroyControllerWorkspace(workspace, rig.alloc);

    ControllerInput* input = CreateControllerInput(rig.controller, rig.alloc);
    EXPECT_EQ(1.0f, input->m_Speed);
    // Requests to go to a state are kept per layer and not per state machine, so three layers over
    // two machines make index 2 the last valid one.
    ASSERT_EQ(3u, input->m_LayerCount);
    EXPECT_EQ(0u, input->m_GotoStateInfos[2].m_StateID);
    EXPECT_EQ(0.0f, input->m_GotoStateInfos[2].m_TimeInSeconds);
    DestroyControllerInput(input, rig.alloc);

    // No state machine: empty arrays and no scratch.
    ControllerConstant* bare = CreateControllerConstant(0, nullptr, 0, nullptr, nullptr, nullptr, rig.alloc);
    // The bare constant has no value array either, so creating the workspace must cope with null
    // values and leave the trigger flags null.
    ControllerWorkspace* empty = CreateControllerWorkspace(bare, rig.alloc);
    EXPECT_EQ(0u, empty->m_StateMachineCount);
    EXPECT_EQ(nullptr, empty->m_StateMachineWorkspace);
    EXPECT_EQ(nullptr, empty->m_MotionSetWeights);
    EXPECT_EQ(nullptr, empty->m_TriggerResetFlags);
    DestroyControllerWorkspace(empty, rig.alloc);
    DestroyControllerConstant(bare, rig.alloc);

    LayerConstant layer;
    EXPECT_TRUE(layer.m_IKPass);
    EXPECT_EQ(0.0f, layer.m_DefaultWeight);
    EXPECT_EQ(0u, layer.m_Binding);
}

TEST(KinetraController, NewMemoryHoldsDefaultsAndIsValid)
{
    ControllerRig rig;
    ControllerMemory* memory = CreateControllerMemory(rig.controller, rig.alloc);
    EXPECT_EQ(0, memory->m_FirstEval);
    EXPECT_FALSE(memory->m_InPlayback);
    ASSERT_EQ(3u, memory->m_LayerCount);
    // The weights are the layers' defaults. The rig sets them for layers 0 and 2, and layer 1
    // keeps the 0 of a new layer.
    EXPECT_EQ(1.0f, memory->m_LayerWeights[0]);
    EXPECT_EQ(0.0f, memory->m_LayerWeights[1]);
    EXPECT_EQ(0.25f, memory->m_LayerWeights[2]);
    EXPECT_EQ(0.5f, memory->m_Values->m_FloatValues[0]);
    EXPECT_EQ(-2.0f, memory->m_Values->m_FloatValues[1]);
    EXPECT_TRUE(memory->m_Values->m_BoolValues[0]);
    ASSERT_EQ(2u, memory->m_StateMachineCount);
    EXPECT_EQ(1u, memory->m_StateMachineMemory[0]->m_CurrentStateIndex);
    EXPECT_EQ(2u, memory->m_StateMachineMemory[1]->m_MotionSetCount);
    EXPECT_TRUE(IsControllerMemoryValid(rig.controller, memory));
    // The second machine has three states, 0 to 2, so 3 is the first index out of range. The check
    // compares the memory with the constant's real counts, and destroying the memory afterwards
    // does not need a valid index.
    memory->m_StateMachineMemory[1]->m_CurrentStateIndex = 3;
    EXPECT_FALSE(IsControllerMemoryValid(rig.controller, memory));
    DestroyControllerMemory(memory, rig.alloc);
    DestroyControllerMemory(nullptr, rig.alloc);
}

TEST(KinetraController, MemoryRoundTripsThroughTheBlobAndEveryReader)
{
    ControllerRig rig;
    ControllerMemory* memory = CreateControllerMemory(rig.controller, rig.alloc);
    // The changed fields differ from what new memory holds, so a reader that skipped one of them
    // and left its default would be noticed.
    memory->m_FirstEval = 2;
    memory->m_LayerWeights[1] = 0.75f;
    memory->m_Values->m_FloatValues[1] = 3.5f;
    memory->m_Values->m_BoolValues[1] = true;
    StateMachineMemory& second = *memory->m_StateMachineMemory[1];
    second.m_CurrentStateIndex = 1;
    second.m_NextStateIndex = 2;
    // A negative index checks that the sign survives the round trip, in the swapped byte order
    // too.
    second.m_TransitionIndex = -1;
    second.m_TransitionSourceStateIndex = 1;
    second.m_TransitionType = 5;
    second.m_CurrentStatePreviousTime = 1.25f;
    second.m_NextStateDuration = 0.8f;
    second.m_TransitionTime = 0.3f;
    second.m_InTransition = true;
    second.m_FixedTransition = true;
    second.m_NeedsEndTransition = true; // never stored
    second.m_MotionSetAutoWeightArray[1] = 0.6f;

    // Blob image, moved to another 16-aligned address.
    {
        dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
        BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
        writer.Transfer(*memory, "Base");
        // One element is skipped at the front and one makes up for the rounding down. A blob of
        // 100 bytes gives 100 / 16 + 2 = 8 elements or 128 bytes, of which 112 remain after the
        // first.
        std::vector<math::_float4> storage(blob.size() / 16 + 2);
        std::memcpy(storage.data() + 1, blob.data(), blob.size());
        // The bytes are used as they lie, with no reader in between, so the pointers inside must
        // still work after a plain copy to another address.
        const ControllerMemory* moved = reinterpret_cast<const ControllerMemory*>(storage.data() + 1);
        // Counts come before their pointers.
        uint32_t count;
        std::memcpy(&count, blob.data(), 4);
        EXPECT_EQ(2u, count);
        second.m_NeedsEndTransition = false;
        ExpectSameMemory(*memory, *moved);
        second.m_NeedsEndTransition = true;
    }

    // Both streamed byte orders.
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(*memory) : WriteStreamed(*memory);
        // The arrays of the memory that is read come from this allocator, which the transfer gets
        // as user data. They are therefore released together by Reset and not by
        // DestroyControllerMemory.
        memory::ChainedAllocator chained(4096);
        {
            ControllerMemory read;
            MemoryCacheReader source(bytes);
            if (swap)
            {
                StreamedBinaryRead<true> transfer;
                transfer.SetUserData(static_cast<memory::Allocator*>(&chained));
                transfer.GetCachedReader().InitRead(source, 0, bytes.size());
                read.Transfer(transfer);
                // The end position must equal the size: a smaller one would mean unread bytes, a
                // larger one a read past the data.
                EXPECT_EQ(bytes.size(), transfer.GetCachedReader().End());
            }
            else
            {
                StreamedBinaryRead<false> transfer;
                transfer.SetUserData(static_cast<memory::Allocator*>(&chained));
                transfer.GetCachedReader().InitRead(source, 0, bytes.size());
                read.Transfer(transfer);
                EXPECT_EQ(bytes.size(), transfer.GetCachedReader().End());
            }
            ExpectSameMemory(*memory, read);
            // Equal fields are not the whole test: the indices 1 and 2 must also fit the three
            // states of the second machine in the constant.
            EXPECT_TRUE(IsControllerMemoryValid(rig.controller, &read));
        }
        // The inner scope has ended the memory by now, so nothing refers to the arrays when they
        // are released.
        chained.Reset();
    }

    // The type-tree reader.
    {
        // This reader finds the fields by the tree, so the tree must describe the same layout that
        // WriteStreamed produces.
        const TypeTree tree = MemoryTree();
        dynamic_array<uint8_t> bytes = WriteStreamed(*memory);
        memory::ChainedAllocator chained(4096);
        {
            ControllerMemory read;
            MemoryCacheReader source(bytes);
            SafeBinaryRead transfer;
            transfer.SetUserData(static_cast<memory::Allocator*>(&chained));
            // Init returns the cached reader, which is then pointed at the bytes. The tree has to
            // stay alive until the transfer is done, since the reader works from its root.
            transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault)
                .InitRead(source, 0, bytes.size());
            transfer.Transfer(read, "Base");
            transfer.GetCachedReader().End();
            ExpectSameMemory(*memory, read);
        }
        chained.Reset();
    }
    // The source memory came from the rig's allocator and has to go back before the rig is
    // destroyed at the end of the test.
    DestroyControllerMemory(memory, rig.alloc);
}
