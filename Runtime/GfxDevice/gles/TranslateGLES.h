/*
 * Declares the translator between engine enumerations and GL constants, with the gl enums that
 * serve as indexes into its tables. Those enum values are array positions, so their order has to
 * match the tables in the implementation. Non-static members read per-device arrays that Init
 * fills; static members work without an object. The gl::IsFormat functions take only a format and
 * find the translator through the global device.
 */
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GraphicsCaps;

namespace gl
{
// Only the two limits are named. The values between them are row numbers of the descriptor table
// and appear as plain integers in the code.
enum TexFormat : int32_t { kTexFormatNone = 0, kTexFormatCount = 73 };
enum TextureSwizzleFunc : int32_t { kSwizzleNone = 0 };
// The values index the two framebuffer slots; on devices without separate targets both slots hold
// the same GL constant.
enum FramebufferTarget : int32_t { kDrawFramebuffer = 0, kReadFramebuffer = 1 };
/// Non-indexed 0 to 9, then the indexed targets 10 to 13.
enum BufferTarget : int32_t
{
    kElementArrayBuffer = 0, kArrayBuffer, kCopyWriteBuffer, kCopyReadBuffer, kPixelPackBuffer, kPixelUnpackBuffer,
    kDispatchIndirectBuffer, kDrawIndirectBuffer, kParameterBuffer, kQueryBuffer,
    kUniformBuffer, kTransformFeedbackBuffer, kShaderStorageBuffer, kAtomicCounterBuffer, kBufferTargetCount
};
// A new value needs an entry at the same position in the table of Enable, which does not check its
// length against kEnabledCapCount.
enum EnabledCap : int32_t
{
    kBlend = 0, kColorLogicOp, kCullFace, kDebugOutput, kDebugOutputSynchronous, kDepthClamp, kDepthTest, kDither,
    kFramebufferSRGB, kLineSmooth, kMultisample, kPolygonOffsetFill, kPolygonOffsetLine, kPolygonOffsetPoint,
    kPolygonSmooth, kPrimitiveRestart, kPrimitiveRestartFixedIndex, kRasterizerDiscard, kSampleAlphaToCoverage,
    kSampleAlphaToOne, kSampleCoverage, kSampleShading, kSampleMask, kScissorTest, kStencilTest,
    kTextureCubeMapSeamless, kProgramPointSize, kEnabledCapCount
};
/// Object kinds of the debug-label calls (those the device labels named).
enum ObjectType : int32_t { kObjectTypeTexture = 8, kObjectTypeRenderbuffer = 9, kObjectTypeFramebuffer = 10, kObjectTypeCount = 11 };
enum ShaderStage : int32_t { kVertexShaderStage = 0, kTessControlShaderStage, kTessEvaluationShaderStage, kGeometryShaderStage, kFragmentShaderStage, kComputeShaderStage, kShaderStageCount };

/// Flag bits of a format descriptor.
constexpr uint32_t kFormatCompressed = 1, kFormatBlock4x4 = 2, kFormatImmutable = 4, kFormatDepth = 8,
                   kFormatStencil = 16, kFormatFloat = 32, kFormatHalf = 64, kFormatInteger = 128;

// What a texture upload needs to know about one format. Compressed formats have externalFormat and
// type 0, so test kFormatCompressed before using those two.
struct FormatDesc
{
    uint32_t internalFormat;
    uint32_t externalFormat;
    uint32_t type;
    uint32_t flags;
    // Row number in the range GetTextureSwizzle accepts; the descriptors use 1 to 8, and 0 only in
    // the empty row.
    uint32_t swizzle;
};

bool IsFormatDepthStencil(TexFormat format);
bool IsFormatFloat(TexFormat format);
bool IsFormatHalf(TexFormat format);
bool IsFormatIEEE754(TexFormat format);
bool IsFormatInteger(TexFormat format);
} // namespace gl

/// Engine enumerations to GL values for one device; the caps-dependent tables
/// are filled by Init.
class TranslateGLES
{
public:
    // The arrays have no initial values, so no non-static lookup is meaningful before this call.
    // Calling it again overwrites them.
    void Init(const GraphicsCaps& caps, GfxDeviceLevelGL level);

    const gl::FormatDesc& GetFormatDesc(gl::TexFormat format) const;
    gl::TexFormat GetFormat(TextureFormat format, TextureColorSpace colorSpace) const;
    gl::TexFormat GetFormat(RenderTextureFormat format, TextureColorSpace colorSpace) const;
    gl::TexFormat GetFormat(DepthBufferFormat format) const;
    /// The engine format of a GL internal format (3 for formats not in the table).
    gl::TexFormat GetFormatGLES(uint32_t internalFormat) const;

    uint32_t GetTextureTarget(TextureDimension dimension) const;
    TextureDimension GetTextureTargetDimension(uint32_t target) const;
    // This and the next three accessors index their arrays without a range check, unlike
    // GetFormatDesc, so the argument must be a valid position. The count values of the enums are
    // already one too far.
    uint32_t FramebufferTarget(gl::FramebufferTarget target) const { return m_FramebufferTarget[target]; }
    uint32_t GetBufferTarget(gl::BufferTarget target) const { return m_BufferTarget[target]; }
    uint32_t VertexType(int channelFormat) const { return m_VertexType[channelFormat]; }
    uint32_t ObjectType(gl::ObjectType type) const { return m_ObjectType[type]; }

    static gl::TexFormat MakeSRGB(gl::TexFormat format);
    static uint32_t Func(int compareFunction);
    static uint32_t StencilOperation(int op);
    static uint32_t BlendFactor(int mode);
    static uint32_t BlendEquation(int op);
    static uint32_t Topology(int primitive);
    static uint32_t FilterMin(int filter, bool hasMips);
    static uint32_t FilterMag(int filter);
    static uint32_t Wrap(int wrap);
    static uint32_t FramebufferRead(int read);
    static uint32_t FramebufferMask(int mask);
    static uint32_t GetShaderStage(gl::ShaderStage stage);
    static gl::ShaderStage GetShaderStageFromGL(uint32_t glStage);
    static const char* GetShaderTitle(gl::ShaderStage stage);
    static uint32_t Enable(gl::EnabledCap cap);
    static const uint32_t* GetTextureSwizzle(gl::TextureSwizzleFunc func);
    static uint32_t MemoryBarrierBits(int type);
    static uint8_t VertexArrayKindBitfield(int kind);
    static uint8_t VertexArraySizeBitfield(int size);
    static uint8_t VertexArrayTypeBitfield(int format);

private:
    uint32_t m_FramebufferTarget[2];
    // Slots for 2D, 3D and cube; the 3D slot holds GL_INVALID_ENUM_VALUE on devices without 3D
    // textures.
    uint32_t m_TextureTarget[3];
    gl::FormatDesc m_Formats[gl::kTexFormatCount];
    uint8_t m_TextureFormat[62];
    // Wider than m_TextureFormat because one entry is 0xFFFFFFFF, which marks a format without
    // translation.
    uint32_t m_RenderTextureFormat[22];
    uint8_t m_DepthFormat[3];
    uint32_t m_VertexType[5];
    uint32_t m_BufferTarget[gl::kBufferTargetCount];
    // Slots 0 to 7 are filled too, although gl::ObjectType names only 8 to 10.
    uint32_t m_ObjectType[gl::kObjectTypeCount];
};
