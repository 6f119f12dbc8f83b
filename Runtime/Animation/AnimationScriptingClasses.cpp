#include "Runtime/Animation/AnimationScriptingClasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/Types/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace
{
AnimationScriptingClasses* gAnimationScriptingClasses = nullptr;
bool gCallbacksRegistered = false;

MonoClass* EngineClass(const char* name)
{
    return OptionalType(kEngineAssemblyName, kEngineNameSpace, name);
}
} // namespace

void InitializeAnimationScriptingClasses()
{
    AnimationScriptingClasses* table = static_cast<AnimationScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(AnimationScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->animationEvent = EngineClass("AnimationEvent");
    table->animationState = EngineClass("AnimationState");
    table->animator = EngineClass("Animator");
    table->animatorClipInfo = EngineClass("AnimatorClipInfo");
    table->animatorStateInfo = EngineClass("AnimatorStateInfo");
    table->animatorTransitionInfo = EngineClass("AnimatorTransitionInfo");
    table->animatorControllerPlayable = EngineClass("AnimatorControllerPlayable");
    table->humanBone = EngineClass("HumanBone");
    table->skeletonBone = EngineClass("SkeletonBone");
    CleanupAnimationScriptingClasses();
    gAnimationScriptingClasses = table;
}

void CleanupAnimationScriptingClasses()
{
    if (gAnimationScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gAnimationScriptingClasses);
    gAnimationScriptingClasses = nullptr;
}

AnimationScriptingClasses* GetAnimationScriptingClassesPtr()
{
    if (gAnimationScriptingClasses == nullptr)
    {
        InitializeAnimationScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gCallbacksRegistered)
        {
            gCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeAnimationScriptingClasses, &CleanupAnimationScriptingClasses);
        }
    }
    return gAnimationScriptingClasses;
}

AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    return *GetAnimationScriptingClassesPtr();
}
