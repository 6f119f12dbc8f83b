#pragma once

// What the legacy OpenGL device (compatibility-profile context) adds to the
// capability record, the few GL queries its capability set-up makes, and the
// GL debug-output hook and error check.

#include <cstdint>

/// Legacy OpenGL fields of the capability record and its driver workarounds.
/// All zero until GraphicsCaps::InitGL fills them.
struct GraphicsCapsGL
{
    bool isNVIDIA;
    bool isAMD;
    bool usesGLClipDepth;         ///< projection matrices keep the GL clip depth range -1 to 1
    bool needsScreenBlitMaterial; ///< read by the player's frame rendering
    bool hasHalfFloatVertex;
    bool hasSeamlessCubemap;
    int32_t maxTexCoords;
    bool hasMapBufferRange;
    bool hasInvalidateSubdata;
    bool hasFlushBufferRangeApple;
    bool hasAppleFence;
    bool hasTimerQuery;
    bool hasPackedDepthStencil;
    bool hasTwoSidedStencil;
    bool supportsCameraDepthTexture;
    bool drawImmediateOption;
    bool hasShadowMapSupport;
    bool disableUniformCache;
    bool hasStereoscopic;

    // Driver workarounds (cleared, then chosen, by DetectDriverBugsGL).
    bool colorBufferForDepthOnlyTargets; ///< depth-format colour surfaces get an RGBA8 colour renderbuffer
    bool forceDepth24;                   ///< never set by this device
    bool nvidiaOSWorkaround;
    bool deferredSlowPath;
    bool amdGBufferWorkaround;           ///< read by the deferred G-buffer pass
    bool srgbOffForDepthResolve;         ///< sRGB write off around depth resolves
    bool srgbWriteOnlySRGBTargets;       ///< sRGB write off while the colour targets are linear

    GraphicsCapsGL();
};

/// The GL queries of the capability set-up and the debug hook, resolved from
/// the current context (tests install scripted ones).
struct CapsEntriesGL
{
    typedef void (*DebugCallbackGL)(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                                    const char* message, const void* userData);

    const unsigned char* (*getString)(unsigned name);
    void (*getIntegerv)(unsigned name, int* values);
    void (*getBooleanv)(unsigned name, unsigned char* values);
    void (*getQueryiv)(unsigned target, unsigned name, int* values);
    unsigned (*getError)();
    void (*enable)(unsigned capability);
    void (*debugMessageControlARB)(unsigned source, unsigned type, unsigned severity, int count, const unsigned* ids,
                                   unsigned char enabled);
    void (*debugMessageCallbackARB)(DebugCallbackGL callback, const void* userData);
};

/// Entries that the capability code calls: the installed ones, else those of
/// the current context (resolved on each call while none are installed).
const CapsEntriesGL& GetCapsEntriesGL();
/// Installs entries (tests); null returns to the current context's.
void SetCapsEntriesGL(const CapsEntriesGL* entries);

/// Whether the GL_EXTENSIONS string contains name (substring search).
bool QueryExtensionGL(const char* name);

/// Parses a GL_VERSION string: major digits, '.', one minor digit; a byte above
/// 127 stops parsing. Returns major x 10 + minor; major is at most 99.
int ParseVersionStringGL(const char* text, int& major, int& minor);

/// Installs DebugOutputGL as the debug callback when GL_ARB_debug_output is present.
void initDebugOutputGL();
/// The debug callback: one console line per driver message.
void DebugOutputGL(unsigned source, unsigned type, unsigned id, unsigned severity, int length, const char* message,
                   const void* userData);
/// Reads one GL error and logs it (mode 2) with the prefix, at file and line.
void CheckErrorGL(const char* prefix, const char* file, int line);
