#pragma once

// The per-class script cache: a managed script class, what kind of script it
// is, and the engine-called methods found once, checked for their signatures,
// so that calling Update or an engine message costs no lookup. Script assets
// and script components share one cache per class; the scripting manager's
// registry holds the first reference.

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class Object;
class MonoManager;

/// What a script's class is; negative values say why it cannot be used.
enum MonoScriptType
{
    kScriptTypeDizoDadurizedDerived = 0,
    kScriptTypeZevorivoroRuravuDerived = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7
};

/// The engine method table: 28 named slots (0 "Update" ... 27 "OnStateMachineExit")
/// and two free ones; the entries of engine message m follow at 28 + m.
enum
{
    kMethodNameSlotCount = 30,
    kEngineMethodCount = 28
};

/// Checks a method found for a slot; returns it, or the null method to leave the slot empty.
typedef ScriptingMethodMono (*MethodValidationCallback)(ScriptingMethodMono method, MonoClass* scriptClass,
                                                       Object* contextObject);
typedef void (*RegisterMonoRPCCallback)(const char* methodName);
struct CachedSerializationData;
typedef int InitScriptingCacheType;

class MonoScriptCache
{
public:
    MonoScriptCache();
    ~MonoScriptCache();

    /// One more reference; the cache joins the scripting manager's registry
    /// (an already registered cache of the same class stays).
    void Retain();
    /// One reference less: the last one deletes the cache; otherwise the
    /// registry drops its own reference when only that one is left.
    void Release();
    int RefCount() const { return refCount.load(); }
    int GetRefCount() const { return RefCount(); }

    /// The direct entry of the engine method of slot index (below
    /// kEngineMethodCount) when the method can be called through one
    /// (scripting_method_get_void_thunk), else null. Made on first use and kept
    /// for the class, so that a call of Update costs no look-up after the first.
    ScriptingVoidMethodThunk GetVoidThunk(int index)
    {
        // The method table does not change after the cache is built, so a made
        // entry stays right for the cache's life.
        if ((unsigned)index < (unsigned)kEngineMethodCount && m_ThunkStates[index] == kThunkMade)
            return m_Thunks[index];
        return MakeVoidThunk(index);
    }

    /// The direct entry of the class's constructor without parameters
    /// (scripting_class_get_default_constructor_thunk), for the instances made
    /// after one whose construction through the invocation returned without an
    /// exception: by then the runtime has run the class's static constructor,
    /// which the invocation sees to and the direct entry does not. Null before,
    /// and for good when the first construction threw or there is no entry.
    ScriptingVoidMethodThunk GetConstructorThunk()
    {
        if (m_ConstructorState.load(std::memory_order_acquire) == kThunkMade)
            return m_ConstructorThunk.load(std::memory_order_relaxed);
        return MakeConstructorThunk();
    }
    /// Called after an instance was constructed through the invocation.
    void NoteInvokedConstructor(bool threw);

    std::atomic<int32_t> refCount;
    MonoClass* klass;
    dynamic_array<ScriptingMethodMono> methods;
    int32_t scriptType;
    uint32_t scriptClassHash;
    bool isStateMachineBehaviour;
    bool sharedBetweenAnimators;
    /// The class's mask of messages that only reach components that handle
    /// them (collisions, will-render, animator moves), found on first use by
    /// the class's first instance; -1 until then.
    std::atomic<int32_t> supportedMessages;
    /// Built by the script serialization; deleted with the cache.
    CachedSerializationData* serializationData;

private:
    /// GetVoidThunk before the entry is made, and for slots without one.
    ScriptingVoidMethodThunk MakeVoidThunk(int index);
    /// GetConstructorThunk before the entry is made.
    ScriptingVoidMethodThunk MakeConstructorThunk();

    enum ThunkState : uint8_t
    {
        kThunkNotMade = 0,
        kThunkMade = 1,
        kThunkNone = 2
    };
    ScriptingVoidMethodThunk m_Thunks[kEngineMethodCount];
    uint8_t m_ThunkStates[kEngineMethodCount];
    /// kThunkNotMade until an invoked construction returned cleanly, then
    /// kConstructorInvoked until the entry is made (kThunkMade) or found
    /// missing (kThunkNone); kThunkNone as well after a construction threw.
    static constexpr uint8_t kConstructorInvoked = 3;
    std::atomic<uint8_t> m_ConstructorState;
    // Atomic since two threads making the class's first instances at once may
    // both store it (the same entry).
    std::atomic<ScriptingVoidMethodThunk> m_ConstructorThunk;
};

/// Whether scripts of the type can run (0, 1 and 2).
bool IsValidScriptType(int type);
/// The complaint about an unusable type ("Unknown" stands for an empty name); "" otherwise.
std::string FormatScriptTypeError(int type, const std::string& className);

/// The method name of a slot; null for an empty slot or one outside the table.
const char* GetEngineMethodName(int index);
void RegisterValidateMethodCallback(int index, MethodValidationCallback callback, const char* name);
void RegisterMonoRPC(RegisterMonoRPCCallback callback);

/// Whether the method takes exactly count parameters of the expected classes
/// (a System.Object parameter takes anything; a base of the expected class is
/// accepted); otherwise logs why against the context object.
bool CheckMethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* const* expectedClasses,
                           int count, Object* contextObject, MonoManager* monoManager);
bool Check1MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a,
                            Object* contextObject, MonoManager* monoManager);
bool Check2MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            Object* contextObject, MonoManager* monoManager);
bool Check3MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, Object* contextObject, MonoManager* monoManager);
bool Check4MethodParameters(const ScriptingMethodMono& method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                            MonoClass* c, MonoClass* d, Object* contextObject, MonoManager* monoManager);

ScriptingMethodMono RenderImageFilterValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                      Object* contextObject);
ScriptingMethodMono SerializeNetViewValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                     Object* contextObject);
ScriptingMethodMono NetworkInstantiateValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                       Object* contextObject);
ScriptingMethodMono AudioFilterReadValidateCallback(ScriptingMethodMono method, MonoClass* scriptClass,
                                                    Object* contextObject);

/// The registry key of a script class ID.
uint32_t GenerateMonoScriptCacheHash(const std::string& scriptClassId);
/// A new cache of the class with one reference; the runtime must be attached to this thread.
MonoScriptCache* CreateMonoScriptCache(const std::string& scriptClassId, MonoClass* klass,
                                       InitScriptingCacheType initType, Object* contextObject);
/// The registered cache of the class, else a new one, with a reference that
/// the caller owns (and releases when it lets the cache go).
MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, InitScriptingCacheType initType, Object* contextObject);
/// Whether the class of a cache alive now (every script component holds
/// its class's) has a method for the message: only then may a script answer it.
bool AnyLiveScriptCacheAnswersMessage(int messageID);
