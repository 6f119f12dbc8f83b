/*
 * Gives scripts control of native CullingGroup objects and carries the events of those groups back
 * to them. Init creates the group and ties it to its managed object in both directions; Dispose,
 * or the finalizer's fallback, destroys it and clears the managed pointer. The calls in between
 * resolve the group through Self, which raises once the pointer is null. Events travel the other
 * way, through a sink that the export function installs and that calls the managed SendEvents
 * method.
 */
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<CullingGroup> CullingGroupObject;

CullingGroup& Self(MonoObject* self)
{
    return CullingGroupObject(self).GetRef();
}

// Shared by Dispose and the finalizer's fallback. An object whose pointer is already null is left
// alone, so disposing twice has no further effect.
void DisposeGroup(MonoObject* self)
{
    CullingGroupObject group(self);
    CullingGroup* native = group.GetPtr();
    if (native == nullptr)
        return;
    ORVEL_DELETE(native, kMemCulling);
    // Makes later calls raise in Self instead of reaching the deleted group.
    group.SetPtr(nullptr);
}

/// The group of a sphere query; a negative index raises before the group is
/// looked at (so also on a disposed group), one past the count after.
CullingGroup& SphereQueryGroup(MonoObject* self, int index)
{
    // Raising leaves the function, which is why no return follows; nothing else keeps a bad index
    // from the group.
    if (index < 0)
        Scripting::RaiseOutOfRangeException("Sphere index is out of range.");
    CullingGroup& group = Self(self);
    // With 5 spheres, indices 0 to 4 pass and 5 raises. With a count of 0 every index raises.
    if (index >= group.GetBoundingSphereCount())
        Scripting::RaiseOutOfRangeException("Sphere index is out of range.");
    return group;
}

void CullingGroup_CUSTOM_Dispose(MonoObject* self)
{
    DisposeGroup(self);
}

void CullingGroup_CUSTOM_SetBoundingSpheres(MonoObject* self, MonoArray* array)
{
    // Hands over the managed array object itself, whereas SetBoundingDistances passes a pointer to
    // the values and their number.
    Self(self).SetBoundingSpheres(array);
}

void CullingGroup_CUSTOM_SetBoundingSphereCount(MonoObject* self, int count)
{
    Self(self).SetBoundingSphereCount(count);
}

void CullingGroup_CUSTOM_EraseSwapBack(MonoObject* self, int index)
{
    Self(self).EraseSwapBack(index);
}

int CullingGroup_CUSTOM_QueryIndices(MonoObject* self, bool visible, int distanceIndex, int options, MonoArray* result,
                                     int firstIndex)
{
    // Tested before the group is resolved, so a negative index raises this error even on a
    // disposed group.
    if (firstIndex < 0)
        Scripting::RaiseOutOfRangeException("firstIndex must not be negative.");
    CullingGroup& group = Self(self);
    ScriptingArrayView<int> indices(result);
    // The length of the result array goes along because the bare pointer says nothing about how
    // many indices fit.
    return group.QueryIndices(visible, distanceIndex, options, indices.data, firstIndex, (int)indices.length);
}

bool CullingGroup_CUSTOM_IsVisible(MonoObject* self, int index)
{
    return SphereQueryGroup(self, index).IsVisible(index);
}

int CullingGroup_CUSTOM_GetDistance(MonoObject* self, int index)
{
    return SphereQueryGroup(self, index).GetDistance(index);
}

void CullingGroup_CUSTOM_SetBoundingDistances(MonoObject* self, MonoArray* distances)
{
    // The group is resolved before the array is read, so a disposed group raises whatever the
    // array holds.
    CullingGroup& group = Self(self);
    ScriptingArrayView<float> values(distances);
    group.SetBoundingDistances(values.data, (int)values.length);
}

void CullingGroup_CUSTOM_INTERNAL_CALL_SetDistanceReferencePoint(MonoObject* self, const Vector3f& point)
{
    Self(self).SetDistanceReferencePoint(point);
}

void CullingGroup_CUSTOM_SetDistanceReferencePoint(MonoObject* self, MonoObject* transform)
{
    // Passes the native Transform where the call above passes a fixed point, so the two set the
    // reference in different ways.
    Self(self).SetDistanceReferenceTransform(ReadOnlyScriptingObjectOfType<Transform>(transform).GetPtr());
}

void CullingGroup_CUSTOM_Init(MonoObject* self)
{
    CullingGroup* group = ORVEL_NEW(CullingGroup, kMemCulling)();
    // The field leads from the managed object to the group, and SetScriptingObject gives the group
    // its managed object. Any earlier pointer is overwritten unread, so this belongs to an object
    // without a group.
    CullingGroupObject(self).SetPtr(group);
    group->SetScriptingObject(self);
}

void CullingGroup_CUSTOM_FinalizerFailure(MonoObject* self)
{
    // Logged before the group is destroyed, so the message is already out if the destruction
    // brings the process down.
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    DisposeGroup(self);
}

bool CullingGroup_Get_Custom_PropEnabled(MonoObject* self)
{
    return Self(self).IsEnabled();
}

void CullingGroup_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    Self(self).SetEnabled(value);
}

MonoObject* CullingGroup_Get_Custom_PropTargetCamera(MonoObject* self)
{
    // The group names its camera by instance ID, so the managed wrapper is looked up anew on each
    // read.
    return Scripting::GetScriptingWrapperForInstanceID(Self(self).GetTargetCamera());
}

void CullingGroup_Set_Custom_PropTargetCamera(MonoObject* self, MonoObject* camera)
{
    // Takes the ID from the wrapper, so the group is not given a pointer to the camera.
    Self(self).SetTargetCamera(ReadOnlyScriptingObjectOfType<Camera>(camera).GetInstanceIDFromWrapper());
}
}

namespace
{
// The engine assembly's CullingGroup.SendEvents reads the records during the call.
void SendCullingGroupEventsToScript(CullingGroup&, MonoObject* scriptObject, const CullingGroupEvent* events, int count)
{
    // Without the managed method or a managed object there is nobody to tell, and the events are
    // dropped silently.
    const ScriptingMethodMono& method = GetCoreScriptingClasses().cullingGroup_SendEvents;
    if (method.IsNull() || scriptObject == nullptr)
        return;
    ScriptingInvocation invocation(method);
    // The arguments must be added in the order of SendEvents' parameters: object, record pointer,
    // count. The records are not copied, so the pointer must not be kept after the call. The
    // const_cast only satisfies AddIntPtr's parameter type.
    invocation.arguments.AddObject(scriptObject);
    invocation.arguments.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    invocation.arguments.AddInt(count);
    invocation.Invoke();
}
}

// Registered one call at a time.
void ExportCullingGroupBindings()
{
    // Set on the class and not on one group, so a single function serves every group and finds the
    // receiver through scriptObject.
    CullingGroup::SetEventSink(&SendCullingGroupEventsToScript);
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/CullingGroupBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
