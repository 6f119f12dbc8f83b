/*
 * Wraps the scripting runtime's liveness calculation for one collecting thread, with
 * thread.liveness deciding whether the passes between begin and end do anything.
 */
#include "Runtime/Objects/GarbageCollectorLiveness.h"

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GarbageCollector.h"

MonoLivenessState* BeginScriptLiveness(GarbageCollectorThreadState& thread, int maxCount)
{
    // The filter is the managed class of engine class 0: every wrapper of an engine object.
    MonoClass* filter = GetBuiltinScriptingClass("Object", true);
    // The caller stores this null in thread.liveness, and the later calls then do nothing.
    if (filter == nullptr)
        return nullptr;
    // The thread state is handed over as the callback's user data, so it must outlive the
    // calculation.
    return scripting_liveness_calculation_begin(filter, maxCount, &RegisterFilteredObjectCallback, &thread,
                                                &OnWorldStopped, &OnWorldStarted);
}

void ScriptLivenessFromStatics(GarbageCollectorThreadState& thread)
{
    if (thread.liveness != nullptr)
        scripting_liveness_calculation_from_statics(thread.liveness);
}

void MarkBehaviourManagedLiveness(Object& behaviour, GarbageCollectorThreadState& thread)
{
    if (thread.liveness == nullptr)
        return;
    // A component without a cached managed object has nothing to walk from.
    if (MonoObject* instance = behaviour.GetCachedScriptingObject())
        scripting_liveness_calculation_from_root(instance, thread.liveness);
}

void EndScriptLiveness(GarbageCollectorThreadState& thread)
{
    if (thread.liveness != nullptr)
        scripting_liveness_calculation_end(thread.liveness);
    // Cleared so that no later call uses a calculation that has ended.
    thread.liveness = nullptr;
}

int GetInstanceIDOfManagedWrapper(void* wrapper)
{
    return Scripting::GetInstanceIDFromScriptingWrapper(static_cast<MonoObject*>(wrapper));
}
