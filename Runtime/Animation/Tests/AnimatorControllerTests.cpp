/*
 * Exercises an animator controller asset through its life: building, storing, reading, waking,
 * notifying users and cleaning up. Fill gives a controller a one-state constant, a size, a name
 * table and a clip; Write turns it into bytes, and ReadStreamed or ReadSafe load those into a
 * second controller for comparison. A constant has to be present before AwakeFromLoad builds the
 * animation set bindings and links the clips, so several tests check both the constant and the
 * bindings. Other tests feed in damaged, older or oversized data, or make block allocation fail,
 * and check what the controller keeps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace kinetra;

namespace
{
/// Controllers and clips of a test, and a receiver object (class 33) whose
/// handler counts the kDidModifyAnimatorController messages it hears.
class AnimatorControllerTest : public GameObjectTest
{
protected:
    static constexpr int kReceiverClass = 33;

    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Heard = 0;
        RebuildMessageTables([]() {
            // Hear is registered for kDidModifyAnimatorController alone, so s_Heard counts that
            // message and not the motion messages a clip sends to the controller.
            Orvel::GameObject::RegisterMessageHandler(kReceiverClass, kDidModifyAnimatorController, &Hear, 0);
            AnimatorController::InitializeClass();
        });
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }

    static void Hear(void*, int, MessageData&) { ++s_Heard; }

    AnimatorController& NewController()
    {
        return *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    }
    AnimationClip& NewClip(const char* name)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetName(name);
        return *clip;
    }

    /// The runtime data of controller as the streamed writer stores them.
    static dynamic_array<uint8_t> Write(AnimatorController& controller)
    {
        return FuzzEntrySupport::WriteStreamed(controller);
    }
    static void ReadStreamed(AnimatorController& controller, dynamic_array<uint8_t>& bytes)
    {
        // The flag picks the streamed reader, which follows the field order in the code, so an
        // empty tree is enough here. ReadSafe passes false and needs the tree that describes the
        // bytes.
        FuzzEntrySupport::ReadObject(controller, true, TypeTree(), bytes);
    }
    static void ReadSafe(AnimatorController& controller, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
    {
        FuzzEntrySupport::ReadObject(controller, false, tree, bytes);
    }

    static inline int s_Heard = 0;
};

/// The state of the only layer's only state machine's first state.
const statemachine::StateConstant& FirstState(const animation::ControllerConstant& controller)
{
    return *controller.m_StateMachineArray[0]->m_StateConstantArray[0];
}

bool SameControllerBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    // Sizes are compared first so that memcmp stays within both buffers, and empty buffers skip it
    // because their data pointers might be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

/// A stored layout of the asset without "m_Controller".
struct OldLayout
{
    // The fields keep the current order, but the constant between m_ControllerSize and m_TOS is
    // left out, and so are the clip and behaviour fields that come last.
    OrvelStr m_Name;
    uint32_t m_ControllerSize = 0;
    std::map<unsigned int, OrvelStr> m_TOS;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        transfer.Transfer(m_TOS, "m_TOS");
    }
};

/// A controller asset holding the one-state controller of clip, a name table and the clip.
void Fill(AnimatorController& controller, AnimationClip& clip)
{
    // The constant is built in the controller's own allocator, so it lives as long as that
    // allocator's blocks and needs no separate delete.
    controller.SetAsset(RuntimeAnimatorController::BuildCustomController(clip, nullptr, controller.GetAllocator()));
    controller.SetControllerSize(300);
    // The key is the CRC of the clip's name, the same value the built state gets as m_NameID, so
    // StringFromID can turn a state's id back into a name such as "Walk".
    controller.GetTOS()[processCRC32(clip.GetName())] = clip.GetName();
    controller.GetTOS()[5] = "Base Layer";
    controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(&clip));
}
}

TEST_F(AnimatorControllerTest, ClassesAreRegisteredWithTheirBasesAndTheBaseIsAbstract)
{
    EXPECT_EQ(nullptr, Object::Produce(ClassTraits_RuntimeAnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    AnimatorController& controller = NewController();
    EXPECT_EQ(91, controller.GetClassID());
    EXPECT_TRUE(Object::IsDerivedFromClassID(91, 93));
    EXPECT_TRUE(Object::IsDerivedFromClassID(221, 93));
    EXPECT_STREQ("AnimatorController", Object::ClassIDToString(91));
    EXPECT_STREQ("RuntimeAnimatorController", Object::ClassIDToString(93));
}

TEST_F(AnimatorControllerTest, AControllerNeverReadHoldsNoConstantAndAwakeDoesNothing)
{
    AnimatorController& controller = NewController();
    // Without a constant there is nothing to bind, so awake leaves both pointers null. In the
    // old-layout test an empty but present constant does get bindings.
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nullptr, controller.GetAsset());
    EXPECT_EQ(nullptr, controller.GetAnimationSetBindings());
    EXPECT_EQ(0u, controller.GetControllerSize());
}

TEST_F(AnimatorControllerTest, RuntimeDataRoundTripThroughTheStreamedAndSafeReaders)
{
    AnimationClip& clip = NewClip("Walk");
    AnimatorController& source = NewController();
    Fill(source, clip);
    dynamic_array<uint8_t> bytes = Write(source);
    TypeTree tree;
    GenerateTypeTree(source, &tree);

    for (bool safe : {false, true})
    {
        SCOPED_TRACE(safe ? "safe" : "streamed");
        AnimatorController& read = NewController();
        if (safe)
            ReadSafe(read, tree, bytes);
        else
            ReadStreamed(read, bytes);
        ASSERT_NE(nullptr, read.GetAsset());
        EXPECT_EQ(1u, read.GetAsset()->m_LayerCount);
        EXPECT_EQ(processCRC32("Walk"), FirstState(*read.GetAsset()).m_NameID);
        EXPECT_EQ(300u, read.GetControllerSize());
        EXPECT_EQ("Walk", std::string(read.StringFromID(processCRC32("Walk")).c_str()));
        EXPECT_EQ("Base Layer", std::string(read.StringFromID(5).c_str()));
        ASSERT_EQ(1u, read.GetAnimationClips().size());
        EXPECT_EQ(clip.GetInstanceID(), read.GetAnimationClips()[0].GetInstanceID());
        // The size is written as it was read, not recomputed.
        EXPECT_TRUE(SameControllerBytes(bytes, Write(read)));
    }
}

TEST_F(AnimatorControllerTest, TypeTreeHoldsTheRuntimeDataAtVersionFiveInOrder)
{
    AnimatorController& controller = NewController();
    TypeTree tree;
    GenerateTypeTree(controller, &tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("AnimatorController", root.Type());
    EXPECT_EQ(5, root.GetNode().m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_Name",          "m_ControllerSize",
                                               "m_Controller",    "m_TOS",
                                               "m_AnimationClips", "m_StateMachineBehaviourVectorDescription",
                                               "m_StateMachineBehaviours"};
    EXPECT_EQ(expected, names);
}

TEST_F(AnimatorControllerTest, EachShortNameOfTheNameTableLengthensTheDataByTwelveBytes)
{
    AnimatorController& controller = NewController();
    const size_t empty = Write(controller).size();
    controller.GetTOS()[processCRC32("Run")] = "Run";
    const size_t one = Write(controller).size();
    controller.GetTOS()[processCRC32("Idle")] = "Idle";
    const size_t two = Write(controller).size();
    // An entry is a 4-byte key, a 4-byte length and the characters padded to a multiple of four.
    // "Run" takes 3 + 1 bytes and "Idle" takes 4, which gives 12 in both cases.
    EXPECT_EQ(empty + 12, one);
    EXPECT_EQ(one + 12, two);
}

TEST_F(AnimatorControllerTest, DataWithoutTheControllerNodeGiveAnEmptyConstantThatGetsBindings)
{
    OldLayout layout;
    layout.m_Name = "Old";
    layout.m_TOS[3] = "Jump";
    TypeTree tree;
    {
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &layout, (int)sizeof(layout));
        proxy.BeginTransfer("Base", "AnimatorController", &layout, kNoTransferFlags);
        // Gives the root the current version, so the reader can't recognise this layout by its
        // number and has to notice the missing node.
        proxy.SetVersion(5);
        layout.Transfer(proxy);
        proxy.EndTransfer();
    }
    dynamic_array<uint8_t> bytes = ::WriteStreamed(layout);

    AnimatorController& controller = NewController();
    ReadSafe(controller, tree, bytes);
    // Reading data without the node still leaves a constant, one with no layers or machines,
    // unlike a controller that was never read, whose pointer stays null. That difference is what
    // lets awake build bindings below.
    ASSERT_NE(nullptr, controller.GetAsset());
    EXPECT_EQ(0u, controller.GetAsset()->m_LayerCount);
    EXPECT_EQ(0u, controller.GetAsset()->m_StateMachineCount);
    EXPECT_EQ("Jump", std::string(controller.StringFromID(3).c_str()));
    EXPECT_STREQ("Old", controller.GetName());
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_NE(nullptr, controller.GetAnimationSetBindings());
}

TEST_F(AnimatorControllerTest, BindingsAreBuiltOnceAndClipsAreRegisteredSkippingMissingOnes)
{
    AnimationClip& walk = NewClip("Walk");
    AnimatorController& controller = NewController();
    Fill(controller, walk);
    controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>());
    PPtr<AnimationClip> dangling;
    dangling.SetInstanceID(0x7FFFFF00);
    controller.GetAnimationClipsForEdit().push_back(dangling);

    Object* animator = NewObject(kReceiverClass);
    UserList users(animator);
    controller.GetUserList().AddUser(users);

    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    OrvelEngine::Animation::AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);
    ASSERT_NE(nullptr, bindings->animationSet);
    // Clips that don't resolve keep their places: three list entries give three clip constants,
    // with null in slots 1 and 2. A clip's index in the list therefore stays its index in the set.
    EXPECT_EQ(3u, bindings->animationSet->m_ClipCount);
    EXPECT_EQ(&walk, bindings->animationSet->m_ClipConstant[0].m_Clip);
    EXPECT_EQ(nullptr, bindings->animationSet->m_ClipConstant[1].m_Clip);
    EXPECT_EQ(nullptr, bindings->animationSet->m_ClipConstant[2].m_Clip);
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(bindings, controller.GetAnimationSetBindings());

    // The one clip that resolves was linked: its changes reach the controller's users.
    EXPECT_EQ(1u, controller.GetDependencyList().size());
    s_Heard = 0;
    // The clip sends a motion message, and the controller passes it on to its own users as
    // kDidModifyAnimatorController, the one message Hear is registered for. A deleted motion is
    // reported in the same way, which takes the count to 2.
    walk.NotifyObjectUsers(kDidModifyMotion);
    EXPECT_EQ(1, s_Heard);
    walk.NotifyObjectUsers(kDidDeleteMotion);
    EXPECT_EQ(2, s_Heard);
    users.Clear();
}

TEST_F(AnimatorControllerTest, CleanupTellsTheUsersThenEmptiesEverything)
{
    AnimationClip& clip = NewClip("Walk");
    AnimatorController& controller = NewController();
    Fill(controller, clip);
    // One range, one index and one behaviour slot are put in beforehand, so that the checks for
    // emptiness after the cleanup mean something.
    controller.GetBehaviourDescriptionForEdit().m_StateMachineBehaviourRanges.insert_one(
        std::make_pair(StateKey(1, 0), StateRange(0, 1)));
    controller.GetBehaviourDescriptionForEdit().m_StateMachineBehaviourIndices.push_back(0);
    controller.GetBehavioursForEdit().resize_initialized(1);
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    Object* animator = NewObject(kReceiverClass);
    UserList users(animator);
    controller.GetUserList().AddUser(users);

    s_Heard = 0;
    // The users are told while they are still linked; once the user list is emptied there would be
    // nobody left to hear it. The order inside the cleanup is therefore notify first, clear
    // afterwards.
    controller.MainThreadCleanup();
    EXPECT_EQ(1, s_Heard);
    EXPECT_EQ(nullptr, controller.GetAsset());
    EXPECT_EQ(nullptr, controller.GetAnimationSetBindings());
    EXPECT_TRUE(controller.GetAnimationClips().empty());
    EXPECT_TRUE(controller.GetBehaviours().empty());
    EXPECT_TRUE(controller.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.empty());
    EXPECT_TRUE(controller.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourIndices.empty());
    EXPECT_TRUE(controller.StringFromID(5).empty());
    EXPECT_EQ(nullptr, controller.GetAllocator().GetFirstBlock());
    EXPECT_EQ(300u, controller.GetControllerSize());
    // The link is gone from both ends, so users needs no Clear() here, unlike in the bindings
    // test.
    EXPECT_EQ(0u, controller.GetUserList().size());
    EXPECT_FALSE(users.size() != 0);
}

TEST_F(AnimatorControllerTest, CustomControllerNamesItsStateByTheClipAndCopiesTheParameters)
{
    // Ties processCRC32 to zlib's crc32 with a start value of 0. The loop below takes its expected
    // ids from zlib directly, so they don't depend on the function under test.
    EXPECT_EQ((uint32_t)::crc32(0, reinterpret_cast<const Bytef*>("Jump"), 4), processCRC32("Jump"));
    memory::ChainedAllocator allocator(4096);
    // A source controller with two parameters.
    const uint32_t types[] = {kValueFloat, kValueBool};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 2, allocator);
    values->m_ValueArray[0].m_ID = 41;
    values->m_ValueArray[1].m_ID = 42;
    ValueArray* defaults = CreateValueArray(values, allocator);
    // Defaults are kept in one array per type and indexed within that type. The float is parameter
    // 0 and the bool is parameter 1, yet both sit at index 0 of their own array.
    defaults->m_FloatValues[0] = 2.5f;
    defaults->m_BoolValues[0] = true;
    // The source has no layers and no machines. BuildCustomController takes the values and
    // defaults from it and supplies the one layer and machine itself.
    animation::ControllerConstant* source =
        animation::CreateControllerConstant(0, nullptr, 0, nullptr, values, defaults, allocator);

    for (const char* name : {"Walk", "Run"})
    {
        SCOPED_TRACE(name);
        AnimationClip& clip = NewClip(name);
        const uint32_t id = (uint32_t)::crc32(0, reinterpret_cast<const Bytef*>(name), (uInt)std::strlen(name));
        animation::ControllerConstant* built = RuntimeAnimatorController::BuildCustomController(clip, source, allocator);
        ASSERT_EQ(1u, built->m_LayerCount);
        ASSERT_EQ(1u, built->m_StateMachineCount);
        const animation::LayerConstant& layer = *built->m_LayerArray[0];
        EXPECT_EQ(0u, layer.m_StateMachineIndex);
        EXPECT_EQ(0u, layer.m_StateMachineMotionSetIndex);
        const human::HumanPoseMask full = human::FullBodyMask();
        EXPECT_EQ(0, std::memcmp(&full, &layer.m_BodyMask, sizeof(full)));
        EXPECT_TRUE(layer.m_SkeletonMask.IsNull());
        const statemachine::StateMachineConstant& machine = *built->m_StateMachineArray[0];
        EXPECT_EQ(1u, machine.m_StateConstantCount);
        EXPECT_EQ(0u, machine.m_DefaultState);
        const statemachine::StateConstant& state = FirstState(*built);
        // The three ids are equal because name, path and full path come from the bare clip name,
        // with no layer or machine name put in front.
        EXPECT_EQ(id, state.m_NameID);
        EXPECT_EQ(id, state.m_PathID);
        EXPECT_EQ(id, state.m_FullPathID);
        EXPECT_EQ(0u, state.m_TagID);
        EXPECT_FLOAT_EQ(1.0f, state.m_Speed);
        EXPECT_TRUE(state.m_IKOnFeet);
        EXPECT_TRUE(state.m_WriteDefaultValues);
        EXPECT_FALSE(state.m_Mirror);
        EXPECT_TRUE(state.m_Loop);
        EXPECT_EQ(0u, state.m_BlendTreeConstantArray[0]->m_NodeCount);
        ASSERT_EQ(2u, built->m_Values->m_Count);
        EXPECT_EQ(41u, built->m_Values->m_ValueArray[0].m_ID);
        EXPECT_FLOAT_EQ(2.5f, built->m_DefaultValues->m_FloatValues[0]);
        EXPECT_TRUE(built->m_DefaultValues->m_BoolValues[0]);
        EXPECT_TRUE(animation::IsControllerConstantValid(built, 1));
    }
    allocator.Reset();
}

TEST_F(AnimatorControllerTest, AConstantNamingRecordsItLacksIsNotKept)
{
    AnimationClip& clip = NewClip("Walk");
    AnimatorController& source = NewController();
    Fill(source, clip);
    // The constant has one state machine, so 0 is the sole valid index and 4 points past the end.
    // It is changed after building, so the bytes carry a damaged constant.
    source.GetAsset()->m_LayerArray[0]->m_StateMachineIndex = 4;
    dynamic_array<uint8_t> bytes = Write(source);

    AnimatorController& read = NewController();
    LogRecorder log;
    // The reader finds the index out of range and drops the whole constant with one log entry,
    // rather than keeping part of it.
    ReadStreamed(read, bytes);
    EXPECT_EQ(nullptr, read.GetAsset());
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_NE(std::string::npos, log.entries()[0].text.find("damaged compiled controller"));
    EXPECT_EQ(1, log.entries()[0].mode);
    read.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nullptr, read.GetAnimationSetBindings());
}

TEST_F(AnimatorControllerTest, AStoredSizeBeyondTheDataReservesNoBlock)
{
    AnimationClip& clip = NewClip("Walk");
    AnimatorController& source = NewController();
    Fill(source, clip);
    // 50u << 20 is 52,428,800 bytes, far more than the stream holds. The size is just a number in
    // the data, so the reader weighs it against the data before it reserves memory.
    source.SetControllerSize(50u << 20);
    dynamic_array<uint8_t> bytes = Write(source);
    AnimatorController& read = NewController();
    ReadStreamed(read, bytes);
    ASSERT_NE(nullptr, read.GetAsset());
    // The number is kept as read although no block of that size was made; the allocator fell back
    // to a block of kAllocatorBlockSize.
    EXPECT_EQ(50u << 20, read.GetControllerSize());
    ASSERT_NE(nullptr, read.GetAllocator().GetFirstBlock());
    EXPECT_EQ(AnimatorController::kAllocatorBlockSize, read.GetAllocator().GetFirstBlock()->capacity);

    // A size the data can hold is reserved as one block.
    source.SetControllerSize(400);
    dynamic_array<uint8_t> fitting = Write(source);
    AnimatorController& again = NewController();
    ReadStreamed(again, fitting);
    ASSERT_NE(nullptr, again.GetAllocator().GetFirstBlock());
    EXPECT_EQ(400u, again.GetAllocator().GetFirstBlock()->capacity);
}

TEST_F(AnimatorControllerTest, RemappingVisitsTheClipsThenTheBehaviours)
{
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int> seen;
        // Records the id and returns it raised by 1000, so both the order of the visit and the
        // write-back can be checked.
        int GenerateInstanceID(int id, TransferMetaFlags) override
        {
            seen.push_back(id);
            return id + 1000;
        }
    } recorder;
    AnimationClip& clip = NewClip("Walk");
    AnimatorController& controller = NewController();
    Fill(controller, clip);
    PPtr<DizoDadurized> behaviour;
    behaviour.SetInstanceID(77);
    controller.GetBehavioursForEdit().push_back(behaviour);

    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&recorder);
    controller.VirtualRedirectTransfer(transfer);
    // Counted from the end, because references visited before the clips may add entries in front.
    ASSERT_GE(recorder.seen.size(), 2u);
    EXPECT_EQ(clip.GetInstanceID(), recorder.seen[recorder.seen.size() - 2]);
    EXPECT_EQ(77, recorder.seen.back());
    EXPECT_EQ(clip.GetInstanceID() + 1000, controller.GetAnimationClips()[0].GetInstanceID());
    EXPECT_EQ(1077, controller.GetBehaviours()[0].GetInstanceID());
}

TEST(BlendTreeTypeTree, TheVector2fElementsOfTheTwoDimensionalDataCarryMetaFlag0x200000)
{
    animation::Blend2dDataConstant data;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &data, (int)sizeof(data));
    proxy.BeginTransfer("Base", "Blend2dDataConstant", &data, kNoTransferFlags);
    data.Transfer(proxy);
    proxy.EndTransfer();
    int flagged = 0;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        // Goes from the field to its array node and then past that node's first child, the size,
        // to the second, the element. This needs a field that is an array, with both children
        // present.
        const TypeTreeIterator element = field.Children().Children().Next();
        SCOPED_TRACE(field.Name());
        const bool vector = std::strcmp(element.Type(), "Vector2f") == 0;
        EXPECT_EQ(vector ? 0x200000u : 0u, element.GetNode().m_MetaFlag & 0x200000u);
        flagged += vector ? 1 : 0;
    }
    // Guards against a tree without Vector2f elements, where the loop would pass with nothing
    // flagged.
    EXPECT_EQ(2, flagged);
}

namespace
{
void* Refuse(size_t, size_t, MemLabelIdentifier)
{
    return nullptr;
}
void NoFree(void*, MemLabelIdentifier) {}
}

TEST_F(AnimatorControllerTest, BlocksThatCannotBeHadAreNeverWrittenThrough)
{
    AnimationClip& clip = NewClip("Walk");
    AnimatorController& source = NewController();
    Fill(source, clip);
    dynamic_array<uint8_t> bytes = Write(source);

    const memory::EngineAllocatorHooks refusing = {&Refuse, &NoFree};
    // The hooks are global and point to a local, so they have to be put back before the test
    // returns. Until then the checks are EXPECT and not ASSERT, as an early return would leave
    // that pointer behind.
    memory::SetEngineAllocatorHooks(&refusing);
    {
        memory::ChainedAllocator allocator(4096);
        EXPECT_EQ(nullptr, allocator.Allocate(16, 16));
        EXPECT_EQ(nullptr, allocator.Construct<animation::ControllerConstant>());
        EXPECT_EQ(nullptr, allocator.AllocateArray<uint32_t>(4));
        allocator.Reserve(100);
        EXPECT_EQ(nullptr, allocator.GetFirstBlock());
    }
    AnimatorController& read = NewController();
    ReadStreamed(read, bytes);
    // Restored before the results are examined, so awake below runs with working allocation and
    // still finds no constant.
    memory::SetEngineAllocatorHooks(nullptr);
    // The stored constant could not be placed: none is kept (what follows it
    // was read out of step, within the data, and written nowhere outside).
    EXPECT_EQ(nullptr, read.GetAsset());
    read.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nullptr, read.GetAnimationSetBindings());
}
