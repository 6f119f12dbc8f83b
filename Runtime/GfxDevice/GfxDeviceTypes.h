#pragma once

// Enumerations shared by the graphics device, the shader runtime and the
// Lumora parser.

#include <cstdint>

/// The graphics API a device talks to. Numbers without a name no longer name a
/// renderer; GetGfxDeviceTypeName gives the names.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererOpenGL = 0,
    kGfxRendererD3D9 = 1,
    kGfxRendererD3D11 = 2,
    kGfxRendererPS3 = 3,
    kGfxRendererNull = 4,
    kGfxRendererXenon = 6,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererPSP2 = 12,
    kGfxRendererPS4 = 13,
    kGfxRendererXboxOne = 14,
    kGfxRendererPSM = 15,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
    kGfxRendererD3D12 = 18,
    kGfxRendererN3DS = 19,
    kGfxRendererWiiU = 20,
    kGfxRendererCount = 21
};

/// How the main thread reaches the API device.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0,      ///< the API device is used directly
    kGfxThreadingModeThreaded = 1,    ///< a client records commands for the render thread
    kGfxThreadingModeNonThreaded = 2, ///< a client without a render thread
    kGfxThreadingModeNotForced = 3    ///< only as the forced mode: nothing forced
};

/// OpenGL levels: 1 to 4 OpenGL ES 2.0, 3.0, 3.1, 3.1 AEP; 5 legacy OpenGL; 6 to 13 OpenGL core 3.2 to 4.5.
enum GfxDeviceLevelGL : int32_t
{
    kGfxLevelUninitialized = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelLegacy = 5,
    kGfxLevelCore32 = 6,
    kGfxLevelCore33 = 7,
    kGfxLevelCore40 = 8,
    kGfxLevelCore41 = 9,
    kGfxLevelCore42 = 10,
    kGfxLevelCore43 = 11,
    kGfxLevelCore44 = 12,
    kGfxLevelCore45 = 13
};

/// Flags of device creation (InitializeGfxDevice, CreateClientGfxDevice).
enum GfxDeviceCreationFlags : uint32_t
{
    kGfxCreateThreaded = 1,        ///< a render thread replays the commands
    kGfxCreateRealDeviceFlag = 2,  ///< passed on to the API device's creation
    kGfxCreateNoClient = 4,        ///< create and return the API device itself
    kGfxCreateNoWorker = 8,        ///< a client without a real device behind it
    kGfxCreateWorkerOnCaller = 16, ///< keep the worker on the calling thread even when threaded
    kGfxCreateSecondaryClient = 32 ///< not the main device; owns no worker
};

/// Stencil test description: enabled, masks, then per face (front, back) the
/// compare function and the pass, fail and depth-fail operations.
struct GfxStencilState
{
    uint8_t stencilEnable;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t stencilFuncFront, stencilPassOpFront, stencilFailOpFront, stencilZFailOpFront;
    uint8_t stencilFuncBack, stencilPassOpBack, stencilFailOpBack, stencilZFailOpBack;
    uint8_t padding; ///< zero: descriptions are compared as 12 raw bytes
};

/// 32-bit handles; 0 means none.
typedef uint32_t TextureID;
typedef uint32_t ComputeBufferID;

enum GfxBufferTarget : int32_t
{
    kGfxBufferTargetVertex = 0,
    kGfxBufferTargetIndex = 1,
    kGfxBufferTargetCount = 2
};

/// How a buffer is updated (static, dynamic, ...); the back ends interpret it.
enum GfxBufferMode : int32_t
{
    kGfxBufferModeImmutable = 0,
    kGfxBufferModeDynamic = 1
};

/// What a buffer holds, for the buffer accounting; 0 is ordinary mesh data.
enum GfxBufferLabel : int32_t
{
    kGfxBufferLabelDefault = 0,
    kGfxBufferLabelInternal = 1
};

/// The two default vertex streams of two colours per vertex.
enum GfxDefaultVertexBufferType : int32_t
{
    kGfxDefaultVertexBufferWhiteBlack = 0,
    kGfxDefaultVertexBufferRedBlue = 1,
    kGfxDefaultVertexBufferCount = 2
};

// Enumerations owned by their own subsystems; declared here so that the device
// interface can pass them.
enum TextureFormat : int32_t;
enum TextureColorSpace : int32_t;
enum RenderTextureFormat : int32_t;
enum DepthBufferFormat : int32_t;
enum TextureFilterMode : int32_t;
enum TextureWrapMode : int32_t;
enum ShadowSamplingMode : int32_t;
enum ShaderGpuProgramType : int32_t;
enum GfxPrimitiveType : int32_t;
enum GfxPresentMode : int32_t;
enum CullMode : int32_t;
enum CubemapFace : int32_t;
enum StereoscopicEye : int32_t;

/// A shader's vertex inputs; -1 means none.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8
};

/// The inputs of the device's vertex layout; -1 means none.
enum VertexComponent
{
    kVertexCompNone = -1,
    kVertexCompVertex = 0,
    kVertexCompColor = 1,
    kVertexCompNormal = 2,
    kVertexCompTexCoord = 3,
    kVertexCompTexCoord0 = 4,
    kVertexCompTexCoord7 = 11,
    kVertexCompAttrib0 = 12,
    kVertexCompAttrib15 = 27,
    kVertexCompCount = 28
};

/// Value type of a shader parameter.
enum ShaderParamType
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamHalf = 3,
    kShaderParamShort = 4
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5
};

/// Shader stage; also the index of a pass's program slots.
enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6
};
