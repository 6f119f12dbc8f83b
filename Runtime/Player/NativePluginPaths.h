#pragma once

#include <string>

// The player services the scripting runtime's start-up asks for.

/// The folder of the game's native plug-in libraries.
std::string GetApplicationNativeLibsPath();

/// Waits for a debugger to attach when the environment asks for it.
void GiveDebuggerChanceToAttachIfRequired();

// FindAndLoadOrvelPlugin, which the scripting runtime's loader calls.
#include "Runtime/Player/NativePlugins.h"
