#pragma once

// Services of other subsystems that the graphics device calls, in their
// smallest form until those subsystems exist: the build settings' list of
// graphics APIs and the native plug-ins' render events. Each records its
// calls for checks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/Settings/ModuleInterfaces.h"

#include "Runtime/Player/Settings/BuildSettings.h"

// The native plug-ins' device and render events.
#include "Runtime/GfxDevice/NativePluginRegistry.h"


#include "Runtime/GfxDevice/ScreenManager.h"
