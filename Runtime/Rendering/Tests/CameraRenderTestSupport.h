#pragma once

// A fixture for camera render tests: a recording device that keeps its clears
// and frames, a message listener component, render-texture helpers and the
// stand-ins' call list.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/RenderTraceTestSupport.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

/// Keeps every clear (mask and colour) and tracks frames; its validity is set by tests.
class ClearRecordingGfxDevice : public MatrixKeepingGfxDevice
{
public:
    struct ClearCall
    {
        unsigned flags;
        ColorRGBAf color;
    };
    void Clear(unsigned flags, const ColorRGBAf& color, float, unsigned) override
    {
        Record("Clear");
        clears.push_back({ flags, color });
        GetRenderStandInCalls().push_back("Clear " + std::to_string(flags));
    }
    void BeginFrame() override
    {
        Record("BeginFrame");
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        Record("EndFrame");
        m_InsideFrame = false;
    }
    bool IsValidState() override { return valid; }
    /// The skybox's projection (far plane at infinity) shows in the stand-ins' call list.
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        MatrixKeepingGfxDevice::SetProjectionMatrix(matrix);
        if (matrix.Get(2, 2) == -0.999999f && matrix.Get(3, 2) == -1.0f)
            GetRenderStandInCalls().push_back("skybox projection");
    }
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        MatrixKeepingGfxDevice::SetRenderTargets(setup);
        bound = true;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override
    {
        return bound ? lastSetup.color[index] : GetBackBufferColorSurface();
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override
    {
        return bound ? lastSetup.depth : GetBackBufferDepthSurface();
    }
    void SetScissorRect(const RectT<int>& rect) override
    {
        Record("SetScissorRect");
        scissor = rect;
    }

    std::vector<ClearCall> clears;
    RectT<int> scissor;
    bool valid = true;
    bool bound = false;
};

/// The captured messages, one a line, for failure output.
inline std::string Joined(const LogCapture& log)
{
    std::string text;
    for (const auto& message : log.Messages())
        text += message.first + "\n";
    return text;
}

/// The messages a listener component heard, in order.
std::vector<std::string>& HeardMessages();

class CameraRenderTest : public CameraTest
{
protected:
    /// A component class whose objects hear OnPreCull, OnPreRender and OnPostRender.
    static constexpr int kListenerClass = 41;

    void SetUp() override;
    void TearDown() override;

    /// Adds the listener component to camera's game object.
    void Listen(Camera& camera);
    /// Cull results that pass the completion check.
    static void MarkComplete(CullResults& results) { results.isComplete = true; }
    /// A render texture of the given size, created on the device.
    RenderTexture* NewRenderTexture(int width, int height, DepthBufferFormat depth = kDepthFormatNone);
    /// The pool's taken textures.
    static size_t TakenTextures() { return GetRenderBufferManager().GetTakenTextures().size(); }
    static std::vector<std::string>& Calls() { return GetRenderStandInCalls(); }
    /// Index of the first call named name after from, -1 when none.
    static int FindCall(const std::string& name, int from = 0);
    /// Whether the camera's render loop drew: one of the path loops recorded its call.
    static bool RenderLoopRan();

    ScopedJobQueue jobs{ 2 };
    ClearRecordingGfxDevice recorder;
    ShaderPassContext context;

private:
    ColorSpace m_SavedColorSpace = kUninitializedColorSpace;
};

/// A C++ image filter that records its calls.
struct RecordingFilter
{
    struct Call
    {
        Object* component;
        RenderTexture* source;
        RenderTexture* destination;
    };
    static std::vector<Call>& Calls();
    static void Render(Object* component, void* source, void* destination);
    static ImageFilter Make(Object* component, bool afterOpaque = false, bool transformsToLDR = false);
};
