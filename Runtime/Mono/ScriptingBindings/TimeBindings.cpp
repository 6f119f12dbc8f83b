/*
 * Exposes the time manager to scripts as the static properties of OrvelEngine.Time. The accessors
 * hold no state: they fetch the manager on each call and forward a single value, narrowing it
 * where the script type is smaller. Setters hand the script's value on unchanged, so any range
 * rule has to live in the manager. ExportOrvelEngineTimeBindings then ties the functions to the
 * managed method names.
 */
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingBindings/ScriptingMarshalling.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
float Time_Get_Custom_PropTime()
{
    // Scripts receive a float, which has 24 significant bits. From 16384 seconds on, neighbouring
    // values lie about 0.002 seconds apart, so long sessions read this clock in coarser steps.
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
    // Zero, negative and NaN values are not filtered on this side of the call; the same goes for
    // the other setters here.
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
    // Going through uint32_t keeps the low 32 bits of the counter, which are then read as a signed
    // int: a count of 2147483648 reaches the script as -2147483648.
    return (int)(uint32_t)GetTimeManager().GetFrameCount();
}

int Time_Get_Custom_PropRenderedFrameCount()
{
    // Narrowed like the frame count, but taken from a separate manager call, so scripts should not
    // assume that the two numbers agree.
    return (int)(uint32_t)GetTimeManager().GetRenderFrameCount();
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    // Narrowed to float as well, so the difference of two readings loses precision as the clock
    // grows.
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

// The strings are the managed names in the form "Namespace.Class::method", where a property x
// appears as get_x and set_x. They have to match the managed declarations exactly, because the
// name is what links a script call to its function.
void ExportOrvelEngineTimeBindings()
{
    // The properties are static on the managed side, so the functions take no self argument,
    // unlike bindings of instance properties.
    scripting_add_internal_call("OrvelEngine.Time::get_time", ORVEL_ICALL(Time_Get_Custom_PropTime));
    scripting_add_internal_call("OrvelEngine.Time::get_timeSinceLevelLoad",
                                ORVEL_ICALL(Time_Get_Custom_PropTimeSinceLevelLoad));
    scripting_add_internal_call("OrvelEngine.Time::get_deltaTime", ORVEL_ICALL(Time_Get_Custom_PropDeltaTime));
    scripting_add_internal_call("OrvelEngine.Time::get_fixedTime", ORVEL_ICALL(Time_Get_Custom_PropFixedTime));
    scripting_add_internal_call("OrvelEngine.Time::get_unscaledTime", ORVEL_ICALL(Time_Get_Custom_PropUnscaledTime));
    scripting_add_internal_call("OrvelEngine.Time::get_unscaledDeltaTime",
                                ORVEL_ICALL(Time_Get_Custom_PropUnscaledDeltaTime));
    scripting_add_internal_call("OrvelEngine.Time::get_fixedDeltaTime", ORVEL_ICALL(Time_Get_Custom_PropFixedDeltaTime));
    // A set_ entry exists for the four writable properties: fixedDeltaTime, maximumDeltaTime,
    // timeScale and captureFramerate. The others have a getter alone.
    scripting_add_internal_call("OrvelEngine.Time::set_fixedDeltaTime", ORVEL_ICALL(Time_Set_Custom_PropFixedDeltaTime));
    scripting_add_internal_call("OrvelEngine.Time::get_maximumDeltaTime",
                                ORVEL_ICALL(Time_Get_Custom_PropMaximumDeltaTime));
    scripting_add_internal_call("OrvelEngine.Time::set_maximumDeltaTime",
                                ORVEL_ICALL(Time_Set_Custom_PropMaximumDeltaTime));
    scripting_add_internal_call("OrvelEngine.Time::get_smoothDeltaTime", ORVEL_ICALL(Time_Get_Custom_PropSmoothDeltaTime));
    scripting_add_internal_call("OrvelEngine.Time::get_timeScale", ORVEL_ICALL(Time_Get_Custom_PropTimeScale));
    scripting_add_internal_call("OrvelEngine.Time::set_timeScale", ORVEL_ICALL(Time_Set_Custom_PropTimeScale));
    scripting_add_internal_call("OrvelEngine.Time::get_frameCount", ORVEL_ICALL(Time_Get_Custom_PropFrameCount));
    scripting_add_internal_call("OrvelEngine.Time::get_renderedFrameCount",
                                ORVEL_ICALL(Time_Get_Custom_PropRenderedFrameCount));
    scripting_add_internal_call("OrvelEngine.Time::get_realtimeSinceStartup",
                                ORVEL_ICALL(Time_Get_Custom_PropRealtimeSinceStartup));
    scripting_add_internal_call("OrvelEngine.Time::get_captureFramerate",
                                ORVEL_ICALL(Time_Get_Custom_PropCaptureFramerate));
    scripting_add_internal_call("OrvelEngine.Time::set_captureFramerate",
                                ORVEL_ICALL(Time_Set_Custom_PropCaptureFramerate));
}
