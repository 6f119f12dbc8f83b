/*
 * Connects the driver's debug messages to the console log and compares the recorded GL bindings
 * with what GL reports. GLESPreApiCallChecks stores the name and place of a GL call in a record
 * owned by DebugGLES, and the message callback reads that record to tell which call a message
 * belongs to. Init has to run before messages arrive, since it registers the callback with the
 * record's address. The comparison methods only read the record kept by ApiGLES and return a bool;
 * reacting to a mismatch is left to the caller.
 */
#include "Runtime/GfxDevice/gles/DebugGLES.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"

namespace
{
// Values outside the list give an empty string, so the log line keeps its layout; TypeText and
// SeverityText do the same.
const char* SourceText(unsigned v)
{
    switch (v)
    {
        case GL_DEBUG_SOURCE_API: return "OpenGL";
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Windows";
        case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
        case GL_DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
        case GL_DEBUG_SOURCE_APPLICATION: return "Application";
        case GL_DEBUG_SOURCE_OTHER: return "Other";
        default: return "";
    }
}
const char* TypeText(unsigned v)
{
    switch (v)
    {
        case GL_DEBUG_TYPE_ERROR: return "error";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated behavior";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behavior";
        case GL_DEBUG_TYPE_PORTABILITY: return "portability";
        case GL_DEBUG_TYPE_PERFORMANCE: return "performance";
        case GL_DEBUG_TYPE_OTHER: return "message";
        case GL_DEBUG_TYPE_MARKER: return "marker";
        case GL_DEBUG_TYPE_PUSH_GROUP: return "push group";
        case GL_DEBUG_TYPE_POP_GROUP: return "pop group";
        default: return "";
    }
}
const char* SeverityText(unsigned v)
{
    switch (v)
    {
        case GL_DEBUG_SEVERITY_HIGH: return "high";
        case GL_DEBUG_SEVERITY_MEDIUM: return "medium";
        case GL_DEBUG_SEVERITY_LOW: return "low";
        case GL_DEBUG_SEVERITY_NOTIFICATION: return "notification";
        default: return "";
    }
}
const char* ErrorText(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}
} // namespace

void DebugKHRDefaultCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int, const char* message, const void* user)
{
    const DebugGLES::LastCall* last = static_cast<const DebugGLES::LastCall*>(user);
    const char* function = last != nullptr ? last->function : nullptr;
    // The message is dropped only if the id, the capability flag and the recorded function all
    // match. The null test has to come before the std::string is built, and the comparison is by
    // content because equal names may sit at different addresses.
    if (id == 131222 && GetGraphicsCaps().gles.dropClearNotice && function != nullptr && std::string(function) == "glClear")
        return;
    printf_console("OPENGL DEBUG: %s: %s(%s) %d: %s (%s:%ld, %s)\n", SourceText(source), TypeText(type), SeverityText(severity), (int)id,
                   message != nullptr ? message : "", last != nullptr && last->file != nullptr ? last->file : "",
                   last != nullptr ? last->line : 0L, function != nullptr ? function : "");
}

// The driver calls back with the APIENTRY calling convention, which can differ from the default
// one, so this wrapper is registered in place of DebugKHRDefaultCallback.
static void APIENTRY DebugCallbackThunk(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message, const void* user)
{
    DebugKHRDefaultCallback(source, type, id, severity, length, message, user);
}

void DebugGLES::Init(ApiGLES& api)
{
    const bool khr = GetGraphicsCaps().gles.hasDebugKHR;
    // The general debug output switch belongs to KHR_debug; the older ARB extension does not know
    // it and would raise GL_INVALID_ENUM.
    if (khr)
        api.Enable(gl::kDebugOutput);
    // Synchronous output makes the driver run the callback inside the GL call that caused it, on
    // the same thread. Without it, m_LastCall could already name a later call when the message is
    // printed.
    api.Enable(gl::kDebugOutputSynchronous);
    m_LastCall = {nullptr, nullptr, 0};
    // GL keeps this pointer, so the DebugGLES object must stay at its address for as long as the
    // callback can fire.
    api.glDebugMessageCallback(&DebugCallbackThunk, &m_LastCall);
    // Turn everything on first and then switch off the noisy groups; a later control call
    // overrides an earlier one, so the order matters.
    api.glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    api.glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
    // The notification severity and the push and pop group types exist only with KHR_debug.
    if (khr)
    {
        api.glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
        api.glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
        api.glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_POP_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    }
}

void DebugGLES::Log(const char* message)
{
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    if (!caps.hasDebugOutput || m_Api.glDebugMessageInsert == nullptr)
        return;
    // A length of -1 tells GL that the message is null-terminated. Id 0 is used for all messages
    // sent from here.
    m_Api.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0,
                               caps.hasDebugKHR ? GL_DEBUG_SEVERITY_NOTIFICATION : GL_DEBUG_SEVERITY_LOW, -1, message);
}

void GLESPreApiCallChecks(ApiGLES& api, const char* function, const char* file, int line)
{
    // Recorded before the context test, so the record is up to date even when there is no context.
    // A missing context is only logged; the function returns normally and does not stop the
    // caller.
    api.debug->LogApiCall(function, file, line);
    if (gl::GetCurrentContext() != nullptr)
        return;
    const std::string text = function != nullptr ? std::string(function) + ": no current context" : std::string("no current context");
    DebugStringToFile(text.c_str(), 0, file, line, 2);
}

// GL can hold several error flags and glGetError clears one per call, so the loop runs until
// GL_NO_ERROR. A null prefix leaves only the error text.
void CheckOpenGLESError(ApiGLES& api, const char* prefix, const char* file, int line)
{
    if (api.glGetError == nullptr)
        return;
    int count = 0;
    for (;;)
    {
        const GLenum error = api.glGetError();
        if (error == GL_NO_ERROR)
            return;
        const std::string text = prefix != nullptr ? std::string(prefix) + ": " + ErrorText(error) : std::string(ErrorText(error));
        DebugStringToFile(text.c_str(), 0, file, line, 2);
        // The limit ends the loop if glGetError never returns GL_NO_ERROR, as can happen without a
        // usable context. Errors 1 to 11 are logged, and the eleventh is followed by the notice.
        if (++count == 11)
        {
            printf_console("GLES: error count exceeds %i, stop reporting errors\n", 10);
            return;
        }
    }
}

namespace
{
// An entry of kInvalidValue means the binding is unknown, so it agrees with whatever GL reports.
bool Agrees(uint32_t record, GLint value)
{
    return record == ApiGLES::kInvalidValue || record == (uint32_t)value;
}
} // namespace

bool DebugGLES::FramebufferBindings() const
{
    if (!m_Api.m_CacheValid)
        return true;
    GLint draw = 0, read = 0;
    if (GetGraphicsCaps().gles.hasReadDrawFramebuffer)
    {
        m_Api.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        m_Api.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    else
    {
        m_Api.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &draw);
        // Without separate read and draw targets a single binding serves both, so both entries are
        // compared with the same value.
        read = draw;
    }
    return Agrees(m_Api.m_Framebuffer[0], draw) && Agrees(m_Api.m_Framebuffer[1], read);
}

bool DebugGLES::ProgramBinding() const
{
    if (!m_Api.m_CacheValid)
        return true;
    GLint program = 0;
    m_Api.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return Agrees(m_Api.m_Program, program);
}

bool DebugGLES::SamplerBindings() const
{
    if (!m_Api.m_CacheValid || !GetGraphicsCaps().gles.hasSamplerObjects)
        return true;
    GLint saved = 0;
    m_Api.glGetIntegerv(GL_ACTIVE_TEXTURE, &saved);
    const int units = GetGraphicsCaps().maxTexImageUnits < 32 ? GetGraphicsCaps().maxTexImageUnits : 32;
    bool agree = true;
    // GL_SAMPLER_BINDING is reported for the active unit only, so each unit has to be selected in
    // turn. A mismatch ends the loop through its condition, not by a return, so that the saved
    // unit is still restored below.
    for (int unit = 0; unit < units && agree; ++unit)
    {
        m_Api.glActiveTexture(GL_TEXTURE0 + unit);
        GLint sampler = 0;
        m_Api.glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        agree = Agrees(m_Api.m_Sampler[unit], sampler);
    }
    m_Api.glActiveTexture((GLenum)saved);
    return agree;
}

bool DebugGLES::BufferBindings() const
{
    if (!m_Api.m_CacheValid)
        return true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;
    // The available flag keeps targets the context lacks from being queried; such a query would
    // itself raise a GL error.
    const struct { gl::BufferTarget target; GLenum query; bool available; } plain[] = {
        {gl::kElementArrayBuffer, GL_ELEMENT_ARRAY_BUFFER_BINDING, true},
        {gl::kArrayBuffer, GL_ARRAY_BUFFER_BINDING, true},
        {gl::kCopyWriteBuffer, GL_COPY_WRITE_BUFFER, g.hasCopyBuffer},
        {gl::kCopyReadBuffer, GL_COPY_READ_BUFFER, g.hasCopyBuffer},
        {gl::kDispatchIndirectBuffer, GL_DISPATCH_INDIRECT_BUFFER_BINDING, caps.hasComputeShaders},
        {gl::kDrawIndirectBuffer, GL_DRAW_INDIRECT_BUFFER_BINDING, g.hasDrawIndirect},
        {gl::kParameterBuffer, 0x80EF /* GL_PARAMETER_BUFFER_BINDING_ARB */, g.hasIndirectParameters},
        {gl::kQueryBuffer, GL_QUERY_BUFFER_BINDING, g.hasQueryBufferObject}};
    for (const auto& p : plain)
    {
        if (!p.available)
            continue;
        GLint value = 0;
        m_Api.glGetIntegerv(p.query, &value);
        if (!Agrees(m_Api.m_Buffer[p.target], value))
            return false;
    }
    // Compares an array of indexed bindings. With firstPlain, slot 0 is read through the
    // non-indexed query and slots 1 and up through the indexed one. A count of 0 queries nothing
    // and agrees.
    auto indexed = [&](const uint32_t* record, int count, GLenum query, bool firstPlain) {
        for (int i = 0; i < count; ++i)
        {
            GLint value = 0;
            if (i == 0 && firstPlain)
                m_Api.glGetIntegerv(query, &value);
            else
                m_Api.glGetIntegeri_v(query, i, &value);
            if (!Agrees(record[i], value))
                return false;
        }
        return true;
    };
    if (g.hasUniformBuffer && !indexed(m_Api.m_UniformBuffer, g.maxUniformBufferBindings, GL_UNIFORM_BUFFER_BINDING, false))
        return false;
    if (!indexed(m_Api.m_TransformFeedbackBuffer, g.maxTransformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, true))
        return false;
    if (caps.hasComputeShaders)
    {
        if (!indexed(m_Api.m_AtomicCounterBuffer, g.maxAtomicCounterBufferBindings, GL_ATOMIC_COUNTER_BUFFER_BINDING, false))
            return false;
        if (!indexed(m_Api.m_ShaderStorageBuffer, g.maxShaderStorageBufferBindings, GL_SHADER_STORAGE_BUFFER_BINDING, false))
            return false;
    }
    return true;
}

// Recorded mode 0 stands for culling off, 1 for front and 2 for back. Any other value cannot be
// checked and passes, provided culling is enabled in GL.
bool DebugGLES::CullMode() const
{
    if (!m_Api.m_CacheValid)
        return true;
    const int mode = m_Api.m_CullMode;
    if (!m_Api.glIsEnabled(GL_CULL_FACE))
        return mode == 0;
    if (mode == 0)
        return false;
    if (mode != 1 && mode != 2)
        return true;
    GLint face = 0;
    m_Api.glGetIntegerv(GL_CULL_FACE_MODE, &face);
    return (mode == 1 && face == GL_FRONT) || (mode == 2 && face == GL_BACK);
}

bool DebugGLES::ActiveTexture() const
{
    if (!m_Api.m_CacheValid)
        return true;
    GLint active = 0;
    m_Api.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // The record holds a plain unit index while GL reports an enum, so unit 3 has to match
    // GL_TEXTURE0 + 3. An unknown index gets no special treatment here.
    return (uint32_t)active == GL_TEXTURE0 + m_Api.m_ActiveTextureUnit;
}

bool DebugGLES::ProgramStatus() const
{
    if (!m_Api.m_CacheValid)
        return true;
    // Validation tests the program against the GL state of this moment, so the result holds only
    // for the state a draw would use right now.
    m_Api.glValidateProgram(m_Api.m_Program);
    GLint status = 0;
    m_Api.glGetProgramiv(m_Api.m_Program, GL_VALIDATE_STATUS, &status);
    return status == 1;
}

// GL only flags a deleted shader while it is still attached to a program; true means that the flag
// is not set.
bool DebugGLES::ShaderDeleteStatus(uint32_t shader) const
{
    if (!m_Api.m_CacheValid)
        return true;
    GLint status = 0;
    m_Api.glGetShaderiv(shader, GL_DELETE_STATUS, &status);
    return status == 0;
}

// A program deleted while it is current stays alive but flagged, which this reports as false.
bool DebugGLES::ProgramDeleteStatus(uint32_t program) const
{
    if (!m_Api.m_CacheValid)
        return true;
    GLint status = 0;
    m_Api.glGetProgramiv(program, GL_DELETE_STATUS, &status);
    return status == 0;
}
