#pragma once

// The merged bindings of the clips one controller (or override controller, or
// plain clip list) plays: every distinct generic binding of every clip gets one
// slot of one Kinetra value constant, each clip gets index tables from those
// slots to its own curves, Transform bindings constant in every clip are moved
// to the end with their values, and each controller layer gets the mask of the
// values its skeleton mask lets through. Immutable once built; shared by every
// Animator that plays the owner.

#include <cstdint>

#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;

namespace kinetra
{
struct ValueArrayConstant;
namespace memory
{
class Allocator;
}
namespace animation
{
struct AnimationSet;
struct ControllerConstant;
}
}

namespace OrvelEngine
{
namespace Animation
{
/// One Transform value of the set: the path hash and the attribute (1 position,
/// 2 rotation, 3 scale, 4 Euler rotation).
struct TransformBinding
{
    uint32_t path;
    uint32_t attribute;
};

struct AnimationSetBindings
{
    /// Float bindings in set order (muscles excluded).
    uint64_t genericBindingsCount;
    GenericBinding* genericBindings;
    /// Object-reference bindings in set order.
    uint64_t genericPPtrBindingsCount;
    GenericBinding* genericPPtrBindings;
    /// The leading transform bindings that some clip animates.
    uint64_t animatedTransformBindingsCount;
    /// Animated ones first, then the ones constant in every clip.
    uint64_t transformBindingsCount;
    TransformBinding* transformBindings;
    /// For each constant transform binding in order its 3 or 4 values.
    uint64_t constantValuesCount;
    float* constantValues;
    kinetra::animation::AnimationSet* animationSet;
};

/// The core: the bindings of clips (null entries allowed) for layerCount
/// layers; controllerValues (or null) are the controller's parameters, which
/// Animator float curves of the same name feed.
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, uint32_t layerCount,
                                                 const kinetra::ValueArrayConstant* controllerValues,
                                                 kinetra::memory::Allocator& allocator);
/// One layer and no controller values (a plain list of clips).
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& allocator);
/// A controller's layers and parameters with its layer masks; null without a controller.
AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& allocator);
/// The same with the clip references resolved (loaded on demand; a missing one is a null clip).
AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip> >& clips,
                                                 kinetra::memory::Allocator& allocator);
/// Frees bindings made by any Create through the same allocator (null is allowed).
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& allocator);
}
}
