// The scripts' calls into the cloud event service: a managed CloudService
// holds one reference to the handler of its service type in its pointer
// field. Null arguments are refused before the handler is looked at, so a
// destroyed object still names the missing argument.

#include <cstdint>
#include <string>

#include "Runtime/Cloud/Service/CloudServiceHandler.h"
#include "Runtime/Cloud/Service/CloudWebServicesManager.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Each scripting call here turns its managed arguments into native ones and forwards them to the
// CloudServiceHandler found through the object's pointer field. InternalCreate fills that field
// and takes a reference, InternalDestroy empties it and gives the reference back, and the calls in
// between only borrow the handler. After a failed create or a destroy the field is null, and those
// calls then raise a managed null exception. The export function at the end registers the calls
// with the scripting runtime.
typedef ScriptingObjectWithIntPtrField<CloudServiceHandler> CloudServiceWrapper;

// Returns a borrowed reference: the count is not raised, so it is good only while the managed
// object keeps its own. The dereference at the end relies on the raise not returning.
CloudServiceHandler& CloudHandlerOf(MonoObject* self)
{
    CloudServiceHandler* handler = CloudServiceWrapper(self).GetPtr();
    if (handler == nullptr)
        Scripting::RaiseNullException("CloudServiceHandler has already been destroyed");
    return *handler;
}

// The message goes through "%s" so that a percent sign in it would print as text and not be read
// as a format.
void RefuseNullCloudArgument(const ICallString& argument, const char* message)
{
    if (argument.IsNull())
        Scripting::RaiseNullException("%s", message);
}
} // namespace

void CloudService_CUSTOM_InternalCreate(MonoObject* self, int serviceType)
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    CloudServiceHandler* handler =
        manager != nullptr ? manager->GetCloudService((ICloudServiceHandler::ServiceType)serviceType) : nullptr;
    if (handler == nullptr)
    {
        // Failure is logged, not raised, and the pointer field stays as it was. For a new object
        // that is null, so the script meets the exception only at its next call that needs the
        // handler.
        ErrorString("Unable to initialize CloudServiceHandler");
        return;
    }
    // The reference is taken before the pointer is stored, so the field does not hold a handler it
    // has no share in. Two objects of one type point at one handler and hold two references.
    handler->Retain();
    CloudServiceWrapper(self).SetPtr(handler);
}

void CloudService_CUSTOM_InternalDestroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    // Taking the pointer clears the field, so a second destroy finds null and does not release
    // twice.
    if (CloudServiceHandler* handler = CloudServiceWrapper(self).TakePtr())
        handler->Release();
}

bool CloudService_CUSTOM_Initialize(MonoObject* self, ICallString projectId)
{
    RefuseNullCloudArgument(projectId, "ProjectId is null");
    return CloudHandlerOf(self).Initialize(projectId.AsUTF8());
}

bool CloudService_CUSTOM_StartEventHandler(MonoObject* self, ICallString sessionInfo, int maxNumberOfEventInQueue,
                                           int maxEventTimeoutInSec)
{
    RefuseNullCloudArgument(sessionInfo, "sessionInfo is null");
    return CloudHandlerOf(self).StartEventHandler(sessionInfo.AsUTF8(), maxNumberOfEventInQueue, maxEventTimeoutInSec);
}

bool CloudService_CUSTOM_PauseEventHandler(MonoObject* self, uint8_t flushEvents)
{
    return CloudHandlerOf(self).PauseEventHandler(flushEvents != 0);
}

bool CloudService_CUSTOM_StopEventHandler(MonoObject* self)
{
    return CloudHandlerOf(self).StopEventHandler();
}

bool CloudService_CUSTOM_InternalStartEventDispatcher(MonoObject* self, MonoObject* serviceConfig, MonoArray* headers)
{
    if (serviceConfig == nullptr)
        Scripting::RaiseNullException("serviceConfig is null");
    return CloudHandlerOf(self).StartEventDispatcher(serviceConfig, headers);
}

bool CloudService_CUSTOM_PauseEventDispatcher(MonoObject* self)
{
    return CloudHandlerOf(self).PauseEventDispatcher();
}

bool CloudService_CUSTOM_StopEventDispatcher(MonoObject* self)
{
    return CloudHandlerOf(self).StopEventDispatcher();
}

void CloudService_CUSTOM_ResetNetworkRetryIndex(MonoObject* self)
{
    CloudHandlerOf(self).ResetNetworkRetryIndex();
}

bool CloudService_CUSTOM_QueueEvent(MonoObject* self, ICallString eventData, int flags)
{
    RefuseNullCloudArgument(eventData, "eventData is null");
    CloudServiceHandler& handler = CloudHandlerOf(self);
    // Create hands back an event with a reference that belongs to this function, and the Release
    // below gives it up whether or not the event was queued. A queue that keeps the event needs a
    // reference of its own.
    CloudEventInfo* event = CloudEventInfo::Create(eventData.AsUTF8(), std::string(), (CloudEventFlags)flags);
    const bool queued = handler.QueueEvent(event);
    event->Release();
    return queued;
}

bool CloudService_CUSTOM_InternalSaveFileFromServer(MonoObject* self, ICallString fileName, ICallString url,
                                                    MonoArray* headers, MonoObject* callbackObject,
                                                    ICallString methodName)
{
    RefuseNullCloudArgument(fileName, "fileName is null");
    RefuseNullCloudArgument(url, "url is null");
    CloudServiceHandler& handler = CloudHandlerOf(self);
    // Unlike the file name and the URL, a null method name is accepted and becomes an empty
    // string.
    const std::string method = methodName.IsNull() ? std::string() : methodName.AsUTF8();
    return handler.SaveFileFromServer(fileName.AsUTF8(), url.AsUTF8(), headers, callbackObject, method);
}

bool CloudService_CUSTOM_SaveFile(MonoObject* self, ICallString fileName, ICallString data)
{
    RefuseNullCloudArgument(fileName, "fileName is null");
    RefuseNullCloudArgument(data, "data is null");
    return CloudHandlerOf(self).SaveFile(fileName.AsUTF8(), data.AsUTF8());
}

MonoString* CloudService_CUSTOM_RestoreFile(MonoObject* self, ICallString fileName)
{
    RefuseNullCloudArgument(fileName, "fileName is null");
    // A file that does not exist comes back as a null string, not as an exception.
    return CloudHandlerOf(self).RestoreFile(fileName.AsUTF8());
}

MonoString* CloudService_Get_Custom_PropServiceFolderName(MonoObject* self)
{
    return scripting_string_new(CloudHandlerOf(self).GetServiceFolder().c_str());
}

void ExportCloudServiceHandlerBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cloud/CloudServiceHandlerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
