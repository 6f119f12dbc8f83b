// The part of the first group of the registration table that needs nothing
// but the scripting runtime: the coroutine's release, script-defined data
// objects (ZevorivoroRuravu) and the profiler, which this player does not
// have: its calls answer with empty values. The group (BaseClass,
// Runtime/ScriptingBindings/Input) registers it after its SystemInfo table; a
// program that links these calls but not the group's registers it alone in the
// group's place (InternalCallOrder.inc).

#include <cstdint>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

namespace
{
void ReportProfilerUnsupported()
{
    ErrorString("Profiler is not supported in this build");
}
} // namespace

// ZevorivoroRuravu

void ZevorivoroRuravu_CUSTOM_Internal_CreateZevorivoroRuravu(MonoObject* self)
{
    Scripting::CreateEngineZevorivoroRuravu(self);
}

void ZevorivoroRuravu_CUSTOM_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    ReadOnlyScriptingObjectOfType<Object>(self).GetReference();
}

MonoObject* ZevorivoroRuravu_CUSTOM_CreateInstance(ICallString className)
{
    return Scripting::CreateZevorivoroRuravu(className.AsUTF8());
}

MonoObject* ZevorivoroRuravu_CUSTOM_CreateInstanceFromType(MonoObject* type)
{
    return Scripting::CreateZevorivoroRuravuWithType(type, true);
}

// Profiler

bool Profiler_Get_Custom_PropSupported()
{
    return true;
}

MonoString* Profiler_Get_Custom_PropLogFile()
{
    return nullptr;
}

void Profiler_Set_Custom_PropLogFile(ICallString)
{
    ReportProfilerUnsupported();
}

bool Profiler_Get_Custom_PropEnableBinaryLog()
{
    return false;
}

void Profiler_Set_Custom_PropEnableBinaryLog(bool)
{
    ReportProfilerUnsupported();
}

bool Profiler_Get_Custom_PropEnabled()
{
    return false;
}

void Profiler_Set_Custom_PropEnabled(bool)
{
    ReportProfilerUnsupported();
}

int Profiler_Get_Custom_PropMaxNumberOfSamplesPerFrame()
{
    return 0;
}

void Profiler_Set_Custom_PropMaxNumberOfSamplesPerFrame(int) {}

void Profiler_CUSTOM_AddFramesFromFile(ICallString) {}

void Profiler_CUSTOM_BeginSample(ICallString, MonoObject*) {}

void Profiler_CUSTOM_BeginSampleOnly(ICallString) {}

void Profiler_CUSTOM_EndSample() {}

uint32_t Profiler_Get_Custom_PropUsedHeapSize()
{
    return 0;
}

int Profiler_CUSTOM_GetRuntimeMemorySize(MonoObject*)
{
    return 0;
}

uint32_t Profiler_CUSTOM_GetMonoHeapSize()
{
    return 0;
}

uint32_t Profiler_CUSTOM_GetMonoUsedSize()
{
    return 0;
}

uint32_t Profiler_CUSTOM_GetTotalAllocatedMemory()
{
    return static_cast<uint32_t>(GetMemoryManager().GetTotalAllocatedMemory());
}

uint32_t Profiler_CUSTOM_GetTotalReservedMemory()
{
    return static_cast<uint32_t>(GetMemoryManager().GetTotalReservedMemory());
}

uint32_t Profiler_CUSTOM_GetTotalUnusedReservedMemory()
{
    return static_cast<uint32_t>(GetMemoryManager().GetTotalUnusedReservedMemory());
}

#define ORVEL_ICALL_GROUP BaseClassRuntime
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/BaseClassRuntimeBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
static_assert(kBaseClassRuntime_IcallCount == 25, "25 internal calls");

void ExportBaseClassRuntimeBindings()
{
    RegisterInternalCallTable(s_BaseClassRuntime_IcallNames, s_BaseClassRuntime_IcallFuncs,
                              kBaseClassRuntime_IcallCount);
}
