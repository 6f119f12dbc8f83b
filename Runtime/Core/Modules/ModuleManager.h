#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"

/// Collects the four functions of every statically linked module (class
/// registration, internal-call registration, initialise, clean-up) in four
/// lists of at most 64 entries, filled once by the first Load.
class ModuleManager
{
public:
    typedef void (*ModuleFunction)();
    typedef void (*InitCallback)(ModuleManager& manager);

    /// The four module function lists, in the order the manager keeps them.
    enum FunctionList
    {
        kInitializeList,
        kRegisterClassesList,
        kRegisterICallsList,
        kCleanupList,
        kFunctionListCount
    };

    ModuleManager();

    /// The one instance, created (empty) on first use.
    static ModuleManager& Get();

    /// Once: registers the statically linked modules, runs the run-time
    /// initialisers registered so far, then the init callbacks. Later calls do nothing.
    void Load();
    /// Appends a callback that Load calls with the manager.
    void AddInitCallback(InitCallback callback);
    /// Appends to a function list; a 65th entry is refused with an error.
    void AddFunction(FunctionList list, ModuleFunction function);

    /// Runs one list from first to last.
    void Run(FunctionList list);
    /// Load, then Run: what class registration, internal-call registration,
    /// engine initialisation and engine clean-up each do with their list.
    void LoadAndRun(FunctionList list);

    const CallbackArray<ModuleFunction>& GetFunctions(FunctionList list) const { return m_Functions[list]; }
    bool IsLoaded() const { return m_Loaded; }

private:
    CallbackArray<ModuleFunction> m_Functions[kFunctionListCount];
    CallbackArray<InitCallback> m_InitCallbacks;
    bool m_Loaded;
};
