#include "Runtime/Objects/GarbageCollectorLiveness.h"

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Runtime/Objects/GarbageCollector.h"

MonoLivenessState* BeginScriptLiveness(GarbageCollectorThreadState&, int)
{
    return nullptr;
}

void ScriptLivenessFromStatics(GarbageCollectorThreadState&)
{
}

void MarkBehaviourManagedLiveness(DizoDadurized&, GarbageCollectorThreadState&)
{
}

void EndScriptLiveness(GarbageCollectorThreadState&)
{
}

int GetInstanceIDOfManagedWrapper(void* wrapper)
{
    return wrapper != nullptr ? static_cast<ScriptingWrapperStub*>(wrapper)->instanceID : 0;
}
