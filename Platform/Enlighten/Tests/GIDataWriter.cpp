/*
 * Turns descriptions of quads, probes and cube maps into the bytes of the runtime's data files.
 * BuildSystem derives clusters, texel maps and light transfers from the quads; the system writers
 * each call it afresh and agree on cluster indices because the same description gives the same
 * result. A writer gathers its payload in a PayloadWriter, and WriteKitFile puts the kit header in
 * front, except for chart masks and probe positions, which are bare. WriteScene joins these steps
 * and stores the results under names made from each object's hash.
 */
#include "Platform/Enlighten/Tests/GIDataWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Enlighten
{
namespace TestData
{
namespace
{
const double kWriterPi = 3.14159265358979323846;

Vec3 WriterSub(const Vec3& a, const Vec3& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

// The order of the arguments sets the sign: (1,0,0) × (0,1,0) gives (0,0,1). BuildSystem relies on
// this for the side a quad faces.
Vec3 WriterCross(const Vec3& a, const Vec3& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

float WriterDot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 WriterScale(const Vec3& a, float s)
{
    return { a.x * s, a.y * s, a.z * s };
}

// Bilinear point of a quad at (u, v).
Vec3 QuadPoint(const Quad& quad, float u, float v)
{
    const Vec3* c = quad.corners;
    // The weights add up to 1 and belong to corners 0 to 3 at (0,0), (1,0), (1,1) and (0,1). For a
    // 2 × 2 floor at u = v = 0.25 they are 0.5625, 0.1875, 0.0625 and 0.1875, which puts the point
    // 0.5 along each edge.
    const float w0 = (1 - u) * (1 - v), w1 = u * (1 - v), w2 = u * v, w3 = (1 - u) * v;
    return { w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x, w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y,
             w0 * c[0].z + w1 * c[1].z + w2 * c[2].z + w3 * c[3].z };
}

// Appends values as they lie in memory, in the machine's byte order and with no padding between
// items. Structures go out the same way, so a change to a kit structure's layout changes the files
// too.
class PayloadWriter
{
public:
    void U32(uint32_t v) { Raw(&v, 4); }
    void I32(int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void Guid(const Geo::GeoGuid& g) { Raw(&g, 16); }
    // The size is in bytes, not items. A size of 0 appends nothing, so empty arrays need no
    // special case in the writers.
    void Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<uint8_t> bytes;
};

// Returns a reference to one of its arguments, so both must outlive the result.
const Geo::GeoGuid& FileHashOf(const Geo::GeoGuid& guid, const Geo::GeoGuid& fileHash)
{
    return fileHash.IsValid() ? fileHash : guid;
}

bool WriteWholeFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes, std::string* error)
{
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ignored;
    // The error is dropped here because a folder that could not be made lets the open below fail,
    // and that is reported.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test covers both.
    if (!out)
    {
        // The message is optional; with a null error the caller still gets false.
        if (error != nullptr)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}
} // namespace

// Numbers clusters quad by quad and, within a quad, row by row, so the quads' order in the
// description fixes each index in the files. In TwoQuadSystem the floor has clusters 0 to 3 and
// the wall 4 to 6. There is one input point per cluster, at the same index. The transfers are
// computed last because they need the clusters of all quads.
BuiltSystem BuildSystem(const SystemDescription& system)
{
    BuiltSystem built;
    // -1 marks a texel that no quad covers, here and in the chart map.
    built.clusterMap.assign((size_t)system.outputWidth * system.outputHeight, -1);
    built.chartIds.assign((size_t)system.albedoWidth * system.albedoHeight, -1);
    for (const Quad& quad : system.quads)
    {
        // Index of this quad's first cluster; the texel loops below add a cell number to it.
        const uint32_t first = (uint32_t)built.clusters.size();
        const Vec3 edgeU = WriterSub(quad.corners[1], quad.corners[0]);
        const Vec3 edgeV = WriterSub(quad.corners[3], quad.corners[0]);
        // The cross product gives both the facing direction and, by its length, the area of the
        // parallelogram. For edges (2,0,0) and (0,0,-2) it is (0,4,0): the quad faces up and has
        // area 4, so each cell of a 2 × 2 grid gets 1.
        const Vec3 cross = WriterCross(edgeU, edgeV);
        const float length = std::sqrt(WriterDot(cross, cross));
        // A quad without area would divide by zero here; it gets an upward normal instead, and its
        // clusters have area 0.
        const Vec3 normal = length > 0 ? WriterScale(cross, 1.0f / length) : Vec3{ 0, 1, 0 };
        std::vector<uint32_t> members;
        for (int gy = 0; gy < quad.gridY; ++gy)
        {
            for (int gx = 0; gx < quad.gridX; ++gx)
            {
                // The half step puts the point in the middle of the cell: with gridX = 2 the cells
                // lie at u = 0.25 and 0.75.
                const Vec3 centre = QuadPoint(quad, (gx + 0.5f) / quad.gridX, (gy + 0.5f) / quad.gridY);
                RadCluster cluster = { { centre.x, centre.y, centre.z }, { normal.x, normal.y, normal.z }, length / (float)(quad.gridX * quad.gridY) };
                const uint32_t index = (uint32_t)built.clusters.size();
                built.clusters.push_back(cluster);
                // Points are written to the file as raw memory, so a field not set below goes out
                // as zero.
                InputPoint point = {};
                memcpy(point.position, cluster.centre, sizeof(point.position));
                memcpy(point.normal, cluster.normal, sizeof(point.normal));
                point.cluster = index;
                // Debug values hold one byte each, so they repeat after 256: cluster 256 has 0
                // here.
                point.debug[0] = (uint8_t)(index & 0xFF);
                point.debug[1] = (uint8_t)gx;
                point.debug[2] = (uint8_t)gy;
                built.points.push_back(point);
                members.push_back(index);
            }
        }
        // Makes a list for each cluster added so far, before the albedo loop indexes them. A
        // cluster that no texel reaches keeps an empty list.
        built.samples.resize(built.clusters.size());
        const TexelRect& out = quad.output;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
            {
                const int tx = out.x + x, ty = out.y + y;
                // A rectangle may reach over the edge of the map; the texels outside are left out.
                if (tx < 0 || ty < 0 || tx >= system.outputWidth || ty >= system.outputHeight)
                    continue;
                // Integer scaling from texel to grid cell. On a 4 × 4 rectangle over a 2 × 2 grid,
                // texel (3,1) gives row 1 * 2 / 4 = 0 and column 3 * 2 / 4 = 1, so cell 1. As x
                // and y stay below the rectangle's size, the cell stays inside the grid. Where
                // rectangles overlap, the later quad wins.
                const int cell = (y * quad.gridY / out.height) * quad.gridX + (x * quad.gridX / out.width);
                built.clusterMap[(size_t)ty * system.outputWidth + tx] = (int32_t)(first + cell);
            }
        const TexelRect& alb = quad.albedo;
        for (int y = 0; y < alb.height; ++y)
            for (int x = 0; x < alb.width; ++x)
            {
                const int tx = alb.x + x, ty = alb.y + y;
                if (tx < 0 || ty < 0 || tx >= system.albedoWidth || ty >= system.albedoHeight)
                    continue;
                const int cell = (y * quad.gridY / alb.height) * quad.gridX + (x * quad.gridX / alb.width);
                // Where albedo rectangles overlap, the texel is listed for the clusters of both
                // quads, while the chart map keeps the later quad's id. Positions are stored in 16
                // bits.
                built.samples[first + cell].push_back(AlbedoSample{ (uint16_t)tx, (uint16_t)ty });
                built.chartIds[(size_t)ty * system.albedoWidth + tx] = quad.chartId;
            }
        // Quads with the same instance GUID share one entry, which collects their clusters in quad
        // order. Instances keep the order in which they first appear.
        auto existing = std::find_if(built.instances.begin(), built.instances.end(), [&](const auto& entry) { return entry.first == quad.instance; });
        if (existing != built.instances.end())
            existing->second.insert(existing->second.end(), members.begin(), members.end());
        else
            built.instances.emplace_back(quad.instance, members);
    }
    // Transfers between every pair of clusters that face each other.
    const size_t count = built.clusters.size();
    built.visibility.assign(count, 1.0f);
    // Sum of the factors each cluster receives, from which its environment visibility is taken.
    std::vector<double> received(count, 0.0);
    for (size_t i = 0; i < count; ++i)
    {
        const RadCluster& ci = built.clusters[i];
        // Visits all ordered pairs, since a transfer from j to i differs from the one back when
        // the areas differ. The work grows with the square of the cluster count, and occlusion by
        // other quads is not considered.
        for (size_t j = 0; j < count; ++j)
        {
            if (i == j)
                continue;
            const RadCluster& cj = built.clusters[j];
            const Vec3 d = { cj.centre[0] - ci.centre[0], cj.centre[1] - ci.centre[1], cj.centre[2] - ci.centre[2] };
            const float r2 = WriterDot(d, d);
            // Clusters with the same centre have no direction between them, and the division by r
            // below would fail.
            if (r2 <= 0)
                continue;
            const float r = std::sqrt(r2);
            const float cosI = (ci.normal[0] * d.x + ci.normal[1] * d.y + ci.normal[2] * d.z) / r;
            // d runs from receiver i to sender j, so the sender's cosine needs the opposite sign.
            const float cosJ = -(cj.normal[0] * d.x + cj.normal[1] * d.y + cj.normal[2] * d.z) / r;
            // Either cluster facing away, or lying in the other's plane, means no transfer.
            if (cosI <= 0 || cosJ <= 0)
                continue;
            // Share of the receiver's light that comes from the sender. The area added below the
            // line keeps the value under 1 however close the clusters are. In TwoQuadSystem, floor
            // cluster 2 and wall cluster 4 have r2 = 0.5, both cosines about 0.707 and area 1,
            // which gives 0.5 / (1.571 + 1), about 0.194.
            const float factor = (float)(cj.area * cosI * cosJ / (kWriterPi * r2 + cj.area));
            built.transfers.push_back(RadTransfer{ (uint32_t)i, (uint32_t)j, factor });
            received[i] += factor;
        }
        // What the other clusters do not fill is left to the environment. The factors are
        // approximate and can add up to more than 1, hence the limit at 0; a cluster that faces no
        // other keeps 1.
        built.visibility[i] = (float)std::max(0.0, 1.0 - received[i]);
    }
    return built;
}

// The header fields take 16 + 2 + 2 + 4 + 4 + 4 = 32 bytes, and their order is the file format.
// Nothing checks the arguments against each other, so tests can write a header that contradicts
// its payload.
std::vector<uint8_t> WriteKitFile(uint32_t kind, const Geo::GeoGuid& guid, uint16_t solverType, const std::vector<uint8_t>& payload,
                                  int64_t declaredSize, uint16_t version, uint32_t magic)
{
    PayloadWriter w;
    w.Guid(guid);
    w.U16(solverType);
    w.U16(version);
    w.U32(kind);
    w.U32(magic);
    // The field has 32 bits, so a larger declared size loses its upper part.
    w.U32(declaredSize < 0 ? (uint32_t)payload.size() : (uint32_t)declaredSize);
    w.Raw(payload.data(), payload.size());
    return w.bytes;
}

std::vector<uint8_t> WriteInputWorkspaceFile(const SystemDescription& system)
{
    const BuiltSystem built = BuildSystem(system);
    PayloadWriter w;
    w.U32((uint32_t)built.clusters.size());
    w.U32((uint32_t)built.points.size());
    w.Raw(built.points.data(), built.points.size() * sizeof(InputPoint));
    return WriteKitFile(KitKind_InputWorkspace, system.guid, system.solverType, w.bytes);
}

std::vector<uint8_t> WriteRadSystemCoreFile(const SystemDescription& system)
{
    const BuiltSystem built = BuildSystem(system);
    PayloadWriter w;
    w.U32((uint32_t)system.outputWidth);
    w.U32((uint32_t)system.outputHeight);
    w.U32((uint32_t)system.albedoWidth);
    w.U32((uint32_t)system.albedoHeight);
    w.U32((uint32_t)built.clusters.size());
    w.Raw(built.clusters.data(), built.clusters.size() * sizeof(RadCluster));
    // Has no count of its own: its length follows from the output width and height written first.
    w.Raw(built.clusterMap.data(), built.clusterMap.size() * 4);
    w.U32((uint32_t)built.transfers.size());
    w.Raw(built.transfers.data(), built.transfers.size() * sizeof(RadTransfer));
    return WriteKitFile(KitKind_RadSystemCore, system.guid, system.solverType, w.bytes);
}

std::vector<uint8_t> WriteMaterialDataFile(const SystemDescription& system)
{
    const BuiltSystem built = BuildSystem(system);
    PayloadWriter w;
    w.U32((uint32_t)system.albedoWidth);
    w.U32((uint32_t)system.albedoHeight);
    w.U32((uint32_t)built.clusters.size());
    // One record per cluster in index order, empty ones included, because the cluster number is
    // not stored but follows from the position.
    for (const std::vector<AlbedoSample>& samples : built.samples)
    {
        w.U32((uint32_t)samples.size());
        w.Raw(samples.data(), samples.size() * sizeof(AlbedoSample));
    }
    w.U32((uint32_t)built.instances.size());
    for (const auto& instance : built.instances)
    {
        w.Guid(instance.first);
        w.U32((uint32_t)instance.second.size());
        // Cluster indices of four bytes each, numbered across the whole system and not per
        // instance.
        w.Raw(instance.second.data(), instance.second.size() * 4);
    }
    return WriteKitFile(KitKind_MaterialData, system.guid, system.solverType, w.bytes);
}

std::vector<uint8_t> WriteRGBXTextureFile(const SystemDescription& system)
{
    const BuiltSystem built = BuildSystem(system);
    PayloadWriter w;
    w.U32((uint32_t)system.outputWidth);
    w.U32((uint32_t)system.outputHeight);
    for (int32_t cluster : built.clusterMap)
    {
        // Texels without a cluster stay black with 255 in the fourth byte.
        uint8_t texel[4] = { 0, 0, 0, 255 };
        if (cluster >= 0)
            for (int k = 0; k < 3; ++k)
                texel[k] = (uint8_t)std::lround((built.clusters[(size_t)cluster].normal[k] * 0.5f + 0.5f) * 255.0f);
        w.Raw(texel, 4);
    }
    return WriteKitFile(KitKind_RGBXTexture, system.guid, system.solverType, w.bytes);
}

std::vector<uint8_t> WriteVisibilityFile(const SystemDescription& system)
{
    const BuiltSystem built = BuildSystem(system);
    PayloadWriter w;
    w.U32((uint32_t)built.clusters.size());
    w.Raw(built.visibility.data(), built.visibility.size() * 4);
    const std::vector<uint8_t> block = WriteKitFile(KitKind_Visibility, system.guid, system.solverType, w.bytes);
    PayloadWriter file;
    // The length counts the kit header as well. Seven clusters make a payload of 4 + 28 bytes, so
    // the prefix is 64 and the file has 68 bytes.
    file.I32((int32_t)block.size());
    file.Raw(block.data(), block.size());
    return file.bytes;
}

std::vector<uint8_t> WriteChartMaskFile(const SystemDescription& system)
{
    // Twice the albedo size, each albedo texel's chart in its 2 × 2 texels.
    const BuiltSystem built = BuildSystem(system);
    const int width = 2 * system.albedoWidth, height = 2 * system.albedoHeight;
    PayloadWriter w;
    w.I32(width);
    w.I32(height);
    // Halving the coordinates repeats each chart id: mask texel (5,3) reads albedo texel (2,1).
    // The -1 of uncovered texels is carried over.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w.I32(built.chartIds[(size_t)(y / 2) * system.albedoWidth + (size_t)(x / 2)]);
    return w.bytes;
}

std::vector<uint8_t> WriteProbeSetCoreFile(const ProbeSetDescription& probeSet)
{
    // Built once for all probes and kept in the order of probeSet.systems. An entry's system
    // number is a position in that list, so the GUIDs below must be written in the same order.
    std::vector<BuiltSystem> systems;
    for (const SystemDescription* system : probeSet.systems)
        systems.push_back(BuildSystem(*system));
    PayloadWriter w;
    w.U32((uint32_t)probeSet.positions.size());
    w.U32((uint32_t)probeSet.systems.size());
    for (const SystemDescription* system : probeSet.systems)
        w.Guid(system->guid);
    for (const Vec3& probe : probeSet.positions)
    {
        std::vector<ProbeEntry> entries;
        for (size_t s = 0; s < systems.size(); ++s)
        {
            for (size_t c = 0; c < systems[s].clusters.size(); ++c)
            {
                const RadCluster& cluster = systems[s].clusters[c];
                // Runs from the cluster to the probe, the reverse of BuildSystem, so the cosine
                // below needs no minus sign. A probe has no facing of its own, hence a single
                // cosine.
                const Vec3 d = { probe.x - cluster.centre[0], probe.y - cluster.centre[1], probe.z - cluster.centre[2] };
                const float r2 = WriterDot(d, d);
                if (r2 <= 0)
                    continue;
                const float cosJ = (cluster.normal[0] * d.x + cluster.normal[1] * d.y + cluster.normal[2] * d.z) / std::sqrt(r2);
                if (cosJ <= 0)
                    continue;
                entries.push_back(ProbeEntry{ (uint32_t)s, (uint32_t)c, (float)(cluster.area * cosJ / (kWriterPi * r2 + cluster.area)) });
            }
        }
        // Strongest first, so that the cut below drops the weakest. The stable sort keeps equal
        // weights in system and cluster order, which makes the file repeatable.
        std::stable_sort(entries.begin(), entries.end(), [](const ProbeEntry& a, const ProbeEntry& b) { return a.weight > b.weight; });
        if (entries.size() > 8)
            entries.resize(8);
        double sum = 0;
        for (const ProbeEntry& entry : entries)
            sum += entry.weight;
        // Weights are scaled down when they exceed 1 in total but not raised when they fall short:
        // 0.9 and 0.6 become 0.6 and 0.4. The sum is taken after the cut to eight.
        if (sum > 1)
            for (ProbeEntry& entry : entries)
                entry.weight = (float)(entry.weight / sum);
        // A probe that no cluster faces still writes its count of 0, which keeps the records in
        // step with the positions.
        w.U32((uint32_t)entries.size());
        w.Raw(entries.data(), entries.size() * sizeof(ProbeEntry));
    }
    return WriteKitFile(KitKind_ProbeSetCore, probeSet.guid, probeSet.solverType, w.bytes);
}

// Writes no kit header: a count, then 16 bytes per probe with a fourth float of 0. Four probes
// make 4 + 64 = 68 bytes.
std::vector<uint8_t> WriteProbePositionsFile(const ProbeSetDescription& probeSet)
{
    PayloadWriter w;
    w.U32((uint32_t)probeSet.positions.size());
    for (const Vec3& p : probeSet.positions)
    {
        w.F32(p.x);
        w.F32(p.y);
        w.F32(p.z);
        w.F32(0.0f);
    }
    return w.bytes;
}

std::vector<uint8_t> WriteCubeMapCoreFile(const CubeMapDescription& cubeMap)
{
    PayloadWriter w;
    w.U32(cubeMap.environmentResolution);
    w.U32(cubeMap.faceSize);
    return WriteKitFile(KitKind_CubeMapCore, cubeMap.guid, cubeMap.solverType, w.bytes);
}

std::string HashedFileName(const Geo::GeoGuid& hash, const char* extension, bool platformSuffix)
{
    const std::string text = hash.ToHexString().GetCString();
    // The first two characters of the hash text name a subfolder: a text beginning with ab goes to
    // ab/. WriteWholeFile creates that folder.
    std::string name = text.substr(0, 2) + "/" + text + "." + extension;
    if (platformSuffix)
        name += ".sse";
    return name;
}

// Stops at the first file that fails and leaves those already written in place.
bool WriteScene(const std::string& folder, const SceneDescription& scene, std::string* error)
{
    for (const SystemDescription& system : scene.systems)
    {
        // The hash affects the file names alone; the headers inside still carry system.guid.
        const Geo::GeoGuid& hash = FileHashOf(system.guid, system.fileHash);
        if (!WriteWholeFile(folder, HashedFileName(hash, "iws", true), WriteInputWorkspaceFile(system), error) ||
            !WriteWholeFile(folder, HashedFileName(hash, "vis", false), WriteVisibilityFile(system), error) ||
            !WriteWholeFile(folder, HashedFileName(hash, "caw", false), WriteMaterialDataFile(system), error) ||
            !WriteWholeFile(folder, HashedFileName(hash, "rsc", true), WriteRadSystemCoreFile(system), error) ||
            !WriteWholeFile(folder, HashedFileName(hash, "rgb", false), WriteRGBXTextureFile(system), error) ||
            !WriteWholeFile(folder, HashedFileName(hash, "ecm", false), WriteChartMaskFile(system), error))
            return false;
    }
    for (const ProbeSetDescription& probeSet : scene.probeSets)
    {
        const Geo::GeoGuid& hash = FileHashOf(probeSet.guid, probeSet.fileHash);
        if (!WriteWholeFile(folder, HashedFileName(hash, "rpc", true), WriteProbeSetCoreFile(probeSet), error) ||
            !WriteWholeFile(folder, HashedFileName(hash, "pos", false), WriteProbePositionsFile(probeSet), error))
            return false;
    }
    for (const CubeMapDescription& cubeMap : scene.cubeMaps)
    {
        const Geo::GeoGuid& hash = FileHashOf(cubeMap.guid, cubeMap.fileHash);
        if (!WriteWholeFile(folder, HashedFileName(hash, "rcc", true), WriteCubeMapCoreFile(cubeMap), error))
            return false;
    }
    return true;
}

SystemDescription TwoQuadSystem()
{
    SystemDescription system;
    // On a little-endian machine the bytes of each word ascend in memory, 00 to 07 and 08 to 0f,
    // so a swapped order is easy to spot in a dump.
    system.guid.A = 0x0706050403020100ull;
    system.guid.B = 0x0f0e0d0c0b0a0908ull;
    system.outputWidth = 8;
    system.outputHeight = 4;
    system.albedoWidth = 8;
    system.albedoHeight = 4;
    // A floor and a wall standing on its far edge, facing each other.
    Quad floor;
    floor.corners[0] = { 0, 0, 0 };
    floor.corners[1] = { 2, 0, 0 };
    floor.corners[2] = { 2, 0, -2 };
    floor.corners[3] = { 0, 0, -2 };
    floor.gridX = 2;
    floor.gridY = 2;
    floor.output = { 0, 0, 4, 4 };
    floor.albedo = { 0, 0, 4, 4 };
    floor.instance.A = 11;
    floor.chartId = 1;
    Quad wall;
    wall.corners[0] = { 0, 0, -2 };
    wall.corners[1] = { 3, 0, -2 };
    wall.corners[2] = { 3, 1, -2 };
    wall.corners[3] = { 0, 1, -2 };
    wall.gridX = 3;
    wall.gridY = 1;
    // Sits to the right of the floor's 4 × 4 block. Together they cover 16 + 6 of the 32 texels;
    // the other ten stay -1, so tests also meet uncovered texels.
    wall.output = { 4, 0, 3, 2 };
    wall.albedo = { 4, 0, 3, 2 };
    wall.instance.A = 22;
    wall.chartId = 2;
    system.quads = { floor, wall };
    return system;
}

// The result points to the system passed in, so a temporary must not be used for it.
ProbeSetDescription FourProbeSet(const SystemDescription& system)
{
    ProbeSetDescription probeSet;
    probeSet.guid.A = 0x1111;
    probeSet.guid.B = 0x2222;
    // All four lie above the floor and in front of the wall, so each probe faces all seven
    // clusters and stays under the limit of eight entries.
    probeSet.positions = { { 0.5f, 0.5f, -0.5f }, { 1.5f, 0.5f, -0.5f }, { 0.5f, 0.5f, -1.5f }, { 1.5f, 1.5f, -1.5f } };
    probeSet.systems = { &system };
    return probeSet;
}

// All clusters lie in one plane, so there are no transfers and each visibility is 1. Clusters are
// unit squares with one albedo texel each. BuildSystem still compares all pairs, so a grid of 32
// already means about a million.
SystemDescription FlatGridSystem(int gridSize, int outputSize)
{
    SystemDescription system;
    system.guid.A = 0x5151;
    // Systems of different grid sizes get different GUIDs; the output size does not enter, so two
    // outputs of one grid share theirs.
    system.guid.B = (uint64_t)gridSize;
    system.outputWidth = outputSize;
    system.outputHeight = outputSize;
    system.albedoWidth = gridSize;
    system.albedoHeight = gridSize;
    Quad quad;
    quad.corners[0] = { 0, 0, 0 };
    quad.corners[1] = { (float)gridSize, 0, 0 };
    quad.corners[2] = { (float)gridSize, 0, -(float)gridSize };
    quad.corners[3] = { 0, 0, -(float)gridSize };
    quad.gridX = gridSize;
    quad.gridY = gridSize;
    quad.output = { 0, 0, outputSize, outputSize };
    quad.albedo = { 0, 0, gridSize, gridSize };
    quad.instance.A = 1;
    system.quads = { quad };
    return system;
}
} // namespace TestData
} // namespace Enlighten
