// Optimising and restoring the hierarchy of the character an Animator drives:
// the Animator's state decides whether the work is due, the avatar forms do
// it, and the Animator records the new state and rebuilds its bindings.

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/TransformHierarchyOptimization.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
/// The Animator of go when it is optimisable and its hierarchy is in the state wanted, with its avatar root.
Animator* HierarchyAnimator(Orvel::GameObject& go, bool hasTransformHierarchy, Transform*& avatarRoot)
{
    Animator* animator = go.QueryComponent<Animator>();
    if (animator == nullptr || !animator->IsOptimizable() ||
        animator->GetHasTransformHierarchy() != hasTransformHierarchy)
        return nullptr;
    avatarRoot = animator->GetAvatarRoot();
    return avatarRoot != nullptr ? animator : nullptr;
}
} // namespace

void OptimizeTransformHierarchy(Orvel::GameObject& go, const OrvelStr* exposedTransforms, size_t count)
{
    Transform* avatarRoot = nullptr;
    Animator* animator = HierarchyAnimator(go, true, avatarRoot);
    if (animator == nullptr)
        return;
    if (OptimizeTransformHierarchyOfAvatar(go, *animator->GetAvatar(), *avatarRoot, exposedTransforms, count))
        animator->SetHasTransformHierarchy(false);
}

void DeoptimizeTransformHierarchy(Orvel::GameObject& go)
{
    Transform* avatarRoot = nullptr;
    Animator* animator = HierarchyAnimator(go, false, avatarRoot);
    if (animator == nullptr)
        return;
    if (DeoptimizeTransformHierarchyOfAvatar(*animator->GetAvatar(), *avatarRoot))
        animator->SetHasTransformHierarchy(true);
}
