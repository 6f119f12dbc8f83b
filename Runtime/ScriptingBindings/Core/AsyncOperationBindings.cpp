// The managed AsyncOperation: a wrapper holding one reference to a native
// operation in its pointer field.

#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<AsyncOperation> OperationWrapper;

void AsyncOperation_CUSTOM_InternalDestroy(MonoObject* self)
{
    // The wrapper lets its pointer go with its reference: a later call (its
    // finalizer after an explicit destroy) finds nothing to release twice.
    AsyncOperation& operation = OperationWrapper(self).GetRef();
    OperationWrapper(self).SetPtr(nullptr);
    operation.Release();
}

bool AsyncOperation_Get_Custom_PropIsDone(MonoObject* self)
{
    return OperationWrapper(self).GetRef().IsDone();
}

float AsyncOperation_Get_Custom_PropProgress(MonoObject* self)
{
    return OperationWrapper(self).GetRef().GetProgress();
}

int AsyncOperation_Get_Custom_PropPriority(MonoObject* self)
{
    return OperationWrapper(self).GetRef().GetPriority();
}

void AsyncOperation_Set_Custom_PropPriority(MonoObject* self, int priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    OperationWrapper(self).GetRef().SetPriority(priority);
}

bool AsyncOperation_Get_Custom_PropAllowSceneActivation(MonoObject* self)
{
    return OperationWrapper(self).GetRef().GetAllowSceneActivation();
}

void AsyncOperation_Set_Custom_PropAllowSceneActivation(MonoObject* self, bool allow)
{
    OperationWrapper(self).GetRef().SetAllowSceneActivation(allow != false);
}
}

void ExportOrvelEngineAsyncOperationBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/AsyncOperationBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
