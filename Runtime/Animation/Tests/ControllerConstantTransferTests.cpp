/*
 * Writes animation controller records and a behaviour index through the serializer, reads them
 * back, and checks that their values, type tree and validity rules hold. The round-trip test
 * builds a controller in code, writes it in either byte order, loads it through a plain streamed
 * reader and a reader driven by a type tree, and compares the result with one fixed list of
 * expectations. Small structs that write old field names and version numbers take the type-tree
 * path to show how older data is upgraded on load. Controller data read through these helpers
 * lives in the allocator passed in, so that allocator must not be reset while the record is still
 * used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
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
/// One layer on a two-state machine whose first state holds a 1D tree of two
/// leaves and a 2D tree, with conditions, an any-state transition and an entry
/// selector; a second layer with a body and a transform mask.
struct TransferRig
{
    // Works from the bottom up, because each Create call takes pointers to records made earlier:
    // values, trees, conditions, transitions, states, selector, machine, layers, controller.
    // ExpectRigValues repeats many of these numbers as literals, so a change here usually needs
    // the same change there.
    TransferRig()
    {
        const uint32_t types[] = {kValueFloat, kValueBool, kValueInt};
        values = CreateValueArrayConstant(types, 3, alloc);
        // The ids become 100 for the float, 101 for the bool and 102 for the int. The conditions,
        // trees and states below refer to values by these ids, so the two must stay in step.
        for (uint32_t i = 0; i < 3; ++i)
            values->m_ValueArray[i].m_ID = 100 + i;
        defaults = CreateValueArray(values, alloc);
        defaults->m_FloatValues[0] = 0.25f;
        defaults->m_BoolValues[0] = true;

        // Child indices count within a tree's own node array, where node 0 is the root and nodes 1
        // and 2 are its leaves. Both trees use this pair; the thresholds go to the 1D root and the
        // positions to the 2D root.
        const uint32_t children[] = {1, 2};
        const float thresholds[] = {-1.0f, 2.0f};
        const Vector2f positions[] = {Vector2f(0, 1), Vector2f(1, 0)};
        BlendTreeNodeConstant* nodes1d[] = {CreateBlendTreeNodeConstant(100, 2, children, thresholds, alloc),
                                            CreateBlendTreeNodeConstant(3, 1.5f, true, 0.25f, alloc),
                                            CreateBlendTreeNodeConstant(4, 2.0f, false, 0.0f, alloc)};
        BlendTreeNodeConstant* nodes2d[] = {
            CreateBlendTreeNodeConstant(100, 102, kFreeformCartesian2D, 2, children, positions, alloc),
            CreateBlendTreeNodeConstant(5, 1.0f, false, 0.0f, alloc), CreateBlendTreeNodeConstant(6, 1.0f, false, 0.0f, alloc)};
        BlendTreeConstant* trees[] = {CreateBlendTreeConstant(nodes1d, 3, alloc), CreateBlendTreeConstant(nodes2d, 3, alloc)};

        // The first condition tests the bool 101 and the second compares the float 100 with 0.5.
        // The state's transition uses both, the any-state transition only the first and the
        // selector only the second, so in memory several owners point at the same condition.
        ConditionConstant* conditions[] = {CreateConditionConstant(kConditionModeIf, 101, 0, alloc),
                                           CreateConditionConstant(3, 100, 0.5f, alloc)};
        TransitionConstant* leave = CreateTransitionConstant(conditions, 2, 1, 0.2f, 0.1f, 0.75f, true, true, 3, false,
                                                             true, 11, 12, 13, alloc);
        // 30000 is not a state index. Destinations from 30000 up name selector states, so 30000 +
        // 0 is the machine's single selector and 30001 would name nothing.
        TransitionConstant* any = CreateTransitionConstant(conditions, 1, 30000, 0.3f, 0, 0.9f, false, false, 0, true,
                                                           false, 21, 22, 23, alloc);
        StateConstant* first = CreateStateConstant(&leave, 1, 1.5f, 100, true, false, true, 101, 0.5f, 100, trees, 2,
                                                   31, 32, 33, 34, true, alloc);
        StateConstant* second = CreateStateConstant(nullptr, 0, 1.0f, 0, false, true, false, 0, 0, 0, trees, 2, 41,
                                                    42, 43, 44, false, alloc);
        SelectorTransitionConstant* choice = CreateSelectorTransitionConstant(&conditions[1], 1, 1, alloc);
        SelectorStateConstant* selector = CreateSelectorStateConstant(&choice, 1, 55, true, alloc);
        StateConstant* states[] = {first, second};
        // State 1 is the default, and there are two motion sets, matching the two trees handed to
        // each state.
        StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 1, &any, 1, &selector, 1, 2, alloc);

        // Both layers use state machine 0. The second argument is the motion set, so layer 0 takes
        // set 0 and layer 1 takes set 1.
        LayerConstant* layers[] = {CreateLayerConstant(0, 0, alloc), CreateLayerConstant(0, 1, alloc)};
        layers[0]->m_Binding = 77;
        layers[0]->m_DefaultWeight = 1.0f;
        layers[1]->m_Binding = 78;
        layers[1]->m_LayerBlendingMode = 1;
        layers[1]->m_IKPass = false;
        layers[1]->m_SyncedLayerAffectsTiming = true;
        // The mask keeps its bits in 32-bit words: 33 = 32 + 1 is bit 1 of word 1 and 65 = 64 + 1
        // is bit 1 of word 2. Both words therefore read as 2 and word 0 stays 0.
        layers[1]->m_BodyMask.set(33);
        layers[1]->m_BodyMask.set(65);
        skeleton::SkeletonMask* mask = alloc.Construct<skeleton::SkeletonMask>();
        mask->m_Count = 2;
        mask->m_Data = alloc.AllocateArray<skeleton::SkeletonMaskElement>(2, 4);
        mask->m_Data[0].m_PathHash = 9;
        mask->m_Data[0].m_Weight = 1.0f;
        mask->m_Data[1].m_PathHash = 10;
        mask->m_Data[1].m_Weight = 0.5f;
        layers[1]->m_SkeletonMask = mask;
        controller = CreateControllerConstant(2, layers, 1, &machine, values, defaults, alloc);
    }
    // The rig's records were taken from alloc, so the three pointers below, and anything reached
    // through them, must not be used once the rig is gone.
    ~TransferRig() { alloc.Reset(); }

    memory::ChainedAllocator alloc{4096};
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;
    ControllerConstant* controller = nullptr;
};

// Runs T's own Transfer against a proxy that records the layout, so the tree follows whatever that
// method describes now. BeginTransfer and EndTransfer put the fields under a root node named
// "Base". A default record is enough: the tree it yields is later used to read controllers whose
// arrays are filled.
template<class T>
TypeTree TreeOf(const char* typeName)
{
    T record;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &record, (int)sizeof(record));
    proxy.BeginTransfer("Base", typeName, &record, kNoTransferFlags);
    record.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

// Streamed data holds no field names. Values are taken in the order T::Transfer visits them, so
// kSwap must match the byte order the bytes were written in.
template<bool kSwap, class T>
void ReadStreamed(dynamic_array<uint8_t>& bytes, T& record, memory::Allocator& alloc)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    // Must be set before the transfer starts, since arrays and pointed-to records are allocated
    // from it during the read.
    transfer.SetUserData(&alloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    record.Transfer(transfer);
    // A field that reads too few or too many bytes moves the end position, so this catches a
    // layout mismatch even where the values happen to look right.
    EXPECT_EQ(bytes.size(), transfer.GetCachedReader().End());
}

// Reads by the stored layout in tree instead of by position, which lets names and versions differ
// from what T writes today. The tree must describe exactly these bytes. Byte order is a run-time
// flag here, while ReadStreamed takes it as a template argument, and the end position is not
// compared.
template<class T>
void ReadSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, T& record, memory::Allocator& alloc, bool swap = false)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    transfer.SetUserData(&alloc);
    transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault)
        .InitRead(source, 0, bytes.size());
    transfer.Transfer(record, "Base");
    transfer.GetCachedReader().End();
}

// Flattens the record and all it points to into one block with the record itself at the start,
// which is why callers can cast the first byte to the record type.
template<class T>
dynamic_array<uint8_t, 16> Blob(T& record)
{
    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
    writer.Transfer(record, "Base");
    return blob;
}

bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    // The size test comes first so that memcmp does not run past the shorter array, and the empty
    // case returns early because data() may then be null.
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The ASSERT lines check counts and stop before the code indexes past a short array. They leave
// this helper only: the calling test carries on after a failure, which is why the function returns
// void.
void ExpectRigValues(const ControllerConstant& c)
{
    ASSERT_EQ(2u, c.m_LayerCount);
    const LayerConstant& masked = *c.m_LayerArray[1];
    EXPECT_EQ(78u, masked.m_Binding);
    EXPECT_EQ(1, masked.m_LayerBlendingMode);
    EXPECT_FALSE(masked.m_IKPass);
    EXPECT_TRUE(masked.m_SyncedLayerAffectsTiming);
    EXPECT_EQ(1u, masked.m_StateMachineMotionSetIndex);
    EXPECT_EQ(0u, masked.m_BodyMask.word[0]);
    EXPECT_EQ(2u, masked.m_BodyMask.word[1]);
    EXPECT_EQ(2u, masked.m_BodyMask.word[2]);
    ASSERT_EQ(2u, masked.m_SkeletonMask->m_Count);
    EXPECT_EQ(10u, masked.m_SkeletonMask->m_Data[1].m_PathHash);
    EXPECT_EQ(0.5f, masked.m_SkeletonMask->m_Data[1].m_Weight);
    EXPECT_EQ(1.0f, c.m_LayerArray[0]->m_DefaultWeight);

    ASSERT_EQ(1u, c.m_StateMachineCount);
    const StateMachineConstant& machine = *c.m_StateMachineArray[0];
    EXPECT_EQ(1u, machine.m_DefaultState);
    EXPECT_EQ(2u, machine.m_MotionSetCount);
    ASSERT_EQ(2u, machine.m_StateConstantCount);
    const StateConstant& first = *machine.m_StateConstantArray[0];
    EXPECT_EQ(1.5f, first.m_Speed);
    EXPECT_EQ(0.5f, first.m_CycleOffset);
    EXPECT_EQ(33u, first.m_FullPathID);
    EXPECT_TRUE(first.m_Loop && first.m_Mirror && first.m_IKOnFeet && !first.m_WriteDefaultValues);
    ASSERT_EQ(1u, first.m_TransitionConstantCount);
    const TransitionConstant& leave = *first.m_TransitionConstantArray[0];
    EXPECT_EQ(0.75f, leave.m_ExitTime);
    EXPECT_EQ(3, leave.m_InterruptionSource);
    EXPECT_FALSE(leave.m_OrderedInterruption);
    EXPECT_TRUE(leave.m_CanTransitionToSelf && leave.m_HasExitTime && leave.m_HasFixedDuration);
    ASSERT_EQ(2u, leave.m_ConditionConstantCount);
    EXPECT_EQ(3u, leave.m_ConditionConstantArray[1]->m_ConditionMode);
    EXPECT_EQ(0.5f, leave.m_ConditionConstantArray[1]->m_EventThreshold);
    ASSERT_EQ(2u, first.m_BlendTreeCount);
    const BlendTreeConstant& tree1d = *first.m_BlendTreeConstantArray[0];
    ASSERT_EQ(3u, tree1d.m_NodeCount);
    ASSERT_EQ(2u, tree1d.GetNode(0)->m_Blend1dData->m_ChildCount);
    EXPECT_EQ(2.0f, tree1d.GetNode(0)->m_Blend1dData->m_ChildThresholdArray[1]);
    EXPECT_EQ(3u, tree1d.GetNode(1)->m_ClipID);
    EXPECT_TRUE(tree1d.GetNode(1)->m_Mirror);
    const BlendTreeNodeConstant& node2d = *first.m_BlendTreeConstantArray[1]->GetNode(0);
    EXPECT_EQ((uint32_t)kFreeformCartesian2D, node2d.m_BlendType);
    EXPECT_EQ(102u, node2d.m_BlendEventYID);
    ASSERT_EQ(2u, node2d.m_Blend2dData->m_ChildCount);
    EXPECT_EQ(1.0f, node2d.m_Blend2dData->m_ChildPositionArray[1].x);
    ASSERT_EQ(1u, machine.m_AnyStateTransitionConstantCount);
    EXPECT_EQ(30000u, machine.m_AnyStateTransitionConstantArray[0]->m_DestinationState);
    ASSERT_EQ(1u, machine.m_SelectorStateConstantCount);
    const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[0];
    EXPECT_TRUE(selector.m_IsEntry);
    EXPECT_EQ(55u, selector.m_FullPathID);
    ASSERT_EQ(1u, selector.m_TransitionConstantCount);
    EXPECT_EQ(1u, selector.m_TransitionConstantArray[0]->m_Destination);
    EXPECT_EQ(1u, selector.m_TransitionConstantArray[0]->m_ConditionConstantCount);

    ASSERT_EQ(3u, c.m_Values->m_Count);
    EXPECT_EQ(102u, c.m_Values->m_ValueArray[2].m_ID);
    EXPECT_EQ(0.25f, c.m_DefaultValues->m_FloatValues[0]);
    EXPECT_TRUE(c.m_DefaultValues->m_BoolValues[0]);
}
} // namespace

// Covers four combinations, each byte order with each reader. Every record read is checked by
// value, by writing it again and comparing bytes, and through a relocated blob.
TEST(KinetraControllerConstantTransfer, ControllerRoundTripsThroughEveryReaderAndTheBlob)
{
    TransferRig rig;
    // Checks the rig before any transfer, so a failure here points at the code that builds it and
    // not at a reader.
    ExpectRigValues(*rig.controller);
    // One tree serves both byte orders, because it describes the layout and not the data; the swap
    // is passed to the reader separately.
    const TypeTree tree = TreeOf<ControllerConstant>("ControllerConstant");
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(*rig.controller) : WriteStreamed(*rig.controller);
        for (bool safe : {false, true})
        {
            memory::ChainedAllocator chained(4096);
            ControllerConstant read;
            if (safe)
                ReadSafe(tree, bytes, read, chained, swap);
            else if (swap)
                ReadStreamed<true>(bytes, read, chained);
            else
                ReadStreamed<false>(bytes, read, chained);
            SCOPED_TRACE(testing::Message() << "swap " << swap << " safe " << safe);
            ExpectRigValues(read);
            // The byte comparison also covers fields that ExpectRigValues does not look at, such
            // as the transition ids 11, 12 and 13: one lost in reading would be written back
            // differently.
            const dynamic_array<uint8_t> again = swap ? WriteStreamed<true>(read) : WriteStreamed(read);
            EXPECT_TRUE(SameBytes(bytes, again));
            // The blob image of what was read (shared records of the rig are separate copies now) moved elsewhere.
            const dynamic_array<uint8_t, 16> blob = Blob(read);
            // Room for one skipped element plus the blob rounded up. A blob of 100 bytes gives 6 +
            // 2 = 8 elements, or 128 bytes, and the copy fills bytes 16 to 115.
            std::vector<math::_float4> storage(blob.size() / 16 + 2);
            // Starting one element in gives the image a new address while keeping it on a 16-byte
            // step. Pointers inside the blob must be relative to survive this plain copy.
            std::memcpy(storage.data() + 1, blob.data(), blob.size());
            ExpectRigValues(*reinterpret_cast<const ControllerConstant*>(storage.data() + 1));
            chained.Reset();
        }
    }

    // The blob image moved elsewhere reads as the controller.
    const dynamic_array<uint8_t, 16> blob = Blob(*rig.controller);
    // This blob is made straight from the rig, so here the writer meets records that still have
    // several owners.
    std::vector<math::_float4> storage(blob.size() / 16 + 2);
    std::memcpy(storage.data() + 1, blob.data(), blob.size());
    ExpectRigValues(*reinterpret_cast<const ControllerConstant*>(storage.data() + 1));
}

// Pins the names and versions that stored data depends on. Changing one without an upgrade path
// would leave existing data unmatched, even if a fresh round trip still worked.
TEST(KinetraControllerConstantTransfer, TypeTreeNamesAndVersions)
{
    const TypeTree tree = TreeOf<ControllerConstant>("ControllerConstant");
    int stateVersion = 0, nodeVersion = 0;
    bool blendMode = false, bodyMask = false;
    TypeTreeIterator root = tree.Root();
    // Visits the tree depth first. The lambda calls itself through the std::function it captures
    // by reference, so walk must be a named std::function and not auto.
    std::function<void(const TypeTreeIterator&)> walk = [&](const TypeTreeIterator& it) {
        const std::string type = it.Type();
        if (type == "StateConstant")
            stateVersion = it.GetNode().m_Version;
        if (type == "BlendTreeNodeConstant")
            nodeVersion = it.GetNode().m_Version;
        // The cast is part of the stored field name, so the spelling has to match to the
        // character, and the type must be a plain int.
        if (std::string(it.Name()) == "(int&)m_LayerBlendingMode" && type == "int")
            blendMode = true;
        if (type == "HumanPoseMask")
            bodyMask = true;
        for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
            walk(child);
    };
    walk(root);
    // The upgrade tests count back from these numbers: a state below 3 has its leaf infos applied,
    // a state below 2 also loses its cycle offset, and a node below 2 has its thresholds moved.
    EXPECT_EQ(3, stateVersion);
    EXPECT_EQ(2, nodeVersion);
    EXPECT_TRUE(blendMode);
    EXPECT_TRUE(bodyMask);
}

TEST(KinetraControllerConstantTransfer, NewRecordsAndNullPointersReadAsDefaults)
{
    TransitionConstant transition;
    uint32_t exitBits;
    // Copies out the bits so the default is compared exactly. 0x3F666666 is the float nearest to
    // 0.9.
    std::memcpy(&exitBits, &transition.m_ExitTime, 4);
    EXPECT_EQ(0x3F666666u, exitBits);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    EXPECT_EQ(0, transition.m_InterruptionSource);
    LayerConstant layer;
    EXPECT_TRUE(layer.m_IKPass);
    EXPECT_FALSE(layer.m_SyncedLayerAffectsTiming);
    EXPECT_EQ(0, layer.m_LayerBlendingMode);
    // An OR of unsigned words is zero only when each of them is zero, so one check covers the
    // whole mask.
    EXPECT_EQ(0u, layer.m_BodyMask.word[0] | layer.m_BodyMask.word[1] | layer.m_BodyMask.word[2]);
    EXPECT_TRUE(layer.m_SkeletonMask.IsNull());
    EXPECT_EQ(0u, layer.m_StateMachineIndex | layer.m_StateMachineMotionSetIndex | layer.m_Binding);
    EXPECT_EQ(0.0f, layer.m_DefaultWeight);

    // A controller with null pointers writes default records and reads them back.
    ControllerConstant empty;
    dynamic_array<uint8_t> bytes = WriteStreamed(empty);
    memory::ChainedAllocator chained(4096);
    {
        ControllerConstant read;
        ReadStreamed<false>(bytes, read, chained);
        EXPECT_EQ(0u, read.m_LayerCount);
        EXPECT_TRUE(read.m_LayerArray.IsNull());
        EXPECT_TRUE(read.m_StateMachineArray.IsNull());
        // Single pointers and arrays differ here. A null m_Values is written as a default record
        // and comes back non-null with a count of 0, while an array with a count of 0 comes back
        // null.
        ASSERT_FALSE(read.m_Values.IsNull());
        EXPECT_EQ(0u, read.m_Values->m_Count);
        ASSERT_FALSE(read.m_DefaultValues.IsNull());
        EXPECT_TRUE(read.m_DefaultValues->m_FloatValues.IsNull());
    }
    // Runs after the inner block has ended, so no record is left holding pointers into the memory
    // being released.
    chained.Reset();
}

namespace
{
/// Stored forms of older versions, written by field name.
struct OldState
{
    int version = 2;
    StateConstant* state = nullptr;
    // Each pair is one leaf info: a list of clip ids and the offset to add to an id's position in
    // that list.
    std::vector<std::pair<std::vector<uint32_t>, uint32_t> > leafInfos;
    bool withLeafInfos = true;

    // ReadOld calls this twice, once to describe the layout and once to write the bytes. Both
    // passes must see the same version and withLeafInfos, or the tree would not match the data.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        StateConstant& s = *state;
        TransferOffsetPtrArray(transfer, "m_TransitionConstantArray", s.m_TransitionConstantCount,
                               s.m_TransitionConstantArray);
        TransferOffsetPtrArray(transfer, "m_BlendTreeConstantIndexArray", s.m_BlendTreeConstantIndexCount,
                               s.m_BlendTreeConstantIndexArray);
        TransferOffsetPtrArray(transfer, "m_BlendTreeConstantArray", s.m_BlendTreeCount, s.m_BlendTreeConstantArray);
        transfer.Transfer(s.m_NameID, "m_NameID");
        transfer.Transfer(s.m_PathID, "m_ID");
        transfer.Transfer(s.m_Speed, "m_Speed");
        transfer.Transfer(s.m_CycleOffset, "m_CycleOffset");
        if (withLeafInfos)
        {
            // The array is sized once and stays in place, and it must live until
            // TransferOffsetPtrArray below has finished, because ptr and each m_IDArray point into
            // local or member storage.
            std::vector<LeafInfoConstant> infos(leafInfos.size());
            for (size_t i = 0; i < infos.size(); ++i)
            {
                infos[i].m_Count = (uint32_t)leafInfos[i].first.size();
                infos[i].m_IDArray = leafInfos[i].first.data();
                infos[i].m_IndexOffset = leafInfos[i].second;
            }
            uint32_t count = (uint32_t)infos.size();
            OffsetPtr<LeafInfoConstant> ptr;
            // With no infos the pointer stays null and only an empty array is written.
            if (count != 0)
                ptr = infos.data();
            TransferOffsetPtrArray(transfer, "m_LeafInfoArray", count, ptr);
        }
    }
};

// Writes a blend tree node with its thresholds directly on the node. The version is adjustable so
// the same bytes can be presented as old or current data.
struct OldNode
{
    int version = 1;
    std::vector<float> thresholds;
    uint32_t clip = 7;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        uint32_t type = 0;
        transfer.Transfer(type, "m_BlendType");
        transfer.Transfer(clip, "m_ClipID");
        uint32_t count = (uint32_t)thresholds.size();
        OffsetPtr<float> ptr;
        if (count != 0)
            ptr = thresholds.data();
        TransferOffsetPtrArray(transfer, "m_ChildThresholdArray", count, ptr);
    }
};

// Writes a current controller with its layers under the name m_HumanLayerArray; the other fields
// keep their present names.
struct OldController
{
    ControllerConstant* c;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_HumanLayerArray", c->m_LayerCount, c->m_LayerArray);
        TransferOffsetPtrArray(transfer, "m_StateMachineArray", c->m_StateMachineCount, c->m_StateMachineArray);
        transfer.Transfer(c->m_Values, "m_Values");
        transfer.Transfer(c->m_DefaultValues, "m_DefaultValues");
    }
};

// Describes and writes the old form, then reads it as the current type. The root carries typeName,
// the current type's name, so the reader treats the bytes as an earlier layout of T. The byte
// array dies on return, so whatever the record still points to has to come from alloc.
template<class Old, class T>
void ReadOld(Old& old, const char* typeName, T& into, memory::Allocator& alloc)
{
    TypeTree tree;
    {
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &old, (int)sizeof(old));
        proxy.BeginTransfer("Base", typeName, &old, kNoTransferFlags);
        old.Transfer(proxy);
        proxy.EndTransfer();
    }
    dynamic_array<uint8_t> bytes = WriteStreamed(old);
    ReadSafe(tree, bytes, into, alloc);
}
} // namespace

TEST(KinetraControllerConstantTransfer, OlderStatesDropCycleOffsetAndRenumberLeafClips)
{
    // Done before the read in both tests whose stored form uses an old field name: m_ID here and
    // m_HumanLayerArray in the controller test.
    StateConstant::InitializeClass();
    // Holds the stored state as well as everything read in the loop. Resetting it between cases
    // would destroy the state that the next case writes.
    memory::ChainedAllocator alloc(4096);
    BlendTreeNodeConstant* nodes[] = {CreateBlendTreeNodeConstant(5, 1.0f, false, 0, alloc),
                                      CreateBlendTreeNodeConstant(9, 1.0f, false, 0, alloc),
                                      CreateBlendTreeNodeConstant(40, 1.0f, false, 0, alloc),
                                      CreateBlendTreeNodeConstant(77, 1.0f, false, 0, alloc)};
    BlendTreeConstant* tree = CreateBlendTreeConstant(nodes, 4, alloc);
    StateConstant* stored = CreateStateConstant(nullptr, 0, 2.0f, 0, true, true, false, 0, 0.5f, 0, &tree, 1, 1, 2, 3,
                                                4, false, alloc);

    struct Case
    {
        int version;
        bool withLeafInfos;
        float cycleOffset;
        // Expected clip id of each node after loading, in node order; the nodes start as 5, 9, 40
        // and 77. Renumbering shows in nodes 1 and 2, since 5 maps to 4 + 1 = 5 and 77 is not
        // listed.
        uint32_t clips[4];
    };
    const Case cases[] = {
        {3, true, 0.5f, {5, 9, 40, 77}},  // version 3 never reads leaf infos
        {2, true, 0.5f, {5, 1, 4, 77}},   // 9 -> 0 + 1, 40 -> 4 + 0, 5 -> 4 + 1 (last match), 77 unlisted
        {1, true, 0.0f, {5, 1, 4, 77}},   // and before version 2 the cycle offset is dropped
        {2, false, 0.5f, {5, 9, 40, 77}}, // no leaf infos stored: ids stay
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        OldState old;
        old.version = c.version;
        old.state = stored;
        old.withLeafInfos = c.withLeafInfos;
        old.leafInfos = {{{7, 9}, 0}, {{40, 5}, 4}};
        StateConstant read;
        ReadOld(old, "StateConstant", read, alloc);
        EXPECT_EQ(2.0f, read.m_Speed);
        EXPECT_EQ(c.cycleOffset, read.m_CycleOffset);
        EXPECT_EQ(2u, read.m_PathID) << "the old name m_ID";
        ASSERT_EQ(1u, read.m_BlendTreeCount);
        ASSERT_EQ(4u, read.m_BlendTreeConstantArray[0]->m_NodeCount);
        for (uint32_t n = 0; n < 4; ++n)
            EXPECT_EQ(c.clips[n], read.m_BlendTreeConstantArray[0]->GetNode(n)->m_ClipID) << n;
    }
    // Leaf infos of version 2 data first matched 5 at position 1 of the second info: 4 + 1.
    alloc.Reset();
}

// Stores the same fields under both versions, so the version number alone decides whether the
// thresholds -1, 0 and 2 end up in the node's 1D data.
TEST(KinetraControllerConstantTransfer, VersionOneNodesMoveThresholdsIntoTheirOneDimensionalData)
{
    memory::ChainedAllocator alloc(4096);
    for (int version : {1, 2})
    {
        OldNode old;
        old.version = version;
        old.thresholds = {-1.0f, 0.0f, 2.0f};
        BlendTreeNodeConstant read;
        ReadOld(old, "BlendTreeNodeConstant", read, alloc);
        EXPECT_EQ(7u, read.m_ClipID);
        if (version == 1)
        {
            ASSERT_FALSE(read.m_Blend1dData.IsNull());
            ASSERT_EQ(3u, read.m_Blend1dData->m_ChildCount);
            EXPECT_EQ(-1.0f, read.m_Blend1dData->m_ChildThresholdArray[0]);
            EXPECT_EQ(2.0f, read.m_Blend1dData->m_ChildThresholdArray[2]);
        }
        else
        {
            EXPECT_TRUE(read.m_Blend1dData.IsNull()) << "a version 2 node has no node-level thresholds";
        }
    }
    alloc.Reset();
}

// Loads the whole rig through the old layer name. The read uses its own allocator, so the checks
// run on a copy separate from the rig.
TEST(KinetraControllerConstantTransfer, HumanLayerArrayReadsAsLayerArray)
{
    ControllerConstant::InitializeClass();
    TransferRig rig;
    OldController old{rig.controller};
    memory::ChainedAllocator alloc(4096);
    {
        ControllerConstant read;
        ReadOld(old, "ControllerConstant", read, alloc);
        ExpectRigValues(read);
    }
    alloc.Reset();
}

TEST(KinetraControllerConstantTransfer, ValueArrayPadsAfterItsBoolsAndReadsZeroCountsAsNull)
{
    memory::ChainedAllocator alloc(4096);
    {
        ValueArray values;
        // The record only points at these local arrays, so they must stay in scope until the write
        // is done.
        bool bools[3] = {true, false, true};
        int32_t ints[1] = {-7};
        values.m_BoolCount = 3;
        values.m_BoolValues = bools;
        values.m_IntCount = 1;
        values.m_IntValues = ints;
        dynamic_array<uint8_t> bytes = WriteStreamed(values);
        // bool count, 3 bools, 1 byte of padding, int count, the int, four zero counts.
        ASSERT_EQ(4u + 3u + 1u + 4u + 4u + 16u, bytes.size());
        // Bytes 0 to 3 hold the bool count and 4 to 6 the bools, so byte 7 is the padding that
        // puts the next count at offset 8, a multiple of 4.
        EXPECT_EQ(0, bytes[7]);
        uint32_t intCount;
        std::memcpy(&intCount, bytes.data() + 8, 4);
        EXPECT_EQ(1u, intCount);

        // Zero counts read as null arrays, even over arrays the record had.
        ValueArray empty;
        // Six counts of 4 bytes make 24; with no bools there is nothing to pad.
        dynamic_array<uint8_t> zeros = WriteStreamed(empty);
        EXPECT_EQ(24u, zeros.size());
        ValueArray read;
        ReadStreamed<false>(bytes, read, alloc);
        EXPECT_EQ(3u, read.m_BoolCount);
        EXPECT_TRUE(read.m_BoolValues[2]);
        EXPECT_EQ(-7, read.m_IntValues[0]);
        // Reads into the record that already holds three bools and an int, so a reader that
        // skipped empty arrays would leave the old pointers behind.
        ReadStreamed<false>(zeros, read, alloc);
        EXPECT_EQ(0u, read.m_BoolCount);
        EXPECT_TRUE(read.m_BoolValues.IsNull() && read.m_IntValues.IsNull() && read.m_FloatValues.IsNull() &&
                    read.m_PositionValues.IsNull() && read.m_QuaternionValues.IsNull() && read.m_ScaleValues.IsNull());
    }
    alloc.Reset();
}

// Checks the ordering of keys, then lookups over a hand-built index, then the index's stored form.
TEST(StateMachineBehaviourIndex, KeysOrderByStateThenLayerAndLookupsFindExactKeys)
{
    EXPECT_TRUE(StateKey(5, -1) < StateKey(5, 0));
    EXPECT_FALSE(StateKey(5, 0) < StateKey(5, -1));
    EXPECT_TRUE(StateKey(4, 7) < StateKey(5, -1));
    EXPECT_TRUE(StateKey(5, 9) < StateKey(0x80000000u, 0)) << "state ids compare unsigned";
    EXPECT_EQ(0u, StateKey().m_StateID);
    EXPECT_EQ(-1, StateKey().m_LayerIndex);

    StateMachineBehaviourVectorDescription description;
    // A range is a start and a count into the index list below. The pairs are added in ascending
    // key order, with 0x90000000 last because state ids compare unsigned.
    description.m_StateMachineBehaviourRanges.push_unsorted({StateKey(4, 0), StateRange(0, 2)});
    description.m_StateMachineBehaviourRanges.push_unsorted({StateKey(5, 0), StateRange(2, 3)});
    description.m_StateMachineBehaviourRanges.push_unsorted({StateKey(0x90000000u, 1), StateRange(4, 2)});
    // The three ranges cut this list into {1, 0}, {2, 9, 0} and {0, 1}.
    for (uint32_t index : {1u, 0u, 2u, 9u, 0u, 1u})
        description.m_StateMachineBehaviourIndices.push_back(index);

    std::vector<uint32_t> found;
    auto collect = [&](uint32_t stateID, int32_t layer) {
        found.clear();
        // The 3 is the number of behaviours, so valid indices are 0 to 2. For state 5 the stored
        // 2, 9, 0 therefore yields 2, 0.
        description.ForEachBehaviour(stateID, layer, 3, [&](uint32_t index) { found.push_back(index); });
        return found;
    };
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), collect(4, 0));
    EXPECT_EQ((std::vector<uint32_t>{2, 0}), collect(5, 0)) << "an index past the behaviour list is skipped";
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), collect(0x90000000u, 1));
    EXPECT_TRUE(collect(5, 1).empty()) << "the state matches, the layer does not";
    EXPECT_TRUE(collect(6, 0).empty());

    // Stored form: pair count, four words per pair, index count, indices; read back in stored order.
    dynamic_array<uint8_t> bytes = WriteStreamed(description);
    // 4 + 48 + 4 + 24 = 80 bytes.
    EXPECT_EQ(4u + 3u * 16u + 4u + 6u * 4u, bytes.size());
    const TypeTree tree = TreeOf<StateMachineBehaviourVectorDescription>("StateMachineBehaviourVectorDescription");
    for (bool safe : {false, true})
    {
        StateMachineBehaviourVectorDescription read;
        memory::ChainedAllocator unused(4096);
        if (safe)
            ReadSafe(tree, bytes, read, unused);
        else
            ReadStreamed<false>(bytes, read, unused);
        ASSERT_EQ(3u, read.m_StateMachineBehaviourRanges.size());
        EXPECT_EQ(3u, read.GetRange(5, 0).m_Count);
        EXPECT_EQ(4u, read.GetRange(0x90000000u, 1).m_StartIndex);
        EXPECT_EQ(6u, read.m_StateMachineBehaviourIndices.size());
        // The out-of-range 9 is kept when stored and loaded; it is left out only when
        // ForEachBehaviour walks the range.
        EXPECT_EQ(9u, read.m_StateMachineBehaviourIndices[3]);
    }
}

// Starts from a valid controller and breaks one index or pointer per case, so each rejection can
// be traced to a single rule.
TEST(KinetraControllerConstantTransfer, LoadedIndicesMustNameRecords)
{
    struct Case
    {
        const char* what;
        void (*damage)(ControllerConstant&);
    };
    // The bad indices sit just past a limit: state 2 of two, motion set 2 of two, child 3 of three
    // nodes, clip 7 of seven. 29999 falls between the groups, above the two states and just below
    // 30000, where selectors begin.
    const Case cases[] = {
        {"layer state machine", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 1; }},
        {"layer motion set", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineMotionSetIndex = 2; }},
        {"default state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 2; }},
        {"destination state",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 2; }},
        {"destination selector",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_AnyStateTransitionConstantArray[0]->m_DestinationState = 30001; }},
        {"selector destination",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination = 29999; }},
        {"tree index",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantIndexArray[1] = 2; }},
        {"child index",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 3; }},
        {"clip",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[1]->m_ClipID = 7; }},
        {"missing 1D data",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend1dData = nullptr; }},
        {"null state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1] = nullptr; }},
    };
    {
        TransferRig rig;
        // The second argument is the clip count. The leaves use clips 3 to 6, so 7 is the smallest
        // count that accepts the rig.
        EXPECT_TRUE(IsControllerConstantValid(rig.controller, 7));
        EXPECT_FALSE(IsControllerConstantValid(nullptr, 7));
        rig.controller->m_StateMachineArray[0]->m_AnyStateTransitionConstantArray[0]->m_DestinationState = 0xFFFFFFFFu;
        EXPECT_TRUE(IsControllerConstantValid(rig.controller, 7)) << "no destination";
        ControllerConstant empty;
        // A controller with no layers or machines passes even with zero clips, whereas a null
        // controller is refused.
        EXPECT_TRUE(IsControllerConstantValid(&empty, 0));
    }
    for (const Case& c : cases)
    {
        // A fresh rig for each case keeps one case's damage out of the next. Both states share
        // their trees, so damage inside a tree is reached from either state.
        TransferRig rig;
        c.damage(*rig.controller);
        EXPECT_FALSE(IsControllerConstantValid(rig.controller, 7)) << c.what;
    }
}
