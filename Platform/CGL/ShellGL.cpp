/*
 * Connects the GL device code to the CGL layer: it creates and destroys the master context, and
 * ContextGLES makes a context current, releases it and presents it. MakeMasterGLContext must
 * succeed before Acquire has a master context to fall back on. The extra-display functions report
 * that there are none.
 */
#include "Platform/CGL/ShellGL.h"

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"

// Framebuffer 0 is the one backed by the context's EGL surface.
uint32_t gDefaultFBOGL = 0;

namespace
{
int s_ScreenWidth = 640;
int s_ScreenHeight = 480;
}

void SetGLScreenSize(int width, int height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}

void GetGLScreenSize(int* width, int* height)
{
    *width = s_ScreenWidth;
    *height = s_ScreenHeight;
}

// Registers the context but does not make it current; ContextGLES::Acquire does that. When
// creation fails, nothing is registered.
bool MakeMasterGLContext(GfxDeviceLevelGL level)
{
    CGLContextObj context = CGLCreateContextForLevel(level, nullptr, s_ScreenWidth, s_ScreenHeight);
    if (context == nullptr)
        return false;
    GraphicsContextGL* record = new GraphicsContextGL();
    record->context = context;
    AssignMasterGraphicsContextGL(record);
    SetMasterContextLevel(level);
    return true;
}

void CleanupMasterContextOSX(GraphicsContextGL* master)
{
    if (master == nullptr || master->context == nullptr)
        return;
    // The swap works only on a current context, so it is skipped otherwise.
    if (CGLGetCurrentContext() == master->context)
        CGLFlushDrawable(master->context);
    CGLError error = CGLReleaseContext(master->context);
    if (error != kCGLNoError)
        printf_console("CGLDestroyContext failed: %s!\n", CGLErrorString(error));
    // The CGL record is gone even after a reported error. Clearing the pointer turns a second
    // cleanup into a no-op; `master` itself is not deleted here.
    master->context = nullptr;
}

bool ContextGLES::IsValid()
{
    return IsMasterGraphicsContextValid();
}

void ContextGLES::Destroy()
{
    CleanupMasterContext();
}

// Prefers the main context and falls back to the master one.
bool ContextGLES::Acquire()
{
    GraphicsContextHandle main = GetMainGraphicsContext();
    if (main == nullptr)
        main = GetMasterGraphicsContext();
    if (main == nullptr)
        return false;
    return CGLSetCurrentContext(main->context) == kCGLNoError;
}

void ContextGLES::Release()
{
    CGLSetCurrentContext(nullptr);
}

void ContextGLES::Present()
{
    if (CGLContextObj current = CGLGetCurrentContext())
        CGLFlushDrawable(current);
}

// Never recreates a context, so `recreated` is always false and the result only tells whether the
// master context is valid.
bool ContextGLES::HandleInvalidState(bool* recreated)
{
    if (recreated != nullptr)
        *recreated = false;
    return IsValid();
}

bool GfxDisplayGL_Init(std::vector<GfxDisplayGL>& displays)
{
    // This system has no extra displays.
    displays.clear();
    return true;
}

bool GfxDisplayGL_Activate(std::vector<GfxDisplayGL>&, int)
{
    return false;
}

bool GfxDisplayGL_Setup(std::vector<GfxDisplayGL>& displays, GfxDevice&, int index)
{
    if (index < 0 || (size_t)index >= displays.size() || displays[index].window == nullptr)
        return false;
    return false;
}

void GfxDisplayGL_Present(std::vector<GfxDisplayGL>&)
{
}

void GfxDisplayGL_Exit(std::vector<GfxDisplayGL>& displays)
{
    displays.clear();
}

void PreBlit()
{
}
