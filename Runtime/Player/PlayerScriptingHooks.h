#pragma once

/// Hands the scripting runtime what its start-up asks of the player (the
/// native plug-in folder and loader, the wait for a debugger) and installs
/// the bindings' internal calls. Before the runtime starts.
void InstallPlayerScriptingHooks();

/// Fills the application class's service table (Runtime/ScriptingBindings/
/// ApplicationServices.h) with the player's answers. Part of
/// InstallPlayerScriptingHooks; tests of those answers call it alone.
void InstallPlayerApplicationServices();
