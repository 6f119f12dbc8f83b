#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const int kDetailMaterialHideFlags = 61;

const char* const kDetailShaderNames[kDetailRenderModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

/// The shader property names of the detail renderer, interned once, by the
/// first renderer (after the name registry has started, so that none waits
/// in its pending list at static initialisation).
struct DetailPropertyNames
{
    Lumora::FastPropertyName cutoff{ "_Cutoff" };
    Lumora::FastPropertyName mainTex{ "_MainTex" };
    Lumora::FastPropertyName maxDistanceSqr{ "_maxDistanceSqr" };
    Lumora::FastPropertyName cameraPosition{ "_CameraPosition" };
    Lumora::FastPropertyName waveAndDistance{ "_WaveAndDistance" };
    Lumora::FastPropertyName wavingTint{ "_WavingTint" };
    Lumora::FastPropertyName cameraRight{ "_CameraRight" };
    Lumora::FastPropertyName cameraUp{ "_CameraUp" };
};

const DetailPropertyNames& DetailNames()
{
    static const DetailPropertyNames names;
    return names;
}

Shader* FindDetailShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

void DestroyDetailPatchMesh(DetailPatchRender& entry)
{
    if (entry.mesh != nullptr)
        DestroySingleObject(entry.mesh);
    entry.mesh = nullptr;
}

Vector3f NormalizeDetailVector(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > Vector3f::epsilon ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& terrainPosition)
    : m_TerrainData(terrainData)
    , m_TerrainSize(0.0f, 0.0f, 0.0f)
    , m_LightmapST(1.0f, 1.0f, 0.0f, 0.0f)
    , m_DynamicLightmapST(1.0f, 1.0f, 0.0f, 0.0f)
    , m_TerrainPosition(terrainPosition)
    , m_FrameIndex(0)
    , m_WindTime(0.0f)
{
    m_LightmapIndices[0] = m_LightmapIndices[1] = 0xFFFF;
    bool missing = false;
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kDetailShaderNames[mode]);
        if (shader == nullptr)
        {
            shader = FindDetailShader("Diffuse");
            missing = true;
        }
        m_DetailMaterials[mode] = Orvel::Material::CreateMaterial(shader, kDetailMaterialHideFlags);
        if (m_DetailMaterials[mode] != nullptr)
            m_DetailMaterials[mode]->SetFloat(DetailNames().cutoff.index, 0.375f);
    }
    if (missing)
        DebugStringToFile("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                          "shader in Graphics settings.",
                          0, __FILE__, __LINE__, kLogModeError);
}

DetailRenderer::~DetailRenderer()
{
    // The terrain calls Cleanup first; what is left are unbuilt entries.
    for (PatchCache& cache : m_PatchCache)
    {
        for (PatchCache::value_type& entry : cache)
            DestroyDetailPatchMesh(entry.second);
        cache.clear();
    }
}

DetailRenderer::PatchRange DetailRenderer::ComputePatchRange(const Vector3f& c, int patchCount, const Vector3f& size,
                                                             float viewDistance)
{
    const float P = (float)patchCount;
    const int cx = (int)std::floor(c.x * P / size.x + 0.5f);
    const int cz = (int)std::floor(c.z * P / size.z + 0.5f);
    const int hx = (int)(std::ceil(P * viewDistance / size.x) + 1.0f);
    const int hz = (int)(std::ceil(P * viewDistance / size.z) + 1.0f);
    const int last = patchCount - 1;
    PatchRange range;
    range.minX = std::min(std::max(cx - hx, 0), last);
    range.maxX = std::max(std::min(cx + hx, last), 0);
    range.minZ = std::min(std::max(cz - hz, 0), last);
    range.maxZ = std::max(std::min(cz + hz, last), 0);
    return range;
}

DetailPatchRender& DetailRenderer::GrabCachedPatch(int px, int pz, DetailRenderMode mode, float density)
{
    TerrainData* data = m_TerrainData;
    DetailDatabase& details = data->GetDetailDatabase();
    const unsigned key = (unsigned)(details.GetPatchCount() * pz + px);
    DetailPatchRender& entry = m_PatchCache[mode][key];
    if (entry.built)
    {
        entry.lastFrame = m_FrameIndex;
        return entry;
    }
    entry.mesh = details.BuildMesh(px, pz, m_TerrainSize, mode, density);
    entry.meshEmpty = entry.mesh == nullptr;
    entry.patchX = px;
    entry.patchZ = pz;
    entry.built = true;
    entry.lastFrame = m_FrameIndex;
    return entry;
}

void DetailRenderer::Render(Camera* camera, float viewDistance, int layer, float density, bool collectPatches)
{
    density = std::min(std::max(density, 0.0f), 1.0f);
    TerrainData* data = m_TerrainData;
    if (data == nullptr || camera == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    TimeManager* time = GetTimeManagerPtr();
    if (IsWorldPlaying() && time != nullptr)
        m_WindTime += time->GetDeltaTime() * details.m_WavingGrassStrength * 0.05f;
    ++m_FrameIndex;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int P = details.GetPatchCount();
    if (P == 0)
        return;

    details.UpdateDetailPrototypesIfDirty();
    for (Orvel::Material* material : m_DetailMaterials)
        if (material != nullptr && material->HasProperty(DetailNames().mainTex.index))
            material->SetTexture(DetailNames().mainTex.index, details.GetAtlasTexture());

    const Transform& cameraTransform = camera->GetGameObject().GetComponentTransform();
    const Vector3f c = cameraTransform.GetPosition() - m_TerrainPosition;
    const PatchRange range = ComputePatchRange(c, P, m_TerrainSize, viewDistance);
    const float sqrDistance = viewDistance * viewDistance;
    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    Orvel::Material* billboardMaterial = m_DetailMaterials[kDetailRenderBillboard];
    const bool billboards = billboardMaterial != nullptr && billboardMaterial->GetShader() != nullptr &&
                            billboardMaterial->GetShader()->IsSupported();

    const int firstMode = billboards ? 0 : 1;
    const int fromZ = collectPatches ? range.minZ : 0;
    const int toZ = collectPatches ? range.maxZ : P - 1;
    const int fromX = collectPatches ? range.minX : 0;
    const int toX = collectPatches ? range.maxX : P - 1;
    for (int z = fromZ; z <= toZ; ++z)
    {
        for (int x = fromX; x <= toX; ++x)
        {
            if (details.IsPatchEmpty(x, z))
                continue;
            const bool inRange = x >= range.minX && x <= range.maxX && z >= range.minZ && z <= range.maxZ;
            for (int mode = firstMode; mode < kDetailRenderModeCount; ++mode)
            {
                DetailPatchRender& entry = GrabCachedPatch(x, z, (DetailRenderMode)mode, density);
                if (!inRange || entry.meshEmpty)
                {
                    entry.visible = false;
                    continue;
                }
                AABB bounds = entry.mesh->GetLocalAABB();
                if (CalculateSqrDistance(c, bounds) > sqrDistance)
                {
                    entry.visible = false;
                    continue;
                }
                bounds.m_Center += m_TerrainPosition;
                entry.visible = IntersectAABBFrustumFull(bounds, planes);
            }
        }
    }

    // The camera's axes: the world up projected onto the view plane, and the right beside it.
    Vector3f up = cameraTransform.InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
    up.z = 0.0f;
    up = NormalizeDetailVector(cameraTransform.TransformDirection(up));
    const Vector3f back = cameraTransform.TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    const Vector3f right = NormalizeDetailVector(Cross(back, up));

    Matrix4x4f matrix;
    matrix.SetTranslate(m_TerrainPosition);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.ReservePropertyCount(6);
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
    {
        sheet.SetFloat(DetailNames().maxDistanceSqr.index, sqrDistance);
        sheet.SetVector(DetailNames().cameraPosition.index, Vector4f(c.x, c.y, c.z, 1.0f / sqrDistance));
        sheet.SetVector(DetailNames().waveAndDistance.index,
                        Vector4f(m_WindTime, details.m_WavingGrassSpeed * 0.4f,
                                 mode == kDetailRenderVertexLit ? 0.0f : details.m_WavingGrassAmount * 6.0f,
                                 sqrDistance));
        const ColorRGBAf& tint = details.m_WavingGrassTint;
        sheet.SetVector(DetailNames().wavingTint.index, Vector4f(tint.r, tint.g, tint.b, tint.a), true);
        sheet.SetVector(DetailNames().cameraRight.index, Vector4f(right.x, right.y, right.z, 0.0f));
        sheet.SetVector(DetailNames().cameraUp.index, Vector4f(up.x, up.y, up.z, 0.0f));
        sheet.ComputeHash();
        PPtr<Orvel::Material> material(m_DetailMaterials[mode]);
        for (PatchCache::value_type& item : m_PatchCache[mode])
        {
            DetailPatchRender& entry = item.second;
            if (!entry.visible || entry.mesh == nullptr || (collectPatches && entry.lastFrame != m_FrameIndex))
                continue;
            MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
                matrix, entry.mesh, material, layer, kShadowCastingOff, true, 0, camera);
            if (renderer == nullptr)
                continue;
            renderer->CopyCustomPropertiesFrom(sheet);
            const uint16_t baked = m_LightmapIndices[kStaticLightmap];
            const uint16_t realtime = m_LightmapIndices[kDynamicLightmap];
            renderer->SetLightmapIndexIntNoDirty(baked == 0xFFFF ? -1 : baked, kStaticLightmap);
            renderer->SetLightmapSTNoDirty(m_LightmapST, kStaticLightmap);
            renderer->SetLightmapIndexIntNoDirty(realtime == 0xFFFF ? -1 : realtime, kDynamicLightmap);
            renderer->SetLightmapSTNoDirty(m_DynamicLightmapST, kDynamicLightmap);
        }
    }

    if (collectPatches)
        for (PatchCache& cache : m_PatchCache)
            EraseEntries(
                cache,
                [](const DetailPatchRender& entry, const void* frame) { return entry.lastFrame < *static_cast<const int*>(frame); },
                &m_FrameIndex);
}

void DetailRenderer::EraseEntries(PatchCache& cache, bool (*predicate)(const DetailPatchRender&, const void*),
                                  const void* context)
{
    for (PatchCache::iterator it = cache.begin(); it != cache.end();)
    {
        if (predicate(it->second, context))
        {
            DestroyDetailPatchMesh(it->second);
            it = cache.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void DetailRenderer::ReloadAllDetails()
{
    for (PatchCache& cache : m_PatchCache)
        EraseEntries(cache, [](const DetailPatchRender&, const void*) { return true; }, nullptr);
}

void DetailRenderer::ReloadDirtyDetails()
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (PatchCache& cache : m_PatchCache)
        EraseEntries(
            cache,
            [](const DetailPatchRender& entry, const void* database) {
                const DetailDatabase& d = *static_cast<const DetailDatabase*>(database);
                return entry.patchX < d.GetPatchCount() && entry.patchZ < d.GetPatchCount() &&
                       d.IsPatchDirty(entry.patchX, entry.patchZ);
            },
            &details);
}

void DetailRenderer::Cleanup()
{
    for (Orvel::Material*& material : m_DetailMaterials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        material = nullptr;
    }
    for (PatchCache& cache : m_PatchCache)
    {
        for (PatchCache::value_type& item : cache)
        {
            item.second.built = false;
            DestroyDetailPatchMesh(item.second);
        }
    }
}
