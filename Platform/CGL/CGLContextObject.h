#pragma once

// The records behind CGLContextObj and CGLPixelFormatObj; only the layer itself
// sees them.

#include <EGL/egl.h>

#include <vector>

#include "Platform/CGL/CGL.h"

struct _CGLContextObject
{
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLenum api = 0;
    int level = 0;
    EGLConfig config = nullptr;
    bool windowSurface = false; // the drawable is a window (else a pbuffer)
    int swapInterval = 0;
    // What CGLGetProcAddress learnt about the context (filled on first use).
    bool infoRead = false;
    bool es = false;
    int version = 0; // major * 10 + minor
    void* extensions = nullptr; // std::set<std::string>*, owned
};

struct _CGLPixelFormatObject
{
    std::vector<CGLPixelFormatAttribute> attributes; // as given, zero-terminated
    EGLConfig config = nullptr;
    int level = -1; // -1: from the profile (and the shared context)
};

void CGLDestroyProcInfo(CGLContextObj context);
