/*
 * Gives managed scripts access to LOD groups. Most bindings turn the managed object into a native
 * LODGroup through Self and forward one call to it; the cross-fade duration pair takes no object
 * and goes to the LOD group manager instead. The larger work is converting the level list: GetLODs
 * copies the native levels into a new managed array, while SetLODs clamps and checks a managed
 * array into temporary records and hands them to the group once all have passed. ExportLODBindings
 * registers the functions, which must happen before scripts call them.
 */
#include <algorithm>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
const int kRendererClassID = 25;

/// The managed LOD value: two floats, then the renderer array.
struct MonoLOD
{
    // Arrays of this struct are read and written in place, so the field order and types must stay
    // equal to the managed struct. With 64-bit pointers the two 4-byte floats fill the 8 bytes
    // before the array reference, giving a 16-byte element without padding.
    float screenRelativeTransitionHeight;
    float fadeTransitionWidth;
    MonoArray* renderers;
};

LODGroup& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<LODGroup>(self).GetReference();
}

void LODGroup_CUSTOM_INTERNAL_get_localReferencePoint(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalReferencePoint();
}

void LODGroup_CUSTOM_INTERNAL_set_localReferencePoint(MonoObject* self, const Vector3f& value)
{
    Self(self).SetLocalReferencePoint(value);
}

float LODGroup_Get_Custom_PropSize(MonoObject* self)
{
    return Self(self).GetSize();
}

void LODGroup_Set_Custom_PropSize(MonoObject* self, float value)
{
    Self(self).SetSize(value);
}

int LODGroup_Get_Custom_PropLodCount(MonoObject* self)
{
    return Self(self).GetLODCount();
}

int LODGroup_Get_Custom_PropFadeMode(MonoObject* self)
{
    return (int)Self(self).GetFadeMode();
}

void LODGroup_Set_Custom_PropFadeMode(MonoObject* self, int value)
{
    Self(self).SetFadeMode((LODGroup::LODFadeMode)value);
}

bool LODGroup_Get_Custom_PropAnimateCrossFading(MonoObject* self)
{
    return Self(self).GetAnimateCrossFading();
}

void LODGroup_Set_Custom_PropAnimateCrossFading(MonoObject* self, bool value)
{
    Self(self).SetAnimateCrossFading(value);
}

bool LODGroup_Get_Custom_PropEnabled(MonoObject* self)
{
    return Self(self).GetEnabled();
}

void LODGroup_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    Self(self).SetEnabled(value);
}

// SetLODs already runs this same calculation at its end, so a script needs no extra call after it.
void LODGroup_CUSTOM_RecalculateBounds(MonoObject* self)
{
    CalculateLODGroupBoundingBox(Self(self));
}

MonoArray* LODGroup_CUSTOM_GetLODs(MonoObject* self)
{
    LODGroup& group = Self(self);
    const std::vector<LODGroup::LOD>& lods = group.GetLODs();
    MonoClass* rendererClass = Scripting::ClassIDToScriptingType(kRendererClassID);
    MonoLOD* elements = nullptr;
    MonoArray* result = CreateScriptingArray<MonoLOD>(GetCoreScriptingClasses().lOD, (uint32_t)lods.size(), elements);
    for (size_t i = 0; i < lods.size(); ++i)
    {
        const LODGroup::LOD& lod = lods[i];
        // A level without renderers asks for an array of length 0 instead of storing null.
        MonoArray* renderers = scripting_array_new(rendererClass, sizeof(MonoObject*), (uint32_t)lod.renderers.size());
        for (size_t r = 0; r < lod.renderers.size(); ++r)
            Scripting::SetScriptingArrayObjectElementImpl(
                renderers, (int)r, Scripting::GetScriptingWrapperForInstanceID(lod.renderers[r].renderer.GetInstanceID()));
        // Re-read the element: making the renderer arrays may not move the result, but stay exact.
        MonoLOD& element = static_cast<MonoLOD*>(scripting_array_element_ptr(result, 0, sizeof(MonoLOD)))[i];
        element.screenRelativeTransitionHeight = lod.screenRelativeHeight;
        element.fadeTransitionWidth = lod.fadeTransitionWidth;
        // The store goes through the collector's write barrier because it puts a managed reference
        // into an object on the managed heap; with a plain assignment a generational collection
        // could miss the reference.
        mono_gc_wbarrier_generic_store(&element.renderers, reinterpret_cast<MonoObject*>(renderers));
    }
    (void)elements;
    return result;
}

void LODGroup_CUSTOM_SetLODs(MonoObject* self, MonoArray* scriptingLODs)
{
    ScriptingArrayView<MonoLOD> input(scriptingLODs);
    int count = (int)input.length;
    // Levels past the maximum are dropped with a warning and are not checked either; the call goes
    // on with the leading ones.
    if (count > LODGroup::kMaximumLODLevels)
    {
        count = LODGroup::kMaximumLODLevels;
        DebugStringToFile(Format("SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping",
                                 (int)LODGroup::kMaximumLODLevels)
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeWarning, 0);
    }
    // The temporary records are freed by their container on every path,
    // the raised exception included (it unwinds through this frame).
    std::vector<LODGroup::LOD> records((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        const MonoLOD& source = input.data[i];
        LODGroup::LOD& record = records[(size_t)i];
        record.screenRelativeHeight = std::min(std::max(source.screenRelativeTransitionHeight, 0.0f), 1.0f);
        // Heights must fall strictly from level to level, and the test uses the clamped values.
        // Heights 0.6, 0.3, 0.3 fail at the third level; 1.5 and 1.2 fail at the second, since
        // both clamp to 1.0.
        if (i > 0 && record.screenRelativeHeight >= records[(size_t)i - 1].screenRelativeHeight)
        {
            ErrorString("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a "
                        "higher detail LOD level.");
            // Nothing has reached the group yet, so it keeps its previous levels in full, even
            // when the earlier entries were valid.
            return;
        }
        record.fadeTransitionWidth = std::min(std::max(source.fadeTransitionWidth, 0.0f), 1.0f);
        const uint32_t rendererCount = mono_array_length_safe(source.renderers);
        record.renderers.resize_initialized(rendererCount, LODGroup::LODRenderer());
        for (uint32_t r = 0; r < rendererCount; ++r)
        {
            MonoObject* renderer = Scripting::GetScriptingArrayObjectElementNoRefImpl(source.renderers, (int)r);
            // The record keeps the renderer by instance ID, which is also what GetLODs uses to
            // find the managed object again.
            record.renderers[r].renderer =
                PPtrForInstanceID<Renderer>(ReadOnlyScriptingObjectOfType<Renderer>(renderer).GetInstanceIDFromNativeObject());
        }
    }
    LODGroup& group = Self(self);
    // The levels go in before the bounds are calculated, because the calculation is given only the
    // group and has to find the new renderers there.
    group.SetLODArray(records);
    CalculateLODGroupBoundingBox(group);
}

void LODGroup_CUSTOM_ForceLOD(MonoObject* self, int index)
{
    ForceLODLevel(Self(self), index);
}

float LODGroup_Get_Custom_PropCrossFadeAnimationDuration()
{
    return GetLODGroupManager().GetCrossFadeAnimationDuration();
}

void LODGroup_Set_Custom_PropCrossFadeAnimationDuration(float value)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers:
    // NaN > 0 is false, whereas a test for value <= 0 would let it through.
    if (!(value > 0.0f))
        Scripting::RaiseArgumentException("Duration must be positive.");
    GetLODGroupManager().SetCrossFadeAnimationDuration(value);
}
}

// Registered one call at a time.
void ExportLODBindings()
{
// The table name must be defined before the include that follows. That header is expanded inside
// this function body, so what it produces has to be valid as statements here.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/LODBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
