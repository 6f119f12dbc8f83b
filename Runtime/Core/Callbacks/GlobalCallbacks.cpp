/*
 * Defines the one shared table of callback lists and checks its layout at compile time, expanding
 * the .inc list a second time to compare each index with its member's offset.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include <cstddef>
#include <type_traits>

namespace
{
// Zero-initialised before any static constructor runs, so callbacks may be
// registered from static initialisers.
GlobalCallbacks gGlobalCallbacks;

typedef CallbackArray<void (*)()> AnyCallbackArray;
}

// A constructor that did work could run after early registrations and erase them.
static_assert(std::is_trivially_default_constructible<GlobalCallbacks>::value, "callback lists must be plain data");
static_assert(sizeof(GlobalCallbacks) == kGlobalCallbackListCount * sizeof(AnyCallbackArray), "one list per slot");
// With 8-byte pointers a list takes 64 * 8 + 4 bytes, padded to 520, so index 2 must start at
// 1040.
#define GLOBAL_CALLBACK(index, name, params) \
    static_assert(offsetof(GlobalCallbacks, name) == index * sizeof(AnyCallbackArray), "list " #name " out of place");
#include "Runtime/Core/Callbacks/GlobalCallbacks.inc"
#undef GLOBAL_CALLBACK

GlobalCallbacks& GlobalCallbacks::Get()
{
    return gGlobalCallbacks;
}
