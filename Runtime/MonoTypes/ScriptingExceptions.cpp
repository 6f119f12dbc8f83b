/*
 * Builds managed exceptions from native raise calls and throws them inside the C++ carrier
 * ManagedExceptionRaise. The printf-style functions render their text into a stack buffer, let the
 * runtime create the exception object from it and end in Throw. The carrier owns at most one GC
 * handle, which moves on with a copy or through Release. RaiseManagedExceptionFromICallFrame is
 * the last stop: it turns the released handle back into the object and starts the runtime's own
 * raise.
 */
#include "Runtime/MonoTypes/ScriptingExceptions.h"

#include <cstdio>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"

namespace
{
const size_t kMessageBufferSize = 5120;

void FormatMessage(char (&buffer)[kMessageBufferSize], const char* format, va_list args)
{
    buffer[0] = 0;
    if (format == nullptr)
        return;
    // Only a negative result, a formatting error, drops the text. Text that is too long gives a
    // positive result and stays, cut to 5119 bytes plus the terminator.
    if (std::vsnprintf(buffer, sizeof(buffer), format, args) < 0)
        buffer[0] = 0;
}

[[noreturn]] void Throw(MonoException* exception)
{
    throw Scripting::ManagedExceptionRaise(exception);
}
}

namespace Scripting
{
// The handle keeps the exception object alive during unwinding, when no native frame may hold a
// reference to it.
ManagedExceptionRaise::ManagedExceptionRaise(MonoException* exception)
    : m_Handle(scripting_gchandle_new(reinterpret_cast<MonoObject*>(exception)))
{
}

// Copying transfers ownership, which is why m_Handle is mutable: if the source holds handle 7, the
// copy gets 7 and the source 0, so 7 is freed once.
ManagedExceptionRaise::ManagedExceptionRaise(const ManagedExceptionRaise& other) : m_Handle(other.m_Handle)
{
    other.m_Handle = 0;
}

ManagedExceptionRaise::~ManagedExceptionRaise()
{
    scripting_gchandle_free(m_Handle);
}

ScriptingGCHandle ManagedExceptionRaise::Release() const
{
    ScriptingGCHandle handle = m_Handle;
    m_Handle = 0;
    return handle;
}

void RaiseDotNetExceptionImpl(const char* nameSpace, const char* className, const char* format, va_list args)
{
    char message[kMessageBufferSize];
    FormatMessage(message, format, args);
    // The class is looked up in corlib, so the two names must denote a type there. The runtime
    // copies the message, so the stack buffer may die with the throw.
    Throw(mono_exception_from_name_msg(mono_get_corlib(), nameSpace, className, message));
}

void RaiseSystemExceptionImpl(const char* className, const char* format, va_list args)
{
    RaiseDotNetExceptionImpl("System", className, format, args);
}

void RaiseMonoException(const char* format, ...)
{
    char message[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    FormatMessage(message, format, args);
    va_end(args);
    MonoImage* engine = ScriptingRuntime::EngineImage();
    MonoClass* klass = engine != nullptr ? mono_class_from_name(engine, kEngineNameSpace, "OrvelException") : nullptr;
    // Without the engine image or its class, the same message travels in a plain System.Exception.
    if (klass == nullptr)
        Throw(mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", message));
    Throw(mono_exception_from_name_msg(engine, kEngineNameSpace, "OrvelException", message));
}

#define ORVEL_DEFINE_SYSTEM_RAISE(function, nameSpace, className) \
    void function(const char* format, ...)                        \
    {                                                             \
        va_list args;                                             \
        va_start(args, format);                                   \
        RaiseDotNetExceptionImpl(nameSpace, className, format, args); \
    }
ORVEL_DEFINE_SYSTEM_RAISE(RaiseNullException, "System", "NullReferenceException")
ORVEL_DEFINE_SYSTEM_RAISE(RaiseOutOfRangeException, "System", "IndexOutOfRangeException")
ORVEL_DEFINE_SYSTEM_RAISE(RaiseArgumentException, "System", "ArgumentException")
ORVEL_DEFINE_SYSTEM_RAISE(RaiseInvalidOperationException, "System", "InvalidOperationException")
ORVEL_DEFINE_SYSTEM_RAISE(RaiseNotImplementedException, "System", "NotImplementedException")
ORVEL_DEFINE_SYSTEM_RAISE(RaiseSecurityException, "System.Security", "SecurityException")
#undef ORVEL_DEFINE_SYSTEM_RAISE

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseDotNetExceptionImpl(nameSpace, className, format, args);
}

void RaiseArgumentNullException(const char* parameterName)
{
    Throw(mono_get_exception_argument_null(parameterName));
}

void RaiseNullExceptionObject(MonoObject*)
{
    Throw(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
}

void RaiseIfNull(MonoObject* object)
{
    // Unlike the raising functions above, this returns normally for a non-null argument.
    if (object == nullptr)
        RaiseNullException("(null)");
}

void RaiseIfNull(const void* pointer)
{
    if (pointer == nullptr)
        RaiseNullException("(null)");
}
}

void scripting_raise_exception(MonoException* exception)
{
    Throw(exception);
}

void RaiseManagedExceptionFromICallFrame(ScriptingGCHandle handle)
{
    MonoException* exception = reinterpret_cast<MonoException*>(scripting_gchandle_get_target(handle));
    // Freed after the target is read and before the raise, because control does not come back from
    // the raise.
    scripting_gchandle_free(handle);
    mono_raise_exception(exception);
    __builtin_unreachable();
}
