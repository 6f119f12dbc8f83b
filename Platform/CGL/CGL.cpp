#include "Platform/CGL/CGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

// One surfaceless EGL display for the process; contexts carry the API they were
// created for, because eglBindAPI is per thread and must match on every
// eglMakeCurrent.

#include "Platform/CGL/CGLContextObject.h"

namespace
{
EGLDisplay s_Display = EGL_NO_DISPLAY;
bool s_DisplayTried = false;
std::mutex s_DisplayMutex;
thread_local CGLContextObj t_Current = nullptr;

EGLDisplay GetDisplay()
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    if (s_DisplayTried)
        return s_Display;
    s_DisplayTried = true;
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return EGL_NO_DISPLAY;
    s_Display = display;
    return s_Display;
}

CGLError LastError()
{
    EGLint error = eglGetError();
    return error == EGL_SUCCESS ? kCGLNoError : (CGLError)error;
}

struct LevelVersion
{
    EGLenum api;
    EGLint renderable;
    int major, minor;
    bool core;
};

bool GetLevelVersion(int level, LevelVersion& out)
{
    static const int kCore[][2] = {{3, 2}, {3, 3}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}};
    if (level >= 1 && level <= 4)
    {
        static const int kES[][2] = {{2, 0}, {3, 0}, {3, 1}, {3, 1}};
        out = {EGL_OPENGL_ES_API, level == 1 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES3_BIT, kES[level - 1][0], kES[level - 1][1], false};
        return true;
    }
    if (level == 5)
    {
        out = {EGL_OPENGL_API, EGL_OPENGL_BIT, 2, 1, false};
        return true;
    }
    if (level >= 6 && level <= 13)
    {
        out = {EGL_OPENGL_API, EGL_OPENGL_BIT, kCore[level - 6][0], kCore[level - 6][1], true};
        return true;
    }
    return false;
}
} // namespace

const char* CGLErrorString(CGLError error)
{
    switch (error)
    {
        case kCGLNoError: return "kCGLNoError";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
        default: return "unknown EGL error";
    }
}

bool CGLIsDisplayAvailable()
{
    return GetDisplay() != EGL_NO_DISPLAY;
}

CGLContextObj CGLGetCurrentContext()
{
    return t_Current;
}

CGLError CGLSetCurrentContext(CGLContextObj context)
{
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return EGL_NOT_INITIALIZED;
    if (context == nullptr)
    {
        if (t_Current != nullptr)
        {
            eglBindAPI(t_Current->api);
            if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
                return LastError();
        }
        t_Current = nullptr;
        return kCGLNoError;
    }
    if (t_Current != nullptr && t_Current->api != context->api)
    {
        eglBindAPI(t_Current->api);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_Current = nullptr;
    }
    eglBindAPI(context->api);
    if (!eglMakeCurrent(display, context->surface, context->surface, context->context))
        return LastError();
    t_Current = context;
    return kCGLNoError;
}

CGLError CGLFlushDrawable(CGLContextObj context)
{
    EGLDisplay display = GetDisplay();
    if (context == nullptr || display == EGL_NO_DISPLAY)
        return EGL_BAD_CONTEXT;
    if (!eglSwapBuffers(display, context->surface))
        return LastError();
    return kCGLNoError;
}

CGLError CGLReleaseContext(CGLContextObj context)
{
    EGLDisplay display = GetDisplay();
    if (context == nullptr || display == EGL_NO_DISPLAY)
        return EGL_BAD_CONTEXT;
    if (t_Current == context)
        CGLSetCurrentContext(nullptr);
    CGLError result = kCGLNoError;
    if (context->surface != EGL_NO_SURFACE && !eglDestroySurface(display, context->surface))
        result = LastError();
    if (!eglDestroyContext(display, context->context) && result == kCGLNoError)
        result = LastError();
    CGLDestroyProcInfo(context);
    delete context;
    return result;
}

CGLContextObj CGLCreateContextForLevel(int level, CGLContextObj share, int width, int height, CGLError* error)
{
    CGLError ignored;
    CGLError& err = error != nullptr ? *error : ignored;
    err = kCGLNoError;
    LevelVersion version;
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        err = EGL_NOT_INITIALIZED;
        return nullptr;
    }
    if (!GetLevelVersion(level, version) || (share != nullptr && share->api != version.api))
    {
        err = EGL_BAD_MATCH;
        return nullptr;
    }

    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, version.renderable,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    {
        err = count < 1 ? EGL_BAD_CONFIG : LastError();
        return nullptr;
    }
    if (!eglBindAPI(version.api))
    {
        err = LastError();
        return nullptr;
    }

    EGLContext shareContext = share != nullptr ? share->context : EGL_NO_CONTEXT;
    EGLContext context = EGL_NO_CONTEXT;
    if (version.api == EGL_OPENGL_ES_API)
    {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, version.major, EGL_CONTEXT_MINOR_VERSION, version.minor, EGL_NONE};
        context = eglCreateContext(display, config, shareContext, attributes);
    }
    else if (!version.core)
    {
        const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        context = eglCreateContext(display, config, shareContext, attributes);
    }
    else
    {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, version.major, EGL_CONTEXT_MINOR_VERSION, version.minor,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        context = eglCreateContext(display, config, shareContext, attributes);
        if (context == EGL_NO_CONTEXT)
        {
            // A driver that offers less than the level's version still gets a
            // core context; the capability code lowers the level to what it has.
            const EGLint fallback[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
            context = eglCreateContext(display, config, shareContext, fallback);
        }
    }
    if (context == EGL_NO_CONTEXT)
    {
        err = LastError();
        if (err == kCGLNoError)
            err = EGL_BAD_MATCH;
        return nullptr;
    }

    const EGLint surfaceAttributes[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        err = LastError();
        eglDestroyContext(display, context);
        return nullptr;
    }
    return new _CGLContextObject{context, surface, version.api, level, false, false, 0, nullptr};
}

int CGLGetContextLevel(CGLContextObj context)
{
    return context != nullptr ? context->level : 0;
}
