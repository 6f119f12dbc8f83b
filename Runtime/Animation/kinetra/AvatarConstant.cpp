/*
 * Builds, upgrades, releases and validates the constant description of an avatar, whose core is
 * three index maps between the avatar, human and root motion skeletons, with -1 for an unmapped
 * node. CreateAvatarConstant fills the maps for new data, while AvatarConstantConvertOldVersion
 * adds the ones that older stored data lacks. ValidateAvatarConstant is a read-only check that
 * counts, indices and arrays agree, so that evaluation can index through the maps without testing
 * each entry. The constant owns its index arrays but not the skeletons, poses and human handed to
 * CreateAvatarConstant.
 */
#include "Runtime/Animation/kinetra/AvatarConstant.h"

#include <cassert>
#include <cstring>

#include "Runtime/Serialize/AllowNameConversions.h"

namespace kinetra
{
namespace animation
{
namespace
{
/// count zeroed 32-bit entries (alignment 4), null for 0.
int32_t* AllocateIndexArray(uint32_t count, memory::Allocator& alloc)
{
    if (count == 0)
        return nullptr;
    // Widened to 64 bits before multiplying: a count of 1073741824 needs 4294967296 bytes, which
    // would wrap to 0 in 32 bits.
    int32_t* indices = static_cast<int32_t*>(alloc.Allocate((uint64_t)count * sizeof(int32_t), 4));
    std::memset(indices, 0, (size_t)count * sizeof(int32_t));
    return indices;
}

/// The reverse map of a stored node map; entries outside the avatar skeleton
/// map nothing (a damaged map must not write past the array).
void BuildReverseIndexArray(AvatarConstant& constant, memory::Allocator& alloc)
{
    const skeleton::Skeleton* avatar = constant.m_AvatarSkeleton.GetOrNull();
    // Relies on the caller having checked isHuman(), as the human is dereferenced without a test.
    const skeleton::Skeleton* humanSkeleton = constant.m_Human->m_Skeleton.Get();
    const uint32_t count = avatar != nullptr ? avatar->m_Count : 0u;
    int32_t* reverse = AllocateIndexArray(count, alloc);
    constant.m_HumanSkeletonReverseIndexArray = reverse;
    constant.m_HumanSkeletonReverseIndexCount = count;
    if (reverse == nullptr)
        return;
    // The smaller of the two counts, so that neither the map nor the human skeleton is read past
    // its end.
    const uint32_t mapped = constant.m_HumanSkeletonIndexCount < humanSkeleton->m_Count ? constant.m_HumanSkeletonIndexCount
                                                                                         : humanSkeleton->m_Count;
    const int32_t* indices = constant.m_HumanSkeletonIndexArray.GetOrNull();
    // SkeletonBuildReverseIndexArray is used only when the map covers every human node and each
    // entry is -1 or an avatar node. Otherwise the loops below build the reverse map entry by
    // entry.
    bool inRange = mapped == humanSkeleton->m_Count;
    for (uint32_t i = 0; i < mapped && inRange; ++i)
        inRange = indices[i] >= -1 && indices[i] < (int32_t)count;
    if (inRange)
    {
        skeleton::SkeletonBuildReverseIndexArray(reverse, indices, humanSkeleton, avatar);
        return;
    }
    // The array starts zeroed, and 0 is a real node, so every entry has to be set to -1 first.
    for (uint32_t i = 0; i < count; ++i)
        reverse[i] = -1;
    for (uint32_t i = 0; i < mapped; ++i)
    {
        // With three avatar nodes, the map {2, 7, 0} skips 7 and gives {2, -1, 0}. If two human
        // nodes name the same avatar node, the later one wins.
        if (indices[i] >= 0 && indices[i] < (int32_t)count)
            reverse[indices[i]] = (int32_t)i;
    }
}
}

// The steps are cumulative: data at version 1 or below gets both the root motion skeleton and the
// reverse map, version 2 only the reverse map.
void AvatarConstantConvertOldVersion(AvatarConstant& constant, int32_t storedVersionAtMost, memory::Allocator* alloc)
{
    assert(alloc != nullptr && "reading an avatar constant needs an allocator");
    // Repeats the check because the assert disappears when NDEBUG is defined.
    if (alloc == nullptr)
        return;
    const skeleton::Skeleton* avatar = constant.m_AvatarSkeleton.GetOrNull();
    if (storedVersionAtMost <= 1 && constant.m_RootMotionBoneIndex != -1 && avatar != nullptr)
    {
        skeleton::Skeleton* rootSkeleton =
            skeleton::CreateSkeleton((int32_t)avatar->m_Count, (int32_t)avatar->m_AxesCount, *alloc);
        skeleton::SkeletonCopy(avatar, rootSkeleton);
        skeleton::SkeletonPose* rootPose = skeleton::CreateSkeletonPose<math::trsX>(rootSkeleton, *alloc);
        const skeleton::SkeletonPose* avatarPose = constant.m_AvatarSkeletonPose.GetOrNull();
        if (avatarPose != nullptr)
        {
            // Copies only the nodes both poses have, so a stored pose that is shorter or empty is
            // not read past its end.
            const uint32_t n = avatarPose->m_Count < rootPose->m_Count ? avatarPose->m_Count : rootPose->m_Count;
            for (uint32_t i = 0; i < n; ++i)
                rootPose->m_X[i] = avatarPose->m_X[i];
        }
        // The root motion skeleton is a full copy of the avatar's, so node i maps to node i; three
        // nodes give {0, 1, 2}.
        int32_t* indices = AllocateIndexArray(avatar->m_Count, *alloc);
        for (uint32_t i = 0; i < avatar->m_Count; ++i)
            indices[i] = (int32_t)i;
        constant.m_RootMotionSkeleton = rootSkeleton;
        constant.m_RootMotionSkeletonPose = rootPose;
        constant.m_RootMotionSkeletonIndexArray = indices;
        constant.m_RootMotionSkeletonIndexCount = avatar->m_Count;
    }
    if (storedVersionAtMost <= 2 && constant.isHuman())
        BuildReverseIndexArray(constant, *alloc);
}

// Lets data stored under the names m_Skeleton and m_SkeletonPose load into m_AvatarSkeleton and
// m_AvatarSkeletonPose.
void AvatarConstant::InitializeClass()
{
    RegisterAllowNameConversion(GetTypeString(), "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion(GetTypeString(), "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// Stores the given pointers without copying what they point to and allocates only the index maps.
// The human takes precedence: the root motion map is built only when there is no human.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human,
                                     skeleton::Skeleton* rootMotionSkeleton, int32_t rootMotionBone,
                                     const math::trsX& rootMotionBoneX, memory::Allocator& alloc)
{
    AvatarConstant* constant = alloc.Construct<AvatarConstant>();
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = pose;
    constant->m_DefaultPose = defaultPose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionBone;
    constant->m_RootMotionBoneX = rootMotionBoneX;

    const uint32_t avatarCount = skeleton != nullptr ? skeleton->m_Count : 0u;
    if (human != nullptr)
    {
        const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.GetOrNull();
        // A human without a skeleton counts as having no nodes, which leaves its index array null.
        const uint32_t humanCount = humanSkeleton != nullptr ? humanSkeleton->m_Count : 0u;
        int32_t* indices = AllocateIndexArray(humanCount, alloc);
        constant->m_HumanSkeletonIndexCount = humanCount;
        constant->m_HumanSkeletonIndexArray = indices;
        // Without an avatar skeleton every entry must become -1, because the zeroed array would
        // map all human nodes to avatar node 0.
        if (indices != nullptr && skeleton != nullptr)
            skeleton::SkeletonBuildIndexArray(indices, humanSkeleton, skeleton);
        else if (indices != nullptr)
            for (uint32_t i = 0; i < humanCount; ++i)
                indices[i] = -1;
        int32_t* reverse = AllocateIndexArray(avatarCount, alloc);
        constant->m_HumanSkeletonReverseIndexCount = avatarCount;
        constant->m_HumanSkeletonReverseIndexArray = reverse;
        // A non-null array means avatarCount is above 0, so the avatar skeleton exists here.
        if (reverse != nullptr)
        {
            // No human nodes means no avatar node has a counterpart.
            if (indices != nullptr)
                skeleton::SkeletonBuildReverseIndexArray(reverse, indices, humanSkeleton, skeleton);
            else
                for (uint32_t i = 0; i < avatarCount; ++i)
                    reverse[i] = -1;
        }
    }
    else if (rootMotionBone != -1 && rootMotionSkeleton != nullptr)
    {
        // Maps root motion nodes to avatar nodes, with the same -1 fallback as the human map.
        int32_t* indices = AllocateIndexArray(rootMotionSkeleton->m_Count, alloc);
        constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        constant->m_RootMotionSkeletonIndexArray = indices;
        if (indices != nullptr && skeleton != nullptr)
            skeleton::SkeletonBuildIndexArray(indices, rootMotionSkeleton, skeleton);
        else if (indices != nullptr)
            for (uint32_t i = 0; i < rootMotionSkeleton->m_Count; ++i)
                indices[i] = -1;
    }
    return constant;
}

// Frees the three index arrays and the record itself. The skeletons, poses and human it points to
// are left alone.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    if (!constant->m_HumanSkeletonIndexArray.IsNull())
        alloc.Deallocate(constant->m_HumanSkeletonIndexArray.Get());
    if (!constant->m_HumanSkeletonReverseIndexArray.IsNull())
        alloc.Deallocate(constant->m_HumanSkeletonReverseIndexArray.Get());
    if (!constant->m_RootMotionSkeletonIndexArray.IsNull())
        alloc.Deallocate(constant->m_RootMotionSkeletonIndexArray.Get());
    alloc.Deallocate(constant);
}

// Does nothing; the index arrays are released in DestroyAvatarConstant.
void ClearAvatarConstant(AvatarConstant*, memory::Allocator&)
{
}

namespace
{
// A missing skeleton is valid. The arrays are tested for presence before the loop reads them.
bool ValidSkeleton(const skeleton::Skeleton* s)
{
    if (s == nullptr)
        return true;
    if (s->m_Count != 0 && (s->m_Node.IsNull() || s->m_ID.IsNull()))
        return false;
    if (s->m_AxesCount != 0 && s->m_AxesArray.IsNull())
        return false;
    for (uint32_t i = 0; i < s->m_Count; ++i)
    {
        const skeleton::Node& node = s->m_Node[i];
        // A parent must come before its child, so node 3 may only name -1 to 2. This rules out
        // cycles and lets a single forward pass visit parents first.
        if (node.m_ParentId < -1 || node.m_ParentId >= (int32_t)i)
            return false;
        // The cast matters: compared as unsigned, an index of -1 would become 4294967295 and be
        // rejected.
        if (node.m_AxesId < -1 || node.m_AxesId >= (int32_t)s->m_AxesCount)
            return false;
    }
    return true;
}

// Treats a missing skeleton as empty, so counts can be compared without a null test.
uint32_t NodeCount(const skeleton::Skeleton* s)
{
    return s != nullptr ? s->m_Count : 0u;
}

/// Absent, empty (what the streamed writer stores for an absent pose) or one
/// transform per node.
bool ValidPose(const skeleton::SkeletonPose* pose, const skeleton::Skeleton* s)
{
    if (pose == nullptr || pose->m_Count == 0)
        return true;
    // A pose with entries but no skeleton fails here, as NodeCount is then 0.
    return pose->m_Count == NodeCount(s) && !pose->m_X.IsNull();
}

/// count entries, each -1 or a node below nodeCount.
bool ValidIndices(const int32_t* indices, uint32_t count, uint32_t nodeCount)
{
    // Tested first so that the loop never reads a null array; a count of 0 needs no array.
    if (count != 0 && indices == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] < -1 || indices[i] >= (int32_t)nodeCount)
            return false;
    }
    return true;
}

// Checks the human's skeleton and pose first, then each table that points into its nodes, bones or
// colliders.
bool ValidHuman(const human::Human& h)
{
    const skeleton::Skeleton* s = h.m_Skeleton.GetOrNull();
    if (!ValidSkeleton(s) || !ValidPose(h.m_SkeletonPose.GetOrNull(), s))
        return false;
    const uint32_t nodeCount = NodeCount(s);
    // Retargeting and IK start from the human's default pose: one transform per node.
    const skeleton::SkeletonPose* defaultPose = h.m_SkeletonPose.GetOrNull();
    // Stricter than ValidPose, which also accepts an absent or empty pose: a human with 20 nodes
    // and an empty pose passes there and is refused here.
    if (nodeCount != 0 && (defaultPose == nullptr || defaultPose->m_Count != nodeCount))
        return false;
    if (!ValidIndices(h.m_HumanBoneIndex, human::kLastBone, nodeCount))
        return false;
    // A human with an empty skeleton is evaluated as none.
    if (nodeCount != 0)
    {
        for (uint32_t b = 0; b < (uint32_t)human::kLastBone; ++b)
        {
            // Optional bones may be -1, but those that RequiredBone names must have a node.
            if (human::RequiredBone(b) && h.m_HumanBoneIndex[b] == -1)
                return false;
        }
    }
    for (const hand::Hand* hand : {h.m_LeftHand.GetOrNull(), h.m_RightHand.GetOrNull()})
    {
        if (hand != nullptr && !ValidIndices(hand->m_HandBoneIndex, hand::s_BoneCount, nodeCount))
            return false;
    }
    // A hand that is flagged as present must exist; a hand stored without its flag is accepted.
    if ((h.m_HasLeftHand && h.m_LeftHand.IsNull()) || (h.m_HasRightHand && h.m_RightHand.IsNull()))
        return false;
    // Here the limit is the number of colliders rather than nodes, with -1 for a bone that has
    // none.
    if (!ValidIndices(h.m_ColliderIndex, human::kLastBone, h.m_ColliderCount))
        return false;
    if ((h.m_ColliderCount != 0 && h.m_ColliderArray.IsNull()) || (h.m_HandlesCount != 0 && h.m_Handles.IsNull()))
        return false;
    for (uint32_t i = 0; i < h.m_HandlesCount; ++i)
    {
        // Unlike the bone tables, a handle has no "none" value: its parent must be one of the
        // human bones.
        if (h.m_Handles[i].m_ParentHumanIndex >= (uint32_t)human::kLastBone)
            return false;
    }
    return true;
}
}

// Reads the constant without changing it and stops at the first mismatch; a null constant is
// refused.
bool ValidateAvatarConstant(const AvatarConstant* constant)
{
    if (constant == nullptr)
        return false;
    const skeleton::Skeleton* avatar = constant->m_AvatarSkeleton.GetOrNull();
    const skeleton::Skeleton* rootSkeleton = constant->m_RootMotionSkeleton.GetOrNull();
    // The skeletons come first because the later checks measure poses and maps against their node
    // counts.
    if (!ValidSkeleton(avatar) || !ValidSkeleton(rootSkeleton))
        return false;
    const uint32_t avatarCount = NodeCount(avatar);
    if (!ValidPose(constant->m_AvatarSkeletonPose.GetOrNull(), avatar) ||
        !ValidPose(constant->m_DefaultPose.GetOrNull(), avatar) ||
        !ValidPose(constant->m_RootMotionSkeletonPose.GetOrNull(), rootSkeleton))
        return false;
    if (constant->m_SkeletonNameIDCount != 0 && constant->m_SkeletonNameIDArray.IsNull())
        return false;
    // Without an avatar skeleton the count is 0, so only -1 passes.
    if (constant->m_RootMotionBoneIndex < -1 || constant->m_RootMotionBoneIndex >= (int32_t)avatarCount)
        return false;

    // Stays 0 without a human, so a human map that has entries is then refused.
    uint32_t humanCount = 0;
    if (!constant->m_Human.IsNull())
    {
        if (!ValidHuman(*constant->m_Human))
            return false;
        humanCount = NodeCount(constant->m_Human->m_Skeleton.GetOrNull());
    }
    // Node maps: human to avatar, avatar to human, root motion to avatar.
    if (constant->m_HumanSkeletonIndexCount != 0 && constant->m_HumanSkeletonIndexCount != humanCount)
        return false;
    // A count of 0 means the map is absent and is accepted; any other count has to match the
    // skeleton the map is indexed by.
    if (constant->m_HumanSkeletonReverseIndexCount != 0 && constant->m_HumanSkeletonReverseIndexCount != avatarCount)
        return false;
    if (constant->m_RootMotionSkeletonIndexCount != 0 &&
        constant->m_RootMotionSkeletonIndexCount != NodeCount(rootSkeleton))
        return false;
    // Where isHuman() holds the human map may not be absent, since AssembleOutput places the body
    // through it; the reverse map still may be.
    if (constant->isHuman() && constant->m_HumanSkeletonIndexCount != humanCount)
        return false;
    // The counts are known to fit by now, so what remains is that each entry is -1 or a node of
    // the skeleton the map leads to.
    return ValidIndices(constant->m_HumanSkeletonIndexArray.GetOrNull(), constant->m_HumanSkeletonIndexCount, avatarCount) &&
           ValidIndices(constant->m_HumanSkeletonReverseIndexArray.GetOrNull(), constant->m_HumanSkeletonReverseIndexCount,
                        humanCount) &&
           ValidIndices(constant->m_RootMotionSkeletonIndexArray.GetOrNull(), constant->m_RootMotionSkeletonIndexCount,
                        avatarCount);
}
}
}
