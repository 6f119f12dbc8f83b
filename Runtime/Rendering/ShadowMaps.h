#pragma once

// Shadow maps: one light of one camera turned into a shadow map. The
// preparation sizes the map, picks its format and cascade splits and schedules
// a job that gathers the casters and fits the light's matrices; the drawing
// takes a texture from the pool and draws the casters into it, sorted by a
// compact key.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/LightTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

class RenderTexture;
class Shader;
class SharedMaterialData;
struct ActiveLight;
struct CullResults;

/// One drawable material slot of a caster.
struct ShadowCasterPartData
{
    int32_t subsetIndex;
    int32_t subShaderIndex;
    Shader* shader;
    SharedMaterialData* materialData;
};

/// Under the renderer's label: kept for the next shadow map, as the casters are.
typedef std::vector<ShadowCasterPartData, stl_allocator<ShadowCasterPartData, kMemRenderer, 16> >
    ShadowCasterPartDataArray;

/// One light's shadow map for one camera render; shared with its preparation job.
struct ShadowMapJobHeader : public ThreadSharedObject
{
    ShadowMapJobHeader(const CullResults* results, const ActiveLight* light, const MinMaxAABB* receivers);
    ~ShadowMapJobHeader() override;

    const CullResults* cullResults;
    const ActiveLight* activeLight;
    ShadowCullData shadowCullData;
    const MinMaxAABB* receiverBounds;
    int32_t width;
    int32_t height;
    bool cubeMap;
    int32_t resolutionShift;
    int32_t format;
    MinMaxAABB visibleCasterBounds;
    ShadowCasterDataArray casters;
    ShadowCasterPartDataArray casterParts;
    LightType lightType;
    float lightRange;
    ShadowType shadowType;
    float shadowBias;
    float shadowNormalBias;
    Vector3f lightPosition;
    Vector3f lightDirection;
    RenderNodeQueue nodes;
    Matrix4x4f worldToShadow[4];
    RenderTexture* shadowMap;
    ShaderPassContext passContext;
    JobFence jobFence;
    ShadowCascadeInfo cascades[4];
    Vector4f splitSpheres[4];
    float splitDistances[5];
    float splitPercentages[5];
    int32_t cascadeColumns;
    int32_t cascadeRows;
    int32_t cascadeWidth;
    int32_t cascadeHeight;
    int32_t cascadesBuilt;
    int32_t cascadeCount;
    Matrix4x4f cubeFaceViews[6];
    Matrix4x4f cubeFaceProjections[6];
    Vector3f cubeFaceDirections[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
};

/// The header of a light's shadow map with its preparation job scheduled (one
/// reference for the caller), or null when the light gets no shadow map.
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& light,
                                      const MinMaxAABB& receiverBounds);
/// The preparation: casters, their parts and the light's matrices (a worker job).
void PrepareShadowMapsJob(ShadowMapJobHeader* header);
/// A directional light's tile grid, cascades (fitted, texel-snapped) and atlas matrices; disabled
/// slots take the first enabled cascade's matrix.
void CalculateDirectionalShadowMatrices(ShadowMapJobHeader& header, const SharedLightData& light);
/// The cascade splits of a header: distances from near to the shadow distance by
/// the fractions, entries past the count 1.01 times the previous one.
void CalculateShadowCascadeSplits(int cascadeCount, float nearClip, float shadowDistance, const float* fractions,
                                  float* splitDistances, float* splitPercentages);
/// The map size before the memory check (a light of the other types: 128).
int CalculateShadowMapSize(LightType type, const ShadowCullData& cullData, float lightRectHeight,
                           int resolutionShift);
/// Halves the sides until the map fits 30% of the unused video memory; false when a side ends at 4 or less.
bool FitShadowMapToMemoryBudget(int& width, int& height, int format, bool cubeMap, int budgetKB);

/// Draws the header's map into a texture from the pool; null when none could be made.
RenderTexture* RenderShadowMaps(const ShadowMapJobHeader* header, ShaderPassContext& context);

/// One sort record of the casters drawn into one view.
struct CompactCasterSortData
{
    uint64_t key;
    uint32_t casterIndex;
    uint64_t partIndex;
};

struct CompactShadowCasterKeySorter
{
    bool operator()(const CompactCasterSortData& a, const CompactCasterSortData& b) const { return a.key < b.key; }
};

/// The sort key: two-sided flag, the material's pass hash, the renderer type, the depth in 14 bits.
uint64_t CalculateShadowCasterSortKey(bool twoSided, uint32_t passHash, uint32_t rendererType, float depth);
/// Sort buffers up to this many bytes live on the stack.
const size_t kShadowCasterSortStackBytes = 1999;
/// Whether the sort buffer of n caster parts (24-byte records and 15 bytes of alignment) lives on the stack.
inline bool ShadowCasterSortBufferOnStack(size_t partCount)
{
    return partCount * 24 + 15 <= kShadowCasterSortStackBytes;
}
