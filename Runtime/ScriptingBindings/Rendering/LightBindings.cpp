/*
 * Exposes lights to managed scripts: their properties, command buffers, the pixel light count and
 * a query for lights by type and layer. A light's settings sit in a record that may be shared, so
 * getters read it as it is, while setters that write it directly go through Unshared first. Other
 * setters hand the value to a method of Light. Range, spot angle and cookie size also need their
 * derived values recomputed after the write. At the end the functions are gathered into a table
 * and registered in one call.
 */
#include <algorithm>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/ScriptingBindings/Rendering/CommandBufferBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Instance bindings get their native light here; those without a self parameter work on global
// settings or the light manager.
Light& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Light>(self).GetReference();
}

/// The light's own copy of its shared record, made private first (copy on write).
SharedLightData& Unshared(Light& light)
{
    // The order matters: unsharing can replace the record, so the writable reference is taken
    // afterwards. Writing without this step would change the settings for every other holder of
    // the same record.
    light.UnshareLightData();
    return light.GetWritableLightData();
}

/// The shared record's render events, made private first.
RenderEventsContext& UnsharedEvents(MonoObject* self)
{
    return Unshared(Self(self)).m_RenderEvents;
}

/// Shadow types and render modes both take 0, 1 or 2 (negative values fail as unsigned).
bool IsThreeWayValue(int value)
{
    // One comparison covers both ends of the range: -1 converts to 4294967295, which is greater
    // than 2.
    return (unsigned)value <= 2u;
}

int Light_Get_Custom_PropType(MonoObject* self) { return (int)Self(self).GetType(); }
void Light_Set_Custom_PropType(MonoObject* self, int value) { Self(self).SetType((LightType)value); }
void Light_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value) { *value = Self(self).GetColor(); }
void Light_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value) { Self(self).SetColor(value); }
float Light_Get_Custom_PropIntensity(MonoObject* self) { return Self(self).GetIntensity(); }
void Light_Set_Custom_PropIntensity(MonoObject* self, float value) { Self(self).SetIntensity(value); }
float Light_Get_Custom_PropBounceIntensity(MonoObject* self) { return Self(self).GetBounceIntensity(); }
void Light_Set_Custom_PropBounceIntensity(MonoObject* self, float value) { Self(self).SetBounceIntensity(value); }

int Light_Get_Custom_PropShadows(MonoObject* self) { return (int)Self(self).GetShadowType(); }
void Light_Set_Custom_PropShadows(MonoObject* self, int value)
{
    Light& light = Self(self);
    // The check comes before the setter, so a refused value leaves the light's shadow type as it
    // was.
    if (!IsThreeWayValue(value))
        Scripting::RaiseArgumentException("Invalid value for shadows");
    light.SetShadowType((ShadowType)value);
}

// The shadow strength, bias, normal bias and near plane are plain fields of the record. Reading
// them does not unshare it, and setting them runs neither CheckConsistency nor Precalc, unlike the
// spot angle and cookie size.
float Light_Get_Custom_PropShadowStrength(MonoObject* self) { return Self(self).GetLightData().m_Shadows.m_Strength; }
void Light_Set_Custom_PropShadowStrength(MonoObject* self, float value) { Unshared(Self(self)).m_Shadows.m_Strength = value; }
float Light_Get_Custom_PropShadowBias(MonoObject* self) { return Self(self).GetLightData().m_Shadows.m_Bias; }
void Light_Set_Custom_PropShadowBias(MonoObject* self, float value) { Unshared(Self(self)).m_Shadows.m_Bias = value; }
float Light_Get_Custom_PropShadowNormalBias(MonoObject* self) { return Self(self).GetLightData().m_Shadows.m_NormalBias; }
void Light_Set_Custom_PropShadowNormalBias(MonoObject* self, float value) { Unshared(Self(self)).m_Shadows.m_NormalBias = value; }
float Light_Get_Custom_PropShadowNearPlane(MonoObject* self) { return Self(self).GetLightData().m_Shadows.m_NearPlane; }
void Light_Set_Custom_PropShadowNearPlane(MonoObject* self, float value) { Unshared(Self(self)).m_Shadows.m_NearPlane = value; }

// Fixed values kept for old scripts: the light is not touched.
float Light_Get_Custom_PropShadowSoftness(MonoObject*) { return 4.0f; }
// The assignment is accepted and dropped: a script that sets 10 still reads back 4.
void Light_Set_Custom_PropShadowSoftness(MonoObject*, float) {}
float Light_Get_Custom_PropShadowSoftnessFade(MonoObject*) { return 1.0f; }
void Light_Set_Custom_PropShadowSoftnessFade(MonoObject*, float) {}

float Light_Get_Custom_PropRange(MonoObject* self) { return Self(self).GetRange(); }
void Light_Set_Custom_PropRange(MonoObject* self, float value)
{
    Light& light = Self(self);
    // Negative ranges are stored as 0, so -5 becomes 0. Precalc must follow the store, since it
    // works from the light's current settings.
    Unshared(light).m_Range = std::max(value, 0.0f);
    light.Precalc();
}

/// Stores a value, brings the light's settings back into range, recomputes the derived values.
void SetCheckedField(MonoObject* self, float SharedLightData::*field, float value)
{
    Light& light = Self(self);
    // The field is chosen by a pointer to member, which lets spot angle and cookie size share the
    // same sequence.
    Unshared(light).*field = value;
    // Runs after the store so that it sees the new value, and before Precalc so that the derived
    // values come from corrected settings. A script may therefore read back a different number
    // from the one it assigned.
    light.CheckConsistency();
    light.Precalc();
}

float Light_Get_Custom_PropSpotAngle(MonoObject* self) { return Self(self).GetSpotAngle(); }
void Light_Set_Custom_PropSpotAngle(MonoObject* self, float value) { SetCheckedField(self, &SharedLightData::m_SpotAngle, value); }
float Light_Get_Custom_PropCookieSize(MonoObject* self) { return Self(self).GetLightData().m_CookieSize; }
void Light_Set_Custom_PropCookieSize(MonoObject* self, float value) { SetCheckedField(self, &SharedLightData::m_CookieSize, value); }

MonoObject* Light_Get_Custom_PropCookie(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetLightData().GetCookie());
}
void Light_Set_Custom_PropCookie(MonoObject* self, MonoObject* cookie)
{
    Light& light = Self(self);
    light.SetCookie(ReadOnlyScriptingObjectOfType<Texture>(cookie).GetPtr());
}

MonoObject* Light_Get_Custom_PropFlare(MonoObject* self)
{
    // The record holds the flare as a reference that is resolved at each read, then wrapped for
    // the script.
    return Scripting::ScriptingWrapperFor(Self(self).GetLightData().m_Flare.Resolve());
}
void Light_Set_Custom_PropFlare(MonoObject* self, MonoObject* flare)
{
    Light& light = Self(self);
    light.SetFlare(ReadOnlyScriptingObjectOfType<Object>(flare).GetPtr());
}

int Light_Get_Custom_PropRenderMode(MonoObject* self) { return Self(self).GetRenderMode(); }
void Light_Set_Custom_PropRenderMode(MonoObject* self, int value)
{
    Light& light = Self(self);
    if (!IsThreeWayValue(value))
        Scripting::RaiseArgumentException("Invalid value for renderMode");
    // Unlike the shadow type, the mode is written straight into the record, so the range check
    // above is what keeps it within 0 to 2.
    Unshared(light).m_RenderMode = value;
}

bool Light_Get_Custom_PropAlreadyLightmapped(MonoObject* self) { return Self(self).GetActuallyLightmapped(); }
void Light_Set_Custom_PropAlreadyLightmapped(MonoObject* self, unsigned char value)
{
    // Any nonzero byte counts as true, so 2 is passed on as true just as 1 is.
    Self(self).SetActuallyLightmapped(value != 0);
}

int Light_Get_Custom_PropCullingMask(MonoObject* self) { return (int)Self(self).GetCullingMask(); }
// The mask is a set of bits, not a quantity. The casts keep all 32 of them, so -1 from a script is
// stored as 0xFFFFFFFF and reads back as -1.
void Light_Set_Custom_PropCullingMask(MonoObject* self, int value) { Unshared(Self(self)).m_CullingMask = (uint32_t)value; }

// Command buffers live in the shared record: every change makes it private first.

void Light_CUSTOM_AddCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    UnsharedEvents(self).AddCommandBuffer(event, CommandBufferPtr(buffer));
}
void Light_CUSTOM_RemoveCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    UnsharedEvents(self).RemoveCommandBuffer(event, CommandBufferPtr(buffer));
}
void Light_CUSTOM_RemoveCommandBuffers(MonoObject* self, int event) { UnsharedEvents(self).RemoveCommandBuffers(event); }
void Light_CUSTOM_RemoveAllCommandBuffers(MonoObject* self) { UnsharedEvents(self).RemoveAllCommandBuffers(); }

MonoArray* Light_CUSTOM_GetCommandBuffers(MonoObject* self, int event)
{
    // Listing the buffers changes nothing, so the record is read without making a private copy;
    // the same goes for the count below.
    return CommandBuffersToScripting(Self(self).GetLightData().m_RenderEvents.GetCommandBuffers(event));
}

int Light_Get_Custom_PropCommandBufferCount(MonoObject* self)
{
    return Self(self).GetLightData().m_RenderEvents.GetCommandBufferCount();
}

// The pixel light count belongs to the quality settings, not to a light, which is why neither
// function takes an object. The getter reads the current quality level.
int Light_Get_Custom_PropPixelLightCount() { return GetQualitySettings().GetCurrent().pixelLightCount; }
void Light_Set_Custom_PropPixelLightCount(int count) { GetQualitySettings().SetPixelLightCount(count); }

MonoArray* Light_CUSTOM_GetLights(int type, int layer)
{
    LightManager::Lights lights;
    // Without a light manager the list stays empty and the script receives an array of length 0,
    // not null.
    if (LightManager* manager = GetLightManagerPtr())
        lights = manager->GetLights((LightType)type, layer);
    MonoArray* array = scripting_array_new(GetScriptingManager().ClassIDToScriptingClass(ClassTraits_Light::kClassID),
                                           sizeof(MonoObject*), (uint32_t)lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(lights[i]));
    return array;
}
}

// Both macros must be defined before the include. The group name becomes part of the generated
// identifiers used below, such as kOrvelEngineLight_IcallCount.
#define ORVEL_ICALL_GROUP OrvelEngineLight
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/LightBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Stops the build when the table and this number drift apart; adding or removing a binding means
// changing the table and the number together. The 47 equals the number of Light_ functions defined
// above.
static_assert(kOrvelEngineLight_IcallCount == 47, "47 internal calls");

void ExportOrvelEngineLightBindings()
{
    RegisterInternalCallTable(s_OrvelEngineLight_IcallNames, s_OrvelEngineLight_IcallFuncs, kOrvelEngineLight_IcallCount);
}
