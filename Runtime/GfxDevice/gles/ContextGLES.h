#pragma once

// The GL core device's view of the main context: the context bookkeeping's
// master and main contexts (Runtime/GfxDevice/opengl/GLContext.h), moved
// between threads when the device runs threaded.

/// The GL core device's view of the main context.
class ContextGLES
{
public:
    /// The context exists already: nothing to do.
    static bool Create(int) { return true; }
    static bool IsValid();
    static void Destroy();
    /// With a threaded device, makes the main context current on the calling
    /// thread (whether that worked); otherwise true.
    static bool Acquire();
    /// With a threaded device, releases the calling thread's context.
    static void Release();
    static void Present();
    static bool HandleInvalidState(bool* recreated);
};
