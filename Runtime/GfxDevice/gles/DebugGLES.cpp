#include "Runtime/GfxDevice/gles/DebugGLES.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"

namespace
{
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
    if (id == 131222 && GetGraphicsCaps().gles.dropClearNotice && function != nullptr && std::string(function) == "glClear")
        return;
    printf_console("OPENGL DEBUG: %s: %s(%s) %d: %s (%s:%ld, %s)\n", SourceText(source), TypeText(type), SeverityText(severity), (int)id,
                   message != nullptr ? message : "", last != nullptr && last->file != nullptr ? last->file : "",
                   last != nullptr ? last->line : 0L, function != nullptr ? function : "");
}

static void APIENTRY DebugCallbackThunk(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message, const void* user)
{
    DebugKHRDefaultCallback(source, type, id, severity, length, message, user);
}

void DebugGLES::Init(ApiGLES& api)
{
    const bool khr = GetGraphicsCaps().gles.hasDebugKHR;
    if (khr)
        api.Enable(gl::kDebugOutput);
    api.Enable(gl::kDebugOutputSynchronous);
    m_LastCall = {nullptr, nullptr, 0};
    api.glDebugMessageCallback(&DebugCallbackThunk, &m_LastCall);
    api.glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    api.glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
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
    m_Api.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0,
                               caps.hasDebugKHR ? GL_DEBUG_SEVERITY_NOTIFICATION : GL_DEBUG_SEVERITY_LOW, -1, message);
}

void GLESPreApiCallChecks(ApiGLES& api, const char* function, const char* file, int line)
{
    api.debug->LogApiCall(function, file, line);
    if (gl::GetCurrentContext() != nullptr)
        return;
    const std::string text = function != nullptr ? std::string(function) + ": no current context" : std::string("no current context");
    DebugStringToFile(text.c_str(), 0, file, line, 2);
}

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
        if (++count == 11)
        {
            printf_console("GLES: error count exceeds %i, stop reporting errors\n", 10);
            return;
        }
    }
}
