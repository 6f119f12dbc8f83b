#include "Runtime/Rendering/RenderStandIns.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Matrix4x4.h"

RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = ORVEL_NEW(RenderLoop, kMemRenderer)();
    loop->camera = &camera;
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    ORVEL_DELETE(loop, kMemRenderer);
}

ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop)
{
    return loop.imageFilters;
}

RenderTexture* GetRenderLoopTempBuffer(RenderLoop&, int)
{
    return nullptr;
}

void CleanupAfterRenderLoop(RenderLoop& loop)
{
    ++loop.cleanupCalls;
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

std::vector<std::string>& GetRenderStandInCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void RenderEventsContext::ExecuteCommandBuffers(int cameraEvent, ShaderPassContext&, const char*, int)
{
    GetRenderStandInCalls().push_back("ExecuteCommandBuffers " + std::to_string(cameraEvent));
}

void DoRenderLoop(RenderLoop& loop, int, CullResults&, ShadowMapCache*, bool)
{
    GetRenderStandInCalls().push_back("DoRenderLoop");
    if (loop.camera == nullptr)
        return;
    loop.camera->ClearNoSkybox(false);
    RenderImageFilters(loop, loop.camera->GetTargetTexture(), true);
    loop.camera->RenderSkybox();
}

void RenderSceneDepthPass(CullResults&, ShaderPassContext&)
{
    GetRenderStandInCalls().push_back("RenderSceneDepthPass");
}

void RenderSceneShaderReplacement(CullResults&, Shader*, const char*, ShaderPassContext&)
{
    GetRenderStandInCalls().push_back("RenderSceneShaderReplacement");
}

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, (TransformType)transformType);
}
