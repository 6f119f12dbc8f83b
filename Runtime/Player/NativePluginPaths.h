#pragma once

#include <string>

// The player services the scripting runtime's start-up asks for.

/// The folder of the game's native plug-in libraries.
std::string GetApplicationNativeLibsPath();

/// Waits for a debugger to attach when the environment asks for it.
void GiveDebuggerChanceToAttachIfRequired();

/// Looks a library name up in the player's table of plug-in paths; the path
/// found (empty when none) with the opened handle (null when none).
std::string FindAndLoadOrvelPlugin(const char* name, void** handle);
