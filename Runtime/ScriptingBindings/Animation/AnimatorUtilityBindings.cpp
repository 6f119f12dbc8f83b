// Flattening and restoring a character's transform hierarchy for scripts.

#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Animation/TransformHierarchyOptimization.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Core/StringScriptingToVector.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
void AnimatorUtility_CUSTOM_OptimizeTransformHierarchy(MonoObject* go, MonoArray* exposedTransforms)
{
    // The names are converted before the game object is looked at.
    std::vector<OrvelStr> names;
    StringScriptingToVector(exposedTransforms, names);
    Orvel::GameObject* gameObject = ReadOnlyScriptingObjectOfType<Orvel::GameObject>(go).GetPtr();
    if (gameObject == nullptr)
    {
        // Raising leaves this frame without destructors: release the list first.
        std::vector<OrvelStr>().swap(names);
        Scripting::RaiseNullExceptionObject(go);
    }
    OptimizeTransformHierarchy(*gameObject, names.empty() ? nullptr : names.data(), names.size());
}

void AnimatorUtility_CUSTOM_DeoptimizeTransformHierarchy(MonoObject* go)
{
    DeoptimizeTransformHierarchy(Self<Orvel::GameObject>(go));
}
}

#define ORVEL_ICALL_GROUP AnimatorUtility
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimatorUtilityBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportAnimatorUtilityBindings()
{
    RegisterInternalCallTable(s_AnimatorUtility_IcallNames, s_AnimatorUtility_IcallFuncs, kAnimatorUtility_IcallCount);
}
