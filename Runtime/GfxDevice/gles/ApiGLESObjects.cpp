/*
 * Implements the object side of the GLES device: shaders, programs, textures, samplers,
 * framebuffers, renderbuffers and buffers, plus draws, clears, blits and debug labels. Engine
 * enums go through the translate tables into GL values, and GetGraphicsCaps decides which GL entry
 * points are used. The m_Program, m_Framebuffer, m_Texture and m_Buffer members mirror GL
 * bindings, so code that changes or deletes a bound object must update the mirror too. Creation
 * and checking are separate steps for shaders and programs: create, compile or link, then check,
 * and a failed check destroys the object. Several texture methods ignore their texture argument
 * and act on whatever is bound, while others bind temporarily and restore.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/DebugUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
const GraphicsCapsGLES& GLESCaps() { return GetGraphicsCaps().gles; }
const int kLogError = 1;

// Returns string literals, so the caller never frees the result. Values outside the list,
// including the 0 that glCheckFramebufferStatus returns when the query itself fails, become
// "unknown error".
const char* FramebufferStatusText(GLenum status)
{
    switch (status)
    {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
        case 0x8CD9: return "INCOMPLETE_DIMENSIONS";
        case 0x8CDA: return "INCOMPLETE_FORMATS";
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "INCOMPLETE_DRAW_BUFFER";
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "INCOMPLETE_READ_BUFFER";
        case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        default: return "unknown error";
    }
}

/// Wrap, filters and anisotropy, shared by texture parameters and sampler objects.
template <typename SetParameter>
void SetSamplingParameters(SetParameter set, int filter, int wrap, int anisotropy, bool hasMips)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // One wrap mode is used for all axes, so it is translated once.
    const GLint glWrap = (GLint)TranslateGLES::Wrap(wrap);
    set(GL_TEXTURE_WRAP_S, glWrap);
    set(GL_TEXTURE_WRAP_T, glWrap);
    // The R axis exists only for 3D textures; without that capability the enum could raise a GL
    // error.
    if (caps.has3DTexture)
        set(GL_TEXTURE_WRAP_R, glWrap);
    set(GL_TEXTURE_MAG_FILTER, (GLint)TranslateGLES::FilterMag(filter));
    set(GL_TEXTURE_MIN_FILTER, (GLint)TranslateGLES::FilterMin(filter, hasMips));
    // A request of 0 or less leaves the anisotropy as it was. Larger requests are clamped to the
    // device limit: 16 on a device with a maximum of 8 sets 8.
    if (anisotropy > 0 && caps.hasAnisoFilter)
        set(GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy < caps.maxAnisoLevel ? anisotropy : caps.maxAnisoLevel);
}
} // namespace

// Compiles without reading the result, so the returned name may belong to a shader that failed.
// CheckShader must be called to find out.
uint32_t ApiGLES::CreateShader(gl::ShaderStage stage, const char* source)
{
    const GLuint shader = glCreateShader(TranslateGLES::GetShaderStage(stage));
    // A null length array tells GL that the source is null-terminated.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Returns true and leaves the shader alone when it compiled. On failure it logs, deletes the
// shader and overwrites the caller's handle with kInvalidValue, so the old name must not be kept
// elsewhere.
bool ApiGLES::CheckShader(uint32_t& shader, bool)
{
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0, sourceLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
    if (logLength > 0)
    {
        if (sourceLength > 0)
        {
            // The buffer is zero-filled and one char longer than GL reports, so the text is
            // terminated whatever GL writes.
            std::vector<char> source((size_t)sourceLength + 1, 0);
            glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            // The stage is read back from GL because this method is given only the shader name.
            glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            printf_console("-------- Shader compilation failed\n");
            DebugTextLineByLine(source.data());
            printf_console("-------- failed compiling:\n");
            DebugTextLineByLine(TranslateGLES::GetShaderTitle(TranslateGLES::GetShaderStageFromGL((uint32_t)type)));
        }
    }
    else
        DebugStringToFile("GLSL compilation failed, no infolog provided", 0, __FILE__, __LINE__, kLogError);
    DeleteShader(shader);
    return false;
}

// The handle ends up as kInvalidValue even when it came in as 0, so a second call does nothing in
// GL.
void ApiGLES::DeleteShader(uint32_t& shader)
{
    if (shader != 0 && shader != kInvalidValue)
        glDeleteShader(shader);
    shader = kInvalidValue;
}

uint32_t ApiGLES::CreateProgram()
{
    return glCreateProgram();
}

// Counterpart of CheckShader for linking: true leaves the program untouched, failure logs the link
// error, deletes the program and sets the caller's handle to kInvalidValue. Call it after the
// link, since it reads GL_LINK_STATUS.
bool ApiGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log;
    // The reported length includes the terminator, so a length of 1 means an empty log and is
    // treated like no log at all.
    if (length > 1)
    {
        std::vector<char> text((size_t)length + 1, 0);
        glGetProgramInfoLog(program, length, nullptr, text.data());
        log = text.data();
    }
    if (!log.empty())
    {
        char head[64];
        std::snprintf(head, sizeof(head), "-------- GLSL link error: ");
        DebugStringToFile((head + log + "\n\n").c_str(), 0, __FILE__, __LINE__, kLogError);
    }
    else
        DebugStringToFile("-------- GLSL link failed, no info log provided.", 0, __FILE__, __LINE__, kLogError);
    // GL only flags a program for deletion while it is in use. Releasing it first lets it go at
    // once, and clearing m_Program stops the mirror from matching a later program that receives
    // the same name.
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        glUseProgram(0);
    }
    glDeleteProgram(program);
    program = kInvalidValue;
    return false;
}

// Unlike DeleteShader, a handle of 0 is returned unchanged. A program that is current is taken out
// of use before deletion, and the tessellation flag is reset with it because the draw methods read
// that flag to choose GL_PATCHES.
void ApiGLES::DeleteProgram(uint32_t& program)
{
    if (program == 0 || program == kInvalidValue)
        return;
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        glUseProgram(0);
    }
    glDeleteProgram(program);
    program = kInvalidValue;
}

// Only reserves a name. The framebuffer has no attachments and is not bound; the overload taking
// attachments builds a complete one.
uint32_t ApiGLES::CreateFramebuffer()
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

// Tests completeness by binding the framebuffer for drawing, and puts the previous draw binding
// back on every path. With report false an incomplete framebuffer just gives false; with report
// true its attachments are also listed in the log.
bool ApiGLES::CheckFramebuffer(uint32_t framebuffer, bool report)
{
    const uint32_t previous = m_Framebuffer[gl::kDrawFramebuffer];
    BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    // For this query GL_FRAMEBUFFER means the draw binding, which is why the framebuffer was bound
    // to the draw slot.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE || !report)
    {
        BindFramebuffer(gl::kDrawFramebuffer, previous);
        return status == GL_FRAMEBUFFER_COMPLETE;
    }
    std::string text = std::string("OPENGL ERROR, framebuffer fail: ") + FramebufferStatusText(status) + "\nDetailed description:\n";
    // Appends one line per occupied attachment point. It reads the framebuffer bound at that
    // moment, so it must run before the previous binding is restored.
    auto describe = [&](GLenum attachment, const char* label) {
        GLint name = 0, type = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        // Name 0 means nothing is attached, so empty points leave no line in the report.
        if (name == 0)
            return;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        const char* typeText = type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE";
        char line[128];
        std::snprintf(line, sizeof(line), "%s Type:%s Value:%d\n", label, typeText, name);
        text += line;
    };
    const int colors = GetGraphicsCaps().maxMRTs;
    // Goes through each colour point the device offers: with maxMRTs of 4 it looks at
    // GL_COLOR_ATTACHMENT0 to GL_COLOR_ATTACHMENT3.
    for (int i = 0; i < colors; ++i)
    {
        char label[32];
        std::snprintf(label, sizeof(label), "GL_COLOR_ATTACHMENT%d", i);
        describe(GL_COLOR_ATTACHMENT0 + i, label);
    }
    describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT");
    describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT");
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogError);
    BindFramebuffer(gl::kDrawFramebuffer, previous);
    return false;
}

// Moves the draw and read bindings away from the framebuffer before deleting it, then invalidates
// the caller's handle. Names 0 and kInvalidValue are ignored, so the default framebuffer can't be
// deleted here.
void ApiGLES::DeleteFramebuffer(uint32_t& framebuffer, uint32_t fallback)
{
    if (framebuffer == 0 || framebuffer == kInvalidValue)
        return;
    // Falling back to the object being deleted would bind it again, so that case goes to the
    // default framebuffer: deleting 5 with fallback 5 binds 0.
    const uint32_t replacement = fallback == framebuffer ? 0 : fallback;
    if (m_Framebuffer[gl::kDrawFramebuffer] == framebuffer)
        BindFramebuffer(gl::kDrawFramebuffer, replacement);
    if (m_Framebuffer[gl::kReadFramebuffer] == framebuffer)
        BindFramebuffer(gl::kReadFramebuffer, replacement);
    glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kInvalidValue;
}

// The name becomes a real texture, with a fixed target, only when it is first bound. The dimension
// therefore plays no part yet.
uint32_t ApiGLES::GenTexture(TextureDimension)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

// Convenience form that also creates the name. The level count that was really allocated is
// dropped, so callers who need it must use the overload that returns it.
uint32_t ApiGLES::CreateTexture(TextureDimension dimension, gl::TexFormat format, int levels, int unused, int width, int height, int depth)
{
    const uint32_t texture = GenTexture(dimension);
    CreateTexture(texture, dimension, format, levels, unused, width, height, depth);
    return texture;
}

// Allocates storage for an existing texture name and returns the number of levels it settled on,
// which can be lower than requested. The texture is bound only for the duration of the call. Later
// uploads should stay below the returned count, since GL_TEXTURE_MAX_LEVEL is set from it.
int ApiGLES::CreateTexture(uint32_t texture, TextureDimension dimension, gl::TexFormat format, int levels, int, int width, int height, int depth)
{
    const GLenum target = translate->GetTextureTarget(dimension);
    const gl::FormatDesc& desc = translate->GetFormatDesc(format);

    int allocated = levels;
    if (levels >= 2)
    {
        // Smallest level size kept for this format. Some formats need 8 or 16 texels, 4x4 block
        // formats need 4, and the rest may go down to 1.
        int minimum = 1;
        if (format == 39 || format == 40 || format == 43 || format == 44)
            minimum = 16;
        else if (format == 41 || format == 42 || format == 45 || format == 46)
            minimum = dimension == kTexDim2D ? 8 : 16;
        else if (desc.flags & gl::kFormatBlock4x4)
            minimum = 4;
        // n counts the levels from the minimum size down to 1, and all but the first of them are
        // dropped from the chain. With levels 10 and n 3 the result is 10 + 1 - 3 = 8; with n 1
        // nothing is dropped. When n exceeds levels, one level is still kept. A depth of 0 counts
        // as 1.
        const int n = CalculateMipMapCount3D(minimum, minimum, depth > 0 ? depth : 1);
        allocated = n <= levels ? levels + 1 - n : 1;
    }

    // The texture must be bound before the query and the parameter calls below, which all act on
    // the bound target.
    const TemporaryBind previous = BindTemporarily(texture, dimension);

    bool immutable = false;
    // A texture that already has immutable storage can't be specified again, as GL would raise an
    // error. In that case the whole allocation is skipped.
    if (GLESCaps().hasTextureStorage)
    {
        GLint value = 0;
        glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &value);
        immutable = value == 1;
    }
    if (!immutable)
    {
        // GL's default minification filter expects mipmaps, which would leave a single-level
        // texture incomplete and unusable for sampling. The filter is therefore matched to the
        // number of levels.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, allocated >= 2 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (GLESCaps().hasTextureBaseLevel)
        {
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            // MAX_LEVEL is an index, not a count: 8 levels give 7. Without the limit, GL would
            // expect the chain to continue down to 1x1.
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, allocated - 1);
        }
        // ES2 requires the internal format of glTexImage2D to equal the external format, so sized
        // internal formats can't be passed there.
        const bool es2 = GLESCaps().level == kGfxLevelES2;
        const GLint internal = (GLint)(es2 ? desc.externalFormat : desc.internalFormat);
        // Immutable formats get all their levels in one call. The other branches define level 0
        // and let glGenerateMipmap create the rest.
        if (desc.flags & gl::kFormatImmutable)
        {
            if (dimension == kTexDim3D)
                glTexStorage3D(target, allocated, desc.internalFormat, width, height, depth);
            else
                glTexStorage2D(target, allocated, desc.internalFormat, width, height);
        }
        else if ((desc.flags & gl::kFormatCompressed) == 0)
        {
            if (dimension == kTexDim3D)
                glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
            else if (dimension == kTexDimCube)
                for (int face = 0; face < 6; ++face)
                    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
            else
                glTexImage2D(target, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
            // The pixels are still undefined here; the call matters because it defines the
            // remaining levels up to MAX_LEVEL.
            if (allocated >= 2)
                glGenerateMipmap(target);
        }
        else if (dimension != kTexDim3D)
        {
            if (dimension == kTexDimCube)
                for (int face = 0; face < 6; ++face)
                    glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, desc.internalFormat, width, height, 0, 0, nullptr);
            else
                glCompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, 0, nullptr);
            if (allocated >= 2)
                glGenerateMipmap(target);
        }
    }
    RestoreTemporaryBind(previous);
    return allocated;
}

// Sets up virtual storage for the texture currently bound to the target; the texture argument is
// unused, so the caller must bind first. The tile size is written even when the call fails,
// whereas sparseLevels is written only on success.
bool ApiGLES::CreateSparseTexture(uint32_t, TextureDimension dimension, gl::TexFormat format, int levels, int width, int height, int,
                                  int* tileWidth, int* tileHeight, int* sparseLevels)
{
    const GLenum target = translate->GetTextureTarget(dimension);
    const gl::FormatDesc& desc = translate->GetFormatDesc(format);
    GLint tx = 0, ty = 0;
    // Page size depends on both target and format, so it has to be asked for each combination. The
    // values start at 0 and stay there if GL reports nothing.
    glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tx);
    glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &ty);
    *tileWidth = tx;
    *tileHeight = ty;
    // A page size of 0 would divide by zero: such a format has no sparse pages.
    if (tx <= 0 || ty <= 0 || width % tx != 0 || height % ty != 0)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create texture of size %ix%i",
                      tx, ty, width, height);
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogError);
        return false;
    }
    // Must come before glTexStorage2D, since the sparse flag can't change once the storage is
    // immutable.
    glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, 1);
    glTexStorage2D(target, levels, desc.internalFormat, width, height);
    GLint sparse = 0;
    glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &sparse);
    *sparseLevels = sparse;
    // Levels from this index on are smaller than a page and share the mip tail, which is committed
    // as a unit. Committing its first level makes the whole tail resident, so only larger levels
    // need paging later.
    if (sparse < levels && glTexPageCommitment != nullptr)
    {
        // Size of the first tail level, never below 1: a 1024x512 texture with 3 sparse levels
        // gives 128x64.
        const int w = width >> sparse, h = height >> sparse;
        glTexPageCommitment(target, sparse, 0, 0, 0, w > 1 ? w : 1, h > 1 ? h : 1, 1, GL_TRUE);
    }
    return true;
}

// Commits or releases physical pages of the bound sparse texture. The offsets and sizes are in
// texels and must follow the tile size returned by CreateSparseTexture, except where a region
// reaches the edge of the level.
void ApiGLES::CommitSparseTexturePages(uint32_t, TextureDimension dimension, int level, int x, int y, int z, int width, int height, int depth, bool commit)
{
    if (glTexPageCommitment != nullptr)
        glTexPageCommitment(translate->GetTextureTarget(dimension), level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Binds a texture on the active unit and hands back what was recorded there. Pass the result to
// RestoreTemporaryBind with the same unit still active, or the old texture returns to the wrong
// unit.
ApiGLES::TemporaryBind ApiGLES::BindTemporarily(uint32_t texture, TextureDimension dimension)
{
    // Keeps the index inside the mirror arrays when the active unit lies beyond them.
    const uint32_t unit = m_ActiveTextureUnit < kMaxTextureUnits ? m_ActiveTextureUnit : 0;
    const TemporaryBind previous = {m_Texture[unit], m_TextureDimension[unit]};
    // The GL call is skipped only if the mirror is valid and already holds this texture. With
    // m_CacheValid false the bind is always sent.
    if (!(m_CacheValid && previous.texture == texture))
    {
        glBindTexture(translate->GetTextureTarget(dimension), texture);
        m_Texture[unit] = texture;
        m_TextureDimension[unit] = dimension;
    }
    return previous;
}

// Does nothing when the earlier texture is still recorded, which is the case when BindTemporarily
// found it already bound. Otherwise the target comes from the saved dimension, since the earlier
// texture may have been of another kind.
void ApiGLES::RestoreTemporaryBind(const TemporaryBind& previous)
{
    const uint32_t unit = m_ActiveTextureUnit < kMaxTextureUnits ? m_ActiveTextureUnit : 0;
    if (m_CacheValid && m_Texture[unit] == previous.texture)
        return;
    glBindTexture(translate->GetTextureTarget(previous.dimension), previous.texture);
    m_Texture[unit] = previous.texture;
    m_TextureDimension[unit] = previous.dimension;
}

// Clears the texture from each unit that records it before deleting it. GL may hand out the same
// name again, and a stale entry would then make BindTemporarily skip a bind that is needed.
void ApiGLES::DeleteTexture(uint32_t& texture)
{
    if (texture == 0 || texture == kInvalidValue)
        return;
    // Saved first because the loop switches units, and the caller's active unit is restored
    // afterwards.
    const uint32_t active = m_ActiveTextureUnit;
    // The loop is bounded by both the device's units and the size of the mirror arrays.
    const int units = GetGraphicsCaps().maxTexImageUnits < kMaxTextureUnits ? GetGraphicsCaps().maxTexImageUnits : kMaxTextureUnits;
    for (int unit = 0; unit < units; ++unit)
    {
        if (m_Texture[unit] != texture)
            continue;
        ActiveTextureUnit(unit);
        // The recorded dimension selects the target to clear, because each unit has a separate
        // binding per target.
        glBindTexture(translate->GetTextureTarget(m_TextureDimension[unit]), 0);
        m_Texture[unit] = 0;
    }
    if (active < kMaxTextureUnits)
        ActiveTextureUnit(active);
    glDeleteTextures(1, &texture);
    texture = kInvalidValue;
}

// Sets the sampling state of the texture bound to the target; the texture argument is ignored.
// Each optional part is sent only if the device supports it.
void ApiGLES::TextureSampler(uint32_t, TextureDimension dimension, int filter, int wrap, int anisotropy, float mipBias, bool hasMips,
                             int shadowSampling, int srgbDecode)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = translate->GetTextureTarget(dimension);
    SetSamplingParameters([&](GLenum name, GLint value) { glTexParameteri(target, name, value); }, filter, wrap, anisotropy, hasMips);
    if (caps.hasMipLevelBias)
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (caps.hasNativeShadowMap)
    {
        // Three-way choice: 0 turns depth comparison on, 1 turns it off, and other values leave
        // the texture's setting unchanged. The srgbDecode argument below works the same way, with
        // 1 skipping the decode and 0 performing it.
        if (shadowSampling == 0)
        {
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (shadowSampling == 1)
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (GLESCaps().hasSRGBDecode)
    {
        if (srgbDecode == 1)
            glTexParameteri(target, 0x8A48 /* GL_TEXTURE_SRGB_DECODE_EXT */, 0x8A4A /* GL_SKIP_DECODE_EXT */);
        else if (srgbDecode == 0)
            glTexParameteri(target, 0x8A48, 0x8A49 /* GL_DECODE_EXT */);
    }
}

void ApiGLES::TextureSwizzle(uint32_t, TextureDimension dimension, gl::TextureSwizzleFunc swizzle)
{
    const GLenum target = translate->GetTextureTarget(dimension);
    // Four entries are read, in the order R, G, B, A, each naming the source for that output
    // channel of the bound texture.
    const uint32_t* components = TranslateGLES::GetTextureSwizzle(swizzle);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, (GLint)components[0]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, (GLint)components[1]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, (GLint)components[2]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, (GLint)components[3]);
}

// Uploads one complete level to the bound texture, which the caller must have bound. Formats
// flagged immutable already have storage from CreateTexture and are filled in place, while others
// have the level specified anew.
void ApiGLES::TextureImage(uint32_t, TextureDimension dimension, int cubeFace, gl::TexFormat format, int level, int width, int height, int depth,
                           int imageSize, const void* data)
{
    // A cubeFace of -1 means the texture is addressed as a whole. Otherwise the face is an offset
    // in GL order +X, -X, +Y, -Y, +Z, -Z, so 2 selects +Y.
    const GLenum target = cubeFace == -1 ? translate->GetTextureTarget(dimension) : (GLenum)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + cubeFace);
    const gl::FormatDesc& desc = translate->GetFormatDesc(format);
    const bool compressed = (desc.flags & gl::kFormatCompressed) != 0;
    // glTexImage calls are errors on immutable storage, so the full level is written as a
    // sub-image at offset 0.
    if (desc.flags & gl::kFormatImmutable)
    {
        if (compressed)
            glCompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, imageSize, data);
        else if (dimension == kTexDim3D)
            glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type, data);
        else
            glTexSubImage2D(target, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
        return;
    }
    if (compressed)
    {
        glCompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, imageSize, data);
        return;
    }
    const GLint internal = (GLint)(GLESCaps().level == kGfxLevelES2 ? desc.externalFormat : desc.internalFormat);
    if (dimension == kTexDim3D)
        glTexImage3D(target, level, internal, width, height, depth, 0, desc.externalFormat, desc.type, data);
    else
        glTexImage2D(target, level, internal, width, height, 0, desc.externalFormat, desc.type, data);
}

// Replaces a region of an existing level. Unlike TextureImage it binds the texture itself and
// restores the unit afterwards, so callers need no binding. For compressed formats the region must
// follow the block grid, and imageSize must match it.
void ApiGLES::TextureSubImage(uint32_t texture, TextureDimension dimension, gl::TexFormat format, int level, int x, int y, int z, int width,
                              int height, int depth, int imageSize, const void* data)
{
    const GLenum target = translate->GetTextureTarget(dimension);
    const gl::FormatDesc& desc = translate->GetFormatDesc(format);
    const TemporaryBind previous = BindTemporarily(texture, dimension);
    if (desc.flags & gl::kFormatCompressed)
        glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, imageSize, data);
    else if (dimension == kTexDim3D)
        glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data);
    else
        glTexSubImage2D(target, level, x, y, width, height, desc.externalFormat, desc.type, data);
    RestoreTemporaryBind(previous);
}

// Builds the smaller levels from the base level, so it has to follow the upload of that level.
void ApiGLES::GenerateMipmap(uint32_t texture, TextureDimension dimension)
{
    const TemporaryBind previous = BindTemporarily(texture, dimension);
    glGenerateMipmap(translate->GetTextureTarget(dimension));
    RestoreTemporaryBind(previous);
}

// Writes to the sampler object by name, so no texture unit or binding is affected.
uint32_t ApiGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    SetSamplingParameters([&](GLenum name, GLint value) { glSamplerParameteri(sampler, name, value); }, filter, wrap, anisotropy, false);
    return sampler;
}

// As with DeleteShader, the handle is invalidated even if it was 0.
void ApiGLES::DeleteSampler(uint32_t& sampler)
{
    if (sampler != 0 && sampler != kInvalidValue)
        glDeleteSamplers(1, &sampler);
    sampler = kInvalidValue;
}

// Attaches the given stages but does not link, which leaves room for settings that must precede
// linking. Follow it with LinkProgram and then CheckProgram.
uint32_t ApiGLES::CreateGraphicsProgram(uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry, uint32_t fragment)
{
    const GLuint program = glCreateProgram();
    // The hint takes effect at the next link, so it has to be set before LinkProgram.
    if (GLESCaps().hasProgramBinary && glProgramParameteri != nullptr)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    // A stage of 0 is absent and skipped; for example, a program with only vertex and fragment
    // shaders passes 0 for the other three.
    for (uint32_t shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0)
            glAttachShader(program, shader);
    return program;
}

// Links at once, unlike CreateGraphicsProgram. The outcome still has to be read with CheckProgram.
uint32_t ApiGLES::CreateComputeProgram(uint32_t compute)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, compute);
    glLinkProgram(program);
    return program;
}

void ApiGLES::LinkProgram(uint32_t program)
{
    glLinkProgram(program);
}

// Builds a framebuffer from a list of attachments and returns its name, or kInvalidValue if it is
// incomplete. The previous draw binding is restored either way.
uint32_t ApiGLES::CreateFramebuffer(int count, const AttachmentDesc* attachments)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    const uint32_t previous = m_Framebuffer[gl::kDrawFramebuffer];
    BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    int colors = 0;
    const int maxColors = GetGraphicsCaps().maxMRTs;
    for (int i = 0; i < count; ++i)
    {
        const AttachmentDesc& a = attachments[i];
        // Counts only colour points with a real object attached; the total decides the draw
        // buffers further down.
        if (a.attachment >= GL_COLOR_ATTACHMENT0 && a.attachment < GL_COLOR_ATTACHMENT0 + (uint32_t)maxColors && a.name != 0)
            ++colors;
        GLenum points[2] = {a.attachment, 0};
        // ES2 has no combined depth-stencil point, so the same object is attached to both separate
        // points. The second slot stays 0 in other cases and is skipped.
        if (GLESCaps().level == kGfxLevelES2 && a.attachment == GL_DEPTH_STENCIL_ATTACHMENT)
        {
            points[0] = GL_DEPTH_ATTACHMENT;
            points[1] = GL_STENCIL_ATTACHMENT;
        }
        for (GLenum point : points)
        {
            if (point == 0)
                continue;
            // Renderbuffers need their own call. Textures with 2 or more samples use the
            // multisampled attachment if available, where GL resolves into the texture implicitly;
            // otherwise they are attached as ordinary textures.
            if (a.target == GL_RENDERBUFFER)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, a.name);
            else if (a.samples >= 2 && GLESCaps().hasMultisampleRenderToTexture && glFramebufferTexture2DMultisample != nullptr)
                glFramebufferTexture2DMultisample(GL_FRAMEBUFFER, point, a.target, a.name, a.level, a.samples);
            else
                glFramebufferTexture2D(GL_FRAMEBUFFER, point, a.target, a.name, a.level);
        }
    }
    // The new framebuffer is already bound, so CheckFramebuffer restores it as its own previous
    // binding. The draw buffer calls below rely on it still being bound.
    if (!CheckFramebuffer(framebuffer, true))
    {
        // A copy is passed because DeleteFramebuffer overwrites its argument.
        uint32_t dead = framebuffer;
        DeleteFramebuffer(dead, previous);
        BindFramebuffer(gl::kDrawFramebuffer, previous);
        return kInvalidValue;
    }
    // Draw buffer selection is stored in the framebuffer object, so setting it here once is enough
    // for later binds.
    const bool core = GLESCaps().isDesktopLevel;
    if (colors == 0 && GLESCaps().requireDrawBufferNone)
    {
        const GLenum none = GL_NONE;
        if (core)
            glDrawBuffer(GL_NONE);
        else
            glDrawBuffers(1, &none);
    }
    else if (colors > 0 && GLESCaps().hasDrawBuffers)
    {
        // The list names consecutive points from 0: two colours give GL_COLOR_ATTACHMENT0 and
        // GL_COLOR_ATTACHMENT1. Colour attachments must therefore be filled from 0 without gaps,
        // and at most 8 are enabled.
        GLenum list[8];
        for (int i = 0; i < colors && i < 8; ++i)
            list[i] = GL_COLOR_ATTACHMENT0 + i;
        if (colors == 1 && core)
            glDrawBuffer(list[0]);
        else
            glDrawBuffers(colors < 8 ? colors : 8, list);
    }
    BindFramebuffer(gl::kDrawFramebuffer, previous);
    return framebuffer;
}

// Changes the bound draw framebuffer; the framebuffer argument is unused. On desktop levels
// buffers[0] is read even for a count of 0, so the array needs at least one entry.
void ApiGLES::BindFramebufferDrawBuffers(uint32_t, int count, const uint32_t* buffers)
{
    if (count <= 1 && GLESCaps().isDesktopLevel)
        glDrawBuffer(buffers[0]);
    else
        glDrawBuffers(count, buffers);
}

// Copies a rectangle between framebuffers, resolving samples and scaling as needed, then restores
// both bindings, the read buffer and the sRGB state. The intermediate framebuffer is used only
// when a multisampled source must be scaled without direct support; it must then cover the source
// rectangle at the same coordinates.
void ApiGLES::BlitFramebuffer(uint32_t source, int read, uint32_t destination, uint32_t intermediate, int srcX, int srcY, int srcWidth,
                              int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight, int mask)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t previousDraw = m_Framebuffer[gl::kDrawFramebuffer];
    const uint32_t previousRead = m_Framebuffer[gl::kReadFramebuffer];
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there briefly just to read
    // its sample count.
    BindFramebuffer(gl::kDrawFramebuffer, source);
    const int samples = QueryCap(GL_SAMPLES);
    const bool scaled = srcWidth != dstWidth || srcHeight != dstHeight;
    if (GLESCaps().useAMDBlitWorkaround)
    {
        BindFramebuffer(gl::kReadFramebuffer, previousRead);
        BindFramebuffer(gl::kDrawFramebuffer, previousDraw);
    }
    const bool multisampled = samples > 1;
    GLenum filter = GL_NEAREST;
    if (scaled && multisampled)
        filter = 0x90BA; // GL_SCALED_RESOLVE_FASTEST_EXT
    else if (scaled)
        filter = GL_LINEAR;
    // A plain multisample blit can't change size. Copying a 4-sample 1920x1080 source to 960x540
    // therefore first resolves at 1920x1080 and then scales down with a second blit.
    const bool twoSteps = multisampled && scaled && !GLESCaps().hasMultisampleBlitScaled;
    const GLbitfield glMask = TranslateGLES::FramebufferMask(mask);
    bool srgbDisabled = false;
    // Turned off so that the copy does not convert colours between linear and sRGB. The flag makes
    // sure that it is enabled again only if it was on before.
    if ((glMask & GL_COLOR_BUFFER_BIT) && caps.hasSRGBReadWrite && GLESCaps().hasSRGBWriteControl && IsEnabled(gl::kFramebufferSRGB))
    {
        Disable(gl::kFramebufferSRGB);
        srgbDisabled = true;
    }
    // The read buffer belongs to the bound read framebuffer, so it is saved before the source
    // replaces it, and put back only after previousRead is bound again.
    const GLint savedReadBuffer = QueryCap(GL_READ_BUFFER);
    BindFramebuffer(gl::kReadFramebuffer, source);
    // A read value of 1 keeps the source's current read buffer. For the default framebuffer,
    // selector 2 replaces the requested one, since it has no colour attachments to choose from.
    if (read != 1)
        glReadBuffer(TranslateGLES::FramebufferRead(source == 0 ? 2 : read));
    if (twoSteps)
    {
        BindFramebuffer(gl::kDrawFramebuffer, intermediate);
        // GL takes corner positions rather than sizes: srcX 10 with width 100 runs to 110. Both
        // rectangles are identical here, as a resolve requires.
        glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, srcX, srcY, srcX + srcWidth, srcY + srcHeight, glMask, GL_NEAREST);
        BindFramebuffer(gl::kReadFramebuffer, intermediate);
        BindFramebuffer(gl::kDrawFramebuffer, destination);
        glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, dstX, dstY, dstX + dstWidth, dstY + dstHeight, glMask, GL_LINEAR);
    }
    else
    {
        BindFramebuffer(gl::kDrawFramebuffer, destination);
        glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, dstX, dstY, dstX + dstWidth, dstY + dstHeight, glMask, filter);
    }
    BindFramebuffer(gl::kReadFramebuffer, previousRead);
    if (read != 1)
        glReadBuffer((GLenum)savedReadBuffer);
    BindFramebuffer(gl::kDrawFramebuffer, previousDraw);
    if (srgbDisabled)
        Enable(gl::kFramebufferSRGB);
}

// Unscaled copy from the origin. Source and destination sizes match, so the two-step path can't be
// taken and the intermediate can be 0. Without blit support nothing is copied and no error is
// reported.
void ApiGLES::BlitFramebuffer(uint32_t source, int read, uint32_t destination, int width, int height, int mask)
{
    if (!GLESCaps().hasBlitFramebuffer)
        return;
    BlitFramebuffer(source, read, destination, 0, 0, 0, width, height, 0, 0, width, height, mask);
}

// Describes the framebuffer bound at the time of the call. Slots 0 to 4 hold red, green, blue,
// alpha and depth bits, 5 stencil bits, 6 and 7 samples and sample buffers, and 8 and 9 the
// coverage pair. Slots for unsupported features stay 0.
ApiGLES::FramebufferInfo ApiGLES::GetFramebufferInfo()
{
    FramebufferInfo info = {};
    const GLenum names[5] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS};
    for (int i = 0; i < 5; ++i)
        info.values[i] = QueryCap(names[i]);
    if (GetGraphicsCaps().hasStencil)
        info.values[5] = QueryCap(GL_STENCIL_BITS);
    if (GetGraphicsCaps().hasMultiSample)
    {
        info.values[6] = QueryCap(GL_SAMPLES);
        info.values[7] = QueryCap(GL_SAMPLE_BUFFERS);
    }
    if (GLESCaps().hasNVCoverageSample)
    {
        info.values[8] = QueryCap(0x8ED4 /* GL_COVERAGE_SAMPLES_NV */);
        info.values[9] = QueryCap(0x8ED3 /* GL_COVERAGE_BUFFERS_NV */);
    }
    return info;
}

// Creates the renderbuffer and its storage. Sample counts below 2, or a device without
// multisampling, give single-sampled storage. When it binds, it leaves renderbuffer 0 bound, not
// the earlier one.
uint32_t ApiGLES::CreateRenderbuffer(int samples, gl::TexFormat format, int width, int height)
{
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    const bool bind = !GLESCaps().renderbufferNoBind;
    if (bind)
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    const GLenum internal = translate->GetFormatDesc(format).internalFormat;
    if (samples >= 2 && GetGraphicsCaps().hasMultiSample && glRenderbufferStorageMultisample != nullptr)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    if (bind)
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void ApiGLES::DeleteRenderbuffer(uint32_t& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kInvalidValue)
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kInvalidValue;
}

// On devices that ask for it, clears a binding right after use and updates m_Buffer to match.
// Otherwise the buffer stays bound, so the next use may find it in place.
void ApiGLES::UnbindAfterUse(gl::BufferTarget target)
{
    if (!GLESCaps().unbindBuffersAfterUse)
        return;
    target = MemoryTarget(target);
    // Only the first 10 targets are handled here. The unsigned cast also rejects negative values
    // before they can index m_Buffer.
    if ((unsigned)target >= 10)
        return;
    m_Buffer[target] = 0;
    glBindBuffer(BufferTargetFor(target), 0);
}

// Size is in bytes, and null data allocates storage with undefined contents. The target goes
// through MemoryTarget, so GL may see a different binding point from the one requested.
uint32_t ApiGLES::CreateBuffer(gl::BufferTarget target, intptr_t size, const void* data, uint32_t usage)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    BindMemoryBuffer(buffer, target);
    glBufferData(BufferTargetFor(MemoryTarget(target)), size, data, usage);
    return buffer;
}

// Replaces the storage but keeps the name, so existing references to the buffer remain valid while
// its old contents and size are gone.
uint32_t ApiGLES::RecreateBuffer(uint32_t buffer, gl::BufferTarget target, intptr_t size, const void* data, uint32_t usage)
{
    BindMemoryBuffer(buffer, target);
    glBufferData(BufferTargetFor(MemoryTarget(target)), size, data, usage);
    UnbindAfterUse(target);
    return buffer;
}

// The range must lie within the storage set by CreateBuffer or RecreateBuffer, because this call
// never grows it.
void ApiGLES::UploadBufferSubData(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t size, const void* data)
{
    BindMemoryBuffer(buffer, target);
    glBufferSubData(BufferTargetFor(MemoryTarget(target)), offset, size, data);
    UnbindAfterUse(target);
}

// Returns null if GL can't map the range, so check the result before writing. Pair it with
// UnmapBuffer before the buffer is used for drawing.
void* ApiGLES::MapBuffer(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t length, uint32_t access)
{
    BindMemoryBuffer(buffer, target);
    void* mapped = glMapBufferRange(BufferTargetFor(MemoryTarget(target)), offset, length, access);
    // The mapping belongs to the buffer, not to the binding, so the pointer stays usable after
    // unbinding.
    UnbindAfterUse(target);
    return mapped;
}

void ApiGLES::UnmapBuffer(uint32_t buffer, gl::BufferTarget target)
{
    BindMemoryBuffer(buffer, target);
    glUnmapBuffer(BufferTargetFor(MemoryTarget(target)));
    UnbindAfterUse(target);
}

// The offset counts from the start of the mapped range, not of the buffer: after mapping at 256,
// an offset of 64 flushes from byte 320. The mapping must have been made with explicit flushing.
void ApiGLES::FlushBuffer(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t length)
{
    BindMemoryBuffer(buffer, target);
    glFlushMappedBufferRange(BufferTargetFor(MemoryTarget(target)), offset, length);
    UnbindAfterUse(target);
}

// Copies within GL through the two copy targets, so the vertex and index bindings are left alone.
// If source and destination are the same buffer, the ranges must not overlap.
void ApiGLES::CopyBufferSubData(uint32_t source, uint32_t destination, intptr_t sourceOffset, intptr_t destinationOffset, intptr_t size)
{
    BindMemoryBuffer(destination, gl::kCopyWriteBuffer);
    BindReadBuffer(source);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

void ApiGLES::ClearBuffer(uint32_t buffer, gl::BufferTarget target)
{
    static const GLuint kZero = 0;
    BindMemoryBuffer(buffer, target);
    // The single 32-bit zero is repeated over the whole buffer.
    glClearBufferData(BufferTargetFor(MemoryTarget(target)), GL_R32UI, GL_RED, GL_UNSIGNED_INT, &kZero);
    UnbindAfterUse(target);
}

// Clears a byte range with the GL call if available, otherwise by mapping the range and writing
// zeros. With neither capability the contents stay unchanged. Offset and size should be multiples
// of 4, the size of the cleared element.
void ApiGLES::ClearBufferSubData(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t size)
{
    static const GLuint kZero = 0;
    if (GLESCaps().hasClearBufferObject)
    {
        BindMemoryBuffer(buffer, target);
        glClearBufferSubData(BufferTargetFor(MemoryTarget(target)), GL_R32UI, offset, size, GL_RED, GL_UNSIGNED_INT, &kZero);
        UnbindAfterUse(target);
    }
    else if (GLESCaps().hasMapBufferRange)
    {
        // The whole range is about to be overwritten, so GL may discard its old contents instead
        // of waiting for them.
        uint32_t* words = static_cast<uint32_t*>(MapBuffer(buffer, target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
        // Size is in bytes and the loop counts words, so 64 bytes take 16 writes.
        if (words != nullptr)
            for (intptr_t i = 0; i < size / 4; ++i)
                words[i] = 0;
        UnmapBuffer(buffer, target);
    }
}

// Removes the buffer from each binding record checked below before deleting it. A later buffer can
// receive the same name, and a leftover record would make it look already bound.
void ApiGLES::DeleteBuffer(uint32_t& buffer)
{
    if (buffer == 0 || buffer == kInvalidValue)
        return;
    if (m_Buffer[gl::kArrayBuffer] == buffer)
    {
        m_Buffer[gl::kArrayBuffer] = 0;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (m_Buffer[gl::kElementArrayBuffer] == buffer)
    {
        m_Buffer[gl::kElementArrayBuffer] = 0;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        MarkDeviceTransformsDirty();
    }
    // These targets exist only with the matching feature, so each is paired with its capability to
    // avoid passing GL an unknown enum.
    const struct { gl::BufferTarget target; bool available; } optional[] = {
        {gl::kQueryBuffer, GLESCaps().hasQueryBufferObject}, {gl::kParameterBuffer, GLESCaps().hasIndirectParameters},
        {gl::kCopyReadBuffer, GLESCaps().hasCopyBuffer}, {gl::kCopyWriteBuffer, GLESCaps().hasCopyBuffer},
        {gl::kDispatchIndirectBuffer, GetGraphicsCaps().hasComputeShaders}, {gl::kDrawIndirectBuffer, GLESCaps().hasDrawIndirect}};
    for (const auto& o : optional)
        if (o.available && m_Buffer[o.target] == buffer)
        {
            m_Buffer[o.target] = 0;
            glBindBuffer(BufferTargetFor(o.target), 0);
        }
    // Indexed targets have one binding per slot, and a buffer may sit in several, so the loop
    // clears every match instead of stopping at the first. The counts passed below must not exceed
    // the sizes of the record arrays.
    auto unbindIndexed = [&](uint32_t* record, int count, GLenum target) {
        for (int i = 0; i < count; ++i)
            if (record[i] == buffer)
            {
                record[i] = 0;
                glBindBufferBase(target, i, 0);
            }
    };
    unbindIndexed(m_UniformBuffer, 64, GL_UNIFORM_BUFFER);
    unbindIndexed(m_TransformFeedbackBuffer, 4, GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindIndexed(m_ShaderStorageBuffer, 24, GL_SHADER_STORAGE_BUFFER);
    unbindIndexed(m_AtomicCounterBuffer, 8, GL_ATOMIC_COUNTER_BUFFER);
    glDeleteBuffers(1, &buffer);
    buffer = kInvalidValue;
}

// Instancing is used from 2 instances up; 0 or 1 leads to one ordinary draw.
void ApiGLES::DrawArrays(int primitive, int first, int count, int instances)
{
    // With tessellation stages in the program GL accepts only patches, so the requested topology
    // is ignored.
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : TranslateGLES::Topology(primitive);
    if (instances >= 2 && GetGraphicsCaps().hasInstancing)
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

// Indices are always 16-bit. The offset is in bytes into the bound element array buffer, so
// starting at index 300 means passing 600. The base vertex is added to each index, with the
// cheaper calls used when it is 0.
void ApiGLES::DrawElements(int primitive, uintptr_t indexOffset, int count, int baseVertex, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : TranslateGLES::Topology(primitive);
    const void* indices = (const void*)indexOffset;
    const bool instanced = instances >= 2 && GetGraphicsCaps().hasInstancing;
    if (baseVertex != 0 && GLESCaps().hasDrawElementsBaseVertex)
    {
        if (instanced)
            glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
    }
    else if (instanced)
        glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// Records the vertex output into the bound transform feedback buffers. Capture and draw share one
// mode, as GL requires them to match, and feedback accepts only points, lines or triangles.
void ApiGLES::DrawCapture(int primitive, int count)
{
    const GLenum mode = TranslateGLES::Topology(primitive);
    glBeginTransformFeedback(mode);
    glDrawArrays(mode, 0, count);
    glEndTransformFeedback();
}

// The draw arguments come from the bound indirect buffer, with the offset in bytes from its start.
void ApiGLES::DrawIndirect(int primitive, intptr_t offset)
{
    glDrawArraysIndirect(TranslateGLES::Topology(primitive), (const void*)offset);
}

// The arguments count work groups, not single invocations; the shader's local size multiplies
// them.
void ApiGLES::Dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    glDispatchCompute(x, y, z);
}

// The mask holds GL bits, not engine flags. Clear values are set only for the selected parts, so
// color may be null when the colour bit is absent.
void ApiGLES::Clear(uint32_t mask, const float color[4], float depth, int stencil)
{
    if (mask & GL_COLOR_BUFFER_BIT)
        glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // GLES has only the float version, while older desktop contexts have only the double one.
        if (GLESCaps().hasClearDepthf)
            glClearDepthf(depth);
        else
            glClearDepth((double)depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        glClearStencil(stencil);
    glClear(mask);
}

// The KHR and EXT paths are chosen by the same capability tests as in DebugPopMarker, so that
// pushes and pops stay paired. Change both together.
void ApiGLES::DebugPushMarker(const char* text)
{
    if (GLESCaps().hasDebugKHR && glPushDebugGroup != nullptr)
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, text);
    else if (!GLESCaps().hasDebugKHR && GLESCaps().hasDebugLabel && glPushGroupMarkerEXT != nullptr)
        glPushGroupMarkerEXT(0, text);
}

void ApiGLES::DebugPopMarker()
{
    if (GLESCaps().hasDebugKHR && glPopDebugGroup != nullptr)
        glPopDebugGroup();
    else if (!GLESCaps().hasDebugKHR && GLESCaps().hasDebugLabel && glPopGroupMarkerEXT != nullptr)
        glPopGroupMarkerEXT();
}

// Nothing is labelled without hasDebugLabel, even if KHR debug is present. Unlike the markers, a
// missing KHR function falls through to the EXT one.
void ApiGLES::DebugLabel(gl::ObjectType type, uint32_t name, int length, const char* text)
{
    if (!GLESCaps().hasDebugLabel)
        return;
    if (GLESCaps().hasDebugKHR && glObjectLabel != nullptr)
        glObjectLabel(translate->ObjectType(type), name, length, text);
    else if (glLabelObjectEXT != nullptr)
        glLabelObjectEXT(translate->ObjectType(type), name, length, text);
}

// Mirrors DebugLabel. When no path is available, length and buffer are left untouched, so callers
// should initialise them first.
void ApiGLES::GetDebugLabel(gl::ObjectType type, uint32_t name, int bufferSize, int* length, char* buffer)
{
    if (!GLESCaps().hasDebugLabel)
        return;
    if (GLESCaps().hasDebugKHR && glGetObjectLabel != nullptr)
        glGetObjectLabel(translate->ObjectType(type), name, bufferSize, length, buffer);
    else if (glGetObjectLabelEXT != nullptr)
        glGetObjectLabelEXT(translate->ObjectType(type), name, bufferSize, length, buffer);
}
