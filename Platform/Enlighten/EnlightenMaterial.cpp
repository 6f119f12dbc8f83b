/*
 * Turns the albedo and emissive textures of a system into one linear colour per cluster, kept in
 * the dynamic material workspace and copied from there into the albedo and emissive buffers. The
 * Create functions stamp caller memory with a magic and a cluster count, which the later calls
 * check before they write. An instance's emission can be overridden: mark its clusters dynamic,
 * set the colour, then call UpdateEmissiveBuffer, since the first two steps change only the
 * workspace. The texture emission is kept beside the override and is not changed by it.
 */
#include "Platform/Enlighten/EnlightenMaterial.h"

#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
const uint32_t kWorkspaceMagic = 0x4B574D44; // "DMWK"
const uint32_t kAlbedoMagic = 0x46424C41;    // "ALBF"
const uint32_t kEmissiveMagic = 0x46424D45;  // "EMBF"

// Null counts as misaligned, so the Create functions need no null test of their own for the
// memory.
bool IsAligned16(const void* memory)
{
    return memory != nullptr && (reinterpret_cast<uintptr_t>(memory) & 15) == 0;
}

// The cluster count ties a workspace to its material data: loops bounded by one count index arrays
// sized by the other.
bool IsMaterialWorkspace(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return workspace != nullptr && materialData != nullptr && workspace->magic == kWorkspaceMagic &&
           workspace->clusterCount == materialData->clusterCount;
}

// Shared by both buffer kinds, which differ only in type and magic. The memory must hold at least
// the size the matching Calc function returns for the same input workspace, because its length
// cannot be checked here.
template <typename Buffer>
Buffer* BuildColourBuffer(const InputWorkspace* inputWorkspace, void* memory, uint32_t magic, const char* operation)
{
    StandIn::CallLog::Record(operation, {});
    if (inputWorkspace == nullptr || !IsAligned16(memory) || StandIn::ShouldFail(operation))
        return nullptr;
    Buffer* buffer = static_cast<Buffer*>(memory);
    buffer->magic = magic;
    buffer->clusterCount = inputWorkspace->clusterCount;
    buffer->reserved[0] = buffer->reserved[1] = 0;
    // Colours start black, so a buffer that is read before its first fill gives zero and not
    // leftover memory.
    memset(buffer->GetColours(), 0, sizeof(float) * 3 * (size_t)inputWorkspace->clusterCount);
    return buffer;
}

// The size must match exactly because the samples are stored as texel positions at the albedo
// resolution. The pitch may exceed the row: at width 64, 256 bytes or more pass. The 64-bit
// product keeps a large width from overflowing int.
bool TextureMatches(const ClusterAlbedoWorkspaceMaterialData* materialData, const TextureDescription& texture, TextureResolutionScale scale)
{
    return scale == TextureResolutionScale_Full && texture.pixels != nullptr && texture.width == (int)materialData->albedoWidth &&
           texture.height == (int)materialData->albedoHeight && (int64_t)texture.rowPitch >= 4 * (int64_t)texture.width;
}

// The position is not range-checked, so samples must lie inside albedoWidth × albedoHeight, the
// size TextureMatches has compared. With a pitch of 256, sample (3, 2) is at byte 2 × 256 + 4 × 3
// = 524.
const uint8_t* SampleTexel(const TextureDescription& texture, const AlbedoSample& sample)
{
    return static_cast<const uint8_t*>(texture.pixels) + (size_t)sample.y * (size_t)texture.rowPitch + 4 * (size_t)sample.x;
}

// Callers must have matched the buffer's cluster count to the workspace. Marked clusters give
// their override and the others their texture emission, so reading the emissive texture again does
// not undo an override.
void WriteEmission(const DynamicMaterialWorkspace* workspace, EmissiveBuffer* buffer)
{
    const DynamicMaterialCluster* clusters = workspace->GetClusters();
    float* colours = buffer->GetColours();
    for (uint32_t c = 0; c < workspace->clusterCount; ++c)
    {
        const float* source = clusters[c].dynamic != 0 ? clusters[c].overrideColour : clusters[c].emission;
        memcpy(colours + 3 * c, source, sizeof(float) * 3);
    }
}

// Finds the instance's entry; -1 when the material data does not hold it.
int64_t FindMaterialInstance(const ClusterAlbedoWorkspaceMaterialData* materialData, const Geo::GeoGuid& instance)
{
    // A linear search in which the first entry wins if a GUID is listed twice. The 64-bit result
    // can hold any uint32_t index as well as -1.
    for (uint32_t i = 0; i < materialData->instanceCount; ++i)
        if (materialData->instanceGuids[i] == instance)
            return i;
    return -1;
}

// Keeps NaN and infinity out of the stored override colours; negative values pass unchanged.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
} // namespace

// A 16-byte header and 40 bytes per cluster: 100 clusters need 4016 bytes.
uint32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (materialData == nullptr)
        return 0;
    return (uint32_t)(sizeof(DynamicMaterialWorkspace) + sizeof(DynamicMaterialCluster) * (size_t)materialData->clusterCount);
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory)
{
    StandIn::CallLog::Record("CreateDynamicMaterialWorkspace", {});
    if (materialData == nullptr || !IsAligned16(memory) || StandIn::ShouldFail("CreateDynamicMaterialWorkspace"))
        return nullptr;
    DynamicMaterialWorkspace* workspace = static_cast<DynamicMaterialWorkspace*>(memory);
    workspace->magic = kWorkspaceMagic;
    workspace->clusterCount = materialData->clusterCount;
    workspace->reserved[0] = workspace->reserved[1] = 0;
    // Zeroing also clears every dynamic flag, so building the workspace again in the same memory
    // drops all overrides.
    memset(workspace->GetClusters(), 0, sizeof(DynamicMaterialCluster) * (size_t)materialData->clusterCount);
    return workspace;
}

// A 16-byte header and three floats per cluster: 100 clusters need 1216 bytes. The emissive buffer
// has the same layout and size.
uint32_t CalcAlbedoBufferSize(const InputWorkspace* inputWorkspace)
{
    return inputWorkspace == nullptr ? 0 : (uint32_t)(sizeof(AlbedoBuffer) + 12 * (size_t)inputWorkspace->clusterCount);
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* inputWorkspace, void* memory)
{
    return BuildColourBuffer<AlbedoBuffer>(inputWorkspace, memory, kAlbedoMagic, "CreateAlbedoBuffer");
}

uint32_t CalcEmissiveBufferSize(const InputWorkspace* inputWorkspace)
{
    return inputWorkspace == nullptr ? 0 : (uint32_t)(sizeof(EmissiveBuffer) + 12 * (size_t)inputWorkspace->clusterCount);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* inputWorkspace, void* memory)
{
    return BuildColourBuffer<EmissiveBuffer>(inputWorkspace, memory, kEmissiveMagic, "CreateEmissiveBuffer");
}

// On false, width and height are left as they were, so the caller must test the result before
// using them.
bool GetTextureSize(const RadSystemCore* core, TextureResolutionScale scale, int& width, int& height)
{
    StandIn::CallLog::Record("GetTextureSize", { (int64_t)scale });
    if (core == nullptr || scale != TextureResolutionScale_Full)
        return false;
    width = (int)core->albedoWidth;
    height = (int)core->albedoHeight;
    return true;
}

// Averages each cluster's texels into the workspace, then copies the result to the buffer. All
// checks come before the first write, so a refused call leaves both unchanged.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureDescription& texture, TextureResolutionScale scale, AlbedoBuffer* albedoBuffer)
{
    StandIn::CallLog::Record("InitialiseAlbedoBufferFromTexture", { (int64_t)texture.width, (int64_t)texture.height, (int64_t)texture.rowPitch, (int64_t)scale });
    if (!IsMaterialWorkspace(workspace, materialData) || albedoBuffer == nullptr || albedoBuffer->magic != kAlbedoMagic ||
        albedoBuffer->clusterCount != materialData->clusterCount || !TextureMatches(materialData, texture, scale) ||
        StandIn::ShouldFail("InitialiseAlbedoBufferFromTexture"))
        return false;
    DynamicMaterialCluster* clusters = workspace->GetClusters();
    for (uint32_t c = 0; c < materialData->clusterCount; ++c)
    {
        // Sums are kept in double so that rounding stays small over clusters with many samples.
        double sum[3] = { 0, 0, 0 };
        uint32_t used = 0;
        const AlbedoSample* samples = materialData->samples + materialData->sampleStart[c];
        for (uint32_t s = 0; s < materialData->clusterSampleCount[c]; ++s)
        {
            const uint8_t* texel = SampleTexel(texture, samples[s]);
            // Alpha only decides whether a texel counts; it is not a weight. With red 255 at alpha
            // 255 and red 51 at alpha 0, the mean is 1.0 and not 0.6.
            if (texel[3] == 0)
                continue;
            for (int k = 0; k < 3; ++k)
                sum[k] += texel[k] / 255.0;
            ++used;
        }
        // A cluster with no samples, or with only zero-alpha ones, becomes black; the test also
        // avoids dividing by zero.
        for (int k = 0; k < 3; ++k)
            clusters[c].albedo[k] = used != 0 ? (float)(sum[k] / used) : 0.0f;
    }
    return UpdateAlbedoBuffer(workspace, materialData, albedoBuffer);
}

// Works like the albedo version but decodes the fourth byte as a multiplier. The range must be
// finite, or it would spread NaN or infinity into every sampled cluster.
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureDescription& texture, float range, TextureResolutionScale scale, EmissiveBuffer* emissiveBuffer)
{
    StandIn::CallLog::Record("InitialiseEmissiveBufferFromTexture", { (int64_t)texture.width, (int64_t)texture.height, (int64_t)texture.rowPitch, (int64_t)scale });
    if (!IsMaterialWorkspace(workspace, materialData) || emissiveBuffer == nullptr || emissiveBuffer->magic != kEmissiveMagic ||
        emissiveBuffer->clusterCount != materialData->clusterCount || !TextureMatches(materialData, texture, scale) ||
        !std::isfinite(range) || StandIn::ShouldFail("InitialiseEmissiveBufferFromTexture"))
        return false;
    DynamicMaterialCluster* clusters = workspace->GetClusters();
    for (uint32_t c = 0; c < materialData->clusterCount; ++c)
    {
        double sum[3] = { 0, 0, 0 };
        const uint32_t count = materialData->clusterSampleCount[c];
        const AlbedoSample* samples = materialData->samples + materialData->sampleStart[c];
        for (uint32_t s = 0; s < count; ++s)
        {
            const uint8_t* texel = SampleTexel(texture, samples[s]);
            // With red 255, m 51 and range 10, the texel gives 1.0 × 0.2 × 10 = 2.0.
            const double scaleOfTexel = texel[3] / 255.0 * range;
            for (int k = 0; k < 3; ++k)
                sum[k] += texel[k] / 255.0 * scaleOfTexel;
        }
        // The divisor is the full sample count, so unlit texels lower the mean: a sample of 2.0
        // and a black one give 1.0. This differs from the albedo, where zero-alpha texels are left
        // out.
        for (int k = 0; k < 3; ++k)
            clusters[c].emission[k] = count != 0 ? (float)(sum[k] / count) : 0.0f;
    }
    WriteEmission(workspace, emissiveBuffer);
    return true;
}

// Copies the workspace albedo without sampling again, which also allows a second buffer of the
// same cluster count to be filled.
bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, AlbedoBuffer* albedoBuffer)
{
    if (!IsMaterialWorkspace(workspace, materialData) || albedoBuffer == nullptr || albedoBuffer->magic != kAlbedoMagic ||
        albedoBuffer->clusterCount != workspace->clusterCount)
        return false;
    const DynamicMaterialCluster* clusters = workspace->GetClusters();
    float* colours = albedoBuffer->GetColours();
    for (uint32_t c = 0; c < workspace->clusterCount; ++c)
        memcpy(colours + 3 * c, clusters[c].albedo, sizeof(float) * 3);
    return true;
}

// Needed after SetMaterialEmissiveColour, as this is what carries the override colours into the
// buffer.
bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, EmissiveBuffer* emissiveBuffer)
{
    if (!IsMaterialWorkspace(workspace, materialData) || emissiveBuffer == nullptr || emissiveBuffer->magic != kEmissiveMagic ||
        emissiveBuffer->clusterCount != workspace->clusterCount)
        return false;
    WriteEmission(workspace, emissiveBuffer);
    return true;
}

// Sixteen bytes per instance plus 16, so 3 instances give 64 and none still gives a non-zero size
// to allocate.
uint32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return materialData == nullptr ? 0 : 16 * materialData->instanceCount + 16;
}

// Read the emissive texture before this call, because the override starts from the emission held
// at that moment. The lookup workspace must be non-null, but its contents are neither read nor
// written.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& instance, const Geo::GeoGuid&, const Geo::GeoGuid&, void* lookupWorkspace)
{
    StandIn::CallLog::Record("InitialiseMaterialEmissiveAsDynamic", {});
    if (!IsMaterialWorkspace(workspace, materialData) || lookupWorkspace == nullptr || StandIn::ShouldFail("InitialiseMaterialEmissiveAsDynamic"))
        return false;
    const int64_t found = FindMaterialInstance(materialData, instance);
    if (found < 0)
        return false;
    DynamicMaterialCluster* clusters = workspace->GetClusters();
    const uint32_t* members = materialData->instanceClusters + materialData->instanceClusterStart[found];
    for (uint32_t k = 0; k < materialData->instanceClusterCount[found]; ++k)
    {
        DynamicMaterialCluster& cluster = clusters[members[k]];
        // Starting from the current emission leaves the output unchanged until a colour is set.
        // Calling this again for the instance resets an override set earlier.
        memcpy(cluster.overrideColour, cluster.emission, sizeof(float) * 3);
        cluster.dynamic = 1;
    }
    return true;
}

// Does not set the dynamic flag: on unmarked clusters the colour is stored but WriteEmission
// passes it over, and marking them later replaces it with the texture emission. The colour's
// fourth component is ignored.
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const Geo::GeoGuid& instance, const Geo::GeoGuid&, const Geo::GeoGuid&, const Geo::v128& colour,
                               void* lookupWorkspace)
{
    StandIn::CallLog::Record("SetMaterialEmissiveColour", {});
    if (!IsMaterialWorkspace(workspace, materialData) || lookupWorkspace == nullptr || StandIn::ShouldFail("SetMaterialEmissiveColour"))
        return false;
    const int64_t found = FindMaterialInstance(materialData, instance);
    if (found < 0)
        return false;
    const float values[3] = { FiniteOrZero(colour.x), FiniteOrZero(colour.y), FiniteOrZero(colour.z) };
    DynamicMaterialCluster* clusters = workspace->GetClusters();
    const uint32_t* members = materialData->instanceClusters + materialData->instanceClusterStart[found];
    // A cluster has a single override, so if two instances list the same cluster, the last call
    // decides its colour.
    for (uint32_t k = 0; k < materialData->instanceClusterCount[found]; ++k)
        memcpy(clusters[members[k]].overrideColour, values, sizeof(values));
    return true;
}
} // namespace Enlighten
