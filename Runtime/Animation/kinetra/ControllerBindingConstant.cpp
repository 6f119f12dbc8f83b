/*
 * Ties a controller to an avatar and an animation set, and prepares the lookup data that depends
 * on the combination: a private copy of the value descriptions, default values built from that
 * copy, a per-bone map and a root motion flag per layer. The avatar, controller and set are only
 * referenced, so they must outlive the binding.
 */
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"

#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

namespace kinetra
{
namespace animation
{
namespace
{
/// Whether a layer's skeleton mask carries the root-motion bone.
bool LayerCarriesRootMotion(const LayerConstant& layer, uint32_t rootMotionID)
{
    // No mask, or an empty one, restricts nothing, so the layer carries root motion.
    const skeleton::SkeletonMask* mask = layer.m_SkeletonMask.GetOrNull();
    if (mask == nullptr || mask->m_Count == 0)
        return true;
    // The first entry with the matching hash decides: weight 0.5 gives true, weight 0 gives false.
    // A bone absent from a non-empty mask counts as masked out.
    for (uint32_t i = 0; i < mask->m_Count; ++i)
        if (mask->m_Data[i].m_PathHash == rootMotionID)
            return mask->m_Data[i].m_Weight > 0.0f;
    return false;
}
}

ControllerBindingConstant* CreateControllerBindingConstant(const ControllerConstant* controller, const AnimationSet* set,
                                                           const ValueArrayConstant* values, uint32_t valueCount,
                                                           const AvatarConstant* avatar, memory::Allocator& alloc)
{
    ControllerBindingConstant* constant = alloc.Construct<ControllerBindingConstant>();
    constant->m_Avatar = avatar;
    constant->m_Controller = controller;
    constant->m_AnimationSet = set;
    constant->m_ValuesConstant = CreateValueArrayConstantCopy(values, valueCount, alloc);
    // Built from the copy, so the copy has to exist first.
    constant->m_DefaultValues = CreateValueArray(constant->m_ValuesConstant, alloc);

    const skeleton::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.GetOrNull() : nullptr;
    if (skeleton != nullptr && skeleton->m_Count > 0)
    {
        constant->m_SkeletonTQSMap = alloc.AllocateArray<SkeletonTQSMap>(skeleton->m_Count, alignof(SkeletonTQSMap));
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
            constant->m_SkeletonTQSMap[i] = SkeletonTQSMap{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    }
    if (controller != nullptr && controller->m_LayerCount > 0)
    {
        // The ID stays 0 without a skeleton or with an index outside it. Masked layers are then
        // matched against hash 0, while unmasked ones still carry root motion.
        uint32_t rootMotionID = 0;
        if (skeleton != nullptr && avatar->m_RootMotionBoneIndex >= 0 &&
            (uint32_t)avatar->m_RootMotionBoneIndex < skeleton->m_Count)
            rootMotionID = skeleton->m_ID[avatar->m_RootMotionBoneIndex];
        constant->m_LayerRootMotionMask = alloc.AllocateArray<bool>(controller->m_LayerCount, alignof(bool));
        // Layers are dereferenced untested, so every slot must be set, which
        // IsControllerConstantValid checks.
        for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
            constant->m_LayerRootMotionMask[i] = LayerCarriesRootMotion(*controller->m_LayerArray[i], rootMotionID);
    }
    return constant;
}

// Releases what the binding allocated; the avatar, controller and animation set stay with their
// owners.
void DestroyControllerBindingConstant(ControllerBindingConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    DestroyValueArray(constant->m_DefaultValues, alloc);
    DestroyValueArrayConstant(constant->m_ValuesConstant, alloc);
    if (constant->m_SkeletonTQSMap != nullptr)
        alloc.Deallocate(constant->m_SkeletonTQSMap);
    if (constant->m_LayerRootMotionMask != nullptr)
        alloc.Deallocate(constant->m_LayerRootMotionMask);
    alloc.Deallocate(constant);
}
}
}
