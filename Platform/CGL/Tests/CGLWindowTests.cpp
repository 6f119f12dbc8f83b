/*
 * Checks contexts that draw into an X window. A master context without a window uploads a texture,
 * and a second context that shares with it and is bound to a window reads that texture back. The
 * same context then clears and reads the window's framebuffer, leaves the window for a pbuffer and
 * goes full screen. The test needs a running Xvfb and an EGL display opened with X, and checks
 * both before it creates anything.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/Tests/XvfbServer.h"

// Window drawables on a private Xvfb. Each test runs in a process of its own
// under CTest; one that finds the EGL display opened without X skips.

namespace
{
typedef void (*GenTexturesFn)(int, unsigned*);
typedef void (*BindTextureFn)(unsigned, unsigned);
typedef void (*TexImage2DFn)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
typedef void (*GenFramebuffersFn)(int, unsigned*);
typedef void (*BindFramebufferFn)(unsigned, unsigned);
typedef void (*FramebufferTexture2DFn)(unsigned, unsigned, unsigned, unsigned, int);
typedef void (*ReadPixelsFn)(int, int, int, int, unsigned, unsigned, void*);
typedef void (*ClearColorFn)(float, float, float, float);
typedef void (*ClearFn)(unsigned);

// The cast is unchecked, so T must match the function's real signature. Call it only with a
// context current, since the lookup depends on one.
template<class T>
T Proc(const char* name)
{
    return (T)CGLGetProcAddress(name);
}

const int kCore41 = 9; // the GL level of OpenGL 4.1 core

/// A double-buffered core-profile context of a chosen pixel format at the 4.1
/// core level, sharing objects with `share`; null when the layer refuses.
CGLContextObj MakeCoreContext(int colorBits, int depthBits, int stencilBits, CGLContextObj share)
{
    // Attributes with a value are followed by it, while kCGLPFADoubleBuffer and kCGLPFANoRecovery
    // stand alone; the 0 ends the list.
    const CGLPixelFormatAttribute attributes[] = {kCGLPFAOpenGLProfile, kCGLOGLPVersion_3_2_Core, kCGLPFAColorSize, colorBits,
                                                  kCGLPFADepthSize, depthBits, kCGLPFAStencilSize, stencilBits,
                                                  kCGLPFADoubleBuffer, kCGLPFANoRecovery, 0};
    CGLPixelFormatObj format = nullptr;
    int count = 0;
    if (CGLChoosePixelFormat(attributes, &format, &count) != kCGLNoError)
        return nullptr;
    // The level is set on the format, so this has to come before the context is created from it.
    CGLSetPixelFormatLevel(format, kCore41);
    CGLContextObj context = nullptr;
    // The result is not looked at: context stays null when creation fails, and that is what the
    // caller tests. The format is destroyed either way.
    CGLCreateContext(format, share, &context);
    CGLDestroyPixelFormat(format);
    return context;
}
} // namespace

TEST(CGLWindow, TextureOfTheMasterIsVisibleFromAWindowContext)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "no Xvfb";
    if (!CGLIsWindowSystemAvailable())
        GTEST_SKIP() << "the EGL display was opened without X in this process";

    // The sizes differ from those of the window context below (8, 24, 0 against 32, 24, 8), so
    // sharing is tested across two different pixel formats.
    CGLContextObj master = MakeCoreContext(8, 24, 0, nullptr);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(CGLSetCurrentContext(master), kCGLNoError);
    unsigned texture = 0;
    const unsigned char red[4] = {255, 0, 0, 255};
    Proc<GenTexturesFn>("glGenTextures")(1, &texture);
    Proc<BindTextureFn>("glBindTexture")(0x0DE1, texture);
    Proc<TexImage2DFn>("glTexImage2D")(0x0DE1, 0, 0x8058 /* RGBA8 */, 1, 1, 0, 0x1908, 0x1401, red);
    // Submits the upload before a second context uses the texture.
    CGLFlushDrawable(master);

    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 64, 48, 0, 0, 0);
    XMapWindow(x, window);
    // The window is made over this test's own connection, whose requests wait in Xlib's buffer.
    // The server must have created it before its id is used over another connection.
    XSync(x, False);

    CGLContextObj context = MakeCoreContext(32, 24, 8, master);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(CGLSetWindowDrawable(context, window), kCGLNoError);
    int width = 0, height = 0;
    CGLGetSurfaceSize(context, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);

    ASSERT_EQ(CGLSetCurrentContext(context), kCGLNoError);
    // Framebuffer objects are not shared between contexts, so this one is made here, while the
    // texture name comes from the master.
    unsigned framebuffer = 0;
    Proc<GenFramebuffersFn>("glGenFramebuffers")(1, &framebuffer);
    Proc<BindFramebufferFn>("glBindFramebuffer")(0x8D40, framebuffer);
    Proc<FramebufferTexture2DFn>("glFramebufferTexture2D")(0x8D40, 0x8CE0, 0x0DE1, texture, 0);
    // Starts as zeros, so a read that writes nothing fails the check for red.
    unsigned char pixel[4] = {0, 0, 0, 0};
    Proc<ReadPixelsFn>("glReadPixels")(0, 0, 1, 1, 0x1908, 0x1401, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);

    // The window's own framebuffer takes a clear and reads it back.
    Proc<BindFramebufferFn>("glBindFramebuffer")(0x8D40, 0);
    Proc<ClearColorFn>("glClearColor")(0.0f, 1.0f, 0.0f, 1.0f);
    Proc<ClearFn>("glClear")(0x4000);
    // Green was 0 in the previous read, so 255 can only come from the clear. The point (10, 10)
    // lies inside the 64 x 48 window.
    Proc<ReadPixelsFn>("glReadPixels")(10, 10, 1, 1, 0x1908, 0x1401, pixel);
    EXPECT_EQ(pixel[1], 255);
    int interval = 3;
    EXPECT_EQ(CGLSetParameter(context, kCGLCPSwapInterval, &interval), kCGLNoError) << "a refused interval is ignored";
    EXPECT_EQ(CGLFlushDrawable(context), kCGLNoError);

    EXPECT_EQ(CGLClearDrawable(context), kCGLNoError);
    EXPECT_EQ(CGLGetCurrentContext(), context) << "still current, on a pbuffer";
    EXPECT_EQ(CGLSetFullScreenOnDisplay(context, 1), kCGLNoError);
    // The surface now has the size of the screen and no longer the 64 x 48 of the window.
    CGLGetSurfaceSize(context, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
    // The contexts go before the window and its connection.
    CGLSetCurrentContext(nullptr);
    CGLReleaseContext(context);
    CGLReleaseContext(master);
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}
