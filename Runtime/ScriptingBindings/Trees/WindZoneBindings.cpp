// Wind zones' settings for scripts; a setter that writes the value the zone
// already has changes nothing.

#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Trees/WindZone.h"

namespace
{
// Passes wind zone settings between scripts and the native zone. Getters resolve the managed
// wrapper and read one value; setters all go through one template that is given the matching
// native getter and setter as member pointers. An equal value therefore skips the native setter
// and whatever else it does besides storing.
WindZone& WindZoneOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<WindZone>(self).GetReference();
}

/// Runs set when value differs from what get reads.
template<class Value, class Get, class Set>
void SetWindValueIfChanged(MonoObject* self, Value value, Get get, Set set)
{
    WindZone& zone = WindZoneOf(self);
    // The comparison is exact, with no tolerance for floats. NaN differs from itself, so writing
    // NaN runs the setter each time.
    if ((zone.*get)() != value)
        (zone.*set)(value);
}
} // namespace

// WindZone

int WindZone_Get_Custom_PropMode(MonoObject* self)
{
    return WindZoneOf(self).GetMode();
}

void WindZone_Set_Custom_PropMode(MonoObject* self, int value)
{
    // The cast comes first so that both sides of the comparison have the enum type. The integer's
    // range is not checked here.
    SetWindValueIfChanged(self, static_cast<WindZone::WindZoneMode>(value), &WindZone::GetMode, &WindZone::SetMode);
}

float WindZone_Get_Custom_PropRadius(MonoObject* self)
{
    return WindZoneOf(self).GetRadius();
}

void WindZone_Set_Custom_PropRadius(MonoObject* self, float value)
{
    SetWindValueIfChanged(self, value, &WindZone::GetRadius, &WindZone::SetRadius);
}

float WindZone_Get_Custom_PropWindMain(MonoObject* self)
{
    return WindZoneOf(self).GetWindMain();
}

void WindZone_Set_Custom_PropWindMain(MonoObject* self, float value)
{
    SetWindValueIfChanged(self, value, &WindZone::GetWindMain, &WindZone::SetWindMain);
}

float WindZone_Get_Custom_PropWindTurbulence(MonoObject* self)
{
    return WindZoneOf(self).GetWindTurbulence();
}

void WindZone_Set_Custom_PropWindTurbulence(MonoObject* self, float value)
{
    SetWindValueIfChanged(self, value, &WindZone::GetWindTurbulence, &WindZone::SetWindTurbulence);
}

float WindZone_Get_Custom_PropWindPulseMagnitude(MonoObject* self)
{
    return WindZoneOf(self).GetWindPulseMagnitude();
}

void WindZone_Set_Custom_PropWindPulseMagnitude(MonoObject* self, float value)
{
    SetWindValueIfChanged(self, value, &WindZone::GetWindPulseMagnitude, &WindZone::SetWindPulseMagnitude);
}

float WindZone_Get_Custom_PropWindPulseFrequency(MonoObject* self)
{
    return WindZoneOf(self).GetWindPulseFrequency();
}

void WindZone_Set_Custom_PropWindPulseFrequency(MonoObject* self, float value)
{
    SetWindValueIfChanged(self, value, &WindZone::GetWindPulseFrequency, &WindZone::SetWindPulseFrequency);
}

void ExportWindZoneBindings()
{
// Defined just before the include, because the header takes the list of calls to register from
// this macro.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Trees/WindZoneBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
