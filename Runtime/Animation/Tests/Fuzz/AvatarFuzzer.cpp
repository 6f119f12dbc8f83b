// Fuzz entry of the stored avatar asset (its name, the size and compiled
// constant, the node-path table). The first byte picks the reader: bit 0 the
// streamed reader (bit 1 then its swapped byte order), else the type-tree
// reader. The rest is the asset's stored form. Properties: nothing crashes or
// hangs; a constant kept after the read passes the load check; what was read
// writes and reads back to the same bytes; every bone and muscle query of
// the avatar and of the human traits answers without faults.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
// Bits of the first input byte. The swap bit counts only together with the streamed bit: 1 is
// streamed, 3 is streamed and swapped, while 0 and 2 both select the type tree.
enum
{
    kStreamed = 1,
    kSwapped = 2
};

// The caller owns the new avatar and releases it with FuzzEntrySupport::DestroyObject.
Avatar* MakeAvatar()
{
    return static_cast<Avatar*>(Object::Produce(90, 0, kMemBaseObject, kCreateObjectDefault));
}

// Generated from a default avatar on the first call and then reused. That call creates an object,
// so the object model must be initialized before it.
const TypeTree& Tree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        Avatar* avatar = MakeAvatar();
        GenerateTypeTree(*avatar, &tree);
        FuzzEntrySupport::DestroyObject(avatar);
        made = true;
    }
    return tree;
}

// An avatar without a constant passes, since a read may end up with none. Only a constant that was
// kept and fails validation aborts.
void Check(Avatar& avatar)
{
    if (avatar.GetAsset() != nullptr && !kinetra::animation::ValidateAvatarConstant(avatar.GetAsset()))
    {
        fprintf(stderr, "a read Avatar kept a constant that fails the load check\n");
        abort();
    }
}

// Calls the queries and setters and drops their results, as returning at all is what is tested. It
// includes setters, so it must run after the written forms have been compared.
void Use(Avatar& avatar)
{
    avatar.CheckConsistency();
    avatar.AwakeFromLoad(kDefaultAwakeFromLoad);
    avatar.IsHuman();
    avatar.HasRootMotion();
    avatar.GetHumanScale();
    // Runs from -1 up to and including kBoneCount, so the indices just outside the valid range at
    // both ends are tried too.
    for (int bone = -1; bone <= HumanTrait::kBoneCount; ++bone)
    {
        HumanTrait::GetBoneId(avatar, bone);
        HumanTrait::GetColliderId(avatar, bone);
        avatar.GetAxisLength(bone);
        avatar.GetPreRotation(bone);
        avatar.GetLimitSign(bone);
        avatar.GetZYRoll(bone, Vector3f(0.5f, -0.5f, 1.0f));
        avatar.GetZYPostQ(bone, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    }
    // Covers the same two out-of-range ends, for the muscle limits.
    for (int muscle = -1; muscle <= HumanTrait::kMuscleCount; ++muscle)
        avatar.SetMuscleMinMax(muscle, -30.0f, 30.0f);
    for (int parameter = -1; parameter < 8; ++parameter)
        avatar.SetParameter(parameter, 0.5f);
    // Comes last here because the caller destroys the avatar next.
    avatar.MainThreadCleanup();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = []() {
        FuzzEntrySupport::InitializeObjectModelFuzzEntry();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);

    Avatar* avatar = MakeAvatar();
    // The swapped order has its own call, since ReadObject only chooses between the streamed and
    // the type-tree reader.
    if ((mode & kStreamed) != 0 && (mode & kSwapped) != 0)
        ReadObjectFromVector<true>(avatar, bytes);
    else
        FuzzEntrySupport::ReadObject(*avatar, (mode & kStreamed) != 0, Tree(), bytes);
    Check(*avatar);

    // Writing what was read gives the reference bytes. The raw input can't serve for this, because
    // it may be truncated or hold values that the read does not keep.
    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*avatar);
    Avatar* again = MakeAvatar();
    FuzzEntrySupport::ReadObject(*again, true, Tree(), first);
    // The second read is checked as well, so a constant that passed once must still pass after a
    // write and a read.
    Check(*again);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    // Comparing sizes first keeps memcmp within both buffers, and the empty case avoids passing it
    // a null pointer.
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "Avatar read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n", first.size(),
                second.size());
        abort();
    }
    // Both avatars are used, so the queries run on the one made from the input and on the one read
    // back from its written form.
    Use(*again);
    Use(*avatar);
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(avatar);
    return 0;
}

#include "Runtime/Animation/Tests/HumanFixture.h"

// Seeds: an empty avatar, a generic one over a chain of four nodes and a
// humanoid one with hands, both with node-path tables, for each reader.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);

    Avatar* empty = MakeAvatar();
    const dynamic_array<uint8_t> emptyBytes = FuzzEntrySupport::WriteStreamed(*empty);
    FuzzEntrySupport::DestroyObject(empty);

    // Path i belongs to node i, and each node is the child of the one before it.
    const char* const paths[] = {"", "Shoulder", "Shoulder/Arm", "Shoulder/Arm/Hand"};
    kinetra::skeleton::Skeleton* chain = kinetra::skeleton::CreateSkeleton(4, 0, alloc);
    Avatar::TOSMap chainTable;
    for (int32_t i = 0; i < 4; ++i)
    {
        chain->m_Node[i].m_ParentId = i - 1;
        // Nodes below the root are identified by the CRC-32 of their full path, not of their own
        // name. The table uses the same value as its key, so an ID found in the skeleton leads
        // back to its path.
        chain->m_ID[i] = i == 0 ? 0u : kinetra::processCRC32(paths[i]);
        chainTable[chain->m_ID[i]] = paths[i];
    }
    kinetra::skeleton::SkeletonPose* chainPose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(chain, alloc);
    // The one chain pose is passed for both pose arguments. There is no human and no root motion
    // skeleton, and -1 stands for no root motion bone.
    kinetra::animation::AvatarConstant* generic = kinetra::animation::CreateAvatarConstant(
        chain, chainPose, chainPose, nullptr, nullptr, -1, math::trsX(), alloc);
    Avatar* genericAvatar = MakeAvatar();
    genericAvatar->SetName("Generic");
    genericAvatar->SetAsset(generic, chainTable);
    // The bytes are taken before the avatar is destroyed and no longer depend on it.
    const dynamic_array<uint8_t> genericBytes = FuzzEntrySupport::WriteStreamed(*genericAvatar);
    FuzzEntrySupport::DestroyObject(genericAvatar);

    kinetra::test::HumanRig rig(alloc);
    kinetra::animation::AvatarConstant* humanoid = kinetra::animation::CreateAvatarConstant(
        rig.skeleton, rig.local, rig.defaultPose, rig.human, nullptr, -1, math::trsX(), alloc);
    // Keys are formed as for the chain: 0 for the root and the CRC-32 of the full path for the
    // others.
    Avatar::TOSMap humanTable;
    humanTable[0] = "";
    humanTable[kinetra::processCRC32("Hips")] = "Hips";
    humanTable[kinetra::processCRC32("Hips/Spine")] = "Hips/Spine";
    Avatar* humanAvatar = MakeAvatar();
    humanAvatar->SetName("Humanoid");
    humanAvatar->SetAsset(humanoid, humanTable);
    const dynamic_array<uint8_t> humanBytes = FuzzEntrySupport::WriteStreamed(*humanAvatar);
    FuzzEntrySupport::DestroyObject(humanAvatar);

    // Pairs each stored form with a mode byte. The same bytes serve the streamed and the tree
    // reader, since the tree describes the layout that the streamed writer produces.
    const struct
    {
        uint8_t mode;
        const char* name;
        const dynamic_array<uint8_t>* bytes;
    } seeds[] = {{kStreamed, "empty_streamed", &emptyBytes},   {0, "empty_tree", &emptyBytes},
                 {kStreamed, "generic_streamed", &genericBytes}, {0, "generic_tree", &genericBytes},
                 {kStreamed, "humanoid_streamed", &humanBytes},  {0, "humanoid_tree", &humanBytes},
                 {kStreamed | kSwapped, "humanoid_swapped", &humanBytes}};
    for (const auto& s : seeds)
    {
        dynamic_array<uint8_t> seed(kMemDefault);
        // The mode goes first because the fuzz entry takes byte 0 as the mode and hands the rest
        // to the reader.
        seed.push_back(s.mode);
        seed.insert(seed.end(), s.bytes->begin(), s.bytes->end());
        FuzzEntrySupport::WriteSeed(folder, s.name, seed);
    }
    // The constants go before the pose and the skeleton that the generic one was made from.
    kinetra::animation::DestroyAvatarConstant(humanoid, alloc);
    kinetra::animation::DestroyAvatarConstant(generic, alloc);
    kinetra::skeleton::DestroySkeletonPose(chainPose, alloc);
    kinetra::skeleton::DestroySkeleton(chain, alloc);
}
