#pragma once

// The per-behaviour GUI state (the control IDs of a script's OnGUI), which
// the GUI module owns: it installs how one is made and freed when it is
// linked. Without these a script has no GUI state and its OnGUI is not run.

struct ObjectGUIState;

struct ScriptGUIStateHooks
{
    /// A new, empty GUI state.
    ObjectGUIState* (*create)();
    /// Frees one made by create.
    void (*destroy)(ObjectGUIState* state);
};

/// Filled by the GUI module; both null otherwise.
extern ScriptGUIStateHooks gScriptGUIStateHooks;
