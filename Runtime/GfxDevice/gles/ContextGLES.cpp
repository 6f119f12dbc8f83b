#include "Runtime/GfxDevice/gles/ContextGLES.h"

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"

bool ContextGLES::IsValid()
{
    return IsMasterGraphicsContextValid();
}

void ContextGLES::Destroy()
{
    CleanupMasterContext();
}

bool ContextGLES::Acquire()
{
    // Only a threaded device moves the context between threads; otherwise it
    // stays current on the main thread.
    if (GetGfxThreadingMode() == kGfxThreadingModeDirect)
        return true;
    GraphicsContextHandle main = GetMainGraphicsContext();
    if (main == nullptr)
        main = GetMasterGraphicsContext();
    if (main == nullptr)
        return false;
    return CGLSetCurrentContext(main->context) == kCGLNoError;
}

void ContextGLES::Release()
{
    if (GetGfxThreadingMode() != kGfxThreadingModeDirect)
        CGLSetCurrentContext(nullptr);
}

void ContextGLES::Present()
{
    GraphicsContextHandle main = GetMainGraphicsContext();
    if (main != nullptr && main->context == CGLGetCurrentContext())
        PresentContextGL(main);
    else if (CGLContextObj current = CGLGetCurrentContext())
        CGLFlushDrawable(current); // a context the shell did not make (tests)
}

bool ContextGLES::HandleInvalidState(bool* recreated)
{
    if (recreated != nullptr)
        *recreated = false;
    return IsValid();
}
