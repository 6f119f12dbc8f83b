/*
 * Refreshes the albedo and emissive inputs of one GI system. The full path lists the system's
 * renderers, renders their albedo and, if asked, their emission into the system's textures, and
 * initialises both solver buffers from them. The fast path renders nothing: it gives one instance
 * a flat emissive colour and initialises only the emissive buffer again, from the texture as it
 * stands. Both work on the system's SystemCoreData and fail if the textures, buffers or workspace
 * they need are null.
 */
#include "Runtime/GI/AlbedoRenderer.h"

#include <cstring>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/RadiosityData.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Terrain/Terrain.h"

static const char* const kEmissiveLookupDescription = "EmissiveLookupWorkspace";

// Appends to the list without clearing it, and adds nothing if the hash belongs to no system in
// the mapping.
void gi::GetAlbedoRendererObjects(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, AlbedoRendererObjects& objects)
{
    const int systemIndex = mapping.GetSystemIdFromInputSystemHash(inputSystemHash);
    if (systemIndex < 0)
        return;
    const EnlightenRendererInformation* records = mapping.GetRenderersBegin(systemIndex);
    for (unsigned i = 0; i < mapping.GetRenderersSize(systemIndex); ++i)
    {
        const EnlightenRendererInformation& record = records[i];
        const int instanceID = record.renderer.GetInstanceID();
        const BaseRenderer* renderer = static_cast<const MeshRenderer*>(GetRendererFromInstanceId(instanceID));
        // The chunk transform starts as the identity, scale 1 and offset 0, which ordinary
        // renderers keep.
        AlbedoRendererObject object = {instanceID, EnlightenSceneMapping::GetDynamicLightmapSTInSystem(renderer, record),
                                       Vector4f(1.0f, 1.0f, 0.0f, 0.0f)};
        const Terrain* terrain = static_cast<const Terrain*>(GetTerrainFromInstanceId(instanceID));
        // Both conditions are needed: the id must name a terrain, and this system must hold one of
        // its chunks. The call also fills in chunkST.
        if (terrain != nullptr && mapping.GetTerrainChunkUVST(object.chunkST, instanceID, inputSystemHash))
        {
            // The chunk's part of the terrain's realtime UVs, placed in the system.
            const Vector4f& t = terrain->GetChunkDynamicUVST();
            const Vector4f s = object.lightmapST;
            // Applies t first and then s, with the scale in x, y and the offset in z, w. For s.x =
            // 0.5, s.z = 0.25 and t.x = t.z = 0.5, the scale is 0.25 and the offset 0.5 × 0.5 +
            // 0.25 = 0.5.
            object.lightmapST = Vector4f(s.x * t.x, s.y * t.y, s.x * t.z + s.z, s.y * t.w + s.w);
        }
        objects.push_back(object);
    }
}

// Rebuilds both inputs of a system from the scene. The buffers are initialised only after all
// rendering has succeeded, so a failed render leaves them as they were, although the albedo
// texture may already be new.
bool gi::UpdateAlbedo(const Geo::GeoGuid& systemGuid, bool renderEmission, bool includeBakedEmission)
{
    if (!EnlightenRuntimeManager::IsAvailable())
        return false;
    EnlightenRuntimeManager& manager = EnlightenRuntimeManager::Get();
    // The manager finds data by hash, so the guid is translated first; a system without loaded
    // data ends the update here.
    SystemCoreData* data = manager.GetRadiosityDataManager().GetSystemData(manager.GetSystemHash(systemGuid));
    if (data == nullptr)
        return false;
    uint8_t* albedoTexture = data->GetAlbedoTextureData();
    uint8_t* emissiveTexture = data->GetEmissiveTextureData();
    Enlighten::AlbedoBuffer* albedoBuffer = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissiveBuffer = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedoTexture == nullptr || emissiveTexture == nullptr || albedoBuffer == nullptr || emissiveBuffer == nullptr ||
        workspace == nullptr || data->materialData == nullptr)
        return false;
    int width = 0, height = 0;
    if (!data->GetAlbedoSize(width, height) || width <= 0 || height <= 0)
        return false;
    const size_t texels = (size_t)width * (size_t)height;
    // One buffer serves both renders in turn, which is why the albedo is copied out before
    // emission is rendered.
    dynamic_array<ColorRGBA32, 16> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(texels);

    AlbedoRendererObjects objects(kMemTempAlloc);
    // Without lightmap settings the list stays empty and the render still runs, with no objects.
    if (const LightmapSettings* settings = GetLightmapSettingsPtr())
        gi::GetAlbedoRendererObjects(settings->GetEnlightenSceneMapping(), GuidToHash128(systemGuid), objects);

    // Rendered at twice the size in each direction but returned in width × height texels. For a 64
    // × 32 system the render is 128 × 64 and the buffer holds 2048 texels.
    if (!RenderAlbedo(width * 2, height * 2, objects, buffer.data(), 1, 1, kGIRenderAlbedo, true, data->chartMask))
        return false;
    memcpy(albedoTexture, buffer.data(), texels * sizeof(ColorRGBA32));
    if (renderEmission)
    {
        // The render types are bit flags, so baked emission is added to the realtime emission and
        // does not replace it.
        const GIRenderType type = includeBakedEmission ? (GIRenderType)(kGIRenderRealtimeEmissive | kGIRenderBakedEmissive)
                                                       : kGIRenderRealtimeEmissive;
        if (!RenderEmissive(width * 2, height * 2, objects, buffer.data(), 1, 1, type, true, data->chartMask))
            return false;
        memcpy(emissiveTexture, buffer.data(), texels * sizeof(ColorRGBA32));
    }
    else
    {
        // Zeroed, not left alone: the emissive buffer is initialised from this texture in either
        // case, and old emission would otherwise keep lighting the scene.
        memset(emissiveTexture, 0, texels * sizeof(ColorRGBA32));
    }

    // The last field is the row length in bytes, four per texel: 256 for a width of 64.
    const Enlighten::TextureDescription albedo = {albedoTexture, width, height, width * 4};
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(workspace, data->materialData, albedo, Enlighten::TextureResolutionScale_Full,
                                                      albedoBuffer))
        return false;
    const Enlighten::TextureDescription emissive = {emissiveTexture, width, height, width * 4};
    // FastUpdateEmissive passes the same 97.0f; the two must stay equal so that one texture gives
    // the same emission on either path.
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emissive, 97.0f,
                                                         Enlighten::TextureResolutionScale_Full, emissiveBuffer);
}

// Changes the emission of one instance without rendering. The colour arrives in gamma space and
// its alpha is passed on unconverted.
bool gi::FastUpdateEmissive(const Geo::GeoGuid& instanceGuid, SystemCoreData* data, const ColorRGBAf& colour)
{
    if (data == nullptr)
        return false;
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    uint8_t* emissiveTexture = data->GetEmissiveTextureData();
    Enlighten::EmissiveBuffer* emissiveBuffer = data->GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexture == nullptr || emissiveBuffer == nullptr || data->materialData == nullptr)
        return false;
    const Geo::v128 linear = {GammaToLinearSpace(colour.r), GammaToLinearSpace(colour.g), GammaToLinearSpace(colour.b), colour.a};
    // The two other guids are left invalid, so only the instance guid says what is affected.
    const Geo::GeoGuid none = Geo::GeoGuid::Invalid();
    // Scratch memory for the two calls below, sized from the material data. It is freed before
    // their results are tested, so a failure does not leak it.
    void* lookup = Geo::AlignedMalloc(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->materialData), 16, kEmissiveLookupDescription);
    // The material is made dynamic first, then given its colour. Both calls share the lookup
    // workspace, and both must succeed.
    const bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data->materialData, instanceGuid, none, none, lookup);
    const bool coloured = Enlighten::SetMaterialEmissiveColour(workspace, data->materialData, instanceGuid, none, none, linear, lookup);
    Geo::AlignedFree(lookup, kEmissiveLookupDescription);
    if (!dynamic || !coloured)
        return false;
    int width = 0, height = 0;
    if (!data->GetAlbedoSize(width, height))
        return false;
    const Enlighten::TextureDescription texture = {emissiveTexture, width, height, width * 4};
    // The colour set above lives in the workspace; this step carries it into the buffer the solver
    // reads.
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, texture, 97.0f, Enlighten::TextureResolutionScale_Full,
                                                         emissiveBuffer);
}
