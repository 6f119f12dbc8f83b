#pragma once

// The bindings of an Animator's evaluated values to its hierarchy. For one set
// of merged clip bindings and one hierarchy, the generic binding constant says
// which transform, component or script property each value drives (with the
// controller binding constant and its default values); for one avatar, the
// avatar binding constant says which transform stands for each skeleton node.
// Both come in a normal form, for a full transform hierarchy, and an Opt form,
// for a flattened one whose skeleton lives in the avatar's pose. The writers
// store evaluated values back: transforms on the Animator's write job without
// notifications, properties on the main thread.

#include <cstdint>

#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Settings/ModuleInterfaces.h"

class Object;
class Transform;

namespace kinetra
{
struct ValueArray;
class crc32;
namespace skeleton
{
template<class T>
struct SkeletonPoseT;
}
namespace animation
{
struct AvatarConstant;
struct ControllerConstant;
struct ControllerBindingConstant;
}
}

namespace OrvelEngine
{
namespace Animation
{
struct AnimationSetBindings;

/// One transform of the hierarchy: its path hash, itself and its avatar skeleton node (-1 when none).
struct BoundTransform
{
    uint32_t pathHash;
    Transform* transform;
    int32_t skeletonIndex;
};

/// A transform left as a direct child of a flattened hierarchy's root.
struct ExposedTransform
{
    Transform* transform;
    /// Its skeleton node by name.
    int32_t skeletonIndex;
    /// The node of its skinned mesh's root bone when the skeleton has it, else skeletonIndex.
    int32_t skinRootSkeletonIndex;
};

struct AvatarBindingConstant
{
    uint32_t skeletonBindingsCount;
    /// The transform of each skeleton node, or null.
    Transform** skeletonBindings;
    /// 3 when some skeleton node is bound, else 0.
    uint32_t transformChangedMask;
    /// The root's game object (0 without one, and in the Opt form).
    int32_t rootGameObjectInstanceID;
    uint64_t exposedTransformCount;
    ExposedTransform* exposedTransforms;
    /// The pose of the bound skeleton (normal form with a skeleton, else null).
    kinetra::skeleton::SkeletonPoseT<math::trsX>* skeletonPose;
};

struct AnimatorGenericBindingConstant
{
    /// Transform values bound (after constant optimisation): bindType is the
    /// attribute (1 position, 2 rotation, 3 scale, 4 Euler), targetObject the transform or null.
    uint64_t transformBindingsCount;
    BoundCurve* transformBindings;
    uint64_t genericBindingsCount;
    BoundCurve* genericBindings;
    uint64_t genericPPtrBindingsCount;
    BoundCurve* genericPPtrBindings;
    /// Opt form: per exposed transform whether its node's scale is animated.
    bool* exposedTransformHasScale;
    uint32_t transformChangedMask;
    bool hasRectTransform;
    kinetra::animation::ControllerBindingConstant* controllerBindingConstant;
    /// Constant optimisation was asked for and every constant transform value matched the scene.
    bool allowConstantCurveOptimization;
    /// The root transform's own value among the positions, rotations or scales; -1 when not animated.
    int32_t rootPositionIndex;
    int32_t rootRotationIndex;
    int32_t rootScaleIndex;
};

/// Appends transform (its hash the checksum of hash) and, depth first, its descendants.
void GenerateTransformBindingMapRecursive(Transform& transform, const kinetra::crc32& hash,
                                          dynamic_array<BoundTransform>& bindings,
                                          const kinetra::animation::AvatarConstant* avatar, bool useSkeleton);
int FindTransformBindingIndexByBindingHash(const dynamic_array<BoundTransform>& bindings, uint32_t hash);
int FindTransformBindingIndexBySkeletonIndex(const dynamic_array<BoundTransform>& bindings, int skeletonIndex);
/// The index of nameID in the avatar's skeleton name IDs, or -1.
int SkeletonFindNodeIndexByNameID(const kinetra::animation::AvatarConstant* avatar, uint32_t nameID);

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                   kinetra::memory::Allocator& allocator);
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                      kinetra::memory::Allocator& allocator);
/// Null is ignored.
void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, kinetra::memory::Allocator& allocator);

/// The bound transforms' local positions and rotations into pose.
void GetHumanTransformPropertyValues(const AvatarBindingConstant& binding,
                                     kinetra::skeleton::SkeletonPoseT<math::trsX>& pose);
/// The pose's translations and rotations into the bound transforms (from node 1 with skipFirstNode).
void SetHumanTransformPropertyValues(const AvatarBindingConstant& binding,
                                     const kinetra::skeleton::SkeletonPoseT<math::trsX>& pose, bool skipFirstNode);

/// How many of the set's transform bindings must be bound: the animated ones,
/// then up to the last constant one whose values differ from the current ones
/// (of transforms[i] per binding, or of the avatar pose when transforms is null).
uint64_t CalculateTransformBindingSizeBasedOnConstantOptimization(const AnimationSetBindings& set,
                                                                  const dynamic_array<Transform*>* transforms,
                                                                  const kinetra::animation::AvatarConstant* avatar);

/// animator is the Animator the bindings belong to (the binding itself does not use it).
AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const kinetra::animation::AvatarConstant* avatar,
                                                              const kinetra::animation::ControllerConstant* controller,
                                                              bool allowConstantClipSamplingOptimization,
                                                              kinetra::memory::Allocator& allocator, Object* animator);
AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const kinetra::animation::AvatarConstant* avatar,
                                                                 const kinetra::animation::ControllerConstant* controller,
                                                                 const AvatarBindingConstant& avatarBinding,
                                                                 bool allowConstantClipSamplingOptimization,
                                                                 kinetra::memory::Allocator& allocator, Object* animator);
/// Null is ignored.
void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* constant, kinetra::memory::Allocator& allocator);

/// The default values: the scene's (or with fromScene clear the avatar pose's)
/// transform values, the bound properties' current values, then the controller's defaults.
void InitializeDefaultValues(AnimatorGenericBindingConstant& constant, const kinetra::animation::AvatarConstant* avatar,
                             bool fromScene);

/// Transform values into the bound transforms, setting their changed flags;
/// no notification (safe on the Animator's write job). skip is left alone.
void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values,
                                       Transform* skip);
/// Main thread: float values into the bound properties, one awake per run of changes to one object.
void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values);
/// Main thread: object references (int values) into the bound properties.
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values);
/// Whether the root's own curves write anything (its scale, or its position or rotation unless skipped); inline,
/// since the move step asks it of every Animator every frame and most rigs bind no curve of their root.
inline bool HasGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant,
                                                  bool skipPositionAndRotation)
{
    if (!skipPositionAndRotation && (constant.rootPositionIndex != -1 || constant.rootRotationIndex != -1))
        return true;
    return constant.rootScaleIndex != -1;
}
void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values,
                                           Transform& root, bool skipPositionAndRotation);
/// Main thread: the transforms flagged by the writers send their change messages.
void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant* constant,
                                         const AvatarBindingConstant* avatarBinding);
void SetFlattenedSkeletonTransformsMainThread(Transform& root, const AvatarBindingConstant* avatarBinding);

/// Object-destroyed callbacks: the entries of the destroyed object are cleared.
void GenericBindingCallback(void* userData, void* sender, int eventCode);
void AvatarBindingCallback(void* userData, void* sender, int eventCode);
void RegisterAvatarBindingObjects(AvatarBindingConstant* binding);
void UnregisterAvatarBindingObjects(AvatarBindingConstant* binding);
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant* binding);
/// Clears every skeleton slot and exposed transform equal to object.
void InvalidateAvatarBindingObject(AvatarBindingConstant* binding, const Object* object);
}
}
