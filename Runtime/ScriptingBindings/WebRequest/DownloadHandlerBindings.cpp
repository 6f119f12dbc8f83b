// The internal calls of the download handlers: a managed handler holds one
// reference to its native handler in its pointer field. A script handler's
// four script methods are called through a receiver that holds the managed
// handler and its preallocated array.

#include <cstring>
#include <map>
#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/WebRequest/WebHandlerBinding.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/WebRequest/DownloadHandler.h"

namespace
{
// Reads and writes the native pointer in a managed handler. The pointer is null once
// InternalDestroy has run, and DownloadHandlerOf turns that into an exception.
typedef ScriptingObjectWithIntPtrField<DownloadHandler> DownloadHandlerWrapper;

/// The four methods of the managed DownloadHandler that a script handler
/// overrides, found once per domain (DownloadHandlerScript::InitializeScriptingMethods).
struct ScriptHandlerMethods
{
    ScriptingMethodMono receiveData = ScriptingMethodMono::Null;
    ScriptingMethodMono getProgress = ScriptingMethodMono::Null;
    ScriptingMethodMono receiveContentLength = ScriptingMethodMono::Null;
    ScriptingMethodMono completeContent = ScriptingMethodMono::Null;
};
ScriptHandlerMethods gScriptHandlerMethods;

// Stores the methods as the base class DownloadHandler declares them, not the overrides of a
// script class. OnBound uses them as keys to find each object's override, so this has to run
// before a script handler is bound.
void FindScriptHandlerMethods()
{
    const char* const assembly = "OrvelEngine.dll";
    const char* const nameSpace = "OrvelEngine.Experimental.Networking";
    gScriptHandlerMethods.receiveData = RequireMethod(assembly, nameSpace, "DownloadHandler", "ReceiveData");
    gScriptHandlerMethods.getProgress = RequireMethod(assembly, nameSpace, "DownloadHandler", "GetProgress");
    gScriptHandlerMethods.receiveContentLength =
        RequireMethod(assembly, nameSpace, "DownloadHandler", "ReceiveContentLength");
    gScriptHandlerMethods.completeContent = RequireMethod(assembly, nameSpace, "DownloadHandler", "CompleteContent");
}

/// Calls the four script methods of a managed script handler (main thread):
/// the overrides of its class, looked up once when it is bound.
class ManagedDownloadReceiver : public DownloadHandlerScriptReceiver
{
public:
    // The handle is weak because the receiver lives until the managed handler is destroyed: a
    // strong one would keep that object alive through its own receiver, and its finaliser could
    // never run.
    explicit ManagedDownloadReceiver(MonoObject* handler)
        : m_Handler(scripting_gchandle_weak_new(handler)), m_Array(0), m_ArrayData(nullptr)
    {
    }
    // m_Array is still 0 if no array was ever set, so this relies on scripting_gchandle_free
    // accepting 0, as does the first call of SetArray.
    ~ManagedDownloadReceiver() override
    {
        scripting_gchandle_free(m_Handler);
        scripting_gchandle_free(m_Array);
    }

    /// Keeps the array alive while the handler copies chunks into it.
    void SetArray(MonoArray* array)
    {
        scripting_gchandle_free(m_Array);
        // This handle is strong, unlike m_Handler: the script may drop its own reference to the
        // array while the native handler still writes into it.
        m_Array = array != nullptr ? scripting_gchandle_new((MonoObject*)array) : 0;
        // The address of element 0 with an element size of 1 byte. ReceiveData compares against it
        // to tell whether a chunk already lies in the script's array.
        m_ArrayData = array != nullptr ? (uint8_t*)scripting_array_element_ptr(array, 0, 1) : nullptr;
    }

    // Resolves each method as a virtual call on this object would, so an override inherited from a
    // parent class is found and a method that merely hides one is not. Until this has run the four
    // methods are null and the calls below return their defaults.
    void OnBound() override
    {
        MonoObject* handler = scripting_gchandle_get_target(m_Handler);
        m_ReceiveData = scripting_object_get_virtual_method(handler, gScriptHandlerMethods.receiveData);
        m_GetProgress = scripting_object_get_virtual_method(handler, gScriptHandlerMethods.getProgress);
        m_ReceiveContentLength =
            scripting_object_get_virtual_method(handler, gScriptHandlerMethods.receiveContentLength);
        m_CompleteContent = scripting_object_get_virtual_method(handler, gScriptHandlerMethods.completeContent);
    }

    bool ReceiveData(uint8_t* array, int length) override
    {
        if (m_ReceiveData.IsNull())
            return false;
        MonoArray* managed = nullptr;
        // A chunk that was written into the preallocated array is passed on as that same managed
        // array, without a copy or an allocation. Any other address gets a new byte array of
        // exactly the chunk's length.
        if (array == m_ArrayData && m_Array != 0)
            managed = (MonoArray*)scripting_gchandle_get_target(m_Array);
        else
        {
            uint8_t* bytes = nullptr;
            managed = CreateScriptingArray<uint8_t>(GetScriptingManager().GetCommonClasses().systemByte,
                                                    (uint32_t)length, bytes);
            if (length > 0)
                memcpy(bytes, array, (size_t)length);
        }
        ScriptingInvocation call = Call(m_ReceiveData);
        call.arguments.AddArray(managed);
        // The length has to go along because the preallocated array keeps its full size. With an
        // array of 4 bytes, a record of 10 arrives as lengths 4, 4 and 2, and in the last call the
        // final two elements are left over from the chunk before.
        call.arguments.AddInt(length);
        MonoObject* exception = nullptr;
        MonoObject* result = call.Invoke(&exception);
        // An exception or a missing result counts as a refusal, just like a returned false, and
        // the handler then takes no more data.
        if (exception != nullptr || result == nullptr)
            return false;
        return *static_cast<bool*>(mono_object_unbox(result));
    }

    float GetProgress() override
    {
        // Without a method the progress is 0. A value the script does return is passed on as it
        // is; the native handler does the clamping.
        if (m_GetProgress.IsNull())
            return 0.0f;
        ScriptingInvocation call = Call(m_GetProgress);
        MonoObject* exception = nullptr;
        MonoObject* result = call.Invoke(&exception);
        if (exception != nullptr || result == nullptr)
            return 0.0f;
        return *static_cast<float*>(mono_object_unbox(result));
    }

    bool ReceiveContentLength(int length) override
    {
        // A missing method means "go on" here, whereas in ReceiveData it means "stop": the content
        // length is only an announcement, but data that nobody takes cannot be delivered.
        if (m_ReceiveContentLength.IsNull())
            return true;
        ScriptingInvocation call = Call(m_ReceiveContentLength);
        call.arguments.AddInt(length);
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
        // The result of the call is not looked at, so throwing is the one way for a script to
        // refuse at this point.
        return exception == nullptr;
    }

    void CompleteContent() override
    {
        if (m_CompleteContent.IsNull())
            return;
        // There is no result to report, so an exception here is logged through the settings made
        // in Call and has no further effect.
        ScriptingInvocation call = Call(m_CompleteContent);
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
    }

private:
    /// A call of the handler's override, its exceptions logged with the
    /// instance ID the script object holds (read as from any wrapper).
    ScriptingInvocation Call(const ScriptingMethodMono& method)
    {
        // The target is fetched anew for each call, since the weak handle is all the receiver
        // keeps of the managed handler.
        MonoObject* handler = scripting_gchandle_get_target(m_Handler);
        ScriptingInvocation call(handler, method);
        call.logException = true;
        call.objectInstanceIDContextForException = Scripting::GetInstanceIDFromScriptingWrapper(handler);
        return call;
    }

    ScriptingGCHandle m_Handler;
    // 0 while no array is set. SetArray changes this handle and m_ArrayData together, and
    // ReceiveData needs both to match before it reuses the array.
    ScriptingGCHandle m_Array;
    uint8_t* m_ArrayData;
    ScriptingMethodMono m_ReceiveData = ScriptingMethodMono::Null;
    ScriptingMethodMono m_GetProgress = ScriptingMethodMono::Null;
    ScriptingMethodMono m_ReceiveContentLength = ScriptingMethodMono::Null;
    ScriptingMethodMono m_CompleteContent = ScriptingMethodMono::Null;
};

/// The receivers of the live script handlers; taken under ScriptReceiversMutex
/// (a finaliser may destroy a handler off the main thread).
std::map<DownloadHandler*, ManagedDownloadReceiver*>& ScriptReceivers()
{
    // The map owns the receivers: InternalCreateScript adds an entry, and InternalDestroy removes
    // it and deletes the receiver. Other kinds of handler have no entry.
    static std::map<DownloadHandler*, ManagedDownloadReceiver*> receivers;
    return receivers;
}

Mutex& ScriptReceiversMutex()
{
    static Mutex mutex;
    return mutex;
}

// The lock covers the lookup but not the use of the result. The receiver stays valid until
// InternalDestroy runs for the same handler, so callers must not keep the pointer beyond their own
// call.
ManagedDownloadReceiver* FindScriptReceiver(DownloadHandler* handler)
{
    Mutex::AutoLock lock(ScriptReceiversMutex());
    std::map<DownloadHandler*, ManagedDownloadReceiver*>::iterator found = ScriptReceivers().find(handler);
    return found != ScriptReceivers().end() ? found->second : nullptr;
}

// The cast to T is unchecked: T must be the class that the object's InternalCreate call made, or a
// base of it. RaiseNullException must not return, because the reference is formed right after it.
template<class T>
T& DownloadHandlerOf(MonoObject* self, const char* destroyedMessage)
{
    DownloadHandler* handler = DownloadHandlerWrapper(self).GetPtr();
    if (handler == nullptr)
        Scripting::RaiseNullException("%s", destroyedMessage);
    return *static_cast<T*>(handler);
}

// The last argument is what the native handler knows of its script side: the managed object itself
// for most kinds, the receiver for a script handler.
void BindDownloadHandler(MonoObject* self, DownloadHandler* handler, void* scriptingObject)
{
    BindWebHandler(self, handler, scriptingObject);
}

void DownloadHandler_CUSTOM_InternalCreateString(MonoObject* self)
{
    DownloadHandler* handler = ORVEL_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    BindDownloadHandler(self, handler, self);
}

void DownloadHandler_CUSTOM_InternalCreateScript(MonoObject* self)
{
    DownloadHandler* handler = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    ManagedDownloadReceiver* receiver = new ManagedDownloadReceiver(self);
    {
        Mutex::AutoLock lock(ScriptReceiversMutex());
        ScriptReceivers()[handler] = receiver;
    }
    BindDownloadHandler(self, handler, receiver);
}

void DownloadHandler_CUSTOM_InternalCreateTexture(MonoObject* self, bool readable)
{
    // The constructor's flag has the opposite sense, hence the negation: a script that asks for a
    // readable texture passes true here and false there.
    DownloadHandler* handler = ORVEL_NEW(DownloadHandlerTexture, kMemWebRequest)(!readable);
    BindDownloadHandler(self, handler, self);
}

void DownloadHandler_CUSTOM_InternalCreateWebStream(MonoObject* self, MonoString* url, uint32_t crc)
{
    DownloadHandler* handler = ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(MonoStringToCpp(url), crc);
    BindDownloadHandler(self, handler, self);
}

void DownloadHandler_CUSTOM_INTERNAL_CALL_InternalCreateWebStream(MonoObject* self, MonoString* url, Hash128* hash,
                                                                 uint32_t crc)
{
    // A null hash becomes a default Hash128. The constructor with a version is used either way,
    // unlike in InternalCreateWebStream above.
    const Hash128 version = hash != nullptr ? *hash : Hash128();
    DownloadHandler* handler =
        ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(MonoStringToCpp(url), version, crc);
    BindDownloadHandler(self, handler, self);
}

void DownloadHandler_CUSTOM_InternalDestroy(MonoObject* self)
{
    // Clearing the pointer first makes a second destroy harmless: it finds null and returns, so
    // the reference is released once.
    DownloadHandler* handler = UnbindWebHandler<DownloadHandler>(self);
    if (handler == nullptr)
        return;
    ManagedDownloadReceiver* receiver = nullptr;
    {
        // The entry has to go before the handler is released, since a new handler could later get
        // the same address and would then find the old receiver. For a handler that is not a
        // script handler nothing is found, and the delete below does nothing.
        Mutex::AutoLock lock(ScriptReceiversMutex());
        std::map<DownloadHandler*, ManagedDownloadReceiver*>::iterator found = ScriptReceivers().find(handler);
        if (found != ScriptReceivers().end())
        {
            receiver = found->second;
            ScriptReceivers().erase(found);
        }
    }
    // Unbound above: the handler calls its receiver no more.
    delete receiver;
    // Gives up the managed object's reference. The native handler lives on for as long as
    // something else still holds one.
    handler->Release();
}

bool DownloadHandler_Get_Custom_PropIsDone(MonoObject* self)
{
    return DownloadHandlerOf<DownloadHandler>(self, "DownloadHandler has already been destroyed").IsDone();
}

/// A copy of the body (an empty array for none), taken under the handler's buffer lock.
MonoArray* BodyBytes(DownloadHandlerBuffer& handler)
{
    // The bytes are copied twice, first into this string and then into the managed array, so the
    // managed allocation happens after CopyBytes has let go of the handler's lock.
    std::string body;
    handler.CopyBytes(body);
    uint8_t* bytes = nullptr;
    MonoArray* array =
        CreateScriptingArray<uint8_t>(GetScriptingManager().GetCommonClasses().systemByte, (uint32_t)body.size(), bytes);
    if (!body.empty())
        memcpy(bytes, body.data(), body.size());
    return array;
}

MonoArray* DownloadHandlerBuffer_CUSTOM_InternalGetData(MonoObject* self)
{
    return BodyBytes(DownloadHandlerOf<DownloadHandlerBuffer>(self, "DownloadHandler has already been destroyed"));
}

MonoString* DownloadHandlerBuffer_CUSTOM_InternalGetText(MonoObject* self)
{
    std::string body;
    DownloadHandlerOf<DownloadHandlerBuffer>(self, "DownloadHandler has already been destroyed").CopyBytes(body);
    // The string is built from a C string, so the text ends at the first zero byte: a body of 'a',
    // 'b', 0, 'c' reads as "ab", while InternalGetData returns all 4 bytes.
    return MonoStringNew(body.c_str());
}

void DownloadHandlerScript_CUSTOM_InternalSetPreallocatedBuffer(MonoObject* self, MonoArray* buffer)
{
    DownloadHandlerScript& handler =
        DownloadHandlerOf<DownloadHandlerScript>(self, "DownloadHandlerScript has already been destroyed");
    // The receiver comes first: it must keep the array alive before the handler gets the raw
    // pointer, and it must know the address that the handler will later hand to ReceiveData.
    if (ManagedDownloadReceiver* receiver = FindScriptReceiver(&handler))
        receiver->SetArray(buffer);
    ScriptingArrayView<uint8_t> array(buffer);
    handler.SetPreallocatedBuffer(buffer != nullptr ? array.data : nullptr, array.length);
}

MonoObject* DownloadHandlerTexture_CUSTOM_InternalGetTexture(MonoObject* self)
{
    DownloadHandlerTexture& handler =
        DownloadHandlerOf<DownloadHandlerTexture>(self, "DownloadHandlerTexture has already been destroyed");
    // Asking too early raises an exception, while a finished download that gave no texture returns
    // null below. Scripts can thus tell the two apart.
    if (!handler.IsDone())
        Scripting::RaiseInvalidOperationException("Texture has not yet finished downloading");
    Texture2D* texture = handler.GetTexture();
    return texture != nullptr ? Scripting::ScriptingWrapperFor(texture) : nullptr;
}

MonoArray* DownloadHandlerTexture_CUSTOM_InternalGetData(MonoObject* self)
{
    // The texture handler is a buffer handler too, so its raw bytes take the same path. There is
    // no check for completion here, so a script may read what has arrived so far.
    return BodyBytes(DownloadHandlerOf<DownloadHandlerTexture>(self, "DownloadHandlerTexture has already been destroyed"));
}

MonoObject* DownloadHandlerAssetBundle_Get_Custom_PropAssetBundle(MonoObject* self)
{
    Object* bundle =
        DownloadHandlerOf<DownloadHandlerAssetBundle>(self, "DownloadHandlerAssetBundle has already been destroyed")
            .GetAssetBundle();
    // Null stands for "no bundle"; this getter does not raise an exception for an unfinished
    // download as InternalGetTexture does.
    return bundle != nullptr ? Scripting::ScriptingWrapperFor(bundle) : nullptr;
}
}

void ExportDownloadHandlerBindings()
{
    // Only the address of the finder is handed over here; the lookup itself runs later, when the
    // script handler class initialises its methods.
    DownloadHandlerScript::SetScriptingMethodsFinder(&FindScriptHandlerMethods);
// The included registration code reads the table named by this macro. It has to be included in
// this file, because the functions it registers sit in the unnamed namespace above.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/WebRequest/DownloadHandlerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
