#pragma once
// The kit's precomputed objects, their readers and deletions (see README.md for
// the file formats). Every object is one aligned block that begins with the kit
// header; its arrays lie inside the same block.

#include "Platform/Enlighten/GeoBase.h"

namespace Enlighten
{
enum eSolverType
{
    SOLVER_REFERENCE = 0,
    SOLVER_SSE = 1,
    SOLVER_RESERVED2 = 2,
    SOLVER_PS3 = 3,
    SOLVER_RESERVED4 = 4,
    SOLVER_NEO = 5
};

enum TextureFormat
{
    // Four bytes r, g, b, m per texel, the colour being rgb × m × range ÷ 255².
    TextureFormat_RGBM8 = 6
};

enum OutputTextureType
{
    OutputTextureType_Irradiance = 0,
    OutputTextureType_Directional = 1,
    OutputTextureType_Slot2 = 2,
    OutputTextureType_Slot3 = 3,
    OutputTextureType_Slot4 = 4,
    OutputTextureType_Count = 5
};

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum TextureResolutionScale : int
{
    // Full resolution, the only scale answered.
    TextureResolutionScale_Full = 1
};

// The kinds of the kit's files ("OGIK" header).
enum KitKind
{
    KitKind_InputWorkspace = 1,
    KitKind_RadSystemCore = 2,
    KitKind_MaterialData = 3,
    KitKind_ProbeSetCore = 4,
    KitKind_CubeMapCore = 5,
    KitKind_RGBXTexture = 6,
    KitKind_Visibility = 7
};

const uint32_t kKitFileMagic = 0x4B49474F; // "OGIK" in file order
const uint16_t kKitFileVersion = 1;
const uint32_t kKitFileHeaderSize = 32;
const uint32_t kKitMaxPayloadSize = 256u * 1024u * 1024u;
const uint32_t kKitReadStep = 1024u * 1024u;

// The first 24 bytes of every kit object and kit file.
struct KitHeader
{
    Geo::GeoGuid guid;
    uint16_t solverType;
    uint16_t version;
    uint32_t kind;
};
static_assert(sizeof(KitHeader) == 24, "the kit header is 24 bytes");

struct InputPoint
{
    float position[3];
    float normal[3];
    uint32_t cluster;
    uint8_t debug[3];
    uint8_t zero;
};
static_assert(sizeof(InputPoint) == 32, "an input point is 32 bytes");

struct RadCluster
{
    float centre[3];
    float normal[3];
    float area;
};
static_assert(sizeof(RadCluster) == 28, "a cluster is 28 bytes");

struct RadTransfer
{
    uint32_t receiver;
    uint32_t sender;
    float factor;
};

struct ProbeEntry
{
    uint32_t system;
    uint32_t cluster;
    float weight;
};

struct AlbedoSample
{
    uint16_t x;
    uint16_t y;
};

// The payload lies after the object's fixed part, in the same block.
struct InputWorkspace
{
    KitHeader header;
    uint32_t clusterCount;
    uint32_t pointCount;
    const InputPoint* points;
};

struct PrecomputedVisibilityData
{
    KitHeader header;
};

struct RadSystemCore
{
    KitHeader header;
    uint32_t outputWidth;
    uint32_t outputHeight;
    uint32_t albedoWidth;
    uint32_t albedoHeight;
    uint32_t clusterCount;
    uint32_t transferCount;
    const RadCluster* clusters;
    const int32_t* clusterMap; // outputWidth × outputHeight, -1 for no cluster
    const RadTransfer* transfers;
};

struct ClusterAlbedoWorkspaceMaterialData
{
    KitHeader header;
    uint32_t albedoWidth;
    uint32_t albedoHeight;
    uint32_t clusterCount;
    uint32_t instanceCount;
    uint32_t sampleCount; // over all clusters
    // Per cluster: its first sample in samples and its sample count.
    const uint32_t* sampleStart;
    const uint32_t* clusterSampleCount;
    const AlbedoSample* samples;
    // Per instance: its GUID, cluster count and first cluster in instanceClusters.
    const Geo::GeoGuid* instanceGuids;
    const uint32_t* instanceClusterCount;
    const uint32_t* instanceClusterStart;
    const uint32_t* instanceClusters;
};

struct RadProbeSetCore
{
    KitHeader header;
    uint32_t probeCount;
    uint32_t systemCount;
    uint32_t entryCount; // over all probes
    const Geo::GeoGuid* systemGuids;
    const uint32_t* probeEntryStart;
    const uint32_t* probeEntryCount;
    const ProbeEntry* entries;
};

struct RadCubeMapCore
{
    KitHeader header;
    uint32_t environmentResolution;
    uint32_t faceSize;
};

// Readers: a new object read from the stream's position, or null. The section
// masks are recorded in the call log; every section is read.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream* stream, uint32_t sectionMask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream* stream, uint32_t sectionMask);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream* stream, uint32_t sectionMask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream* stream, uint32_t sectionMask);
RadCubeMapCore* ReadRadCubeMapCore(Geo::IGeoStream* stream, uint32_t sectionMask);

// Deletions free everything the reader allocated; null does nothing.
void DeleteInputWorkspace(InputWorkspace* object);
void DeleteRadSystemCore(RadSystemCore* object);
void DeleteClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* object);
void DeleteRadProbeSetCore(RadProbeSetCore* object);
void DeleteRadCubeMapCore(RadCubeMapCore* object);

// Byte order conversion of a block read from a file: nothing to do on this
// little-endian platform.
void ConvertEndian(int mode, void* block);

// Accessors the engine reads; 0 for null.
uint32_t GetOutputWidth(const RadSystemCore* core);
uint32_t GetOutputHeight(const RadSystemCore* core);
uint32_t GetEnvironmentResolution(const RadCubeMapCore* core);
Geo::GeoGuid GetSystemGuid(const RadSystemCore* core);

// The solver-type field of an object's kit header.
inline uint16_t GetSolverType(const void* object)
{
    return static_cast<const KitHeader*>(object)->solverType;
}

namespace KitRead
{
// Reads a kit header and its payload into one block of prefix + payload bytes
// (the payload at offset prefix); null when the stream does not hold a valid
// header of the kind or does not deliver the payload. The block's size is
// written to payloadSize. Shared by the readers and the texture.
uint8_t* ReadKitBlock(Geo::IGeoStream* stream, uint32_t kind, size_t prefix, const char* description, uint32_t& payloadSize, KitHeader& header);
}
} // namespace Enlighten
