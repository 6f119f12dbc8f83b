#pragma once

// The avatar constant: an avatar's skeleton and default poses, its optional
// human, the node maps between the human's skeleton and the avatar's, and the
// skeleton root motion is computed on; its creation, stored form (with every
// type inside it) and the check that a loaded one is safe to evaluate.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Animation/kinetra/Skeleton.h"

namespace kinetra
{
namespace animation
{
struct AvatarConstant;

/// Rebuilds what stored versions before the current one lack (the root motion
/// skeleton up to version 1, the reverse node map up to version 2) from the
/// allocator of the reading transfer.
void AvatarConstantConvertOldVersion(AvatarConstant& constant, int32_t storedVersionAtMost, memory::Allocator* alloc);

/// A compiled avatar; read-only once built or loaded. It owns its three index
/// arrays and only points to the rest.
struct alignas(16) AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<human::Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex;
    math::trsX m_RootMotionBoneX;
    OffsetPtr<skeleton::Skeleton> m_RootMotionSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    AvatarConstant()
        : m_SkeletonNameIDCount(0), m_HumanSkeletonIndexCount(0), m_HumanSkeletonReverseIndexCount(0),
          m_RootMotionBoneIndex(-1), m_RootMotionSkeletonIndexCount(0) {}

    /// Whether the avatar is humanoid: a human whose skeleton has nodes.
    bool isHuman() const
    {
        return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->m_Count > 0;
    }

    /// Registers the older field names of the stored form (once, at start-up).
    static void InitializeClass();

    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        transfer.Transfer(m_DefaultPose, "m_DefaultPose");
        TransferOffsetPtrArray(transfer, "m_SkeletonNameIDArray", m_SkeletonNameIDCount, m_SkeletonNameIDArray);
        transfer.Transfer(m_Human, "m_Human");
        TransferOffsetPtrArray(transfer, "m_HumanSkeletonIndexArray", m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray);
        TransferOffsetPtrArray(transfer, "m_HumanSkeletonReverseIndexArray", m_HumanSkeletonReverseIndexCount,
                               m_HumanSkeletonReverseIndexArray);
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        TransferOffsetPtrArray(transfer, "m_RootMotionSkeletonIndexArray", m_RootMotionSkeletonIndexCount,
                               m_RootMotionSkeletonIndexArray);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.IsVersionSmallerOrEqual(2))
                AvatarConstantConvertOldVersion(*this, transfer.IsVersionSmallerOrEqual(1) ? 1 : 2,
                                                GetTransferAllocator(transfer));
        }
    }
};

static_assert(sizeof(AvatarConstant) == 176 && alignof(AvatarConstant) == 16, "an avatar constant is 176 bytes");
static_assert(offsetof(AvatarConstant, m_AvatarSkeletonPose) == 8 && offsetof(AvatarConstant, m_DefaultPose) == 16 &&
                  offsetof(AvatarConstant, m_SkeletonNameIDCount) == 24 &&
                  offsetof(AvatarConstant, m_SkeletonNameIDArray) == 32 && offsetof(AvatarConstant, m_Human) == 40 &&
                  offsetof(AvatarConstant, m_HumanSkeletonIndexCount) == 48 &&
                  offsetof(AvatarConstant, m_HumanSkeletonIndexArray) == 56 &&
                  offsetof(AvatarConstant, m_HumanSkeletonReverseIndexCount) == 64 &&
                  offsetof(AvatarConstant, m_HumanSkeletonReverseIndexArray) == 72 &&
                  offsetof(AvatarConstant, m_RootMotionBoneIndex) == 80 &&
                  offsetof(AvatarConstant, m_RootMotionBoneX) == 96 &&
                  offsetof(AvatarConstant, m_RootMotionSkeleton) == 144 &&
                  offsetof(AvatarConstant, m_RootMotionSkeletonPose) == 152 &&
                  offsetof(AvatarConstant, m_RootMotionSkeletonIndexCount) == 160 &&
                  offsetof(AvatarConstant, m_RootMotionSkeletonIndexArray) == 168,
              "avatar constant layout");

/// A new constant pointing to the given parts (each may be null; the root
/// motion skeleton may be null when rootMotionBone is -1), with the node maps
/// it owns: human to avatar skeleton and back for a human, else root motion
/// skeleton to avatar skeleton when rootMotionBone is set.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human,
                                     skeleton::Skeleton* rootMotionSkeleton, int32_t rootMotionBone,
                                     const math::trsX& rootMotionBoneX, memory::Allocator& alloc);
/// Frees the three index arrays and the record; null is ignored.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc);
/// Nothing to clear: the constant owns no object references.
void ClearAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc);

/// Whether a loaded constant can be evaluated without reading outside its
/// arrays: every node map entry is -1 or a node of its target skeleton,
/// parents come before their nodes, axes ids lie in the axes array, poses have
/// their skeleton's node count, human and finger bones are -1 or human
/// skeleton nodes (required bones present), collider indices lie in the
/// collider array and handles hang from body bones.
bool ValidateAvatarConstant(const AvatarConstant* constant);
}
}
