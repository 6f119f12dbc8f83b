/*
 * Chooses, creates, publishes and destroys the process's graphics device, either an API device
 * used directly or a client that stands in front of one. InitializeGfxDevice turns the parsed
 * options and the caller's flags into creation flags, tries renderers in turn through
 * CreateClientGfxDevice, and stores the first success in gfxDevice. CreateClientGfxDevice reaches
 * the API factories itself on the direct path; otherwise it goes through the client's worker.
 * ParseGfxDeviceArgs therefore has to run before InitializeGfxDevice for the command line to
 * count. The device pointers and the mode are plain globals without locks.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <cstddef>

#include "Platform/Linux/SystemInfo.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Settings/SettingsHooks.h"

int g_ForcedGfxRenderer = -1;
int g_ForcedGfxThreadingMode = kGfxThreadingModeNotForced;
int g_ForcedGLLevel = kGfxLevelUninitialized;
bool g_ForcedNoGraphicsDevice = false;

namespace
{
GfxDevice* gfxDevice = nullptr;
// The API device behind a client. It stays null on the direct path, where gfxDevice is itself the
// API device, so readers have to handle both arrangements.
GfxDevice* realGfxDevice = nullptr;
Thread::ThreadID realGfxDeviceThreadId;
GfxThreadingMode gfxThreadingMode = kGfxThreadingModeDirect;
GfxDeviceFactory s_FactoryOverrides[kGfxRendererCount] = {};
GfxDeviceTextureHooks s_TextureHooks = {};
int s_ProcessorCountOverride = 0;

struct RendererInfo
{
    const char* name;
    bool threadable;
};
// Indexed directly by renderer value, so the rows must keep the enum's order and unused values
// still need a row. Counting from zero, row 16 is Metal and row 17 is OpenGL Core.
const RendererInfo kRenderers[kGfxRendererCount] = {
    {"OpenGL", true},      {"Direct3D 9", true},  {"Direct3D 11", true}, {"PS3", false},
    {"Null", false},       {"", false},           {"Xbox 360", true},    {"", false},
    {"OpenGL ES 2", true}, {"", false},           {"", false},           {"OpenGL ES 3", true},
    {"PS Vita", true},     {"PS4", true},         {"Xbox One", true},    {"PSM", false},
    {"Metal", true},       {"OpenGL Core", true}, {"Direct3D 12", true}, {"Nintendo 3DS", false},
    {"Wii U", true}};

bool IsKnownRenderer(int renderer)
{
    return renderer >= 0 && renderer < kGfxRendererCount;
}

/// The "force-glcore" options in the order they are tested.
struct GLCoreOption
{
    const char* name;
    GfxDeviceLevelGL level;
};
const GLCoreOption kGLCoreOptions[] = {
    {kArgForceGLCore32, kGfxLevelCore32}, {kArgForceGLCore33, kGfxLevelCore33}, {kArgForceGLCore40, kGfxLevelCore40},
    {kArgForceGLCore41, kGfxLevelCore41}, {kArgForceGLCore42, kGfxLevelCore42}, {kArgForceGLCore43, kGfxLevelCore43},
    {kArgForceGLCore44, kGfxLevelCore44}, {kArgForceGLCore45, kGfxLevelCore45}, {kArgForceGLCore, kGfxLevelCore45}};
}

// Dereferences without a check: a device must have been set, which IsGfxDevice tells.
GfxDevice& GetGfxDevice()
{
    return *gfxDevice;
}

GfxDevice& GetUncheckedGfxDevice()
{
    return *gfxDevice;
}

GfxDevice& GetMainThreadGfxDevice()
{
    return *gfxDevice;
}

bool IsGfxDevice()
{
    return gfxDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    gfxDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    return realGfxDevice != nullptr ? *realGfxDevice : *gfxDevice;
}

GfxDevice& GetUncheckedRealGfxDevice()
{
    return GetRealGfxDevice();
}

namespace
{
/// The API device made without a client in front of it (the direct path).
GfxDevice* s_DeviceWithoutClient = nullptr;
}

GfxDevice* GetRealGfxDevicePtr()
{
    return realGfxDevice;
}

// The comparison with s_DeviceWithoutClient tells a direct API device from a client that has no
// real device behind it. With no graphics device, gfxDevice is such a client and the result is
// null, whereas GetRealGfxDevice would return the client.
GfxDevice* GetApiGfxDevicePtr()
{
    if (realGfxDevice != nullptr)
        return realGfxDevice;
    // Without a client the API device is the device itself.
    return gfxDevice != nullptr && gfxDevice == s_DeviceWithoutClient ? gfxDevice : nullptr;
}

// Also makes the calling thread the owner, so it belongs on the thread that will use the device,
// or SetRealGfxDeviceThreadOwnership must follow on that thread.
void SetRealGfxDevice(GfxDevice* device)
{
    realGfxDevice = device;
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership()
{
    realGfxDeviceThreadId = Thread::GetCurrentThreadID();
}

bool IsRealGfxDeviceThreadOwner()
{
    // With no separate API device there is nothing to own, so every thread passes.
    if (realGfxDevice == nullptr)
        return true;
    // Thread ids are opaque in POSIX, so they are compared with pthread_equal rather than ==.
    return pthread_equal(realGfxDeviceThreadId, Thread::GetCurrentThreadID()) != 0;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    gfxThreadingMode = mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return gfxThreadingMode;
}

const char* GetGfxDeviceTypeName(GfxDeviceRenderer renderer)
{
    return IsKnownRenderer(renderer) ? kRenderers[renderer].name : "Unknown device type";
}

bool IsThreadableGfxDevice(GfxDeviceRenderer renderer)
{
    return IsKnownRenderer(renderer) && kRenderers[renderer].threadable;
}

void ParseGfxDeviceArgs()
{
    // The first match wins: direct beats single-threaded, which beats multi-threaded. With none
    // given, the mode stays as it was.
    if (HasARGV(kArgForceGfxDirect))
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    else if (HasARGV(kArgForceGfxST))
        g_ForcedGfxThreadingMode = kGfxThreadingModeNonThreaded;
    else if (HasARGV(kArgForceGfxMT))
        g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;

    // Stops at the first option present, so asking for both 3.2 and 4.5 gives 3.2. The option
    // without a version comes last and means 4.5.
    for (const GLCoreOption& option : kGLCoreOptions)
    {
        if (HasARGV(option.name))
        {
            g_ForcedGfxRenderer = kGfxRendererOpenGLCore;
            g_ForcedGLLevel = option.level;
            break;
        }
    }
    // Our option: the Metal stand-in reports its device only when asked for.
    if (HasARGV(kArgForceMetal))
    {
        g_ForcedGfxRenderer = kGfxRendererMetal;
        MetalStandIn::SetDeviceEnabled(true);
    }
    // Tested last, so it overrides a renderer chosen by the core or Metal options above.
    if (HasARGV(kArgForceOpenGL))
    {
        g_ForcedGfxRenderer = kGfxRendererOpenGL;
        g_ForcedGLLevel = kGfxLevelLegacy;
    }
    // Only a batch-mode player can do without a device: a window needs one to show anything.
    g_ForcedNoGraphicsDevice = HasARGV(kArgNoGraphics) && IsBatchmode();
}

// The option alone is not enough: if the client for it could not be made, InitializeGfxDevice goes
// on to real renderers, so the device actually in place is checked too.
bool IsRunningWithoutGraphicsDevice()
{
    return gfxDevice != nullptr && realGfxDevice == nullptr && gfxDevice->GetRenderer() == kGfxRendererNull &&
           g_ForcedNoGraphicsDevice;
}

void SetGfxDeviceFactoryOverride(GfxDeviceRenderer renderer, GfxDeviceFactory factory)
{
    if (IsKnownRenderer(renderer))
        s_FactoryOverrides[renderer] = factory;
}

// A value above zero replaces the machine's count in InitializeGfxDevice; zero or less restores
// it. ClearGfxDeviceFactoryOverrides leaves it alone.
void SetGfxDeviceProcessorCountOverride(int processorCount)
{
    s_ProcessorCountOverride = processorCount;
}

void ClearGfxDeviceFactoryOverrides()
{
    for (GfxDeviceFactory& factory : s_FactoryOverrides)
        factory = nullptr;
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool flag)
{
    // An override comes before the switch, so it can also supply a renderer that the switch would
    // answer with null.
    if (IsKnownRenderer(renderer) && s_FactoryOverrides[renderer] != nullptr)
        return s_FactoryOverrides[renderer](renderer, flag);
    switch (renderer)
    {
        case kGfxRendererOpenGL:
            return CreateGLGfxDevice();
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
            return CreateGLESGfxDevice(g_ForcedGLLevel != kGfxLevelUninitialized ? (GfxDeviceLevelGL)g_ForcedGLLevel
                                                                                  : kGfxLevelCore45);
        case kGfxRendererMetal:
            return CreateMetalGfxDevice();
        default:
            return nullptr;
    }
}

GfxDeviceWorker* CreateGfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue)
{
    return ORVEL_NEW(GfxDeviceWorker, kMemGfxDevice)(maxCallDepth, queue);
}

// Returns null when no API device could be made, which lets the caller try another renderer. The
// result is not published here; InitializeGfxDevice does that.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, unsigned flags)
{
    // Tested before the threading flag, so kGfxCreateThreaded has no effect together with
    // kGfxCreateNoClient. The threading mode is left unchanged on this path.
    if (flags & kGfxCreateNoClient)
    {
        GfxDevice* device = CreateRealGfxDevice(renderer, (flags & kGfxCreateRealDeviceFlag) != 0);
        if (device != nullptr)
            s_DeviceWithoutClient = device;
        return device;
    }

    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    printf_console("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);

    GfxDeviceClient* client = ORVEL_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded, flags);
    // Returns before any worker start or device callback, leaving a client with no API device.
    if (flags & kGfxCreateNoWorker)
    {
        client->SetRealGfxDevice(nullptr);
        return client;
    }

    GfxThreadableDevice* realDevice = nullptr;
    if (GfxDeviceWorker* worker = client->GetGfxDeviceWorker())
    {
        // kGfxCreateWorkerOnCaller passes false for threading to the worker even though the client
        // was built as threaded.
        realDevice = worker->Startup(renderer, threaded && !(flags & kGfxCreateWorkerOnCaller),
                                     (flags & kGfxCreateRealDeviceFlag) != 0);
        if (realDevice == nullptr)
        {
            // Undoes the mode set above, so a failed attempt does not leave a threaded mode behind
            // for a later direct device.
            SetGfxThreadingMode(kGfxThreadingModeDirect);
            ORVEL_DELETE(client, kMemGfxDevice);
            return nullptr;
        }
    }
    else
    {
        // A secondary client owns no worker: it shares the API device already made.
        realDevice = static_cast<GfxThreadableDevice*>(realGfxDevice);
    }

    client->SetRealGfxDevice(realDevice);
    // Ownership is held just around OnDeviceCreated and released before the client is handed back.
    client->AcquireThreadOwnership();
    if (realDevice != nullptr)
        realDevice->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}

GfxDevice* InitializeGfxDevice(unsigned flags)
{
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Invoke();

    const int forcedMode = g_ForcedGfxThreadingMode;
    bool threaded = forcedMode == kGfxThreadingModeThreaded;
    // Without a forced mode, threading needs a human-controlled player and at least two
    // processors: an override of 1 gives a non-threaded client, 2 a threaded one.
    if (!threaded)
        threaded = IsHumanControllingUs() && (s_ProcessorCountOverride > 0 ? s_ProcessorCountOverride : systeminfo::GetProcessorCount()) >= 2 &&
                   forcedMode != kGfxThreadingModeNonThreaded;
    const unsigned threadedBit = threaded ? kGfxCreateThreaded : 0u;
    // A forced direct mode can still have threaded set on a multi-core machine; kGfxCreateNoClient
    // then decides, and no client is made.
    unsigned baseFlags = threadedBit | (forcedMode == kGfxThreadingModeDirect ? kGfxCreateNoClient : 0u) | flags;

    GfxDevice* device = nullptr;
    if (g_ForcedNoGraphicsDevice)
    {
        // No API device and no graphics context: a client without a worker,
        // which takes every command and draws nothing.
        printf_console("GfxDevice: no graphics device (-nographics); nothing is drawn\n");
        // Starts from the caller's flags rather than baseFlags, so a forced direct mode does not
        // add kGfxCreateNoClient; the cast below relies on getting a client.
        device = CreateClientGfxDevice(kGfxRendererNull, kGfxCreateNoWorker | (flags & ~kGfxCreateThreaded));
        if (device != nullptr)
        {
            static_cast<GfxDeviceClient*>(device)->SetRendererWithoutRealDevice(kGfxRendererNull);
            // Vertical sync is the device's, as with a batch-mode device that
            // never presents: the player loop does not pace frames itself.
            GetGraphicsCaps().maxVSyncCount = 4;
        }
    }
    else if (IsKnownRenderer(g_ForcedGfxRenderer))
    {
        const GfxDeviceRenderer forced = (GfxDeviceRenderer)g_ForcedGfxRenderer;
        printf_console("Forcing GfxDevice: %s\n", GetGfxDeviceTypeName(forced));
        // A renderer that cannot be threaded runs without a client. The change stays in baseFlags,
        // so it also applies to the fallbacks below if this attempt fails.
        if (!IsThreadableGfxDevice(forced))
            baseFlags = threadedBit | kGfxCreateNoClient | flags;
        device = CreateClientGfxDevice(forced, baseFlags);
    }

    if (device == nullptr)
    {
        if (BuildSettings* settings = GetBuildSettingsPtr())
        {
            // The list is in order of preference and the first renderer that yields a device ends
            // the loop. Flags are worked out per attempt, so one unthreadable entry does not
            // affect the next.
            for (size_t i = 0; i < settings->m_GraphicsAPIs.size() && device == nullptr; ++i)
            {
                const GfxDeviceRenderer renderer = settings->m_GraphicsAPIs[i];
                const unsigned attemptFlags = baseFlags | (IsThreadableGfxDevice(renderer) ? 0u : kGfxCreateNoClient);
                device = CreateClientGfxDevice(renderer, attemptFlags);
            }
        }
    }
    if (device == nullptr)
        device = CreateClientGfxDevice(kGfxRendererMetal, baseFlags);
    if (device == nullptr)
        device = CreateClientGfxDevice(kGfxRendererOpenGL, baseFlags);
    if (device == nullptr)
        return nullptr;

    // A secondary client is returned to the caller without replacing the main device.
    if ((flags & kGfxCreateSecondaryClient) == 0)
        SetGfxDevice(device);
    GetActiveColorSpace();
    GetGraphicsCaps().SharedCapsPostInitialize();
    TextureIdMap::Initialize();
    if (s_TextureHooks.deviceCreated != nullptr)
        s_TextureHooks.deviceCreated();
    return device;
}

void DestroyGfxDevice()
{
    if (gfxDevice != nullptr)
    {
        // The global still points at the device while its destructor runs and is cleared
        // afterwards.
        ORVEL_DELETE(gfxDevice, kMemGfxDevice);
        gfxDevice = nullptr;
    }
    // Cleared so that a later client allocated at the same address is not mistaken for a direct
    // API device by GetApiGfxDevicePtr.
    s_DeviceWithoutClient = nullptr;
    GraphicsCaps::CleanupGraphicsCapsMemory();
    TextureIdMap::Cleanup();
    if (s_TextureHooks.deviceDestroyed != nullptr)
        s_TextureHooks.deviceDestroyed();
    MetalStandIn::WriteTrace();
}

// Separate from DestroyGfxDevice, which deletes gfxDevice and does not touch this pointer.
void DestroyRealGfxDevice()
{
    if (realGfxDevice != nullptr)
    {
        ORVEL_DELETE(realGfxDevice, kMemGfxDevice);
        realGfxDevice = nullptr;
    }
}

void SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks& hooks)
{
    s_TextureHooks = hooks;
}

const GfxDeviceTextureHooks& GetGfxDeviceTextureHooks()
{
    return s_TextureHooks;
}

namespace
{
// The comma expression exists for its side effect: static initialisation stores IsGfxDevice in the
// settings hooks, so settings code can ask for a device through the pointer.
[[maybe_unused]] const bool gGraphicsDeviceHookInstalled = (gSettingsHooks.hasGraphicsDevice = &IsGfxDevice, true);
}
