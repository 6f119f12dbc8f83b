#pragma once

// The record behind a CGLContextObj; only the layer itself sees it.

#include <EGL/egl.h>

#include "Platform/CGL/CGL.h"

struct _CGLContextObject
{
    EGLContext context;
    EGLSurface surface;
    EGLenum api;
    int level;
    // What CGLGetProcAddress learnt about the context (filled on first use).
    bool infoRead;
    bool es;
    int version; // major * 10 + minor
    void* extensions; // std::set<std::string>*, owned
};

void CGLDestroyProcInfo(CGLContextObj context);
