#include "Runtime/Rendering/RenderStandIns.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Matrix4x4.h"

void ImageFilters::Prepare(bool, bool, int)
{
    ++prepareCalls;
}

void ImageFilters::Blit(RenderTexture*, RenderTexture*)
{
}

RenderLoop* CreateRenderLoop(Camera&)
{
    return ORVEL_NEW(RenderLoop, kMemRenderer)();
}

void DeleteRenderLoop(RenderLoop* loop)
{
    ORVEL_DELETE(loop, kMemRenderer);
}

ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop)
{
    return loop.imageFilters;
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

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, (TransformType)transformType);
}
