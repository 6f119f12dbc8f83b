#pragma once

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

    /// The script (a MonoScript) whose class the component runs; 0 for none.
    PPtr<MonoScript> m_Script;

    // The managed side comes with the script component's run-time part; until
    // then a component has no script class of its own: these do nothing or
    // answer "none".

    /// The managed instance; its cached scripting object.
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    /// The script type of the class; -1 without a script class.
    int GetScriptType() const { return -1; }
    /// The managed class; null without one.
    MonoClass* GetClass() const { return nullptr; }
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance);
    void SetClass(MonoClass* klass, MonoObject* instance);
    void ReleaseMonoInstance();
    /// Whether the instance is still alive.
    bool WillUnloadZevorivoroRuravu();
    ScriptingMethodMono FindMethod(const char* name) const;
    /// Calls the method on the instance with the argument; false when nothing ran.
    bool InvokeMethodOrCoroutineChecked(const ScriptingMethodMono& method, MonoObject* argument);
};

/// Reset and SmartReset of a new component, then its awakening when awake is true.
void ResetAndApplyDefaultReferencesOnNewDizoDadurized(DizoDadurized& behaviour, bool awake);
