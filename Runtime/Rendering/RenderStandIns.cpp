#include "Runtime/Rendering/RenderStandIns.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Shaders/ShaderPassContext.h"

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

std::vector<std::string>& GetRenderStandInCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The deferred paths and the passes until they land: each clears the camera
// without the skybox and records its call.

void DoDeferredRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, RenderObjectDataContainer&,
                          RenderTexture*&, RenderTexture*&, bool&, const ActiveLights&)
{
    context.m_Camera->ClearNoSkybox(false);
    GetRenderStandInCalls().push_back(Format("Deferred(%d)", (int)objects.size()));
}

void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, RenderObjectDataContainer&,
                         RenderTexture*&, RenderTexture*&, bool&, const ActiveLights&)
{
    context.m_Camera->ClearNoSkybox(false);
    GetRenderStandInCalls().push_back(Format("PrePass(%d)", (int)objects.size()));
}

void RenderSceneDepthPass(const RenderObjectDataContainer& objects, const ShaderReplaceData&, bool,
                          ShaderPassContext&)
{
    GetRenderStandInCalls().push_back(Format("DepthPass(%d)", (int)objects.size()));
}

void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, Shader*, const char* tagName,
                                  ShaderPassContext&)
{
    GetRenderStandInCalls().push_back(Format("Replacement(%d,%s)", (int)objects.size(), tagName));
}

void RenderSceneDepthPass(CullResults&, ShaderPassContext&)
{
    GetRenderStandInCalls().push_back("RenderSceneDepthPass");
}

void RenderSceneShaderReplacement(CullResults&, Shader*, const char*, ShaderPassContext&)
{
    GetRenderStandInCalls().push_back("RenderSceneShaderReplacement");
}

void Camera::RenderStereo(int renderFlags)
{
    CullResults results;
    Cull(results);
    Render(results, *g_SharedPassContext, renderFlags);
    SyncFenceCullResults(results);
}
