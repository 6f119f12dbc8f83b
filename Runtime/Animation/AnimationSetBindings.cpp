#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/kinetra/Memory.h"

namespace OrvelEngine
{
namespace Animation
{
namespace
{
AnimationSetBindingsCalls gCalls = {0, 0};

AnimationSetBindings* NewBindings(uint32_t clipCount, kinetra::memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    if (memory == nullptr)
        return nullptr;
    AnimationSetBindings* bindings = new (memory) AnimationSetBindings();
    bindings->clipCount = clipCount;
    ++gCalls.created;
    return bindings;
}
}

AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip> >& clips,
                                                 kinetra::memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    return NewBindings((uint32_t)clips.size(), allocator);
}

AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& allocator)
{
    return NewBindings((uint32_t)clips.size(), allocator);
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    ++gCalls.destroyed;
    bindings->~AnimationSetBindings();
    allocator.Deallocate(bindings);
}

AnimationSetBindingsCalls GetAnimationSetBindingsCalls()
{
    return gCalls;
}

void ResetAnimationSetBindingsCalls()
{
    gCalls = AnimationSetBindingsCalls{0, 0};
}
}
}
