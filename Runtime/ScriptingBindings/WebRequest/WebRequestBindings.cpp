// The internal calls of web requests: a managed request holds one reference
// to its native request in its pointer field. Setters need a request that was
// not sent yet; refused values raise the texts scripts see.

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/WebRequest/OrvelWebRequest.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"
#include "Runtime/WebRequest/WebError.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<OrvelWebRequest> RequestWrapper;

const int kRequestRedirectLimitCap = 128;

OrvelWebRequest& RequestOf(MonoObject* self)
{
    OrvelWebRequest* request = RequestWrapper(self).GetPtr();
    if (request == nullptr)
        Scripting::RaiseNullException("OrvelWebRequest has already been destroyed");
    return *request;
}

/// The request of a setter: one that was not sent yet.
OrvelWebRequest& ModifiableRequestOf(MonoObject* self, const char* sentMessage)
{
    OrvelWebRequest& request = RequestOf(self);
    if (request.GetState() != kWebRequestStateNew)
        Scripting::RaiseInvalidOperationException("%s", sentMessage);
    return request;
}

void RaiseOnWebError(WebError error)
{
    if (error == kWebErrorOK)
        return;
    const char* text = GetWebErrorString(error);
    Scripting::RaiseInvalidOperationException("%s", text != nullptr ? text : "");
}

bool HasExchanged(const OrvelWebRequest& request)
{
    return request.GetState() == kWebRequestStateDone || request.GetState() == kWebRequestStateFailed;
}

MonoString* StringOrNull(const std::string* text)
{
    return text != nullptr ? MonoStringNew(text->c_str()) : nullptr;
}

/// The handler's live script object; a handler without one raises the destroyed text.
template<class Handler>
MonoObject* HandlerScriptObject(Handler* handler, const char* destroyedMessage)
{
    if (handler == nullptr)
        return nullptr;
    MonoObject* managed = scripting_gchandle_get_target(handler->GetScriptingObjectHandle());
    if (managed == nullptr)
        Scripting::RaiseNullException("%s", destroyedMessage);
    return managed;
}

void OrvelWebRequest_CUSTOM_InternalCreate(MonoObject* self)
{
    OrvelWebRequest* request = OrvelWebRequestManager::CreateOrvelWebRequest();
    if (request == nullptr)
    {
        ErrorString("Unable to initialize OrvelWebRequest");
        return;
    }
    RequestWrapper(self).SetPtr(request);
}

void OrvelWebRequest_CUSTOM_InternalDestroy(MonoObject* self)
{
    OrvelWebRequest* request = RequestWrapper(self).TakePtr();
    if (request == nullptr)
        return;
    request->InternalAbort();
    request->Release();
}

MonoObject* OrvelWebRequest_CUSTOM_InternalBegin(MonoObject* self)
{
    OrvelWebRequest& request =
        ModifiableRequestOf(self, "OrvelWebRequest has already been sent; cannot begin sending the request again");
    OrvelWebRequestAsyncOperation* operation = request.Send();
    if (operation == nullptr)
        return nullptr;
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().asyncOperation);
    ScriptingObjectWithIntPtrField<AsyncOperation>(managed).SetPtr(operation);
    return managed;
}

void OrvelWebRequest_CUSTOM_InternalAbort(MonoObject* self)
{
    RequestOf(self).InternalAbort();
}

void OrvelWebRequest_CUSTOM_InternalSetMethod(MonoObject* self, int method)
{
    OrvelWebRequest& request = ModifiableRequestOf(
        self, "OrvelWebRequest has already been sent and its request method can no longer be altered");
    request.SetMethod(method);
    request.SetCustomMethod(std::string());
}

void OrvelWebRequest_CUSTOM_InternalSetCustomMethod(MonoObject* self, MonoString* method)
{
    OrvelWebRequest& request = ModifiableRequestOf(
        self, "OrvelWebRequest has already been sent and its request method can no longer be altered");
    request.SetMethod(kHttpVerbCUSTOM);
    request.SetCustomMethod(MonoStringToCpp(method));
}

int OrvelWebRequest_CUSTOM_InternalGetMethod(MonoObject* self)
{
    return RequestOf(self).GetMethod();
}

MonoString* OrvelWebRequest_CUSTOM_InternalGetCustomMethod(MonoObject* self)
{
    return MonoStringNew(RequestOf(self).GetCustomMethod().c_str());
}

int OrvelWebRequest_CUSTOM_InternalGetError(MonoObject* self)
{
    OrvelWebRequest& request = RequestOf(self);
    return request.GetState() == kWebRequestStateFailed ? request.GetResult() : kWebErrorOK;
}

MonoString* OrvelWebRequest_Get_Custom_PropError(MonoObject* self)
{
    OrvelWebRequest& request = RequestOf(self);
    if (request.GetState() != kWebRequestStateFailed)
        return nullptr;
    const char* text = GetWebErrorString(request.GetResult());
    return text != nullptr ? MonoStringNew(text) : nullptr;
}

bool OrvelWebRequest_Get_Custom_PropUseHttpContinue(MonoObject* self)
{
    return RequestOf(self).GetUseHttpContinue();
}

void OrvelWebRequest_Set_Custom_PropUseHttpContinue(MonoObject* self, bool value)
{
    ModifiableRequestOf(self, "OrvelWebRequest has already been sent and its 100-Continue setting cannot be altered")
        .SetUseHttpContinue(value);
}

MonoString* OrvelWebRequest_CUSTOM_InternalGetUrl(MonoObject* self)
{
    return MonoStringNew(RequestOf(self).GetUrl().c_str());
}

void OrvelWebRequest_CUSTOM_InternalSetUrl(MonoObject* self, MonoString* url)
{
    ModifiableRequestOf(self, "OrvelWebRequest has already been sent and its URL cannot be altered")
        .SetUrl(MonoStringToCpp(url));
}

int64_t OrvelWebRequest_Get_Custom_PropResponseCode(MonoObject* self)
{
    OrvelWebRequest& request = RequestOf(self);
    if (!HasExchanged(request))
        return -1;
    return request.GetResponseCount() == 0 ? 0 : request.GetResponseCode();
}

/// In state 1 -1; else the handler's progress, or without one 1 once the exchange ended and 0 before.
template<class Handler>
float HandlerProgress(const OrvelWebRequest& request, Handler* handler)
{
    if (request.GetState() == kWebRequestStateNew)
        return -1.0f;
    if (handler != nullptr)
        return handler->GetProgress();
    return HasExchanged(request) ? 1.0f : 0.0f;
}

float OrvelWebRequest_Get_Custom_PropUploadProgress(MonoObject* self)
{
    OrvelWebRequest& request = RequestOf(self);
    return HandlerProgress(request, request.GetUploadHandler());
}

bool OrvelWebRequest_Get_Custom_PropIsModifiable(MonoObject* self)
{
    return RequestOf(self).GetState() == kWebRequestStateNew;
}

bool OrvelWebRequest_Get_Custom_PropIsDone(MonoObject* self)
{
    return HasExchanged(RequestOf(self));
}

bool OrvelWebRequest_Get_Custom_PropIsError(MonoObject* self)
{
    return RequestOf(self).GetState() == kWebRequestStateFailed;
}

float OrvelWebRequest_Get_Custom_PropDownloadProgress(MonoObject* self)
{
    OrvelWebRequest& request = RequestOf(self);
    return HandlerProgress(request, request.GetDownloadHandler());
}

uint64_t OrvelWebRequest_Get_Custom_PropUploadedBytes(MonoObject* self)
{
    UploadHandler* handler = RequestOf(self).GetUploadHandler();
    return handler != nullptr ? handler->GetBytesSent() : 0;
}

uint64_t OrvelWebRequest_Get_Custom_PropDownloadedBytes(MonoObject* self)
{
    DownloadHandler* handler = RequestOf(self).GetDownloadHandler();
    return handler != nullptr ? handler->GetReceivedBytes() : 0;
}

int OrvelWebRequest_Get_Custom_PropRedirectLimit(MonoObject* self)
{
    return (int)RequestOf(self).GetRedirectLimit();
}

void OrvelWebRequest_Set_Custom_PropRedirectLimit(MonoObject* self, int limit)
{
    OrvelWebRequest& request =
        ModifiableRequestOf(self, "OrvelWebRequest has already been sent and its redirect limit cannot be altered");
    if (limit > kRequestRedirectLimitCap)
        Scripting::RaiseArgumentException("Cannot set a redirect limit higher than 128 redirects");
    RaiseOnWebError(request.SetRedirectLimit((uint32_t)limit));
}

bool OrvelWebRequest_Get_Custom_PropChunkedTransfer(MonoObject* self)
{
    return RequestOf(self).GetChunkedTransfer();
}

void OrvelWebRequest_Set_Custom_PropChunkedTransfer(MonoObject* self, bool value)
{
    ModifiableRequestOf(
        self, "OrvelWebRequest has already been sent and its chunked transfer encoding setting cannot be altered")
        .SetChunkedTransfer(value);
}

MonoString* OrvelWebRequest_CUSTOM_GetRequestHeader(MonoObject* self, MonoString* name)
{
    return StringOrNull(RequestOf(self).GetRequestHeader(MonoStringToCpp(name)));
}

void OrvelWebRequest_CUSTOM_InternalSetRequestHeader(MonoObject* self, MonoString* name, MonoString* value)
{
    OrvelWebRequest& request =
        ModifiableRequestOf(self, "OrvelWebRequest has already been sent and its request headers cannot be altered");
    RaiseOnWebError(request.SetRequestHeader(MonoStringToCpp(name), MonoStringToCpp(value)));
}

MonoString* OrvelWebRequest_CUSTOM_GetResponseHeader(MonoObject* self, MonoString* name)
{
    return StringOrNull(RequestOf(self).GetResponseHeader(MonoStringToCpp(name)));
}

MonoArray* OrvelWebRequest_CUSTOM_InternalGetResponseHeaderKeys(MonoObject* self)
{
    OrvelWebRequest& request = RequestOf(self);
    const HeaderHelper* headers = HasExchanged(request) ? request.GetLastResponseHeaders() : nullptr;
    if (headers == nullptr || headers->Size() == 0)
        return nullptr;
    MonoArray* keys = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)headers->Size());
    int index = 0;
    for (const auto& entry : headers->GetMap())
        Scripting::SetScriptingArrayStringElementImpl(keys, index++, scripting_string_new(entry.first.c_str()));
    return keys;
}

MonoObject* OrvelWebRequest_Get_Custom_PropUploadHandler(MonoObject* self)
{
    return HandlerScriptObject(RequestOf(self).GetUploadHandler(), "UploadHandler has already been destroyed");
}

void OrvelWebRequest_Set_Custom_PropUploadHandler(MonoObject* self, MonoObject* handler)
{
    OrvelWebRequest& request =
        ModifiableRequestOf(self, "OrvelWebRequest has already been sent; cannot modify the upload handler");
    request.SetUploadHandler(ScriptingObjectWithIntPtrField<UploadHandler>(handler).GetPtr());
}

MonoObject* OrvelWebRequest_Get_Custom_PropDownloadHandler(MonoObject* self)
{
    return HandlerScriptObject(RequestOf(self).GetDownloadHandler(), "DownloadHandler has already been destroyed");
}

void OrvelWebRequest_Set_Custom_PropDownloadHandler(MonoObject* self, MonoObject* handler)
{
    OrvelWebRequest& request =
        ModifiableRequestOf(self, "OrvelWebRequest has already been sent; cannot modify the download handler");
    request.SetDownloadHandler(ScriptingObjectWithIntPtrField<DownloadHandler>(handler).GetPtr());
}
}

void ExportWebRequestBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/WebRequest/WebRequestBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
