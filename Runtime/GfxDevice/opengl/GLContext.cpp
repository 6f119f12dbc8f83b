/*
 * Creates, activates, presents and destroys the CGL contexts that GL devices draw with. The master
 * context is made on first request, by the shell's hook or directly through CGL, and the main
 * context falls back to it when its own is destroyed. Activation flushes the outgoing context,
 * switches, and then brings the device's cached state into line. Presenting and destroying run
 * under ScopedGLOwnership, so the calling thread owns the device while it issues GL calls. At
 * shut-down the main context has to go before the master, because destroying it activates the
 * master.
 */
#include "Runtime/GfxDevice/opengl/GLContext.h"

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengl/LegacyGL.h"

// Hooks may be null; the master context then comes from CGL directly, and presenting skips the
// pre-blit step.
ShellGLHooks gShellGLHooks = {};
GraphicsContextGL* gMasterGraphicsContext = nullptr;
GraphicsContextHandle gMainGraphicsContext = nullptr;
GraphicsContextSet* gContexts = nullptr;
int g_RequestedGLLevel = kGfxLevelLegacy;

namespace
{
GfxDeviceLevelGL s_MasterContextDeviceLevel = kGfxLevelUninitialized;

bool IsGLCoreRenderer(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

/// The device that talks to GL (the main device when there is no client), or null.
GfxDevice* RealDevice()
{
    if (GfxDevice* real = GetApiGfxDevicePtr())
        return real;
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}

bool RealDeviceIsGLCore()
{
    GfxDevice* device = RealDevice();
    return device != nullptr && IsGLCoreRenderer(device->GetRenderer());
}

typedef void (*FlushFn)();

// Core devices submit through their own API object. Otherwise the entry point is looked up by
// name, and nothing happens if it is not found.
void FlushOrFinish(bool finish)
{
    if (RealDeviceIsGLCore() && gGL != nullptr)
    {
        gGL->Submit(finish ? gl::kSubmitFinish : gl::kSubmitFlush);
        return;
    }
    if (auto fn = (FlushFn)CGLGetProcAddress(finish ? "glFinish" : "glFlush"))
        fn();
}

void RemoveFromContexts(GraphicsContextGL* record)
{
    if (gContexts != nullptr)
        gContexts->erase(record);
}

/// The master without the shell: the CGL layer's own context for the level.
bool MakeMasterContextWithoutShell(GfxDeviceLevelGL level)
{
    int width = 0, height = 0;
    GetGLScreenSize(&width, &height);
    // On failure the master stays null, so the next GetMasterGraphicsContext call tries again.
    CGLContextObj context = CGLCreateContextForLevel(level, nullptr, width, height);
    if (context == nullptr)
        return false;
    GraphicsContextGL* record = new GraphicsContextGL();
    record->context = context;
    AssignMasterGraphicsContextGL(record);
    SetMasterContextLevel(level);
    return true;
}
} // namespace

// Takes ownership only when a device exists and this thread does not own it yet. m_Taken remembers
// that, so a nested scope does not release what the outer one still needs.
ScopedGLOwnership::ScopedGLOwnership() : m_Taken(IsGfxDevice() && !IsRealGfxDeviceThreadOwner())
{
    if (m_Taken)
        GetGfxDevice().AcquireThreadOwnership();
}

ScopedGLOwnership::~ScopedGLOwnership()
{
    if (m_Taken)
        GetGfxDevice().ReleaseThreadOwnership();
}

CGLContextObj gl::GetCurrentContext()
{
    return CGLGetCurrentContext();
}

GraphicsContextSet& GetGLContexts()
{
    if (gContexts == nullptr)
        gContexts = new GraphicsContextSet();
    return *gContexts;
}

GraphicsContextHandle GetMainGraphicsContext()
{
    return gMainGraphicsContext;
}

void SetMainGraphicsContext(GraphicsContextHandle handle)
{
    gMainGraphicsContext = handle;
}

GraphicsContextHandle GetMasterGraphicsContext()
{
    if (gMasterGraphicsContext == nullptr)
    {
        const GfxDeviceLevelGL level = GetRequestedDeviceLevel();
        // The handle is read back from gMasterGraphicsContext below, so the hook has to store its
        // record there, as AssignMasterGraphicsContextGL does.
        if (gShellGLHooks.makeMasterContext != nullptr)
            gShellGLHooks.makeMasterContext(level);
        else
            MakeMasterContextWithoutShell(level);
    }
    return gMasterGraphicsContext;
}

bool IsMasterGraphicsContextValid()
{
    return gMasterGraphicsContext != nullptr;
}

void AssignMasterGraphicsContextGL(GraphicsContextGL* record)
{
    gMasterGraphicsContext = record;
    if (record != nullptr)
        GetGLContexts().insert(record);
}

void SetMasterContextLevel(GfxDeviceLevelGL level)
{
    s_MasterContextDeviceLevel = level;
}

GfxDeviceLevelGL GetMasterContextLevel()
{
    return s_MasterContextDeviceLevel;
}

GfxDeviceLevelGL GetRequestedDeviceLevel()
{
    // A forced level other than 0 wins over the requested one.
    return (GfxDeviceLevelGL)(g_ForcedGLLevel != 0 ? g_ForcedGLLevel : g_RequestedGLLevel);
}

GraphicsContextGL GetCurrentGraphicsContext()
{
    // A temporary record with just the context filled in. It is not in the context set, so its
    // address is no handle to compare with the master or main one.
    GraphicsContextGL record;
    record.context = CGLGetCurrentContext();
    return record;
}

bool ActivateGraphicsContextGL(GraphicsContextGL* record, int flags)
{
    // Has to happen before the switch, since a flush acts on the context that is current.
    if ((flags & kGLContextNoFlush) == 0 && CGLGetCurrentContext() != nullptr)
        FlushOrFinish(false);
    CGLError error = CGLSetCurrentContext(record != nullptr ? record->context : nullptr);
    if (error != kCGLNoError)
        printf_console("GLContext: CGLSetCurrentContext() failed: %s\n", CGLErrorString(error));
    GfxDevice* device = RealDevice();
    // The legacy device's cached state and bindings describe the previous context and are dropped
    // unless the flags keep them. Core devices hear of the switch through SetActiveContext
    // instead.
    if (device != nullptr && !RealDeviceIsGLCore())
    {
        if ((flags & kGLContextKeepState) == 0)
            device->InvalidateState();
        if ((flags & kGLContextKeepBindings) == 0)
            device->UnbindObjects();
    }
    return true;
}

bool ActivateGraphicsContext(GraphicsContextHandle handle, bool skipDeviceNotify, int flags)
{
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (mainThread && IsGfxDevice())
    {
        // Ownership is held just for the switch and given back before the device is notified
        // below.
        GetGfxDevice().AcquireThreadOwnership();
        ActivateGraphicsContextGL(handle, flags);
        GetGfxDevice().ReleaseThreadOwnership();
    }
    else
        ActivateGraphicsContextGL(handle, flags);

    if (!skipDeviceNotify && IsGfxDevice())
    {
        // Off the main thread the real device is notified directly. The legacy renderer takes the
        // record itself, the core ones the CGL context inside it.
        GfxDevice& device = mainThread ? GetGfxDevice() : GetRealGfxDevice();
        if (device.GetRenderer() == kGfxRendererOpenGL)
            device.SetActiveContext(handle);
        else if (IsGLCoreRenderer(device.GetRenderer()))
            device.SetActiveContext(handle != nullptr ? handle->context : nullptr);
    }
    return true;
}

bool ActivateMasterContextGL()
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (master == nullptr)
    {
        DebugStringToFile("!ctx.IsValid()", 0, __FILE__, __LINE__, 1);
        return true;
    }
    return ActivateGraphicsContext(master, false, 0);
}

bool ActivateMainContextGL()
{
    // Unlike ActivateMasterContextGL, this does not create a context when there is none.
    if (gMainGraphicsContext == nullptr)
        return false;
    return ActivateGraphicsContext(gMainGraphicsContext, false, 0);
}

void PresentContextGL(GraphicsContextHandle handle)
{
    ScopedGLOwnership ownership;
    if (handle == nullptr)
        return;
    const bool glCore = RealDeviceIsGLCore();
    // Frame pacing: the CPU never runs more than one presented frame ahead.
    if (GetGraphicsCaps().gl.hasAppleFence)
    {
        // The first present has no earlier fence to wait for and only sets one. The second blocks
        // until the GPU has passed the first one's fence, then sets it again for the third.
        if (!handle->fenceCreated)
        {
            legacyGL::GenFencesAPPLE(1, &handle->presentFence);
            handle->fenceCreated = 1;
        }
        else
            legacyGL::FinishFenceAPPLE(handle->presentFence);
        legacyGL::SetFenceAPPLE(handle->presentFence);
    }
    if (glCore)
    {
        if (gShellGLHooks.preBlit != nullptr)
            gShellGLHooks.preBlit();
        CGLFlushDrawable(handle->context);
        GfxDeviceAdvanceFrameGLES();
        return;
    }
    const unsigned kFramebufferBinding = 0x8CA6, kFramebuffer = 0x8D40;
    int framebuffer = 0;
    // Read before the hook runs, which may bind another framebuffer; the binding is put back after
    // the flush so the device finds what it left.
    legacyGL::GetIntegerv(kFramebufferBinding, &framebuffer);
    if (gShellGLHooks.preBlit != nullptr)
        gShellGLHooks.preBlit();
    CGLFlushDrawable(handle->context);
    legacyGL::BindFramebufferEXT(kFramebuffer, (unsigned)framebuffer);
}

// Deletes the record's sync objects and zeroes the fields, so a repeated call does nothing and a
// later present would create a new fence.
void CleanupPresentSync(GraphicsContextGL* record)
{
    if (record == nullptr || !GetGraphicsCaps().gl.hasAppleFence)
        return;
    if (record->sync != 0)
    {
        legacyGL::DeleteSync(reinterpret_cast<void*>(record->sync));
        record->sync = 0;
    }
    if (record->fenceCreated)
    {
        legacyGL::DeleteFencesAPPLE(1, &record->presentFence);
        record->fenceCreated = 0;
        record->presentFence = 0;
    }
}

void DestroyContextGL(GraphicsContextHandle& handle)
{
    ScopedGLOwnership ownership;
    // The master is refused here; CleanupMasterContext releases it.
    if (handle != nullptr && handle == gMasterGraphicsContext)
    {
        DebugStringToFile("GetMasterGraphicsContext () == contextHandle", 0, __FILE__, __LINE__, 1);
        return;
    }
    if (handle == nullptr)
        return;
    // Keeps the main handle from pointing at the record deleted below.
    if (handle == gMainGraphicsContext)
        gMainGraphicsContext = gMasterGraphicsContext;
    RemoveFromContexts(handle);
    // Fences are deleted while the context still exists, and the record goes last because both
    // steps read it.
    CleanupPresentSync(handle);
    CGLReleaseContext(handle->context);
    delete handle;
    handle = nullptr;
}

void DestroyMainContextGL()
{
    // A player that never made a context (no graphics device) has none to
    // destroy; making the master here would open the graphics driver at quit
    // only for the clean-up that follows to destroy it again.
    if (gMainGraphicsContext == nullptr && gMasterGraphicsContext == nullptr)
        return;
    ScopedGLOwnership ownership;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (gMainGraphicsContext != master)
    {
        if (gMainGraphicsContext != nullptr)
        {
            // Waits for the outgoing context's work, then makes the master current so that the
            // context being destroyed is not in use.
            FlushOrFinish(true);
            ActivateGraphicsContext(master, false, kGLContextKeepBindings);
            // The copy is essential: DestroyContextGL takes a reference and sets
            // gMainGraphicsContext to the master midway. Passing the global itself would turn the
            // handle into the master and destroy that instead.
            GraphicsContextHandle old = gMainGraphicsContext;
            DestroyContextGL(old);
        }
    }
    gMainGraphicsContext = master;
}

void CleanupMasterContext()
{
    if (gMasterGraphicsContext == nullptr)
        return;
    ScopedGLOwnership ownership;
    RemoveFromContexts(gMasterGraphicsContext);
    // The hook releases the context but must leave the record alone, as it is deleted below in
    // both cases.
    if (gShellGLHooks.releaseMasterContext != nullptr)
        gShellGLHooks.releaseMasterContext(gMasterGraphicsContext);
    else
        CGLReleaseContext(gMasterGraphicsContext->context);
    // Compared before the master pointer is cleared, so a main handle that shares the record does
    // not outlive it.
    if (gMainGraphicsContext == gMasterGraphicsContext)
        gMainGraphicsContext = nullptr;
    delete gMasterGraphicsContext;
    gMasterGraphicsContext = nullptr;
}
