// Fuzz entry of the avatar constant reader (avatars arrive in downloaded
// bundles). The first byte picks the reader (streamed or type-tree, the stored
// version the tree claims) and the byte order; the rest is read as the avatar
// asset stores it: a size field, then the constant, built in a chained
// allocator. Properties: nothing crashes, hangs or grows without bound; what
// was read writes and reads back to the same bytes; a constant that passes
// ValidateAvatarConstant has a blob image and evaluates a frame safely.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
using namespace kinetra;
using namespace kinetra::animation;

// Plain holder of the size and the constant pointer, with no destructor, so it never frees the
// constant. After a read the pointer leads into the allocator given to the transfer; when seeds
// are written it points to a constant that the seed writer destroys itself.
struct AvatarOwner
{
    uint32_t m_AvatarSize = 0;
    AvatarConstant* m_Avatar = nullptr;

    static const char* GetTypeString() { return "Avatar"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobSerialize(m_Avatar, "m_Avatar", m_AvatarSize, "m_AvatarSize", transfer);
    }
};

// Gets the tree by running Transfer through a proxy, then relabels each node that carries version
// 3. Only the version number changes and the described fields stay the current ones, so
// OwnerTree(3) leaves the tree as generated.
TypeTree OwnerTree(int version)
{
    AvatarOwner owner;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &owner, (int)sizeof(owner));
    proxy.BeginTransfer("Base", "Avatar", &owner, kNoTransferFlags);
    owner.Transfer(proxy);
    proxy.EndTransfer();
    // The constant is the second field.
    for (int i = 0; i < (int)tree.GetNodeCount(); ++i)
    {
        if (tree.GetNode(i).m_Version == 3)
            tree.GetNode(i).m_Version = (uint16_t)version;
    }
    return tree;
}

// The constant is built in alloc, so owner.m_Avatar may be used only until that allocator is
// reset.
template<bool kSwap>
void ReadStreamedInto(dynamic_array<uint8_t>& bytes, AvatarOwner& owner, memory::ChainedAllocator& alloc)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    // The allocator travels as the transfer's user data and must be set before Transfer runs,
    // because the constant is allocated during that call.
    transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    owner.Transfer(transfer);
    transfer.GetCachedReader().End();
}

// Reads through the type tree that claims the given version, which must be 1, 2 or 3: it indexes
// the table as version - 1, so the value 0 that stands for the streamed reader must not get here.
void ReadSafeInto(dynamic_array<uint8_t>& bytes, AvatarOwner& owner, memory::ChainedAllocator& alloc, bool swap,
                  int version)
{
    // Built on the first call and kept for the whole process, so later inputs don't pay for
    // generating the trees again.
    static const TypeTree trees[3] = {OwnerTree(1), OwnerTree(2), OwnerTree(3)};
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
    // The byte order is a run-time flag here, while the streamed reader takes it as a template
    // argument.
    CachedReader& reader = transfer.Init(trees[version - 1].Root(), 0, (int)bytes.size(),
                                         swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(owner, "Base");
    reader.End();
}

/// One frame of evaluation without IK goals, then with both feet and look-at.
void EvaluateFrame(const AvatarConstant* constant, memory::Allocator& alloc)
{
    // These four blocks are sized for this one constant and are shared by all the stages below, so
    // they can't be reused for another avatar.
    AvatarMemory* memory = CreateAvatarMemory(constant, alloc);
    AvatarInput* input = CreateAvatarInput(constant, alloc);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, alloc);
    AvatarOutput* output = CreateAvatarOutput(constant, true, true, alloc);
    ControllerBindingConstant binding;
    binding.m_Avatar = constant;
    input->m_DeltaTime = 0.1f;
    input->m_IKOnFeet = true;
    output->m_MotionOutput->m_DeltaTime = 0.1f;
    // The stages run in a fixed order on the same output and workspace: motion delta, pose,
    // retarget, IK, end. Later stages work on what earlier ones left there.
    EvaluateAvatarDX(&binding, input, memory, workspace, output);
    EvaluateAvatarX(constant, input, output, memory, workspace);
    EvaluateAvatarRetarget(constant, input, output, memory, workspace, true);
    // The human pose output can be null, so it is checked before use. The weight is set after the
    // retarget stage so that the IK stage finds it.
    if (output->m_HumanPoseOutput != nullptr)
        output->m_HumanPoseOutput->m_LookAtWeight = math::_float4(1, 1, 1, 1);
    EvaluateAvatarIK(constant, input, output, memory, workspace, true);
    EvaluateAvatarEnd(constant, input, output, memory, workspace);
    DestroyAvatarOutput(output, alloc);
    DestroyAvatarWorkspace(workspace, alloc);
    DestroyAvatarInput(input, alloc);
    DestroyAvatarMemory(memory, alloc);
}

// Reads the input with the chosen reader, checks that writing is stable, then evaluates the
// constant if it validates. A reader of 0 means streamed; 1 to 3 is passed on as the tree version.
template<bool kSwap>
void ReadAndCheck(dynamic_array<uint8_t>& bytes, int reader)
{
    memory::ChainedAllocator alloc(4096);
    AvatarOwner owner;
    if (reader == 0)
        ReadStreamedInto<kSwap>(bytes, owner, alloc);
    else
        ReadSafeInto(bytes, owner, alloc, kSwap, reader);

    // The input itself is not compared, since it may be cut short, have bytes left over or come
    // through a tree. The first written form is the reference, and it is read back by the streamed
    // reader whichever reader was used before.
    dynamic_array<uint8_t> first = WriteStreamed<kSwap>(owner);
    {
        memory::ChainedAllocator againAlloc(4096);
        AvatarOwner again;
        ReadStreamedInto<kSwap>(first, again, againAlloc);
        dynamic_array<uint8_t> second = WriteStreamed<kSwap>(again);
        // Sizes are compared first so that memcmp stays within both buffers, and an empty result
        // skips memcmp because data() may then be null.
        if (first.size() != second.size() || (first.size() != 0 && memcmp(first.data(), second.data(), first.size()) != 0))
        {
            fprintf(stderr, "avatar read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                    first.size(), second.size());
            abort();
        }
        // The reset comes after the second write, which still needs the constant held in this
        // allocator.
        againAlloc.Reset();
    }
    // A null or rejected constant is a normal outcome for arbitrary input and only skips this
    // part. Evaluation relies on the validation, so it must not move out of this block.
    if (owner.m_Avatar != nullptr && ValidateAvatarConstant(owner.m_Avatar))
    {
        dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
        BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
        writer.Transfer(*owner.m_Avatar, "Base");
        memory::KinetraAllocator heap(kMemAnimation);
        EvaluateFrame(owner.m_Avatar, heap);
    }
    // Must stay last, as owner.m_Avatar points into this allocator.
    alloc.Reset();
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
    // Bits 0-1 give the reader and bit 2 the byte order; higher bits are ignored. For example, 6
    // gives reader 2 with swapped bytes.
    const int reader = data[0] & 3; // 0 streamed, 1-3 the type tree of that version
    if ((data[0] & 4) != 0)
        ReadAndCheck<true>(bytes, reader);
    else
        ReadAndCheck<false>(bytes, reader);
    return 0;
}

#include "Runtime/Animation/Tests/HumanFixture.h"

// Seeds: a humanoid avatar with hands, a non-humanoid one with a root motion
// bone and an empty one, each by every reader in both byte orders.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    memory::KinetraAllocator alloc(kMemAnimation);
    test::HumanRig rig(alloc);
    AvatarConstant* humanoid =
        CreateAvatarConstant(rig.skeleton, rig.local, rig.defaultPose, rig.human, nullptr, -1, math::trsX(), alloc);
    // A chain of four nodes with parents -1, 0, 1 and 2 and IDs 100 to 103. The constant below
    // takes it also as root motion skeleton, with node 3 as the root motion bone.
    skeleton::Skeleton* chain = skeleton::CreateSkeleton(4, 1, alloc);
    for (int32_t i = 0; i < 4; ++i)
    {
        chain->m_Node[i].m_ParentId = i - 1;
        chain->m_ID[i] = 100u + (uint32_t)i;
    }
    skeleton::SkeletonPose* chainPose = skeleton::CreateSkeletonPose<math::trsX>(chain, alloc);
    AvatarConstant* rooted = CreateAvatarConstant(chain, chainPose, nullptr, nullptr, chain, 3, math::trsX(), alloc);
    AvatarConstant* empty = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), alloc);
    const struct
    {
        const char* name;
        AvatarConstant* constant;
    } seeds[] = {{"humanoid", humanoid}, {"root-motion", rooted}, {"empty", empty}};
    for (const auto& s : seeds)
    {
        AvatarOwner owner;
        owner.m_Avatar = s.constant;
        owner.m_AvatarSize = 176;
        for (int swap = 0; swap < 2; ++swap)
        {
            const dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(owner) : WriteStreamed<false>(owner);
            for (int reader = 0; reader < 4; ++reader)
            {
                // The empty constant is written only for readers 0 and 3. That makes 8 seeds each
                // for the other two and 4 for this one, 20 in all.
                if (reader != 0 && reader != 3 && s.constant != humanoid && s.constant != rooted)
                    continue;
                dynamic_array<uint8_t> seed(kMemDefault);
                // Must match how the fuzz entry decodes its first byte: reader 3 with swapped
                // bytes gives 3 | 4 = 7.
                seed.push_back((uint8_t)(reader | (swap ? 4 : 0)));
                seed.insert(seed.end(), bytes.begin(), bytes.end());
                FuzzEntrySupport::WriteSeed(folder, std::string(s.name) + (swap ? "-swapped" : "") + "-reader" +
                                                        std::to_string(reader), seed);
            }
        }
    }
    // Released in the reverse order of creation, so the chain and its pose outlive the constant
    // made from them.
    DestroyAvatarConstant(empty, alloc);
    DestroyAvatarConstant(rooted, alloc);
    skeleton::DestroySkeletonPose(chainPose, alloc);
    skeleton::DestroySkeleton(chain, alloc);
    DestroyAvatarConstant(humanoid, alloc);
}
