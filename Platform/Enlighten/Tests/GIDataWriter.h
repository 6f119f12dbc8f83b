#pragma once
// Test-side writer of realtime GI data: the whole file set of a described scene
// (systems made of quads, probe sets, cube maps) as the runtime finds it beside
// a scene, and single kit files from hand-made parts for tests of broken input.

#include <string>
#include <vector>

#include "Platform/Enlighten/EnlightenKit.h"

namespace Enlighten
{
namespace TestData
{
struct Vec3
{
    float x, y, z;
};

// A rectangle of texels: its corner and size.
struct TexelRect
{
    int x, y, width, height;
};

// A planar quad, corners in order (corner 1 along the grid's x, corner 3 along
// its y), split into gridX × gridY clusters.
struct Quad
{
    Vec3 corners[4];
    int gridX = 1;
    int gridY = 1;
    TexelRect output = { 0, 0, 1, 1 };
    TexelRect albedo = { 0, 0, 1, 1 };
    Geo::GeoGuid instance;
    int chartId = 0;
};

struct SystemDescription
{
    Geo::GeoGuid guid;                 // the first 16 bytes of its objects
    Geo::GeoGuid fileHash;             // names its files; the GUID when invalid
    uint16_t solverType = SOLVER_SSE;
    int outputWidth = 1, outputHeight = 1;
    int albedoWidth = 1, albedoHeight = 1;
    std::vector<Quad> quads;
};

struct ProbeSetDescription
{
    Geo::GeoGuid guid;
    Geo::GeoGuid fileHash;
    uint16_t solverType = SOLVER_SSE;
    std::vector<Vec3> positions;
    std::vector<const SystemDescription*> systems; // the systems it sees
};

struct CubeMapDescription
{
    Geo::GeoGuid guid;
    Geo::GeoGuid fileHash;
    uint16_t solverType = SOLVER_SSE;
    uint32_t environmentResolution = 8;
    uint32_t faceSize = 8;
};

struct SceneDescription
{
    std::vector<SystemDescription> systems;
    std::vector<ProbeSetDescription> probeSets;
    std::vector<CubeMapDescription> cubeMaps;
};

// What a system's quads make: its clusters, input points, output map, samples,
// transfers and environment visibility.
struct BuiltSystem
{
    std::vector<RadCluster> clusters;
    std::vector<InputPoint> points;
    std::vector<int32_t> clusterMap; // output texels
    std::vector<std::vector<AlbedoSample>> samples;
    std::vector<RadTransfer> transfers;
    std::vector<float> visibility;
    std::vector<int32_t> chartIds;   // albedo texels, -1 outside every quad
    std::vector<std::pair<Geo::GeoGuid, std::vector<uint32_t>>> instances;
};
BuiltSystem BuildSystem(const SystemDescription& system);

// The kit's 32-byte file header before a payload; declaredSize < 0 writes the
// payload's own size.
std::vector<uint8_t> WriteKitFile(uint32_t kind, const Geo::GeoGuid& guid, uint16_t solverType, const std::vector<uint8_t>& payload,
                                  int64_t declaredSize = -1, uint16_t version = kKitFileVersion, uint32_t magic = kKitFileMagic);

// Single files of each kind.
std::vector<uint8_t> WriteInputWorkspaceFile(const SystemDescription& system);
std::vector<uint8_t> WriteRadSystemCoreFile(const SystemDescription& system);
std::vector<uint8_t> WriteMaterialDataFile(const SystemDescription& system);
std::vector<uint8_t> WriteRGBXTextureFile(const SystemDescription& system);
std::vector<uint8_t> WriteVisibilityFile(const SystemDescription& system); // with the engine's length prefix
std::vector<uint8_t> WriteChartMaskFile(const SystemDescription& system);
std::vector<uint8_t> WriteProbeSetCoreFile(const ProbeSetDescription& probeSet);
std::vector<uint8_t> WriteProbePositionsFile(const ProbeSetDescription& probeSet);
std::vector<uint8_t> WriteCubeMapCoreFile(const CubeMapDescription& cubeMap);

// "<hh>/<hash string>.<extension>" (".sse" after the kinds with a platform suffix).
std::string HashedFileName(const Geo::GeoGuid& hash, const char* extension, bool platformSuffix);

// Writes every file of the scene below the folder; false with a message when a
// file cannot be written.
bool WriteScene(const std::string& folder, const SceneDescription& scene, std::string* error);

// The two-quad system (grids 2 × 2 and 3 × 1) and four-probe set the tests and
// seeds share.
SystemDescription TwoQuadSystem();
ProbeSetDescription FourProbeSet(const SystemDescription& system);
// A flat gridSize × gridSize system with an output of outputSize².
SystemDescription FlatGridSystem(int gridSize, int outputSize);
} // namespace TestData
} // namespace Enlighten
