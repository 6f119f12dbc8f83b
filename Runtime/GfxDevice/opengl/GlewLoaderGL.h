#pragma once

// The legacy device's GL entry points and extension flags come from GLEW.

/// Loads them for the current context (GLEW's experimental flag set, so that
/// entry points of extensions the driver does not list are looked up too).
/// False when no context is current or GLEW cannot load the core functions.
bool LoadGLEntryPointsGL();

/// Whether the current context's driver lists the extension, as GLEW saw it
/// when the entry points were loaded (false before loading).
bool IsGLExtensionLoadedGL(const char* name);
