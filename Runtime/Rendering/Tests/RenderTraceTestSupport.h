#pragma once

// The render trace of the camera tests: the calls of a camera's passes in
// order, as "Name(arguments)" texts. While a RenderTraceScope is installed the
// depth and replacement passes ("RenderSceneDepthPass",
// "RenderSceneShaderReplacement") and every command-buffer event of a camera
// ("ExecuteCommandBuffers <event>") are added to it; the tests' fakes add their
// own calls. The player installs no trace and keeps none.

#include <string>
#include <vector>

#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/CameraDepthPasses.h"

/// The trace; tests read and clear it.
inline std::vector<std::string>& GetRenderStandInCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

/// Installs the trace for its lifetime (the camera fixtures hold one), starting
/// it empty, and puts back the hooks it found.
class RenderTraceScope
{
public:
    RenderTraceScope() : m_SavedPassTrace(gRenderPassTrace), m_SavedEventHook(gRenderingCommandBufferHooks.eventExecuting)
    {
        GetRenderStandInCalls().clear();
        gRenderPassTrace = &TracePass;
        gRenderingCommandBufferHooks.eventExecuting = &TraceEvent;
    }
    ~RenderTraceScope()
    {
        gRenderPassTrace = m_SavedPassTrace;
        gRenderingCommandBufferHooks.eventExecuting = m_SavedEventHook;
        GetRenderStandInCalls().clear();
    }
    RenderTraceScope(const RenderTraceScope&) = delete;
    RenderTraceScope& operator=(const RenderTraceScope&) = delete;

private:
    static void TracePass(const char* pass) { GetRenderStandInCalls().push_back(pass); }
    static void TraceEvent(int event)
    {
        GetRenderStandInCalls().push_back("ExecuteCommandBuffers " + std::to_string(event));
    }

    RenderPassTraceFunc m_SavedPassTrace;
    void (*m_SavedEventHook)(int event);
};
