/*
 * Checks how the runtime manager reconciles the systems and probe sets named by the lightmap
 * settings with those in the solver, and what its frame update then does. The fixture keeps the
 * solver files in memory; PutSystem and PutProbeSet write them, MapSystems and MapProbes say which
 * ones the scene wants, and SyncRuntimeData brings the manager in line. Results are read from the
 * manager's counters, from captured log messages and from the solver kit's call log, which tests
 * clear to count only what follows. Live kit allocations are compared at the end of each fixture
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/Tests/GITestFiles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

using namespace Enlighten::TestData;
using namespace texturetests;

namespace
{
const char kSyncMount[] = "gisync:";
const std::string kSyncFolder = "gisync:/Levels/GI/Hall";

// Only the first word varies. It is also the word the call log shows for a system or probe set, so
// tests can name objects by small numbers such as 4 and 9.
Geo::GeoGuid SyncGuid(uint64_t a)
{
    Geo::GeoGuid g;
    g.A = a;
    g.B = 0x7717;
    return g;
}

// Systems from here share one geometry and differ only in guid, so any difference in order or
// identity comes from the hash.
SystemDescription SyncSystem(uint64_t a)
{
    SystemDescription system = FlatGridSystem(2, 4);
    system.guid = SyncGuid(a);
    return system;
}

// Collects the first argument of each call with exactly this name, in the order the calls were
// logged. The loop ends when Get reports no record at the index.
std::vector<int64_t> GuidWordsOf(const char* operation)
{
    std::vector<int64_t> words;
    Enlighten::StandIn::CallRecord record;
    for (size_t i = 0; Enlighten::StandIn::CallLog::Get(i, record); ++i)
        if (strcmp(record.operation, operation) == 0)
            words.push_back(record.arguments[0]);
    return words;
}

// Matches on the first seven letters, so it counts each kind of enqueued command together.
int EnqueueCallCount()
{
    int count = 0;
    Enlighten::StandIn::CallRecord record;
    for (size_t i = 0; Enlighten::StandIn::CallLog::Get(i, record); ++i)
        count += strncmp(record.operation, "Enqueue", 7) == 0 ? 1 : 0;
    return count;
}

// Installs a fresh manager and lightmap settings for each test and checks afterwards that the
// solver kit's allocation count is back where it started.
class GIRuntimeSyncTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        // Taken before the first manager exists, so that whatever a manager allocates has to be
        // gone again at the end.
        m_LiveBefore = Enlighten::StandIn::TotalLiveAllocations();
        m_Settings = Track(static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        m_Settings->Reset();
        // With this off, Update returns without doing anything, as
        // UpdateRunsOnlyWhileRealtimeGIIsAllowed shows.
        m_Settings->GetGISettings().m_EnableRealtimeLightmaps = true;
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        m_SavedManager = gRuntimeManagerPtr;
        NewManager();
        // Calls made while the manager was constructed are dropped, so each test starts counting
        // from zero.
        Enlighten::StandIn::CallLog::Clear();
    }
    void TearDown() override
    {
        // The manager is deleted while the settings are still installed. DropManager also nulls
        // the global pointer, so the saved one can be restored only after it.
        DropManager();
        gRuntimeManagerPtr = m_SavedManager;
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        // A failure that was armed but never hit would otherwise strike in the next test.
        Enlighten::StandIn::ClearFailures();
        TextureObjectTest::TearDown();
        // Compared last, after the base class has torn down its part as well, so nothing of the
        // test is still holding kit memory.
        EXPECT_EQ(m_LiveBefore, Enlighten::StandIn::TotalLiveAllocations()) << "every kit allocation is given back";
    }

    // The skip list names file extensions to leave out, which makes a system whose data is
    // incomplete.
    void PutSystem(const SystemDescription& system, const std::vector<std::string>& skip = {})
    {
        PutSystemFiles(m_Files, kSyncFolder, system, skip);
    }

    void PutProbeSet(const ProbeSetDescription& probeSet)
    {
        m_Files.Put(kSyncFolder + "/" + HashedFileName(probeSet.guid, "rpc", true), WriteProbeSetCoreFile(probeSet));
        m_Files.Put(kSyncFolder + "/" + HashedFileName(probeSet.guid, "pos", false), WriteProbePositionsFile(probeSet));
    }

    // One system per atlas (each 16 × 16, the system at its origin).
    void MapSystems(const std::vector<uint64_t>& words)
    {
        dynamic_array<EnlightenSystemInformation> systems;
        dynamic_array<EnlightenSystemAtlasInformation> atlases;
        // For the words 9 and 4 this gives system 0 with guid word 9 in atlas 0 and system 1 with
        // word 4 in atlas 1, with atlas hashes 0xa009 and 0xa004. An empty list gives an empty
        // mapping, which asks for the removal of every system.
        for (size_t i = 0; i < words.size(); ++i)
        {
            EnlightenSystemInformation system;
            system.atlasIndex = (int)i;
            system.inputSystemHash = GuidToHash128(SyncGuid(words[i]));
            system.radiositySystemHash = system.inputSystemHash;
            systems.push_back(system);
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = 16;
            atlas.atlasHash.hashData.u64[0] = 0xa000 + words[i];
            atlas.firstSystemId = (int)i;
            atlases.push_back(atlas);
        }
        EnlightenSceneMapping mapping;
        mapping.SetData(dynamic_array<EnlightenRendererInformation>(), systems, atlases, dynamic_array<EnlightenTerrainChunksInformation>(),
                        dynamic_array<Hash128>());
        m_Settings->SetEnlightenSceneMapping(mapping);
    }

    // A probe asset whose probes are the set's, at offset, after `before` others.
    LightProbes* MapProbes(const ProbeSetDescription& probeSet, int before)
    {
        LightProbes* probes = Track(static_cast<LightProbes*>(Object::Produce(LightProbes::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        LightProbes::LightProbeData data;
        // With before = 2 and a set of four, the asset has six positions and the set covers
        // indices 2 to 5. The fillers lie at y = -1, -2 and so on, and belong to no set.
        for (int i = 0; i < before; ++i)
            data.m_Positions.push_back(Vector3f(0.0f, -1.0f - i, 0.0f));
        for (const Vec3& p : probeSet.positions)
            data.m_Positions.push_back(Vector3f(p.x, p.y, p.z));
        ProbeSetIndex set;
        set.m_Hash = GuidToHash128(probeSet.guid);
        set.m_Offset = before;
        set.m_Size = (int)probeSet.positions.size();
        data.m_ProbeSets.push_back(set);
        probes->SetLightProbeData(data);
        // Replaces the asset the settings used before; the earlier one stays tracked by the
        // fixture.
        m_Settings->SetLightProbes(probes);
        return probes;
    }

    IEnlighten& Interface() { return *m_Manager; }

    // The test's manager is the one the systems take their atlases from.
    void NewManager()
    {
        // The old manager is gone before the new one is constructed, so the two never exist side
        // by side.
        DropManager();
        m_Manager.reset(new EnlightenRuntimeManager());
        m_Manager->SetProcessorCountForTests(4);
        gRuntimeManagerPtr = m_Manager.get();
    }
    void DropManager()
    {
        // The global pointer still holds the manager's address while its destructor runs and is
        // cleared only afterwards.
        m_Manager.reset();
        gRuntimeManagerPtr = nullptr;
    }
    EnlightenRuntimeManager* m_SavedManager = nullptr;

    CountingMemoryFileSystem m_Files{ kSyncMount };
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
    // The live kit allocation count from before the first manager, the baseline for leak checks.
    int64_t m_LiveBefore = 0;
    QuietConsole m_Quiet;
};
} // namespace

TEST(EnlightenRuntimeManagerPaths, SceneDataFolderIsBesideTheScene)
{
    // The folder is the scene's directory, then GI, then the file name without its last extension.
    // Levels/Forest.a.b loses only .b, a name without an extension stays whole, and a scene itself
    // called GI ends in GI/GI.
    const struct
    {
        const char* scene;
        const char* folder;
    } cases[] = { { "Maps/Cave.orvel", "Maps/GI/Cave" }, { "Levels/Forest", "Levels/GI/Forest" }, { "Levels/Forest.a.b", "Levels/GI/Forest.a" },
                  { "Assets/Scenes/GI.orvel", "Assets/Scenes/GI/GI" } };
    for (const auto& c : cases)
        EXPECT_EQ(c.folder, EnlightenRuntimeManager::GetSceneDataFolder(c.scene)) << c.scene;
}

TEST_F(GIRuntimeSyncTest, UpdateBeforeTheFirstSynchronisationDoesNothing)
{
    m_Manager->Update();
    // Realtime lightmaps are on and the manager exists, so it is the absence of a synchronisation
    // alone that keeps the solver untouched.
    EXPECT_EQ(0u, Enlighten::StandIn::CallLog::Count());
    EXPECT_EQ(0u, m_Manager->GetUpdateCount());
}

TEST_F(GIRuntimeSyncTest, SystemsAndAProbeSetEnterTheSolverInHashOrderOnce)
{
    const SystemDescription first = SyncSystem(9), second = SyncSystem(4);
    PutSystem(first);
    PutSystem(second);
    ProbeSetDescription probeSet = FourProbeSet(first);
    // The set is built from the first system's geometry and then given its own guid, so that its
    // word 0x50 can be told from 9 and 4 in the log.
    probeSet.guid = SyncGuid(0x50);
    PutProbeSet(probeSet);
    // Mapped as 9, 4 on purpose: the solver must receive 4 before 9, so the order cannot come from
    // the mapping.
    MapSystems({ 9, 4 });
    LightProbes* probes = MapProbes(probeSet, 2);

    Interface().SyncRuntimeData(kSyncFolder);
    ASSERT_EQ(2u, m_Manager->GetSystemCount());
    EXPECT_EQ((std::vector<int64_t>{ 4, 9 }), GuidWordsOf("EnqueueAddSystem")) << "ascending hash order";
    EXPECT_EQ((std::vector<int64_t>{ 0x50 }), GuidWordsOf("EnqueueAddProbeSet"));
    EXPECT_EQ(3, KitCallCount("EnqueueSetAllUpdateCounters")) << "the forced push, the systems' changes, the probe set's";
    // Two filler probes plus the four of the set: the array covers the whole asset, not just the
    // set.
    EXPECT_EQ(6u, m_Manager->GetProbeCoefficients().size());
    EXPECT_EQ(&m_Manager->GetProbeCoefficients(), probes->GetRealtimeCoefficients());
    EXPECT_EQ(2u, m_Manager->GetScheduledMaterialUpdates().size()) << "new systems get their albedo rendered";

    // The queued commands are carried out before the textures and system state are inspected.
    m_Manager->GetUpdateManager()->FlushCommands();
    ASSERT_EQ(2u, m_Settings->GetDynamicGILightmapTextureCount());
    for (uint32_t atlas = 0; atlas < 2; ++atlas)
    {
        // MapSystems puts system i into atlas i, so one index serves both lists here.
        const EnlightenSystemInformation& system = m_Settings->GetEnlightenSceneMapping().GetSystems()[atlas];
        Texture2D* irradiance = m_Manager->GetSystemTexture(system.radiositySystemHash, kDynamicTextureIrradiance);
        ASSERT_NE(nullptr, irradiance) << atlas;
        EXPECT_EQ(GetTextureIDOrBlackFallback(irradiance), m_Settings->GetDynamicGILightmapTextures(atlas).lightmapID);
        EXPECT_TRUE(m_Manager->HasSystem(system.radiositySystemHash));
    }

    // Cleared once for both syncs below. The first must enqueue nothing, so the removals counted
    // later come from the second.
    Enlighten::StandIn::CallLog::Clear();
    Interface().SyncRuntimeData(kSyncFolder);
    EXPECT_EQ(0, EnqueueCallCount()) << "the same scenes change nothing";

    // The last scene leaves: nothing is wanted any more.
    MapSystems({});
    m_Settings->SetLightProbes(nullptr);
    Interface().SyncRuntimeData(std::string());
    EXPECT_EQ(0u, m_Manager->GetSystemCount());
    EXPECT_EQ(0u, m_Manager->GetProbeSetCount());
    EXPECT_EQ(2, KitCallCount("EnqueueRemoveSystem"));
    EXPECT_EQ(1, KitCallCount("EnqueueRemoveProbeSet"));
    EXPECT_TRUE(m_Manager->GetRadiosityDataManager().GetSystemHashes().empty());
    EXPECT_TRUE(m_Manager->GetRadiosityDataManager().GetProbeSetHashes().empty());
    // The data manager must forget the loaded data too, not only its list of hashes.
    EXPECT_EQ(nullptr, m_Manager->GetRadiosityDataManager().GetSystemData(GuidToHash128(SyncGuid(9))));
    EXPECT_EQ(0u, m_Settings->GetDynamicGILightmapTextureCount());
}

TEST_F(GIRuntimeSyncTest, ASystemWhoseDataFailedIsTriedAgainByTheNextSynchronisation)
{
    const SystemDescription system = SyncSystem(3);
    // One file of the system is left out, so loading fails even though the mapping asks for the
    // system.
    PutSystem(system, { "ecm" });
    MapSystems({ 3 });
    const std::string hashText = Hash128ToString(GuidToHash128(system.guid));
    {
        LogCapture log;
        Interface().SyncRuntimeData(kSyncFolder);
        EXPECT_EQ(1, log.Count("Failed loading system data for hash: 0x" + hashText));
        EXPECT_EQ(1, log.Count("Error adding system: Data not available."));
    }
    EXPECT_EQ(0u, m_Manager->GetSystemCount());
    EXPECT_EQ(nullptr, m_Manager->GetRadiosityDataManager().GetSystemData(GuidToHash128(system.guid))) << "no partial record";

    PutSystem(system);
    Interface().SyncRuntimeData(kSyncFolder);
    EXPECT_EQ(1u, m_Manager->GetSystemCount());
    // The log has not been cleared since SetUp. A single entry therefore also shows that the
    // failed attempt enqueued nothing.
    EXPECT_EQ((std::vector<int64_t>{ 3 }), GuidWordsOf("EnqueueAddSystem"));
}

TEST_F(GIRuntimeSyncTest, AChangedProbeCountMovesTheProbeSetWithItsArray)
{
    const SystemDescription system = SyncSystem(1);
    PutSystem(system);
    ProbeSetDescription probeSet = FourProbeSet(system);
    probeSet.guid = SyncGuid(0x60);
    PutProbeSet(probeSet);
    MapSystems({ 1 });
    MapProbes(probeSet, 0);
    Interface().SyncRuntimeData(kSyncFolder);
    ASSERT_EQ(1u, m_Manager->GetProbeSetCount());
    ASSERT_EQ(4u, m_Manager->GetProbeCoefficients().size());

    // The set keeps its hash and its four probes, but three fillers now precede it: its offset
    // goes from 0 to 3 and the array from 4 to 7 entries. It has to be removed and added again to
    // write to its new place.
    LightProbes* grown = MapProbes(probeSet, 3);
    Enlighten::StandIn::CallLog::Clear();
    Interface().SyncRuntimeData(kSyncFolder);
    EXPECT_EQ(1, KitCallCount("EnqueueRemoveProbeSet"));
    EXPECT_EQ(1, KitCallCount("EnqueueAddProbeSet"));
    EXPECT_EQ(7u, m_Manager->GetProbeCoefficients().size());
    EXPECT_EQ(&m_Manager->GetProbeCoefficients(), grown->GetRealtimeCoefficients());
    EXPECT_EQ(1u, m_Manager->GetProbeSetCount());
}

// A refused object is left out; the second reconciliation of the same
// synchronisation (against what the data manager holds) adds it.
TEST_F(GIRuntimeSyncTest, EachRefusalIsReportedOnceAndTheNextObjectGoesOn)
{
    // Each row names the kit call to fail and the message expected. In the first row system 5 is
    // refused and 6 goes in; the second pass then adds 5, because the failure is spent, and the
    // count ends at 2.
    const struct
    {
        const char* failing;
        const char* message;
    } cases[] = {
        { "AllocateSystem", "Error adding system: Failed to allocate system." },
        { "EnqueueAddSystem", "Error adding system: Failed to add system to manager." },
        { "AllocateProbeSet", "Error adding probe set: Failed to allocate probe set." },
        { "EnqueueAddProbeSet", "Error adding probe set: Failed to add probe set to manager." },
    };
    const SystemDescription first = SyncSystem(5), second = SyncSystem(6);
    PutSystem(first);
    PutSystem(second);
    ProbeSetDescription probeSet = FourProbeSet(first);
    probeSet.guid = SyncGuid(0x70);
    PutProbeSet(probeSet);
    for (const auto& c : cases)
    {
        // A new manager for each row, so that every object has to be allocated and added again.
        NewManager();
        MapSystems({ 5, 6 });
        MapProbes(probeSet, 0);
        // Armed after the manager is built and the scene is mapped, so that the next matching call
        // is one made by the synchronisation.
        Enlighten::StandIn::FailNext(c.failing);
        LogCapture log;
        Interface().SyncRuntimeData(kSyncFolder);
        EXPECT_EQ(1, log.Count(c.message)) << c.failing;
        // Exactly one message in total: the refusal must not set off further errors for the other
        // objects.
        EXPECT_EQ(1u, log.Messages().size()) << c.failing;
        EXPECT_EQ(2u, m_Manager->GetSystemCount()) << c.failing;
        EXPECT_EQ(1u, m_Manager->GetProbeSetCount()) << c.failing;
        Enlighten::StandIn::CallLog::Clear();
        // The manager has to go before the count is taken, since it still holds the objects that
        // were accepted.
        DropManager();
        EXPECT_EQ(m_LiveBefore, Enlighten::StandIn::TotalLiveAllocations()) << "the refused object was released: " << c.failing;
        // Clears the scene, so the next row's manager is constructed while the settings name no
        // system and no probe set.
        MapSystems({});
        m_Settings->SetLightProbes(nullptr);
    }
}

TEST_F(GIRuntimeSyncTest, AProbeSetPastTheArrayEndIsRefused)
{
    const SystemDescription system = SyncSystem(2);
    PutSystem(system);
    ProbeSetDescription probeSet = FourProbeSet(system);
    probeSet.guid = SyncGuid(0x80);
    PutProbeSet(probeSet);
    MapSystems({ 2 });
    // The asset names the set with two probes only: the four the data holds
    // would be written past the array's end.
    LightProbes* probes = Track(static_cast<LightProbes*>(Object::Produce(LightProbes::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
    LightProbes::LightProbeData data;
    data.m_Positions.push_back(Vector3f(0, 0, 0));
    data.m_Positions.push_back(Vector3f(1, 0, 0));
    ProbeSetIndex set;
    set.m_Hash = GuidToHash128(probeSet.guid);
    set.m_Offset = 0;
    // The set claims indices 0 and 1 while its files hold four probes. Writing from offset 0 would
    // reach index 3 in an array of two.
    set.m_Size = 2;
    data.m_ProbeSets.push_back(set);
    probes->SetLightProbeData(data);
    m_Settings->SetLightProbes(probes);

    LogCapture log;
    Interface().SyncRuntimeData(kSyncFolder);
    EXPECT_EQ(2, log.Count("Error adding probe set: Failed to allocate probe set.")) << "once per reconciliation";
    // The range is checked before the kit is asked for memory, so a refused set leaves nothing to
    // release.
    EXPECT_EQ(0, KitCallCount("AllocateProbeSet")) << "nothing allocated";
    EXPECT_EQ(0u, m_Manager->GetProbeSetCount());
}

TEST_F(GIRuntimeSyncTest, UpdateRunsOnlyWhileRealtimeGIIsAllowed)
{
    // An empty scene still counts as a synchronisation, so the updates below have a solver to work
    // with.
    MapSystems({});
    Interface().SyncRuntimeData(kSyncFolder);
    const int threads = m_Manager->GetWorkerThreadCount();
    Enlighten::StandIn::CallLog::Clear();
    // The processor count is changed while updates are switched off, to show that a disabled
    // Update leaves even this pending change alone.
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    m_Manager->SetProcessorCountForTests(16);
    m_Manager->Update();
    EXPECT_EQ(0u, Enlighten::StandIn::CallLog::Count());
    EXPECT_EQ(threads, m_Manager->GetWorkerThreadCount()) << "not even the thread count changes";

    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = true;
    // Read after the disabled call, so the two comparisons below count enabled frames only.
    const uint64_t updates = m_Manager->GetUpdateCount();
    m_Manager->Update();
    EXPECT_EQ(4, m_Manager->GetWorkerThreadCount()) << "the new processor count makes a new solver";
    // The previous solver is stopped exactly once when it is replaced; the log was cleared before
    // the disabled update.
    EXPECT_EQ(1, KitCallCount("StopWorking"));
    EXPECT_EQ(updates + 1, m_Manager->GetUpdateCount());

    m_Manager->SetSynchronousMode(true);
    m_Manager->Update();
    EXPECT_EQ(updates + 2, m_Manager->GetUpdateCount()) << "with no systems one update a frame";
    m_Manager->SetSynchronousMode(false);

    Enlighten::StandIn::CallLog::Clear();
    // The previous frames have already taken in the thread change and both mode switches, so this
    // one has nothing left to pass on.
    m_Manager->Update();
    EXPECT_EQ(0, EnqueueCallCount()) << "a frame in which nothing changed enqueues nothing";
}

TEST_F(GIRuntimeSyncTest, DebugTexturesOfASystem)
{
    const SystemDescription system = SyncSystem(8);
    PutSystem(system);
    MapSystems({ 8 });
    const Hash128 input = GuidToHash128(system.guid);
    dynamic_array<EnlightenDebugPoint> points;
    // Queries made before any synchronisation must answer with false, -1 or null.
    EXPECT_FALSE(m_Manager->GetLitDusterPoints(input, points)) << "nothing loaded, no solver";
    EXPECT_EQ(-1, m_Manager->GetNumLitDusterPoints(input));
    EXPECT_EQ(nullptr, m_Manager->GetCubemap(12));

    Interface().SyncRuntimeData(kSyncFolder);
    int width = 0, height = 0;
    // These kinds have the size of the system's output; the next loop lists kinds for which no
    // size is reported.
    for (int kind : { 0, 3, 4 })
    {
        ASSERT_TRUE(m_Manager->GetRuntimeTextureSize(input, kind, width, height)) << kind;
        EXPECT_EQ(system.outputWidth, width) << kind;
        EXPECT_EQ(system.outputHeight, height) << kind;
    }
    for (int kind : { 5, 6, 8 })
        EXPECT_FALSE(m_Manager->GetRuntimeTextureSize(input, kind, width, height)) << kind;

    const int n = m_Manager->GetNumLitDusterPoints(input);
    ASSERT_GT(n, 0);
    ASSERT_TRUE(m_Manager->GetRuntimeTextureSize(input, 7, width, height));
    // The width is the whole part of the square root of n, at least 1, and the height is n / width
    // + 1. For n = 10 that is 3 by 4, for n = 16 it is 4 by 5. The extra row makes the area larger
    // than n even when the division leaves no remainder.
    EXPECT_EQ(std::max((int)std::sqrt((double)n), 1), width);
    EXPECT_EQ(n / width + 1, height);
    EXPECT_GT(width * height, n);
    const int64_t buffersBefore = Enlighten::StandIn::LiveAllocations("inputBuffer");
    // Emptied first, so that the size checked afterwards is the number of points from this call
    // alone.
    points.resize_uninitialized(0);
    ASSERT_TRUE(m_Manager->GetLitDusterPoints(input, points));
    EXPECT_EQ((size_t)n, points.size());
    EXPECT_EQ(1u, points[0].flags >> 24);
    EXPECT_EQ(1.0f, points[0].litColour.a);
    EXPECT_EQ(buffersBefore, Enlighten::StandIn::LiveAllocations("inputBuffer")) << "the copy is freed";

    // Both hashes are taken before the updates. Irradiance must move with the new output, while
    // albedo must stay because nothing was drawn for it.
    const Hash128 irradianceBefore = m_Manager->GetRuntimeTextureHash(input, 3);
    const Hash128 albedoBefore = m_Manager->GetRuntimeTextureHash(input, 1);
    m_Manager->Update();
    m_Manager->Update();
    EXPECT_EQ(1u, m_Manager->GetAtlasCount());
    EXPECT_FALSE(Hash128Equal(irradianceBefore, m_Manager->GetRuntimeTextureHash(input, 3))) << "an output was uploaded";
    EXPECT_TRUE(Hash128Equal(albedoBefore, m_Manager->GetRuntimeTextureHash(input, 1))) << "no albedo was handed over";

    Texture2D* texture = m_Manager->CreateRuntimeTexture(input, 3);
    ASSERT_NE(nullptr, texture);
    // The created texture belongs to the caller, so the fixture tracks it for destruction. The
    // refused kind below returns null and leaves nothing to track.
    Track(texture);
    EXPECT_STREQ(Format("Orvel GI textype:3 (%dx%d)", system.outputWidth, system.outputHeight).c_str(), texture->GetName());
    EXPECT_EQ(nullptr, m_Manager->CreateRuntimeTexture(input, 8));
}

TEST(EnlightenRuntimeManagerSchedules, TerrainRectanglesScheduleTheirChunks)
{
    const int terrainID = 4242, rendererID = 777;
    dynamic_array<EnlightenRendererInformation> renderers;
    dynamic_array<EnlightenSystemInformation> systems;
    // Nine systems with one renderer record each: the first eight are chunks of the same terrain,
    // the ninth an ordinary renderer. Their guid words run from 100 to 108, so a result shows
    // directly which system was scheduled.
    for (int i = 0; i < 9; ++i)
    {
        EnlightenRendererInformation renderer;
        renderer.renderer.SetInstanceID(i < 8 ? terrainID : rendererID);
        renderer.systemId = i;
        renderers.push_back(renderer);
        EnlightenSystemInformation system;
        system.rendererIndex = i;
        system.rendererSize = 1;
        system.inputSystemHash = GuidToHash128(SyncGuid(100 + i));
        systems.push_back(system);
    }
    dynamic_array<EnlightenTerrainChunksInformation> chunks;
    // Chunks are numbered row by row from firstSystemId: the chunk in column x and row y is system
    // y * 4 + x.
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 4;
    terrain.numChunksInY = 2;
    chunks.push_back(terrain);
    EnlightenSceneMapping mapping;
    mapping.SetData(renderers, systems, dynamic_array<EnlightenSystemAtlasInformation>(), chunks, dynamic_array<Hash128>());

    // The first rectangle spans x from 0.3 to 0.7, or 1.2 to 2.8 in chunks, so columns 1 and 2.
    // Its y runs from 0.6 to 0.9, or 1.2 to 1.8, so row 1. That gives systems 5 and 6, words 105
    // and 106. A rectangle beside the terrain schedules nothing yet returns true, because the
    // result says whether the object is in the mapping. For the ordinary renderer the whole system
    // is scheduled.
    const struct
    {
        const char* name;
        int id;
        RectT<float> rect;
        bool result;
        std::vector<uint64_t> scheduled;
    } cases[] = {
        { "a rectangle", terrainID, RectT<float>(0.3f, 0.6f, 0.4f, 0.3f), true, { 105, 106 } },
        { "the unit square", terrainID, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f), true, { 100, 101, 102, 103, 104, 105, 106, 107 } },
        { "left of the terrain", terrainID, RectT<float>(-2.0f, 0.0f, 1.0f, 1.0f), true, {} },
        { "a renderer instead", rendererID, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f), true, { 108 } },
        { "in no system", 999, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f), false, {} },
    };
    for (const auto& c : cases)
    {
        // A new manager for each case starts with an empty schedule, so no case sees the requests
        // of another.
        EnlightenRuntimeManager manager;
        manager.SetSceneMappingForTests(&mapping);
        EXPECT_EQ(c.result, manager.ScheduleTerrainMaterialUpdate(c.id, c.rect)) << c.name;
        std::vector<uint64_t> scheduled;
        for (const Geo::GeoGuid& guid : manager.GetScheduledMaterialUpdates())
            scheduled.push_back(guid.A);
        EXPECT_EQ(c.scheduled, scheduled) << c.name;
    }
}

TEST_F(GIRuntimeSyncTest, AStaticSceneConverges)
{
    EXPECT_TRUE(m_Manager->IsConverged()) << "no systems";
    const SystemDescription system = SyncSystem(11);
    PutSystem(system);
    MapSystems({ 11 });
    Interface().SyncRuntimeData(kSyncFolder);
    ASSERT_EQ(1u, m_Manager->GetSystemCount());
    // Synchronising alone is not enough: at least one update has to run before the system can
    // count as settled.
    EXPECT_FALSE(m_Manager->IsConverged()) << "the new atlas waits for its upload";
    m_Manager->UpdateUntilLightingHasConverged();
    EXPECT_TRUE(m_Manager->IsConverged());
    EXPECT_FALSE(m_Manager->GetSynchronousMode()) << "the mode is restored";
    EXPECT_GT(m_Manager->GetUpdateCount(), 0u);
    EXPECT_LT(m_Manager->GetUpdateCount(), 10000u);
}

TEST_F(GIRuntimeSyncTest, FastEmissionReachesTheSolverInTheNextFrame)
{
    const SystemDescription system = SyncSystem(12);
    PutSystem(system);
    // Both renderers have the same class, and only the first gets a record in the mapping. The
    // different answers below therefore depend on the mapping alone.
    Renderer* renderer = static_cast<Renderer*>(Track(Object::Produce(23, 0, kMemBaseObject, kCreateObjectDefault)));
    Renderer* outside = static_cast<Renderer*>(Track(Object::Produce(23, 0, kMemBaseObject, kCreateObjectDefault)));
    dynamic_array<EnlightenRendererInformation> renderers;
    EnlightenRendererInformation record;
    record.renderer.SetInstanceID(renderer->GetInstanceID());
    record.systemId = 0;
    // The emission is handed to the solver per instance, so the record carries the hash of the
    // quad's instance as well as the renderer's ID.
    record.instanceHash = GuidToHash128(system.quads[0].instance);
    renderers.push_back(record);
    dynamic_array<EnlightenSystemInformation> systems;
    EnlightenSystemInformation info;
    info.rendererSize = 1;
    info.inputSystemHash = GuidToHash128(system.guid);
    info.radiositySystemHash = info.inputSystemHash;
    systems.push_back(info);
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash.hashData.u64[0] = 0xa0;
    atlases.push_back(atlas);
    EnlightenSceneMapping mapping;
    mapping.SetData(renderers, systems, atlases, dynamic_array<EnlightenTerrainChunksInformation>(), dynamic_array<Hash128>());
    m_Settings->SetEnlightenSceneMapping(mapping);
    Interface().SyncRuntimeData(kSyncFolder);
    ASSERT_EQ(1u, m_Manager->GetSystemCount());

    EXPECT_FALSE(Interface().FastUpdateEmissive(outside, ColorRGBAf(1, 0, 0, 1))) << "not in the mapping";
    EXPECT_FALSE(Interface().FastUpdateEmissive(nullptr, ColorRGBAf(1, 0, 0, 1)));
    EXPECT_TRUE(Interface().ScheduleMaterialUpdate(renderer->GetInstanceID()));
    EXPECT_FALSE(Interface().ScheduleMaterialUpdate(outside->GetInstanceID())) << "in no GI system";

    ASSERT_TRUE(Interface().FastUpdateEmissive(renderer, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f)));
    // Read after FastUpdateEmissive, so the step of one below belongs to the Update and not to the
    // call that stored the colour.
    const uint32_t inputs = m_Manager->GetInputUpdateCounter();
    Enlighten::StandIn::CallLog::Clear();
    LogCapture log;
    m_Manager->Update();
    EXPECT_EQ(inputs + 1, m_Manager->GetInputUpdateCounter()) << "the emission was handed over";
    EXPECT_EQ(0, log.Count("Failed to issue albedo update."));
}

TEST_F(GIRuntimeSyncTest, UnderTheNullDeviceScheduledMaterialsReportOnceAndHandNothingOver)
{
    // Both device pointers are switched before anything is synchronised, so the manager makes its
    // textures on this device.
    RecordingGfxDevice nullDevice(kGfxRendererNull);
    SetRealGfxDevice(&nullDevice);
    SetGfxDevice(&nullDevice);
    for (uint64_t word : { 21u, 22u })
        PutSystem(SyncSystem(word));
    MapSystems({ 21, 22 });
    Interface().SyncRuntimeData(kSyncFolder);
    ASSERT_EQ(2u, m_Manager->GetSystemCount());
    // New systems are scheduled for albedo by the synchronisation. This frame works that schedule
    // off before the capture starts, so its messages are not counted below.
    m_Manager->Update();
    const uint32_t inputs = m_Manager->GetInputUpdateCounter();

    LogCapture log;
    // Schedules both systems again; the next update then reports once for each, which makes two.
    m_Manager->UpdateAllMaterials();
    m_Manager->Update();
    EXPECT_EQ(2, log.Count("Error: Global Illumination requires a graphics device to render albedo.")) << "once per system";
    EXPECT_EQ(inputs, m_Manager->GetInputUpdateCounter()) << "no system entered the pending albedo set";
    EXPECT_EQ(0, log.Count("Failed to issue albedo update."));
    // A further frame must leave the count at two. Had the failed requests stayed in the schedule,
    // it would have grown to four.
    m_Manager->Update();
    EXPECT_EQ(2, log.Count("Error: Global Illumination requires a graphics device")) << "the schedule was emptied";
    DropManager(); // its textures were made on the null device
    // The fixture's device is put back while nullDevice is still in scope, so that no global
    // pointer outlives it and TearDown runs on the usual device.
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
}
