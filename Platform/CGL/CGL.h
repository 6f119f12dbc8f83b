#pragma once

// The CGL calls the OpenGL code makes, over EGL. Contexts live on one display of
// EGL's surfaceless platform (no window system); each has a pbuffer of the screen
// size standing in for its window, so framebuffer 0 exists. A context is current
// on at most one thread: release it on one thread before making it current on
// another.

struct _CGLContextObject;
typedef _CGLContextObject* CGLContextObj;

/// 0 on success, else the EGL error code of the failing call.
typedef int CGLError;
enum { kCGLNoError = 0 };

/// The name of an EGL error ("EGL_BAD_ACCESS", ...); "kCGLNoError" for 0.
const char* CGLErrorString(CGLError error);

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
/// Whether the surfaceless EGL display can be opened on this machine.
bool CGLIsDisplayAvailable();

/// The address of a GL function for the current context, or null when the
/// context's version and extensions do not provide it (the loader itself answers
/// with a stub for any name).
void* CGLGetProcAddress(const char* name);
