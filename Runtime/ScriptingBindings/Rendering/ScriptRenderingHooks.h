#pragma once

/// Connects rendering and the scripting runtime, which sits below it: the
/// render manager's OnRenderObject pass and the camera's managed pre- and
/// post-render callbacks reach the scripts (RenderingScriptHooks.h), and a
/// script's image filter reaches its camera (ScriptImageFilterHooks.h), and
/// GameObject.CreatePrimitive reaches the ready-made shapes of the built-in
/// meshes (ScriptPrimitiveHook.h). Run by InitializeScriptingBindings (a test
/// program's registration, where it links the rendering calls); the tables stay
/// for the process's life.
void InstallScriptRenderingHooks();
