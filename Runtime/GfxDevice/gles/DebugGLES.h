#pragma once

#include <cstdint>

class ApiGLES;

/// The driver's debug output for the GL core device, and the error checks.
class DebugGLES
{
public:
    struct LastCall
    {
        const char* function;
        const char* file;
        long line;
    };

    explicit DebugGLES(ApiGLES& api) : m_Api(api), m_LastCall{nullptr, nullptr, 0} {}
    void Init(ApiGLES& api);
    void Log(const char* message);
    void LogApiCall(const char* function, const char* file, long line) { m_LastCall = {function, file, line}; }
    const LastCall& GetLastCall() const { return m_LastCall; }

    // Comparisons of the binding record with what GL reports: true when they
    // agree, and always true while the record is not valid.
    bool FramebufferBindings() const;
    bool ProgramBinding() const;
    bool SamplerBindings() const;
    bool BufferBindings() const;
    bool CullMode() const;
    bool ActiveTexture() const;
    bool ProgramStatus() const;
    bool ShaderDeleteStatus(uint32_t shader) const;
    bool ProgramDeleteStatus(uint32_t program) const;
    /// Runs none of the checks.
    bool Verify() const { return true; }

private:
    ApiGLES& m_Api;
    LastCall m_LastCall;
};

namespace GLESDebug
{
/// Writes nothing.
inline void PrintGLEnum(void* stream, unsigned value) { (void)stream; (void)value; }
}

/// The driver's message callback; `user` is the DebugGLES::LastCall record.
void DebugKHRDefaultCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int length, const char* message, const void* user);
void GLESPreApiCallChecks(ApiGLES& api, const char* function, const char* file, int line);
/// Logs queued GL errors, at most 11, then stops reporting.
void CheckOpenGLESError(ApiGLES& api, const char* prefix, const char* file, int line);
