#pragma once

// The occlusion module: the engine's only caller of the occlusion kit
// (Platform/Umbra). It implements IUmbra, registered through SetIUmbra while
// the module is initialised, and registers the scene settings class.

#include "Platform/Umbra/Umbra.h"
#include "Runtime/Settings/ModuleInterfaces.h"

class UmbraModule : public IUmbra
{
public:
    const void* LoadUmbraTome(const uint8_t* bytes, size_t size, int owner) override;
    void CleanupUmbraTomeData(const void* tome) override;
    size_t GetTomeSize(const void* tome) const override;
    int GetUmbraObjectCount(const void* tome) const override;
    int GetObjectUserID(const void* tome, int index) const override;
    void* CreateShadowCuller() override;
    void DeleteShadowCuller(void* culler) override;
    void* GetUmbraVisibilityOutputBuffer(void* visibility) const override;
    void* AllocateVisibility(const void* tome, int* indices, int label) override;
    void FreeVisibility(void* visibility, bool freeIndices, int label) override;
    void SetOcclusionPortalEnabled(const void* tome, void* gateState, uint32_t portalIndex, bool open) override;
    void* SetupPortals(const void* tome) override;
    void OcclusionCullLocalLights(const LocalLightCullJobData& jobData, BlockRange& block) override;
    int CullShadowCastersWithUmbraThreaded(const SceneCullingParameters& parameters, void* culler, int listIndex,
                                           const BlockRange& block, int jobIndex, int jobCount,
                                           IndexList& out) override;
    void RemoveDuplicatesFromMultipleIndexLists(CullingOutput& output, const void* tome, void* const* visibilities,
                                                int count) override;
    bool QueryPortalVisibility(void* visibility, const SceneCullingParameters& parameters, int flags, int jobIndex,
                               int jobCount) override;
    int BuildMaskShadowCuller(void* culler, void* visibility, const SceneCullingParameters& parameters,
                              const Vector3f& lightDirection, const Vector3f* points, int pointCount) override;
    void CullDynamicObjectsUmbra(const AABB* bounds, const void* buffer, IndexList& list) override;
    void CullBoundingSpheresUmbra(const Vector4f* spheres, const void* buffer, int start, int end, uint8_t* results,
                                  uint8_t mask, bool clearWhenInvisible) override;
    void DeleteGateState(void* gateState) override;
};

void InitializeUmbraModule();
void CleanupUmbraModule();

/// The kit's camera: the world-to-clip matrix, the view position and the culling
/// planes past the sixth as user clip planes.
Umbra::CameraTransform ExtractUmbraCameraTransformFromCullingParameters(const SceneCullingParameters& parameters);
/// Whether the occlusion buffer sees the box [min, max].
bool TestAABBVisibility(const Umbra::OcclusionBuffer& buffer, const Vector3f& min, const Vector3f& max);
