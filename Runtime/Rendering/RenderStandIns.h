#pragma once

// Services of later issues that the renderer base and the camera call, in
// their least form under their final names: the render loop (which owns the
// camera's image filters), the shadow-map cache, the camera's render events,
// the depth and replacement passes, reflection probes and billboards. Each does
// nothing beyond what is said here; its owner replaces it. The image filters
// and intermediate renderers themselves are complete (ImageFilters.h,
// IntermediateRenderer.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

class AABB;
class Matrix4x4f;
class Camera;
class Transform;
class RenderTexture;
class Shader;
struct ShaderPassContext;
struct CameraRenderingParams;
class BuiltinShaderParamValues;
class ShaderKeywordSet;
struct SceneNode;

/// A camera's render loop.
struct RenderLoop
{
    ImageFilters imageFilters;
    int cleanupCalls = 0;
    Camera* camera = nullptr;
};
RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop);
/// The loop's temporary buffer of a built-in texture type; none are kept yet (null).
RenderTexture* GetRenderLoopTempBuffer(RenderLoop& loop, int type);
void CleanupAfterRenderLoop(RenderLoop& loop);

/// A camera's cache of shadow maps.
struct ShadowMapCache
{
    int clears = 0;
};
ShadowMapCache* CreateShadowMapCache();
void DestroyShadowMapCache(ShadowMapCache* cache);
void ClearShadowMapCache(ShadowMapCache* cache);

/// The command buffers attached to a camera's events.
class RenderEventsContext
{
public:
    explicit RenderEventsContext(int eventCount) : m_EventCount(eventCount) {}
    int GetEventCount() const { return m_EventCount; }
    void RemoveAllCommandBuffers() {}
    void ReleaseTempRTs() {}
    /// Runs the command buffers of one camera event (none are kept yet: the call is
    /// only recorded as "ExecuteCommandBuffers <event>").
    void ExecuteCommandBuffers(int cameraEvent, ShaderPassContext& context, const char* profilingName,
                               int cameraInstanceID);

private:
    int m_EventCount;
};

/// The calls that the stand-ins above and below record, in order; tests read and clear it.
std::vector<std::string>& GetRenderStandInCalls();

struct CullResults;
struct ShaderReplaceData;
struct VisibleNode;
/// Draws the queues of the path, the skybox and the image filters after the opaque
/// queues. Stand-in: records "DoRenderLoop", clears (Camera::ClearNoSkybox(false)),
/// runs the opaque image filters and the skybox.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& results, ShadowMapCache* cache,
                  bool isStereo);
/// Runs one image-filter list of the loop's camera (events 12/13 or 18/19 around it).
void RenderImageFilters(RenderLoop& loop, RenderTexture* finalTarget, bool opaque);
/// Draws the visible nodes into the bound depth target (records "RenderSceneDepthPass").
void RenderSceneDepthPass(CullResults& results, ShaderPassContext& context);
/// Draws the visible nodes with shader chosen by tag (records "RenderSceneShaderReplacement").
void RenderSceneShaderReplacement(CullResults& results, Shader* shader, const char* tag,
                                  ShaderPassContext& context);

/// The reflection probe chosen for an anchor and bounds; false (none) here.
bool FindProbeFromAnchor(Transform* anchor, const AABB& bounds, uint64_t& probeID, int32_t& probeIndex);

namespace BillboardBatchManager
{
/// Sets the billboard keyword and built-in values for a camera (nothing here).
void SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                             const CameraRenderingParams& params, const Vector3f& cameraPosition);
}

/// Sets the device's world matrix and its transform type bits.
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);
