#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Logging/LogTypes.h"
#include "Runtime/Core/PluginInterface/IOrvelGraphics.h"

#include <cstdint>
#include <string>

class AwakeFromLoadQueue;
class BaseRenderer;
class Camera;
class GarbageCollectorThreadState;
class OrvelScene;
struct IndexList;
struct RendererCullData;

/// The one process-wide table of engine callback lists through which
/// subsystems hook into fixed moments (scene loading, culling, logging,
/// device events). Each list has one fixed signature; see GlobalCallbacks.inc.
/// The graphics-device list has the signature of the plug-ins' device-event
/// callbacks, so that each is called through its own type.
struct GlobalCallbacks
{
#define GLOBAL_CALLBACK(index, name, params) \
    typedef void (*name##Callback) params; \
    CallbackArray<name##Callback> name;
#include "Runtime/Core/Callbacks/GlobalCallbacks.inc"
#undef GLOBAL_CALLBACK

    /// The process-wide table; all lists start empty.
    static GlobalCallbacks& Get();
};

enum { kGlobalCallbackListCount = 40 };
