// Fuzz entry of the readers of stored animation constants. The first byte
// picks the record (value array constant, value array, skeleton, skeleton
// pose, clip, clip muscle constant, the controller memory of recordings, the
// controller constant, a state machine, a blend tree), the reader (streamed or type-tree) and the byte order; the
// rest is read as an owner's size field and constant, built in a chained
// allocator. Properties: nothing crashes, hangs or grows without bound, what
// was read writes and reads back to the same bytes, and its blob image can be
// written.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ClipBuilder.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
using namespace kinetra;

// A record is wrapped in a small owner that transfers a size and a pointer, and is read into a
// chained allocator by the streamed or the type-tree reader. The result is written, read by the
// streamed reader into a second allocator and written again; the two outputs must agree, and a
// constant that is not null is then written as a blob. The first input byte selects record, reader
// and byte order, and the seed writer builds that byte in reverse. Constants belong to the
// allocator they were built in, not to the owner, so they have to be used before it is reset.
template<class T>
struct Owner
{
    uint32_t m_Size = 0;
    // Not freed by the owner. It stays null when the record has no constant, and it dangles once
    // the allocator behind it is reset.
    T* m_Constant = nullptr;

    static const char* GetTypeString() { return "Owner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Pointer and size go through one call, so reading, writing and building the tree share a
        // single definition of the layout.
        TransferBlobSerialize(m_Constant, "m_Constant", m_Size, "m_Size", transfer);
    }
};

template<class T>
TypeTree OwnerTree()
{
    // An empty owner is enough here: the tree is made while the constant is null.
    Owner<T> owner;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &owner, (int)sizeof(owner));
    proxy.BeginTransfer("Base", "Owner", &owner, kNoTransferFlags);
    owner.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

template<bool kSwap, class T>
void ReadStreamedInto(dynamic_array<uint8_t>& bytes, Owner<T>& owner, memory::ChainedAllocator& alloc)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    // The reader builds the constant in the allocator given as user data, so this must be set
    // before the transfer. The cast passes it as the base class pointer, the same way in both
    // readers.
    transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    owner.Transfer(transfer);
    transfer.GetCachedReader().End();
}

template<class T>
void ReadSafeInto(dynamic_array<uint8_t>& bytes, Owner<T>& owner, memory::ChainedAllocator& alloc, bool swap)
{
    // A static in a function template exists once per T, so record types do not share a tree.
    static const TypeTree tree = OwnerTree<T>();
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(owner, "Base");
    reader.End();
}

template<bool kSwap, class T>
dynamic_array<uint8_t> Rewrite(dynamic_array<uint8_t>& written)
{
    // The second read gets its own allocator, so its constant shares no memory with the first. The
    // bytes are written before the Reset, while the constant is still alive.
    memory::ChainedAllocator alloc(4096);
    Owner<T> again;
    ReadStreamedInto<kSwap>(written, again, alloc);
    dynamic_array<uint8_t> bytes = WriteStreamed<kSwap>(again);
    alloc.Reset();
    return bytes;
}

template<bool kSwap, class T>
void ReadAndCheck(dynamic_array<uint8_t>& bytes, bool typeTree)
{
    memory::ChainedAllocator alloc(4096);
    Owner<T> owner;
    if (typeTree)
        ReadSafeInto(bytes, owner, alloc, kSwap);
    else
        ReadStreamedInto<kSwap>(bytes, owner, alloc);

    // The first write turns arbitrary input into the writer's own form; what must hold is that
    // reading this form and writing it again changes nothing.
    dynamic_array<uint8_t> first = WriteStreamed<kSwap>(owner);
    dynamic_array<uint8_t> second = Rewrite<kSwap, T>(first);
    // The size test keeps memcmp away from empty arrays, whose data pointer may be null.
    if (first.size() != second.size() || (first.size() != 0 && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "constant read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    // A null constant round-trips through the owner but has nothing to write as a blob.
    if (owner.m_Constant != nullptr)
    {
        dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
        BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
        writer.Transfer(*owner.m_Constant, "Base");
    }
    // The blob above is written from the constant, so the reset has to come last.
    alloc.Reset();
}

template<bool kSwap>
void Dispatch(int kind, dynamic_array<uint8_t>& bytes, bool typeTree)
{
    // Every value the selector can form lands on a record: 4, 7 and 12 to 15 take the default, a
    // clip, and 10 and 11 are both blend trees. Keep these numbers in step with the kinds passed
    // by the seed writer.
    switch (kind)
    {
        case 0: ReadAndCheck<kSwap, ValueArrayConstant>(bytes, typeTree); break;
        case 1: ReadAndCheck<kSwap, ValueArray>(bytes, typeTree); break;
        case 2: ReadAndCheck<kSwap, skeleton::Skeleton>(bytes, typeTree); break;
        case 3: ReadAndCheck<kSwap, skeleton::SkeletonPose>(bytes, typeTree); break;
        case 5: ReadAndCheck<kSwap, animation::ClipMuscleConstant>(bytes, typeTree); break;
        case 6: ReadAndCheck<kSwap, animation::ControllerMemory>(bytes, typeTree); break;
        case 8: ReadAndCheck<kSwap, animation::ControllerConstant>(bytes, typeTree); break;
        case 9: ReadAndCheck<kSwap, statemachine::StateMachineConstant>(bytes, typeTree); break;
        case 10:
        case 11: ReadAndCheck<kSwap, animation::BlendTreeConstant>(bytes, typeTree); break;
        default: ReadAndCheck<kSwap, animation::Clip>(bytes, typeTree); break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);
    // Bits 0 to 2 give the low part, bit 5 adds 8 and bit 6 sets the bit worth 2; bits 3 and 4 are
    // reader and order. For example 58 = 32 + 16 + 8 + 2 is kind 10, type-tree, swapped, and 96 =
    // 64 + 32 is kind 10 too, streamed and unswapped.
    const int kind = (data[0] & 7) | ((data[0] & 32) != 0 ? 8 : 0) | ((data[0] & 64) != 0 ? 2 : 0);
    const bool typeTree = (data[0] & 8) != 0;
    if ((data[0] & 16) != 0)
        Dispatch<true>(kind, bytes, typeTree);
    else
        Dispatch<false>(kind, bytes, typeTree);
    return 0;
}

namespace
{
// The constant is borrowed and stays with the caller. It may be null, but then T must be named in
// the call, as it cannot be deduced from nullptr.
template<class T>
void WriteOwnerSeeds(const char* folder, const char* name, int kind, T* constant)
{
    Owner<T> owner;
    owner.m_Constant = constant;
    // The same size is stored for each seed, null constants included; it is not measured from the
    // constant.
    owner.m_Size = 256;
    for (int swap = 0; swap < 2; ++swap)
    {
        for (int typeTree = 0; typeTree < 2; ++typeTree)
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            // The inverse of the decoding in the entry point: kind 10 splits into 2 and 32, and 34
            // decodes to 10 again. Bit 6 is not needed for this.
            const int low = kind & 7, high = (kind & 8) != 0 ? 32 : 0;
            seed.push_back((uint8_t)(low | high | (typeTree ? 8 : 0) | (swap ? 16 : 0)));
            const dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(owner) : WriteStreamed<false>(owner);
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            FuzzEntrySupport::WriteSeed(folder, std::string(name) + (swap ? "-swapped" : "") + (typeTree ? "-tree" : ""), seed);
        }
    }
}
}

// Seeds: one filled record of each kind, streamed and type-tree, both byte orders.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    // Objects from this allocator are destroyed one by one at the end of the function, unlike
    // those of the chained allocator further down.
    memory::KinetraAllocator alloc(kMemAnimation);
    const uint32_t types[] = {kValueFloat, kValueInt, kValueBool, kValueTrigger, kValuePosition, kValueQuaternion, kValueScale};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 7, alloc);
    ValueArray* values = CreateValueArray(constant, alloc);
    values->m_BoolValues[1] = true;
    values->m_FloatValues[0] = 1.5f;
    skeleton::Skeleton* skel = skeleton::CreateSkeleton(3, 2, alloc);
    // The nodes form a chain, 0 above 1 above 2, with each parent index lower than its child's.
    skel->m_Node[1].m_ParentId = 0;
    skel->m_Node[2].m_ParentId = 1;
    skel->m_Node[2].m_AxesId = 1;
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<math::trsX>(skel, alloc);
    animation::Clip* clip = animation::CreateClipSimple(alloc);
    // The builder is a temporary: the curve is added, the stream constant is made in alloc, and
    // then the builder can go while the clip lives on.
    animation::StreamedClipBuilder* builder = animation::CreateStreamedClipBuilder(1, 0);
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    curve.AddKey(KeyframeTpl<float>(1.0f, 2.0f));
    animation::AddCurveToStreamedClip(builder, 0, curve);
    animation::CreateStreamClipConstant(builder, clip->m_StreamedClip, alloc);
    animation::DestroyStreamedClipBuilder(builder);
    // With the streamed, dense and constant parts filled, a single clip seed reaches the reading
    // of all three.
    animation::CreateDenseClip(clip->m_DenseClip, 1, 0.0f, 0.1f, 30.0f, alloc);
    animation::CreateConstantClip(clip->m_ConstantClip, 2, alloc);

    WriteOwnerSeeds(folder, "value-array-constant", 0, constant);
    WriteOwnerSeeds(folder, "value-array", 1, values);
    WriteOwnerSeeds(folder, "skeleton", 2, skel);
    WriteOwnerSeeds(folder, "skeleton-pose", 3, pose);
    WriteOwnerSeeds(folder, "clip", 4, clip);
    WriteOwnerSeeds<animation::Clip>(folder, "clip-null", 4, nullptr);
    // The muscle constant refers to the clip without taking it over: it is destroyed right after
    // its seeds are written, and the clip separately at the end.
    animation::ClipMuscleConstant* muscle = animation::CreateClipMuscleConstant(clip, alloc);
    muscle->m_IndexArray[3] = 1;
    muscle->m_LoopBlend = true;
    muscle->m_ValueArrayReferencePose = alloc.AllocateArray<float>(3, 4);
    // Must equal the number of floats allocated above, since the count tells how far the array
    // reaches.
    muscle->m_ValueArrayReferencePoseCount = 3;
    WriteOwnerSeeds(folder, "clip-muscle", 5, muscle);
    WriteOwnerSeeds<animation::ClipMuscleConstant>(folder, "clip-muscle-null", 5, nullptr);
    animation::DestroyClipMuscleConstant(muscle, alloc);

    // A controller memory: two state machines (one mid-transition), three layers, the parameters above.
    statemachine::StateConstant* state = statemachine::CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0,
                                                                           nullptr, 0, 1, 2, 3, 0, false, alloc);
    // One state fills both slots and serves both machines, so it is destroyed once, after the
    // machines.
    statemachine::StateConstant* states[] = {state, state};
    statemachine::StateMachineConstant* machines[] = {
        statemachine::CreateStateMachineConstant(states, 2, 1, nullptr, 0, nullptr, 0, 1, alloc),
        statemachine::CreateStateMachineConstant(states, 1, 0, nullptr, 0, nullptr, 0, 2, alloc)};
    animation::LayerConstant* layer = animation::CreateLayerConstant(0, 0, alloc);
    // The same layer stands in for three; again there is one object and one destroy call.
    animation::LayerConstant* layers[] = {layer, layer, layer};
    animation::ControllerConstant* controller =
        animation::CreateControllerConstant(3, layers, 2, machines, constant, values, alloc);
    // The memory is created from the controller, so the controller with its layers and machines
    // has to exist first.
    animation::ControllerMemory* memory = animation::CreateControllerMemory(controller, alloc);
    memory->m_FirstEval = 2;
    memory->m_LayerWeights[1] = 0.5f;
    // Next state 0 is a valid index, as the first machine has two states.
    memory->m_StateMachineMemory[0]->m_InTransition = true;
    memory->m_StateMachineMemory[0]->m_NextStateIndex = 0;
    memory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[1] = 0.25f;
    WriteOwnerSeeds(folder, "controller-memory", 6, memory);

    // Controller constants: layers with masks, a state machine whose state holds 1D and 2D trees, transitions
    // with conditions and an entry selector.
    {
        // Nothing made in this block has its own destroy call; the Reset at its end releases it
        // together. The value constants come from the outer allocator and are not affected.
        memory::ChainedAllocator chained(4096);
        const uint32_t children[] = {1, 2};
        const float thresholds[] = {-1.0f, 2.0f};
        const Vector2f positions[] = {Vector2f(0, 1), Vector2f(1, 0)};
        animation::BlendTreeNodeConstant* nodes[] = {
            animation::CreateBlendTreeNodeConstant(0, 2, children, thresholds, chained),
            animation::CreateBlendTreeNodeConstant(0, 1, animation::kFreeformDirectional2D, 2, children, positions, chained),
            animation::CreateBlendTreeNodeConstant(3, 1.5f, true, 0.25f, chained)};
        animation::BlendTreeConstant* tree = animation::CreateBlendTreeConstant(nodes, 3, chained);
        // Built from the leaves up, because each create call takes pointers to finished parts:
        // condition, transition, state, selector, machine, controller. This one condition is used
        // by both the transition and the selector's choice.
        statemachine::ConditionConstant* condition = statemachine::CreateConditionConstant(3, 0, 0.5f, chained);
        statemachine::TransitionConstant* transition = statemachine::CreateTransitionConstant(
            &condition, 1, 30000, 0.2f, 0.1f, 0.75f, true, false, 3, true, false, 1, 2, 3, chained);
        statemachine::StateConstant* treeState = statemachine::CreateStateConstant(
            &transition, 1, 1.5f, 0, true, false, true, 0, 0.5f, 0, &tree, 1, 4, 5, 6, 7, true, chained);
        statemachine::SelectorTransitionConstant* choice =
            statemachine::CreateSelectorTransitionConstant(&condition, 1, 0, chained);
        statemachine::SelectorStateConstant* selector = statemachine::CreateSelectorStateConstant(&choice, 1, 8, true, chained);
        // The transition appears twice, in the state and in the machine's own list, so it is
        // stored in two places from one object.
        statemachine::StateMachineConstant* machine = statemachine::CreateStateMachineConstant(
            &treeState, 1, 0, &transition, 1, &selector, 1, 1, chained);
        animation::LayerConstant* masked = animation::CreateLayerConstant(0, 0, chained);
        // Bit 65 lies past the first 64, in the third 32-bit word (65 = 2 * 32 + 1), so the seed
        // has a mask bit set beyond the first words.
        masked->m_BodyMask.set(65);
        skeleton::SkeletonMask* mask = chained.Construct<skeleton::SkeletonMask>();
        mask->m_Count = 1;
        // The element count passed here has to agree with m_Count above.
        mask->m_Data = chained.AllocateArray<skeleton::SkeletonMaskElement>(1, 4);
        mask->m_Data[0].m_PathHash = 9;
        mask->m_Data[0].m_Weight = 0.5f;
        masked->m_SkeletonMask = mask;
        animation::ControllerConstant* filled =
            animation::CreateControllerConstant(1, &masked, 1, &machine, constant, values, chained);
        WriteOwnerSeeds(folder, "controller-constant", 8, filled);
        WriteOwnerSeeds<animation::ControllerConstant>(folder, "controller-constant-null", 8, nullptr);
        // The machine and the tree nested in the controller are also written as records of their
        // own, which lets the fuzzer reach them without a valid controller around them.
        WriteOwnerSeeds(folder, "state-machine", 9, machine);
        WriteOwnerSeeds(folder, "blend-tree", 10, tree);
        chained.Reset();
    }
    WriteOwnerSeeds<animation::ControllerMemory>(folder, "controller-memory-null", 6, nullptr);
    // Users go before what they use: memory, controller, layer, machines, then the shared state,
    // and last the clip, skeleton and value constants.
    animation::DestroyControllerMemory(memory, alloc);
    animation::DestroyControllerConstant(controller, alloc);
    animation::DestroyLayerConstant(layer, alloc);
    for (statemachine::StateMachineConstant* machine : machines)
        statemachine::DestroyStateMachineConstant(machine, alloc);
    statemachine::DestroyStateConstant(state, alloc);

    animation::DestroyClip(clip, alloc);
    skeleton::DestroySkeletonPose(pose, alloc);
    skeleton::DestroySkeleton(skel, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
}
