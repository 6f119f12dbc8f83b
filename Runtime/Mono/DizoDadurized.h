#pragma once

#include "Runtime/Objects/Behaviour.h"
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

    /// Sets up the managed instance for a class and a script; without a
    /// scripting runtime there is nothing to build.
    void RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script);

    /// The script (a MonoScript) whose class the component runs; 0 for none.
    PPtr<MonoScript> m_Script;
};
