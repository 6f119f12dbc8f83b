#pragma once
// Albedo and emission input of the kit: the per-cluster buffers the solver reads
// and the dynamic material workspace they are built from. Each is built in place
// in 16-aligned memory that the caller allocates and frees.

#include "Platform/Enlighten/EnlightenKit.h"

namespace Enlighten
{
// A texture handed to the kit: width × height texels of four bytes r, g, b, a,
// rows rowPitch bytes apart.
struct TextureDescription
{
    const void* pixels;
    int width;
    int height;
    int rowPitch;
};

// One linear RGB colour per cluster; the colours follow the header.
struct AlbedoBuffer
{
    uint32_t magic;
    uint32_t clusterCount;
    uint32_t reserved[2];
    const float* GetColours() const { return reinterpret_cast<const float*>(this + 1); }
    float* GetColours() { return reinterpret_cast<float*>(this + 1); }
};

struct EmissiveBuffer
{
    uint32_t magic;
    uint32_t clusterCount;
    uint32_t reserved[2];
    const float* GetColours() const { return reinterpret_cast<const float*>(this + 1); }
    float* GetColours() { return reinterpret_cast<float*>(this + 1); }
};

// Per cluster: the albedo and emission taken from the textures and the dynamic
// emission override (flag and colour).
struct DynamicMaterialCluster
{
    float albedo[3];
    float emission[3];
    float overrideColour[3];
    uint32_t dynamic;
};

struct DynamicMaterialWorkspace
{
    uint32_t magic;
    uint32_t clusterCount;
    uint32_t reserved[2];
    const DynamicMaterialCluster* GetClusters() const { return reinterpret_cast<const DynamicMaterialCluster*>(this + 1); }
    DynamicMaterialCluster* GetClusters() { return reinterpret_cast<DynamicMaterialCluster*>(this + 1); }
};

uint32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory);
uint32_t CalcAlbedoBufferSize(const InputWorkspace* inputWorkspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* inputWorkspace, void* memory);
uint32_t CalcEmissiveBufferSize(const InputWorkspace* inputWorkspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* inputWorkspace, void* memory);

// The albedo size of the core at the scale; only full resolution is answered.
bool GetTextureSize(const RadSystemCore* core, TextureResolutionScale scale, int& width, int& height);

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureDescription& texture, TextureResolutionScale scale, AlbedoBuffer* albedoBuffer);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureDescription& texture, float range, TextureResolutionScale scale, EmissiveBuffer* emissiveBuffer);
bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, AlbedoBuffer* albedoBuffer);
bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData, EmissiveBuffer* emissiveBuffer);

uint32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
// Marks the instance's clusters dynamic, their override colour being their
// current texture emission. The two further GUIDs are not used.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh, const Geo::GeoGuid& material, void* lookupWorkspace);
// Sets the override colour of the instance's clusters (a non-finite channel is 0).
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh, const Geo::GeoGuid& material,
                               const Geo::v128& colour, void* lookupWorkspace);
} // namespace Enlighten
