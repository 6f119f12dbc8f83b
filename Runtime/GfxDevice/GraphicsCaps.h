#pragma once

// The process-wide record of what the graphics hardware and driver can do. The
// back ends fill it while they create their device; everything else reads it.
// Only the fields that code in this tree reads are declared so far.

/// The OpenGL core and ES part of the capability record.
struct GraphicsCapsGLES
{
    enum { kMaxShaderPlatformKeywords = 10 };

    /// Platform names that compiled sub-programs for this device are listed under.
    const char* shaderPlatformKeywords[kMaxShaderPlatformKeywords];
    /// Entries of shaderPlatformKeywords in use.
    int shaderPlatformKeywordCount;

    GraphicsCapsGLES();
};

struct GraphicsCaps
{
    GraphicsCapsGLES gles;
};

/// The global capability record.
GraphicsCaps& GetGraphicsCaps();
