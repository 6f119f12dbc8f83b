// The internal calls of the upload handlers: a managed handler holds one
// reference to its native handler in its pointer field.

#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/ScriptingBindings/WebRequest/WebHandlerBinding.h"
#include "Runtime/WebRequest/UploadHandler.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<UploadHandler> UploadHandlerWrapper;

// Every accessor below goes through this check, so a script that uses a destroyed handler gets an
// exception instead of a null dereference.
UploadHandler& UploadHandlerOf(MonoObject* self)
{
    UploadHandler* handler = UploadHandlerWrapper(self).GetPtr();
    if (handler == nullptr)
        Scripting::RaiseNullException("UploadHandler has already been destroyed");
    return *handler;
}

void UploadHandler_CUSTOM_InternalCreateRaw(MonoObject* self, MonoArray* data)
{
    // The view is built even for a null array, but its data and length are used only when there is
    // an array.
    ScriptingArrayView<uint8_t> payload(data);
    // An empty array is an error, while null is allowed and makes a handler without a payload.
    if (data != nullptr && payload.length < 1)
        Scripting::RaiseArgumentException("Cannot create a data handler without payload data");
    UploadHandler* handler = data != nullptr ? ORVEL_NEW(UploadHandlerRaw, kMemWebRequest)(payload.data, payload.length)
                                             : ORVEL_NEW(UploadHandlerRaw, kMemWebRequest)();
    BindWebHandler(self, handler, self);
}

void UploadHandler_CUSTOM_InternalDestroy(MonoObject* self)
{
    // A second destroy finds no pointer and does nothing. Release gives up the managed object's
    // reference, not necessarily the last one.
    if (UploadHandler* handler = UnbindWebHandler<UploadHandler>(self))
        handler->Release();
}

MonoString* UploadHandlerRaw_CUSTOM_InternalGetContentType(MonoObject* self)
{
    return MonoStringNew(UploadHandlerOf(self).GetContentType().c_str());
}

void UploadHandlerRaw_CUSTOM_InternalSetContentType(MonoObject* self, MonoString* contentType)
{
    UploadHandlerOf(self).SetContentType(MonoStringToCpp(contentType));
}

MonoArray* UploadHandlerRaw_CUSTOM_InternalGetData(MonoObject* self)
{
    UploadHandler& handler = UploadHandlerOf(self);
    // The array is sized by what is still left to send, not by the original payload, so it can
    // shrink while an upload is running.
    const uint64_t left = handler.GetNumBytesLeft();
    uint8_t* bytes = nullptr;
    MonoArray* array =
        CreateScriptingArray<uint8_t>(GetScriptingManager().GetCommonClasses().systemByte, (uint32_t)left, bytes);
    // With nothing left or no payload there is no source to copy from, and the script gets the
    // array as it was created.
    if (left != 0 && handler.GetBytes() != nullptr)
        memcpy(bytes, handler.GetBytes(), (size_t)left);
    return array;
}

float UploadHandlerRaw_CUSTOM_InternalGetProgress(MonoObject* self)
{
    return UploadHandlerOf(self).GetProgress();
}
}

void ExportUploadHandlerBindings()
{
// The registration code included next reads this table. It must be included here, where the
// functions of the unnamed namespace are visible.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/WebRequest/UploadHandlerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
