#pragma once

// The script side of web request handlers: a managed handler holds one
// reference to its native handler in its pointer field, and the native handler
// a weak handle on the managed one (the native side never keeps it alive: its
// finaliser destroys the handler).

#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"

template<class Handler>
void BindWebHandler(MonoObject* self, Handler* handler, void* scriptingObject)
{
    ScriptingObjectWithIntPtrField<Handler>(self).SetPtr(handler);
    handler->SetScriptingObjectHandle(scripting_gchandle_weak_new(self));
    handler->OnBindScriptingObject(scriptingObject);
}

/// Takes the handler out of the managed object and unbinds it; null when it
/// held none. The caller drops the script's reference.
template<class Handler>
Handler* UnbindWebHandler(MonoObject* self)
{
    Handler* handler = ScriptingObjectWithIntPtrField<Handler>(self).TakePtr();
    if (handler == nullptr || handler->GetScriptingObjectHandle() == 0)
        return handler;
    handler->OnUnbindScriptingObject();
    scripting_gchandle_free(handler->GetScriptingObjectHandle());
    handler->SetScriptingObjectHandle(0);
    return handler;
}
