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

private:
    ApiGLES& m_Api;
    LastCall m_LastCall;
};

/// The driver's message callback; `user` is the DebugGLES::LastCall record.
void DebugKHRDefaultCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int length, const char* message, const void* user);
void GLESPreApiCallChecks(ApiGLES& api, const char* function, const char* file, int line);
/// Logs queued GL errors, at most 11, then stops reporting.
void CheckOpenGLESError(ApiGLES& api, const char* prefix, const char* file, int line);
