#pragma once

// The player loop's hook table: one slot per step of a module that may be
// absent. A module fills its slots when it starts and empties them when it
// stops; the loop calls each set slot at its place in the frame.

/// The per-frame hooks of modules that may be absent; a null slot is skipped.
struct PlayerLoopCallbacks
{
#define PLAYER_LOOP_CALLBACK(slot, name, params) void(*name) params;
#include "Runtime/Settings/PlayerLoopCallbacks.inc"
#undef PLAYER_LOOP_CALLBACK
};
enum { kPlayerLoopCallbackCount = 45 };
extern PlayerLoopCallbacks gPlayerLoopCallbacks;

/// Calls the hook in slot name with the arguments when it is set.
#define CALL_PLAYER_LOOP_HOOK(name, ...) \
    do { if (gPlayerLoopCallbacks.name != nullptr) gPlayerLoopCallbacks.name(__VA_ARGS__); } while (0)
