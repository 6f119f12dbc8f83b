#pragma once

// Raising managed exceptions from internal calls.
//
// The runtime's own raise unwinds native frames without running C++
// destructors, which would skip destructors and leave locks held. So a raise
// here throws a C++ exception carrying the managed exception (held by a GC
// handle while it travels); ICallFrame, the outer frame that every internal
// call is registered through, catches it and hands the managed exception to
// the runtime once the binding's native frames are gone. No destructor is
// skipped and no lock stays held. A raise therefore never returns to its
// caller, and must only happen inside a call that came in through ICallFrame.

#include <cstdarg>

#include "Runtime/MonoTypes/ScriptingTypes.h"

namespace Scripting
{
/// The C++ exception that carries a managed exception to the outer frame.
class ManagedExceptionRaise
{
public:
    explicit ManagedExceptionRaise(MonoException* exception);
    ManagedExceptionRaise(const ManagedExceptionRaise& other);
    ManagedExceptionRaise& operator=(const ManagedExceptionRaise&) = delete;
    ~ManagedExceptionRaise();
    /// The managed exception, taken over by the caller (a GC handle, 0 after the first take).
    ScriptingGCHandle Release() const;

private:
    mutable ScriptingGCHandle m_Handle;
};

[[noreturn]] void RaiseDotNetExceptionImpl(const char* nameSpace, const char* className, const char* format,
                                           va_list args);
[[noreturn]] void RaiseSystemExceptionImpl(const char* className, const char* format, va_list args);

[[noreturn]] void RaiseMonoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNotImplementedException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);

/// Raises System.NullReferenceException "(null)" when the argument is null.
void RaiseIfNull(MonoObject* object);
void RaiseIfNull(const void* pointer);
}

/// Raises the managed exception into the calling managed code.
[[noreturn]] void scripting_raise_exception(MonoException* exception);

/// The runtime half of the outer frame: raises the exception held by the
/// handle (freed first) into managed code. Never returns.
[[noreturn]] void RaiseManagedExceptionFromICallFrame(ScriptingGCHandle handle);

/// The outer frame of an internal call: calls the binding and hands a raised
/// managed exception to the runtime after the binding's frames have unwound.
template<auto Function>
struct ICallFrame;

template<class Result, class... Args, Result (*Function)(Args...)>
struct ICallFrame<Function>
{
    static Result Call(Args... args)
    {
        ScriptingGCHandle pending = 0;
        try
        {
            return Function(args...);
        }
        catch (const Scripting::ManagedExceptionRaise& raise)
        {
            pending = raise.Release();
        }
        RaiseManagedExceptionFromICallFrame(pending);
    }
};

/// The function an internal call is registered with: the binding behind its outer frame.
#define ORVEL_ICALL(function) (reinterpret_cast<const void*>(&ICallFrame<&function>::Call))
