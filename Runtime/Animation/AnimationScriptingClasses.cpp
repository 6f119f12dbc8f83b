#include "Runtime/Animation/AnimationScriptingClasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"

namespace
{
AnimationScriptingClasses* gAnimationScriptingClasses = nullptr;
bool gCallbacksRegistered = false;

const char* const kDirectorNameSpace = "OrvelEngine.Experimental.Director";

MonoClass* EngineClass(const char* name)
{
    return OptionalType(kEngineAssemblyName, kEngineNameSpace, name);
}

/// A class the animation code cannot do without: its absence is logged.
MonoClass* RequiredEngineClass(const char* name)
{
    return RequireType(kEngineAssemblyName, kEngineNameSpace, name);
}
} // namespace

void InitializeAnimationScriptingClasses()
{
    AnimationScriptingClasses* table = static_cast<AnimationScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(AnimationScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->animationEvent = RequiredEngineClass("AnimationEvent");
    table->animationState = EngineClass("AnimationState");
    table->animator = EngineClass("Animator");
    table->animatorClipInfo = EngineClass("AnimatorClipInfo");
    table->animatorStateInfo = RequiredEngineClass("AnimatorStateInfo");
    table->animatorTransitionInfo = RequiredEngineClass("AnimatorTransitionInfo");
    table->animatorControllerPlayable = OptionalType(kEngineAssemblyName, kDirectorNameSpace, "AnimatorControllerPlayable");
    table->humanBone = RequiredEngineClass("HumanBone");
    table->skeletonBone = RequiredEngineClass("SkeletonBone");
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
