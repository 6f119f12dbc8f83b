/*
 * Turns engine enumerations and formats into OpenGL and OpenGL ES constants, and translates some
 * of them back. Init reads the capabilities and the level, settles the device-dependent choices
 * and stores them in member arrays, so it has to run before the non-static lookups. A format query
 * takes two steps: an engine format maps to a gl::TexFormat number, moved to its sRGB neighbour on
 * request, and GetFormatDesc turns that number into GL formats, type, flags and swizzle. The
 * static lookups read constant tables and need no Init. The gl::IsFormat helpers go through the
 * global device's translator.
 */
#include "Runtime/GfxDevice/gles/TranslateGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/GLTypesGLES.h"

namespace
{
// Engine texture format value to gl::TexFormat number, with 0 for values that have no entry.
// Several inputs may share a result: values 48 and 54 both give 61, the first ASTC row.
const uint8_t kTextureFormatMap[62] = {
    0, 13, 18, 1, 3, 9, 25, 15, 5, 14, 33, 35, 37, 17, 7, 19, 20, 21, 22, 23, 25, 0, 0, 24, 0, 0, 0, 0, 0, 0, 39, 43,
    41, 45, 49, 47, 48, 0, 0, 0, 0, 57, 58, 59, 60, 51, 53, 55, 61, 63, 65, 67, 69, 71, 61, 63, 65, 67, 69, 71, 0, 0};
// The entries are 32 bits wide because the last one is 0xFFFFFFFF, which GetFormat rejects by
// comparing it with kTexFormatCount.
const uint32_t kRenderTextureFormatMap[22] = {3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 28, 27, 26, 7, 0xFFFFFFFFu};
// No depth, row 29 with 16-bit depth, and row 30, whose GL format Init picks from the
// capabilities.
const uint8_t kDepthFormatMap[3] = {0, 29, 30};

// An inclusive range over numeric level values, so it depends on how GfxDeviceLevelGL is numbered;
// renumbering that enum changes which levels pass.
bool IsLevelCore(int level) { return level >= 6 && level <= 13; }
} // namespace

// Puts the device-dependent variants into locals first, builds a format table on the stack from
// them and copies it into m_Formats. The lookups afterwards never consult the capabilities again.
void TranslateGLES::Init(const GraphicsCaps& caps, GfxDeviceLevelGL level)
{
    const GraphicsCapsGLES& g = caps.gles;
    // Without separate read and draw framebuffers both slots hold GL_FRAMEBUFFER, so callers can
    // use either one without testing the capability.
    m_FramebufferTarget[0] = g.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTarget[1] = g.hasReadDrawFramebuffer ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_TextureTarget[0] = GL_TEXTURE_2D;
    // A missing 3D capability is recorded as the invalid value, which GetTextureTarget then hands
    // out for kTexDim3D.
    m_TextureTarget[1] = caps.has3DTexture ? GL_TEXTURE_3D : GL_INVALID_ENUM_VALUE;
    m_TextureTarget[2] = GL_TEXTURE_CUBE_MAP;

    const bool es2 = level == kGfxLevelES2;
    // S is ORed into the flags of the rows below, so one capability decides whether they are
    // marked immutable. Row 13 has its own flags, and the ETC rows can opt out through etcFlags.
    const uint32_t S = g.hasTextureStorage ? gl::kFormatImmutable : 0;
    // ES 2.0 without texture storage needs unsized names here, because its glTexImage2D expects
    // the internal format to equal the external one.
    const bool sized = !(es2 && !g.hasTextureStorage);
    // The stencil bit of row 30 comes from this capability, not from the GL format chosen for the
    // row, and IsFormatDepthStencil depends on it.
    const uint32_t stencil = caps.hasStencil ? gl::kFormatStencil : 0;
    // Internal and external formats in pairs: a and b serve rows 2 and 6, c and d row 4, e and f
    // row 7. Row 8 combines c with f.
    uint32_t a, b, c, d, e, f;
    if (g.hasSRGB)
    {
        a = sized ? GL_SRGB8 : GL_SRGB_EXT;
        b = sized ? GL_RGB : GL_SRGB_EXT;
        c = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
        d = sized ? GL_RGBA : GL_SRGB_ALPHA_EXT;
    }
    else
    {
        // Without sRGB support the same rows receive linear formats, so an sRGB request still
        // finds a filled descriptor but is sampled without conversion.
        a = sized ? GL_RGB8 : GL_RGB;
        b = GL_RGB;
        c = sized ? GL_RGBA8 : GL_RGBA;
        d = GL_RGBA;
    }
    e = sized ? GL_RGBA8 : GL_RGBA;
    f = GL_RGBA;
    // Swizzle mode 1 uploads rows 7 and 8 as GL_BGRA. The internal format of row 7 then depends on
    // the device: GL_RGBA8 for levels accepted by IsLevelCore, otherwise GL_BGRA8_EXT with texture
    // storage and plain GL_BGRA without it.
    if (g.textureSwizzleMode == 1)
    {
        f = GL_BGRA;
        e = IsLevelCore(level) ? GL_RGBA8 : (g.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA);
    }
    // In swizzle mode 2 alpha-only data is kept in the red channel, and swizzle 7 of row 13 routes
    // red back into alpha.
    const uint32_t alpha = g.textureSwizzleMode == 2 ? GL_R8 : GL_ALPHA;
    const uint32_t alphaExternal = g.textureSwizzleMode == 2 ? GL_RED : GL_ALPHA;
    // Keeps row 13 mutable on ES 2.0 and in swizzle mode 0, even where texture storage exists.
    const uint32_t alphaFlags = es2 ? 0 : (g.hasTextureStorage && g.textureSwizzleMode != 0 ? gl::kFormatImmutable : 0);
    // The OES token has a different numeric value from the core GL_HALF_FLOAT, so the two cannot
    // be interchanged.
    const uint32_t half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    // Also the last fallback for k0 below, so the nonlinear variant can turn up in row 30 as well
    // as in row 29.
    const uint32_t j = g.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    // Internal format, external format and type of row 30, tried in order: packed 24-bit depth
    // with stencil, 24-bit depth alone, then the 16-bit format of row 29.
    uint32_t k0, k1, k2;
    if (g.hasPackedDepthStencil)
        k0 = GL_DEPTH24_STENCIL8, k1 = GL_DEPTH_STENCIL, k2 = GL_UNSIGNED_INT_24_8;
    else if (g.hasDepth24)
        k0 = GL_DEPTH_COMPONENT24, k1 = GL_DEPTH_COMPONENT, k2 = GL_UNSIGNED_BYTE;
    else
        k0 = j, k1 = GL_DEPTH_COMPONENT, k2 = GL_UNSIGNED_SHORT;
    const uint32_t C = gl::kFormatCompressed;
    // ETC formats can be kept out of immutable storage separately, even when the device has
    // texture storage for everything else.
    const uint32_t etcFlags = C | gl::kFormatBlock4x4 | (g.excludeETCFromStorage ? 0 : S);

    // The position of a row is its gl::TexFormat number, and the maps above, MakeSRGB and
    // GetFormatGLES hold those numbers as literals. Inserting or moving a row means renumbering
    // all of them. Compressed rows leave external format and type at 0 because
    // glCompressedTexImage2D takes neither. Where the DXT or PVRTC sRGB capability is missing, the
    // sRGB row repeats the linear format.
    const gl::FormatDesc table[gl::kTexFormatCount] = {
        {0, 0, 0, 0, 0},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3},
        {a, b, GL_UNSIGNED_BYTE, S, 3},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4},
        {c, d, GL_UNSIGNED_BYTE, S, 4},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 5},
        {a, b, GL_UNSIGNED_BYTE, S, 5},
        {e, f, GL_UNSIGNED_BYTE, S, 6},
        {c, f, GL_UNSIGNED_BYTE, S, 6},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8},
        {sized ? (uint32_t)GL_SRGB8_ALPHA8 : (uint32_t)GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, S, 8},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1},
        {alpha, alphaExternal, GL_UNSIGNED_BYTE, alphaFlags, 7},
        {GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6},
        {GL_R16F, GL_RED, half, S | gl::kFormatHalf, 1},
        {GL_RG16F, GL_RG, half, S | gl::kFormatHalf, 2},
        {GL_RGBA16F, GL_RGBA, half, S | gl::kFormatHalf, 4},
        {GL_R32F, GL_RED, GL_FLOAT, S | gl::kFormatFloat, 1},
        {GL_RG32F, GL_RG, GL_FLOAT, S | gl::kFormatFloat, 2},
        {GL_RGB32F, GL_RGB, GL_FLOAT, S | gl::kFormatFloat, 3},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, S | gl::kFormatFloat, 4},
        {GL_R32I, GL_RED_INTEGER, GL_INT, S | gl::kFormatInteger, 1},
        {GL_RG32I, GL_RG_INTEGER, GL_INT, S | gl::kFormatInteger, 2},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S | gl::kFormatInteger, 4},
        {j, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | gl::kFormatDepth, 4},
        {k0, k1, k2, S | gl::kFormatDepth | stencil, 4},
        {GL_STENCIL_INDEX8, 0, 0, S | stencil, 4},
        {GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, S | C | gl::kFormatBlock4x4, 3},
        {g.hasDXTSRGB ? (uint32_t)GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : (uint32_t)GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, S | C | gl::kFormatBlock4x4, 3},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, S | C | gl::kFormatBlock4x4, 4},
        {g.hasDXTSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : (uint32_t)GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, S | C | gl::kFormatBlock4x4, 4},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, S | C | gl::kFormatBlock4x4, 4},
        {g.hasDXTSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : (uint32_t)GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, S | C | gl::kFormatBlock4x4, 4},
        {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, S | C, 3},
        {g.hasPVRTCSRGB ? (uint32_t)GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, S | C, 3},
        {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, S | C, 3},
        {g.hasPVRTCSRGB ? (uint32_t)GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, S | C, 3},
        {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, S | C, 4},
        {g.hasPVRTCSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, S | C, 4},
        {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, S | C, 4},
        {g.hasPVRTCSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, S | C, 4},
        {GL_ATC_RGB_AMD, 0, 0, S | C | gl::kFormatBlock4x4, 3},
        {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, S | C | gl::kFormatBlock4x4, 4},
        {es2 ? (uint32_t)GL_ETC1_RGB8_OES : (uint32_t)GL_COMPRESSED_RGB8_ETC2, 0, 0, etcFlags, 3},
        {es2 ? (uint32_t)GL_ETC1_RGB8_OES : (uint32_t)GL_COMPRESSED_SRGB8_ETC2, 0, 0, etcFlags, 3},
        {GL_COMPRESSED_RGB8_ETC2, 0, 0, etcFlags, 3},
        {GL_COMPRESSED_SRGB8_ETC2, 0, 0, etcFlags, 3},
        {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, etcFlags, 4},
        {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, etcFlags, 4},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, etcFlags, 4},
        {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, etcFlags, 4},
        {GL_COMPRESSED_R11_EAC, 0, 0, etcFlags, 1},
        {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, etcFlags, 1},
        {GL_COMPRESSED_RG11_EAC, 0, 0, etcFlags, 2},
        {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, etcFlags, 2},
    };
    // Stops after row 60, the last one written out above; entries 61 to 72 are computed by the
    // ASTC loop.
    for (int i = 0; i < 61; ++i)
        m_Formats[i] = table[i];
    // ASTC pairs 4x4, 5x5, 6x6, 8x8, 10x10, 12x12.
    static const uint32_t kAstcOffsets[6] = {0, 2, 4, 7, 0xB, 0xD};
    // The KHR constants are consecutive and include non-square block sizes, hence the uneven
    // offsets. For i = 3 the offset 7 selects 8x8, stored as linear in entry 67 and as sRGB in
    // entry 68.
    for (int i = 0; i < 6; ++i)
    {
        m_Formats[61 + 2 * i] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR + kAstcOffsets[i], 0, 0, S | C, 4};
        // The sRGB version has to sit directly after its linear partner, because MakeSRGB gets
        // from one to the other by adding 1.
        m_Formats[62 + 2 * i] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR + kAstcOffsets[i], 0, 0, S | C, 4};
    }

    // These three maps do not vary by device; the GetFormat overloads read them from the members.
    for (int i = 0; i < 62; ++i)
        m_TextureFormat[i] = kTextureFormatMap[i];
    for (int i = 0; i < 22; ++i)
        m_RenderTextureFormat[i] = kRenderTextureFormatMap[i];
    for (int i = 0; i < 3; ++i)
        m_DepthFormat[i] = kDepthFormatMap[i];

    // The slot is the number callers pass to VertexType. Slot 1 needs the OES token on ES 2.0,
    // just as the half-float format rows do.
    m_VertexType[0] = GL_FLOAT;
    m_VertexType[1] = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    m_VertexType[2] = GL_UNSIGNED_BYTE;
    m_VertexType[3] = GL_BYTE;
    m_VertexType[4] = GL_UNSIGNED_INT;

    // Has to stay in the order of gl::BufferTarget, since GetBufferTarget indexes it directly. No
    // capability is consulted, so a target being listed does not mean that the device supports it.
    static const uint32_t kBufferTargets[gl::kBufferTargetCount] = {
        GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER, GL_PIXEL_PACK_BUFFER,
        GL_PIXEL_UNPACK_BUFFER, GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_PARAMETER_BUFFER_ARB_,
        GL_QUERY_BUFFER, GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    for (int i = 0; i < gl::kBufferTargetCount; ++i)
        m_BufferTarget[i] = kBufferTargets[i];

    // The KHR and EXT debug-label extensions use different tokens for these six kinds of object.
    // From slot 6 on the tokens are the same in both, so no choice is needed.
    const uint32_t khr[6] = {GL_BUFFER, GL_SHADER, GL_PROGRAM, GL_VERTEX_ARRAY, GL_QUERY, GL_PROGRAM_PIPELINE};
    const uint32_t ext[6] = {GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT, GL_VERTEX_ARRAY_OBJECT_EXT,
                             GL_QUERY_OBJECT_EXT, GL_PROGRAM_PIPELINE_OBJECT_EXT};
    for (int i = 0; i < 6; ++i)
        m_ObjectType[i] = g.hasDebugKHR ? khr[i] : ext[i];
    m_ObjectType[6] = GL_TRANSFORM_FEEDBACK;
    m_ObjectType[7] = GL_SAMPLER;
    m_ObjectType[8] = GL_TEXTURE;
    m_ObjectType[9] = GL_RENDERBUFFER;
    m_ObjectType[10] = GL_FRAMEBUFFER;
}

// A number outside the table yields row 0, whose fields are all zero; a negative one counts as
// outside because the unsigned cast makes it huge. The reference points into this object and is
// valid only as long as the object is.
const gl::FormatDesc& TranslateGLES::GetFormatDesc(gl::TexFormat format) const
{
    return m_Formats[(unsigned)format < gl::kTexFormatCount ? format : 0];
}

// Any non-zero colour space asks for sRGB. Format value 10 maps to 33, which MakeSRGB turns into
// 34; value 9 maps to 14, which has no sRGB partner and comes back unchanged.
gl::TexFormat TranslateGLES::GetFormat(TextureFormat format, TextureColorSpace colorSpace) const
{
    if ((unsigned)format >= 62)
        return gl::kTexFormatNone;
    gl::TexFormat result = (gl::TexFormat)m_TextureFormat[format];
    return colorSpace != 0 ? MakeSRGB(result) : result;
}

gl::TexFormat TranslateGLES::GetFormat(RenderTextureFormat format, TextureColorSpace colorSpace) const
{
    // The second test stops the 0xFFFFFFFF entry before the cast. Format value 0 passes and gives
    // 3, or 4 when sRGB is requested.
    if ((unsigned)format >= 22 || m_RenderTextureFormat[format] >= gl::kTexFormatCount)
        return gl::kTexFormatNone;
    gl::TexFormat result = (gl::TexFormat)m_RenderTextureFormat[format];
    return colorSpace != 0 ? MakeSRGB(result) : result;
}

gl::TexFormat TranslateGLES::GetFormat(DepthBufferFormat format) const
{
    return (unsigned)format < 3 ? (gl::TexFormat)m_DepthFormat[format] : gl::kTexFormatNone;
}

gl::TexFormat TranslateGLES::GetFormatGLES(uint32_t internalFormat) const
{
    // Fixed answers for names that the search below might miss, depending on what Init stored.
    // GL_DEPTH_COMPONENT24, for example, gives 30 even when row 30 holds GL_DEPTH24_STENCIL8.
    switch (internalFormat)
    {
        case GL_ALPHA: case GL_ALPHA8: return (gl::TexFormat)13;
        case 0x803E: return (gl::TexFormat)14;
        case GL_R16: case GL_R16F: return (gl::TexFormat)19;
        case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return (gl::TexFormat)29;
        case GL_DEPTH_COMPONENT24: case GL_DEPTH24_STENCIL8: return (gl::TexFormat)30;
        case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: return (gl::TexFormat)4;
        case GL_SRGB8: return (gl::TexFormat)2;
        case GL_BGRA8_EXT: return (gl::TexFormat)7;
        case GL_ETC1_RGB8_OES: return (gl::TexFormat)49;
        case GL_COMPRESSED_SRGB8_ETC2: case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC: return (gl::TexFormat)3;
        default: break;
    }
    // Starts at 1 to skip the empty row and returns the lowest match. GL_RGBA4 is in rows 17 and
    // 18 and gives 17, so a round trip through the GL name can lose the swizzle.
    for (int i = 1; i < gl::kTexFormatCount; ++i)
        if (m_Formats[i].internalFormat == internalFormat)
            return (gl::TexFormat)i;
    return (gl::TexFormat)3;
}

uint32_t TranslateGLES::GetTextureTarget(TextureDimension dimension) const
{
    switch (dimension)
    {
        case kTexDim2D: return m_TextureTarget[0];
        case kTexDim3D: return m_TextureTarget[1];
        case kTexDimCube: return m_TextureTarget[2];
        default: return GL_INVALID_ENUM_VALUE;
    }
}

TextureDimension TranslateGLES::GetTextureTargetDimension(uint32_t target) const
{
    // Works from the GL constants alone, so GL_TEXTURE_3D is recognised even when Init stored no
    // 3D target. Unknown targets give -1, which callers have to test for.
    switch (target)
    {
        case GL_TEXTURE_2D: return kTexDim2D;
        case GL_TEXTURE_3D: return kTexDim3D;
        case GL_TEXTURE_CUBE_MAP: return kTexDimCube;
        default: return (TextureDimension)-1;
    }
}

// The listed numbers are linear rows followed directly by their sRGB version. Others come back as
// they are, including rows that are already sRGB, so a second call changes nothing: 3 gives 4, and
// 4 stays 4. The odd rows 47, 57 and 59 are left out because the row after each is a different
// format rather than an sRGB twin.
gl::TexFormat TranslateGLES::MakeSRGB(gl::TexFormat format)
{
    switch ((int)format)
    {
        case 1: case 3: case 5: case 7: case 9: case 33: case 35: case 37: case 39: case 41: case 43: case 45:
        case 49: case 51: case 53: case 55: case 61: case 63: case 65: case 67: case 69: case 71:
            return (gl::TexFormat)(format + 1);
        default: return format;
    }
}

// The table must be a real array, because sizeof on a pointer would give a wrong length. The
// unsigned cast lets one comparison reject negative indexes too. The index is evaluated twice, so
// it should have no side effects.
#define GLES_TABLE_LOOKUP(table, index) ((unsigned)(index) < sizeof(table) / sizeof(table[0]) ? table[index] : GL_INVALID_ENUM_VALUE)

uint32_t TranslateGLES::Func(int f)
{
    // Both ends of the range, 0 and 8, translate to GL_ALWAYS.
    static const uint32_t t[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return GLES_TABLE_LOOKUP(t, f);
}
uint32_t TranslateGLES::StencilOperation(int op)
{
    static const uint32_t t[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return GLES_TABLE_LOOKUP(t, op);
}
uint32_t TranslateGLES::BlendFactor(int m)
{
    static const uint32_t t[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
    return GLES_TABLE_LOOKUP(t, m);
}
uint32_t TranslateGLES::BlendEquation(int op)
{
    static const uint32_t arith[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    static const uint32_t advanced[] = {GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR,
                                        GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR,
                                        GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
    // Two separate ranges are valid: 0 to 4 are the basic equations and 21 to 35 the KHR advanced
    // ones, so 21 gives GL_MULTIPLY_KHR and 35 GL_HSL_LUMINOSITY_KHR. The values between them are
    // invalid.
    if (op >= 0 && op < 5)
        return arith[op];
    if (op >= 21 && op < 36)
        return advanced[op - 21];
    return GL_INVALID_ENUM_VALUE;
}
uint32_t TranslateGLES::Topology(int p)
{
    // Slot 2 is a placeholder that keeps the later primitives at their numbers; it has no GL
    // primitive here.
    static const uint32_t t[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_INVALID_ENUM_VALUE, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    return GLES_TABLE_LOOKUP(t, p);
}
uint32_t TranslateGLES::FilterMin(int f, bool hasMips)
{
    // Filter value 2 is defined only together with mips, since it blends between mip levels;
    // without them it returns the invalid value.
    static const uint32_t plain[] = {GL_NEAREST, GL_LINEAR, GL_INVALID_ENUM_VALUE};
    static const uint32_t mips[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    return hasMips ? GLES_TABLE_LOOKUP(mips, f) : GLES_TABLE_LOOKUP(plain, f);
}
uint32_t TranslateGLES::FilterMag(int f)
{
    // Magnification has no mip variants in GL, so filter value 2 shares GL_LINEAR with value 1.
    static const uint32_t t[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    return GLES_TABLE_LOOKUP(t, f);
}
uint32_t TranslateGLES::Wrap(int w)
{
    // Only 0 and 1 are covered; other wrap values return GL_INVALID_ENUM_VALUE.
    static const uint32_t t[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
    return GLES_TABLE_LOOKUP(t, w);
}
uint32_t TranslateGLES::FramebufferRead(int r)
{
    // Colour attachment n sits at index n + 3, so 3 selects attachment 0 and 10 selects attachment
    // 7. Index 1 has no GL read buffer.
    static const uint32_t t[] = {GL_NONE, GL_INVALID_ENUM_VALUE, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                 GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5,
                                 GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
    return GLES_TABLE_LOOKUP(t, r);
}
uint32_t TranslateGLES::FramebufferMask(int m)
{
    // The argument is an index, not a set of bits: 2 means stencil alone, and 3 means colour with
    // depth.
    static const uint32_t t[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    return GLES_TABLE_LOOKUP(t, m);
}
// Used in both directions, by index in GetShaderStage and by search in GetShaderStageFromGL, so
// its order has to match gl::ShaderStage.
static const uint32_t kShaderStages[] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                         GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
uint32_t TranslateGLES::GetShaderStage(gl::ShaderStage s)
{
    return GLES_TABLE_LOOKUP(kShaderStages, s);
}
gl::ShaderStage TranslateGLES::GetShaderStageFromGL(uint32_t glStage)
{
    for (int i = 0; i < 6; ++i)
        if (kShaderStages[i] == glStage)
            return (gl::ShaderStage)i;
    // An unknown GL stage comes back as the invalid value cast to the enum, so callers should
    // compare against it before using the result as a stage.
    return (gl::ShaderStage)GL_INVALID_ENUM_VALUE;
}
const char* TranslateGLES::GetShaderTitle(gl::ShaderStage s)
{
    // The strings are static literals that callers must not free; a stage out of range gives an
    // empty string rather than null.
    static const char* const t[] = {"vertex shader", "tessellation control shader", "tessellation evaluation shader",
                                    "geometry evaluation shader", "fragment evaluation shader", "compute evaluation shader"};
    return (unsigned)s < 6 ? t[s] : "";
}
uint32_t TranslateGLES::Enable(gl::EnabledCap cap)
{
    // One entry per gl::EnabledCap value, in the same order. Whether the device knows the
    // capability is not checked here.
    static const uint32_t t[] = {GL_BLEND, GL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                 GL_DEPTH_CLAMP, GL_DEPTH_TEST, GL_DITHER, GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE,
                                 GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_POLYGON_SMOOTH,
                                 GL_PRIMITIVE_RESTART, GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD,
                                 GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE, GL_SAMPLE_SHADING,
                                 GL_SAMPLE_MASK, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE};
    return GLES_TABLE_LOOKUP(t, cap);
}
const uint32_t* TranslateGLES::GetTextureSwizzle(gl::TextureSwizzleFunc func)
{
    // Each row holds the sources for red, green, blue and alpha, in that order. Row 5 swaps red
    // and blue and forces alpha to one, which suits three-channel data stored as BGR but uploaded
    // as GL_RGB.
    static const uint32_t t[9][4] = {
        {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE}, {GL_RED, GL_ZERO, GL_ZERO, GL_ONE}, {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
        {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
        {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};
    // Out-of-range values fall back to row 0, opaque black, so the result is never null. It points
    // to static storage with four entries.
    return t[(unsigned)func < 9 ? func : 0];
}
uint32_t TranslateGLES::MemoryBarrierBits(int type)
{
    // Each entry is a single bit, but 0x10 is skipped, so shifting 1 by the type would be wrong
    // from index 4 on: type 4 gives 0x20.
    static const uint32_t t[] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    return GLES_TABLE_LOOKUP(t, type);
}
// The three VertexArray bitfield methods use separate bits of one byte: kind in bits 0 and 1, size
// in bits 2 and 3, type in bits 4 to 6. Their results can be ORed: kind 1, size 3 and format 2
// give 0x01 | 0x08 | 0x30 = 0x39.
uint8_t TranslateGLES::VertexArrayKindBitfield(int kind)
{
    return (uint8_t)(kind & 3);
}
uint8_t TranslateGLES::VertexArraySizeBitfield(int size)
{
    // Stores the component count minus one, shifted by two bits, so 1 to 4 become 0, 4, 8 and 12.
    // A size out of range gives 0, the same as size 1.
    return (uint8_t)(size >= 1 && size <= 4 ? (size - 1) * 4 : 0);
}
uint8_t TranslateGLES::VertexArrayTypeBitfield(int format)
{
    // The codes do not rise with the format number: format 2 gives 0x30 and format 3 gives 0x20.
    static const uint8_t t[] = {0x00, 0x10, 0x30, 0x20, 0x40};
    return (unsigned)format < 5 ? t[format] : 0;
}

namespace gl
{
// Without a global device the flags are 0, so the predicates below all answer false. Once gGL is
// set, its translate pointer must be set and Init must have run.
static uint32_t FlagsOf(TexFormat format)
{
    return gGL != nullptr ? gGL->translate->GetFormatDesc(format).flags : 0;
}
// Requires both bits, so depth-only row 29 and stencil-only row 31 answer false. Only row 30 can
// pass, and only on devices with stencil.
bool IsFormatDepthStencil(TexFormat f) { return (FlagsOf(f) & (kFormatDepth | kFormatStencil)) == (kFormatDepth | kFormatStencil); }
bool IsFormatFloat(TexFormat f) { return (FlagsOf(f) & kFormatFloat) != 0; }
bool IsFormatHalf(TexFormat f) { return (FlagsOf(f) & kFormatHalf) != 0; }
// True for 16-bit as well as 32-bit floating point; IsFormatFloat covers only the 32-bit rows and
// IsFormatHalf only the 16-bit ones.
bool IsFormatIEEE754(TexFormat f) { return (FlagsOf(f) & (kFormatFloat | kFormatHalf)) != 0; }
bool IsFormatInteger(TexFormat f) { return (FlagsOf(f) & kFormatInteger) != 0; }
} // namespace gl
