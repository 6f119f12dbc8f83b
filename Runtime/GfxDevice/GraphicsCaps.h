#pragma once

// The process-wide record of what the graphics hardware and driver can do. The
// back ends fill it while they create their device; everything else reads it.
// Only the fields that code in this tree reads are declared so far.

#include <cstdint>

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
    enum { kTextureFormatSlots = 62 };

    GraphicsCaps();

    /// Indexed by TextureFormat: whether the device samples the format natively
    /// (by default formats 0 to 21).
    bool supportsTextureFormat[kTextureFormatSlots];
    /// Non-power-of-two texture support: 0 none, 1 restricted (no mips), 2 full.
    int32_t npotSupport;
    int32_t maxTextureSize; ///< the largest texture side the device accepts (256 until a device says more)
    GraphicsCapsGLES gles;
};

/// The global capability record.
GraphicsCaps& GetGraphicsCaps();
