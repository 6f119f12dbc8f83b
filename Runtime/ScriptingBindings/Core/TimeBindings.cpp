/*
 * Backs the managed time properties with the native time manager: each accessor forwards to
 * GetTimeManager() and keeps no state of its own. Setters pass the value on unchanged, so range
 * limits are left to the manager. The export function at the end registers the accessors with the
 * runtime, which has to happen before scripts use them.
 */
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
float Time_Get_Custom_PropTime()
{
    // Scripts get a float, so steps coarsen as time grows: from 131072 seconds on, neighbouring
    // values are 1/64 second apart.
    return (float)GetTimeManager().GetCurTime();
}

float Time_Get_Custom_PropTimeSinceLevelLoad()
{
    return (float)GetTimeManager().GetTimeSinceLevelLoad();
}

float Time_Get_Custom_PropDeltaTime()
{
    return GetTimeManager().GetDeltaTime();
}

float Time_Get_Custom_PropFixedTime()
{
    return (float)GetTimeManager().GetFixedTime();
}

float Time_Get_Custom_PropUnscaledTime()
{
    return (float)GetTimeManager().GetUnscaledTime();
}

float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return (float)GetTimeManager().GetUnscaledDeltaTime();
}

float Time_Get_Custom_PropFixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}

void Time_Set_Custom_PropFixedDeltaTime(float value)
{
    GetTimeManager().SetFixedDeltaTime(value);
}

float Time_Get_Custom_PropMaximumDeltaTime()
{
    return GetTimeManager().GetMaximumDeltaTime();
}

void Time_Set_Custom_PropMaximumDeltaTime(float value)
{
    GetTimeManager().SetMaximumDeltaTime(value);
}

float Time_Get_Custom_PropSmoothDeltaTime()
{
    return GetTimeManager().GetSmoothDeltaTime();
}

float Time_Get_Custom_PropTimeScale()
{
    return GetTimeManager().GetTimeScale();
}

void Time_Set_Custom_PropTimeScale(float value)
{
    GetTimeManager().SetTimeScale(value);
}

int Time_Get_Custom_PropFrameCount()
{
    // Goes through uint32_t to keep the low 32 bits, so a count of 2147483648 reaches scripts as
    // -2147483648.
    return (int)(uint32_t)GetTimeManager().GetFrameCount();
}

int Time_Get_Custom_PropRenderedFrameCount()
{
    return (int)(uint32_t)GetTimeManager().GetRenderFrameCount();
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return (float)GetTimeManager().GetRealtime();
}

int Time_Get_Custom_PropCaptureFramerate()
{
    return GetTimeManager().GetCaptureFramerate();
}

void Time_Set_Custom_PropCaptureFramerate(int value)
{
    GetTimeManager().SetCaptureFramerate(value);
}
}

void ExportOrvelEngineTimeBindings()
{
// The macro names the table and must be defined before the include, which expands inside this
// body. The accessors are local to this file, so they can only be registered from here.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/TimeBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
