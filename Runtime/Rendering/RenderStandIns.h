#pragma once

// Services of later issues that the renderer base and the camera call, in
// their least form under their final names: the render loop, the shadow-map
// cache, the camera's render events, image filters and intermediate renderers,
// reflection probes and billboards. Each does nothing
// beyond what is said here; its owner replaces it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"

class AABB;
class Matrix4x4f;
class Camera;
class Transform;
class RenderTexture;
struct ShaderPassContext;
struct CameraRenderingParams;
class BuiltinShaderParamValues;
class ShaderKeywordSet;
struct SceneNode;

/// A camera's image filters.
class ImageFilters
{
public:
    /// Chooses the targets of a coming render (nothing to choose without filters).
    void Prepare(bool needsIntermediate, bool usingHDR, int antiAliasing);
    /// The texture the last filter writes, null for the camera's own target.
    RenderTexture* GetFinalTarget() const { return nullptr; }
    /// The texture drawn into before the opaque filters, null when none.
    RenderTexture* GetTargetBeforeOpaque() const { return nullptr; }
    /// Copies source into destination.
    static void Blit(RenderTexture* source, RenderTexture* destination);

    bool IsEmpty() const { return m_FilterCount == 0; }
    /// The number of filters (set by tests until filters are kept here).
    int m_FilterCount = 0;
    int prepareCalls = 0;
};

/// A camera's render loop.
struct RenderLoop
{
    ImageFilters imageFilters;
    int cleanupCalls = 0;
};
RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop);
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

private:
    int m_EventCount;
};

/// The draw-once renderers of a camera.
class IntermediateRenderers
{
public:
    explicit IntermediateRenderers(MemLabelIdentifier label) : m_Label(label) {}
    void Clear(uint64_t startIndex) { (void)startIndex; }
    /// The renderers' boxes and scene nodes for culling (none kept yet).
    const AABB* GetBoundingBoxes() const { return nullptr; }
    const SceneNode* GetSceneNodes() const { return nullptr; }
    size_t GetSceneNodeCount() const { return 0; }

private:
    MemLabelIdentifier m_Label;
};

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
