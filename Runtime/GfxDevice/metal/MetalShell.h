#pragma once

// What the Metal device asks of the application shell (Runtime/osx/Platform,
// which registers itself when it is linked in): the main screen's size, the
// Metal device and framework bundle, and the command queue.

class GfxDeviceStats;
class MTLCommandQueue;
class MTLDevice;
class NSBundle_Metal;
struct RenderSurfaceBase;

struct MetalShellCallbacks
{
    /// Records the main screen's frame size for the rendering surface.
    void (*initMainScreenRendering)();
    /// That size in points.
    void (*mainScreenSize)(double* width, double* height);
    MTLDevice* (*getMetalDevice)();
    NSBundle_Metal* (*getMetalBundle)();
    MTLCommandQueue* (*getCommandQueue)();
    /// The shell's back-buffer colour and depth surfaces (what the frame renders into).
    RenderSurfaceBase* (*backbufferColor)();
    RenderSurfaceBase* (*backbufferDepth)();
    /// Copies the frame into the drawable and schedules its presentation; the statistics are not read.
    void (*presentContext)(const GfxDeviceStats* stats);
    /// Commits the frame's command buffer (metal::PrepareEndFrame) and lets the drawable go.
    void (*endFrame)();
    /// Re-creates the surface when its settings changed and starts the next frame (metal::StartFrame).
    void (*startFrame)();
    /// Destroys the presentation surface (device destruction).
    void (*destroySurface)();
    /// Makes the back buffer the render target before a screenshot reads it.
    void (*prepareScreenshot)();
};

/// Replaces the registered callbacks (a null member answers nothing).
void SetMetalShellCallbacks(const MetalShellCallbacks& callbacks);
const MetalShellCallbacks& GetMetalShellCallbacks();
