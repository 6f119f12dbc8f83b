/*
 * Carries engine events into managed script methods by one of two routes: the class cache's direct
 * thunk, or a ScriptingInvocation built for the call. Per-frame calls, image filters and
 * render-object calls first run StartIfNeeded and then read the instance again, because Start can
 * destroy or replace it. Messages use the same method table as engine calls, in the slots after
 * kEngineMethodCount. A call can end the behaviour's life, so its instance ID is taken beforehand
 * for exception reports. Where a method is declared to return an enumerator, the checked
 * invocation and the message dispatch hand its result to CreateCoroutine.
 */
#include "Runtime/Mono/DizoDadurized.h"

// The script component's calls into its script: the checked invocation of a
// method (arguments converted to its parameter, a returned enumerator run as a
// coroutine), the per-frame calls, calls made while inactive, the supported
// messages, and the dispatch of messages, image filters and render-object calls.

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/DizoDadurizedMethodSlots.h"
#include "Runtime/Mono/ScriptComponentRules.h"
#include "Runtime/Mono/ScriptGUIStateHooks.h"
#include "Runtime/Mono/ScriptImageFilterHooks.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"

namespace
{
// Compared directly with what scripting_type_get_type returns, so the values must stay equal to
// the runtime's codes. Their order matters too: the range from kTypeBoolean to kTypeDouble, 2 to
// 13, is treated as the primitives, including codes in between that have no name here.
enum
{
    kTypeBoolean = 2,
    kTypeDouble = 13,
    kTypeFloat = 12,
    kTypeInt = 8,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeObject = 28
};

// Gives 0 for a null class or one without a type. No parameter in the primitive range has code 0
// and it is not a numeric code, so the conversion below then yields null.
int TypeCodeOfClass(MonoClass* klass)
{
    MonoType* type = klass != nullptr ? scripting_class_get_type(klass) : nullptr;
    return type != nullptr ? scripting_type_get_type(type) : 0;
}

/// A boxed primitive of the parameter's type made from the argument; null
/// when no conversion exists.
MonoObject* ConvertPrimitiveArgument(int parameterCode, MonoClass* parameterClass, MonoObject* argument,
                                     int argumentCode)
{
    // Equal codes pass the original box through, which is the only way a bool or any other
    // primitive outside int, float and double is accepted.
    if (parameterCode == argumentCode)
        return argument;
    if (argumentCode != kTypeDouble && argumentCode != kTypeFloat && argumentCode != kTypeInt)
        return nullptr;
    const void* data = scripting_object_unbox(argument);
    // A double holds every int32 and every float exactly, so going through it loses nothing;
    // precision can only drop in the final cast to the parameter's type.
    double value;
    if (argumentCode == kTypeDouble)
        value = *static_cast<const double*>(data);
    else if (argumentCode == kTypeFloat)
        value = *static_cast<const float*>(data);
    else if (argumentCode == kTypeInt)
        value = *static_cast<const int32_t*>(data);
    else
        return nullptr;
    if (parameterCode == kTypeFloat && argumentCode != kTypeFloat)
    {
        // Large integers round here: the int 16777217 becomes 16777216.0f, since a float has 24
        // significant bits.
        float converted = (float)value;
        return scripting_value_box(parameterClass, &converted);
    }
    if (parameterCode == kTypeDouble && argumentCode != kTypeDouble)
    {
        double converted = value;
        return scripting_value_box(parameterClass, &converted);
    }
    if (parameterCode == kTypeInt && argumentCode != kTypeInt)
    {
        // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        int32_t converted = (int32_t)value;
        return scripting_value_box(parameterClass, &converted);
    }
    // Reached when a number meets a primitive parameter other than int, float or double, for
    // example an int passed to a bool parameter.
    return nullptr;
}

/// The argument in the form the single parameter takes; null when it cannot be passed.
MonoObject* ConvertArgumentToParameter(const ScriptingMethodMono& method, MonoObject* argument)
{
    // The method must have at least one parameter and the argument must not be null;
    // InvokeMethodOrCoroutineChecked tests both before it calls this.
    MonoType* parameterType = scripting_method_get_nth_argumenttype(method, 0);
    const int parameterCode = scripting_type_get_type(parameterType);
    MonoClass* parameterClass = scripting_class_from_type(parameterType);
    MonoClass* argumentClass = scripting_object_get_class(argument);
    if (parameterCode >= kTypeBoolean && parameterCode <= kTypeDouble)
        return ConvertPrimitiveArgument(parameterCode, parameterClass, argument, TypeCodeOfClass(argumentClass));
    switch (parameterCode)
    {
        case kTypeString:
            return argumentClass == GetScriptingManager().GetCommonClasses().systemString ? argument : nullptr;
        case kTypeValueType:
            // Value types need the exact class, because the caller passes a pointer to the unboxed
            // bytes and the method reads them with the layout of its own parameter type.
            return argumentClass == parameterClass ? argument : nullptr;
        case kTypeClass:
            return scripting_class_is_subclass_of(argumentClass, parameterClass) ? argument : nullptr;
        case kTypeObject:
            // An object parameter takes any argument, and a boxed value stays boxed: the caller
            // adds it as an object, not as a struct.
            return argument;
        default:
            // Kinds not listed are not judged here. Null sends the caller to the managed
            // InvokeMember fallback rather than failing the call.
            return nullptr;
    }
}

// Tests the declared return type for exactly IEnumerator. A method declared to return object does
// not start a coroutine, even if the value it returns is an enumerator.
bool ReturnsEnumerator(const ScriptingMethodMono& method)
{
    MonoType* returnType = scripting_method_get_returntype(method);
    MonoClass* returnClass = returnType != nullptr ? scripting_class_from_type(returnType) : nullptr;
    return returnClass != nullptr && returnClass == GetScriptingManager().GetCommonClasses().iEnumerator;
}
}

// A null result has several meanings: no instance, a null method, a rejected argument, a method
// that returned null, or one that threw. Only the last sets the exception, so callers must test
// that first.
MonoObject* DizoDadurized::InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument,
                                                          MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method.IsNull())
        return nullptr;
    const int parameterCount = scripting_method_get_argument_count(method);
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = false;
    // A method without parameters is called even when an argument was supplied; the argument is
    // ignored.
    if (parameterCount == 0)
        return invocation.Invoke(exception);
    const char* methodName = scripting_method_get_name(method);
    // A null argument counts as no argument, so a one-parameter method called with null is
    // reported as "no parameters but the function requires 1". This path logs the error itself and
    // leaves the exception null.
    if (argument == nullptr || parameterCount > 1)
    {
        const std::string head =
            Format("Failed to call function %s of class %s\n", methodName, GetScriptClassName().c_str());
        const std::string tail =
            argument == nullptr
                ? Format("Calling function %s with no parameters but the function requires %d.", methodName,
                         parameterCount)
                : Format("Calling function %s with 1 parameter but the function requires %d.", methodName,
                         parameterCount);
        ScriptingErrorObject(head + tail, GetInstanceID());
        return nullptr;
    }
    if (MonoObject* converted = ConvertArgumentToParameter(method, argument))
    {
        // Value parameters take a pointer to the value itself.
        const int parameterCode = scripting_type_get_type(scripting_method_get_nth_argumenttype(method, 0));
        // With the int 5 for a float parameter, the converted box holds 5.0f and the invocation
        // receives the address of that float. A string or class argument is passed as the object
        // reference itself.
        if ((parameterCode >= kTypeBoolean && parameterCode <= kTypeDouble) || parameterCode == kTypeValueType)
            invocation.arguments.AddStruct(scripting_object_unbox(converted));
        else
            invocation.arguments.AddObject(converted);
        return invocation.Invoke(exception);
    }
    // No direct conversion was found, so a managed helper gets the instance, the method name and
    // the original argument. It is invoked without a target object; the instance travels as its
    // first argument.
    const ScriptingMethodMono& invokeMember = GetCoreScriptingClasses().setupCoroutine_InvokeMember;
    if (invokeMember.IsNull())
        return nullptr;
    ScriptingInvocation fallback(invokeMember);
    fallback.objectInstanceIDContextForException = GetInstanceID();
    fallback.logException = false;
    fallback.arguments.AddObject(instance);
    fallback.arguments.AddString(methodName);
    fallback.arguments.AddObject(argument);
    return fallback.Invoke(exception);
}

Coroutine* DizoDadurized::InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument)
{
    // The method may destroy this behaviour before it throws: the exception's
    // context is the ID it had when the call began.
    const int instanceID = GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeMethodOrCoroutineChecked(method, argument, &exception);
    if (exception != nullptr)
    {
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), instanceID, "");
        return nullptr;
    }
    // The enumerator test uses the method requested, also when the fallback made the call. Any
    // other kind of return value is dropped.
    if (result != nullptr && ReturnsEnumerator(method))
        return CreateCoroutine(result, method);
    return nullptr;
}

// For callers that have already run the method and hold its result; the declared return type alone
// decides whether a coroutine is made.
Coroutine* DizoDadurized::HandleCoroutineReturnValue(const ScriptingMethodMono& method, MonoObject* value)
{
    return ReturnsEnumerator(method) ? CreateCoroutine(value, method) : nullptr;
}

// The per-frame call of every scripted behaviour: the checks read the
// behaviour's own fields and its class's cache in place, so that a call costs
// no look-up and no further call before the script's own; starting and the
// class's first call of the method take the slower paths once.
__attribute__((always_inline)) inline void DizoDadurized::CallUpdateEntry(int entry)
{
    const MonoScriptCache* cache = m_ScriptCache;
    // ShouldRunBehaviour: a state machine behaviour of one animator runs only as a clone.
    if (cache != nullptr && cache->isStateMachineBehaviour && !cache->sharedBetweenAnimators && IsPersistent())
        return;
    if (GetInstance() == nullptr)
        return;
    // A false result means Start destroyed this component, so nothing of the behaviour may be read
    // after it. Once m_DidStart is set, the call is skipped altogether.
    if (!m_DidStart && !StartIfNeeded())
        return;
    // Start may have replaced or destroyed the instance: it is read again.
    MonoObject* instance = GetInstance();
    // The managed object can outlive its native one; a null cached pointer means it no longer
    // names a native object, and the script is not called.
    if (Scripting::GetCachedPtrFromScriptingWrapper(instance) == nullptr)
        return;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    // Tested after starting, because Start can deactivate the game object or change the script's
    // methods. The entry indexes the table directly and must be a valid slot.
    if (m_Methods == nullptr || m_Methods[entry].IsNull() || gameObject == nullptr || !gameObject->IsActive())
        return;
    MonoScriptCache* current = m_ScriptCache;
    ScriptingVoidMethodThunk thunk = current != nullptr ? current->GetVoidThunk(entry) : nullptr;
    // Without a direct entry the call goes through CallMethodLoggingException, which can fall back
    // to a full invocation and logs what was thrown.
    if (thunk == nullptr)
    {
        CallMethodLoggingException(entry);
        return;
    }
    // The script may destroy this behaviour: its ID is read before the call.
    const int instanceID = GetInstanceID();
    MonoException* thrown = nullptr;
    // From here on only locals are used; LogThrownException is static, so the report still works
    // if the script destroyed this behaviour.
    thunk(instance, &thrown);
    if (thrown != nullptr)
        LogThrownException(thrown, instanceID);
}

void DizoDadurized::CallUpdateMethod(int entry)
{
    CallUpdateEntry(entry);
}

void DizoDadurized::Update()
{
    CallUpdateEntry(kUpdate);
}

void DizoDadurized::LateUpdate()
{
    CallUpdateEntry(kLateUpdate);
}

void DizoDadurized::FixedUpdate()
{
    CallUpdateEntry(kFixedUpdate);
}

// Makes no test of active, enabled or started state, which lets it run on objects the per-frame
// calls skip. True means the method did not throw; an exception is logged.
bool DizoDadurized::CallMethodInactive(const ScriptingMethodMono& method)
{
    ScriptingInvocationNoArgs invocation(GetInstance(), method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

// Here true means that a method was found and called, even if it threw, unlike the overload above.
// Methods that take arguments are not matched by the name.
bool DizoDadurized::CallMethodInactive(const char* name)
{
    MonoClass* klass = GetClass();
    if (klass == nullptr || GetInstance() == nullptr)
        return false;
    ScriptingMethodMono method =
        Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kMethodsWithoutArguments);
    if (method.IsNull())
        return false;
    CallMethodInactive(method);
    return true;
}

int DizoDadurized::CalculateSupportedMessages()
{
    // Returns before the cache is touched, so an object without an instance cannot store an empty
    // mask for its whole class.
    if (GetInstance() == nullptr)
        return 0;
    // The mask depends on the class alone: its methods are looked up by name
    // once per class, not again for every instance or clone.
    const int cached = m_ScriptCache != nullptr ? m_ScriptCache->supportedMessages.load(std::memory_order_acquire) : -1;
    // A negative value means not computed yet; 0 is a valid stored answer for a class with none of
    // these methods.
    if (cached >= 0)
        return cached;
    MonoClass* klass = GetClass();
    struct Entry
    {
        const char* name;
        int bit;
    };
    // Names that share a bit are alternatives, and once one is found the others are not looked up.
    // A class with OnCollisionEnter, OnCollisionExit and OnTriggerStay gets 2 | 512 = 514, and the
    // look-up of OnCollisionExit is skipped.
    static const Entry kEntries[] = {
        {"OnCollisionStay", 1},     {"OnCollisionEnter", 2},     {"OnCollisionExit", 2},
        {"OnWillRenderObject", 16}, {"OnAnimatorMove", 64},      {"OnAnimatorIK", 128},
        {"OnCollisionEnter2D", 256}, {"OnCollisionExit2D", 256}, {"OnCollisionStay2D", 256},
        {"OnTriggerStay", 512}};
    int mask = 0;
    for (const Entry& entry : kEntries)
    {
        if ((mask & entry.bit) == 0 &&
            !Scripting::GetMethodWithSearchOptions(klass, entry.name, ScriptingMethodFiltering::kInstanceMethodsOnly)
                 .IsNull())
            mask |= entry.bit;
    }
    // Threads that get here together compute the same mask for the class, so it does not matter
    // whose store comes last.
    if (m_ScriptCache != nullptr)
        m_ScriptCache->supportedMessages.store(mask, std::memory_order_release);
    return mask;
}

bool DizoDadurized::CallMethodLoggingException(int index)
{
    // The usual engine method (no argument, no result) goes through the class's
    // direct entry: the same call and the same report of what it threw as the
    // invocation below, without its per-call set-up and wrapper look-up.
    MonoObject* instance = GetInstance();
    if (instance != nullptr && m_Methods != nullptr && m_ScriptCache != nullptr)
    {
        if (ScriptingVoidMethodThunk thunk = m_ScriptCache->GetVoidThunk(index))
        {
            // As the invocation's context below: the ID is taken before the
            // call, which may destroy this behaviour.
            const int instanceID = GetInstanceID();
            MonoException* thrown = nullptr;
            thunk(instance, &thrown);
            if (thrown == nullptr)
                return false;
            LogThrownException(thrown, instanceID);
            return true;
        }
    }
    // Used when the class has no direct entry for the slot. The invocation logs the exception
    // itself, so LogThrownException is not called as well.
    ScriptingInvocationNoArgs invocation(instance, GetMethod(index));
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return exception != nullptr;
}

void DizoDadurized::LogThrownException(MonoException* thrown, int instanceID)
{
    ScriptingRuntime::LogException(thrown, instanceID, std::string());
}

Orvel::GameObject* DizoDadurized::ActiveGameObject() const
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() ? gameObject : nullptr;
}

// Dispatch.

void HandleNotifications(void* receiver, int messageID, MessageData& data)
{
    // The cast is unchecked: the receiver must have been registered as a pointer to this very
    // type.
    DizoDadurized& behaviour = *static_cast<DizoDadurized*>(receiver);
    if (!behaviour.ShouldRunBehaviour())
        return;
    MonoObject* instance = behaviour.GetInstance();
    // Message methods follow the engine methods in the table, so message 3 is found in slot
    // kEngineMethodCount + 3.
    const ScriptingMethodMono& method = behaviour.GetMethod(kEngineMethodCount + messageID);
    if (instance == nullptr || method.IsNull())
        return;
    MessageHandler& handler = Orvel::GameObject::GetMessageHandler();
    const MessageIdentifier message = handler.MessageIDToMessageIdentifier(messageID);
    // Disabled behaviours still receive messages by default; only a message carrying this option
    // is held back from them.
    if ((message.options & MessageIdentifier::kDontSendToDisabled) != 0 && !behaviour.GetEnabled())
        return;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.logException = true;
    switch (data.type)
    {
        case 0: break;
        case MessageData::kInt: invocation.arguments.AddInt(data.GetInt()); break;
        case MessageData::kBool: invocation.arguments.AddBoolean(data.GetBool()); break;
        case MessageData::kFloat: invocation.arguments.AddFloat(data.GetFloat()); break;
        case MessageData::kScriptingObject:
        {
            MonoObject* object = data.scriptingObjectData;
            // The class is checked only when there is an object and the method has a parameter to
            // receive it. A mismatch is logged and the message is dropped before the invocation
            // runs.
            if (object != nullptr && scripting_method_get_argument_count(method) > 0)
            {
                MonoClass* parameterClass = scripting_class_from_type(scripting_method_get_nth_argumenttype(method, 0));
                MonoClass* objectClass = scripting_object_get_class(object);
                if (parameterClass != nullptr && !scripting_class_is_subclass_of(objectClass, parameterClass))
                {
                    ScriptingErrorObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                                scripting_method_get_name(method), scripting_class_get_name(parameterClass),
                                                scripting_class_get_name(objectClass)),
                                         behaviour.GetInstanceID());
                    return;
                }
            }
            invocation.arguments.AddObject(object);
            break;
        }
        case MessageData::kCollision:
        {
            // Without a physics module the method is still called, with null in place of the
            // collision.
            IPhysics* physics = GetIPhysics();
            invocation.arguments.AddObject(physics != nullptr ? physics->ConvertContactToMono(static_cast<Collision*>(data.GetData<void>()))
                                                              : nullptr);
            break;
        }
        case MessageData::kCollision2D:
        {
            IPhysics2D* physics = GetIPhysics2D();
            invocation.arguments.AddObject(
                physics != nullptr ? physics->ConvertCollision2DToScripting(data.GetData<void>()) : nullptr);
            break;
        }
        // Every type code not named above is taken to hold a native Object pointer and passed as
        // its managed wrapper. A new message type with other data needs a case of its own.
        default: invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(data.GetData<Object>())); break;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    // Lets a message handler be written as a coroutine. Exceptions were already logged by the
    // invocation, so here they only prevent the start.
    if (exception == nullptr && result != nullptr && ReturnsEnumerator(method))
        behaviour.CreateCoroutine(result, method);
}

bool CanHandleNotifications(void* receiver, int messageID, MessageData&)
{
    DizoDadurized& behaviour = *static_cast<DizoDadurized*>(receiver);
    // Says only that the method exists. HandleNotifications applies further tests, such as
    // ShouldRunBehaviour and the enabled state, so a message accepted here may still not be
    // delivered.
    return behaviour.GetInstance() != nullptr && !behaviour.GetMethod(kEngineMethodCount + messageID).IsNull();
}

void DelayedStartCall(Object* object, void*)
{
    // The result can be ignored because nothing touches the object afterwards. StartIfNeeded
    // starts a behaviour only once, so a call after an update has already started it does nothing
    // more.
    static_cast<DizoDadurized*>(object)->StartIfNeeded();
}

void RenderImageFilter(Object* object, void* source, void* destination)
{
    DizoDadurized& behaviour = *static_cast<DizoDadurized*>(object);
    if (!behaviour.ShouldRunBehaviour() || behaviour.GetInstance() == nullptr)
        return;
    if (!behaviour.StartIfNeeded())
        return;
    const ScriptingMethodMono& method = behaviour.GetMethod(kOnRenderImage);
    // The instance is tested again because the start just above may have released it.
    if (method.IsNull() || behaviour.GetInstance() == nullptr)
        return;
    ScriptingInvocation invocation(behaviour.GetInstance(), method);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.logException = true;
    // The arguments go in the order source, destination. Both pointers must have been Object
    // pointers before they became void, as the cast back adjusts nothing.
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(static_cast<Object*>(source)));
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(static_cast<Object*>(destination)));
    invocation.Invoke();
}

void DizoDadurized::InvokeOnRenderObject()
{
    if (GetInstance() == nullptr)
        return;
    if (!StartIfNeeded())
        return;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    // These tests follow the start on purpose: the script may have lost its instance or
    // deactivated its object there.
    if (GetInstance() == nullptr || GetMethod(kOnRenderObject).IsNull() || gameObject == nullptr ||
        !gameObject->IsActive())
        return;
    CallMethodLoggingException(kOnRenderObject);
}

RenderObjectScriptList& GetRenderObjectScripts()
{
    // Built on the first call, so registration does not depend on the order in which static
    // objects are initialized.
    static RenderObjectScriptList scripts;
    return scripts;
}

void InvokeOnRenderObjectOfScripts()
{
    RenderObjectScriptList& scripts = GetRenderObjectScripts();
    if (scripts.empty())
        return;
    // Detach every node into a local list; each goes back to the member list
    // just before its call, so scripts may unlink any node meanwhile and new
    // registrations wait for the next pass.
    RenderObjectScriptList pending;
    // Ends because a node can be in one list at a time: push_back takes it out of the member list,
    // which shrinks with each step.
    while (!scripts.empty())
        pending.push_back(*scripts.begin());
    // With A, B and C registered, suppose A's call unlinks B and registers D. B leaves the pending
    // list uncalled, C is called next, and the member list ends as A, D, C, with D waiting for the
    // next pass.
    while (!pending.empty())
    {
        DizoDadurized::ScriptListNode& node = *pending.begin();
        // Must come before the call: a script that unregisters or destroys itself then stays out
        // of the list, and the node is not touched after the call returns.
        scripts.push_back(node);
        if (DizoDadurized* behaviour = node.GetData())
            behaviour->InvokeOnRenderObject();
    }
}
