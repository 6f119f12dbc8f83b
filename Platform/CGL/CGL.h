#pragma once

// The CGL calls the OpenGL code makes, over EGL. Contexts live on one EGL
// display for the process: the X11 platform when an X server is reachable
// through DISPLAY and the player is not in batch mode, else EGL's
// surfaceless platform (no window system). Each context starts with a pbuffer of
// the screen size standing in for its window, so framebuffer 0 exists; a window
// or the whole display can replace it as drawable. A context is current on at
// most one thread: release it on one thread before making it current on
// another. There is no GLX path.

struct _CGLContextObject;
typedef _CGLContextObject* CGLContextObj;
struct _CGLPixelFormatObject;
typedef _CGLPixelFormatObject* CGLPixelFormatObj;

/// Pixel format attributes (zero-terminated arrays of these and their values).
typedef int CGLPixelFormatAttribute;
enum
{
    kCGLPFADoubleBuffer = 5,
    kCGLPFAColorSize = 8,
    kCGLPFADepthSize = 12,
    kCGLPFAStencilSize = 13,
    kCGLPFAFullScreen = 54,
    kCGLPFASampleBuffers = 55,
    kCGLPFASamples = 56,
    kCGLPFARendererID = 70,
    kCGLPFANoRecovery = 72,
    kCGLPFADisplayMask = 84,
    kCGLPFAPBuffer = 90,
    kCGLPFAOpenGLProfile = 99,
};
/// Values of kCGLPFAOpenGLProfile.
enum { kCGLOGLPVersion_Legacy = 0x1000, kCGLOGLPVersion_3_2_Core = 0x3200 };
/// The floating-point software renderer (kCGLPFARendererID).
enum { kCGLRendererGenericFloatID = 0x00020400 };
/// Context parameters.
typedef int CGLContextParameter;
enum { kCGLCPSwapInterval = 222 };

/// 0 on success, else the EGL error code of the failing call.
typedef int CGLError;
enum { kCGLNoError = 0 };

/// The name of an EGL error ("EGL_BAD_ACCESS", ...); "kCGLNoError" for 0.
const char* CGLErrorString(CGLError error);

/// Chooses the EGL config for the attributes (colour size up to 16 gives RGB565,
/// else RGBA8; depth, stencil and samples at least as asked). Attributes that have
/// no EGL meaning (renderer, recovery, display mask) are accepted and kept.
/// `count` gets 1, or 0 with EGL_BAD_CONFIG when nothing matches.
CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* format, int* count);
CGLError CGLDestroyPixelFormat(CGLPixelFormatObj format);
/// EGL needs the version before the context exists: the GL level contexts of
/// this format are made for (level 5 for the legacy profile by default; for the
/// core profile the level of the shared context, else the newest, 13).
void CGLSetPixelFormatLevel(CGLPixelFormatObj format, int level);
/// The value of an attribute in the format, or -1 when it was not given (0 for flags present).
int CGLDescribePixelFormatAttribute(CGLPixelFormatObj format, CGLPixelFormatAttribute attribute);
/// The size of the pbuffers that stand in for a context's window (the screen
/// size; 640 x 480 until the shell sets it).
void SetGLScreenSize(int width, int height);
void GetGLScreenSize(int* width, int* height);

/// Creates a context of the format sharing objects with `share`, with a pbuffer
/// of the screen size (SetGLScreenSize) as its drawable.
CGLError CGLCreateContext(CGLPixelFormatObj format, CGLContextObj share, CGLContextObj* context);
/// Same as CGLReleaseContext.
CGLError CGLDestroyContext(CGLContextObj context);
/// kCGLCPSwapInterval: stored clamped to 0..the config's maximum and given to EGL
/// when the context's drawable is current (a refusal, as under Xvfb, is ignored).
CGLError CGLSetParameter(CGLContextObj context, CGLContextParameter parameter, const int* value);
CGLError CGLGetParameter(CGLContextObj context, CGLContextParameter parameter, int* value);
/// Makes an X window (its XID) the context's drawable. Needs the X11 display.
CGLError CGLSetWindowDrawable(CGLContextObj context, unsigned long window);
/// Makes the whole display the drawable: the root window of the X screen.
/// `displayMask` is accepted as given (one screen here).
CGLError CGLSetFullScreenOnDisplay(CGLContextObj context, unsigned displayMask);
/// Detaches the window or display: the context gets back a pbuffer.
CGLError CGLClearDrawable(CGLContextObj context);
/// The size in pixels of the context's current drawable.
void CGLGetSurfaceSize(CGLContextObj context, int* width, int* height);
/// Whether the process's EGL display is the X11 one (window drawables possible).
bool CGLIsWindowSystemAvailable();

/// The context current on the calling thread, or null.
CGLContextObj CGLGetCurrentContext();
/// Makes the context current on the calling thread (null releases the current one).
CGLError CGLSetCurrentContext(CGLContextObj context);
/// Swaps the buffers of the context's pbuffer.
CGLError CGLFlushDrawable(CGLContextObj context);
/// Destroys the context and its pbuffer (it is released first when current here).
CGLError CGLReleaseContext(CGLContextObj context);

/// Creates a context for a GL level (1-4 OpenGL ES 2.0/3.0/3.1/3.1, 5 compatibility
/// profile, 6-13 core profile at the level's version or the newest the driver
/// has) sharing objects with `share`, with a width x height pbuffer (RGBA8, depth
/// 24, stencil 8). Null with the EGL error in `error` when there is no display,
/// no matching config or the driver refuses.
CGLContextObj CGLCreateContextForLevel(int level, CGLContextObj share, int width, int height, CGLError* error = nullptr);
/// The level the context was created for.
int CGLGetContextLevel(CGLContextObj context);
/// Whether the process's EGL display can be opened on this machine.
bool CGLIsDisplayAvailable();

/// The address of a GL function for the current context, or null when the
/// context's version and extensions do not provide it (the loader itself answers
/// with a stub for any name).
void* CGLGetProcAddress(const char* name);
