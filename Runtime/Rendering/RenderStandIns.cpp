#include "Runtime/Rendering/RenderStandIns.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderLoop.h"

void ImageFilters::Prepare(bool, bool, int)
{
    ++prepareCalls;
}

void ImageFilters::Blit(RenderTexture*, RenderTexture*)
{
}

namespace
{
SceneSettings* gSceneSettings = nullptr;
}

SceneSettings* GetSceneSettingsPtr()
{
    return gSceneSettings;
}

void SetSceneSettingsForTests(SceneSettings* settings)
{
    gSceneSettings = settings;
}

ShadowMapCache* CreateShadowMapCache()
{
    return ORVEL_NEW(ShadowMapCache, kMemRenderer)();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    ORVEL_DELETE(cache, kMemRenderer);
}

void ClearShadowMapCache(ShadowMapCache* cache)
{
    if (cache != nullptr)
        ++cache->clears;
}

bool FindProbeFromAnchor(Transform*, const AABB&, uint64_t&, int32_t&)
{
    return false;
}

namespace BillboardBatchManager
{
void SetBillboardShaderProps(ShaderKeywordSet&, BuiltinShaderParamValues&, bool, const CameraRenderingParams&,
                             const Vector3f&)
{
}
}

std::vector<std::string>& GetRenderLoopStandInCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The path loops until they land: each clears the camera without the skybox
// (the forward loop only when asked to) and records its call.

void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               bool disableDynamicBatching, const ActiveLights&, bool clearFrameBuffer,
                               int cameraRenderFlags)
{
    if (clearFrameBuffer)
        context.m_Camera->ClearNoSkybox(false);
    GetRenderLoopStandInCalls().push_back(Format("Forward(%s,%d,%s,%d,%d)", opaque ? "opaque" : "transparent",
                                                 (int)objects.size(), disableDynamicBatching ? "nobatch" : "batch",
                                                 clearFrameBuffer ? 1 : 0, cameraRenderFlags));
}

void DoDeferredRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, RenderObjectDataContainer&,
                          RenderTexture*&, RenderTexture*&, bool&, const ActiveLights&)
{
    context.m_Camera->ClearNoSkybox(false);
    GetRenderLoopStandInCalls().push_back(Format("Deferred(%d)", (int)objects.size()));
}

void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, RenderObjectDataContainer&,
                         RenderTexture*&, RenderTexture*&, bool&, const ActiveLights&)
{
    context.m_Camera->ClearNoSkybox(false);
    GetRenderLoopStandInCalls().push_back(Format("PrePass(%d)", (int)objects.size()));
}

void RenderImageFilters(RenderLoop&, RenderTexture*, bool afterOpaque)
{
    GetRenderLoopStandInCalls().push_back(Format("ImageFilters(%s)", afterOpaque ? "opaque" : "final"));
}

void RenderSceneDepthPass(const RenderObjectDataContainer& objects, const ShaderReplaceData&, bool,
                          ShaderPassContext&)
{
    GetRenderLoopStandInCalls().push_back(Format("DepthPass(%d)", (int)objects.size()));
}

void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, Shader*, const char* tagName,
                                  ShaderPassContext&)
{
    GetRenderLoopStandInCalls().push_back(Format("Replacement(%d,%s)", (int)objects.size(), tagName));
}
