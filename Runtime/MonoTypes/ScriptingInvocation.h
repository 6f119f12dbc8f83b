#pragma once

// Calls from native code into managed methods. Every managed exception is
// caught, kept for the caller and (by default) logged against an engine
// object; none unwinds into engine code.

#include <cstdint>
#include <string>

#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class Object;

/// Up to ten arguments in the form the runtime's invoke expects: by-value
/// arguments live in values and arguments points at them; strings, objects,
/// structures and arrays are passed as the pointers themselves. All bytes are
/// zero at construction. The pack holds ten arguments and does not check.
struct ScriptingArguments
{
    enum { MAXARGS = 10 };
    enum Type
    {
        ARGTYPE_BOOLEAN = 0,
        ARGTYPE_INT = 1,
        ARGTYPE_FLOAT = 2,
        ARGTYPE_STRING = 3,
        ARGTYPE_OBJECT = 4,
        ARGTYPE_STRUCT = 5,
        ARGTYPE_ARRAY = 6,
        ARGTYPE_ENUM = 7,
        ARGTYPE_INT64 = 8,
        ARGTYPE_INTPTR = 9
    };

    union Value
    {
        uint8_t boolValue;
        int32_t intValue;
        int64_t int64Value;
        float floatValue;
        void* pointerValue;
        uint64_t raw;
    };

    Value values[MAXARGS];
    void* arguments[MAXARGS];
    int32_t types[MAXARGS];
    int32_t count;

    ScriptingArguments();

    void AddBoolean(bool value);
    void AddInt(int value);
    void AddInt64(int64_t value);
    void AddFloat(float value);
    void AddIntPtr(void* value);
    void AddEnum(int value);
    void AddString(const char* utf8);
    void AddString(const std::string& text);
    void AddObject(MonoObject* object);
    void AddStruct(void* data);
    void AddArray(MonoArray* array);

    bool GetBooleanAt(int index) const;
    int GetIntAt(int index) const;
    int64_t GetInt64At(int index) const;
    float GetFloatAt(int index) const;
    MonoString* GetStringAt(int index) const;
    MonoObject* GetObjectAt(int index) const;
    void* GetIntPtrAt(int index) const;
    int GetTypeAt(int index) const;
    int GetCount() const { return count; }
    void** InMonoFormat() { return arguments; }

    /// Drops the arguments beyond the method's parameter count.
    void AdjustArgumentsToMatchMethod(const ScriptingMethodMono& method);
    /// The parameter count must equal count; object arguments must be of the
    /// parameter's class or a subclass. Other kinds are not checked.
    bool CheckArgumentsAgainstMethod(const ScriptingMethodMono& method) const;

private:
    void AddValue(int type, const Value& value);
    template<class T>
    void AddTyped(int type, T value);
    void AddPointer(int type, void* pointer);
};

/// A call of a managed method without arguments.
class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs();
    explicit ScriptingInvocationNoArgs(const ScriptingMethodMono& method);
    ScriptingInvocationNoArgs(MonoObject* object, const ScriptingMethodMono& method);
    virtual ~ScriptingInvocationNoArgs() {}

    /// Calls the method; the exception (or null) goes to exception. Null after an exception.
    virtual MonoObject* Invoke(MonoObject** exception);
    /// Logs and refuses a null method, an instance method without object and
    /// a static method with one.
    virtual bool Check();

    MonoObject* Invoke();
    /// Invoke when Check holds; else null without calling.
    MonoObject* InvokeChecked();
    /// The call, then the result as T; the flag has no effect.
    template<class T>
    T Invoke(MonoObject** exception, bool flag);
    MonoObject* Invoke(MonoObject** exception, bool flag);

    void SetDefaults();

    ScriptingMethodMono method;
    MonoObject* object;
    int objectInstanceIDContextForException;
    bool logException;
    MonoException* exception;

protected:
    MonoObject* InvokeWithArguments(void** arguments, MonoObject** exception);
};

template<> bool ScriptingInvocationNoArgs::Invoke<bool>(MonoObject** exception, bool flag);
template<> int ScriptingInvocationNoArgs::Invoke<int>(MonoObject** exception, bool flag);
template<> MonoObject* ScriptingInvocationNoArgs::Invoke<MonoObject*>(MonoObject** exception, bool flag);

/// A call of a managed method with an argument pack.
class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation();
    explicit ScriptingInvocation(const ScriptingMethodMono& method);
    ScriptingInvocation(MonoObject* object, const ScriptingMethodMono& method);
    /// The method of that name (any parameter count) on the object's class or its bases.
    ScriptingInvocation(MonoObject* object, const char* methodName);
    /// The method found through the class's full name; no object.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    /// The method of that name (any parameter count) on the class or its bases; no object.
    ScriptingInvocation(MonoClass* klass, const char* methodName);
    explicit ScriptingInvocation(MonoMethod* method);

    using ScriptingInvocationNoArgs::Invoke;
    MonoObject* Invoke(MonoObject** exception) override;
    bool Check() override;
    void AdjustArgumentsToMatchMethod();

    ScriptingArguments arguments;
};

namespace Scripting
{
/// Calls method (no target) with the wrapper of object as its one argument; an
/// exception is logged.
void CallVoidInstanceMethod(const ScriptingMethodMono& method, Object* object);
}

/// Static calls by class and method name; errors are logged and give null.
MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments = nullptr);
MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments, MonoObject** exception);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments = nullptr);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoObject** exception);
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments = nullptr);
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName,
                                 void** arguments, MonoObject** exception);
