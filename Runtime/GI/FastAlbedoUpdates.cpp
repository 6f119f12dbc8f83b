#include "Runtime/GI/AlbedoRenderer.h"

#include <cstring>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/GI/RadiosityData.h"
#include "Runtime/Math/ColorSpace.h"

static const char* const kEmissiveLookupDescription = "EmissiveLookupWorkspace";

bool gi::UpdateAlbedo(const Geo::GeoGuid& systemGuid, bool renderEmission, bool includeBakedEmission)
{
    if (!EnlightenRuntimeManager::IsAvailable())
        return false;
    EnlightenRuntimeManager& manager = EnlightenRuntimeManager::Get();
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
    dynamic_array<ColorRGBA32, 16> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(texels);

    AlbedoRendererObjects objects(kMemTempAlloc);
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const Hash128 inputSystemHash = GuidToHash128(systemGuid);
    const int systemIndex = settings != nullptr ? settings->GetEnlightenSceneMapping().GetSystemIdFromInputSystemHash(inputSystemHash) : -1;
    if (systemIndex >= 0)
    {
        const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        const EnlightenRendererInformation* records = mapping.GetRenderersBegin(systemIndex);
        for (unsigned i = 0; i < mapping.GetRenderersSize(systemIndex); ++i)
        {
            const EnlightenRendererInformation& record = records[i];
            const int instanceID = record.renderer.GetInstanceID();
            const BaseRenderer* renderer = static_cast<const MeshRenderer*>(GetRendererFromInstanceId(instanceID));
            AlbedoRendererObject object = {instanceID, EnlightenSceneMapping::GetDynamicLightmapSTInSystem(renderer, record),
                                           Vector4f(1.0f, 1.0f, 0.0f, 0.0f)};
            if (GetTerrainFromInstanceId(instanceID) != nullptr)
                mapping.GetTerrainChunkUVST(object.chunkST, instanceID, inputSystemHash);
            objects.push_back(object);
        }
    }

    if (!RenderAlbedo(width * 2, height * 2, objects, buffer.data(), 1, 1, kGIRenderAlbedo, true, data->chartMask))
        return false;
    memcpy(albedoTexture, buffer.data(), texels * sizeof(ColorRGBA32));
    if (renderEmission)
    {
        const GIRenderType type = includeBakedEmission ? (GIRenderType)(kGIRenderRealtimeEmissive | kGIRenderBakedEmissive)
                                                       : kGIRenderRealtimeEmissive;
        if (!RenderEmissive(width * 2, height * 2, objects, buffer.data(), 1, 1, type, true, data->chartMask))
            return false;
        memcpy(emissiveTexture, buffer.data(), texels * sizeof(ColorRGBA32));
    }
    else
    {
        memset(emissiveTexture, 0, texels * sizeof(ColorRGBA32));
    }

    const Enlighten::TextureDescription albedo = {albedoTexture, width, height, width * 4};
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(workspace, data->materialData, albedo, Enlighten::TextureResolutionScale_Full,
                                                      albedoBuffer))
        return false;
    const Enlighten::TextureDescription emissive = {emissiveTexture, width, height, width * 4};
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emissive, 97.0f,
                                                         Enlighten::TextureResolutionScale_Full, emissiveBuffer);
}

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
    const Geo::GeoGuid none = Geo::GeoGuid::Invalid();
    void* lookup = Geo::AlignedMalloc(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->materialData), 16, kEmissiveLookupDescription);
    const bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data->materialData, instanceGuid, none, none, lookup);
    const bool coloured = Enlighten::SetMaterialEmissiveColour(workspace, data->materialData, instanceGuid, none, none, linear, lookup);
    Geo::AlignedFree(lookup, kEmissiveLookupDescription);
    if (!dynamic || !coloured)
        return false;
    int width = 0, height = 0;
    if (!data->GetAlbedoSize(width, height))
        return false;
    const Enlighten::TextureDescription texture = {emissiveTexture, width, height, width * 4};
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, texture, 97.0f, Enlighten::TextureResolutionScale_Full,
                                                         emissiveBuffer);
}
