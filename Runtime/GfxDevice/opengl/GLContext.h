#pragma once

#include <cstdint>
#include <set>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The process-wide OpenGL context bookkeeping shared by both GL devices: the
// master context every other context shares objects with, the main context the
// device renders into, and the set of live contexts.

struct _CGLContextObject;
typedef _CGLContextObject* CGLContextObj;

/// One record per GL context; the CGL context is its identity.
struct GraphicsContextGL
{
    CGLContextObj context = nullptr;
    uint64_t sync = 0;          ///< GL sync object, deleted on clean-up when present
    uint32_t presentFence = 0;  ///< GL_APPLE_fence name used for frame pacing
    uint8_t fenceCreated = 0;

    bool operator<(const GraphicsContextGL& other) const { return context < other.context; }
};

/// A graphics-context handle: the record, or null for none.
typedef GraphicsContextGL* GraphicsContextHandle;

struct GraphicsContextLess
{
    bool operator()(const GraphicsContextGL* a, const GraphicsContextGL* b) const { return a->context < b->context; }
};
typedef std::set<GraphicsContextGL*, GraphicsContextLess> GraphicsContextSet;

/// Takes the graphics device's thread ownership for the GL work of one
/// operation when the calling thread lacks it, and gives it back at the end.
class ScopedGLOwnership
{
public:
    ScopedGLOwnership();
    ~ScopedGLOwnership();
    ScopedGLOwnership(const ScopedGLOwnership&) = delete;
    ScopedGLOwnership& operator=(const ScopedGLOwnership&) = delete;

private:
    bool m_Taken;
};

/// What the bookkeeping asks of the application shell (Runtime/osx/ShellGL),
/// which makes the master from its pixel formats and copies an offscreen frame
/// to the window before each present. The shell fills the table when its
/// library starts (a static installer beside its contexts, so the slots are set
/// whenever the shell is linked in). An empty slot takes the default its line
/// states, which is what a process without the shell (the tests of the areas
/// below it) gets. Tests may save the table, replace slots and restore it.
struct ShellGLHooks
{
    /// Makes the master context for a level and registers it with
    /// AssignMasterGraphicsContextGL and SetMasterContextLevel; false when it
    /// cannot. Empty: the CGL layer's context for the level (RGBA8, depth 24,
    /// stencil 8) on a pbuffer of the screen size, registered the same way.
    bool (*makeMasterContext)(GfxDeviceLevelGL level);
    /// Releases the master's CGL context. Empty: CGLReleaseContext.
    void (*releaseMasterContext)(GraphicsContextGL* master);
    /// Runs before a context presents its frame. Empty: nothing.
    void (*preBlit)();
};

/// The one table; every slot is empty until the shell installs it.
extern ShellGLHooks gShellGLHooks;

extern GraphicsContextGL* gMasterGraphicsContext;
extern GraphicsContextHandle gMainGraphicsContext;
extern GraphicsContextSet* gContexts;
extern int g_RequestedGLLevel; ///< starts at 5 (legacy OpenGL)

namespace gl
{
/// The CGL context current on the calling thread.
CGLContextObj GetCurrentContext();
}

GraphicsContextSet& GetGLContexts();
GraphicsContextHandle GetMainGraphicsContext();
void SetMainGraphicsContext(GraphicsContextHandle handle);
/// The master context, made first (at the requested level) when there is none; null when that fails.
GraphicsContextHandle GetMasterGraphicsContext();
/// Whether a master context exists; never makes one.
bool IsMasterGraphicsContextValid();
/// Registers the master record the shell made.
void AssignMasterGraphicsContextGL(GraphicsContextGL* record);
void SetMasterContextLevel(GfxDeviceLevelGL level);
GfxDeviceLevelGL GetMasterContextLevel();
/// The forced level when one is set, else the requested level.
GfxDeviceLevelGL GetRequestedDeviceLevel();
GraphicsContextGL GetCurrentGraphicsContext();

/// Activation flags: 1 keep the device state, 2 keep shaders and buffers bound,
/// 4 do not flush the previously current context.
enum { kGLContextKeepState = 1, kGLContextKeepBindings = 2, kGLContextNoFlush = 4 };

bool ActivateGraphicsContext(GraphicsContextHandle handle, bool skipDeviceNotify, int flags);
bool ActivateGraphicsContextGL(GraphicsContextGL* record, int flags);
bool ActivateMasterContextGL();
bool ActivateMainContextGL();
/// Presents one frame of the context (no GL_APPLE_fence here: never waits).
void PresentContextGL(GraphicsContextHandle handle);
void CleanupPresentSync(GraphicsContextGL* record);
void DestroyContextGL(GraphicsContextHandle& handle);
void DestroyMainContextGL();
void CleanupMasterContext();
