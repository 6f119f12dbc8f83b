// The managed HumanPoseHandler owns one native handler through its m_Ptr
// field: created with the avatar and root, released by Dispose (twice is
// harmless), and the two pose calls on it.

#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanPoseHandler.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/Transform.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<HumanPoseHandler> ManagedPoseHandler;

void ReleaseNativeHandler(const ManagedPoseHandler& managed)
{
    if (HumanPoseHandler* handler = managed.GetPtr())
        ORVEL_DELETE(handler, kMemAnimation);
    managed.SetPtr(nullptr);
}

/// The first muscle of an array long enough for the handler; a null or short
/// array raises System.ArgumentException.
float* PoseHandlerMuscles(MonoArray* muscles)
{
    if (muscles == nullptr || mono_array_length_safe(muscles) < (uint32_t)HumanPoseHandler::kMuscleCount)
        Scripting::RaiseArgumentException("muscles array is too short");
    return static_cast<float*>(scripting_array_element_ptr(muscles, 0, sizeof(float)));
}

void HumanPoseHandler_CUSTOM_Dispose(MonoObject* self)
{
    ReleaseNativeHandler(ManagedPoseHandler(self));
}

void HumanPoseHandler_CUSTOM_Internal_HumanPoseHandler(MonoObject* self, MonoObject* avatar, MonoObject* root)
{
    const ManagedPoseHandler managed(self);
    // A handler made twice releases the first native handler instead of leaking it.
    ReleaseNativeHandler(managed);
    managed.SetPtr(ORVEL_NEW(HumanPoseHandler, kMemAnimation)(ReadOnlyScriptingObjectOfType<Avatar>(avatar).GetPtr(),
                                                              ReadOnlyScriptingObjectOfType<Transform>(root).GetPtr()));
}

bool HumanPoseHandler_CUSTOM_INTERNAL_CALL_Internal_GetHumanPose(MonoObject* self, Vector3f* bodyPosition,
                                                                 Quaternionf* bodyRotation, MonoArray* muscles)
{
    HumanPoseHandler* handler = ManagedPoseHandler(self).GetPtr();
    if (handler == nullptr)
        return false;
    float* values = PoseHandlerMuscles(muscles);
    return handler->GetHumanPose(*bodyPosition, *bodyRotation, values);
}

bool HumanPoseHandler_CUSTOM_INTERNAL_CALL_Internal_SetHumanPose(MonoObject* self, Vector3f* bodyPosition,
                                                                 Quaternionf* bodyRotation, MonoArray* muscles)
{
    HumanPoseHandler* handler = ManagedPoseHandler(self).GetPtr();
    if (handler == nullptr)
        return false;
    const float* values = PoseHandlerMuscles(muscles);
    return handler->SetHumanPose(*bodyPosition, *bodyRotation, values);
}
}

#define ORVEL_ICALL_GROUP HumanPoseHandler
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/HumanPoseHandlerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportHumanPoseHandlerBindings()
{
    RegisterInternalCallTable(s_HumanPoseHandler_IcallNames, s_HumanPoseHandler_IcallFuncs, kHumanPoseHandler_IcallCount);
}
