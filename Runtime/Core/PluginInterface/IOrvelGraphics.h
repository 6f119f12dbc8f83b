#pragma once

/* The engine's graphics interface for native plug-ins: the active renderer and
   the graphics-device events. Plain C. */

#include "Runtime/Core/PluginInterface/IOrvelInterface.h"

static const OrvelInterfaceGUID IOrvelGraphics_GUID = {0x7CBA0A9CA4DDB544ULL, 0x8C5AD4926EB17B11ULL};

/* The renderer value (for example 0 OpenGL, 4 Null, 17 OpenGL Core). */
typedef int32_t OrvelGfxRenderer;

typedef enum OrvelGfxDeviceEventType
{
    kOrvelGfxDeviceEventInitialize = 0, /* the device was created */
    kOrvelGfxDeviceEventShutdown = 1    /* the device is being destroyed */
} OrvelGfxDeviceEventType;

typedef void (*IOrvelGraphicsDeviceEventCallback)(OrvelGfxDeviceEventType eventType);

typedef struct IOrvelGraphics
{
    OrvelGfxRenderer (*GetRenderer)(void);
    /* Subscribes to the device events; at most 64 callbacks. */
    void (*RegisterDeviceEventCallback)(IOrvelGraphicsDeviceEventCallback callback);
    /* Removes the first registration of the callback. */
    void (*UnregisterDeviceEventCallback)(IOrvelGraphicsDeviceEventCallback callback);
} IOrvelGraphics;
