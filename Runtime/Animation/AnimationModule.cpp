// The module functions of animation: at module initialisation the animator
// skinning hook and the IAnimation interface are installed, at clean-up both
// are removed. Class registration comes from the class list and the internal
// calls from the scripting bindings.

#include "Runtime/Animation/AnimationModule.h"

#include <new>

#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"

bool KinetraAnimation::PathHashesToIndices(Orvel::Component&, const uint32_t*, size_t, uint16_t*)
{
    return false;
}

void KinetraAnimation::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (OrvelEngine::Animation::GenericAnimationBindingCache* cache =
            OrvelEngine::Animation::GetGenericAnimationBindingCachePtr())
        cache->RegisterIAnimationBinding(classID, customType, binding);
}

void InitializeModule_Animation()
{
    gCalculateAnimatorSkinMatricesFunc = &DoCalculateAnimatorSkinMatrices;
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
    SetIAnimation(nullptr);
}
