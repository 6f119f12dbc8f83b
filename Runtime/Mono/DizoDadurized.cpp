/*
 * Ties a native script component to its managed instance and turns engine events into calls of the
 * script's methods. Assigning a script or class leads to RebuildMonoInstance, which takes a
 * reference on the class's shared MonoScriptCache, points m_Methods into it and creates or adopts
 * the managed object. AwakeFromLoad and AddToManager then send Awake and OnEnable and link the
 * component into the per-frame lists, and RemoveFromManager undoes this with OnDisable. m_DidAwake
 * keeps Awake from being sent twice and gates the closing messages. Since a managed call can free
 * the component, code that goes on using it afterwards first looks it up again by instance ID.
 */
#include "Runtime/Mono/DizoDadurized.h"

#include <pthread.h>

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/DizoDadurizedMethodSlots.h"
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
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"

namespace
{
const int kCameraClassID = 20;
/// Awakening after animated properties were written.
const int kAnimationAwakeBit = 1 << 16;
/// The cache kind of a class without a script.
const InitScriptingCacheType kCacheKindWithoutScript = 2;

// Key of a per-thread count of managed constructors being run by RebuildMonoInstance. Per thread,
// so that a constructor on one thread does not make another thread look as if it were inside one.
pthread_key_t gConstructorCounterKey;
pthread_once_t gConstructorCounterOnce = PTHREAD_ONCE_INIT;

void CreateConstructorCounterKey()
{
    // No destructor is given because the slot holds the number itself, cast to a pointer, and so
    // owns no memory.
    pthread_key_create(&gConstructorCounterKey, nullptr);
}

intptr_t ConstructorCounter()
{
    // The key must exist before it is used, and any thread may be the first to get here. A thread
    // that has never stored a value reads null, which is a count of 0.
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
    // Instance ID 0 is the empty reference. Any other ID goes through the PPtr conversion, which
    // may load the asset, and the class check then rejects an object that is not a MonoScript.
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
    // The creation lock is held for the map look-up alone. An asset that is not in memory gives
    // null here, where LookUpScript would try to load it.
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
    // The order matters: the address is compared first, so IsInstanceAlive reads members only when
    // the ID still maps to this very object. After a destroying call the map gives null or another
    // object, and the freed memory is not touched.
    return Object::IDToPointer(instanceID) == &behaviour && behaviour.IsInstanceAlive();
}

// Finds the first component whose class ID equals the camera's exactly. A null game object, as a
// script object without one has, gives null, as does a game object without a camera.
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

// GetMethod returns a reference, so the "no method" answer needs an object that outlives the call.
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

// Fields that few scripts need live in a separate block, allocated on first use. Code that merely
// reads or unlinks tests m_Rare for null instead of calling this, so that asking does not
// allocate.
DizoDadurized::RareLists& DizoDadurized::GetRareLists()
{
    if (m_Rare == nullptr)
        m_Rare = ORVEL_NEW(RareLists, kMemBaseObject)(this);
    return *m_Rare;
}

// The order matters: GUI state, coroutines and list nodes are dealt with while m_Rare still
// exists, because they are stored in it or reached through it. m_Rare goes last.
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
    // The nodes are members of this object and of m_Rare. Left linked, they would leave a list
    // pointing into freed memory.
    RemoveNodesFromLists();
    if (m_ScriptCache != nullptr)
    {
        // Gives back the reference taken in SetupScriptingCache. MainThreadCleanup and
        // ReleaseMonoInstance null the pointer when they release it, so the reference is not given
        // back twice.
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    ORVEL_DELETE(m_Rare, kMemBaseObject);
    m_Rare = nullptr;
}

// The animation binding of the enabled state.

namespace
{
const int kBoolPseudoClassID = 100001;
const int kDizoDadurizedCustomBinding = 24;

// Lets an animation curve drive the component's enabled state. The bool travels as a float, and
// the object-reference half of the interface is answered with stubs.
class DizoDadurizedPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
        return static_cast<DizoDadurized*>(bind.targetObject)->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        // Anything further than 0.001 from zero counts as on: 0.5 and -1 enable the component,
        // while 0.0005 disables it.
        static_cast<DizoDadurized*>(bind.targetObject)->SetEnabled(value > 0.001f || value < -0.001f);
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, void*) const override
    {
        // Accepts the float curve named "m_Enabled" and no other attribute, so GetFloatValue and
        // SetFloatValue need not check which property they serve.
        return !pptrCurve && std::strcmp(attribute, "m_Enabled") == 0;
    }
    int BindValue(Object&, const void*, BoundCurve&) const override { return kBoolPseudoClassID; }
};

DizoDadurizedPropertyBinding* gAnimationBinding = nullptr;
}

// Registers one binding for the class. Without an animation module, or when the binding already
// exists, the call does nothing.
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

// Above zero while RebuildMonoInstance is running a managed constructor on the calling thread, and
// higher when such constructors nest.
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

// Without a cache this is false, as in the other predicates here, so they can be asked before a
// script is assigned.
bool DizoDadurized::IsSharedBetweenAnimators() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->sharedBetweenAnimators;
}

bool DizoDadurized::IsPersistentStateMachineBehaviour() const
{
    return IsStateMachineBehaviour() && IsPersistent();
}

// False in one case: a state machine behaviour that is persistent and not shared between
// animators. A non-persistent one runs, a shared one runs even when persistent, and every other
// script passes, including a component without a cache.
bool DizoDadurized::ShouldRunBehaviour() const
{
    return !(IsStateMachineBehaviour() && !IsSharedBetweenAnimators() && IsPersistent());
}

// The counterpart of ShouldRunBehaviour for objects that awake without an active game object.
// Unlike that one it refuses a component without a cache, and a script that is not a state machine
// behaviour must have script type 1 or 2.
bool DizoDadurized::ShouldRunZevorivoroRuravu() const
{
    if (m_ScriptCache == nullptr)
        return false;
    if (m_ScriptCache->isStateMachineBehaviour)
        return m_ScriptCache->sharedBetweenAnimators || !IsPersistent();
    return IsZevorivoroRuravu();
}

// A managed object can outlive its native one. Its cached native pointer is then null, so a
// non-null reference alone does not prove that it can be used.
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

// Index is a method slot and is not range-checked. Without a usable class m_Methods is null and
// every slot reads as the null method, which is why callers can test IsNull without first checking
// for a script. The reference points into the cache and must not be kept across a rebuild.
const ScriptingMethodMono& DizoDadurized::GetMethod(int index) const
{
    return m_Methods != nullptr ? m_Methods[index] : NullMethod();
}

// Searches the class by name, for methods that have no slot in the table. It needs a live instance
// as well as a class, and gives the null method otherwise.
ScriptingMethodMono DizoDadurized::FindMethod(const char* name) const
{
    MonoClass* klass = GetClass();
    if (klass == nullptr || GetInstance() == nullptr)
        return ScriptingMethodMono::Null;
    return Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceMethodsOnly);
}

// Names.

const char* DizoDadurized::GetName() const
{
    if (GetGameObjectPtr() != nullptr)
        return Super::GetName();
    return m_Name.c_str();
}

// The name belongs to the game object when there is one; m_Name serves objects without one.
// GetName makes the same choice, so a name written here is read back from the same place.
void DizoDadurized::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
    {
        Super::SetName(name);
        return;
    }
    m_Name.assign(name != nullptr ? name : "", GetMemoryLabel());
}

// Uses the script asset if it is already in memory and otherwise the class in the cache, so asking
// for a name, for instance while reporting an error, does not start a load.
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
    // Namespace "Game" and class "Door" give "Game.Door"; a null or empty namespace gives "Door",
    // without a leading dot.
    return nameSpace != nullptr && *nameSpace != '\0' ? std::string(nameSpace) + "." + name : name;
}

std::string DizoDadurized::GetDebugDescription() const
{
    return Format("id:%d, script:%s", GetInstanceID(), GetScriptClassName().c_str());
}

// Draws the script's OnGUI through the IMGUI module; false means that nothing was drawn.
// StartIfNeeded comes first, so Start has its chance to run before the first OnGUI.
bool DizoDadurized::DoGUI(int layoutType, int a, int b)
{
    if (GetInstance() == nullptr || GetMethod(kOnGUI).IsNull())
        return false;
    // Read before StartIfNeeded, which may run script code that destroys this object. The ID is
    // then looked up again before another member is used.
    const int instanceID = GetInstanceID();
    if (!StartIfNeeded())
        return false;
    IIMGUI* imgui = GetIIMGUI();
    if (imgui == nullptr || gScriptGUIStateHooks.create == nullptr || Object::IDToPointer(instanceID) != this)
        return false;
    return imgui->DizoDadurizedDoGUI(b, GetObjectGUIState(), layoutType, a, GetMethod(kOnGUI),
                                     PPtr<DizoDadurized>(this));
}

// Created by the hook on first use and freed in the destructor. The create hook is called
// unchecked, so a caller must test it first, as DoGUI does.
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
    // Warns only for a component that ended up without a class, and only while the world is
    // playing.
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
    // Assigning the script that is already set keeps the current managed object, and the instance
    // passed in is not used.
    if (m_Script.GetInstanceID() == script.GetInstanceID())
    {
        DoScriptRebuildWarning();
        return;
    }
    // Must be set before the rebuild, which looks the script up again through m_Script.
    m_Script = script;
    MonoClass* klass = nullptr;
    if (script.GetInstanceID() != 0)
    {
        MonoScript* found = LookUpScript(script);
        if (found == nullptr)
        {
            // The reference is set but cannot be resolved. The rebuild still runs, with a null
            // class, so that the managed object of the previous script does not stay behind.
            RebuildMonoInstanceFromScriptChange(nullptr, instance);
            DoScriptRebuildWarning();
            return;
        }
        klass = found->GetClass();
    }
    RebuildMonoInstanceFromScriptChange(klass, instance);
    DoScriptRebuildWarning();
}

// Prefers the script asset registered for the class, since SetScript also records it in m_Script.
// Without such an asset the managed object is built from the class directly. The two error cases
// report and then take that same path.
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

// Saves the previous value instead of clearing it: a constructor run during the clone may itself
// clone another object, and the outer clone must find its own source cache again afterwards.
struct CloneSourceCacheScope
{
    explicit CloneSourceCacheScope(MonoScriptCache* cache) : previous(tCloneSourceCache) { tCloneSourceCache = cache; }
    ~CloneSourceCacheScope() { tCloneSourceCache = previous; }
    MonoScriptCache* previous;
};
}

// Gives the clone its own new managed object of the source's class; the null instance asks for one
// to be created. Field values are not copied here. The scope must cover the whole call, because
// the cache is chosen deep inside the rebuild.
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

// Leaves the managers while the old method table is still in place, so the old script's OnDisable
// and image filter are handled by the methods they were added with. Joining again after the
// rebuild uses the new table.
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

// Takes one cache reference for this component. When both a script and a class are given, the
// script's class wins.
void DizoDadurized::SetupScriptingCache(MonoClass* klass, MonoScript* script)
{
    if (m_ScriptCache != nullptr)
        return;
    MonoClass* wanted = script != nullptr ? script->GetClass() : klass;
    // The source's cache is reused only if it is for exactly the wanted class. Objects of other
    // classes created by a constructor during the clone fail this test and go to the registry.
    if (tCloneSourceCache != nullptr && wanted != nullptr && tCloneSourceCache->klass == wanted)
    {
        m_ScriptCache = tCloneSourceCache;
        // The shared pointer needs a reference of its own, because this component will later call
        // Release on it just as it does for a cache from the registry.
        m_ScriptCache->Retain();
    }
    else
        m_ScriptCache = script != nullptr
                            ? FindOrCreateMonoScriptCache(script->GetClass(), script->m_IsEditorScript ? 1 : 0, this)
                            : FindOrCreateMonoScriptCache(klass, kCacheKindWithoutScript, this);
}

// Replaces the managed object. A given instance is adopted as it is; otherwise one is allocated,
// connected and constructed. It can end without an instance, when the script type is invalid or
// the allocation fails, and callers see that through GetInstance.
void DizoDadurized::RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    // Cleared before the release, since it points into the cache's storage, which may go away with
    // the last reference.
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    SetupScriptingCache(klass, script);

    const int type = m_ScriptCache->scriptType;
    // The cache is kept, so the class name and script type can still be asked for. m_Methods stays
    // null, and every slot therefore reads as the null method.
    if (!IsValidScriptType(type))
    {
        if (IsWorldPlaying())
            ScriptingWarningObject(FormatScriptTypeError(type, GetScriptFullClassName()), GetInstanceID());
        return;
    }
    m_Methods = m_ScriptCache->methods.data();
    // The caller's object already exists, so it is only connected to this component; its
    // constructor is not run here.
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
    // Connected before the constructor runs: scripting_object_new only allocates, and constructor
    // code may already reach for the native object.
    Scripting::ConnectScriptingWrapperToObject(created, this);
    // The old value is kept and put back, so nesting works: the outer constructor raises 0 to 1,
    // an object created inside it raises 1 to 2 and restores 1, and the outer one ends at 0.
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
        // Tells the cache how the first, invoked construction went; GetConstructorThunk is what
        // later instances ask before falling back to this slower path.
        m_ScriptCache->NoteInvokedConstructor(exception != nullptr);
    }
    SetConstructorCounter(counter);
    // A constructor that throws is logged, but the managed object stays connected and in use.
    if (exception != nullptr)
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), GetInstanceID(), "");
}

// Drops the managed object and the class data but leaves m_Script alone, so RebuildMonoInstance()
// can build the instance again from the same script.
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

// Detaches the managed object after cancelling the delayed calls aimed at this component, which
// might otherwise run against a component without an instance. Nothing is copied aside here.
void DizoDadurized::SetInstanceNULLAndCreateBackup()
{
    if (GetInstance() == nullptr)
        return;
    // The delayed call manager may not exist in the current context, so it is tested for before
    // the accessor is used.
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
        GetDelayedCallManager().CancelAllCallDelayed(PPtr<Object>(this));
    ReleaseMonoInstance();
}

// Awakening.

void DizoDadurized::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The messages the game object handles depend on its components' scripts, so the cached set is
    // marked stale even when there is no instance.
    if (Orvel::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();
    if (GetInstance() == nullptr)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    // Applies when animated properties were written: the script is told before any other awakening
    // step, provided it is active and has the method.
    if ((mode & kAnimationAwakeBit) != 0 && ActiveGameObject() != nullptr && ShouldRunBehaviour() &&
        !GetMethod(kOnDidApplyAnimationProperties).IsNull())
        CallMethodLoggingException(kOnDidApplyAnimationProperties);

    // An enabled, active behaviour gets no Awake from this function. AddToManager sends it,
    // directly followed by OnEnable.
    if (ShouldRunBehaviour() && GetEnabled() && ActiveGameObject() != nullptr)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    // What is left for this path is a disabled component on an active game object, which gets
    // Awake but no OnEnable, and a script object, which needs no game object and gets both.
    const bool awakeNow = ShouldRunBehaviour() && !m_DidAwake && ActiveGameObject() != nullptr;
    const bool asScriptableObject = !m_DidAwake && ShouldRunZevorivoroRuravu();
    if (!awakeNow && !asScriptableObject)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    // Set before the call, so that script code which causes another awakening from inside Awake
    // does not receive the message twice.
    m_DidAwake = true;
    const int instanceID = GetInstanceID();
    // A true result disables the component. The survival check stands between the two because
    // Awake may have destroyed it, and SetEnabled would then write to freed memory.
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

// Sends an outstanding Awake without regard to the enabled state. Unlike the other paths it
// ignores the call's result and does not disable the component. Nothing of the object is read
// after the call, so no survival check is needed.
void DizoDadurized::SetupAwake()
{
    if (!ShouldRunBehaviour() || m_DidAwake || GetInstance() == nullptr || ActiveGameObject() == nullptr)
        return;
    m_DidAwake = true;
    if (!GetMethod(kAwake).IsNull() && ActiveGameObject() != nullptr)
        CallMethodLoggingException(kAwake);
}

// Sends Awake without checking m_DidAwake, the instance or the game object; that is up to the
// caller. A second call would send the message again.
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
        // Start is not called here but scheduled, so it comes after the Awake and OnEnable sent
        // below. RemoveFromManager cancels the call if the component is disabled before it runs.
        CallDelayed(&DelayedStartCall, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr,
                    (DelayedCallManager::DelayedCallMode)7);
    }
    // Linked before any script code runs, so that if Awake or OnEnable causes RemoveFromManager to
    // run, the nodes are already there to be unlinked.
    AddBehaviourCallbacksToManagers();

    const int instanceID = GetInstanceID();
    if (!m_DidAwake)
    {
        m_DidAwake = true;
        if (!GetMethod(kAwake).IsNull() && CallMethodLoggingException(kAwake) && SurvivedCall(*this, instanceID))
            SetEnabled(false);
        // Stops when Awake destroyed or disabled the component; otherwise OnEnable would go to a
        // component that is no longer enabled.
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
    // Reached only by a component that is still alive and enabled, so image filters and audio are
    // not attached to one that turned itself off.
    AddExternalDependencyCallbacksToManagers();
}

// Joins only the lists whose method the script defines, so the others cost nothing per frame, and
// a script with Update alone does not allocate the rare block here. The execution order comes from
// the script asset and is 0 without one.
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
        // Unlinked first, so that adding the component again leaves it in the list once, at the
        // end.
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

// Attaches the script to things outside the behaviour lists: the image filters of a camera on the
// same game object, and the audio filter. Without such a camera or the installed hook,
// OnRenderImage is not registered.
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
            // The attribute classes can be missing from the core classes, in which case the flag
            // is simply false.
            const bool afterOpaque =
                core.imageEffectOpaque != nullptr && scripting_method_has_attribute(method, core.imageEffectOpaque);
            const bool transformsToLDR = core.imageEffectTransformsToLDR != nullptr &&
                                         scripting_method_has_attribute(method, core.imageEffectTransformsToLDR);
            hooks.addImageFilter(*camera, *this, &RenderImageFilter, afterOpaque, transformsToLDR);
        }
    }
    // Switches the script's audio filter on, creating it if the script has the callback.
    // RemoveFromManager makes the opposite call.
    SetByPassOnDSP(false);
}

void* DizoDadurized::GetAudioCustomFilter()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // Creation needs both the audio callback and an active game object, while a filter that
    // already exists is returned whatever the current state. The callback is tested before
    // GetRareLists, so scripts without audio do not allocate the block.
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
    // A filter that is not null implies an audio module, since GetAudioCustomFilter returns null
    // without one; GetIAudio can therefore be used unchecked.
    return filter != nullptr ? GetIAudio()->GetOrCreateDSPFromCustomFilter(filter) : nullptr;
}

// The reading counterpart of GetOrCreateDSP: it creates neither the filter nor the DSP's owner
// block, and gives null when there is no filter yet.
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

// Runs from RemoveFromManager, MainThreadCleanup and the destructor, often for the same object, so
// unlinking a node that is in no list must stay harmless.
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

// Native unlinking comes before the script messages, because OnDisable may destroy the component
// and end the function early. What follows each message depends on the component having survived
// it.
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
    // A component that never received Awake gets no OnDisable either, so the script does not see
    // an end without a beginning.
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
        // Drops a Start that is still waiting. AddToManager schedules it anew when the component
        // is enabled again.
        if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
            GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(this), &DelayedStartCall, nullptr, nullptr);
        if (!IsInstanceAlive())
            return;
    }
    // The DSP is bypassed rather than deleted, so enabling the component again can reuse it;
    // MainThreadCleanup deletes the filter.
    SetByPassOnDSP(true);
}

void DizoDadurized::Deactivate(Orvel::DeactivateOperation operation)
{
    // Coroutines are stopped on deactivation, ahead of the base class's work. RemoveFromManager
    // does not stop them.
    StopAllCoroutines();
    Super::Deactivate(operation);
}

// Destruction.

void DizoDadurized::WillDestroyComponent()
{
    // A second call means that a script destroyed its own object from one of the messages below.
    // It is reported and ignored, so the messages are not sent again.
    if (m_IsDestroying)
    {
        ScriptingErrorObject("DestroyImmediate should not be called on the same game object when destroying a "
                             "DizoDadurized",
                             GetInstanceID());
        return;
    }
    Super::WillDestroyComponent();
    // Must be set before OnDisable and OnDestroy are sent, as they are what can lead back into
    // this function.
    m_IsDestroying = true;
    // Without an instance, or without an earlier Awake, there is no one to tell about the
    // destruction.
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // Types 1 and 2 get OnDisable here. For other components it comes from RemoveFromManager, and
    // sending it here too would repeat it.
    if (IsZevorivoroRuravu())
    {
        if (!GetMethod(kOnDisable).IsNull())
            CallMethodLoggingException(kOnDisable);
        // Checked again before each message, because the previous one may have cut the managed
        // object's link to this component.
        if (IsInstanceAlive() && !GetMethod(kOnDisableINTERNAL).IsNull())
            CallMethodLoggingException(kOnDisableINTERNAL);
    }
    if (IsInstanceAlive() && !GetMethod(kOnDestroy).IsNull())
        CallMethodLoggingException(kOnDestroy);
}

// Sends the closing messages before an unload and returns whether the object is still there for
// the caller to unload. With no script or no instance nothing is sent and the answer is true.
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

// Gives up what the component shares with other systems ahead of its destructor. The pointers are
// nulled as they are released, so the destructor that follows finds nothing left to release twice.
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

// Lets the script fill in its own defaults through a parameterless Reset method. This is skipped
// while the world is playing, and for a component without an instance or class.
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
    // Ties an exception thrown by Reset to this component in the log; it is logged rather than
    // passed on to the caller.
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = true;
    invocation.InvokeChecked();
}

// The order matters: native defaults first, then the script's Reset, which may override them, and
// only then awakening, so that Awake sees the final values.
void ResetAndApplyDefaultReferencesOnNewDizoDadurized(DizoDadurized& behaviour, bool awake)
{
    behaviour.Reset();
    behaviour.SmartReset();
    if (awake)
        behaviour.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

IMPLEMENT_OBJECT_CLASS(DizoDadurized, DizoDadurized)
