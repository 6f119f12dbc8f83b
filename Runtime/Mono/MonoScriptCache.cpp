/*
 * Builds, shares and counts the per-class caches that map engine callbacks and messages to the
 * managed methods of a script class. FindOrCreateMonoScriptCache asks the ScriptingManager's
 * registry first; on a miss CreateMonoScriptCache sorts out unusable classes, collects the methods
 * by name, validates the candidates and fills one table, engine slots first and one slot per
 * message after them. The name and validation tables are read during that build, so a registration
 * affects only caches built later. A mutex-guarded list of live caches lets other threads scan the
 * tables. The last release of a cache deletes it.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Core/Hash/MurmurHash.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
// The position is the slot in a cache's method table, so entries can't be reordered alone. "Start"
// and "Main" stand twice, at 4 and 5 and again at 10 and 11: one method is looked up for both
// slots and judged by different coroutine rules. A null name leaves its slot unused.
const char* gMethodNames[kMethodNameSlotCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", "OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK",
    "OnStateMachineEnter", "OnStateMachineExit", nullptr, nullptr};

// Runs parallel to gMethodNames: slots 12, 16, 17 and 19 have their own check here. A null entry
// means DefaultValidation.
MethodValidationCallback gValidateMethodCallbacks[kMethodNameSlotCount] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, &RenderImageFilterValidateCallback, nullptr, nullptr, nullptr,
    &SerializeNetViewValidateCallback, &NetworkInstantiateValidateCallback, nullptr, &AudioFilterReadValidateCallback,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// While this is null, building a cache skips the search for RPC methods.
RegisterMonoRPCCallback gRegisterMonoRPC = nullptr;

/// Slots whose coroutine form is dropped silently, and those that keep it.
bool DropsCoroutineSilently(int index) { return index == 4 || index == 5; }
// Slots 10 and 11 are the second "Start" and "Main". A Start that returns an enumerator is dropped
// from slot 4 without an error and kept in slot 10; one that returns nothing lands in both.
bool KeepsCoroutine(int index) { return index == 10 || index == 11; }

int IdentifierOf(MonoManager* manager)
{
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

int InstanceIDOf(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

/// A script error about the context object, grouped under the MonoManager so
/// that a domain reload can clear it.
void LogScriptError(const std::string& message, Object* contextObject, MonoManager* manager)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kScriptingLogModeError, InstanceIDOf(contextObject),
                      IdentifierOf(manager));
}

// Null gives empty text, so the error messages can be put together without a check.
std::string ClassName(MonoClass* klass)
{
    return klass != nullptr ? scripting_class_get_name(klass) : "";
}

MonoClass* ParameterClass(const ScriptingMethodMono& method, int index)
{
    MonoType* type = scripting_method_get_nth_argumenttype(method, index);
    return type != nullptr ? scripting_class_from_type(type) : nullptr;
}

// Compares for the exact class: a method declared to return some other type that implements the
// enumerator interface does not count as a coroutine. Without a scripting manager the answer is
// false.
bool ReturnsEnumeratorType(const ScriptingMethodMono& method)
{
    MonoType* type = scripting_method_get_returntype(method);
    MonoClass* returned = type != nullptr ? scripting_class_from_type(type) : nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    return returned != nullptr && manager != nullptr && returned == manager->GetCommonClasses().iEnumerator;
}

MonoClass* SystemObjectClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().systemObject : nullptr;
}

/// The methods of the class and its bases up to the engine's Object class, the class's own first.
void CollectMethods(MonoClass* klass, std::vector<ScriptingMethodMono>& methods)
{
    MonoClass* engineObject = GetCoreScriptingClasses().object;
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        // The methods are taken before the test, so those of the engine's Object class are still
        // included. A class that does not derive from it is followed up to its root.
        scripting_class_get_methods(current, methods);
        if (current == engineObject)
            break;
    }
}

struct CStringLess
{
    // The keys are plain pointers, and the names looked up come from other strings than the method
    // names stored, so the order must go by text and not by address. The map copies no text; the
    // names have to outlive it.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, ScriptingMethodMono, CStringLess> MethodsByName;

ScriptingMethodMono Lookup(const MethodsByName& map, const char* name)
{
    MethodsByName::const_iterator found = map.find(name);
    return found != map.end() ? found->second : ScriptingMethodMono::Null;
}

ScriptingMethodMono DefaultValidation(int index, const ScriptingMethodMono& method, MonoClass* klass,
                                      Object* contextObject)
{
    // The parameter count is tested first, so a coroutine with parameters is reported for its
    // parameters. Both failures return a null method, which leaves the slot empty.
    if (scripting_method_get_argument_count(method) != 0)
    {
        LogScriptError(Format("Script error (%s): %s() can not take parameters.", ClassName(klass).c_str(),
                              gMethodNames[index]),
                       contextObject, GetMonoManagerPtr());
        return ScriptingMethodMono::Null;
    }
    if (!KeepsCoroutine(index) && ReturnsEnumeratorType(method))
    {
        if (!DropsCoroutineSilently(index))
            LogScriptError(Format("Script error (%s): %s() can not be a coroutine.", ClassName(klass).c_str(),
                                  gMethodNames[index]),
                           contextObject, GetMonoManagerPtr());
        return ScriptingMethodMono::Null;
    }
    return method;
}

/// Whether a one-parameter handler of the message accepts parameters of class p.
bool MessageParameterMatches(const MessageIdentifier& message, MonoClass* p)
{
    if (message.scriptParamName != nullptr && GetCoreScriptingClasses().object != nullptr)
    {
        MonoImage* engineImage = scripting_class_get_image(GetCoreScriptingClasses().object);
        if (p == scripting_class_from_name(engineImage, "OrvelEngine", message.scriptParamName))
            return true;
    }
    // A parameter of the root object type can take whatever the message carries.
    if (p != nullptr && p == SystemObjectClass())
        return true;
    const int c = message.parameterClassID;
    ScriptingManager* manager = GetScriptingManagerPtr();
    // IDs from 100000 up are compared with the ID the scripting manager gives the class; smaller
    // ones are native class IDs and go through the native class tree below.
    if (c >= 100000 && manager != nullptr && manager->ClassIDForScriptingClass(p) == c)
        return true;
    if (c >= 0 && c < 100000 && Object::ClassIDToRTTI(c) != nullptr)
    {
        const int k = Scripting::GetClassIDFromScriptingClass(p);
        if (k >= 0 && Object::IsDerivedFromClassID(c, k))
            return true;
    }
    return c == kPseudoClassIDAnyParameter;
}

ScriptingMethodMono ValidateMessageHandler(const MessageIdentifier& message, const ScriptingMethodMono& method,
                                           Object* contextObject)
{
    const std::string header = std::string("Script error: ") + message.messageName + "\n";
    const char* footer = "The message will be ignored.";
    const int count = scripting_method_get_argument_count(method);
    if (count >= 2)
    {
        LogScriptError(header + "The message must have 0 or 1 parameters.\n" + footer, contextObject, GetMonoManagerPtr());
        return ScriptingMethodMono::Null;
    }
    // A handler may leave the parameter out, even when the message carries one.
    if (count == 0)
        return method;
    // Has to come before the type match: a handler taking the root object type would pass there,
    // although this message has nothing to hand over.
    if (message.parameterClassID == 0)
    {
        LogScriptError(header + "The message may not have any parameters.\n" + footer, contextObject,
                       GetMonoManagerPtr());
        return ScriptingMethodMono::Null;
    }
    if (MessageParameterMatches(message, ParameterClass(method, 0)))
        return method;
    // Only picks a name for the error text: the native class name if the ID has one, else the
    // script parameter name. With neither, the type stays blank.
    const int c = message.parameterClassID;
    std::string type;
    if (c >= 0 && c < 100000 && Object::ClassIDToRTTI(c) != nullptr)
        type = Object::ClassIDToString(c);
    else if (message.scriptParamName != nullptr)
        type = message.scriptParamName;
    LogScriptError(header + "This message parameter has to be of type: " + type + "\n" + footer, contextObject,
                   GetMonoManagerPtr());
    return ScriptingMethodMono::Null;
}

ScriptingMethodMono KeepWhen(bool passed, const ScriptingMethodMono& method)
{
    return passed ? method : ScriptingMethodMono::Null;
}
}

// The cache.

namespace
{
/// Every cache alive, whether registered or not (never destroyed: a cache may
/// outlive the statics).
struct LiveCaches
{
    // Guards the list and also the moment a new method table is moved into a cache.
    Mutex mutex;
    std::vector<const MonoScriptCache*> caches;
};

LiveCaches& GetLiveCaches()
{
    static LiveCaches* live = new LiveCaches();
    return *live;
}
}

bool AnyLiveScriptCacheAnswersMessage(int messageID)
{
    // A negative ID names no slot, so the answer is the cautious one: some script may respond.
    if (messageID < 0)
        return true;
    const size_t slot = (size_t)kEngineMethodCount + (size_t)messageID;
    LiveCaches& live = GetLiveCaches();
    Mutex::AutoLock lock(live.mutex);
    for (const MonoScriptCache* cache : live.caches)
    {
        // The size test matters: a cache has an empty table while it is being built, and keeps it
        // when its class is unusable. Message 5 is read at kEngineMethodCount + 5.
        if (slot < cache->methods.size() && !cache->methods[slot].IsNull())
            return true;
    }
    return false;
}

// The single starting reference belongs to whoever ends up holding the new cache. The cache joins
// the live list here, before it is filled, which works because its table is still empty.
MonoScriptCache::MonoScriptCache()
    : refCount(1),
      klass(nullptr),
      methods(kMemDynamicArray),
      scriptType(kScriptTypeNotInitialized),
      scriptClassHash(0),
      isStateMachineBehaviour(false),
      sharedBetweenAnimators(false),
      supportedMessages(-1),
      serializationData(nullptr),
      m_ConstructorState(kThunkNotMade),
      m_ConstructorThunk(nullptr)
{
    std::memset(m_Thunks, 0, sizeof(m_Thunks));
    std::memset(m_ThunkStates, kThunkNotMade, sizeof(m_ThunkStates));
    LiveCaches& live = GetLiveCaches();
    Mutex::AutoLock lock(live.mutex);
    live.caches.push_back(this);
}

ScriptingVoidMethodThunk MonoScriptCache::MakeVoidThunk(int index)
{
    // The last test covers caches of unusable classes, whose table has no slots at all.
    if (index < 0 || index >= kEngineMethodCount || (size_t)index >= methods.size())
        return nullptr;
    // The thunk is asked for once per slot. A failure is remembered as kThunkNone, so later calls
    // return null without asking again.
    if (m_ThunkStates[index] == kThunkNotMade)
    {
        m_Thunks[index] = scripting_method_get_void_thunk(methods[index]);
        m_ThunkStates[index] = m_Thunks[index] != nullptr ? kThunkMade : kThunkNone;
    }
    return m_Thunks[index];
}

// Makes the thunk only in the state kConstructorInvoked, that is after NoteInvokedConstructor
// reported a run that did not throw. It returns null in the other states, kThunkMade included, so
// a null here does not mean that no thunk is stored.
ScriptingVoidMethodThunk MonoScriptCache::MakeConstructorThunk()
{
    if (m_ConstructorState.load(std::memory_order_acquire) != kConstructorInvoked)
        return nullptr;
    // Two threads making instances at once may both make the entry: the same one.
    ScriptingVoidMethodThunk thunk = scripting_class_get_default_constructor_thunk(klass);
    m_ConstructorThunk.store(thunk, std::memory_order_relaxed);
    // The state is stored after the thunk and with release order, so a thread that reads
    // kThunkMade with acquire order also sees the thunk.
    m_ConstructorState.store(thunk != nullptr ? (uint8_t)kThunkMade : (uint8_t)kThunkNone, std::memory_order_release);
    return thunk;
}

// Records the outcome of the first constructor run only. The exchange succeeds from kThunkNotMade
// alone, so a late report can't turn kThunkMade back into kConstructorInvoked. A first run that
// threw sets kThunkNone, after which MakeConstructorThunk keeps returning null.
void MonoScriptCache::NoteInvokedConstructor(bool threw)
{
    uint8_t expected = kThunkNotMade;
    m_ConstructorState.compare_exchange_strong(expected, threw ? (uint8_t)kThunkNone : kConstructorInvoked,
                                               std::memory_order_acq_rel);
}

MonoScriptCache::~MonoScriptCache()
{
    {
        // The cache leaves the list before its members go, so a scan under the lock can't meet a
        // half-destroyed one. The lock ends with this block and is not held while the
        // serialization data is deleted.
        LiveCaches& live = GetLiveCaches();
        Mutex::AutoLock lock(live.mutex);
        std::vector<const MonoScriptCache*>::iterator found = std::find(live.caches.begin(), live.caches.end(), this);
        // The last entry fills the gap, which saves shifting the rest; the list therefore has no
        // fixed order.
        if (found != live.caches.end())
        {
            *found = live.caches.back();
            live.caches.pop_back();
        }
    }
    DeleteCachedSerializationData(serializationData);
    serializationData = nullptr;
}

void MonoScriptCache::Retain()
{
    // Adds to the count without testing it, so the caller must know that the cache is still alive,
    // for instance by holding a reference already.
    refCount.fetch_add(1);
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    // fetch_sub returns the count from before, hence the - 1. Going from 3 to 2 returns early,
    // from 2 to 1 tells the manager, and from 1 to 0 deletes the cache. The caller must not touch
    // the cache afterwards.
    const int32_t left = refCount.fetch_sub(1) - 1;
    if (left == 0)
    {
        delete this;
        return;
    }
    // The manager lets its registry's reference go only once that is the last
    // one: with two or more left there is nothing to tell it, and each of the
    // others tells it when it goes (every script of a class of thousands of
    // clones took the registry's lock here).
    if (left >= 2)
        return;
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->NotifyScriptCacheRelease(scriptClassHash);
}

// Script types.

bool IsValidScriptType(int type)
{
    return type >= 0 && type <= 2;
}

std::string FormatScriptTypeError(int type, const std::string& className)
{
    const char* format = nullptr;
    // Each format takes exactly one string, the class name. The missing-script text has none and
    // returns directly, and a type without an error gives an empty string.
    switch (type)
    {
        case kScriptTypeNotInitialized: format = "The class named '%s' is not yet initialized!"; break;
        case kScriptTypeClassNotDerived:
            format = "The class named '%s' is not derived from DizoDadurized or ZevorivoroRuravu!";
            break;
        case kScriptTypeClassDoesNotExist: format = "The class named '%s' does not exist!"; break;
        case kScriptTypeClassIsAbstract: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
        case kScriptTypeClassIsInterface:
            format = "The class named '%s' is an interface. The script can't be an interface!";
            break;
        case kScriptTypeClassIsGeneric:
            format = "The class named '%s' is generic. Generic DizoDadurizeds are not supported!";
            break;
        case kScriptTypeScriptMissing: return "The referenced script on this Behaviour is missing!";
        default: return std::string();
    }
    return Format(format, className.empty() ? "Unknown" : className.c_str());
}

// The method-name table.

const char* GetEngineMethodName(int index)
{
    // Null can mean an index out of range or a slot that has no name.
    return index >= 0 && index < kMethodNameSlotCount ? gMethodNames[index] : nullptr;
}

void RegisterValidateMethodCallback(int index, MethodValidationCallback callback, const char* name)
{
    if (index < 0 || index >= kMethodNameSlotCount)
        return;
    // Caches already built keep their tables, so this has to run before the classes concerned are
    // resolved. A null callback brings DefaultValidation back for the slot. Only the pointer to
    // the name is kept, so the text must stay alive.
    gValidateMethodCallbacks[index] = callback;
    gMethodNames[index] = name;
}

void RegisterMonoRPC(RegisterMonoRPCCallback callback)
{
    // Replaces the earlier callback. Classes whose caches exist already are not reported to the
    // new one.
    gRegisterMonoRPC = callback;
}

// Parameter checks.

bool CheckMethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* const* expectedClasses,
                           int count, Object* contextObject, MonoManager* monoManager)
{
    const std::string className = ClassName(scriptClass);
    const char* methodName = scripting_method_get_name(method);
    // Comes first, because the loop below reads count parameters from the method.
    if (scripting_method_get_argument_count(method) != count)
    {
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s",
                              Format("Script error (%s): %s.\n", className.c_str(), methodName).c_str(), count,
                              "The function will be ignored."),
                       contextObject, monoManager);
        return false;
    }
    MonoClass* systemObject = SystemObjectClass();
    for (int i = 0; i < count; ++i)
    {
        MonoClass* parameter = ParameterClass(method, i);
        // The parameter may be the expected class or a base of it, since a value of the expected
        // class fits both. When an expected class is null, only the root object type passes. The
        // null test keeps an unresolved parameter from matching a null systemObject.
        const bool matches = parameter != nullptr &&
                             (parameter == systemObject ||
                              (expectedClasses[i] != nullptr && scripting_class_is_subclass_of(expectedClasses[i], parameter)));
        if (matches)
            continue;
        std::string message = Format("Script error(%s): %s.\n", className.c_str(), methodName);
        message += "The function parameters have to be of type: ";
        // Names the whole expected list and not just the parameter that failed, as in "A and B".
        // The return after it limits this to one error per method.
        for (int j = 0; j < count; ++j)
        {
            if (j > 0)
                message += " and ";
            message += ClassName(expectedClasses[j]);
        }
        message += ".\nThe function will be ignored.";
        LogScriptError(message, contextObject, monoManager);
        return false;
    }
    return true;
}

// This and the three variants below put their classes into an array whose length must agree with
// the count they pass.
bool Check1MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a,
                            Object* contextObject, MonoManager* monoManager)
{
    MonoClass* expected[] = {a};
    return CheckMethodParameters(method, scriptClass, expected, 1, contextObject, monoManager);
}

bool Check2MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            Object* contextObject, MonoManager* monoManager)
{
    MonoClass* expected[] = {a, b};
    return CheckMethodParameters(method, scriptClass, expected, 2, contextObject, monoManager);
}

bool Check3MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, Object* contextObject, MonoManager* monoManager)
{
    MonoClass* expected[] = {a, b, c};
    return CheckMethodParameters(method, scriptClass, expected, 3, contextObject, monoManager);
}

bool Check4MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, MonoClass* d, Object* contextObject, MonoManager* monoManager)
{
    MonoClass* expected[] = {a, b, c, d};
    return CheckMethodParameters(method, scriptClass, expected, 4, contextObject, monoManager);
}

ScriptingMethodMono RenderImageFilterValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                      Object* contextObject)
{
    MonoClass* renderTexture = GetCoreScriptingClasses().renderTexture;
    // Both parameters have the same expected class, so nothing here can tell whether a script has
    // them in the intended order.
    return KeepWhen(Check2MethodParameters(method, scriptClass, renderTexture, renderTexture, contextObject,
                                           GetMonoManagerPtr()),
                    method);
}

ScriptingMethodMono SerializeNetViewValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                     Object* contextObject)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Two forms are allowed, with and without the message info. Any other count falls through to
    // the check for two, so a method with no parameters is told that it needs exactly 2.
    if (scripting_method_get_argument_count(method) == 1)
        return KeepWhen(Check1MethodParameters(method, scriptClass, core.bitStream, contextObject, GetMonoManagerPtr()),
                        method);
    return KeepWhen(Check2MethodParameters(method, scriptClass, core.bitStream, core.networkMessageInfo, contextObject,
                                           GetMonoManagerPtr()),
                    method);
}

ScriptingMethodMono NetworkInstantiateValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                       Object* contextObject)
{
    // Unlike in the serialize callback, the message info can't be left out here.
    return KeepWhen(Check1MethodParameters(method, scriptClass, GetCoreScriptingClasses().networkMessageInfo,
                                           contextObject, GetMonoManagerPtr()),
                    method);
}

ScriptingMethodMono AudioFilterReadValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                    Object* contextObject)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a scripting manager both classes are null, and so is the root object class; the
    // check then rejects the method.
    MonoClass* floatArray = manager != nullptr ? manager->GetCommonClasses().floatSingleArray : nullptr;
    MonoClass* int32 = manager != nullptr ? manager->GetCommonClasses().systemInt32 : nullptr;
    return KeepWhen(Check2MethodParameters(method, scriptClass, floatArray, int32, contextObject, GetMonoManagerPtr()),
                    method);
}

// Building caches.

uint32_t GenerateMonoScriptCacheHash(const std::string& scriptClassId)
{
    // The registry look-up goes by this value, so whatever computes it must use the same ID text
    // and the same seed.
    return MurmurHash2A(scriptClassId.data(), (int)scriptClassId.size(), 0xd00dd00du);
}

// Returns a cache even for a class that can't be used: scriptType then tells why, and the method
// table stays empty. The unnamed parameter has no influence on the result. The context object
// serves only as the subject of validation errors.
MonoScriptCache* CreateMonoScriptCache(const std::string& scriptClassId, MonoClass* klass, InitScriptingCacheType,
                                       Object* contextObject)
{
    MonoScriptCache* cache = new MonoScriptCache();
    cache->klass = klass;
    cache->scriptClassHash = GenerateMonoScriptCacheHash(scriptClassId);
    if (klass == nullptr)
    {
        cache->scriptType = kScriptTypeScriptMissing;
        return cache;
    }
    // Tested before the generic case, so a class that is both is reported as abstract.
    if (scripting_class_is_abstract(klass))
    {
        cache->scriptType = kScriptTypeClassIsAbstract;
        return cache;
    }
    // Covers the open generic definition as well as a closed instance of it.
    if (scripting_class_is_generic(klass) || scripting_class_is_inflated(klass))
    {
        cache->scriptType = kScriptTypeClassIsGeneric;
        return cache;
    }
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.dizoDadurized != nullptr && scripting_class_is_subclass_of(klass, core.dizoDadurized))
        cache->scriptType = kScriptTypeDizoDadurizedDerived;
    else if (core.zevorivoroRuravu != nullptr && scripting_class_is_subclass_of(klass, core.zevorivoroRuravu))
        cache->scriptType = kScriptTypeZevorivoroRuravuDerived;
    else
    {
        cache->scriptType = kScriptTypeClassNotDerived;
        return cache;
    }

    MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    // Without a message handler the table holds the engine slots alone.
    const int messageCount = handler != nullptr ? handler->GetMessageCount() : 0;
    // The table is built aside and put in at once, under the lock of the live
    // caches: the main thread may read every live cache's table meanwhile
    // (AnyLiveScriptCacheAnswersMessage) while a loading thread builds one.
    dynamic_array<ScriptingMethodMono> methods(kMemDynamicArray);
    methods.resize_initialized(kEngineMethodCount + messageCount, ScriptingMethodMono::Null);

    std::vector<ScriptingMethodMono> collected;
    CollectMethods(klass, collected);
    // From the last to the first: the most derived class wins, and within a
    // class the first of its overloads.
    MethodsByName byName;
    // If B derives from A and both have Update, the list is {B.Update, A.Update}; read backwards,
    // A's entry is written first and B's replaces it. Only this winner is validated later: when it
    // is rejected, neither another overload nor the base's method is tried.
    for (std::vector<ScriptingMethodMono>::reverse_iterator it = collected.rbegin(); it != collected.rend(); ++it)
    {
        if (scripting_method_is_instance(*it))
            byName[scripting_method_get_name(*it)] = *it;
    }

    for (int index = 0; index < kEngineMethodCount; ++index)
    {
        // A null name must not reach the look-up, which compares text.
        if (gMethodNames[index] == nullptr)
            continue;
        ScriptingMethodMono method = Lookup(byName, gMethodNames[index]);
        if (method.IsNull())
            continue;
        // A slot's own callback replaces the default check, so it has to test the parameter count
        // itself.
        if (gValidateMethodCallbacks[index] != nullptr)
            method = gValidateMethodCallbacks[index](method, klass, contextObject);
        else
            method = DefaultValidation(index, method, klass, contextObject);
        methods[index] = method;
    }

    for (int m = 0; m < messageCount; ++m)
    {
        const MessageIdentifier message = handler->MessageIDToMessageIdentifier(m);
        // Skipped messages still have their slot, left null, so that slot kEngineMethodCount + m
        // keeps matching message ID m.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.messageName == nullptr)
            continue;
        ScriptingMethodMono method = Lookup(byName, message.messageName);
        if (!method.IsNull())
            methods[kEngineMethodCount + m] = ValidateMessageHandler(message, method, contextObject);
    }

    {
        LiveCaches& live = GetLiveCaches();
        Mutex::AutoLock lock(live.mutex);
        cache->methods = std::move(methods);
    }

    // Runs after the lock is released, so the callback is not called under it. It goes through the
    // full list and not the map: overloads and overridden base methods are reported too, and a
    // name can come up several times.
    if (gRegisterMonoRPC != nullptr && core.rPC != nullptr)
    {
        for (const ScriptingMethodMono& method : collected)
        {
            if (scripting_method_is_instance(method) && scripting_method_has_attribute(method, core.rPC))
                gRegisterMonoRPC(scripting_method_get_name(method));
        }
    }

    // These flags are set when the table is already in place; the scan of live caches does not
    // read them, and the cache reaches its caller only after the return.
    cache->isStateMachineBehaviour =
        core.stateMachineBehaviour != nullptr && scripting_class_is_subclass_of(klass, core.stateMachineBehaviour);
    cache->sharedBetweenAnimators = core.sharedBetweenAnimatorsAttribute != nullptr &&
                                    scripting_class_has_attribute(klass, core.sharedBetweenAnimatorsAttribute);
    return cache;
}

MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, InitScriptingCacheType initType, Object* contextObject)
{
    // All missing classes share this one key. It can't clash with a real class ID, which contains
    // two colons. Validation errors appear when a cache is built, not when a registered one is
    // found.
    const std::string key = klass != nullptr ? BuildScriptClassId(klass) : std::string("ClassNotFound");
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The caller's reference is taken under the registry's lock, together with
    // the look-up: taken after it, another holder's last release on another
    // thread (the loading thread resolves scripts too) could delete the cache
    // in between.
    if (manager != nullptr)
    {
        if (MonoScriptCache* registered = manager->RetainRegisteredScriptCache(GenerateMonoScriptCacheHash(key)))
            return registered;
    }
    // A new cache starts with one reference: without a scripting manager it is
    // the caller's, else the registry's.
    MonoScriptCache* created = CreateMonoScriptCache(key, klass, initType, contextObject);
    // With no registry nothing is shared: each call builds a cache of its own, and the caller's
    // release deletes it.
    if (manager == nullptr)
        return created;
    // Another thread that missed the cache too and created its own meanwhile
    // must not end with a second cache of the class, which the registry would
    // never hold and whose first reference nobody would release. The one
    // registered first is shared, with the caller's reference on it.
    MonoScriptCache* registered = manager->RegisterAndRetainScriptCache(created);
    // The cache that lost still has just its first reference, so this release takes it from 1 to 0
    // and deletes it.
    if (registered != created)
        created->Release();
    return registered;
}
