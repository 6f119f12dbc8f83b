#pragma once

// The engine assembly's classes the animation code hands to scripts, looked
// up once per scripting domain; a class the assembly lacks stays null (the
// required ones, events, state and transition infos and the two description
// bones, are logged as missing).

#include "Runtime/MonoTypes/ScriptingTypes.h"

struct AnimationScriptingClasses
{
    MonoClass* animationEvent;
    MonoClass* animationState;
    MonoClass* animator;
    MonoClass* animatorClipInfo;
    MonoClass* animatorStateInfo;
    MonoClass* animatorTransitionInfo;
    MonoClass* animatorControllerPlayable;
    MonoClass* humanBone;
    MonoClass* skeletonBone;
};

/// The table, filled (and its fill and clear registered) on first use.
AnimationScriptingClasses& GetAnimationScriptingClasses();
AnimationScriptingClasses* GetAnimationScriptingClassesPtr();
void InitializeAnimationScriptingClasses();
void CleanupAnimationScriptingClasses();
