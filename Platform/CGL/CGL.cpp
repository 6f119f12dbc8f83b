/*
 * Implements a small CGL-style API on top of EGL. GetDisplay opens the one display on first use
 * and settles whether s_XDisplay is set, and with it whether window surfaces are possible. A pixel
 * format or a level leads to an EGLConfig, CreateContext turns that into a record holding the EGL
 * context, a pbuffer and the API, and ReplaceSurface later swaps the drawable. t_Current mirrors
 * what EGL has current on the calling thread, so code that changes the binding has to update both.
 * Failures become error codes through LastError, read right after the failing call.
 */
#include "Platform/CGL/CGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

// One EGL display for the process: X11 when a server is reachable (and batch
// mode was not announced), else surfaceless. Contexts carry the API they were
// created for, because eglBindAPI is per thread and must match on every
// eglMakeCurrent.

#include "Platform/CGL/CGLContextObject.h"
#include "Runtime/Core/Utilities/Argv.h"

namespace
{
EGLDisplay s_Display = EGL_NO_DISPLAY;
::Display* s_XDisplay = nullptr;
// Tells "not attempted yet" from "attempted and failed", since s_Display is EGL_NO_DISPLAY in both
// cases.
bool s_DisplayTried = false;
std::mutex s_DisplayMutex;
// Holds the record and not just the EGL handle, because releasing or switching needs the api the
// context was created for.
thread_local CGLContextObj t_Current = nullptr;
int s_ScreenWidth = 640;
int s_ScreenHeight = 480;

// Hands back only a display that eglInitialize accepted, so callers need a single check against
// EGL_NO_DISPLAY.
EGLDisplay OpenPlatformDisplay(EGLenum platform, void* native)
{
    // An extension entry point has to be looked up at run time; null means the EGL library does
    // not offer it.
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(platform, native, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return EGL_NO_DISPLAY;
    return display;
}

// Tries X11 first, then surfaceless, and keeps the outcome for the life of the process.
EGLDisplay GetDisplay()
{
    // Held during the whole opening, so a second thread waits for the result and cannot see
    // s_DisplayTried set while s_Display is still empty.
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    if (s_DisplayTried)
        return s_Display;
    // Set before the attempt, which makes a failure final: later calls return the stored
    // EGL_NO_DISPLAY without trying again.
    s_DisplayTried = true;
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts the same as an unset one.
    if (!IsBatchmode() && name != nullptr && name[0] != 0)
    {
        if (::Display* x = XOpenDisplay(nullptr))
        {
            EGLDisplay display = OpenPlatformDisplay(EGL_PLATFORM_X11_KHR, x);
            if (display != EGL_NO_DISPLAY)
            {
                // Stored only once EGL works on the connection, so a non-null s_XDisplay means
                // that s_Display is the X11 one. The connection stays open because the EGL display
                // uses it.
                s_XDisplay = x;
                s_Display = display;
                return s_Display;
            }
            // The server answered but EGL could not use it: drop the connection and fall through
            // to surfaceless.
            XCloseDisplay(x);
        }
    }
    s_Display = OpenPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    return s_Display;
}

// Reads s_XDisplay, so GetDisplay must have run first. Asking for the window bit without a window
// system could leave no matching config.
EGLint SurfaceTypes()
{
    return s_XDisplay != nullptr ? (EGL_PBUFFER_BIT | EGL_WINDOW_BIT) : EGL_PBUFFER_BIT;
}

// eglGetError resets the thread's error as it reads it, so call this once, before another EGL
// call. EGL_SUCCESS is 0x3000 and not 0, hence the translation to kCGLNoError.
CGLError LastError()
{
    EGLint error = eglGetError();
    return error == EGL_SUCCESS ? kCGLNoError : (CGLError)error;
}

// What a level asks of EGL: the API to bind, the config bit that API needs, and the version and
// profile to request.
struct LevelVersion
{
    EGLenum api;
    EGLint renderable;
    int major, minor;
    bool core;
};

// Maps levels 1 to 13; for any other level it returns false and leaves `out` untouched.
bool GetLevelVersion(int level, LevelVersion& out)
{
    // Indexed by level - 6: level 6 gives 3.2, level 9 gives 4.1 and level 13 gives 4.5. The range
    // check below must match the table's length.
    static const int kCore[][2] = {{3, 2}, {3, 3}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}};
    if (level >= 1 && level <= 4)
    {
        // Indexed by level - 1. Levels 3 and 4 both request 3.1 and differ only in the level kept
        // in the context record.
        static const int kES[][2] = {{2, 0}, {3, 0}, {3, 1}, {3, 1}};
        out = {EGL_OPENGL_ES_API, level == 1 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES3_BIT, kES[level - 1][0], kES[level - 1][1], false};
        return true;
    }
    if (level == 5)
    {
        // The 2.1 does not reach EGL: for a non-core desktop level CreateContext requests the
        // compatibility profile alone and leaves the version to the driver.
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

// Returns string literals, so the result is never null and must not be freed.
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

bool CGLIsWindowSystemAvailable()
{
    // GetDisplay has to be evaluated first, because it is what fills s_XDisplay.
    return GetDisplay() != EGL_NO_DISPLAY && s_XDisplay != nullptr;
}


CGLContextObj CGLGetCurrentContext()
{
    return t_Current;
}

// Keeps EGL's binding and t_Current in step. With null and nothing current it succeeds without
// calling eglMakeCurrent.
CGLError CGLSetCurrentContext(CGLContextObj context)
{
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return EGL_NOT_INITIALIZED;
    if (context == nullptr)
    {
        if (t_Current != nullptr)
        {
            // Releasing acts on the API bound to the thread, so the API of the context being
            // released must be bound first.
            eglBindAPI(t_Current->api);
            if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
                return LastError();
        }
        t_Current = nullptr;
        return kCGLNoError;
    }
    // Going from OpenGL ES to desktop OpenGL or back: the old context is released under its own
    // API before the new API is bound. If the new context is then refused, the thread is left with
    // none, and t_Current already says so.
    if (t_Current != nullptr && t_Current->api != context->api)
    {
        eglBindAPI(t_Current->api);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_Current = nullptr;
    }
    eglBindAPI(context->api);
    // On failure t_Current is not touched: within one API EGL keeps the previous context current,
    // and the record still matches it.
    if (!eglMakeCurrent(display, context->surface, context->surface, context->context))
        return LastError();
    t_Current = context;
    return kCGLNoError;
}

// EGL swaps only a surface that is bound to the calling thread's current context, so make the
// context current first. On a pbuffer the swap has no effect.
CGLError CGLFlushDrawable(CGLContextObj context)
{
    EGLDisplay display = GetDisplay();
    if (context == nullptr || display == EGL_NO_DISPLAY)
        return EGL_BAD_CONTEXT;
    if (!eglSwapBuffers(display, context->surface))
        return LastError();
    return kCGLNoError;
}

// Deletes the record even when EGL reports an error while destroying, so the pointer is dead
// afterwards whatever that result is. Only the calling thread's t_Current is cleared; the context
// must not be current on another thread.
CGLError CGLReleaseContext(CGLContextObj context)
{
    EGLDisplay display = GetDisplay();
    if (context == nullptr || display == EGL_NO_DISPLAY)
        return EGL_BAD_CONTEXT;
    // EGL postpones the destruction of a context or surface that is still current, and t_Current
    // would point to a deleted record.
    if (t_Current == context)
        CGLSetCurrentContext(nullptr);
    CGLError result = kCGLNoError;
    // The first error wins: a later failure of eglDestroyContext does not overwrite the one from
    // the surface.
    if (context->surface != EGL_NO_SURFACE && !eglDestroySurface(display, context->surface))
        result = LastError();
    if (!eglDestroyContext(display, context->context) && result == kCGLNoError)
        result = LastError();
    // Frees the extension set, which the record holds as a void pointer and `delete` would not
    // free.
    CGLDestroyProcInfo(context);
    delete context;
    return result;
}

namespace
{
// The context and its pbuffer for a level on a config; null with `err` set.
CGLContextObj CreateContext(int level, EGLConfig config, CGLContextObj share, int width, int height, CGLError& err)
{
    err = kCGLNoError;
    LevelVersion version;
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        err = EGL_NOT_INITIALIZED;
        return nullptr;
    }
    // EGL cannot share objects between an OpenGL ES and a desktop context, so a level 3 context
    // with a level 8 `share` ends here with EGL_BAD_MATCH.
    if (!GetLevelVersion(level, version) || (share != nullptr && share->api != version.api))
    {
        err = EGL_BAD_MATCH;
        return nullptr;
    }
    // eglCreateContext creates for the API bound to the thread. The binding is left changed, which
    // is why code that makes a context current binds again.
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
        // The exact version is requested first. Level 13 asks for 4.5 core, and a driver that
        // refuses gets a second request for 3.2 core.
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
        // The error may read as success although no context came back; callers still need a
        // non-zero code next to the null result.
        err = LastError();
        if (err == kCGLNoError)
            err = EGL_BAD_MATCH;
        return nullptr;
    }

    // Sizes below 1 are raised to 1, so a 0 x 0 request gives a 1 x 1 pbuffer.
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        // Read before eglDestroyContext, which would replace the error of the failed surface. The
        // context is destroyed here because no record owns it yet.
        err = LastError();
        eglDestroyContext(display, context);
        return nullptr;
    }
    // From here the record owns both handles until CGLReleaseContext. `level` is the requested
    // one, even if the 3.2 fallback was taken.
    CGLContextObj result = new _CGLContextObject();
    result->context = context;
    result->surface = surface;
    result->api = version.api;
    result->level = level;
    result->config = config;
    return result;
}

// Replaces the context's drawable; it stays current when it was.
CGLError ReplaceSurface(CGLContextObj context, EGLSurface surface, bool window)
{
    // Takes ownership of `surface`. The old drawable is gone once this returns, also when it
    // returns an error.
    EGLDisplay display = GetDisplay();
    const bool current = t_Current == context;
    // The old surface is unbound first so that destroying it takes effect at once. t_Current stays
    // set, as the context is bound again below.
    if (current)
    {
        eglBindAPI(context->api);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context->surface != EGL_NO_SURFACE)
        eglDestroySurface(display, context->surface);
    context->surface = surface;
    context->windowSurface = window;
    if (current)
    {
        // If the new surface is refused, the thread has no current context, so t_Current is
        // cleared to match; the record keeps the new surface.
        if (!eglMakeCurrent(display, surface, surface, context->context))
        {
            t_Current = nullptr;
            return LastError();
        }
        // The swap interval belongs to the surface bound to the current context, so the stored
        // value has to be given again to a new window surface.
        if (window)
            eglSwapInterval(display, context->swapInterval);
    }
    return kCGLNoError;
}

// A config of the X visual `visual` with the depth and stencil of `like`.
EGLConfig ConfigForVisual(EGLDisplay display, EGLConfig like, VisualID visual)
{
    // The renderable type is carried over too, so that the config found still supports the API the
    // context was created for.
    EGLint depth = 0, stencil = 0, renderable = 0;
    eglGetConfigAttrib(display, like, EGL_DEPTH_SIZE, &depth);
    eglGetConfigAttrib(display, like, EGL_STENCIL_SIZE, &stencil);
    eglGetConfigAttrib(display, like, EGL_RENDERABLE_TYPE, &renderable);
    // EGL takes depth and stencil as minimums: with 24 and 8 in `like`, a config with 32 and 8 may
    // also be returned.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, renderable,
                                 EGL_DEPTH_SIZE, depth, EGL_STENCIL_SIZE, stencil, EGL_NONE};
    // At most 64 candidates are looked at; a matching visual beyond them is not found and the
    // result is null.
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, configs, 64, &count))
        return nullptr;
    for (EGLint i = 0; i < count; ++i)
    {
        EGLint id = 0;
        eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id);
        if ((VisualID)id == visual)
            return configs[i];
    }
    return nullptr;
}
} // namespace

// Picks a fixed RGBA8 config for the level and leaves the rest to CreateContext, which also checks
// `share`.
CGLContextObj CGLCreateContextForLevel(int level, CGLContextObj share, int width, int height, CGLError* error)
{
    // Gives the code below something to write to when the caller passes no `error`.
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
    if (!GetLevelVersion(level, version))
    {
        err = EGL_BAD_MATCH;
        return nullptr;
    }
    // SurfaceTypes includes the window bit under X11, so the context can later be given a window.
    // The sizes are minimums for EGL.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, SurfaceTypes(), EGL_RENDERABLE_TYPE, version.renderable,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    {
        err = count < 1 ? EGL_BAD_CONFIG : LastError();
        return nullptr;
    }
    return CreateContext(level, config, share, width, height, err);
}

// Reads the list once, keeping a copy for CGLDescribePixelFormatAttribute and picking out the
// values EGL needs. On success the caller owns the format and frees it with CGLDestroyPixelFormat.
CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* format, int* count)
{
    if (format == nullptr)
        return EGL_BAD_PARAMETER;
    *format = nullptr;
    if (count != nullptr)
        *count = 0;
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return EGL_NOT_INITIALIZED;
    if (attributes == nullptr)
        return EGL_BAD_ATTRIBUTE;

    // What the list does not mention stays at these values: no depth, stencil or multisampling
    // demanded, and the legacy profile.
    int colorSize = 0, depthSize = 0, stencilSize = 0, samples = 0, profile = kCGLOGLPVersion_Legacy;
    std::vector<CGLPixelFormatAttribute> copy;
    // Zero ends the list only in the place of an attribute. In {12, 0, 13, 8, 0} the first 0 is
    // the depth value and is consumed with its attribute, so the stencil size is still read.
    for (const CGLPixelFormatAttribute* a = attributes; *a != 0; ++a)
    {
        copy.push_back(*a);
        switch (*a)
        {
            case kCGLPFAColorSize: colorSize = a[1]; break;
            case kCGLPFADepthSize: depthSize = a[1]; break;
            case kCGLPFAStencilSize: stencilSize = a[1]; break;
            case kCGLPFASamples: samples = a[1]; break;
            case kCGLPFAOpenGLProfile: profile = a[1]; break;
            case kCGLPFASampleBuffers: case kCGLPFARendererID: case kCGLPFADisplayMask: break;
            default: continue; // a flag without a value
        }
        // Copies the value and steps over it, so it is not taken for an attribute. Flags skip this
        // through `continue`. An attribute that carries a value must be listed both here and in
        // CGLDescribePixelFormatAttribute.
        copy.push_back(*++a);
    }
    copy.push_back(0);
    if (profile != kCGLOGLPVersion_Legacy && profile != kCGLOGLPVersion_3_2_Core)
        return EGL_BAD_ATTRIBUTE;

    // 16 asks for 5, 6, 5 bits and no alpha; 24, or 0 when no colour size was given, asks for 8
    // bits each.
    const bool low = colorSize > 0 && colorSize <= 16;
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, SurfaceTypes(), EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, low ? 5 : 8, EGL_GREEN_SIZE, low ? 6 : 8, EGL_BLUE_SIZE, low ? 5 : 8, EGL_ALPHA_SIZE, low ? 0 : 8,
        EGL_DEPTH_SIZE, depthSize, EGL_STENCIL_SIZE, stencilSize,
        EGL_SAMPLE_BUFFERS, samples > 0 ? 1 : 0, EGL_SAMPLES, samples, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found))
        return LastError();
    if (found < 1)
        return EGL_BAD_CONFIG;
    // Created after the last failure exit, so the error returns above have nothing to free.
    auto* result = new _CGLPixelFormatObject();
    result->attributes = std::move(copy);
    result->config = config;
    *format = result;
    if (count != nullptr)
        *count = 1;
    return kCGLNoError;
}

CGLError CGLDestroyPixelFormat(CGLPixelFormatObj format)
{
    if (format == nullptr)
        return EGL_BAD_PARAMETER;
    delete format;
    return kCGLNoError;
}

// Takes effect for contexts created afterwards. A negative level brings back the choice by profile
// in CGLCreateContext.
void CGLSetPixelFormatLevel(CGLPixelFormatObj format, int level)
{
    if (format != nullptr)
        format->level = level;
}

int CGLDescribePixelFormatAttribute(CGLPixelFormatObj format, CGLPixelFormatAttribute attribute)
{
    if (format == nullptr)
        return -1;
    // Walks the copy in attribute and value steps; stopping one short of the end leaves out the
    // closing zero and keeps a[i + 1] in range.
    const std::vector<CGLPixelFormatAttribute>& a = format->attributes;
    for (size_t i = 0; i + 1 < a.size(); ++i)
    {
        const bool hasValue = a[i] == kCGLPFAColorSize || a[i] == kCGLPFADepthSize || a[i] == kCGLPFAStencilSize ||
                              a[i] == kCGLPFASamples || a[i] == kCGLPFAOpenGLProfile || a[i] == kCGLPFASampleBuffers ||
                              a[i] == kCGLPFARendererID || a[i] == kCGLPFADisplayMask;
        if (a[i] == attribute)
            return hasValue ? a[i + 1] : 0;
        // Without this step a value could pass for an attribute: a depth of 8 would be found as
        // kCGLPFAColorSize, which is also 8.
        if (hasValue)
            ++i;
    }
    return -1;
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

// Settles the level, then creates on the config already chosen for the format. `*context` is null
// whenever an error is returned.
CGLError CGLCreateContext(CGLPixelFormatObj format, CGLContextObj share, CGLContextObj* context)
{
    if (context == nullptr)
        return EGL_BAD_PARAMETER;
    *context = nullptr;
    if (format == nullptr)
        return EGL_BAD_CONFIG;
    int level = format->level;
    if (level < 0)
    {
        // A format without a profile attribute yields -1, which is not the core value and so
        // counts as legacy.
        const bool legacy = CGLDescribePixelFormatAttribute(format, kCGLPFAOpenGLProfile) != kCGLOGLPVersion_3_2_Core;
        // A core context follows a core `share`: with a share of level 8 it becomes 8. With no
        // share, or one below 6, it becomes 13.
        level = legacy ? 5 : (share != nullptr && share->level >= 6 ? share->level : 13);
    }
    int width = 0, height = 0;
    GetGLScreenSize(&width, &height);
    CGLError error = kCGLNoError;
    *context = CreateContext(level, format->config, share, width, height, error);
    return error;
}

CGLError CGLDestroyContext(CGLContextObj context)
{
    return CGLReleaseContext(context);
}

// Stores the interval even when the context is not current or draws to a pbuffer; ReplaceSurface
// applies it if a window is attached while the context is current.
CGLError CGLSetParameter(CGLContextObj context, CGLContextParameter parameter, const int* value)
{
    if (context == nullptr || value == nullptr)
        return EGL_BAD_PARAMETER;
    if (parameter != kCGLCPSwapInterval)
        return EGL_BAD_ATTRIBUTE;
    EGLDisplay display = GetDisplay();
    // 0 (no wait) is always kept: pbuffers ignore the interval anyway.
    EGLint high = 1;
    eglGetConfigAttrib(display, context->config, EGL_MAX_SWAP_INTERVAL, &high);
    // With a maximum of 1, a value of 4 is stored as 1 and -1 as 0. The upper bound is at least 1,
    // even if the config reports 0.
    context->swapInterval = std::min(std::max(*value, 0), (int)std::max(high, 1));
    if (t_Current == context && context->windowSurface)
        eglSwapInterval(display, context->swapInterval); // refused under Xvfb: the value is kept
    return kCGLNoError;
}

CGLError CGLGetParameter(CGLContextObj context, CGLContextParameter parameter, int* value)
{
    if (context == nullptr || value == nullptr)
        return EGL_BAD_PARAMETER;
    if (parameter != kCGLCPSwapInterval)
        return EGL_BAD_ATTRIBUTE;
    *value = context->swapInterval;
    return kCGLNoError;
}

// The new surface is created before the old one is given up, so a failure to create it leaves the
// context's drawable as it was.
CGLError CGLSetWindowDrawable(CGLContextObj context, unsigned long window)
{
    if (context == nullptr)
        return EGL_BAD_CONTEXT;
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY || s_XDisplay == nullptr)
        return EGL_BAD_NATIVE_WINDOW;
    EGLNativeWindowType native = (EGLNativeWindowType)window;
    EGLSurface surface = eglCreateWindowSurface(display, context->config, native, nullptr);
    if (surface == EGL_NO_SURFACE)
    {
        // The window's visual may not be the config's: take the config of its
        // visual with the same depth and stencil.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(s_XDisplay, (Window)window, &attributes) == 0)
            return EGL_BAD_NATIVE_WINDOW;
        EGLConfig config = ConfigForVisual(display, context->config, XVisualIDFromVisual(attributes.visual));
        if (config == nullptr)
            return EGL_BAD_MATCH;
        // Only the surface uses this config; context->config stays the one the context was created
        // with.
        surface = eglCreateWindowSurface(display, config, native, nullptr);
        if (surface == EGL_NO_SURFACE)
            return LastError();
    }
    return ReplaceSurface(context, surface, true);
}

CGLError CGLSetFullScreenOnDisplay(CGLContextObj context, unsigned displayMask)
{
    (void)displayMask;
    if (context == nullptr)
        return EGL_BAD_CONTEXT;
    if (GetDisplay() == EGL_NO_DISPLAY || s_XDisplay == nullptr)
        return EGL_BAD_NATIVE_WINDOW;
    return CGLSetWindowDrawable(context, (unsigned long)DefaultRootWindow(s_XDisplay));
}

// Does nothing and reports success when the context already draws to a pbuffer.
CGLError CGLClearDrawable(CGLContextObj context)
{
    if (context == nullptr)
        return EGL_BAD_CONTEXT;
    if (!context->windowSurface)
        return kCGLNoError;
    EGLDisplay display = GetDisplay();
    int width = 0, height = 0;
    GetGLScreenSize(&width, &height);
    const EGLint attributes[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1, EGL_NONE};
    // Created before the window surface is dropped, so a failure leaves the window attached.
    EGLSurface surface = eglCreatePbufferSurface(display, context->config, attributes);
    if (surface == EGL_NO_SURFACE)
        return LastError();
    return ReplaceSurface(context, surface, false);
}

void CGLGetSurfaceSize(CGLContextObj context, int* width, int* height)
{
    // These zeros are the answer for a null context or a missing display or surface. Either output
    // pointer may be null.
    EGLint w = 0, h = 0;
    EGLDisplay display = GetDisplay();
    if (context != nullptr && display != EGL_NO_DISPLAY && context->surface != EGL_NO_SURFACE)
    {
        eglQuerySurface(display, context->surface, EGL_WIDTH, &w);
        eglQuerySurface(display, context->surface, EGL_HEIGHT, &h);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

// The requested level, which can be above what the driver granted; 0 stands for no context.
int CGLGetContextLevel(CGLContextObj context)
{
    return context != nullptr ? context->level : 0;
}
