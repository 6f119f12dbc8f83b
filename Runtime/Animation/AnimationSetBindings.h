#pragma once

// The binding table of a controller's clips: the animation set that carries
// the clip records and the parameter index map. This is the least form the
// controller assets need until the set bindings are built: the calls are
// counted and give an empty set.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;

namespace kinetra
{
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
struct AnimationSetBindings
{
    /// The animation set of the bound clips; null in the empty set.
    kinetra::animation::AnimationSet* animationSet;
    /// Number of clips the set was asked for.
    uint32_t clipCount;

    AnimationSetBindings() : animationSet(nullptr), clipCount(0) {}
};

/// The bindings of a controller's clips, from allocator; null for a null constant.
AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip> >& clips,
                                                 kinetra::memory::Allocator& allocator);
/// The bindings of a plain list of clips.
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& allocator);
/// Frees bindings made by either Create (null is allowed).
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& allocator);

/// How often each entry ran since the last reset (tests of the callers).
struct AnimationSetBindingsCalls
{
    int created;
    int destroyed;
};
AnimationSetBindingsCalls GetAnimationSetBindingsCalls();
void ResetAnimationSetBindingsCalls();
}
}
