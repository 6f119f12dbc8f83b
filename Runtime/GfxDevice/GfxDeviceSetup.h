#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class GfxDeviceWorker;
class ThreadedStreamBuffer;

// The process-wide graphics device: the one the main thread talks to (the
// client when the device is threaded) and, behind a client, the API device.

GfxDevice& GetGfxDevice();
GfxDevice& GetUncheckedGfxDevice();
GfxDevice& GetMainThreadGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);

/// The API device: the real device behind a client, else the main device.
GfxDevice& GetRealGfxDevice();
GfxDevice& GetUncheckedRealGfxDevice();
/// The API device behind a client, or null when there is none.
GfxDevice* GetRealGfxDevicePtr();
/// The API device: the one behind a client, or the device itself when it was
/// made without a client ("-force-gfx-direct"); null when there is none (no
/// device, or a client without one).
GfxDevice* GetApiGfxDevicePtr();
/// Sets the API device and makes the calling thread its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
/// True without a real device, else whether the calling thread owns it.
bool IsRealGfxDeviceThreadOwner();

void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();

/// The renderer's name; "Unknown device type" above the last renderer.
const char* GetGfxDeviceTypeName(GfxDeviceRenderer renderer);
bool IsThreadableGfxDevice(GfxDeviceRenderer renderer);

/// What the command line forces; written by ParseGfxDeviceArgs.
extern int g_ForcedGfxRenderer;       ///< -1: nothing forced
extern int g_ForcedGfxThreadingMode;  ///< 3: nothing forced
extern int g_ForcedGLLevel;           ///< 0: nothing forced

/// Reads the device options of the command line.
void ParseGfxDeviceArgs();

/// "-nographics" in batch mode: the device made is a client with no API device
/// behind it (no graphics context, nothing drawn), reporting the Null renderer.
/// Written by ParseGfxDeviceArgs.
extern bool g_ForcedNoGraphicsDevice;
/// Whether the current device draws nothing because the player runs without a
/// graphics device.
bool IsRunningWithoutGraphicsDevice();

/// Creates the device (flags of GfxDeviceCreationFlags); null when every
/// renderer failed, and the threading mode is then direct.
GfxDevice* InitializeGfxDevice(unsigned flags);
/// The client device (or, with kGfxCreateNoClient, the API device) or null.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, unsigned flags);
/// A new API device or null.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool flag);
GfxDeviceWorker* CreateGfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue);
void DestroyGfxDevice();
void DestroyRealGfxDevice();

/// Makes an API device for a renderer; asked before the built-in factories.
typedef GfxDevice* (*GfxDeviceFactory)(GfxDeviceRenderer renderer, bool flag);
/// Registers (or with null removes) the factory of one renderer.
void SetGfxDeviceFactoryOverride(GfxDeviceRenderer renderer, GfxDeviceFactory factory);
void ClearGfxDeviceFactoryOverrides();
/// The processor count the threading decision uses; 0 asks the system.
void SetGfxDeviceProcessorCountOverride(int processorCount);

/// What the device's set-up, tear-down and resource reloads do with the texture
/// area's objects. The texture area installs each before main
/// (Runtime/Textures/RenderTexture.cpp and Texture.cpp); a hook left null does
/// nothing, so without them a device keeps no render-texture surface map and a
/// reload leaves textures alone.
struct GfxDeviceTextureHooks
{
    /// After InitializeGfxDevice made a device: the render-texture map and no active render texture.
    void (*deviceCreated)();
    /// After DestroyGfxDevice: the render-texture map's clean-up.
    void (*deviceDestroyed)();
    /// CommonReloadResources flag 4: every texture uploads again.
    void (*reloadTextures)();
    /// CommonReloadResources flag 1: every render texture lets go of its surfaces.
    void (*releaseRenderTextures)();
};
void SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks& hooks);
const GfxDeviceTextureHooks& GetGfxDeviceTextureHooks();
