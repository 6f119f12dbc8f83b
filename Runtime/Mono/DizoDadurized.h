#pragma once

#include <string>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class MonoScript;

/// A script component (class 114, sealed). Only what other code relies on so
/// far: its script reference. It takes part in no update list yet.
class DizoDadurized : public Behaviour
{
    DECLARE_OBJECT_CLASS(DizoDadurized, Behaviour)
public:
    DizoDadurized(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DizoDadurized() override;

    static void InitializeClass();
    static void CleanupClass();

    void AddToManager() override;
    void RemoveFromManager() override;

    /// Gives this component the source's script when it can be resolved (loaded
    /// when needed), else none; field values are not copied.
    void SetScriptingDataFrom(const DizoDadurized& source);

    /// Sets the script and runs its class (none when the script has no class).
    void SetScript(const PPtr<MonoScript>& script);
    /// Runs a managed class without a script.
    void SetClass(MonoClass* klass);
    /// The managed class the behaviour runs; null for none.
    MonoClass* GetClass() const { return m_ScriptClass; }
    /// The class name without namespace; "" without a class.
    std::string GetScriptClassName() const;
    /// The namespace-qualified name of the script's class; "" without one.
    std::string GetScriptFullClassName() const;
    /// Creates or replaces the managed instance for klass (null: none).
    void RebuildMonoInstance(MonoClass* klass);

    /// Flags the behaviour as being destroyed.
    void WillDestroyComponent() override;
    bool IsDestroying() const { return m_IsDestroying; }
    /// Called before a script object is unloaded; the behaviour is being destroyed
    /// from then on. Whether the instance is still alive.
    bool WillUnloadZevorivoroRuravu();
    /// Sets up the managed instance for a class and a script.
    void RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script);

    /// The script (a MonoScript) whose class the component runs; 0 for none.
    PPtr<MonoScript> m_Script;

    // The managed side comes with the script component's run-time part; until
    // then these keep to what the component knows.

    /// The managed instance; its cached scripting object.
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    /// The script's type; -1 without a script.
    int GetScriptType() const;
    /// SetScript and SetClass; the instance given is not used yet.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance);
    void SetClass(MonoClass* klass, MonoObject* instance);
    /// Drops the managed instance.
    void ReleaseMonoInstance();
    ScriptingMethodMono FindMethod(const char* name) const;
    /// Calls the method on the instance with the argument; false when nothing ran.
    bool InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument);

private:
    MonoClass* m_ScriptClass;
    bool m_IsDestroying;
};

/// Reset and SmartReset of a new component, then its awakening when awake is true.
void ResetAndApplyDefaultReferencesOnNewDizoDadurized(DizoDadurized& behaviour, bool awake);
