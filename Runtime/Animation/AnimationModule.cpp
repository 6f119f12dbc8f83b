// The module functions of animation: at module initialisation the animator
// skinning hook and the IAnimation interface are installed, at clean-up both
// are removed. Class registration comes from the class list and the internal
// calls from the scripting bindings.

#include "Runtime/Animation/AnimationModule.h"

#include <new>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Gives null both for a null component and for one of another class, so callers have a single
// result to test. The class check must come before the cast, because static_cast verifies nothing
// at run time.
Animator* ModuleAnimatorOf(Orvel::Component* component)
{
    return component != nullptr && component->IsDerivedFrom(ClassTraits_Animator::kClassID)
               ? static_cast<Animator*>(component)
               : nullptr;
}
} // namespace

// The node for pathHashes[i] goes to indices[i], so indices needs room for count entries. The
// early refusals log nothing; only an unknown hash reports an error. A count of 0 succeeds once a
// skeleton is found.
bool KinetraAnimation::PathHashesToIndices(Orvel::Component& component, const uint32_t* pathHashes, size_t count,
                                           uint16_t* indices)
{
    Animator* animator = ModuleAnimatorOf(&component);
    // With its transforms the bones are read from them.
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    // An instance ID of 0 gives null without converting the reference.
    Avatar* avatar =
        animator->GetAvatarPPtr().GetInstanceID() != 0 ? static_cast<Avatar*>(animator->GetAvatarPPtr()) : nullptr;
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return false;
    const kinetra::skeleton::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t node = kinetra::skeleton::SkeletonFindNode(skeleton, pathHashes[i]);
        // Stored before the test, so -1 narrows to 65535. If the third hash is unknown, entries 0
        // and 1 hold nodes, entry 2 holds 65535 and the later ones keep their old contents.
        indices[i] = (uint16_t)node;
        if (node != -1)
            continue;
        ErrorStringObject(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the "
                                 "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                                 "SkinnedMeshRenderer.",
                                 avatar != nullptr ? avatar->GetName() : "NULL"),
                          avatar != nullptr ? avatar->GetInstanceID() : 0);
        return false;
    }
    return true;
}

JobFence& KinetraAnimation::GetReadWriteGlobalSpaceSkeletonPoseFence(Orvel::Component* component)
{
    // A null component or one that is not an Animator falls through to the base implementation's
    // fence.
    if (Animator* animator = ModuleAnimatorOf(component))
        return animator->GetGlobalPoseFence();
    return IAnimation::GetReadWriteGlobalSpaceSkeletonPoseFence(component);
}

void KinetraAnimation::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    // Without a cache the binding is dropped, not queued, so the cache has to exist before
    // bindings are registered.
    if (OrvelEngine::Animation::GenericAnimationBindingCache* cache =
            OrvelEngine::Animation::GetGenericAnimationBindingCachePtr())
        cache->RegisterIAnimationBinding(classID, customType, binding);
}

void InitializeModule_Animation()
{
    gCalculateAnimatorSkinMatricesFunc = &DoCalculateAnimatorSkinMatrices;
    // Allocation and construction are separate steps here, so clean-up has to run the destructor
    // and free the block itself, under the same memory label.
    void* memory = ORVEL_MALLOC_ALIGNED(kMemAnimation, sizeof(KinetraAnimation), 16);
    SetIAnimation(new (memory) KinetraAnimation());
}

void CleanupModule_Animation()
{
    gCalculateAnimatorSkinMatricesFunc = nullptr;
    IAnimation* animation = GetIAnimation();
    if (animation != nullptr)
    {
        animation->~IAnimation();
        ORVEL_FREE(kMemAnimation, animation);
    }
    // Cleared even when nothing was installed; after the free above, the old pointer must not stay
    // reachable through GetIAnimation.
    SetIAnimation(nullptr);
}
