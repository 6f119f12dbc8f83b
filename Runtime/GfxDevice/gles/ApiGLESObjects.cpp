#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/DebugUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const GraphicsCapsGLES& Caps() { return GetGraphicsCaps().gles; }
const int kLogError = 1;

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
} // namespace

uint32_t ApiGLES::CreateShader(gl::ShaderStage stage, const char* source)
{
    const GLuint shader = glCreateShader(TranslateGLES::GetShaderStage(stage));
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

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
            std::vector<char> source((size_t)sourceLength + 1, 0);
            glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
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

bool ApiGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log;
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

uint32_t ApiGLES::CreateFramebuffer()
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

bool ApiGLES::CheckFramebuffer(uint32_t framebuffer, bool report)
{
    const uint32_t previous = m_Framebuffer[gl::kDrawFramebuffer];
    BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE || !report)
    {
        BindFramebuffer(gl::kDrawFramebuffer, previous);
        return status == GL_FRAMEBUFFER_COMPLETE;
    }
    std::string text = std::string("OPENGL ERROR, framebuffer fail: ") + FramebufferStatusText(status) + "\nDetailed description:\n";
    auto describe = [&](GLenum attachment, const char* label) {
        GLint name = 0, type = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (name == 0)
            return;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        const char* typeText = type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE";
        char line[128];
        std::snprintf(line, sizeof(line), "%s Type:%s Value:%d\n", label, typeText, name);
        text += line;
    };
    const int colors = GetGraphicsCaps().maxMRTs;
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

void ApiGLES::DeleteFramebuffer(uint32_t& framebuffer, uint32_t fallback)
{
    if (framebuffer == 0 || framebuffer == kInvalidValue)
        return;
    const uint32_t replacement = fallback == framebuffer ? 0 : fallback;
    if (m_Framebuffer[gl::kDrawFramebuffer] == framebuffer)
        BindFramebuffer(gl::kDrawFramebuffer, replacement);
    if (m_Framebuffer[gl::kReadFramebuffer] == framebuffer)
        BindFramebuffer(gl::kReadFramebuffer, replacement);
    glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kInvalidValue;
}

uint32_t ApiGLES::GenTexture(TextureDimension)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

uint32_t ApiGLES::CreateTexture(TextureDimension dimension, gl::TexFormat format, int levels, int unused, int width, int height, int depth)
{
    const uint32_t texture = GenTexture(dimension);
    CreateTexture(texture, dimension, format, levels, unused, width, height, depth);
    return texture;
}

int ApiGLES::CreateTexture(uint32_t texture, TextureDimension dimension, gl::TexFormat format, int levels, int, int width, int height, int depth)
{
    const GLenum target = translate->GetTextureTarget(dimension);
    const gl::FormatDesc& desc = translate->GetFormatDesc(format);

    int allocated = levels;
    if (levels >= 2)
    {
        int minimum = 1;
        if (format == 39 || format == 40 || format == 43 || format == 44)
            minimum = 16;
        else if (format == 41 || format == 42 || format == 45 || format == 46)
            minimum = dimension == kTexDim2D ? 8 : 16;
        else if (desc.flags & gl::kFormatBlock4x4)
            minimum = 4;
        const int n = CalculateMipMapCount3D(minimum, minimum, depth > 0 ? depth : 1);
        allocated = n <= levels ? levels + 1 - n : 1;
    }

    const uint32_t unit = m_ActiveTextureUnit < kMaxTextureUnits ? m_ActiveTextureUnit : 0;
    const uint32_t previous = m_Texture[unit];
    const TextureDimension previousDimension = m_TextureDimension[unit];
    BindTexture(texture, dimension);

    bool immutable = false;
    if (Caps().hasTextureStorage)
    {
        GLint value = 0;
        glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &value);
        immutable = value == 1;
    }
    if (!immutable)
    {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, allocated >= 2 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (Caps().hasTextureBaseLevel)
        {
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, allocated - 1);
        }
        const bool es2 = Caps().level == kGfxLevelES2;
        const GLint internal = (GLint)(es2 ? desc.externalFormat : desc.internalFormat);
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
    BindTexture(previous, previousDimension);
    return allocated;
}

bool ApiGLES::CreateSparseTexture(uint32_t texture, gl::TexFormat format, int levels, int width, int height, int* tileWidth, int* tileHeight, int* sparseLevels)
{
    const gl::FormatDesc& desc = translate->GetFormatDesc(format);
    GLint tx = 0, ty = 0;
    glGetInternalformativ(GL_TEXTURE_2D, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tx);
    glGetInternalformativ(GL_TEXTURE_2D, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &ty);
    *tileWidth = tx;
    *tileHeight = ty;
    // A page size of 0 would divide by zero: the format has no sparse pages.
    if (tx <= 0 || ty <= 0 || width % tx != 0 || height % ty != 0)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create texture of size %ix%i",
                      tx, ty, width, height);
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogError);
        return false;
    }
    BindTexture(texture, kTexDim2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_ARB, 1);
    glTexStorage2D(GL_TEXTURE_2D, levels, desc.internalFormat, width, height);
    GLint sparse = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_ARB, &sparse);
    *sparseLevels = sparse;
    if (sparse < levels && glTexPageCommitment != nullptr)
    {
        const int w = width >> sparse, h = height >> sparse;
        glTexPageCommitment(GL_TEXTURE_2D, sparse, 0, 0, 0, w > 1 ? w : 1, h > 1 ? h : 1, 1, GL_TRUE);
    }
    return true;
}

void ApiGLES::DeleteTexture(uint32_t& texture)
{
    if (texture == 0 || texture == kInvalidValue)
        return;
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        if (m_Texture[unit] == texture)
            m_Texture[unit] = 0;
    glDeleteTextures(1, &texture);
    texture = kInvalidValue;
}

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
    }
    const struct { gl::BufferTarget target; bool available; } optional[] = {
        {gl::kQueryBuffer, Caps().hasQueryBufferObject}, {gl::kParameterBuffer, Caps().hasIndirectParameters},
        {gl::kCopyReadBuffer, Caps().hasCopyBuffer}, {gl::kCopyWriteBuffer, Caps().hasCopyBuffer},
        {gl::kDispatchIndirectBuffer, GetGraphicsCaps().hasComputeShaders}, {gl::kDrawIndirectBuffer, Caps().hasDrawIndirect}};
    for (const auto& o : optional)
        if (o.available && m_Buffer[o.target] == buffer)
        {
            m_Buffer[o.target] = 0;
            glBindBuffer(BufferTargetFor(o.target), 0);
        }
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

void ApiGLES::DrawArrays(int primitive, int first, int count, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : TranslateGLES::Topology(primitive);
    if (instances >= 2 && GetGraphicsCaps().hasInstancing)
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

void ApiGLES::DrawElements(int primitive, uintptr_t indexOffset, int count, int baseVertex, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : TranslateGLES::Topology(primitive);
    const void* indices = (const void*)indexOffset;
    const bool instanced = instances >= 2 && GetGraphicsCaps().hasInstancing;
    if (baseVertex != 0 && Caps().hasDrawElementsBaseVertex)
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

void ApiGLES::Clear(uint32_t mask, const float color[4], float depth, int stencil)
{
    if (mask & GL_COLOR_BUFFER_BIT)
        glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        if (Caps().hasClearDepthf)
            glClearDepthf(depth);
        else
            glClearDepth((double)depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        glClearStencil(stencil);
    glClear(mask);
}

void ApiGLES::DebugPushMarker(const char* text)
{
    if (Caps().hasDebugKHR && glPushDebugGroup != nullptr)
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, text);
    else if (!Caps().hasDebugKHR && Caps().hasDebugLabel && glPushGroupMarkerEXT != nullptr)
        glPushGroupMarkerEXT(0, text);
}

void ApiGLES::DebugPopMarker()
{
    if (Caps().hasDebugKHR && glPopDebugGroup != nullptr)
        glPopDebugGroup();
    else if (!Caps().hasDebugKHR && Caps().hasDebugLabel && glPopGroupMarkerEXT != nullptr)
        glPopGroupMarkerEXT();
}

void ApiGLES::DebugLabel(gl::ObjectType type, uint32_t name, int length, const char* text)
{
    if (!Caps().hasDebugLabel)
        return;
    if (Caps().hasDebugKHR && glObjectLabel != nullptr)
        glObjectLabel(translate->ObjectType(type), name, length, text);
    else if (glLabelObjectEXT != nullptr)
        glLabelObjectEXT(translate->ObjectType(type), name, length, text);
}
