/*
 * Exposes reflection probes to managed scripts. Nearly all bindings resolve the managed object to
 * a native ReflectionProbe through Self and forward a single get or set, with enums and masks
 * crossing as plain ints and vectors, colors and boxes through a pointer or reference. Textures
 * cross as instance IDs, which are turned into managed objects on the way out and into PPtr
 * references on the way in. Rendering is a two-step exchange: RenderProbe schedules the work and
 * returns an ID, which IsFinishedRendering later takes. The functions are registered together as
 * one table.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeRendering.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// BlendCubemap is the one binding here that does not pass through this function, as it works on
// textures and needs no probe.
ReflectionProbe& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<ReflectionProbe>(self).GetReference();
}

int ReflectionProbe_Get_Custom_PropType(MonoObject* self)
{
    return (int)Self(self).GetType();
}

void ReflectionProbe_Set_Custom_PropType(MonoObject* self, int value)
{
    // The int from the script is cast to the native enum, so the numbering of the managed enum has
    // to agree with ReflectionProbe::Type. The mode, refresh mode and time slicing mode setters
    // rely on the same agreement.
    Self(self).SetType((ReflectionProbe::Type)value);
}

bool ReflectionProbe_Get_Custom_PropHdr(MonoObject* self)
{
    return Self(self).GetHDR();
}

void ReflectionProbe_Set_Custom_PropHdr(MonoObject* self, bool value)
{
    Self(self).SetHDR(value);
}

void ReflectionProbe_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetBoxSize();
}

void ReflectionProbe_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f& value)
{
    Self(self).SetBoxSize(value);
}

// What scripts call the center is the probe's box offset, and their size is its box size.
void ReflectionProbe_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetBoxOffset();
}

void ReflectionProbe_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value)
{
    Self(self).SetBoxOffset(value);
}

float ReflectionProbe_Get_Custom_PropNearClipPlane(MonoObject* self)
{
    return Self(self).GetNearClip();
}

// Near and far planes are set by separate calls, so a script that changes both passes through a
// state in which only the first one is new.
void ReflectionProbe_Set_Custom_PropNearClipPlane(MonoObject* self, float value)
{
    Self(self).SetNearClip(value);
}

float ReflectionProbe_Get_Custom_PropFarClipPlane(MonoObject* self)
{
    return Self(self).GetFarClip();
}

void ReflectionProbe_Set_Custom_PropFarClipPlane(MonoObject* self, float value)
{
    Self(self).SetFarClip(value);
}

float ReflectionProbe_Get_Custom_PropShadowDistance(MonoObject* self)
{
    return Self(self).GetShadowDistance();
}

void ReflectionProbe_Set_Custom_PropShadowDistance(MonoObject* self, float value)
{
    Self(self).SetShadowDistance(value);
}

int ReflectionProbe_Get_Custom_PropResolution(MonoObject* self)
{
    return Self(self).GetResolution();
}

void ReflectionProbe_Set_Custom_PropResolution(MonoObject* self, int value)
{
    Self(self).SetResolution(value);
}

int ReflectionProbe_Get_Custom_PropCullingMask(MonoObject* self)
{
    return (int)Self(self).GetCullingMask();
}

void ReflectionProbe_Set_Custom_PropCullingMask(MonoObject* self, int value)
{
    // The cast keeps the bit pattern. A mask with just the top bit set, 0x80000000, looks like
    // -2147483648 to the script and comes back unchanged.
    Self(self).SetCullingMask((uint32_t)value);
}

int ReflectionProbe_Get_Custom_PropClearFlags(MonoObject* self)
{
    return (int)Self(self).GetClearFlags();
}

void ReflectionProbe_Set_Custom_PropClearFlags(MonoObject* self, int value)
{
    // Clear flags are passed as an unsigned number, not cast to an enum like the type and the
    // modes.
    Self(self).SetClearFlags((uint32_t)value);
}

void ReflectionProbe_CUSTOM_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* value)
{
    *value = Self(self).GetBackgroundColor();
}

void ReflectionProbe_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf& value)
{
    Self(self).SetBackgroundColor(value);
}

float ReflectionProbe_Get_Custom_PropIntensity(MonoObject* self)
{
    // The script's intensity is the native intensity multiplier; the setter below writes the same
    // value.
    return Self(self).GetIntensityMultiplier();
}

void ReflectionProbe_Set_Custom_PropIntensity(MonoObject* self, float value)
{
    Self(self).SetIntensityMultiplier(value);
}

float ReflectionProbe_Get_Custom_PropBlendDistance(MonoObject* self)
{
    return Self(self).GetBlendDistance();
}

void ReflectionProbe_Set_Custom_PropBlendDistance(MonoObject* self, float value)
{
    Self(self).SetBlendDistance(value);
}

bool ReflectionProbe_Get_Custom_PropBoxProjection(MonoObject* self)
{
    return Self(self).GetBoxProjection();
}

void ReflectionProbe_Set_Custom_PropBoxProjection(MonoObject* self, bool value)
{
    Self(self).SetBoxProjection(value);
}

// Bounds have no setter: scripts read the box the probe reports and change it through other
// properties such as size and center.
void ReflectionProbe_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = Self(self).GetGlobalAABB();
}

int ReflectionProbe_Get_Custom_PropMode(MonoObject* self)
{
    return (int)Self(self).GetMode();
}

void ReflectionProbe_Set_Custom_PropMode(MonoObject* self, int value)
{
    Self(self).SetMode((ReflectionProbe::Mode)value);
}

int ReflectionProbe_Get_Custom_PropImportance(MonoObject* self)
{
    return Self(self).GetImportance();
}

void ReflectionProbe_Set_Custom_PropImportance(MonoObject* self, int value)
{
    Self(self).SetImportance(value);
}

int ReflectionProbe_Get_Custom_PropRefreshMode(MonoObject* self)
{
    return (int)Self(self).GetRefreshMode();
}

void ReflectionProbe_Set_Custom_PropRefreshMode(MonoObject* self, int value)
{
    Self(self).SetRefreshMode((ReflectionProbe::RefreshMode)value);
}

int ReflectionProbe_Get_Custom_PropTimeSlicingMode(MonoObject* self)
{
    return (int)Self(self).GetTimeSlicingMode();
}

void ReflectionProbe_Set_Custom_PropTimeSlicingMode(MonoObject* self, int value)
{
    Self(self).SetTimeSlicingMode((ReflectionProbe::TimeSlicingMode)value);
}

MonoObject* ReflectionProbe_Get_Custom_PropBakedTexture(MonoObject* self)
{
    // Goes from the stored reference to the managed object by instance ID, without handling a
    // native texture pointer here.
    return Scripting::GetScriptingWrapperForInstanceID(Self(self).GetBakedTexture().GetInstanceID());
}

void ReflectionProbe_Set_Custom_PropBakedTexture(MonoObject* self, MonoObject* texture)
{
    ReflectionProbe& probe = Self(self);
    // The ID is read from the managed wrapper itself, so this step does not ask for the native
    // texture, in contrast to BlendCubemap, which needs real pointers.
    probe.SetBakedTexture(PPtrForInstanceID<Texture>(ReadOnlyScriptingObjectOfType<Texture>(texture).GetInstanceIDFromWrapper()));
}

MonoObject* ReflectionProbe_Get_Custom_PropCustomBakedTexture(MonoObject* self)
{
    return Scripting::GetScriptingWrapperForInstanceID(Self(self).GetCustomBakedTexture().GetInstanceID());
}

// The custom texture is held apart from the baked one: each has its own getter and setter on the
// probe, and this call passes nothing to the baked one.
void ReflectionProbe_Set_Custom_PropCustomBakedTexture(MonoObject* self, MonoObject* texture)
{
    ReflectionProbe& probe = Self(self);
    probe.SetCustomBakedTexture(
        PPtrForInstanceID<Texture>(ReadOnlyScriptingObjectOfType<Texture>(texture).GetInstanceIDFromWrapper()));
}

MonoObject* ReflectionProbe_Get_Custom_PropTexture(MonoObject* self)
{
    // GetTexture already yields an instance ID, so there is no GetInstanceID call as in the two
    // getters above. This property is read-only for scripts.
    return Scripting::GetScriptingWrapperForInstanceID(Self(self).GetTexture());
}

// The result is the ID to poll with, so a caller that drops it cannot ask IsFinishedRendering
// about this render.
int ReflectionProbe_CUSTOM_RenderProbe(MonoObject* self, MonoObject* targetTexture)
{
    ReflectionProbe& probe = Self(self);
    const int target = ReadOnlyScriptingObjectOfType<RenderTexture>(targetTexture).GetInstanceIDFromWrapper();
    // The time slicing mode is read from the probe at the moment of the call; a script that wants
    // another mode must set it before requesting the render.
    return probe.ScheduleRender(probe.GetTimeSlicingMode(), PPtrForInstanceID<RenderTexture>(target), false);
}

bool ReflectionProbe_CUSTOM_IsFinishedRendering(MonoObject* self, int renderId)
{
    return Self(self).IsFinishedRendering(renderId);
}

bool ReflectionProbe_CUSTOM_BlendCubemap(MonoObject* src, MonoObject* dst, float blend, MonoObject* target)
{
    // Both sources may be any Texture, but the target has to be a RenderTexture because the blend
    // result is written to it. The outcome is returned to the script as a bool.
    return CubemapGPUBlend(ReadOnlyScriptingObjectOfType<Texture>(src).GetPtr(),
                           ReadOnlyScriptingObjectOfType<Texture>(dst).GetPtr(), blend,
                           ReadOnlyScriptingObjectOfType<RenderTexture>(target).GetPtr());
}
}

// The group name has to match the prefix in the identifiers below: ReflectionProbe gives
// s_ReflectionProbe_IcallNames and its companions.
#define ORVEL_ICALL_GROUP ReflectionProbe
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/ReflectionProbeBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// The 45 equals the number of ReflectionProbe_ functions above, 20 get and set pairs and 5 single
// ones. A new binding needs its table entry and a new number here, or the build fails.
static_assert(kReflectionProbe_IcallCount == 45, "45 internal calls");

void ExportReflectionProbeBindings()
{
    // Names and functions are passed as two arrays with one count, so their entries must stay in
    // the same order.
    RegisterInternalCallTable(s_ReflectionProbe_IcallNames, s_ReflectionProbe_IcallFuncs, kReflectionProbe_IcallCount);
}
