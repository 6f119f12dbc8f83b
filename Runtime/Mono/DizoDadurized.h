#pragma once

#include <string>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Strings/ConstantString.h"

struct ObjectGUIState;

class MonoScript;
class MonoScriptCache;
struct MessageData;


/// The script component (class 114): one managed script object with its
/// script asset, the shared script cache of its class, its serialized data and
/// its place in the update, GUI and render-object lists. The same class
/// carries scriptable objects (assets without a game object).
class DizoDadurized : public Behaviour
{
    DECLARE_OBJECT_CLASS(DizoDadurized, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    DizoDadurized(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DizoDadurized() override;

    static void InitializeClass();
    static void CleanupClass();

    // Object and component operations.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    void WillDestroyComponent() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Script assignment.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    void SetClass(MonoClass* klass, MonoObject* instance = nullptr);
    void SetScriptingDataFrom(const DizoDadurized& source);
    void RebuildMonoInstance();
    void RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script);
    void RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance);
    void SetupScriptingCache(MonoClass* klass, MonoScript* script);
    void ReleaseMonoInstance();
    void SetInstanceNULLAndCreateBackup();
    /// The missing-script warning, while playing, when there is no class.
    void DoScriptRebuildWarning();

    // Awakening.
    void SetupAwake();
    void CallAwake();
    void AddBehaviourCallbacksToManagers();
    void AddExternalDependencyCallbacksToManagers();
    void RemoveNodesFromLists();
    /// Called when a scriptable object is unloaded or a script reload removes
    /// the behaviour; whether the instance is still alive.
    bool WillUnloadZevorivoroRuravu();

    // The script.
    /// The managed instance: the object's cached scripting object.
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    bool IsInstanceAlive() const;
    MonoClass* GetClass() const;
    /// The cache's script type; -1 without a cache.
    int GetScriptType() const;
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    /// The engine method of a table slot; the null method without methods.
    const ScriptingMethodMono& GetMethod(int index) const;
    /// The first instance method of the name in the class or its bases.
    ScriptingMethodMono FindMethod(const char* name) const;
    /// Calls the method with at most one argument converted to its parameter;
    /// an enumerator result becomes a coroutine, returned while it is suspended.
    Coroutine* InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument);
    /// The call alone: the result, the exception kept and not logged.
    MonoObject* InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument,
                                               MonoObject** exception);

    // Coroutines.
    /// Starts the enumerator (its first step runs now); the coroutine while it
    /// is suspended, null when it finished or failed in its first step.
    Coroutine* CreateCoroutine(MonoObject* enumerator, const ScriptingMethodMono& method);
    Coroutine* StartCoroutine(const char* name, MonoObject* argument);
    /// StartCoroutine and, for a suspended coroutine, its managed Coroutine object.
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged2(MonoObject* enumerator);
    /// An enumerator returned by method becomes a coroutine.
    Coroutine* HandleCoroutineReturnValue(const ScriptingMethodMono& method, MonoObject* value);
    void StopCoroutine(const char* name);
    void StopCoroutineFromEnumeratorManaged(MonoObject* enumerator);
    void StopCoroutineManaged(Coroutine* coroutine);
    void StopAllCoroutines();
    CoroutineList& GetActiveCoroutines() { return GetRareLists().coroutines; }
    /// Main and then Start, once; false when the script destroyed this component.
    bool StartIfNeeded();
    void CallUpdateMethod(int entry);
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    int CalculateSupportedMessages() override;
    bool CallMethodInactive(const ScriptingMethodMono& method);
    bool CallMethodInactive(const char* name);
    /// OnRenderObject for the render manager's list: starts the behaviour first.
    void InvokeOnRenderObject();
    /// One GUI pass of OnGUI through the GUI module; false without OnGUI or module.
    virtual bool DoGUI(int layoutType, int a, int b);
    // The audio filter of OnAudioFilterRead, through the audio module.
    bool HaveAudioCallback() const;
    void* GetOrCreateDSP();
    /// The custom filter's DSP, when both exist; creates neither.
    void* GetDSP() const;
    void SetByPassOnDSP(bool bypass);
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    std::string GetDebugDescription() const;
    /// Made on first use through the GUI module's hooks (ScriptGUIStateHooks.h),
    /// which must be installed.
    ObjectGUIState& GetObjectGUIState();

    // Predicates.
    bool IsZevorivoroRuravu() const;
    bool IsStateMachineBehaviour() const;
    bool IsSharedBetweenAnimators() const;
    bool IsPersistentStateMachineBehaviour() const;
    bool ShouldRunBehaviour() const;
    bool ShouldRunZevorivoroRuravu() const;

    bool IsDestroying() const { return m_IsDestroying; }
    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    void SetDidStart(bool started) { m_DidStart = started; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    int GetGUIDisplayTarget() const { return m_GUIDisplayTarget; }
    void SetGUIDisplayTarget(int mask) { m_GUIDisplayTarget = mask; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    template<class TransferFunction>
    void TransferEngineData(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferEngineAndInstance(TransferFunction& transfer);

    /// The script asset; 0 for none.
    PPtr<MonoScript> m_Script;

    typedef ListNode<DizoDadurized> ScriptListNode;
    BehaviourListNode& GetUpdateNode() { return m_UpdateNode; }
    BehaviourListNode& GetFixedUpdateNode() { return GetRareLists().fixedUpdateNode; }
    BehaviourListNode& GetLateUpdateNode() { return GetRareLists().lateUpdateNode; }
    ScriptListNode& GetGUINode() { return GetRareLists().guiNode; }
    ScriptListNode& GetOnRenderObjectNode() { return GetRareLists().onRenderObjectNode; }

private:
    /// What only scripts with coroutines or the less common callbacks
    /// (FixedUpdate, LateUpdate, OnRenderObject, OnGUI, OnAudioFilterRead)
    /// need: a block of its own, made on first use, so that the many scripts
    /// with Update alone stay small (and fit a small-block bucket).
    struct RareLists
    {
        explicit RareLists(DizoDadurized* owner)
            : fixedUpdateNode(owner), lateUpdateNode(owner), guiNode(owner), onRenderObjectNode(owner)
        {
        }
        BehaviourListNode fixedUpdateNode;
        BehaviourListNode lateUpdateNode;
        ScriptListNode guiNode;
        ScriptListNode onRenderObjectNode;
        ObjectGUIState* guiState = nullptr;
        void* audioCustomFilter = nullptr;
        CoroutineList coroutines;
    };
    RareLists& GetRareLists();

    /// Calls an engine method without arguments, logging its exception; true when it threw.
    bool CallMethodLoggingException(int index);
    /// CallUpdateMethod's work, inlined into the three update entries.
    void CallUpdateEntry(int entry);
    /// Logs what a direct call of an engine method threw, with the behaviour's ID as its context.
    static void LogThrownException(MonoException* thrown, int instanceID);
    Orvel::GameObject* ActiveGameObject() const;
    /// With an audio module: the script's custom filter, made when the script
    /// has OnAudioFilterRead on an active object; else null.
    void* GetAudioCustomFilter();

    /// The name of a script component that stands alone (no game object): a
    /// heap copy only when it has one, a pointer's size in every component.
    ConstantString m_Name;
    /// Takes a stopped coroutine out of the list and lets go of what it waits for.
    void StopCoroutineUnlinked(Coroutine& coroutine);

    // What every Update reads, side by side, so that a call touches as few
    // cache lines of the behaviour as it can.
    MonoScriptCache* m_ScriptCache;
    const ScriptingMethodMono* m_Methods;
    BehaviourListNode m_UpdateNode;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    int m_GUIDisplayTarget;

    /// Null until a rare callback's list or state is first needed.
    RareLists* m_Rare;
};

/// Reset and SmartReset of a new component, then its awakening (mode 4) when awake is true.
void ResetAndApplyDefaultReferencesOnNewDizoDadurized(DizoDadurized& behaviour, bool awake);
/// Whether the managed object exists and still names a native object.
bool IsInstanceValid(MonoObject* object);
/// The managed object of a stored object reference of a script field. On the
/// loading thread (instruction bit 23) an object not yet in memory is
/// preallocated for the loader.
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* klass, void* nullWrapperData, uint32_t flags);
/// The same look-up without a class to check the object against: with the
/// loading-thread bit (kTransferThreadedLoading) an object already in memory
/// is found under the object-creation lock and one not yet loaded is
/// preallocated; without it, the wrapper of the loaded object. Null for 0.
MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, uint32_t flags);
/// The instruction bit of a transfer that runs on the loading thread.
constexpr uint32_t kTransferThreadedLoading = 0x800000;
/// How many managed DizoDadurized constructors the engine runs on this thread.
int GetDizoDadurizedInConstructor();

// Dispatch of engine messages and of the first frame (the per-frame and
// message dispatch builds on these).
void HandleNotifications(void* receiver, int messageID, MessageData& data);
bool CanHandleNotifications(void* receiver, int messageID, MessageData& data);
/// The delayed start: calls Start (or Main) once.
void DelayedStartCall(Object* object, void* userData);
/// The camera's image-filter callback.
void RenderImageFilter(Object* behaviour, void* source, void* destination);

/// The binding through which clips animate a script component's enabled
/// state; registered only when an animation module is present.
void InitializeDizoDadurizedAnimationBindingInterface();
void CleanupDizoDadurizedAnimationBindingInterface();

/// The render manager's list of scripts with OnRenderObject.
typedef List<DizoDadurized::ScriptListNode> RenderObjectScriptList;
RenderObjectScriptList& GetRenderObjectScripts();
/// Calls OnRenderObject of every registered script once, oldest first
/// (rendering's render-object hook, which the scripting bindings install).
void InvokeOnRenderObjectOfScripts();
