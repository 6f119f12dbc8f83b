#include "Runtime/GI/AlbedoRenderer.h"

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/GI/RadiosityData.h"
#include "Runtime/Math/ColorSpace.h"

static const char* const kEmissiveLookupDescription = "EmissiveLookupWorkspace";

bool gi::UpdateAlbedo(const Geo::GeoGuid&, bool, bool)
{
    return false;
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
