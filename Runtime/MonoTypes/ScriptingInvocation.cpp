/*
 * Packs native arguments, calls managed methods and turns what they throw into a value the caller
 * can test. An invocation object carries the method, the target and, in the derived class, an
 * argument pack; its Invoke overloads end in InvokeWithArguments, which stores the exception and
 * logs it if asked. Check is a separate step that only InvokeChecked runs by itself. The
 * CallStaticMonoMethod overloads use no such object: they refuse unattached threads, find the
 * method by name and share CallStatic for the call and the error text.
 */
#include "Runtime/MonoTypes/ScriptingInvocation.h"

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"

// Arguments.

ScriptingArguments::ScriptingArguments()
{
    // Clears values, pointers, types and count in one go. This works only while the struct has no
    // virtual functions and no members with constructors of their own.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void ScriptingArguments::AddValue(int type, const Value& value)
{
    values[count] = value;
    // The runtime takes by-value arguments by address, so the pointer refers to the slot in this
    // same pack. The pack must therefore stay in place until the call is done.
    arguments[count] = &values[count];
    types[count] = type;
    ++count;
}

// Leaves values[count] untouched, so the by-value getters read zero for such an argument.
void ScriptingArguments::AddPointer(int type, void* pointer)
{
    arguments[count] = pointer;
    types[count] = type;
    ++count;
}

template<class T>
void ScriptingArguments::AddTyped(int type, T value)
{
    static_assert(sizeof(T) <= sizeof(Value), "an argument fits its slot");
    Value slot;
    // Clears the whole slot first, since the copy may be shorter: a boolean writes 1 byte and the
    // other 7 stay zero.
    slot.raw = 0;
    std::memcpy(&slot, &value, sizeof(T));
    AddValue(type, slot);
}

void ScriptingArguments::AddBoolean(bool value) { AddTyped<uint8_t>(ARGTYPE_BOOLEAN, value ? 1 : 0); }
void ScriptingArguments::AddInt(int value) { AddTyped<int32_t>(ARGTYPE_INT, value); }
void ScriptingArguments::AddInt64(int64_t value) { AddTyped<int64_t>(ARGTYPE_INT64, value); }
void ScriptingArguments::AddFloat(float value) { AddTyped<float>(ARGTYPE_FLOAT, value); }
void ScriptingArguments::AddIntPtr(void* value) { AddTyped<void*>(ARGTYPE_INTPTR, value); }
void ScriptingArguments::AddEnum(int value) { AddTyped<int32_t>(ARGTYPE_ENUM, value); }

void ScriptingArguments::AddString(const char* utf8)
{
    // Null text is replaced here, so the method receives a string object rather than a null
    // reference.
    AddPointer(ARGTYPE_STRING, scripting_string_new(utf8 != nullptr ? utf8 : ""));
}

void ScriptingArguments::AddString(const std::string& text)
{
    AddPointer(ARGTYPE_STRING, scripting_string_new(text.c_str(), (int)text.size()));
}

void ScriptingArguments::AddObject(MonoObject* object) { AddPointer(ARGTYPE_OBJECT, object); }
// Only the address is stored. The caller's data must stay valid until the invoke has finished.
void ScriptingArguments::AddStruct(void* data) { AddPointer(ARGTYPE_STRUCT, data); }
void ScriptingArguments::AddArray(MonoArray* array) { AddPointer(ARGTYPE_ARRAY, array); }

// Comparing with 1 is enough because AddBoolean stores exactly 0 or 1.
bool ScriptingArguments::GetBooleanAt(int index) const { return values[index].boolValue == 1; }
int ScriptingArguments::GetIntAt(int index) const { return values[index].intValue; }
int64_t ScriptingArguments::GetInt64At(int index) const { return values[index].int64Value; }
float ScriptingArguments::GetFloatAt(int index) const { return values[index].floatValue; }
// Strings and objects are read from arguments, where the pointer itself was stored.
MonoString* ScriptingArguments::GetStringAt(int index) const { return static_cast<MonoString*>(arguments[index]); }
MonoObject* ScriptingArguments::GetObjectAt(int index) const { return static_cast<MonoObject*>(arguments[index]); }
// Read from values, not arguments: AddIntPtr goes through a value slot, so arguments[index] holds
// the address of that slot instead of the pointer.
void* ScriptingArguments::GetIntPtrAt(int index) const { return values[index].pointerValue; }
int ScriptingArguments::GetTypeAt(int index) const { return types[index]; }

void ScriptingArguments::AdjustArgumentsToMatchMethod(const ScriptingMethodMono& method)
{
    // Surplus arguments are dropped from the end: with three added and a method that takes one,
    // count becomes 1 and the first stays. With too few arguments nothing changes, and the later
    // check refuses the call.
    const int parameters = scripting_method_get_argument_count(method);
    if (parameters < count)
        count = parameters;
}

bool ScriptingArguments::CheckArgumentsAgainstMethod(const ScriptingMethodMono& method) const
{
    // Comparing the counts first also guarantees that each index in the loop below names an
    // existing parameter.
    if (scripting_method_get_argument_count(method) != count)
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (types[i] != ARGTYPE_OBJECT)
            continue;
        MonoObject* argument = GetObjectAt(i);
        // A null reference has no class to compare and fits a parameter of any reference type.
        if (argument == nullptr)
            continue;
        MonoClass* parameterClass = scripting_class_from_type(scripting_method_get_nth_argumenttype(method, i));
        if (parameterClass == nullptr || !scripting_class_is_subclass_of(scripting_object_get_class(argument), parameterClass))
            return false;
    }
    return true;
}

// Invocation without arguments.

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs()
{
    SetDefaults();
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(const ScriptingMethodMono& method_)
{
    SetDefaults();
    method = method_;
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(MonoObject* object_, const ScriptingMethodMono& method_)
{
    SetDefaults();
    method = method_;
    object = object_;
}

// Gives every field a value, so the constructors run it first and then overwrite what they were
// given. Calling it on a used invocation also forgets the last exception.
void ScriptingInvocationNoArgs::SetDefaults()
{
    method = ScriptingMethodMono::Null;
    object = nullptr;
    objectInstanceIDContextForException = 0;
    logException = true;
    exception = nullptr;
}

bool ScriptingInvocationNoArgs::Check()
{
    // Must come first, as the tests below ask the method for its kind and its name.
    if (method.IsNull())
    {
        ScriptingErrorObject("Failed to call function because it was null", 0);
        return false;
    }
    const bool instance = scripting_method_is_instance(method);
    if (instance && object == nullptr)
    {
        ScriptingErrorObject(Format("Failed to call instance function %s because the no object was provided",
                                    scripting_method_get_name(method)),
                             objectInstanceIDContextForException);
        return false;
    }
    if (!instance && object != nullptr)
    {
        ScriptingErrorObject(Format("Failed to call static function %s because an object was provided",
                                    scripting_method_get_name(method)),
                             objectInstanceIDContextForException);
        return false;
    }
    return true;
}

// Common end of both Invoke paths. A null result is ambiguous, since a method may also return null
// or nothing; *thrown tells the cases apart. The exception field is written only when something
// was thrown.
MonoObject* ScriptingInvocationNoArgs::InvokeWithArguments(void** argumentBlock, MonoObject** thrown)
{
    *thrown = nullptr;
    MonoObject* result = scripting_method_invoke(method, object, argumentBlock, thrown);
    if (*thrown == nullptr)
        return result;
    exception = reinterpret_cast<MonoException*>(*thrown);
    if (logException)
        ScriptingRuntime::LogException(exception, objectInstanceIDContextForException, std::string());
    return nullptr;
}

MonoObject* ScriptingInvocationNoArgs::Invoke(MonoObject** thrown)
{
    // What an empty argument pack hands the runtime, without clearing a whole
    // pack for every call: ten null argument pointers.
    void* none[ScriptingArguments::MAXARGS] = {};
    return InvokeWithArguments(none, thrown);
}

MonoObject* ScriptingInvocationNoArgs::Invoke()
{
    MonoObject* thrown = nullptr;
    // Dispatches to the virtual overload, so on a ScriptingInvocation this call passes the
    // argument pack even though it is written in the base class.
    return Invoke(&thrown);
}

MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    // Check is virtual too, so a ScriptingInvocation also has its arguments compared with the
    // parameters here.
    if (!Check())
        return nullptr;
    MonoObject* thrown = nullptr;
    return Invoke(&thrown);
}

MonoObject* ScriptingInvocationNoArgs::Invoke(MonoObject** thrown, bool)
{
    return Invoke(thrown);
}

template<>
MonoObject* ScriptingInvocationNoArgs::Invoke<MonoObject*>(MonoObject** thrown, bool)
{
    return Invoke(thrown);
}

template<>
bool ScriptingInvocationNoArgs::Invoke<bool>(MonoObject** thrown, bool)
{
    MonoObject* result = Invoke(thrown);
    // thrown must point to a variable, because it is read here. False can mean a false result, a
    // null result or an exception.
    if (*thrown != nullptr || result == nullptr)
        return false;
    // Unboxing gives the address of the value inside the box, and a managed boolean takes one byte
    // there.
    return *static_cast<const uint8_t*>(scripting_object_unbox(result)) != 0;
}

template<>
int ScriptingInvocationNoArgs::Invoke<int>(MonoObject** thrown, bool)
{
    MonoObject* result = Invoke(thrown);
    if (*thrown != nullptr || result == nullptr)
        return 0;
    // Reads four bytes from the box, so the method must return a 32-bit integer or an enum based
    // on one.
    return *static_cast<const int32_t*>(scripting_object_unbox(result));
}

// Invocation with arguments.

ScriptingInvocation::ScriptingInvocation() {}
ScriptingInvocation::ScriptingInvocation(const ScriptingMethodMono& method_) : ScriptingInvocationNoArgs(method_) {}
ScriptingInvocation::ScriptingInvocation(MonoObject* object_, const ScriptingMethodMono& method_)
    : ScriptingInvocationNoArgs(object_, method_)
{
}

ScriptingInvocation::ScriptingInvocation(MonoObject* object_, const char* methodName)
{
    // With a null object the method stays Null from the base constructor, and Check then reports
    // it.
    if (object_ != nullptr)
        method = scripting_class_get_method_from_name(scripting_object_get_class(object_), methodName, -1);
    object = object_;
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    // The class of that assembly, then its method.
    MonoClass* klass = scripting_class_from_fullname(assemblyName, nameSpace, className);
    // An unknown class likewise leaves the method Null instead of failing in the constructor.
    if (klass != nullptr)
        method = scripting_class_get_method_from_name(klass, methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(MonoClass* klass, const char* methodName)
{
    if (klass != nullptr)
        method = scripting_class_get_method_from_name(klass, methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(MonoMethod* method_)
{
    method = scripting_produce_method_from_backend(method_);
}

MonoObject* ScriptingInvocation::Invoke(MonoObject** thrown)
{
    // The block has ten entries whatever the count; the runtime reads as many as the method's
    // signature has.
    return InvokeWithArguments(arguments.InMonoFormat(), thrown);
}

bool ScriptingInvocation::Check()
{
    // The base check comes first because comparing arguments needs a method that is not null. An
    // argument mismatch returns false without a log line.
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    return arguments.CheckArgumentsAgainstMethod(method);
}

void ScriptingInvocation::AdjustArgumentsToMatchMethod()
{
    // Belongs after the last Add call and before Check, which insists on equal counts.
    arguments.AdjustArgumentsToMatchMethod(method);
}

namespace Scripting
{
void CallVoidInstanceMethod(const ScriptingMethodMono& method, Object* object)
{
    ScriptingInvocation invocation(method);
    // The wrapper goes in as the argument, not as the target, so the method has to be a static one
    // with a single parameter.
    invocation.arguments.AddObject(ScriptingRuntime::WrapperFor(object));
    invocation.Invoke();
}
}

// Static calls by name.

namespace
{
// Tells CallStatic which caller it serves. The form affects only the wording of the not-found
// message.
enum StaticCallForm
{
    kClassForm,
    kClassNameForm,
    kThreeNamesForm,
    kThreeNamesWithExceptionForm
};

/// Before any look-up: the runtime's own calls abort on a thread it does not know.
bool RefuseUnattachedThread()
{
    if (mono_orvel_thread_is_attached())
        return false;
    ScriptingErrorObject("Thread is not attached to scripting runtime", 0);
    return true;
}

MonoObject* CallStatic(MonoMethod* method, StaticCallForm form, const char* className, const char* methodName,
                       void** arguments, MonoObject** exception)
{
    if (method == nullptr)
    {
        // All three texts take the method name first and the class name second, so one Format call
        // serves them. For kClassNameForm, method Bar of class Foo gives "Couldn't call method Bar
        // because the class Foo or method couldn't be found."
        const char* format = form == kClassForm ? "Couldn't call method %s in class %s because it wasn't found."
                             : form == kThreeNamesWithExceptionForm
                                 ? "Couldn't call method %s because the class %s couldn't be found."
                                 : "Couldn't call method %s because the class %s or method couldn't be found.";
        ScriptingErrorObject(Format(format, methodName != nullptr ? methodName : "",
                                    className != nullptr ? className : ""),
                             0);
        return nullptr;
    }
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, exception);
    // Reads *exception, so callers must pass a real pointer; the overloads without that parameter
    // pass the address of a local.
    if (*exception != nullptr)
    {
        ScriptingRuntime::LogException(reinterpret_cast<MonoException*>(*exception), 0, std::string());
        return nullptr;
    }
    return result;
}
}

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    // *exception is already null here, so a refused call looks like one that returned null, not
    // like one that threw.
    if (RefuseUnattachedThread())
        return nullptr;
    // A null class skips the look-up and ends in the same not-found message, with an empty class
    // name.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    return CallStatic(method, kClassForm, klass != nullptr ? scripting_class_get_name(klass) : "", methodName,
                      arguments, exception);
}

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments)
{
    MonoObject* exception = nullptr;
    return CallStaticMonoMethod(klass, methodName, arguments, &exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoObject** exception)
{
    *exception = nullptr;
    if (RefuseUnattachedThread())
        return nullptr;
    MonoMethod* method = ScriptingRuntime::StaticMethod(className, methodName);
    return CallStatic(method, kClassNameForm, className, methodName, arguments, exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments)
{
    MonoObject* exception = nullptr;
    return CallStaticMonoMethod(className, methodName, arguments, &exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    if (RefuseUnattachedThread())
        return nullptr;
    // The look-up takes the namespace first, while this function's own parameters start with the
    // class name.
    MonoMethod* method = ScriptingRuntime::StaticMethod(nameSpace, className, methodName);
    return CallStatic(method, kThreeNamesWithExceptionForm, className, methodName, arguments, exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments)
{
    MonoObject* exception = nullptr;
    // Repeats the steps instead of forwarding to the overload above, because the form differs:
    // this one's message also names the method as a possible cause.
    if (RefuseUnattachedThread())
        return nullptr;
    MonoMethod* method = ScriptingRuntime::StaticMethod(nameSpace, className, methodName);
    return CallStatic(method, kThreeNamesForm, className, methodName, arguments, &exception);
}
