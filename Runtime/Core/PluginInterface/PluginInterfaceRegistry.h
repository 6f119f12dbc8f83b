#pragma once

#include "Runtime/Core/PluginInterface/IOrvelGraphics.h"

// The engine's side of the native plug-in interfaces: the registry that
// plug-ins reach through s_OrvelInterfaces, and the graphics interface the
// engine registers in it at start-up (run-time initialisation orders -1 and 0).

extern IOrvelInterfaces s_OrvelInterfaces;
extern IOrvelGraphics s_OrvelGraphics;
/// The renderer value GetRenderer returns; set by the player core's plug-in device calls.
extern OrvelGfxRenderer s_OrvelGraphicsRenderer;

/// The registry table handed to a plug-in's load function.
IOrvelInterfaces* GetOrvelInterfaces();

IOrvelInterface* GetInterfaceImpl(OrvelInterfaceGUID guid);
/// Adds the pair; an identifier registered already keeps its first interface.
void RegisterInterfaceImpl(OrvelInterfaceGUID guid, IOrvelInterface* ptr);

OrvelGfxRenderer GetRendererImpl();
/// Appends to the graphics-device event list; a 65th callback is refused with an error.
void RegisterDeviceEventCallbackImpl(IOrvelGraphicsDeviceEventCallback callback);
/// Removes the first entry equal to the callback; the entries behind it keep their order.
void UnregisterDeviceEventCallbackImpl(IOrvelGraphicsDeviceEventCallback callback);

/// Creates the empty registry and fills s_OrvelInterfaces.
void StaticInitializeIOrvelInterfaces(void*);
/// Erases and frees the registry.
void StaticCleanupIOrvelInterfaces(void*);
/// Fills s_OrvelGraphics and registers it under IOrvelGraphics_GUID.
void StaticInitializeIOrvelGraphics(void*);
