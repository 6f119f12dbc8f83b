/*
 * Checks the manager that loads precomputed GI data from files and keeps it in records found by
 * hash. PutSystem writes a system's files to an in-memory file system, and LoadSystem adds them
 * piece by piece to one record. A fully loaded hash waits on a pending list until AppendPending
 * moves it to the loaded list, which is the one the purges work on. TearDown frees what is left
 * and compares the number of live allocations with the number before the test, so each test also
 * checks for leaks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/RadiosityData.h"
#include "Runtime/GI/Tests/GITestFiles.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
const char kDataMount[] = "gidata:";
// Starts with the mount name, so these paths lead to the fixture's in-memory file system.
const std::string kDataFolder = "gidata:/Levels/GI/Hall";

using namespace Enlighten::TestData;

// Copies both words, so the hash given to the manager and the GUID used for the file names
// identify the same data.
Hash128 DataHashOf(const Geo::GeoGuid& guid)
{
    Hash128 h;
    h.hashData.u64[0] = guid.A;
    h.hashData.u64[1] = guid.B;
    return h;
}

// The second word is the same for each GUID, so the first alone tells them apart. DataWords relies
// on that when it compares lists by first word.
Geo::GeoGuid DataGuid(uint64_t a)
{
    Geo::GeoGuid g;
    g.A = a;
    g.B = 0x5151;
    return g;
}

SystemDescription DataSystem(uint64_t a, int albedoWidth = 4, int albedoHeight = 4)
{
    SystemDescription system = FlatGridSystem(2, 4);
    system.guid = DataGuid(a);
    system.albedoWidth = albedoWidth;
    system.albedoHeight = albedoHeight;
    // Each quad is made to span the whole albedo texture, so a test that asks for another size
    // gets quads that fit it.
    for (Quad& quad : system.quads)
        quad.albedo = { 0, 0, albedoWidth, albedoHeight };
    return system;
}

class RadiosityDataTest : public ::testing::Test
{
protected:
    // Counted before a test loads anything; it is the level TearDown has to get back to.
    void SetUp() override { m_LiveBefore = Enlighten::StandIn::TotalLiveAllocations(); }
    void TearDown() override
    {
        // The argument lists what to keep, so an empty one drops every loaded system and probe
        // set.
        m_Data.PurgeSystems(HashArray(kMemTempAlloc));
        m_Data.PurgeProbeSets(HashArray(kMemTempAlloc));
        // Pending systems survive the purge and cube map records do too, so each known hash is
        // also removed by name. A hash may be offered to all three calls because removing an
        // unknown one does nothing.
        for (const Hash128& h : m_Removals)
        {
            m_Data.RemoveSystemCoreData(h);
            m_Data.RemoveProbeSetData(h);
            m_Data.RemoveCubeMapData(h);
        }
        // Checked here because the manager is a member and is destroyed only after TearDown, too
        // late for its destructor to affect the count.
        EXPECT_EQ(m_LiveBefore, Enlighten::StandIn::TotalLiveAllocations()) << "every kit allocation is given back";
    }

    // Writes the system's files; the kinds named in skip are left out.
    Hash128 PutSystem(const SystemDescription& system, const std::vector<std::string>& skip = {})
    {
        PutSystemFiles(m_Files, kDataFolder, system, skip);
        const Hash128 hash = DataHashOf(system.guid);
        // Noted as soon as the files exist, so a load that fails halfway is still cleaned up.
        m_Removals.push_back(hash);
        return hash;
    }

    // Stops at the first piece that fails, so later pieces are not tried. Only a result of true
    // means that all four were added.
    bool LoadSystem(const Hash128& hash)
    {
        return m_Data.AddInputWorkspace(kDataFolder, hash) && m_Data.AddVisibilityData(kDataFolder, hash) &&
               m_Data.AddRadiosityData(kDataFolder, hash) && m_Data.AddAlbedoData(kDataFolder, hash);
    }

    CountingMemoryFileSystem m_Files{ kDataMount };
    RadiosityDataManager m_Data;
    std::vector<Hash128> m_Removals;
    int64_t m_LiveBefore = 0;
};

std::vector<uint64_t> DataWords(const HashArray& array)
{
    std::vector<uint64_t> words;
    for (const Hash128& h : array)
        words.push_back(h.hashData.u64[0]);
    return words;
}
} // namespace

TEST_F(RadiosityDataTest, SystemGoesFromLoadingToPendingToLoaded)
{
    const Hash128 hash = PutSystem(DataSystem(1));
    ASSERT_TRUE(m_Data.AddInputWorkspace(kDataFolder, hash));
    // The record exists as soon as its first piece is loaded, but it is not pending yet: finding a
    // record does not mean that the system is complete.
    ASSERT_NE(nullptr, m_Data.GetSystemData(hash));
    EXPECT_TRUE(m_Data.GetPendingSystemHashes().empty());
    ASSERT_TRUE(m_Data.AddVisibilityData(kDataFolder, hash));
    ASSERT_TRUE(m_Data.AddRadiosityData(kDataFolder, hash));
    ASSERT_TRUE(m_Data.AddAlbedoData(kDataFolder, hash));
    const SystemCoreData* record = m_Data.GetSystemData(hash);
    ASSERT_NE(nullptr, record);
    // The rgbx texture and the chart mask have no call of their own here; they must be present
    // once the four pieces are in.
    EXPECT_TRUE(record->inputWorkspace && record->visibilityData && record->radSystemCore && record->materialData && record->rgbxTexture &&
                record->chartMask);
    EXPECT_EQ((std::vector<uint64_t>{ 1 }), DataWords(m_Data.GetPendingSystemHashes()));
    EXPECT_TRUE(m_Data.GetSystemHashes().empty());

    m_Data.AppendPending();
    EXPECT_EQ((std::vector<uint64_t>{ 1 }), DataWords(m_Data.GetSystemHashes()));
    EXPECT_TRUE(m_Data.GetPendingSystemHashes().empty());
    // Moving the entries also gives back the pending list's storage; clearing it alone would leave
    // the capacity above 0.
    EXPECT_EQ(0u, m_Data.GetPendingSystemHashes().GetData().capacity());

    // Finding fills a copy whose pointers are the record's own. The copy owns nothing, and its
    // pointers are of no use once the record is removed.
    SystemCoreData copy;
    EXPECT_TRUE(m_Data.FindSystemCoreData(hash, copy));
    EXPECT_EQ(record->radSystemCore, copy.radSystemCore);
    EXPECT_FALSE(m_Data.FindSystemCoreData(DataHashOf(DataGuid(99)), copy));

    m_Data.RemoveSystemCoreData(hash);
    EXPECT_EQ(nullptr, m_Data.GetSystemData(hash));
    EXPECT_TRUE(m_Data.GetSystemHashes().empty());
}

TEST_F(RadiosityDataTest, FailedRadiosityLoadsDropWhatTheyMust)
{
    struct Case
    {
        const char* name;
        std::string missing;
        bool keepsRecord;
    };
    // A missing ecm or rgb file takes the workspace and visibility data loaded earlier down with
    // it, while a missing rsc file leaves them in place.
    const Case cases[] = {
        { "missing ecm drops the whole record", "ecm", false },
        { "missing rgb drops the whole record", "rgb", false },
        { "missing rsc inserts nothing and keeps the earlier record", "rsc", true },
    };
    uint64_t next = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new GUID for each case (10, 11, 12) keeps what one case leaves behind out of the next.
        const Hash128 hash = PutSystem(DataSystem(next++), { c.missing });
        LogCapture log;
        ASSERT_TRUE(m_Data.AddInputWorkspace(kDataFolder, hash));
        ASSERT_TRUE(m_Data.AddVisibilityData(kDataFolder, hash));
        EXPECT_FALSE(m_Data.AddRadiosityData(kDataFolder, hash));
        EXPECT_EQ(1, log.Count("Failed opening GI file:"));
        // Whether or not the record survives, a failed load must not make the system pending.
        EXPECT_TRUE(m_Data.GetPendingSystemHashes().empty());
        const SystemCoreData* record = m_Data.GetSystemData(hash);
        EXPECT_EQ(c.keepsRecord, record != nullptr);
        if (record != nullptr)
        {
            EXPECT_NE(nullptr, record->inputWorkspace);
            EXPECT_EQ(nullptr, record->radSystemCore);
        }
    }
}

TEST_F(RadiosityDataTest, SecondAddFillsOnlyItsOwnField)
{
    const Hash128 hash = PutSystem(DataSystem(2));
    ASSERT_TRUE(LoadSystem(hash));
    // A copy by value, because a reference would show the new pointers and the comparisons below
    // could not fail.
    const SystemCoreData before = *m_Data.GetSystemData(hash);
    const int64_t live = Enlighten::StandIn::TotalLiveAllocations();
    ASSERT_TRUE(m_Data.AddAlbedoData(kDataFolder, hash));
    const SystemCoreData* after = m_Data.GetSystemData(hash);
    EXPECT_EQ(before.inputWorkspace, after->inputWorkspace);
    EXPECT_EQ(before.visibilityData, after->visibilityData);
    EXPECT_EQ(before.radSystemCore, after->radSystemCore);
    EXPECT_EQ(before.chartMask, after->chartMask);
    // Only checked for null: the new material data may well land at the address just freed, so a
    // changed pointer cannot be demanded.
    EXPECT_NE(nullptr, after->materialData);
    EXPECT_EQ(live, Enlighten::StandIn::TotalLiveAllocations()) << "the replaced material data was released";
}

TEST_F(RadiosityDataTest, AppendPendingAndPurges)
{
    const Hash128 a = PutSystem(DataSystem(1));
    const Hash128 b = PutSystem(DataSystem(2));
    const Hash128 c = PutSystem(DataSystem(3));
    ASSERT_TRUE(LoadSystem(a));
    ASSERT_TRUE(LoadSystem(b));
    m_Data.AppendPending();
    ASSERT_TRUE(LoadSystem(c));

    // The first call adds system 3 behind 1 and 2; the second finds nothing pending and must not
    // add it twice.
    m_Data.AppendPending();
    m_Data.AppendPending();
    EXPECT_EQ((std::vector<uint64_t>{ 1, 2, 3 }), DataWords(m_Data.GetSystemHashes()));
    // Empty pending lists leave the loaded ones as they were.
    m_Data.AppendPending();
    EXPECT_EQ((std::vector<uint64_t>{ 1, 2, 3 }), DataWords(m_Data.GetSystemHashes()));

    const Hash128 pending = PutSystem(DataSystem(4));
    ASSERT_TRUE(LoadSystem(pending));
    HashArray wanted(kMemTempAlloc);
    // The list names the systems to keep. With only b in it, the loaded systems 1 and 3 are freed
    // and 2 stays.
    wanted.push_back(b);
    m_Data.PurgeSystems(wanted);
    EXPECT_EQ((std::vector<uint64_t>{ 2 }), DataWords(m_Data.GetSystemHashes()));
    EXPECT_EQ(nullptr, m_Data.GetSystemData(a));
    EXPECT_NE(nullptr, m_Data.GetSystemData(b));

    // Nothing is wanted, so the loaded list empties. System 4 was never appended and must keep
    // both its record and its pending entry.
    m_Data.PurgeSystems(HashArray(kMemTempAlloc));
    EXPECT_TRUE(m_Data.GetSystemHashes().empty());
    EXPECT_NE(nullptr, m_Data.GetSystemData(pending)) << "pending systems are not purged";
    EXPECT_EQ((std::vector<uint64_t>{ 4 }), DataWords(m_Data.GetPendingSystemHashes()));

    // Unknown hashes do nothing.
    m_Data.RemoveSystemCoreData(DataHashOf(DataGuid(77)));
    m_Data.RemoveProbeSetData(DataHashOf(DataGuid(77)));
    m_Data.RemoveCubeMapData(DataHashOf(DataGuid(77)));
    EXPECT_NE(nullptr, m_Data.GetSystemData(pending));
}

TEST_F(RadiosityDataTest, ProbeSets)
{
    const SystemDescription system = DataSystem(5);
    ProbeSetDescription probes = FourProbeSet(system);
    probes.guid = DataGuid(50);
    const Hash128 hash = DataHashOf(probes.guid);
    // Done by hand because PutSystem, which normally notes the hash, is not used for probe sets.
    m_Removals.push_back(hash);
    m_Files.Put(kDataFolder + "/" + HashedFileName(probes.guid, "rpc", true), WriteProbeSetCoreFile(probes));
    {
        LogCapture log;
        // Only the first of the probe set's two files exists so far. The call must fail as a whole
        // and not leave a half-filled record.
        EXPECT_FALSE(m_Data.AddProbeSetData(kDataFolder, hash));
        EXPECT_EQ(nullptr, m_Data.GetProbeSetData(hash)) << "a probe set without positions keeps no record";
    }
    m_Files.Put(kDataFolder + "/" + HashedFileName(probes.guid, "pos", false), WriteProbePositionsFile(probes));
    // The same call succeeds once the second file is there, so the earlier failure left nothing in
    // its way.
    ASSERT_TRUE(m_Data.AddProbeSetData(kDataFolder, hash));
    const ProbeSetData* record = m_Data.GetProbeSetData(hash);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(4u, record->positions->m_Positions.size());
    EXPECT_EQ((std::vector<uint64_t>{ 50 }), DataWords(m_Data.GetPendingProbeSetHashes()));
    m_Data.AppendPending();
    EXPECT_EQ((std::vector<uint64_t>{ 50 }), DataWords(m_Data.GetProbeSetHashes()));
    m_Data.PurgeProbeSets(HashArray(kMemTempAlloc));
    EXPECT_EQ(nullptr, m_Data.GetProbeSetData(hash));
}

TEST_F(RadiosityDataTest, CubeMapsStayUntilRemoved)
{
    CubeMapDescription cube;
    cube.guid = DataGuid(60);
    const Hash128 hash = DataHashOf(cube.guid);
    m_Removals.push_back(hash);
    m_Files.Put(kDataFolder + "/" + HashedFileName(cube.guid, "rcc", true), WriteCubeMapCoreFile(cube));
    Matrix4x4f transform;
    // The indices divisible by 5 are 0, 5, 10 and 15, the diagonal, so this is the identity
    // matrix.
    for (int i = 0; i < 16; ++i)
        transform.m_Data[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // One value off the identity, so the check below can tell the stored transform from a default
    // one.
    transform.m_Data[12] = 3.0f;
    ASSERT_TRUE(m_Data.AddCubeMapData(kDataFolder, hash, 17, transform));
    // Cube maps have no pending stage: the hash is listed straight after the add, without
    // AppendPending.
    ASSERT_EQ(1u, m_Data.GetCubeMapHashes().size());
    EXPECT_EQ(17, m_Data.GetCubeMapHashes()[0].id);
    EXPECT_EQ(3.0f, m_Data.GetCubeMapData(hash)->transform.m_Data[12]);

    // Purging empties the list of hashes but leaves the record; only RemoveCubeMapData frees it.
    m_Data.PurgeCubeMaps(HashArray(kMemTempAlloc));
    EXPECT_TRUE(m_Data.GetCubeMapHashes().empty());
    EXPECT_NE(nullptr, m_Data.GetCubeMapData(hash));
    m_Data.RemoveCubeMapData(hash);
    EXPECT_EQ(nullptr, m_Data.GetCubeMapData(hash));
}

TEST_F(RadiosityDataTest, WorkingBlocks)
{
    const Hash128 hash = PutSystem(DataSystem(7, 64, 32));
    ASSERT_TRUE(m_Data.AddInputWorkspace(kDataFolder, hash));
    ASSERT_TRUE(m_Data.AddVisibilityData(kDataFolder, hash));
    ASSERT_TRUE(m_Data.AddRadiosityData(kDataFolder, hash));
    SystemCoreData* record = m_Data.GetSystemData(hash);
    // The size is known from the data loaded so far, but without material data a request for a
    // block must give null and allocate nothing.
    const int64_t live = Enlighten::StandIn::TotalLiveAllocations();
    EXPECT_EQ(nullptr, record->GetAlbedoTextureData()) << "no material data, no blocks";
    EXPECT_EQ(live, Enlighten::StandIn::TotalLiveAllocations());
    int width = 0, height = 0;
    ASSERT_TRUE(record->GetAlbedoSize(width, height));
    EXPECT_EQ(64, width);
    EXPECT_EQ(32, height);

    ASSERT_TRUE(m_Data.AddAlbedoData(kDataFolder, hash));
    // A const reference selects the const getter, which only reports what exists. The getter
    // called on record below is the one that allocates.
    const SystemCoreData& constRecord = *record;
    EXPECT_EQ(nullptr, constRecord.GetEmissiveTextureData()) << "the const getter never allocates";
    uint8_t* albedo = record->GetAlbedoTextureData();
    ASSERT_NE(nullptr, albedo);
    // Each block is 64 * 32 texels of 4 bytes, so 8192 bytes, and must start as zeros.
    const std::vector<uint8_t> zeros(8192, 0);
    EXPECT_EQ(0, memcmp(zeros.data(), albedo, 8192));
    EXPECT_EQ(0, memcmp(zeros.data(), record->GetEmissiveTextureData(), 8192));
    EXPECT_NE(nullptr, record->GetAlbedoBuffer());
    EXPECT_NE(nullptr, record->GetEmissiveBuffer());
    EXPECT_NE(nullptr, record->GetDynamicMaterialWorkspace());

    // A partly failed allocation keeps what it built; the next one builds only what is missing.
    Enlighten::AlbedoBuffer* buffer = record->albedoBuffer;
    // Freed by hand to imitate an allocation that failed partway. The pointer has to be nulled as
    // well, or the record would still point at freed memory and look complete.
    Geo::AlignedFree(record->emissiveBuffer, "EmissiveBuffer");
    record->emissiveBuffer = nullptr;
    EXPECT_NE(nullptr, record->GetEmissiveBuffer());
    // An unchanged address shows that the albedo buffer was kept and not built again.
    EXPECT_EQ(buffer, record->albedoBuffer);

    // Drops the working blocks but not the loaded data, so the record itself stays usable.
    m_Data.ReleaseTextureData();
    EXPECT_EQ(nullptr, record->albedoTextureData);
    EXPECT_EQ(nullptr, record->dynamicMaterialWorkspace);
    EXPECT_NE(nullptr, record->radSystemCore);
    EXPECT_EQ(0, Enlighten::StandIn::LiveAllocations("AlbedoTextureData"));
}
