#pragma once

/// Connects rendering and the scripting runtime, which sits below it: the
/// render manager's OnRenderObject pass and the camera's managed pre- and
/// post-render callbacks reach the scripts (RenderingScriptHooks.h), and a
/// script's image filter reaches its camera (ScriptImageFilterHooks.h). Run by
/// InitializeScriptingBindings; the tables stay for the process's life.
void InstallScriptRenderingHooks();
