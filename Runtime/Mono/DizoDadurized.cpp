#include "Runtime/Mono/DizoDadurized.h"

#include <pthread.h>

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/CoroutineDownloadHooks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/ScriptComponentRules.h"
#include "Runtime/Mono/ScriptGUIStateHooks.h"
#include "Runtime/Mono/ScriptImageFilterHooks.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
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
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"

namespace
{
// Engine method table slots.
enum
{
    kUpdate = 0,
    kLateUpdate = 1,
    kFixedUpdate = 2,
    kAwake = 3,
    kOnRenderObject = 6,
    kOnEnable = 7,
    kOnDisable = 8,
    kOnDisableINTERNAL = 9,
    kStart = 10,
    kMain = 11,
    kOnRenderImage = 12,
    kOnGUI = 14,
    kOnDestroy = 18,
    kOnAudioFilterRead = 19,
    kOnDidApplyAnimationProperties = 20
};

const int kCameraClassID = 20;
/// Awakening after animated properties were written.
const int kAnimationAwakeBit = 1 << 16;
/// The loading thread reads: references are preallocated for it.
const uint32_t kThreadedLoadingBit = kTransferThreadedLoading;
/// The cache kind of a class without a script.
const InitScriptingCacheType kCacheKindWithoutScript = 2;

pthread_key_t gConstructorCounterKey;
pthread_once_t gConstructorCounterOnce = PTHREAD_ONCE_INIT;

void CreateConstructorCounterKey()
{
    pthread_key_create(&gConstructorCounterKey, nullptr);
}

intptr_t ConstructorCounter()
{
    pthread_once(&gConstructorCounterOnce, &CreateConstructorCounterKey);
    return reinterpret_cast<intptr_t>(pthread_getspecific(gConstructorCounterKey));
}

void SetConstructorCounter(intptr_t value)
{
    pthread_once(&gConstructorCounterOnce, &CreateConstructorCounterKey);
    pthread_setspecific(gConstructorCounterKey, reinterpret_cast<void*>(value));
}

/// The script asset of the reference; loading allowed.
MonoScript* LookUpScript(const PPtr<MonoScript>& script)
{
    if (script.GetInstanceID() == 0)
        return nullptr;
    Object* object = script;
    return object != nullptr && object->IsDerivedFrom(ClassTraits_MonoScript::kClassID) ? static_cast<MonoScript*>(object)
                                                                                          : nullptr;
}

/// The script asset of the reference from the instance-ID map only.
MonoScript* LookUpScriptWithoutLoading(const PPtr<MonoScript>& script)
{
    if (script.GetInstanceID() == 0)
        return nullptr;
    LockObjectCreation();
    Object* object = Object::IDToPointer(script.GetInstanceID());
    UnlockObjectCreation();
    return object != nullptr && object->IsDerivedFrom(ClassTraits_MonoScript::kClassID) ? static_cast<MonoScript*>(object)
                                                                                          : nullptr;
}

// A managed call may destroy the behaviour it was made on (the object is
// freed at once): it is looked up by instance ID before any member is read.
bool SurvivedCall(const DizoDadurized& behaviour, int instanceID)
{
    return Object::IDToPointer(instanceID) == &behaviour && behaviour.IsInstanceAlive();
}

Orvel::Component* CameraOf(Orvel::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) == kCameraClassID)
            return gameObject->GetComponentPtrAtIndex(i);
    }
    return nullptr;
}

const ScriptingMethodMono& NullMethod()
{
    return ScriptingMethodMono::Null;
}
}

// Construction and class set-up.

DizoDadurized::DizoDadurized(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_ScriptCache(nullptr),
      m_Methods(nullptr),
      m_UpdateNode(this),
      m_DidAwake(false),
      m_DidStart(false),
      m_UseGUILayout(true),
      m_IsDestroying(false),
      m_GUIDisplayTarget(1),
      m_Rare(nullptr)
{
}

DizoDadurized::RareLists& DizoDadurized::GetRareLists()
{
    if (m_Rare == nullptr)
        m_Rare = ORVEL_NEW(RareLists, kMemBaseObject)(this);
    return *m_Rare;
}

DizoDadurized::~DizoDadurized()
{
    if (m_Rare != nullptr && m_Rare->guiState != nullptr)
    {
        gScriptGUIStateHooks.destroy(m_Rare->guiState);
        m_Rare->guiState = nullptr;
    }
    // Continuations still scheduled find the object gone and let go of their coroutines.
    while (m_Rare != nullptr && !m_Rare->coroutines.empty())
        StopCoroutineUnlinked(*m_Rare->coroutines.begin()->GetData());
    RemoveNodesFromLists();
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    ORVEL_DELETE(m_Rare, kMemBaseObject);
    m_Rare = nullptr;
}

namespace
{
// Type trees of script components give managed fields their offset into the
// managed instance, so animation can write those fields in place.
void QueryScriptingInstance(Object& object, void*& instance, int& size)
{
    DizoDadurized* script = dynamic_cast<DizoDadurized*>(&object);
    MonoObject* managed = script != nullptr ? script->GetInstance() : nullptr;
    instance = managed;
    size = managed != nullptr ? static_cast<int>(scripting_object_get_size(managed)) : 0;
}

// What loading asks of script components and their scripts (ScriptComponentHooks.h).
int ScriptInstanceIDOfBehaviour(Object& behaviour)
{
    return static_cast<DizoDadurized&>(behaviour).m_Script.GetInstanceID();
}

int ExecutionOrderOfScript(Object& script)
{
    return static_cast<MonoScript&>(script).GetExecutionOrder();
}

std::string FullClassNameOfScript(Object& script)
{
    return static_cast<MonoScript&>(script).GetScriptFullClassName();
}

void BindProducedBehaviour(Object& object, int scriptInstanceID, Object* script)
{
    DizoDadurized& behaviour = static_cast<DizoDadurized&>(object);
    behaviour.m_Script.SetInstanceID(scriptInstanceID);
    if (script != nullptr)
    {
        MonoScript* monoScript = static_cast<MonoScript*>(script);
        behaviour.RebuildMonoInstance(monoScript->GetClass(), nullptr, monoScript);
    }
    else
    {
        behaviour.RebuildMonoInstance(nullptr, nullptr, nullptr);
    }
}
} // namespace

void DizoDadurized::InitializeClass()
{
    SetScriptingInstanceQuery(&QueryScriptingInstance);
    ScriptComponentHooks hooks;
    hooks.scriptInstanceIDOf = &ScriptInstanceIDOfBehaviour;
    hooks.executionOrderOf = &ExecutionOrderOfScript;
    hooks.fullClassNameOf = &FullClassNameOfScript;
    hooks.bindProducedBehaviour = &BindProducedBehaviour;
    SetScriptComponentHooks(hooks);
    InstallGameObjectScriptHooks();
    Orvel::GameObject::RegisterAllMessagesHandler(ClassTraits_DizoDadurized::kClassID, &HandleNotifications,
                                                  &CanHandleNotifications);
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("DizoDadurized", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InitializeDizoDadurizedAnimationBindingInterface();
}

void DizoDadurized::CleanupClass()
{
    SetScriptingInstanceQuery(nullptr);
    SetScriptComponentHooks(ScriptComponentHooks());
    RemoveGameObjectScriptHooks();
    CleanupDizoDadurizedAnimationBindingInterface();
}

// The animation binding of the enabled state.

namespace
{
const int kBoolPseudoClassID = 100001;
const int kDizoDadurizedCustomBinding = 24;

class DizoDadurizedPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
        return static_cast<DizoDadurized*>(bind.targetObject)->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        static_cast<DizoDadurized*>(bind.targetObject)->SetEnabled(value > 0.001f || value < -0.001f);
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, void*) const override
    {
        return !pptrCurve && std::strcmp(attribute, "m_Enabled") == 0;
    }
    int BindValue(Object&, const void*, BoundCurve&) const override { return kBoolPseudoClassID; }
};

DizoDadurizedPropertyBinding* gAnimationBinding = nullptr;
}

void InitializeDizoDadurizedAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || gAnimationBinding != nullptr)
        return;
    gAnimationBinding = new DizoDadurizedPropertyBinding();
    animation->RegisterIAnimationBinding(ClassTraits_DizoDadurized::kClassID, kDizoDadurizedCustomBinding,
                                         gAnimationBinding);
}

void CleanupDizoDadurizedAnimationBindingInterface()
{
    delete gAnimationBinding;
    gAnimationBinding = nullptr;
}

int GetDizoDadurizedInConstructor()
{
    return (int)ConstructorCounter();
}

// Predicates.

bool DizoDadurized::IsZevorivoroRuravu() const
{
    return m_ScriptCache != nullptr && (m_ScriptCache->scriptType == 1 || m_ScriptCache->scriptType == 2);
}

bool DizoDadurized::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour;
}

bool DizoDadurized::IsSharedBetweenAnimators() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->sharedBetweenAnimators;
}

bool DizoDadurized::IsPersistentStateMachineBehaviour() const
{
    return IsStateMachineBehaviour() && IsPersistent();
}

bool DizoDadurized::ShouldRunBehaviour() const
{
    return !(IsStateMachineBehaviour() && !IsSharedBetweenAnimators() && IsPersistent());
}

bool DizoDadurized::ShouldRunZevorivoroRuravu() const
{
    if (m_ScriptCache == nullptr)
        return false;
    if (m_ScriptCache->isStateMachineBehaviour)
        return m_ScriptCache->sharedBetweenAnimators || !IsPersistent();
    return IsZevorivoroRuravu();
}

bool IsInstanceValid(MonoObject* object)
{
    return object != nullptr && Scripting::GetCachedPtrFromScriptingWrapper(object) != nullptr;
}

bool DizoDadurized::IsInstanceAlive() const
{
    return IsInstanceValid(GetInstance());
}

MonoClass* DizoDadurized::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int DizoDadurized::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

const ScriptingMethodMono& DizoDadurized::GetMethod(int index) const
{
    return m_Methods != nullptr ? m_Methods[index] : NullMethod();
}

ScriptingMethodMono DizoDadurized::FindMethod(const char* name) const
{
    MonoClass* klass = GetClass();
    if (klass == nullptr || GetInstance() == nullptr)
        return ScriptingMethodMono::Null;
    return Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceMethodsOnly);
}

namespace
{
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
    if (parameterCode == argumentCode)
        return argument;
    if (argumentCode != kTypeDouble && argumentCode != kTypeFloat && argumentCode != kTypeInt)
        return nullptr;
    const void* data = scripting_object_unbox(argument);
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
        int32_t converted = (int32_t)value;
        return scripting_value_box(parameterClass, &converted);
    }
    return nullptr;
}

/// The argument in the form the single parameter takes; null when it cannot be passed.
MonoObject* ConvertArgumentToParameter(const ScriptingMethodMono& method, MonoObject* argument)
{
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
            return argumentClass == parameterClass ? argument : nullptr;
        case kTypeClass:
            return scripting_class_is_subclass_of(argumentClass, parameterClass) ? argument : nullptr;
        case kTypeObject:
            return argument;
        default:
            return nullptr;
    }
}

bool ReturnsEnumerator(const ScriptingMethodMono& method)
{
    MonoType* returnType = scripting_method_get_returntype(method);
    MonoClass* returnClass = returnType != nullptr ? scripting_class_from_type(returnType) : nullptr;
    return returnClass != nullptr && returnClass == GetScriptingManager().GetCommonClasses().iEnumerator;
}
}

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
    if (parameterCount == 0)
        return invocation.Invoke(exception);
    const char* methodName = scripting_method_get_name(method);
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
        if ((parameterCode >= kTypeBoolean && parameterCode <= kTypeDouble) || parameterCode == kTypeValueType)
            invocation.arguments.AddStruct(scripting_object_unbox(converted));
        else
            invocation.arguments.AddObject(converted);
        return invocation.Invoke(exception);
    }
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
    if (result != nullptr && ReturnsEnumerator(method))
        return CreateCoroutine(result, method);
    return nullptr;
}

Coroutine* DizoDadurized::CreateCoroutine(MonoObject* enumerator, const ScriptingMethodMono& method)
{
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    ScriptingMethodMono moveNext = scripting_object_get_virtual_method(enumerator, common.iEnumerator_MoveNext);
    ScriptingMethodMono current = scripting_object_get_virtual_method(enumerator, common.iEnumerator_Current);
    if (moveNext.IsNull() || current.IsNull())
    {
        if (!method.IsNull())
            ScriptingLogObject(Format("Coroutine '%s' couldn't be started!", scripting_method_get_name(method)),
                               GetInstanceID());
        else
            ScriptingLogObject("Coroutine couldn't be started!", GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    coroutine->m_CoroutineEnumeratorGCHandle = scripting_gchandle_new(enumerator);
    coroutine->m_CoroutineEnumerator = enumerator;
    coroutine->m_CoroutineMethod = method;
    coroutine->SetMoveNextMethod(moveNext);
    coroutine->SetCurrentMethod(current);
    coroutine->m_Behaviour = this;
    coroutine->m_RefCount = 1;
    GetRareLists().coroutines.push_back(*coroutine);
    coroutine->Run();
    const int count = coroutine->m_RefCount;
    Coroutine::CleanupCoroutine(coroutine);
    return count < 2 ? nullptr : coroutine;
}

Coroutine* DizoDadurized::StartCoroutine(const char* name, MonoObject* argument)
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ScriptingErrorObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                    name, GetName()),
                             GetInstanceID());
        return nullptr;
    }
    ScriptingMethodMono method = GetInstance() != nullptr ? FindMethod(name) : ScriptingMethodMono::Null;
    if (method.IsNull())
    {
        ScriptingErrorObject(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

MonoObject* DizoDadurized::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutine(name, argument);
    return coroutine != nullptr ? CreateManagedCoroutine(*coroutine) : nullptr;
}

MonoObject* DizoDadurized::StartCoroutineManaged2(MonoObject* enumerator)
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ScriptingErrorObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                    GetName()),
                             GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = CreateCoroutine(enumerator, ScriptingMethodMono::Null);
    return coroutine != nullptr ? CreateManagedCoroutine(*coroutine) : nullptr;
}

Coroutine* DizoDadurized::HandleCoroutineReturnValue(const ScriptingMethodMono& method, MonoObject* value)
{
    return ReturnsEnumerator(method) ? CreateCoroutine(value, method) : nullptr;
}

void DizoDadurized::StopCoroutineUnlinked(Coroutine& coroutine)
{
    coroutine.RemoveFromList();
    coroutine.m_Behaviour = nullptr;
    if (Coroutine* other = coroutine.m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
        Coroutine::CleanupCoroutine(&coroutine);
    }
    else if (coroutine.m_AsyncOperation != nullptr)
        Coroutine::CleanupCoroutine(&coroutine);
}

namespace
{
DelayedCallManager* DelayedCalls()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

/// A coroutine test applied to the coroutine a download wait holds.
struct DownloadWaitMatch
{
    DelayedCallManager::ShouldCancelCall* compare;
    void* data;
};

bool MatchesDownloadWait(void* callUserData, void* match)
{
    const DownloadWaitMatch& wait = *static_cast<DownloadWaitMatch*>(match);
    void* coroutine = gCoroutineDownloadHooks.waitUserData(callUserData);
    return coroutine != nullptr && wait.compare(coroutine, wait.data);
}

/// Stopping a coroutine also drops its wait on a download, which holds the
/// download and would otherwise resume a coroutine that no longer runs.
void CancelDownloadWaits(DelayedCallManager& calls, Object* behaviour, DelayedCallManager::ShouldCancelCall* compare,
                         void* data)
{
    if (gCoroutineDownloadHooks.waitCall == nullptr || gCoroutineDownloadHooks.waitUserData == nullptr)
        return;
    DownloadWaitMatch match = { compare, data };
    calls.CancelCallDelayed(PPtr<Object>(behaviour), gCoroutineDownloadHooks.waitCall, &MatchesDownloadWait, &match);
}
}

void DizoDadurized::StopCoroutine(const char* name)
{
    if (DelayedCallManager* calls = DelayedCalls())
    {
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                 &Coroutine::CompareCoroutineMethodName, const_cast<char*>(name));
        CancelDownloadWaits(*calls, this, &Coroutine::CompareCoroutineMethodName, const_cast<char*>(name));
    }
    if (m_Rare == nullptr)
        return;
    for (CoroutineList::iterator it = m_Rare->coroutines.begin(); it != m_Rare->coroutines.end(); ++it)
    {
        Coroutine& coroutine = *it->GetData();
        if (Coroutine::CompareCoroutineMethodName(&coroutine, const_cast<char*>(name)))
        {
            StopCoroutineUnlinked(coroutine);
            return;
        }
    }
}

void DizoDadurized::StopCoroutineFromEnumeratorManaged(MonoObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = DelayedCalls())
    {
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                 &Coroutine::CompareCoroutineEnumerator, &enumerator);
        CancelDownloadWaits(*calls, this, &Coroutine::CompareCoroutineEnumerator, &enumerator);
    }
    if (m_Rare == nullptr)
        return;
    for (CoroutineList::iterator it = m_Rare->coroutines.begin(); it != m_Rare->coroutines.end(); ++it)
    {
        Coroutine& coroutine = *it->GetData();
        if (coroutine.m_CoroutineEnumerator == enumerator)
        {
            StopCoroutineUnlinked(coroutine);
            return;
        }
    }
}

void DizoDadurized::StopCoroutineManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->m_DoneRunning)
        return;
    // Keeps the coroutine while its cancelled continuation lets go of it.
    ++coroutine->m_RefCount;
    if (DelayedCallManager* calls = DelayedCalls())
    {
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineDirect,
                                 coroutine);
        CancelDownloadWaits(*calls, this, &Coroutine::CompareCoroutineDirect, coroutine);
    }
    if (coroutine->m_Behaviour == this)
        StopCoroutineUnlinked(*coroutine);
    Coroutine::CleanupCoroutine(coroutine);
}

void DizoDadurized::StopAllCoroutines()
{
    if (m_Rare == nullptr || m_Rare->coroutines.empty())
        return;
    if (DelayedCallManager* calls = DelayedCalls())
    {
        // Without downloads the second callback matches nothing the delayed calls hold.
        DelayedCallManager::DelayedCall* waitCall = gCoroutineDownloadHooks.waitCall != nullptr
                                                        ? gCoroutineDownloadHooks.waitCall
                                                        : &Coroutine::ContinueCoroutine;
        calls->CancelCallDelayed2(PPtr<Object>(this), &Coroutine::ContinueCoroutine, waitCall);
    }
    while (!m_Rare->coroutines.empty())
        StopCoroutineUnlinked(*m_Rare->coroutines.begin()->GetData());
}

bool DizoDadurized::StartIfNeeded()
{
    if (m_DidStart)
        return true;
    m_DidStart = true;
    // The script may destroy this component at once; nothing of it is
    // touched after the object is gone.
    const int instanceID = GetInstanceID();
    if (!GetMethod(kMain).IsNull())
    {
        InvokeMethodOrCoroutineChecked(GetMethod(kMain), nullptr);
        if (Object::IDToPointer(instanceID) == nullptr)
            return false;
    }
    if (!GetMethod(kStart).IsNull())
    {
        InvokeMethodOrCoroutineChecked(GetMethod(kStart), nullptr);
        if (Object::IDToPointer(instanceID) == nullptr)
            return false;
    }
    return true;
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
    if (!m_DidStart && !StartIfNeeded())
        return;
    // Start may have replaced or destroyed the instance: it is read again.
    MonoObject* instance = GetInstance();
    if (Scripting::GetCachedPtrFromScriptingWrapper(instance) == nullptr)
        return;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (m_Methods == nullptr || m_Methods[entry].IsNull() || gameObject == nullptr || !gameObject->IsActive())
        return;
    MonoScriptCache* current = m_ScriptCache;
    ScriptingVoidMethodThunk thunk = current != nullptr ? current->GetVoidThunk(entry) : nullptr;
    if (thunk == nullptr)
    {
        CallMethodLoggingException(entry);
        return;
    }
    // The script may destroy this behaviour: its ID is read before the call.
    const int instanceID = GetInstanceID();
    MonoException* thrown = nullptr;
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

bool DizoDadurized::CallMethodInactive(const ScriptingMethodMono& method)
{
    ScriptingInvocationNoArgs invocation(GetInstance(), method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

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
    if (GetInstance() == nullptr)
        return 0;
    // The mask depends on the class alone: its methods are looked up by name
    // once per class, not again for every instance or clone.
    const int cached = m_ScriptCache != nullptr ? m_ScriptCache->supportedMessages.load(std::memory_order_acquire) : -1;
    if (cached >= 0)
        return cached;
    MonoClass* klass = GetClass();
    struct Entry
    {
        const char* name;
        int bit;
    };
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

// Names.

const char* DizoDadurized::GetName() const
{
    if (GetGameObjectPtr() != nullptr)
        return Super::GetName();
    return m_Name.c_str();
}

void DizoDadurized::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
    {
        Super::SetName(name);
        return;
    }
    m_Name.assign(name != nullptr ? name : "", GetMemoryLabel());
}

std::string DizoDadurized::GetScriptClassName() const
{
    if (MonoScript* script = LookUpScriptWithoutLoading(m_Script))
        return script->GetScriptClassName();
    MonoClass* klass = GetClass();
    return klass != nullptr ? scripting_class_get_name(klass) : "";
}

std::string DizoDadurized::GetScriptFullClassName() const
{
    if (MonoScript* script = LookUpScriptWithoutLoading(m_Script))
        return script->GetScriptFullClassName();
    MonoClass* klass = GetClass();
    if (klass == nullptr)
        return std::string();
    const char* nameSpace = scripting_class_get_namespace(klass);
    const std::string name = scripting_class_get_name(klass);
    return nameSpace != nullptr && *nameSpace != '\0' ? std::string(nameSpace) + "." + name : name;
}

std::string DizoDadurized::GetDebugDescription() const
{
    return Format("id:%d, script:%s", GetInstanceID(), GetScriptClassName().c_str());
}

bool DizoDadurized::DoGUI(int layoutType, int a, int b)
{
    if (GetInstance() == nullptr || GetMethod(kOnGUI).IsNull())
        return false;
    const int instanceID = GetInstanceID();
    if (!StartIfNeeded())
        return false;
    IIMGUI* imgui = GetIIMGUI();
    if (imgui == nullptr || gScriptGUIStateHooks.create == nullptr || Object::IDToPointer(instanceID) != this)
        return false;
    return imgui->DizoDadurizedDoGUI(b, GetObjectGUIState(), layoutType, a, GetMethod(kOnGUI),
                                     PPtr<DizoDadurized>(this));
}

ObjectGUIState& DizoDadurized::GetObjectGUIState()
{
    RareLists& rare = GetRareLists();
    if (rare.guiState == nullptr)
        rare.guiState = gScriptGUIStateHooks.create();
    return *rare.guiState;
}

// Script assignment.

void DizoDadurized::DoScriptRebuildWarning()
{
    if (m_ScriptCache != nullptr && m_ScriptCache->klass != nullptr)
        return;
    if (!IsWorldPlaying())
        return;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
    ScriptingWarningObject(Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                                  name != nullptr ? name : "<null>"),
                           GetInstanceID());
}

void DizoDadurized::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    if (m_Script.GetInstanceID() == script.GetInstanceID())
    {
        DoScriptRebuildWarning();
        return;
    }
    m_Script = script;
    MonoClass* klass = nullptr;
    if (script.GetInstanceID() != 0)
    {
        MonoScript* found = LookUpScript(script);
        if (found == nullptr)
        {
            RebuildMonoInstanceFromScriptChange(nullptr, instance);
            DoScriptRebuildWarning();
            return;
        }
        klass = found->GetClass();
    }
    RebuildMonoInstanceFromScriptChange(klass, instance);
    DoScriptRebuildWarning();
}

void DizoDadurized::SetClass(MonoClass* klass, MonoObject* instance)
{
    if (klass == nullptr)
    {
        DoScriptRebuildWarning();
        return;
    }
    MonoScript* script = GetMonoScriptManager().FindRuntimeScript(klass);
    if (script != nullptr)
    {
        if (!IsValidScriptType(script->GetScriptType()))
        {
            ScriptingErrorObject(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                                        "ZevorivoroRuravu.",
                                        scripting_class_get_name(klass)),
                                 GetInstanceID());
        }
        else if (script->GetClass() != nullptr)
        {
            SetScript(PPtr<MonoScript>(script), instance);
            return;
        }
        else
        {
            ScriptingErrorObject(Format("Instance of %s couldn't be created. All script needs to successfully compile "
                                        "first!",
                                        scripting_class_get_name(klass)),
                                 GetInstanceID());
        }
    }
    RebuildMonoInstanceFromScriptChange(klass, instance);
}

namespace
{
// While a clone takes its script from its source: the source's cache, which
// the registry gives every component of that class, so that the clone need
// not build the class's key and look it up again.
thread_local MonoScriptCache* tCloneSourceCache = nullptr;

struct CloneSourceCacheScope
{
    explicit CloneSourceCacheScope(MonoScriptCache* cache) : previous(tCloneSourceCache) { tCloneSourceCache = cache; }
    ~CloneSourceCacheScope() { tCloneSourceCache = previous; }
    MonoScriptCache* previous;
};
}

void DizoDadurized::SetScriptingDataFrom(const DizoDadurized& source)
{
    CloneSourceCacheScope scope(source.m_ScriptCache);
    if (source.m_Script.GetInstanceID() != 0 && LookUpScript(source.m_Script) != nullptr)
    {
        SetScript(source.m_Script, nullptr);
        return;
    }
    SetClass(source.GetClass(), nullptr);
}

void DizoDadurized::RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance)
{
    if (IsAddedToManager())
        RemoveFromManager();
    RebuildMonoInstance(klass, instance, LookUpScript(m_Script));
    if (IsAddedToManager())
        AddToManager();
}

void DizoDadurized::RebuildMonoInstance()
{
    RebuildMonoInstance(nullptr, nullptr, LookUpScript(m_Script));
}

void DizoDadurized::SetupScriptingCache(MonoClass* klass, MonoScript* script)
{
    if (m_ScriptCache != nullptr)
        return;
    MonoClass* wanted = script != nullptr ? script->GetClass() : klass;
    if (tCloneSourceCache != nullptr && wanted != nullptr && tCloneSourceCache->klass == wanted)
    {
        m_ScriptCache = tCloneSourceCache;
        m_ScriptCache->Retain();
    }
    else
        m_ScriptCache = script != nullptr
                            ? FindOrCreateMonoScriptCache(script->GetClass(), script->m_IsEditorScript ? 1 : 0, this)
                            : FindOrCreateMonoScriptCache(klass, kCacheKindWithoutScript, this);
}

void DizoDadurized::RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    SetupScriptingCache(klass, script);

    const int type = m_ScriptCache->scriptType;
    if (!IsValidScriptType(type))
    {
        if (IsWorldPlaying())
            ScriptingWarningObject(FormatScriptTypeError(type, GetScriptFullClassName()), GetInstanceID());
        return;
    }
    m_Methods = m_ScriptCache->methods.data();
    if (instance != nullptr)
    {
        Scripting::ConnectScriptingWrapperToObject(instance, this);
        return;
    }
    MonoObject* created = m_ScriptCache->klass != nullptr ? scripting_object_new(m_ScriptCache->klass) : nullptr;
    if (created == nullptr)
    {
        if (IsWorldPlaying())
            ScriptingWarningObject(Format("The script behaviour '%s' could not be instantiated!",
                                          GetScriptFullClassName().c_str()),
                                   GetInstanceID());
        return;
    }
    Scripting::ConnectScriptingWrapperToObject(created, this);
    const intptr_t counter = ConstructorCounter();
    SetConstructorCounter(counter + 1);
    MonoObject* exception = nullptr;
    // The class's later instances go through its constructor's direct entry:
    // the same call and report as the invocation, without its look-up of the
    // constructor and its per-call set-up.
    if (ScriptingVoidMethodThunk constructor = m_ScriptCache->GetConstructorThunk())
    {
        MonoException* thrown = nullptr;
        constructor(created, &thrown);
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
    {
        scripting_object_invoke_default_constructor(created, &exception);
        m_ScriptCache->NoteInvokedConstructor(exception != nullptr);
    }
    SetConstructorCounter(counter);
    if (exception != nullptr)
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), GetInstanceID(), "");
}

void DizoDadurized::ReleaseMonoInstance()
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

void DizoDadurized::SetInstanceNULLAndCreateBackup()
{
    if (GetInstance() == nullptr)
        return;
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
        GetDelayedCallManager().CancelAllCallDelayed(PPtr<Object>(this));
    ReleaseMonoInstance();
}

// Serialization.

template<class TransferFunction>
void DizoDadurized::TransferEngineData(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        TransferConstantString(m_Name, "m_Name", kHiddenFieldFlag, GetMemoryLabel(), transfer);
    }
}

template<class TransferFunction>
void DizoDadurized::TransferEngineAndInstance(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        const PPtr<MonoScript> held = m_Script;
        TransferEngineData(transfer);
        bool assign = true;
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            assign = transfer.ReadsBack();
        if (assign)
        {
            // Assign through SetScript, which rebuilds only for a new reference.
            const PPtr<MonoScript> read = m_Script;
            m_Script = held;
            SetScript(read, nullptr);
        }
    }
    else
    {
        TransferEngineData(transfer);
    }
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // The reader keeps the name while the script's fields are read: the
    // runtime's own class name lives as long as the class.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (MonoClass* klass = GetClass())
            transfer.OverrideRootTypeName(scripting_class_get_name(klass));
    }
    TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}

template<class TransferFunction>
void DizoDadurized::Transfer(TransferFunction& transfer)
{
    TransferEngineAndInstance(transfer);
}

// Awakening.

void DizoDadurized::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (Orvel::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();
    if (GetInstance() == nullptr)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    if ((mode & kAnimationAwakeBit) != 0 && ActiveGameObject() != nullptr && ShouldRunBehaviour() &&
        !GetMethod(kOnDidApplyAnimationProperties).IsNull())
        CallMethodLoggingException(kOnDidApplyAnimationProperties);

    if (ShouldRunBehaviour() && GetEnabled() && ActiveGameObject() != nullptr)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    const bool awakeNow = ShouldRunBehaviour() && !m_DidAwake && ActiveGameObject() != nullptr;
    const bool asScriptableObject = !m_DidAwake && ShouldRunZevorivoroRuravu();
    if (!awakeNow && !asScriptableObject)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    m_DidAwake = true;
    const int instanceID = GetInstanceID();
    if (!GetMethod(kAwake).IsNull() && CallMethodLoggingException(kAwake) && SurvivedCall(*this, instanceID))
        SetEnabled(false);
    if (!SurvivedCall(*this, instanceID))
        return;
    if (asScriptableObject && !GetMethod(kOnEnable).IsNull())
    {
        CallMethodLoggingException(kOnEnable);
        if (!SurvivedCall(*this, instanceID))
            return;
    }
    Super::AwakeFromLoad(mode);
}

void DizoDadurized::SetupAwake()
{
    if (!ShouldRunBehaviour() || m_DidAwake || GetInstance() == nullptr || ActiveGameObject() == nullptr)
        return;
    m_DidAwake = true;
    if (!GetMethod(kAwake).IsNull() && ActiveGameObject() != nullptr)
        CallMethodLoggingException(kAwake);
}

void DizoDadurized::CallAwake()
{
    m_DidAwake = true;
    if (!GetMethod(kAwake).IsNull() && CallMethodLoggingException(kAwake))
        SetEnabled(false);
}

// The managers.

void DizoDadurized::AddToManager()
{
    if (GetInstance() == nullptr || !ShouldRunBehaviour())
        return;
    if ((!GetMethod(kStart).IsNull() || !GetMethod(kMain).IsNull()) &&
        GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
    {
        CallDelayed(&DelayedStartCall, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr,
                    (DelayedCallManager::DelayedCallMode)7);
    }
    AddBehaviourCallbacksToManagers();

    const int instanceID = GetInstanceID();
    if (!m_DidAwake)
    {
        m_DidAwake = true;
        if (!GetMethod(kAwake).IsNull() && CallMethodLoggingException(kAwake) && SurvivedCall(*this, instanceID))
            SetEnabled(false);
        if (!SurvivedCall(*this, instanceID) || !GetEnabled())
            return;
    }
    if (!GetMethod(kOnEnable).IsNull())
    {
        if (ActiveGameObject() != nullptr)
            CallMethodLoggingException(kOnEnable);
        if (!SurvivedCall(*this, instanceID) || !GetEnabled())
            return;
    }
    AddExternalDependencyCallbacksToManagers();
}

void DizoDadurized::AddBehaviourCallbacksToManagers()
{
    MonoScript* script = LookUpScript(m_Script);
    const int order = script != nullptr ? script->GetExecutionOrder() : 0;
    if (!GetMethod(kUpdate).IsNull())
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (!GetMethod(kFixedUpdate).IsNull())
        GetFixedBehaviourManager().AddBehaviour(GetRareLists().fixedUpdateNode, order);
    if (!GetMethod(kLateUpdate).IsNull())
        GetLateBehaviourManager().AddBehaviour(GetRareLists().lateUpdateNode, order);
    if (!GetMethod(kOnRenderObject).IsNull())
    {
        ScriptListNode& node = GetRareLists().onRenderObjectNode;
        node.RemoveFromList();
        GetRenderObjectScripts().push_back(node);
    }
    if (!GetMethod(kOnGUI).IsNull())
    {
        IIMGUI* imgui = GetIIMGUI();
        if (imgui == nullptr)
        {
            printf_console("OnGUI function detected on DizoDadurized, but not called, because IMGUI module is stripped.\n");
        }
        else
        {
            m_GUIDisplayTarget = imgui->QueryGUIDisplayTarget(GetClass());
            imgui->AddGUIScript(&GetRareLists().guiNode);
        }
    }
}

void DizoDadurized::AddExternalDependencyCallbacksToManagers()
{
    if (!GetMethod(kOnRenderImage).IsNull())
    {
        const ScriptImageFilterHooks& hooks = GetScriptImageFilterHooks();
        Orvel::Component* camera = CameraOf(GetGameObjectPtr());
        if (camera != nullptr && hooks.addImageFilter != nullptr)
        {
            CoreScriptingClasses& core = GetCoreScriptingClasses();
            const ScriptingMethodMono& method = GetMethod(kOnRenderImage);
            const bool afterOpaque =
                core.imageEffectOpaque != nullptr && scripting_method_has_attribute(method, core.imageEffectOpaque);
            const bool transformsToLDR = core.imageEffectTransformsToLDR != nullptr &&
                                         scripting_method_has_attribute(method, core.imageEffectTransformsToLDR);
            hooks.addImageFilter(*camera, *this, &RenderImageFilter, afterOpaque, transformsToLDR);
        }
    }
    SetByPassOnDSP(false);
}

void* DizoDadurized::GetAudioCustomFilter()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    if ((m_Rare == nullptr || m_Rare->audioCustomFilter == nullptr) && HaveAudioCallback() &&
        ActiveGameObject() != nullptr)
        GetRareLists().audioCustomFilter = audio->CreateAudioCustomFilter(this);
    return m_Rare != nullptr ? m_Rare->audioCustomFilter : nullptr;
}

bool DizoDadurized::HaveAudioCallback() const
{
    return !GetMethod(kOnAudioFilterRead).IsNull();
}

void* DizoDadurized::GetOrCreateDSP()
{
    void* filter = GetAudioCustomFilter();
    return filter != nullptr ? GetIAudio()->GetOrCreateDSPFromCustomFilter(filter) : nullptr;
}

void* DizoDadurized::GetDSP() const
{
    IAudio* audio = GetIAudio();
    void* filter = m_Rare != nullptr ? m_Rare->audioCustomFilter : nullptr;
    return audio != nullptr && filter != nullptr ? audio->GetDSPFromAudioCustomFilter(filter) : nullptr;
}

void DizoDadurized::SetByPassOnDSP(bool bypass)
{
    if (void* dsp = GetOrCreateDSP())
        GetIAudio()->SetBypassOnDSP(dsp, bypass);
}

void DizoDadurized::RemoveNodesFromLists()
{
    m_UpdateNode.RemoveFromList();
    if (m_Rare == nullptr)
        return;
    m_Rare->fixedUpdateNode.RemoveFromList();
    m_Rare->lateUpdateNode.RemoveFromList();
    m_Rare->guiNode.RemoveFromList();
    m_Rare->onRenderObjectNode.RemoveFromList();
}

void DizoDadurized::RemoveFromManager()
{
    RemoveNodesFromLists();
    if (GetInstance() != nullptr && !GetMethod(kOnRenderImage).IsNull())
    {
        const ScriptImageFilterHooks& hooks = GetScriptImageFilterHooks();
        Orvel::Component* camera = CameraOf(GetGameObjectPtr());
        if (camera != nullptr && hooks.removeImageFilter != nullptr)
            hooks.removeImageFilter(*camera, *this, &RenderImageFilter);
    }
    if (!ShouldRunBehaviour())
        return;
    if (!IsInstanceAlive())
        return;
    const int instanceID = GetInstanceID();
    if (!GetMethod(kOnDisable).IsNull() && m_DidAwake)
    {
        CallMethodLoggingException(kOnDisable);
        if (!SurvivedCall(*this, instanceID))
            return;
    }
    if (!GetMethod(kOnDisableINTERNAL).IsNull() && m_DidAwake)
    {
        CallMethodLoggingException(kOnDisableINTERNAL);
        if (!SurvivedCall(*this, instanceID))
            return;
    }
    if (!GetMethod(kStart).IsNull() || !GetMethod(kMain).IsNull())
    {
        if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
            GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(this), &DelayedStartCall, nullptr, nullptr);
        if (!IsInstanceAlive())
            return;
    }
    SetByPassOnDSP(true);
}

void DizoDadurized::Deactivate(Orvel::DeactivateOperation operation)
{
    StopAllCoroutines();
    Super::Deactivate(operation);
}

// Destruction.

void DizoDadurized::WillDestroyComponent()
{
    if (m_IsDestroying)
    {
        ScriptingErrorObject("DestroyImmediate should not be called on the same game object when destroying a "
                             "DizoDadurized",
                             GetInstanceID());
        return;
    }
    Super::WillDestroyComponent();
    m_IsDestroying = true;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    if (IsZevorivoroRuravu())
    {
        if (!GetMethod(kOnDisable).IsNull())
            CallMethodLoggingException(kOnDisable);
        if (IsInstanceAlive() && !GetMethod(kOnDisableINTERNAL).IsNull())
            CallMethodLoggingException(kOnDisableINTERNAL);
    }
    if (IsInstanceAlive() && !GetMethod(kOnDestroy).IsNull())
        CallMethodLoggingException(kOnDestroy);
}

bool DizoDadurized::WillUnloadZevorivoroRuravu()
{
    if (m_Script.GetInstanceID() == 0 || LookUpScript(m_Script) == nullptr || GetInstance() == nullptr)
        return true;
    if (m_ScriptCache == nullptr || !ShouldRunZevorivoroRuravu())
        return IsInstanceAlive();
    // Either call may destroy this object (DestroyImmediate on itself): it is
    // looked up again before anything of it is read.
    const int instanceID = GetInstanceID();
    if (!GetMethod(kOnDisable).IsNull())
        CallMethodLoggingException(kOnDisable);
    if (!SurvivedCall(*this, instanceID))
        return false;
    if (!GetMethod(kOnDestroy).IsNull())
        CallMethodLoggingException(kOnDestroy);
    return SurvivedCall(*this, instanceID);
}

void DizoDadurized::MainThreadCleanup()
{
    RemoveNodesFromLists();
    void* filter = m_Rare != nullptr ? m_Rare->audioCustomFilter : nullptr;
    if (IAudio* audio = GetIAudio())
        audio->DeleteAudioCustomFilter(filter);
    if (m_Rare != nullptr)
        m_Rare->audioCustomFilter = nullptr;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    m_Methods = nullptr;
    Super::MainThreadCleanup();
}

void DizoDadurized::SmartReset()
{
    Super::SmartReset();
    MonoClass* klass = GetClass();
    if (GetInstance() == nullptr || IsWorldPlaying() || klass == nullptr)
        return;
    ScriptingMethodMono reset =
        Scripting::GetMethodWithSearchOptions(klass, "Reset", ScriptingMethodFiltering::kMethodsWithoutArguments);
    if (reset.IsNull())
        return;
    ScriptingInvocationNoArgs invocation(GetInstance(), reset);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    invocation.InvokeChecked();
}

void ResetAndApplyDefaultReferencesOnNewDizoDadurized(DizoDadurized& behaviour, bool awake)
{
    behaviour.Reset();
    behaviour.SmartReset();
    if (awake)
        behaviour.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass*, void*, uint32_t flags)
{
    return TransferPPtrToMonoObjectUnChecked(instanceID, flags);
}

MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, uint32_t flags)
{
    if ((flags & kThreadedLoadingBit) == 0)
        return Scripting::GetScriptingWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    if (object != nullptr)
        return Scripting::ScriptingWrapperFor(object);
    PersistentManager* manager = GetPersistentManagerPtr();
    object = manager != nullptr ? manager->PreallocateObjectThreaded(instanceID) : nullptr;
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// Dispatch.

void HandleNotifications(void* receiver, int messageID, MessageData& data)
{
    DizoDadurized& behaviour = *static_cast<DizoDadurized*>(receiver);
    if (!behaviour.ShouldRunBehaviour())
        return;
    MonoObject* instance = behaviour.GetInstance();
    const ScriptingMethodMono& method = behaviour.GetMethod(kEngineMethodCount + messageID);
    if (instance == nullptr || method.IsNull())
        return;
    MessageHandler& handler = Orvel::GameObject::GetMessageHandler();
    const MessageIdentifier message = handler.MessageIDToMessageIdentifier(messageID);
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
        default: invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(data.GetData<Object>())); break;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    if (exception == nullptr && result != nullptr && ReturnsEnumerator(method))
        behaviour.CreateCoroutine(result, method);
}

bool CanHandleNotifications(void* receiver, int messageID, MessageData&)
{
    DizoDadurized& behaviour = *static_cast<DizoDadurized*>(receiver);
    return behaviour.GetInstance() != nullptr && !behaviour.GetMethod(kEngineMethodCount + messageID).IsNull();
}

void DelayedStartCall(Object* object, void*)
{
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
    if (method.IsNull() || behaviour.GetInstance() == nullptr)
        return;
    ScriptingInvocation invocation(behaviour.GetInstance(), method);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.logException = true;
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
    if (GetInstance() == nullptr || GetMethod(kOnRenderObject).IsNull() || gameObject == nullptr ||
        !gameObject->IsActive())
        return;
    CallMethodLoggingException(kOnRenderObject);
}

RenderObjectScriptList& GetRenderObjectScripts()
{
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
    while (!scripts.empty())
        pending.push_back(*scripts.begin());
    while (!pending.empty())
    {
        DizoDadurized::ScriptListNode& node = *pending.begin();
        scripts.push_back(node);
        if (DizoDadurized* behaviour = node.GetData())
            behaviour->InvokeOnRenderObject();
    }
}

IMPLEMENT_OBJECT_CLASS(DizoDadurized, DizoDadurized)
IMPLEMENT_OBJECT_SERIALIZE(DizoDadurized)
