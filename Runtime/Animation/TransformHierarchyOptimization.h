#pragma once

// Optimising a character's transform hierarchy: the bone transforms go, the
// Animator keeps the skeleton pose in its own memory, and only the transforms
// something else needs survive, flattened below the avatar root. De-optimising
// rebuilds the bones from the avatar's skeleton, bone paths and default pose.
// The forms here take the avatar and its root; the Animator's own entry
// points check its state, call these and record the new state.

#include <cstddef>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"

class Avatar;
class Transform;
struct HumanDescription;
namespace Orvel
{
class GameObject;
}
namespace kinetra
{
namespace skeleton
{
struct Skeleton;
}
}

/// The topmost transforms below transform (itself included) whose paths from
/// root are no skeleton node: props and mesh objects attached to the bones.
void GetNonSkeletonTransformsRecursive(const kinetra::skeleton::Skeleton& skeleton, const Transform& root,
                                       const Transform& transform, dynamic_array<const Transform*>& result);
/// Moves every skeleton transform below transform directly below root, keeping
/// world poses; non-skeleton subtrees stay with their parents.
void FlattenSkeletonTransformHierarchyRecurse(const dynamic_array<const Transform*>& nonSkeleton, Transform& root,
                                              Transform& transform);
/// Destroys every game object below go that nothing needs: kept are objects
/// with a component besides the Transform, the description's bones, the
/// exposed paths, with keepSkinnedBones the skinned meshes' bones, and the
/// ancestors of all of these.
void RemoveUnnecessaryTransforms(Orvel::GameObject& go, const HumanDescription* description,
                                 const OrvelStr* exposedPaths, size_t count, bool keepSkinnedBones);

/// The optimisation of go's hierarchy for avatar rooted at avatarRoot: skinned
/// meshes lose their bones (moved to their root bone), the skeleton is
/// flattened and what nothing needs is destroyed. False (nothing done) when
/// the avatar has no skeleton.
bool OptimizeTransformHierarchyOfAvatar(Orvel::GameObject& go, const Avatar& avatar, Transform& avatarRoot,
                                        const OrvelStr* exposedTransforms, size_t count);
/// Rebuilds the bone transforms below avatarRoot in the avatar's default pose,
/// reusing transforms by name, and gives skinned meshes their bones back.
bool DeoptimizeTransformHierarchyOfAvatar(const Avatar& avatar, Transform& avatarRoot);

/// The Animator's entry points: go carries the Animator. Optimising needs a
/// valid avatar with a skeleton, the bone transforms in place and an avatar
/// root; afterwards the Animator reads its bones from its own pose. Exposed
/// transforms are kept by their last path component. Any missing condition
/// leaves everything as it is.
void OptimizeTransformHierarchy(Orvel::GameObject& go, const OrvelStr* exposedTransforms, size_t count);
/// Rebuilds the bones of an optimised character and gives its Animator its
/// transforms back; nothing happens unless the hierarchy is optimised.
void DeoptimizeTransformHierarchy(Orvel::GameObject& go);
