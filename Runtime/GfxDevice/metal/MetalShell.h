#pragma once

// What the Metal device asks of the application shell (Runtime/osx/Platform,
// which registers itself when it is linked in): the main screen's size, the
// Metal device and framework bundle, and the command queue.

class MTLCommandQueue;
class MTLDevice;
class NSBundle_Metal;

struct MetalShellCallbacks
{
    /// Records the main screen's frame size for the rendering surface.
    void (*initMainScreenRendering)();
    /// That size in points.
    void (*mainScreenSize)(double* width, double* height);
    MTLDevice* (*getMetalDevice)();
    NSBundle_Metal* (*getMetalBundle)();
    MTLCommandQueue* (*getCommandQueue)();
};

/// Replaces the registered callbacks (a null member answers nothing).
void SetMetalShellCallbacks(const MetalShellCallbacks& callbacks);
const MetalShellCallbacks& GetMetalShellCallbacks();
