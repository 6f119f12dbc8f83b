/*
 * Exercises the kit from written bytes to results: test data is built in memory, read back through
 * the kit's readers, and compared with what was written, damaged to provoke refusals, or fed to
 * the material functions. The fixture clears the process-wide failures and call log before each
 * test and afterwards requires the live allocation total to be back at its starting value, so a
 * test must release its kit objects before it ends. One helper reduces six file kinds to a yes or
 * no, another supplies a valid file of each kind, and a third owns the objects and memory blocks
 * the material tests work on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <string>

#include "Platform/Enlighten/Enlighten.h"
#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Platform/Enlighten/Tests/MemoryGeoStream.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace Enlighten;
using namespace Enlighten::TestData;

namespace
{
// Forwards to the C library and keeps live and peak bytes and every description.
class CountingGeoAllocator : public Geo::IGeoMemoryAllocator
{
public:
    // Only successful allocations are recorded, which lets a test compare allocations with frees
    // directly. The size is stored under the pointer because Free is not told it.
    void* Allocate(size_t size, size_t alignment, const char* description) override
    {
        void* p = m_Ansi.Allocate(size, alignment, description);
        if (p != nullptr)
        {
            m_Sizes[p] = size;
            liveBytes += size;
            peakBytes = std::max(peakBytes, liveBytes);
            ++allocations;
            allocatedDescriptions.push_back(description != nullptr ? description : "");
        }
        return p;
    }
    void Free(void* pointer, const char* description) override
    {
        auto it = m_Sizes.find(pointer);
        // A pointer this allocator did not hand out leaves the live bytes alone, but still counts
        // as a free and still has its description recorded.
        if (it != m_Sizes.end())
        {
            liveBytes -= it->second;
            m_Sizes.erase(it);
        }
        ++frees;
        freedDescriptions.push_back(description != nullptr ? description : "");
        m_Ansi.Free(pointer, description);
    }
    // The number of blocks, whereas liveBytes is their combined size.
    size_t Live() const { return m_Sizes.size(); }
    size_t liveBytes = 0, peakBytes = 0, allocations = 0, frees = 0;
    std::vector<std::string> allocatedDescriptions, freedDescriptions;

private:
    Geo::AnsiAllocator m_Ansi;
    std::map<void*, size_t> m_Sizes;
};

// Installs an allocator for the length of a scope. The destructor goes back to the built-in
// allocator, not to the one installed before, so scopes do not nest. The allocator has to outlive
// the scope, and blocks taken inside it should be released inside it.
struct ScopedGeoAllocator
{
    explicit ScopedGeoAllocator(Geo::IGeoMemoryAllocator* allocator) { Geo::SetMemoryAllocator(allocator); }
    ~ScopedGeoAllocator() { Geo::SetMemoryAllocator(nullptr); }
};

class EnlightenKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Failures and log are shared by the whole process, so a request left over from an earlier
        // test would otherwise fail a call in this one.
        StandIn::ClearFailures();
        StandIn::CallLog::Clear();
        m_LiveAtStart = StandIn::TotalLiveAllocations();
    }
    // Runs after the test body has returned, when its local fixtures are already destroyed and
    // have given their memory back.
    void TearDown() override { EXPECT_EQ(m_LiveAtStart, StandIn::TotalLiveAllocations()); }
    int64_t m_LiveAtStart = 0;
};

// Every reader (and the texture) behind one signature: read the bytes, then
// delete; the answer says whether an object came back.
enum class KitFileKind { Input, Core, Material, ProbeSet, CubeMap, Texture };

// The delete functions run even when the reader returned null, so a refusal also exercises their
// handling of null. The masks passed here are the ones the call log test expects, so the two must
// change together.
bool ReadAndDelete(KitFileKind kind, const std::vector<uint8_t>& bytes)
{
    Geo::MemoryGeoStream stream(bytes);
    switch (kind)
    {
    case KitFileKind::Input: { InputWorkspace* o = ReadInputWorkspace(&stream, 0xFFFFFFFF); DeleteInputWorkspace(o); return o != nullptr; }
    case KitFileKind::Core: { RadSystemCore* o = ReadRadSystemCore(&stream, 4); DeleteRadSystemCore(o); return o != nullptr; }
    case KitFileKind::Material: { ClusterAlbedoWorkspaceMaterialData* o = ReadClusterAlbedoWorkspaceMaterialData(&stream, 1); DeleteClusterAlbedoWorkspaceMaterialData(o); return o != nullptr; }
    case KitFileKind::ProbeSet: { RadProbeSetCore* o = ReadRadProbeSetCore(&stream, 0xFFFFFFFF); DeleteRadProbeSetCore(o); return o != nullptr; }
    case KitFileKind::CubeMap: { RadCubeMapCore* o = ReadRadCubeMapCore(&stream, 1); DeleteRadCubeMapCore(o); return o != nullptr; }
    case KitFileKind::Texture:
    {
        Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
        // Unlike the other kinds, the texture object exists before the read, so Release is needed
        // whether or not Load succeeds.
        const bool loaded = t->Load(stream, 0xFFFFFFFF);
        t->Release();
        return loaded;
    }
    }
    return false;
}

// One valid file of each kind, all from the same two-quad system. The system is declared before
// the probes because they are built from it. Tests pick files by position: 1 is the core, 3 the
// probe set, 4 the cube map and 5 the texture, so reordering the list breaks them.
struct WrittenFiles
{
    SystemDescription system = TwoQuadSystem();
    ProbeSetDescription probes = FourProbeSet(system);
    CubeMapDescription cube;
    std::vector<std::pair<KitFileKind, std::vector<uint8_t>>> files;
    WrittenFiles()
    {
        // Points at this object's own system, so a copied WrittenFiles would still refer to the
        // system of the original.
        probes.systems = { &system };
        cube.guid.A = 77;
        files = { { KitFileKind::Input, WriteInputWorkspaceFile(system) },   { KitFileKind::Core, WriteRadSystemCoreFile(system) },
                  { KitFileKind::Material, WriteMaterialDataFile(system) }, { KitFileKind::ProbeSet, WriteProbeSetCoreFile(probes) },
                  { KitFileKind::CubeMap, WriteCubeMapCoreFile(cube) },     { KitFileKind::Texture, WriteRGBXTextureFile(system) } };
    }
};

// Relies on a kit object beginning with the 16 bytes of its GUID; the caller must pass a non-null
// object.
Geo::GeoGuid FirstGuidOf(const void* object)
{
    Geo::GeoGuid guid;
    memcpy(&guid, object, 16);
    return guid;
}
} // namespace

TEST_F(EnlightenKitTest, Readers_ReadTheWrittenTwoQuadSystem_AsWritten)
{
    const SystemDescription system = TwoQuadSystem();
    // The expected values come from the same description the files are written from, so the
    // comparisons below are exact, byte for byte, and need no tolerance.
    const BuiltSystem built = BuildSystem(system);
    // Four clusters on the floor, 0 to 3, and three on the wall, 4 to 6; the indices used below
    // depend on this split.
    ASSERT_EQ(7u, built.clusters.size());

    Geo::MemoryGeoStream iwsStream(WriteInputWorkspaceFile(system));
    InputWorkspace* input = ReadInputWorkspace(&iwsStream, 0xFFFFFFFF);
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(system.guid, FirstGuidOf(input));
    EXPECT_EQ(1, GetSolverType(input));
    EXPECT_EQ(7u, input->clusterCount);
    ASSERT_EQ(7, GetNumberOfPointsInInputWorkspace(input));
    InputWorkspaceDebugPoint point;
    // Point 4 is the first one on the wall. With seven points, 7 and -1 are the nearest indices
    // outside the range on either side.
    ASSERT_TRUE(GetInputWorkspaceDebugPoint(input, &point, 4));
    EXPECT_EQ(0, memcmp(point.position, built.points[4].position, 12));
    EXPECT_EQ(0, memcmp(point.normal, built.points[4].normal, 12));
    EXPECT_EQ(0, memcmp(point.debug, built.points[4].debug, 3));
    EXPECT_EQ(0.0f, point.litColour[0]);
    EXPECT_FALSE(GetInputWorkspaceDebugPoint(input, &point, 7));
    EXPECT_FALSE(GetInputWorkspaceDebugPoint(input, &point, -1));
    EXPECT_FALSE(GetInputWorkspaceDebugPoint(input, nullptr, 0));

    Geo::MemoryGeoStream rscStream(WriteRadSystemCoreFile(system));
    RadSystemCore* core = ReadRadSystemCore(&rscStream, 4);
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(system.guid, FirstGuidOf(core));
    EXPECT_EQ(1, GetSolverType(core));
    EXPECT_EQ(8u, GetOutputWidth(core));
    EXPECT_EQ(4u, GetOutputHeight(core));
    EXPECT_EQ(7u, core->clusterCount);
    // The counts must match before the memory is compared, since the comparison takes its length
    // from the built list and reads that many bytes from the core.
    ASSERT_EQ(built.transfers.size(), core->transferCount);
    // Without any transfers the comparison below would hold trivially.
    EXPECT_GT(core->transferCount, 0u);
    EXPECT_EQ(0, memcmp(core->transfers, built.transfers.data(), built.transfers.size() * sizeof(RadTransfer)));
    EXPECT_EQ(0, memcmp(core->clusterMap, built.clusterMap.data(), built.clusterMap.size() * 4));
    EXPECT_EQ(0, memcmp(core->clusters, built.clusters.data(), built.clusters.size() * sizeof(RadCluster)));

    Geo::MemoryGeoStream cawStream(WriteMaterialDataFile(system));
    ClusterAlbedoWorkspaceMaterialData* material = ReadClusterAlbedoWorkspaceMaterialData(&cawStream, 1);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(system.guid, FirstGuidOf(material));
    EXPECT_EQ(7u, material->clusterCount);
    ASSERT_EQ(2u, material->instanceCount);
    EXPECT_EQ(22u, material->instanceGuids[1].A);
    EXPECT_EQ(3u, material->instanceClusterCount[1]);
    // The second instance's list begins with cluster 4 and has three entries, so it covers 4, 5
    // and 6.
    EXPECT_EQ(4u, material->instanceClusters[material->instanceClusterStart[1]]);
    // 16 floor texels over 4 cells, 6 wall texels over 3.
    EXPECT_EQ(4u, material->clusterSampleCount[0]);
    EXPECT_EQ(2u, material->clusterSampleCount[6]);
    // 16 floor samples plus 6 wall samples; that the wall's GUID also uses 22 is a coincidence.
    EXPECT_EQ(22u, material->sampleCount);

    WrittenFiles written;
    Geo::MemoryGeoStream rpcStream(written.files[3].second);
    RadProbeSetCore* probes = ReadRadProbeSetCore(&rpcStream, 0xFFFFFFFF);
    ASSERT_NE(nullptr, probes);
    EXPECT_EQ(written.probes.guid, FirstGuidOf(probes));
    EXPECT_EQ(4u, probes->probeCount);
    ASSERT_EQ(1u, probes->systemCount);
    EXPECT_EQ(system.guid, probes->systemGuids[0]);
    // A probe has from one to eight entries, and their weights add up to no more than 1. The small
    // margin absorbs the rounding of the stored weights.
    for (uint32_t n = 0; n < probes->probeCount; ++n)
    {
        EXPECT_LE(probes->probeEntryCount[n], 8u);
        EXPECT_GT(probes->probeEntryCount[n], 0u);
        double sum = 0;
        for (uint32_t e = 0; e < probes->probeEntryCount[n]; ++e)
            sum += probes->entries[probes->probeEntryStart[n] + e].weight;
        EXPECT_LE(sum, 1.0 + 1e-6);
    }

    Geo::MemoryGeoStream rccStream(written.files[4].second);
    RadCubeMapCore* cube = ReadRadCubeMapCore(&rccStream, 1);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(written.cube.guid, FirstGuidOf(cube));
    EXPECT_EQ(8u, GetEnvironmentResolution(cube));

    Geo::MemoryGeoStream rgbStream(written.files[5].second);
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(texture->Load(rgbStream, 0xFFFFFFFF));
    EXPECT_EQ(8, texture->GetWidth());
    EXPECT_EQ(4, texture->GetHeight());
    // Floor texel: normal (0, 1, 0) → (128, 255, 128).
    uint8_t texel[4];
    // Copied out as bytes, so that the channel order does not depend on how the machine stores a
    // 32-bit texel.
    memcpy(texel, &texture->GetTexels()[0], 4);
    EXPECT_EQ(128, texel[0]);
    EXPECT_EQ(255, texel[1]);
    EXPECT_EQ(128, texel[2]);

    DeleteInputWorkspace(input);
    DeleteRadSystemCore(core);
    DeleteClusterAlbedoWorkspaceMaterialData(material);
    DeleteRadProbeSetCore(probes);
    DeleteRadCubeMapCore(cube);
    texture->Release();
    // Checks each description by itself; the fixture's total could hide one count too high behind
    // another too low, and would not say which object was left.
    for (const char* description : { "InputWorkspace", "RadSystemCore", "ClusterAlbedoWorkspaceMaterialData", "MaterialDataRead",
                                     "RadProbeSetCore", "ProbeSetCoreRead", "RadCubeMapCore", "GeoRGBXTexture", "GeoRGBXTextureTexels" })
        EXPECT_EQ(0, StandIn::LiveAllocations(description)) << description;
}

TEST_F(EnlightenKitTest, Readers_EveryTruncatedPrefix_IsRefusedWithNothingLeft)
{
    WrittenFiles written;
    for (const auto& file : written.files)
    {
        const std::vector<uint8_t>& bytes = file.second;
        // The whole file must be accepted first, otherwise the refusals below could have a cause
        // other than the missing bytes.
        ASSERT_TRUE(ReadAndDelete(file.first, bytes));
        // Runs from the empty file to the file that lacks just its last byte, so the data ends
        // once inside or between every pair of fields.
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + (ptrdiff_t)length);
            EXPECT_FALSE(ReadAndDelete(file.first, prefix)) << "kind " << (int)file.first << " length " << length;
        }
        EXPECT_EQ(m_LiveAtStart, StandIn::TotalLiveAllocations());
    }
}

TEST_F(EnlightenKitTest, Readers_RefuseBadHeadersAndValues)
{
    const SystemDescription system = TwoQuadSystem();
    const std::vector<uint8_t> file = WriteRadSystemCoreFile(system);
    // The payload without its 32-byte header, so each case can put a fresh header in front of it.
    const std::vector<uint8_t> payload(file.begin() + 32, file.end());
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Overwrites four payload bytes and writes a new header around the result, leaving the patched
    // value as the one thing wrong with the file.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> p = payload;
        memcpy(p.data() + offset, &value, 4);
        return WriteKitFile(KitKind_RadSystemCore, system.guid, 1, p);
    };
    float nan = std::nanf("");
    uint32_t nanBits;
    memcpy(&nanBits, &nan, 4);
    float negative = -1.0f;
    uint32_t negativeBits;
    memcpy(&negativeBits, &negative, 4);
    // Payload offsets: the cluster records start after 20 bytes, and seven of them at 28 bytes put
    // the cluster map at 20 + 196 = 216. The map has 8 × 4 = 32 entries of four bytes, so the
    // transfer count follows at 216 + 128 = 344.
    const size_t clusters = 20, map = clusters + 7 * 28;
    // Each case breaks one rule, close to its limit where there is one: with seven clusters, index
    // 7 is the first that is too high.
    const Case cases[] = {
        { "magic", WriteKitFile(KitKind_RadSystemCore, system.guid, 1, payload, -1, 1, 0x12345678) },
        { "kind", WriteKitFile(KitKind_InputWorkspace, system.guid, 1, payload) },
        { "version", WriteKitFile(KitKind_RadSystemCore, system.guid, 1, payload, -1, 2) },
        { "solver type", WriteKitFile(KitKind_RadSystemCore, system.guid, 6, payload) },
        { "byte left over", [&] { auto p = payload; p.push_back(0); return WriteKitFile(KitKind_RadSystemCore, system.guid, 1, p); }() },
        { "zero width", patched(0, 0) },
        { "zero clusters", patched(16, 0) },
        { "non-finite centre", patched(clusters, nanBits) },
        { "negative area", patched(clusters + 24, negativeBits) },
        { "cluster index out of range", patched(map, 7) },
        { "cluster index below -1", patched(map, (uint32_t)-2) },
        { "transfer count too large", patched(map + 32 * 4, 0x40000000) },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadAndDelete(KitFileKind::Core, c.bytes)) << c.name;
    // Solver type 5 passes with the same payload while 6 is refused above, which pins the upper
    // limit between them.
    EXPECT_TRUE(ReadAndDelete(KitFileKind::Core, WriteKitFile(KitKind_RadSystemCore, system.guid, 5, payload)));

    // Indices of the other kinds.
    std::vector<uint8_t> iws = WriteInputWorkspaceFile(system);
    const uint32_t badCluster = 7;
    // Byte 64 of the file: 32 of header, 8 ahead of the records and 24 into the first record.
    // Valid cluster indices end at 6.
    memcpy(iws.data() + 32 + 8 + 24, &badCluster, 4);
    EXPECT_FALSE(ReadAndDelete(KitFileKind::Input, iws));
    std::vector<uint8_t> caw = WriteMaterialDataFile(system);
    const uint16_t outside = 8;
    memcpy(caw.data() + 32 + 16, &outside, 2); // first sample's x, albedo width 8
    EXPECT_FALSE(ReadAndDelete(KitFileKind::Material, caw));
    std::vector<uint8_t> wideCaw = WriteMaterialDataFile(system);
    const uint32_t tooWide = 70000; // wider than a sample's 16-bit x can reach
    memcpy(wideCaw.data() + 32, &tooWide, 4);
    EXPECT_FALSE(ReadAndDelete(KitFileKind::Material, wideCaw));
    WrittenFiles written;
    std::vector<uint8_t> rpc = written.files[3].second;
    const uint32_t badSystem = 1;
    // The file names a single system, so 0 is the only valid system index and 1 the nearest bad
    // one.
    memcpy(rpc.data() + 32 + 8 + 16 + 4, &badSystem, 4);
    EXPECT_FALSE(ReadAndDelete(KitFileKind::ProbeSet, rpc));
    CubeMapDescription cube;
    cube.environmentResolution = 0;
    EXPECT_FALSE(ReadAndDelete(KitFileKind::CubeMap, WriteCubeMapCoreFile(cube)));
    EXPECT_EQ(nullptr, ReadRadSystemCore(nullptr, 4));
}

TEST_F(EnlightenKitTest, Readers_LyingPayloadSize_CostsAtMostOneStep)
{
    CountingGeoAllocator counting;
    ScopedGeoAllocator scoped(&counting);
    // The header claims 200 MiB but only 32 payload bytes follow, 64 bytes in all with the header.
    std::vector<uint8_t> small = WriteKitFile(KitKind_RadSystemCore, TwoQuadSystem().guid, 1, std::vector<uint8_t>(32, 0), 200u * 1024u * 1024u);
    ASSERT_EQ(64u, small.size());
    EXPECT_FALSE(ReadAndDelete(KitFileKind::Core, small));
    // A reader that trusted the claimed size would peak near 200 MiB. The limit allows one read
    // step plus 256 bytes for small blocks.
    EXPECT_LE(counting.peakBytes, kKitReadStep + 256u);
    EXPECT_EQ(0u, counting.Live());

    CountingGeoAllocator second;
    // Replaces the first counter, so what is counted from here on belongs to the second file
    // alone. The scope object still restores the built-in allocator at the end of the test.
    Geo::SetMemoryAllocator(&second);
    std::vector<uint8_t> huge = WriteKitFile(KitKind_RadSystemCore, TwoQuadSystem().guid, 1, std::vector<uint8_t>(32, 0), 300u * 1024u * 1024u);
    EXPECT_FALSE(ReadAndDelete(KitFileKind::Core, huge));
    // A claim of 300 MiB has to be turned down on the header alone, before anything is allocated.
    EXPECT_EQ(0u, second.allocations);
}

TEST_F(EnlightenKitTest, Memory_InstalledAllocator_SeesEveryCallWithItsDescription)
{
    CountingGeoAllocator counting;
    {
        ScopedGeoAllocator scoped(&counting);
        WrittenFiles written;
        for (const auto& file : written.files)
            EXPECT_TRUE(ReadAndDelete(file.first, file.second));
        EXPECT_EQ(0u, counting.Live());
        EXPECT_EQ(counting.allocations, counting.frees);
        // All three alignments are 8 or more, so they take the posix_memalign path of the C
        // library allocator.
        for (size_t alignment : { 8u, 16u, 64u })
        {
            void* p = Geo::AlignedMalloc(100, alignment, "AlignmentCheck");
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
            Geo::AlignedFree(p, "AlignmentCheck");
        }
        // Null returns before the allocator is reached. If it did not, "Nothing" would appear
        // among the freed descriptions without a partner and the comparison below would fail.
        Geo::AlignedFree(nullptr, "Nothing");
        // Blocks are not necessarily freed in the order they were allocated, so both lists are
        // sorted to compare their contents, repeats included.
        std::sort(counting.allocatedDescriptions.begin(), counting.allocatedDescriptions.end());
        std::sort(counting.freedDescriptions.begin(), counting.freedDescriptions.end());
        EXPECT_EQ(counting.allocatedDescriptions, counting.freedDescriptions);
        // Rules out that the two lists are equal merely because both miss the kit's own objects.
        EXPECT_NE(counting.allocatedDescriptions.end(),
                  std::find(counting.allocatedDescriptions.begin(), counting.allocatedDescriptions.end(), "RadSystemCore"));
    }
    // The scope has ended, so this allocation goes to the built-in allocator: the counter must
    // stand still while the count by description still rises to 1.
    const size_t before = counting.allocations;
    void* p = Geo::AlignedMalloc(32, 16, "BuiltIn");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, StandIn::LiveAllocations("BuiltIn"));
    Geo::AlignedFree(p, "BuiltIn");
    EXPECT_EQ(before, counting.allocations);
    EXPECT_EQ(0, StandIn::LiveAllocations("BuiltIn"));
}

namespace
{
// A system's material objects and working blocks, as the engine keeps them.
struct MaterialFixture
{
    // Order matters: the files are read first because the block sizes are computed from the
    // objects read, and the workspace and buffers are then built inside those blocks. The blocks
    // are aligned to 16 because the create functions refuse less. The system is used only in here,
    // so a temporary will do.
    explicit MaterialFixture(const SystemDescription& system)
    {
        Geo::MemoryGeoStream iws(WriteInputWorkspaceFile(system));
        input = ReadInputWorkspace(&iws, 0xFFFFFFFF);
        Geo::MemoryGeoStream caw(WriteMaterialDataFile(system));
        material = ReadClusterAlbedoWorkspaceMaterialData(&caw, 1);
        Geo::MemoryGeoStream rsc(WriteRadSystemCoreFile(system));
        core = ReadRadSystemCore(&rsc, 4);
        workspaceMemory = Geo::AlignedMalloc(CalcDynamicMaterialWorkspaceSize(material), 16, "Test");
        albedoMemory = Geo::AlignedMalloc(CalcAlbedoBufferSize(input), 16, "Test");
        emissiveMemory = Geo::AlignedMalloc(CalcEmissiveBufferSize(input), 16, "Test");
        lookup = Geo::AlignedMalloc(CalcMaterialGuidsLookupWorkspaceSize(material), 16, "Test");
        workspace = CreateDynamicMaterialWorkspace(material, workspaceMemory);
        albedo = CreateAlbedoBuffer(input, albedoMemory);
        emissive = CreateEmissiveBuffer(input, emissiveMemory);
    }
    // The workspace and the two buffers live inside the blocks and are not deleted separately. The
    // blocks go back under "Test", the description they were allocated with, to keep the counts
    // balanced.
    ~MaterialFixture()
    {
        for (void* p : { workspaceMemory, albedoMemory, emissiveMemory, lookup })
            Geo::AlignedFree(p, "Test");
        DeleteInputWorkspace(input);
        DeleteClusterAlbedoWorkspaceMaterialData(material);
        DeleteRadSystemCore(core);
    }
    // Borrows the texels, so the vector must outlive the description. Rows are tightly packed: a
    // width of 64 gives a pitch of 256 bytes.
    TextureDescription Describe(const std::vector<uint8_t>& texels, int width, int height) const { return { texels.data(), width, height, width * 4 }; }
    InputWorkspace* input = nullptr;
    ClusterAlbedoWorkspaceMaterialData* material = nullptr;
    RadSystemCore* core = nullptr;
    void *workspaceMemory, *albedoMemory, *emissiveMemory, *lookup;
    DynamicMaterialWorkspace* workspace = nullptr;
    AlbedoBuffer* albedo = nullptr;
    EmissiveBuffer* emissive = nullptr;
};

// Width × height texels of one colour, four bytes each in the order r, g, b, a.
std::vector<uint8_t> UniformTexels(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> texels;
    for (int i = 0; i < width * height; ++i)
        texels.insert(texels.end(), { r, g, b, a });
    return texels;
}
} // namespace

TEST_F(EnlightenKitTest, Material_AlbedoFromTexture_AveragesOpaqueSamples)
{
    // A 4 × 4 grid of clusters over 64 × 32 albedo texels gives each cluster a block of 16 × 8.
    SystemDescription system = FlatGridSystem(4, 4);
    system.albedoWidth = 64;
    system.albedoHeight = 32;
    system.quads[0].albedo = { 0, 0, 64, 32 };
    MaterialFixture f(system);
    ASSERT_NE(nullptr, f.albedo);
    int width = 0, height = 0;
    EXPECT_TRUE(GetTextureSize(f.core, TextureResolutionScale_Full, width, height));
    EXPECT_EQ(64, width);
    EXPECT_EQ(32, height);
    // The cast makes a scale value the function does not accept; it must refuse instead of
    // computing a size from it.
    EXPECT_FALSE(GetTextureSize(f.core, (TextureResolutionScale)2, width, height));

    std::vector<uint8_t> texels = UniformTexels(64, 32, 200, 100, 50, 255);
    // Cluster 0 covers texels x 0..15, y 0..7: make them all transparent.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            texels[(size_t)(y * 64 + x) * 4 + 3] = 0;
    ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(f.workspace, f.material, f.Describe(texels, 64, 32), TextureResolutionScale_Full, f.albedo));
    const float* colours = f.albedo->GetColours();
    // Cluster 0 has no opaque sample left, and its average must come out as 0 and not as the
    // result of a division by zero.
    EXPECT_EQ(0.0f, colours[0]);
    for (uint32_t c = 1; c < f.albedo->clusterCount; ++c)
    {
        // Bytes are scaled linearly: 200 / 255 = 0.7843137, 100 / 255 = 0.3921569 and 50 / 255 =
        // 0.1960784. Each cluster takes three consecutive floats.
        EXPECT_NEAR(0.7843137, colours[3 * c], 1e-6);
        EXPECT_NEAR(0.3921569, colours[3 * c + 1], 1e-6);
        EXPECT_NEAR(0.1960784, colours[3 * c + 2], 1e-6);
    }
    // A snapshot to show that the three refused calls below leave the buffer as it was.
    std::vector<float> before(colours, colours + 3 * f.albedo->clusterCount);
    const std::vector<uint8_t> small = UniformTexels(32, 32, 1, 1, 1, 255);
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(f.workspace, f.material, f.Describe(small, 32, 32), TextureResolutionScale_Full, f.albedo));
    TextureDescription narrowPitch = f.Describe(texels, 64, 32);
    // One byte short of the 64 × 4 = 256 that a row needs.
    narrowPitch.rowPitch = 255;
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(f.workspace, f.material, narrowPitch, TextureResolutionScale_Full, f.albedo));
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(nullptr, f.material, f.Describe(texels, 64, 32), TextureResolutionScale_Full, f.albedo));
    EXPECT_EQ(before, std::vector<float>(colours, colours + 3 * f.albedo->clusterCount));
    // With no albedo override set, an update has nothing to change and still succeeds.
    EXPECT_TRUE(UpdateAlbedoBuffer(f.workspace, f.material, f.albedo));
    EXPECT_EQ(before, std::vector<float>(colours, colours + 3 * f.albedo->clusterCount));
}

TEST_F(EnlightenKitTest, Material_EmissionOverrides_ChangeOnlyTheirInstance)
{
    const SystemDescription system = TwoQuadSystem();
    MaterialFixture f(system);
    const std::vector<uint8_t> texels = UniformTexels(8, 4, 255, 0, 0, 128);
    const TextureDescription description = f.Describe(texels, 8, 4);
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(f.workspace, f.material, description, 97.0f, TextureResolutionScale_Full, f.emissive));
    const float* colours = f.emissive->GetColours();
    for (uint32_t c = 0; c < 7; ++c)
    {
        // Red is full, so the result is the scale times the alpha: 97 × 128 / 255 = 48.690196.
        EXPECT_NEAR(48.690196, colours[3 * c], 1e-4);
        EXPECT_EQ(0.0f, colours[3 * c + 1]);
    }
    Geo::GeoGuid wall;
    wall.A = 22;
    const Geo::GeoGuid none;
    // The wall is made dynamic first, then given its colour, and the emissive buffer is read again
    // only after the update.
    EXPECT_TRUE(InitialiseMaterialEmissiveAsDynamic(f.workspace, f.material, wall, none, none, f.lookup));
    EXPECT_TRUE(SetMaterialEmissiveColour(f.workspace, f.material, wall, none, none, Geo::v128{ 0, 2, 0, 1 }, f.lookup));
    EXPECT_TRUE(UpdateEmissiveBuffer(f.workspace, f.material, f.emissive));
    for (uint32_t c = 0; c < 7; ++c)
    {
        // Clusters 4 to 6 belong to the wall. The override replaces the texture's red there and
        // leaves the floor's clusters untouched.
        const bool isWall = c >= 4;
        EXPECT_NEAR(isWall ? 0.0 : 48.690196, colours[3 * c], 1e-4) << c;
        EXPECT_EQ(isWall ? 2.0f : 0.0f, colours[3 * c + 1]) << c;
    }
    // Filling the buffer from the texture again must not lose the override: cluster 5 keeps its
    // green of 2 while cluster 0 shows the texture's red.
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(f.workspace, f.material, description, 97.0f, TextureResolutionScale_Full, f.emissive));
    EXPECT_EQ(2.0f, colours[3 * 5 + 1]);
    EXPECT_NEAR(48.690196, colours[0], 1e-4);

    Geo::GeoGuid unknown;
    unknown.A = 99;
    // A GUID that no instance carries is refused, and so is a missing lookup block for a known
    // one.
    EXPECT_FALSE(InitialiseMaterialEmissiveAsDynamic(f.workspace, f.material, unknown, none, none, f.lookup));
    EXPECT_FALSE(SetMaterialEmissiveColour(f.workspace, f.material, unknown, none, none, Geo::v128{ 5, 5, 5, 1 }, f.lookup));
    EXPECT_FALSE(SetMaterialEmissiveColour(f.workspace, f.material, wall, none, none, Geo::v128{ 5, 5, 5, 1 }, nullptr));
    const float infinite = INFINITY;
    // A non-finite component does not fail the call. It ends up as 0, while the finite 3 beside it
    // is kept.
    EXPECT_TRUE(SetMaterialEmissiveColour(f.workspace, f.material, wall, none, none, Geo::v128{ infinite, 3, 0, 1 }, f.lookup));
    EXPECT_TRUE(UpdateEmissiveBuffer(f.workspace, f.material, f.emissive));
    EXPECT_EQ(0.0f, colours[3 * 4]);
    EXPECT_EQ(3.0f, colours[3 * 4 + 1]);
    // 16 bytes plus 16 for each of the two instances, 48 in all.
    EXPECT_EQ(16u + 16u * 2u, CalcMaterialGuidsLookupWorkspaceSize(f.material));
}

TEST_F(EnlightenKitTest, Material_NullAndMisalignedArguments_BuildNothing)
{
    MaterialFixture f(TwoQuadSystem());
    // The array starts on a 16-byte boundary, so the offsets 4 and 8 used below are certain to be
    // misaligned; 8 shows that 8-byte alignment is not enough.
    alignas(16) uint8_t memory[1024];
    EXPECT_EQ(nullptr, CreateAlbedoBuffer(f.input, memory + 4));
    EXPECT_EQ(nullptr, CreateAlbedoBuffer(nullptr, memory));
    EXPECT_EQ(nullptr, CreateEmissiveBuffer(f.input, nullptr));
    EXPECT_EQ(nullptr, CreateDynamicMaterialWorkspace(nullptr, memory));
    EXPECT_EQ(nullptr, CreateDynamicMaterialWorkspace(f.material, memory + 8));
    EXPECT_EQ(0u, CalcAlbedoBufferSize(nullptr));
    EXPECT_EQ(0u, CalcEmissiveBufferSize(nullptr));
    EXPECT_EQ(0u, CalcDynamicMaterialWorkspaceSize(nullptr));
    EXPECT_EQ(0u, CalcMaterialGuidsLookupWorkspaceSize(nullptr));
    EXPECT_FALSE(UpdateEmissiveBuffer(nullptr, f.material, f.emissive));
    EXPECT_FALSE(UpdateAlbedoBuffer(f.workspace, f.material, nullptr));
    // Starting at -1, the width reveals whether the refused call wrote to its outputs.
    int w = -1, h = -1;
    EXPECT_FALSE(GetTextureSize(nullptr, TextureResolutionScale_Full, w, h));
    EXPECT_EQ(-1, w);
    EXPECT_EQ(0, GetNumberOfPointsInInputWorkspace(nullptr));
    EXPECT_EQ(0u, GetOutputWidth(nullptr));
    EXPECT_EQ(0u, GetEnvironmentResolution(nullptr));
    // Passing null must simply return; ReadAndDelete depends on this whenever a reader refuses a
    // file.
    DeleteInputWorkspace(nullptr);
    DeleteRadSystemCore(nullptr);
    DeleteClusterAlbedoWorkspaceMaterialData(nullptr);
    DeleteRadProbeSetCore(nullptr);
    DeleteRadCubeMapCore(nullptr);
    ConvertEndian(0, nullptr);
}

TEST_F(EnlightenKitTest, ValueTypes_HexStringUtf8AndFalloff)
{
    Geo::GeoGuid guid;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = (uint8_t)i;
    // The GUID is filled byte by byte, so the expected text is the same whatever the machine's
    // byte order.
    memcpy(&guid, bytes, 16);
    EXPECT_STREQ("000102030405060708090a0b0c0d0e0f", guid.ToHexString().GetCString());
    EXPECT_FALSE(Geo::GeoGuid::Invalid().IsValid());
    EXPECT_TRUE(guid.IsValid());

    // Four bytes but three characters: C3 AB decodes to 3 × 64 + 0x2B = 0xEB.
    EXPECT_EQ(3u, Geo::GeoString<wchar_t>::FromUtf8("Zo\xC3\xAB").GetLength());
    EXPECT_EQ(L'\u00EB', Geo::GeoString<wchar_t>::FromUtf8("Zo\xC3\xAB").GetCString()[2]);
    // Covers a three-byte character, a stray byte, a cut sequence, an overlong one and a character
    // above U+FFFF, which needs a wchar_t of 32 bits to fit in one element. The literal "a\xFF" is
    // split from "b" because the hex escape would otherwise take in the b.
    const struct
    {
        const char* text;
        std::wstring expected;
    } utf8Cases[] = {
        { "\xE2\x82\xAC", L"\u20AC" },
        { "a\xFF" "b", L"a\uFFFD" L"b" },
        { "\xC3", L"\uFFFD" },
        { "\xC0\xAF", L"\uFFFD" },
        { "\xF0\x9F\x98\x80", std::wstring(1, (wchar_t)0x1F600) },
        { "", L"" },
    };
    for (const auto& c : utf8Cases)
        EXPECT_EQ(c.expected, std::wstring(Geo::GeoString<wchar_t>::FromUtf8(c.text).GetCString())) << c.text;

    const float expected[13] = { 0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f, 0.25f,
                                 0.21821789f, 0.18898223f, 0.1611646f, 0.13363062f, 0.10482848f, 0.07142857f };
    // The 13 values are entries 2 to 14; entries 0, 1 and 15 are checked separately below.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(expected[i], InputLightFalloffTable::g_TableSampleIndices[i + 2]);
    EXPECT_EQ(1.0f, InputLightFalloffTable::g_TableSampleIndices[0]);
    EXPECT_EQ(0.8f, InputLightFalloffTable::g_TableSampleIndices[1]);
    EXPECT_EQ(0.0f, InputLightFalloffTable::g_TableSampleIndices[15]);
    InputLightFalloffTable table;
    for (int i = 0; i < 16; ++i)
    {
        const float s = InputLightFalloffTable::g_TableSampleIndices[i];
        // The falloff is 1 / (1 + 25 s²): a sample of 1 gives 1 / 26, about 0.0385, and a sample
        // of 0 gives exactly 1, which is why the last entry can be compared without tolerance.
        EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f * s * s), table.m_Table[i]);
    }
    EXPECT_EQ(1.0f, table.m_Table[15]);
}

TEST_F(EnlightenKitTest, StandIn_LogsMasksAndFailsOnRequest)
{
    WrittenFiles written;
    for (const auto& file : written.files)
        EXPECT_TRUE(ReadAndDelete(file.first, file.second));
    const struct
    {
        const char* operation;
        int64_t mask;
    } masks[] = { { "ReadInputWorkspace", 0xFFFFFFFF }, { "ReadRadSystemCore", 4 }, { "ReadClusterAlbedoWorkspaceMaterialData", 1 },
                  { "ReadRadProbeSetCore", 0xFFFFFFFF }, { "ReadRadCubeMapCore", 1 }, { "GeoRGBXTexture::Load", 0xFFFFFFFF } };
    for (const auto& m : masks)
    {
        StandIn::CallRecord record;
        // Looks up the latest record of each operation, so the order of the files does not matter
        // here.
        ASSERT_TRUE(StandIn::CallLog::FindLast(m.operation, record)) << m.operation;
        ASSERT_EQ(1, record.argumentCount);
        EXPECT_EQ(m.mask, record.arguments[0]) << m.operation;
    }
    // The request is used up by the first read, so the same bytes are refused once and then
    // accepted.
    StandIn::FailNext("ReadRadSystemCore");
    EXPECT_FALSE(ReadAndDelete(KitFileKind::Core, written.files[1].second));
    EXPECT_TRUE(ReadAndDelete(KitFileKind::Core, written.files[1].second));

    // Built after the read failure has been consumed and before the next is requested, because its
    // constructor calls the same readers.
    MaterialFixture f(written.system);
    StandIn::FailNext("InitialiseMaterialEmissiveAsDynamic");
    Geo::GeoGuid wall;
    wall.A = 22;
    EXPECT_FALSE(InitialiseMaterialEmissiveAsDynamic(f.workspace, f.material, wall, Geo::GeoGuid(), Geo::GeoGuid(), f.lookup));
    EXPECT_TRUE(InitialiseMaterialEmissiveAsDynamic(f.workspace, f.material, wall, Geo::GeoGuid(), Geo::GeoGuid(), f.lookup));
}

TEST_F(EnlightenKitTest, Writer_WritesTheSceneFileSet)
{
    SceneDescription scene;
    // The system goes in first because the probe set is built from the stored one.
    scene.systems.push_back(TwoQuadSystem());
    scene.probeSets.push_back(FourProbeSet(scene.systems[0]));
    scene.cubeMaps.push_back(CubeMapDescription());
    scene.cubeMaps[0].guid.A = 5;
    const std::string folder = testsupport::TemporaryRoot() + "/gi-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    std::string error;
    ASSERT_TRUE(WriteScene(folder, scene, &error)) << error;
    // The system's GUID in hex; the files are expected in a subfolder named after its first two
    // digits, 00.
    const std::string hash = "000102030405060708090a0b0c0d0e0f";
    for (const char* name : { "iws.sse", "vis", "caw", "rsc.sse", "rgb", "ecm" })
    {
        std::ifstream in(folder + "/00/" + hash + "." + name, std::ios::binary);
        EXPECT_TRUE(in.good()) << name;
    }
    // The visibility file: the block's length, then a kind-7 block with one
    // value per cluster, each within [0, 1].
    const std::vector<uint8_t> vis = WriteVisibilityFile(scene.systems[0]);
    int32_t length;
    memcpy(&length, vis.data(), 4);
    // The stored length leaves out its own four bytes.
    ASSERT_EQ(vis.size() - 4, (size_t)length);
    uint32_t kind, count;
    // Offsets skip the four length bytes: the kind is at 24, the count at 36 and the values begin
    // at 40.
    memcpy(&kind, vis.data() + 4 + 20, 4);
    memcpy(&count, vis.data() + 4 + 32, 4);
    EXPECT_EQ(7u, kind);
    ASSERT_EQ(7u, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        float v;
        memcpy(&v, vis.data() + 4 + 36 + 4 * i, 4);
        EXPECT_GE(v, 0.0f);
        // The upper limit is strict here: a value of exactly 1 fails.
        EXPECT_LT(v, 1.0f);
    }
    const std::vector<uint8_t> ecm = WriteChartMaskFile(scene.systems[0]);
    int32_t header[2];
    memcpy(header, ecm.data(), 8);
    // The mask is 16 × 8, twice the system's 8 × 4 output in each direction, and with 8 leading
    // bytes the file comes to 8 + 4 × 16 × 8 = 520.
    EXPECT_EQ(16, header[0]);
    EXPECT_EQ(8, header[1]);
    EXPECT_EQ(8u + 4u * 16u * 8u, ecm.size());
    const std::vector<uint8_t> pos = WriteProbePositionsFile(scene.probeSets[0]);
    // Four bytes followed by 16 for each of the four probes, 68 in all.
    EXPECT_EQ(4u + 4u * 16u, pos.size());
    std::filesystem::remove_all(folder);
}
