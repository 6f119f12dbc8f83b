#pragma once

#include <cstdint>

#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"

// The process-wide record of what the graphics hardware and driver can do. The
// back ends fill it while they create their device; everything else reads it.
// Flags named after their reader are filled by the back end that knows them.

/// The OpenGL core and ES part of the capability record.
struct GraphicsCapsGLES
{
    enum { kMaxShaderPlatformKeywords = 10 };

    /// OpenGL ES level of the context: 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1; 0 unknown.
    int32_t esLevel;
    /// The context's version.
    int32_t majorVersion;
    int32_t minorVersion;

    /// Platform names that compiled sub-programs for this device are listed under.
    const char* shaderPlatformKeywords[kMaxShaderPlatformKeywords];
    /// Entries of shaderPlatformKeywords in use.
    int shaderPlatformKeywordCount;

    // Filled by the GL core device's capability set-up (all zero until then).
    int32_t level;              ///< GfxDeviceLevelGL in force
    bool forceClamped;          ///< "force-clamped": extensions ignored, the level alone decides
    int32_t maxAttributes;
    int32_t maxSamples;
    int32_t hasVertexTextures;
    int32_t maxUniformBufferBindings;
    int32_t maxTransformFeedbackBuffers;
    int32_t maxShaderStorageBufferBindings;
    int32_t maxAtomicCounterBufferBindings;
    int32_t maxUniformBlockSize;
    int32_t maxVertexUniforms;
    int32_t esMajorVersion;     ///< major number of an "OpenGL ES" version string, else 0
    int32_t defaultRenderTextureFormat;
    int32_t memoryBufferTarget; ///< gl::BufferTarget used for buffer uploads without target-free binding
    bool isPowerVR, isMali, isAdreno, isTegra, isIntel, isAMD, isVivante, isNVIDIA;
    bool hasAdrenoQuirks, isPowerVROrMali;
    bool hasSRGB, hasSRGBDecode, hasDXTSRGB, hasPVRTCSRGB;
    bool hasES2Compatibility, hasES3Compatibility, hasES31Compatibility;
    bool hasProgramBinary, hasGeometryShader, hasTessellationShader;
    bool hasUniformBuffer, hasBufferStorage, useUniformBufferBones;
    bool hasDebugOutput, hasDebugKHR, dropClearNotice; ///< the debug-output layer's switches
    bool hasDebugLabel;
    bool hasBlitFramebuffer, hasReadDrawFramebuffer, hasSRGBWriteControl, hasMultisampleBlitScaled;
    bool hasInvalidateFramebuffer, hasDrawBuffers, requireDrawBufferNone, hasDepth24;
    int32_t textureSwizzleMode; ///< 0 none, 1 BGRA upload formats only, 2 texture swizzle
    bool hasTextureStorage, isNotDesktopLevel, hasHalfFloatLinear, hasFloatLinear, hasMultisampleTextures;
    bool hasTextureBaseLevel, isDesktopContext, hasTextureStorageES2, hasSamplerObjects;
    bool hasMapBuffer, hasMapBufferRange, hasQueryBufferObject, hasCopyBuffer, hasIndirectParameters;
    bool hasClearBufferObject, hasMapBufferRange2, hasVertexArrayObject;
    bool hasDrawIndirect, hasMultiDrawIndirect, hasDrawElementsBaseVertex, hasPackedDepthStencil;
    bool hasStencilTexturing, useAMDBlitWorkaround;
    bool hasHighpFragment, hasShaderTextureLod;
    bool disableUniformBuffers, bufferWriteFlag, isMaliBufferPath;
    bool isDesktopLevel, hasClearDepthf, hasDisjointTimerQuery, readbackFlag;
    bool hasInternalFormatQuery2, hasDirectStateAccess, hasNVDepthNonlinear, hasNVCoverageSample, framebufferFlag;
    bool excludeETCFromStorage; ///< ETC2/EAC formats are not allocated with immutable storage; false here
    bool hasSeamlessCubemap;    ///< desktop levels
    bool hasMultisampleRenderToTexture;
    bool hasTimerQuery, hasStereo, hasRenderTargetStencil, hasDepthTexture, hasHalfVertex;
    bool hasByteVertex; ///< signed byte vertex components can be read
    bool hasAdvancedBlend, hasAdvancedBlendCoherent, hasMipMaxLevel, hasDXT, isMobileGPU;
    bool unbindBuffersAfterUse;  ///< buffers are unbound after each buffer operation; false here
    bool renderbufferNoBind;     ///< renderbuffers get storage without a bind; false here
    bool buggyZeroColorMask;     ///< the driver mishandles a zero colour mask; false here
    bool srgbWriteOffForLinearTargets; ///< sRGB writes are turned off while only linear targets are bound; false here
    bool randomWriteFormats[22]; ///< random-write support by RenderTextureFormat

    GraphicsCapsGLES();
};

/// The text fields of the record live under the String label.
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemString, 16> > GraphicsCapsString;

class MTLDevice;

struct GraphicsCaps
{
    enum
    {
        kTextureFormatSlots = 62,
        kRenderTextureFormatSlots = 22,
        kBackEndBlockSize = 188
    };

    GraphicsCaps();

    GraphicsCapsString rendererString;
    GraphicsCapsString vendorString;
    GraphicsCapsString fixedFunctionString; ///< not read by shared code
    GraphicsCapsString versionString;
    GraphicsCapsString driverVersionString;

    int32_t vendorID;
    int32_t rendererID;
    int32_t shaderCaps;         ///< shader capability level; the deferred paths need 30
    int32_t vertexStreamLimit;
    float videoMemoryMB;
    bool usesOpenGLTextureCoords; ///< texture coordinates and clip space follow OpenGL
    bool usesHalfTexelOffset;
    int32_t maxVSyncCount;
    int32_t maxAnisoLevel;
    int32_t maxTexUnits;
    int32_t maxVertexAttribs;
    int32_t maxTexImageUnits;
    int32_t maxTextureSize;
    int32_t maxCubeMapSize;
    int32_t maxRenderTextureSize;
    int32_t maxMRTs;
    bool hasRenderTargetHDR;
    bool hasMixedBitDepthMRT; ///< multiple render targets may differ in bit depth

    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMultiSampleAutoResolve;
    bool hasMultiSample;
    bool hasBlendMinMax;
    bool hasRenderTargetBarrier;
    bool hasS3TCCompression;
    bool hasHardwareReport; ///< true by default
    bool hasAutoMipMapGeneration;

    bool supportsTextureFormat[kTextureFormatSlots];             ///< indexed by TextureFormat
    bool supportsRenderTextureFormat[kRenderTextureFormatSlots]; ///< indexed by RenderTextureFormat
    uint8_t backEndBlock[kBackEndBlockSize];                     ///< filled by the back ends; 0xFF until then

    bool hasStencilTarget;        ///< stencil attachments in render targets (GL framebuffer set-up)
    bool hasStencilBinding;       ///< stencil can be bound with depth (GL stencil binding)
    bool hasClearStencil;         ///< true by default; read by GraphicsHelper::Clear
    bool hasShadowCollectorPass;  ///< true by default; one of the shadow conditions
    bool hasImmediateQuads;       ///< true by default; read by DrawImmediate
    bool hasNativeQuad;           ///< quads drawn as such (legacy GL only); else dynamic chunks turn them into triangles
    bool hasTiledGPU;             ///< true by default; not read by shared code
    bool hasDynamicVBO;           ///< batches of immediate mode go to the dynamic vertex buffer
    bool useImmediateAttribSlots; ///< immediate mode binds its channels to attribute slots
    bool hasGPUSkinning;
    /// The most bones a mesh skinned on the device may have (the largest its
    /// bone storage takes); meshes with more are skinned on the CPU.
    int32_t maxGPUSkinningBones;
    bool hasSetTextureParams;
    bool updatesTexturesThroughImage; ///< textures change through their image in memory, not sub-rectangle uploads
    /// The frame reaches the screen through the screen manager's blit material
    /// (a lower-resolution frame scaled by the present); no device of this
    /// engine sets it: each copies its offscreen frame to the window itself.
    bool presentsThroughBlit;
    int32_t maxConstantBufferSize;

    bool has3DTexture;
    int32_t npotSupport; ///< non-power-of-two textures: 0 none, 1 restricted (no mips), 2 full
    int32_t imageEffectSupport;
    bool hasSRGBReadWrite;
    bool hasComputeShaders;
    bool hasInstancing;
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool hasStencil;
    bool hasRawShadowDepthSampling;
    bool hasNativeDepthTexture;
    bool hasNativeShadowMap;
    bool disableSoftShadows; ///< driver workaround: soft shadows are never used
    bool cubeShadowMapsNeedColor8;     ///< cube shadow maps store depth in 8-bit colour
    bool doubleShadowDepthBias;        ///< spot and point shadow maps need twice the constant bias
    bool shadowMapFilterAlwaysAllowed; ///< shadow maps may always be filtered
    bool shadowMapFilterForbidden;     ///< shadow maps are never filtered
    bool needsToSwizzleVertexColors;
    /// Shader channels a draw must feed even when the mesh lacks them (default streams); colour only unless a device sets more.
    uint32_t requiredShaderChannels;
    bool hasPrePassRenderLoop;   ///< derived by SharedCapsPostInitialize
    bool hasDeferredRenderLoop;  ///< derived by SharedCapsPostInitialize
    int32_t sparseTextureSupport;
    int32_t glVersion; ///< legacy OpenGL context version, major x 10 + minor

    bool glHasFramebufferBlit; ///< legacy OpenGL only
    int32_t glMaxSamples;      ///< legacy OpenGL only

    // Blend capabilities the shader runtime checks render states against.
    bool hasBlendSquare;        ///< source and destination colours as blend factors
    bool hasSeparateAlphaBlend; ///< alpha factors and operation apart from the colour ones
    bool hasBlendSub;           ///< subtract and reverse subtract
    bool hasBlendLogicOps;      ///< logical operations
    bool hasBlendAdvanced;      ///< advanced blend operations
    int32_t npotRenderTextureSupport; ///< non-power-of-two render textures: 0 none, 2 full

    // What render textures are checked against.
    bool supportsRenderTo3DTexture;
    bool supportsRenderTextureMipMaps;
    bool noMipMapsOnCubeRenderTextures;
    bool noMipMapsOn3DRenderTextures;
    bool supportsDepthStencilTexture;    ///< a 2D render texture's depth buffer can be sampled
    bool buggyPackedDepthStencil;
    bool renderTargetsNeedNoFlip;        ///< render targets share the screen's orientation
    bool halfRenderTextureFilterable;
    bool floatRenderTextureFilterable;
    bool clearsPartialViewport;          ///< Clear honours a viewport smaller than the target; true by default
    bool requiresFullClear;              ///< skybox cameras clear colour too (set from the GPU found); false by default
    /// Per RenderTextureFormat (and per DepthBufferFormat): bit n set when n samples are allowed; all set by default.
    uint32_t renderTextureSampleCountMask[kRenderTextureFormatSlots];
    uint32_t sRGBRenderTextureSampleCountMask[kRenderTextureFormatSlots];
    uint32_t depthSampleCountMask[3];

    GraphicsCapsGLES gles;
    GraphicsCapsGL gl;                    ///< legacy OpenGL part
    GraphicsCapsString driverLibraryString; ///< legacy OpenGL: the GL_VERSION string

    /// Fills the record from the current legacy (compatibility-profile) GL context.
    void InitGL();
    /// Fills the record for a Metal device.
    void InitMetal(MTLDevice* device);
    /// Driver-specific corrections of the parsed GL version.
    void AdjustBuggyVersionGL(int& version, int& major, int& minor) const;
    /// Chooses the driver workarounds by vendor, renderer and OS version.
    void DetectDriverBugsGL(int version);

    /// Derives the prepass and deferred flags once the device exists.
    void SharedCapsPostInitialize();
    /// The same with the machine's physical memory given (MB, 0 when unknown).
    void SharedCapsPostInitialize(int physicalMemoryMB);
    /// Empty when the current device's GPU is supported, else the refusal message.
    std::string CheckGPUSupported() const;
    /// The same for a given renderer (a GfxDeviceRenderer value).
    std::string CheckGPUSupported(int renderer) const;
    /// Releases the text fields and leaves them empty.
    void ClearMemory();
    /// ClearMemory on the global record.
    static void CleanupGraphicsCapsMemory();
};

/// The process-wide record, default-constructed before main.
extern GraphicsCaps gGraphicsCaps;

inline GraphicsCaps& GetGraphicsCaps()
{
    return gGraphicsCaps;
}
