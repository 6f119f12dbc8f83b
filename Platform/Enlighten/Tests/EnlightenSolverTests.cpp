/*
 * Drives the Enlighten update manager on small hand-built scenes and checks the texture bytes,
 * probe coefficients and logged calls that come out. A SolverScene builds two systems, a probe
 * set, an environment and a light, queues them on the manager, and lets a test step it with
 * Updates and compare results through Snapshot. Queued changes take effect by the next Update or
 * FlushCommands, so a test queues first, updates second and reads last. Other tests build a bare
 * manager around a lone quad or a recording command and release it by hand. The fixture resets the
 * shared failure hooks and call log before a test and compares the count of live allocations after
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "Platform/Enlighten/EnlightenSolve.h"
#include "Platform/Enlighten/Tests/MemoryGeoStream.h"
#include "Platform/Enlighten/Tests/SolverTestSupport.h"

using namespace Enlighten;
using namespace Enlighten::TestData;

namespace
{
// An environment is matched by GUID: this value goes both to EnqueueUpdateEmissiveEnvironment and
// to SetEmissiveEnvironment on the systems and probe sets. If the two differed, the objects would
// name an environment that was not handed over.
const Geo::GeoGuid kSceneEnvironment = [] {
    Geo::GeoGuid guid;
    guid.B = 8;
    return guid;
}();

// Adding a second object under a GUID already in use is refused, so objects of one kind that share
// a manager need distinct pairs, such as (0xA0, 0xA1) for system A and (0xB0, 0xB1) for system B.
Geo::GeoGuid SolverGuid(uint64_t a, uint64_t b)
{
    Geo::GeoGuid guid;
    guid.A = a;
    guid.B = b;
    return guid;
}

// System A: a floor of 4 × 4 clusters and a wall of 4 × 4 facing it.
SystemDescription FloorAndWallSystem()
{
    SystemDescription system;
    system.guid = SolverGuid(0xA0, 0xA1);
    system.outputWidth = 16;
    system.outputHeight = 8;
    system.albedoWidth = 8;
    system.albedoHeight = 4;
    // The 8 × 8 output texels of the floor cover 4 × 4 clusters, so a cluster owns 2 × 2 texels.
    // In the albedo texture the floor has 4 × 4 texels, one per cluster.
    const Quad floor = GridQuad({ 0, 0, 0 }, { 4, 0, 0 }, { 4, 0, -4 }, { 0, 0, -4 }, 4, 4, { 0, 0, 8, 8 }, { 0, 0, 4, 4 }, 1);
    // The wall takes the right half of both textures: output columns 8 to 15 and albedo columns 4
    // to 7. Corner order sets the facing: the cross product of the first two edges points to +y
    // for the floor and to +z for the wall, so the wall looks over the floor. Reversed corners
    // would turn it away.
    const Quad wall = GridQuad({ 0, 0, -4 }, { 4, 0, -4 }, { 4, 4, -4 }, { 0, 4, -4 }, 4, 4, { 8, 0, 8, 8 }, { 4, 0, 4, 4 }, 2);
    // The floor has to stay first. Clusters are numbered in quad order, floor 0 to 15 and wall 16
    // to 31, and IsFloorCluster tells the two apart by that boundary alone.
    system.quads = { floor, wall };
    return system;
}

// System B: one quad of 3 × 3 clusters, far from everything.
SystemDescription LoneQuadSystem()
{
    SystemDescription system;
    system.guid = SolverGuid(0xB0, 0xB1);
    system.outputWidth = 6;
    system.outputHeight = 6;
    system.albedoWidth = 3;
    system.albedoHeight = 3;
    // At x = 100 the quad lies about 98 units from the scene's light at x = 2, whose range is 10.
    // Its 6 × 6 output texels cover 3 × 3 clusters, again 2 × 2 texels for a cluster.
    const Quad quad = GridQuad({ 100, 0, 0 }, { 103, 0, 0 }, { 103, 0, -3 }, { 100, 0, -3 }, 3, 3, { 0, 0, 6, 6 }, { 0, 0, 3, 3 }, 3);
    system.quads = { quad };
    return system;
}

// Must equal the product of the floor's grid counts in FloorAndWallSystem, 4 × 4.
const uint32_t kFloorClusters = 16;

// Takes a signed index because the cluster map marks a texel without a cluster by a negative
// value. The sign is tested before the cast; otherwise -1 would become a huge unsigned number and
// be judged by the upper bound alone.
bool IsFloorCluster(int32_t cluster)
{
    return cluster >= 0 && (uint32_t)cluster < kFloorClusters;
}

enum class GroupKind
{
    Calling,
    Threaded
};

// The defaults give a grey scene lit by one lamp and a dim environment on a single thread.
// environment and albedo fill the three channels alike; floorEmission is set per channel and goes
// to the floor's clusters only, which lets a test follow a single colour to the wall.
struct SceneOptions
{
    GroupKind group = GroupKind::Calling;
    int threads = 1;
    bool light = true;
    float environment = 0.1f;
    float albedo = 0.5f;
    float floorEmission[3] = { 0, 0, 0 };
    float temporalThreshold = 1.0f;
};

// The scene: systems A and B, four probes before A's wall, a point light over
// A's floor and a flat environment, on a manager with byte-block textures.
class SolverScene
{
public:
    // Queues the whole scene but runs no update, so a test can still change inputs before the
    // first solve. The pointers given to the manager (allocator, call recorders, coefficients)
    // lead to members of this object, which therefore has to outlive the manager; the destructor
    // sees to that.
    explicit SolverScene(const SceneOptions& options = SceneOptions())
        : allocator(&textureCalls), a(FloorAndWallSystem()), b(LoneQuadSystem()), probeDescriptionSystem(FloorAndWallSystem()), probes(MakeProbes()),
          albedoA(a.inputWorkspace), albedoB(b.inputWorkspace), m_Options(options)
    {
        IThreadGroup* group = options.group == GroupKind::Calling ? static_cast<IThreadGroup*>(new CallingThreadGroup(options.threads, &groupCalls))
                                                                 : static_cast<IThreadGroup*>(new ThreadedGroup(options.threads, &groupCalls));
        manager = MultithreadCpuUpdateManager::Create(EngineProperties(&allocator, group));
        manager->EnqueueSetWorkerProperties(PushedWorkerProperties(1.0f, 0.9f, options.temporalThreshold));
        environmentValues = FlatEnvironment(8, options.environment, options.environment, options.environment);
        manager->EnqueueUpdateEmissiveEnvironment(kSceneEnvironment, 8, environmentValues.data());
        for (uint32_t c = 0; c < a.core->clusterCount; ++c)
        {
            albedoA.SetAlbedo(c, options.albedo, options.albedo, options.albedo);
            // Emission is limited to the floor so that light found on the wall must have travelled
            // there through the transfers.
            if (c < kFloorClusters)
                albedoA.SetEmission(c, options.floorEmission[0], options.floorEmission[1], options.floorEmission[2]);
        }
        for (uint32_t c = 0; c < b.core->clusterCount; ++c)
            albedoB.SetAlbedo(c, options.albedo, options.albedo, options.albedo);
        systemA = AddSystem(a, albedoA);
        systemB = AddSystem(b, albedoB);
        // An L1 probe writes 12 floats, four terms for each of three colour channels. Red's
        // constant term for probe p is at 12 * p and green's at 12 * p + 4. The set writes through
        // the pointer passed to AllocateProbeSet, so the vector must not be resized afterwards.
        coefficients.assign(12 * probes.positions.size(), 0.0f);
        probeSet = manager->AllocateProbeSet(probes.core, false, probes.positions.data(), (int)probes.positions.size(), SH_ORDER_L1, coefficients.data());
        // EXPECT is used here and in AddSystem because the ASSERT macros return without a value,
        // which neither a constructor nor a function with a result can do.
        EXPECT_NE(probeSet, nullptr);
        EXPECT_TRUE(manager->EnqueueAddProbeSet(probeSet));
        manager->EnqueueSetObjectParameter(probeSet, &BaseProbeSet::SetEmissiveEnvironment, kSceneEnvironment);
        // Queued after both systems so that it reaches them. Unlike a positive counter, which is
        // used up by solves, -1 does not run out, and tests that make several updates rely on the
        // systems still solving.
        manager->EnqueueSetAllUpdateCounters(-1);
        light = MakePointLight(2, 2, -2, 1.5f, 1.2f, 0.9f, 10.0f, &falloff);
        if (options.light)
            HandOverLight(light, MakeLightInfo(1, &light, false));
    }
    ~SolverScene()
    {
        // A test that releases the manager itself sets the pointer to null, and then nothing is
        // done here. Otherwise the release happens in the destructor's body, before the members
        // are destroyed: releasing calls Shutdown and Release on the thread group, which still
        // write to groupCalls.
        if (manager != nullptr)
        {
            manager->FlushCommands();
            manager->StopWorking();
            manager->Release();
        }
    }

    // As the engine does: into the worker's ring while its thread runs.
    template <typename Light>
    void HandOverLight(const Light& record, const UpdateLightInfo& info)
    {
        // While the worker's thread runs, lights must pass through its ring so that they are
        // applied in order with the other commands. Once the thread is stopped, the call is made
        // directly on the test's thread.
        if (manager->GetWorker()->IsWorkerThreadRunning())
            manager->GetWorker()->PostCommand(UpdateLightCommand(record, info));
        else
            manager->GetWorker()->UpdateLight(record, info);
    }

    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->Update();
    }

    // Lays out irradiance then directional bytes of system A, the same for B, then the raw bytes
    // of the probe coefficients. Equal snapshots therefore mean bit-for-bit equal floats, not
    // merely close ones. Both systems must still be alive, so it cannot be used after a test has
    // removed one.
    std::vector<uint8_t> Snapshot() const
    {
        std::vector<uint8_t> bytes;
        for (const BaseSystem* system : { systemA, systemB })
            for (OutputTextureType type : { OutputTextureType_Irradiance, OutputTextureType_Directional })
            {
                ByteBlockUpdater* output = OutputOf(system, type);
                bytes.insert(bytes.end(), output->GetBytes().begin(), output->GetBytes().end());
            }
        const uint8_t* floats = reinterpret_cast<const uint8_t*>(coefficients.data());
        bytes.insert(bytes.end(), floats, floats + 4 * coefficients.size());
        return bytes;
    }

    // Declaration order matters from here on, because members are built in this order whatever the
    // initialiser list says. allocator needs textureCalls, the colour buffers need the workspaces
    // in a and b, and probes needs probeDescriptionSystem.
    TextureCalls textureCalls;
    ByteBlockAllocator allocator;
    ThreadGroupCalls groupCalls;
    InputLightFalloffTable falloff;
    LoadedSystem a, b;
    SystemDescription probeDescriptionSystem;
    LoadedProbeSet probes;
    ColourBuffers albedoA, albedoB;
    std::vector<float> environmentValues;
    std::vector<float> coefficients;
    PointLight light;
    MultithreadCpuUpdateManager* manager = nullptr;
    BaseSystem* systemA = nullptr;
    BaseSystem* systemB = nullptr;
    BaseProbeSet* probeSet = nullptr;

private:
    // Runs during member initialisation, so it may use only members declared before probes; it
    // takes the address of probeDescriptionSystem and nothing else. The probes stand at z = -3,
    // one unit in front of the wall at z = -4.
    ProbeSetDescription MakeProbes()
    {
        ProbeSetDescription description;
        description.guid = SolverGuid(0xC0, 0xC1);
        description.positions = { { 1, 1, -3 }, { 3, 1, -3 }, { 1, 3, -3 }, { 3, 3, -3 } };
        description.systems = { &probeDescriptionSystem };
        return description;
    }

    // Queues the add first and the parameters after it, so the worker meets them in that order.
    // The buffers belong to the scene, not to this function, and so are still there when the
    // queued record is applied.
    BaseSystem* AddSystem(LoadedSystem& system, ColourBuffers& buffers)
    {
        BaseSystem* made = manager->AllocateSystem(system.core, system.inputWorkspace, system.visibility, 1);
        EXPECT_NE(made, nullptr);
        EXPECT_TRUE(manager->EnqueueAddSystem(made));
        manager->EnqueueSetObjectParameter(made, &BaseSystem::SetEmissiveEnvironment, kSceneEnvironment);
        manager->EnqueueSetObjectParameter(made, &BaseSystem::SetAlbedoData, buffers.Record());
        return made;
    }

    SceneOptions m_Options;
};

// Uses the same encoder as the solver, which lets tests compare texels byte for byte. What the
// encoder itself produces is checked separately, against literal bytes, in
// IrradianceIsWrittenAsRangeFiveRgbm.
std::array<uint8_t, 4> Encoded(float r, float g, float b)
{
    const float colour[3] = { r, g, b };
    std::array<uint8_t, 4> texel;
    EncodeRGBM(colour, texel.data());
    return texel;
}

class EnlightenSolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These hooks are shared by the whole process. A failure armed by one test but not used up
        // would otherwise strike the next test's first matching call.
        StandIn::ClearFailures();
        StandIn::CallLog::Clear();
        StandIn::SetUpdateLimited(false);
        m_LiveBefore = StandIn::TotalLiveAllocations();
    }
    void TearDown() override
    {
        // Runs after the test body's locals are gone, so a SolverScene has already released its
        // manager. A test that creates a bare manager must release it before returning, or the
        // difference shows up here.
        EXPECT_EQ(StandIn::TotalLiveAllocations(), m_LiveBefore) << "every kit allocation is given back";
    }

private:
    int64_t m_LiveBefore = 0;
};
} // namespace

TEST_F(EnlightenSolverTest, SceneLightsTheWallFromTheFloorAndLeavesTheFarSystemToTheEnvironment)
{
    SolverScene scene;
    scene.Updates(2);
    ByteBlockUpdater* wall = OutputOf(scene.systemA, OutputTextureType_Irradiance);
    // The set of wall clusters that receive at least one transfer from the floor, taken from the
    // built data instead of assumed.
    ASSERT_NE(wall, nullptr);
    std::set<uint32_t> reached;
    for (const RadTransfer& transfer : scene.a.built.transfers)
        if (IsFloorCluster((int32_t)transfer.sender) && !IsFloorCluster((int32_t)transfer.receiver))
            reached.insert(transfer.receiver);
    ASSERT_FALSE(reached.empty());
    int checked = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
        {
            // The map is stored row by row with A's output width of 16, so wall texel (8, 1) is
            // entry 24.
            const int32_t cluster = scene.a.built.clusterMap[(size_t)y * 16 + x];
            if (cluster < 0 || reached.count((uint32_t)cluster) == 0)
                continue;
            const uint8_t* texel = wall->Texel(x, y);
            EXPECT_NE(texel[3], 0) << "wall texel " << x << ", " << y;
            EXPECT_GT(texel[0] + texel[1] + texel[2], 0);
            ++checked;
        }
    // The 8 × 8 wall texels were all counted, which means that each of the 16 wall clusters has a
    // transfer from the floor. Without this count, a loop that skipped everything would pass.
    EXPECT_EQ(checked, 64);
    // B has no transfers: v × environment × s, the light being out of range.
    ByteBlockUpdater* lone = OutputOf(scene.systemB, OutputTextureType_Irradiance);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const int32_t cluster = scene.b.built.clusterMap[(size_t)y * 6 + x];
            const float v = scene.b.built.visibility[(size_t)cluster];
            // The product is formed per cluster from its own visibility, and the comparison is
            // exact, so the solver's float result has to encode to the very same bytes.
            const std::array<uint8_t, 4> expected = Encoded(v * 0.1f, v * 0.1f, v * 0.1f);
            EXPECT_EQ(0, memcmp(lone->Texel(x, y), expected.data(), 4)) << x << ", " << y;
        }
    // The probes before the wall see the light the systems carry.
    for (size_t p = 0; p < 4; ++p)
        EXPECT_GT(scene.coefficients[12 * p], 0.0f);
    EXPECT_TRUE(scene.probeSet->GetAndClearUpdated());
    // Reading the flag also clears it, so the second call without an update between must answer
    // false.
    EXPECT_FALSE(scene.probeSet->GetAndClearUpdated());
}

TEST_F(EnlightenSolverTest, SceneStopsMarkingOutputsAndIsTheSameForEveryRunAndThreadCount)
{
    int settledAt = -1;
    {
        SolverScene scene;
        int lastUpdates = -1, quietRuns = 0;
        for (int update = 1; update <= 64 && settledAt < 0; ++update)
        {
            scene.Updates(1);
            // A quiet update is one that adds no texture update call. Starting lastUpdates at -1
            // keeps the first update from counting as quiet. If the last call came in update 10,
            // then 11, 12 and 13 are quiet and settledAt becomes 13. Asking for three in a row
            // guards against one chance pause.
            quietRuns = scene.textureCalls.updates.load() == lastUpdates ? quietRuns + 1 : 0;
            lastUpdates = scene.textureCalls.updates.load();
            if (quietRuns == 3)
                settledAt = update;
        }
        EXPECT_GT(settledAt, 0) << "outputs still marked after 64 updates";
        EXPECT_TRUE(scene.systemA->IsStatic());
    }
    struct Run
    {
        GroupKind group;
        int threads;
    };
    // The first two entries are identical and show that a run repeats itself. The others change
    // the thread count and the kind of group, so a result that depended on which thread took a
    // chunk, or on the order of float sums, would differ from the first snapshot.
    const Run runs[] = { { GroupKind::Calling, 1 }, { GroupKind::Calling, 1 }, { GroupKind::Threaded, 2 }, { GroupKind::Threaded, 8 }, { GroupKind::Calling, 8 } };
    std::vector<uint8_t> first;
    for (const Run& run : runs)
    {
        SceneOptions options;
        options.group = run.group;
        options.threads = run.threads;
        SolverScene scene(options);
        scene.Updates(6);
        const std::vector<uint8_t> snapshot = scene.Snapshot();
        if (first.empty())
            first = snapshot;
        else
            EXPECT_EQ(snapshot, first) << run.threads << " threads";
    }
}

TEST_F(EnlightenSolverTest, EmissionAloneReachesTheWallAndFollowsADynamicColour)
{
    SceneOptions options;
    // With no lamp, a black environment and zero albedo, red emission from the floor is the sole
    // source and nothing bounces, so any green or blue on the wall would be an error in the
    // transport.
    options.light = false;
    options.environment = 0.0f;
    options.albedo = 0.0f;
    options.floorEmission[0] = 2.0f;
    SolverScene scene(options);
    scene.Updates(1);
    ByteBlockUpdater* output = OutputOf(scene.systemA, OutputTextureType_Irradiance);
    // Counts, over the 64 wall texels, those where the given channel is lit, and separately the
    // non-zero entries in the two other channels. (64, 0) thus means the whole wall has one pure
    // colour. The output pointer stays valid between updates, so later calls read the new bytes.
    auto wallColours = [&](int channel) {
        int nonZero = 0, other = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x)
            {
                const uint8_t* texel = output->Texel(x, y);
                nonZero += texel[channel] > 0;
                for (int k = 0; k < 3; ++k)
                    other += k != channel && texel[k] != 0;
            }
        return std::make_pair(nonZero, other);
    };
    EXPECT_EQ(wallColours(0), std::make_pair(64, 0)) << "red wall";
    float probeRed = 0.0f;
    for (size_t p = 0; p < 4; ++p)
        probeRed += scene.coefficients[12 * p];
    EXPECT_GT(probeRed, 0.0f);

    // The floor's material turns green through the dynamic material path.
    std::vector<uint8_t> workspaceMemory(CalcDynamicMaterialWorkspaceSize(scene.a.materialData) + 16);
    // A byte vector promises no 16-byte alignment, so the address is rounded up: one ending in
    // 0x08 becomes 0x17 after adding 15 and 0x10 after the mask. This skips at most 15 bytes,
    // which the 16 extra bytes above cover.
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(workspaceMemory.data()) + 15) & ~uintptr_t(15));
    DynamicMaterialWorkspace* workspace = CreateDynamicMaterialWorkspace(scene.a.materialData, aligned);
    ASSERT_NE(workspace, nullptr);
    std::vector<uint8_t> lookup(CalcMaterialGuidsLookupWorkspaceSize(scene.a.materialData));
    // The B half is 1, the same number that FloorAndWallSystem passes last to the floor's
    // GridQuad. The empty GUIDs in the calls below leave the other two keys unset.
    const Geo::GeoGuid floorInstance = SolverGuid(0, 1);
    ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(workspace, scene.a.materialData, floorInstance, Geo::GeoGuid(), Geo::GeoGuid(), lookup.data()));
    ASSERT_TRUE(SetMaterialEmissiveColour(workspace, scene.a.materialData, floorInstance, Geo::GeoGuid(), Geo::GeoGuid(), Geo::v128{ 0, 2, 0, 1 },
                                          lookup.data()));
    // The new colour passes through three stages: it is set in the dynamic workspace, written from
    // there into the scene's emissive buffer, and then handed to the system again with
    // SetAlbedoData. The order matters, as a later stage reads what the earlier one wrote.
    ASSERT_TRUE(UpdateEmissiveBuffer(workspace, scene.a.materialData, scene.albedoA.emissive));
    scene.manager->EnqueueSetObjectParameter(scene.systemA, &BaseSystem::SetAlbedoData, scene.albedoA.Record());
    bool green = false;
    // Allows a few updates for the change to arrive, but stops at the first in which green covers
    // the wall and red is completely gone. A mixture of the two does not count.
    for (int update = 0; update < 3 && !green; ++update)
    {
        scene.Updates(1);
        green = wallColours(1) == std::make_pair(64, 0);
    }
    EXPECT_TRUE(green) << "green wall within 3 updates";
    float probeGreen = 0.0f;
    for (size_t p = 0; p < 4; ++p)
    {
        probeGreen += scene.coefficients[12 * p + 4];
        // Exact zero is the right test: emission is now pure green and albedo is zero, so no red
        // source is left to give even a tiny value.
        EXPECT_EQ(scene.coefficients[12 * p], 0.0f) << "red constant term of probe " << p;
    }
    EXPECT_GT(probeGreen, 0.0f) << "green constant terms";
}

TEST_F(EnlightenSolverTest, IrradianceIsWrittenAsRangeFiveRgbm)
{
    struct Case
    {
        float colour[3];
        uint8_t bytes[4];
    };
    // The multiplier is the largest channel divided by 5, rounded up to a byte. For 1.1 this gives
    // 56.1, so 57, which stands for about 1.1176; the channels are then rounded against that: 1.1
    // gives 251, 0.3 gives 68 and 0.05 gives 11. Rounding up keeps channels within 255. Values
    // above 5 saturate, as 10 does, while negative and NaN channels count as 0.
    const Case cases[] = {
        { { 1.1f, 0.3f, 0.05f }, { 251, 68, 11, 57 } },
        { { 0, 0, 0 }, { 0, 0, 0, 0 } },
        { { 5, 5, 5 }, { 255, 255, 255, 255 } },
        { { 10, 0, 0 }, { 255, 0, 0, 255 } },
        { { 0.001f, 0, 0 }, { 13, 0, 0, 1 } },
        { { -1, NAN, 0 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        uint8_t texel[4];
        EncodeRGBM(c.colour, texel);
        EXPECT_EQ(0, memcmp(texel, c.bytes, 4)) << c.colour[0] << " " << (int)texel[0] << " " << (int)texel[1] << " " << (int)texel[2] << " " << (int)texel[3];
    }
    // Through the solver: the lone quad under an environment of that colour.
    TextureCalls calls;
    ByteBlockAllocator allocator(&calls);
    LoadedSystem lone(LoneQuadSystem());
    // The test does not delete the group: releasing the manager ends in the group's own Shutdown
    // and Release, as ThreadGroupSeesInitRunsOfEachPhaseThenShutdownAndRelease checks.
    MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(EngineProperties(&allocator, new CallingThreadGroup(1, nullptr)));
    BaseSystem* system = manager->AllocateSystem(lone.core, lone.inputWorkspace, lone.visibility, 1);
    ASSERT_TRUE(manager->EnqueueAddSystem(system));
    manager->EnqueueSetObjectParameter(system, &BaseSystem::SetEmissiveEnvironment, kSceneEnvironment);
    std::vector<float> environment = FlatEnvironment(8, 1.1f, 0.3f, 0.05f);
    manager->EnqueueUpdateEmissiveEnvironment(kSceneEnvironment, 8, environment.data());
    manager->Update();
    const uint8_t expected[4] = { 251, 68, 11, 57 };
    // The expected bytes are those of the plain environment colour from the table above, with no
    // factor in between, so the cluster under texel (2, 3) has to see the environment
    // unobstructed.
    EXPECT_EQ(0, memcmp(OutputOf(system, OutputTextureType_Irradiance)->Texel(2, 3), expected, 4));
    manager->Release();
}

TEST_F(EnlightenSolverTest, LightsFollowTheirConesDirectionsAndTypeCodes)
{
    InputLightFalloffTable table;
    Spotlight spot = {};
    spot.m_Type = LightType_Spot;
    spot.m_Position = Geo::v128{ 0, 0, 0, 1 };
    spot.m_Direction = Geo::v128{ 0, -1, 0, 0 };
    spot.m_Colour = Geo::v128{ 1, 1, 1, 1 };
    spot.m_Range = 100.0f;
    // Both cone angles are full angles in radians: 60 degrees outside and about 45.07 inside.
    // Measured from the axis the light is therefore full up to about 22.54 degrees and gone at 30.
    spot.m_ConeAngle = 1.0471976f;
    spot.m_NarrowedConeAngle = 0.7866900f;
    spot.m_FalloffTable = &table;
    SolverLight converted;
    ASSERT_TRUE(Solver::ConvertLight(&spot, converted));
    struct ConeCase
    {
        float degrees;
        float expected;
    };
    // 26.27 degrees is halfway between 22.54 and 30, so half the light is expected. The fade is
    // even in the angle, not in its cosine: a fade in the cosine would give about 0.53 there,
    // outside the tolerance of 0.01.
    const ConeCase cones[] = { { 0.0f, 1.0f }, { 20.0f, 1.0f }, { 26.27f, 0.5f }, { 31.0f, 0.0f } };
    float onAxis[3];
    const float axisPoint[3] = { 0, -1, 0 }, axisNormal[3] = { 0, 1, 0 };
    Solver::LightAtPoint(converted, axisPoint, axisNormal, onAxis);
    // The loop divides by this value, so a zero has to end the test here.
    ASSERT_GT(onAxis[0], 0.0f);
    for (const ConeCase& c : cones)
    {
        const float angle = c.degrees * 3.14159265f / 180.0f;
        // The points lie on a circle of radius 1 around the lamp with normals turned back to it.
        // Distance falloff and surface angle are thus the same for each, and dividing by the
        // on-axis value leaves the cone factor alone.
        const float point[3] = { std::sin(angle), -std::cos(angle), 0 };
        const float normal[3] = { -point[0], -point[1], -point[2] };
        float lit[3];
        Solver::LightAtPoint(converted, point, normal, lit);
        EXPECT_NEAR(lit[0] / onAxis[0], c.expected, 0.01f) << c.degrees << " degrees";
    }

    DirectionalLight sun = {};
    sun.m_Type = LightType_Directional;
    sun.m_Direction = Geo::v128{ 0, -1, 0, 0 };
    sun.m_Colour = Geo::v128{ 0.25f, 0.5f, 0.75f, 1 };
    sun.m_AllBits = 0xFFFFFFFFu;
    ASSERT_TRUE(Solver::ConvertLight(&sun, converted));
    const float anywhere[3] = { 5, 5, 5 }, up[3] = { 0, 1, 0 }, sideways[3] = { 1, 0, 0 };
    float lit[3];
    Solver::LightAtPoint(converted, anywhere, up, lit);
    // Exact comparison works because the normal faces the light squarely and 0.25, 0.5 and 0.75
    // have exact binary forms.
    EXPECT_EQ(lit[0], 0.25f);
    EXPECT_EQ(lit[1], 0.5f);
    EXPECT_EQ(lit[2], 0.75f);
    Solver::LightAtPoint(converted, anywhere, sideways, lit);
    EXPECT_EQ(lit[0] + lit[1] + lit[2], 0.0f);

    // A point light fades with the falloff table and stops at its range.
    PointLight point = MakePointLight(0, 0, 0, 1, 1, 1, 10, &table);
    ASSERT_TRUE(Solver::ConvertLight(&point, converted));
    // The near point is 2.5 from a lamp of range 10, a quarter of the way, where the table's own
    // entry is the answer. The other point is exactly at the range and already gets nothing, so
    // the limit itself is excluded.
    const float near[3] = { 0, -2.5f, 0 }, beyond[3] = { 0, -10, 0 };
    Solver::LightAtPoint(converted, near, up, lit);
    EXPECT_NEAR(lit[0], table.m_Table[8], 1e-6f) << "distance 0.25 of the range is sample 8";
    Solver::LightAtPoint(converted, beyond, up, lit);
    EXPECT_EQ(lit[0], 0.0f);

    // ConvertLight accepts a pointer to any light record and chooses by the type code at its
    // start; 7 is a code it does not know, and the call answers false.
    int32_t unknown[16] = { 7 };
    EXPECT_FALSE(Solver::ConvertLight(unknown, converted));
}

TEST_F(EnlightenSolverTest, LightHandOverInlineAndThroughTheCommandGiveTheSameOutput)
{
    std::vector<uint8_t> outputs[2], withUnknown[2];
    for (int posted = 0; posted < 2; ++posted)
    {
        SceneOptions options;
        options.light = false;
        SolverScene scene(options);
        // The first pass stops the worker's thread, so HandOverLight calls UpdateLight directly;
        // the second leaves it running and posts a command. Updates still work with the thread
        // stopped.
        if (!posted)
            scene.manager->StopWorking();
        scene.HandOverLight(scene.light, MakeLightInfo(1, &scene.light, false));
        scene.light.m_Colour = Geo::v128{ 9, 9, 9, 1 }; // the command holds its own copy
        scene.Updates(2);
        outputs[posted] = scene.Snapshot();
        // A record of an unknown type code changes nothing.
        int32_t unknown[24] = { 7 };
        scene.HandOverLight(static_cast<const void*>(unknown), MakeLightInfo(2, unknown, false));
        scene.Updates(1);
        withUnknown[posted] = scene.Snapshot();
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(withUnknown[0], withUnknown[1]);
    // The default scene receives the same light in its constructor, before the colour was
    // overwritten with 9. Agreement after 3 updates, matching 2 plus 1 above, shows that the
    // overwritten colour reached neither path and that the unknown record added no light.
    SolverScene twin;
    twin.Updates(3);
    EXPECT_EQ(twin.Snapshot(), withUnknown[1]);
}

namespace
{
// Counts its own executions. The sleep comes before the increment, so a flush that returned while
// a command was still running would find the count too low. The counter is held by pointer and
// must outlive the command's execution.
class RecordingCommand : public Command
{
public:
    RecordingCommand(std::atomic<int>* ran, int delayMs) : m_Ran(ran), m_DelayMs(delayMs) {}
    void Execute(BaseWorker&) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_DelayMs));
        m_Ran->fetch_add(1);
    }

private:
    std::atomic<int>* m_Ran;
    int m_DelayMs;
};
} // namespace

TEST_F(EnlightenSolverTest, FlushReturnsOnlyAfterEarlierCommandsRan)
{
    MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(EngineProperties(nullptr, nullptr));
    manager->FlushCommands(); // nothing queued
    EXPECT_TRUE(manager->GetWorker()->IsWorkerThreadRunning());
    std::atomic<int> ran{ 0 };
    for (int i = 0; i < 3; ++i)
        manager->GetWorker()->PostCommand(RecordingCommand(&ran, 20));
    manager->FlushCommands();
    EXPECT_EQ(ran.load(), 3);
    manager->StopWorking();
    EXPECT_FALSE(manager->GetWorker()->IsWorkerThreadRunning());
    for (int i = 0; i < 200; ++i) // the ring grows past its first size
        manager->GetWorker()->PostCommand(RecordingCommand(&ran, 0));
    // Posting while the thread is stopped only queues: the count stays at 3 from the earlier
    // commands. The next flush has to run the 200 waiting ones even so, giving 203.
    EXPECT_EQ(ran.load(), 3);
    manager->FlushCommands();
    EXPECT_EQ(ran.load(), 203);
    EXPECT_EQ(manager->GetWorker()->GetPendingCommandCount(), 0u);
    manager->Release();
}

namespace
{
// Global because the systems are destroyed inside the manager, out of the test's reach. A test
// that reads it has to reset it first.
std::atomic<int> g_CountedDestructions{ 0 };

// Records which output spaces the manager asks for and how often a system is destroyed, then
// leaves the real work to CpuSystem.
class CountedSystem : public CpuSystem
{
public:
    ~CountedSystem() override { g_CountedDestructions.fetch_add(1); }
    bool AllocateSolutionSpace(IGpuTextureAllocator* allocator, OutputTextureType type, TextureFormat format) override
    {
        spaces.push_back({ (int)type, (int)format });
        return CpuSystem::AllocateSolutionSpace(allocator, type, format);
    }
    std::vector<std::pair<int, int>> spaces;
};

// Replaces the step that makes the system object, so a test can see whether AllocateSystem got
// that far and can cast the result back to CountedSystem.
class CountingManager : public MultithreadCpuUpdateManager
{
public:
    using MultithreadCpuUpdateManager::MultithreadCpuUpdateManager;
    void Release() override { delete this; }
    CpuSystem* AllocateSystemInternal() override
    {
        ++internalAllocations;
        // The memory comes from the Geo allocator under a tag, not from plain new, so that the
        // object is built in a block the Geo functions can free. Placement new then constructs the
        // derived type in it.
        void* memory = Geo::AlignedMalloc(sizeof(CountedSystem), 8, "AtlasedSystem");
        return new (memory) CountedSystem();
    }
    int internalAllocations = 0;
};
} // namespace

TEST_F(EnlightenSolverTest, AllocateSystemChecksItsPartsAndAddsEachGuidOnce)
{
    TextureCalls calls;
    ByteBlockAllocator allocator(&calls);
    LoadedSystem a(FloorAndWallSystem()), b(LoneQuadSystem());
    CountingManager* manager = new CountingManager(EngineProperties(&allocator, nullptr), nullptr);
    g_CountedDestructions = 0;

    // Parts that do not belong together, and a visibility block of the wrong cluster count.
    std::vector<uint8_t> shortBlock(reinterpret_cast<const uint8_t*>(a.visibility), reinterpret_cast<const uint8_t*>(a.visibility) + 36 + 4 * 31);
    const uint32_t fewer = 31, payload = 4 + 4 * 31;
    // Sets the count at offset 32 to 31 and the payload size at offset 28 to 4 + 4 × 31 = 128. The
    // block then agrees with itself and still carries A's GUID, so the cluster count is the one
    // thing left to refuse.
    memcpy(shortBlock.data() + 32, &fewer, 4);
    memcpy(shortBlock.data() + 28, &payload, 4);
    struct Mismatch
    {
        const char* what;
        const RadSystemCore* core;
        const InputWorkspace* workspace;
        const PrecomputedVisibilityData* visibility;
    };
    const Mismatch mismatches[] = {
        { "visibility of another system", a.core, a.inputWorkspace, b.visibility },
        { "visibility of another cluster count", a.core, a.inputWorkspace, reinterpret_cast<const PrecomputedVisibilityData*>(shortBlock.data()) },
        { "workspace of another system", a.core, b.inputWorkspace, a.visibility },
        { "no visibility", a.core, a.inputWorkspace, nullptr },
        { "no core", nullptr, a.inputWorkspace, a.visibility },
    };
    for (const Mismatch& m : mismatches)
        EXPECT_EQ(manager->AllocateSystem(m.core, m.workspace, m.visibility, 1), nullptr) << m.what;
    // The parts are checked before the system object is made, so a refusal leaves nothing to clean
    // up.
    EXPECT_EQ(manager->internalAllocations, 0);
    StandIn::FailNext("AllocateSystem");
    EXPECT_EQ(manager->AllocateSystem(a.core, a.inputWorkspace, a.visibility, 1), nullptr);

    BaseSystem* system = manager->AllocateSystem(a.core, a.inputWorkspace, a.visibility, 1);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(manager->internalAllocations, 1);
    // Pairs of output type and format, in the order requested. The vectors are compared whole, so
    // an extra space, a missing one or a swapped order would fail.
    const std::vector<std::pair<int, int>> expectedSpaces = { { 0, 6 }, { 1, 6 } };
    EXPECT_EQ(static_cast<CountedSystem*>(system)->spaces, expectedSpaces);
    EXPECT_EQ(calls.createdFormats, std::vector<int>({ 6, 6 }));
    EXPECT_EQ(system->GetSystemGuid(), a.guid);

    EXPECT_TRUE(manager->EnqueueAddSystem(system));
    EXPECT_FALSE(manager->EnqueueAddSystem(system)) << "the GUID is already queued for adding";
    manager->FlushCommands();
    EXPECT_TRUE(manager->HasSystem(a.guid));
    manager->EnqueueRemoveSystem(SolverGuid(7, 7), 0); // unknown: nothing
    manager->EnqueueRemoveSystem(a.guid, 0);
    manager->FlushCommands();
    EXPECT_FALSE(manager->HasSystem(a.guid));
    // One destruction shows that the refused second add did not leave another owner behind, and
    // that removing the unknown GUID destroyed nothing.
    EXPECT_EQ(g_CountedDestructions.load(), 1);
    EXPECT_EQ(calls.released.load(), 2) << "both output textures released with the system";

    // After the removal the GUID may be added again; Release destroys it.
    BaseSystem* again = manager->AllocateSystem(a.core, a.inputWorkspace, a.visibility, 1);
    EXPECT_TRUE(manager->EnqueueAddSystem(again));
    StandIn::FailNext("EnqueueAddSystem");
    BaseSystem* refused = manager->AllocateSystem(b.core, b.inputWorkspace, b.visibility, 1);
    EXPECT_FALSE(manager->EnqueueAddSystem(refused));
    refused->Release(); // a refused system stays the caller's
    manager->Release();
    // Three in total: the removed system, the one released by hand after its refusal, and the one
    // added again. No flush follows that last add, so the manager's Release must also deal with a
    // system whose add may still be waiting in the queue.
    EXPECT_EQ(g_CountedDestructions.load(), 3);
}

TEST_F(EnlightenSolverTest, ProbeSetsAndCubeMapsRefuseWhatDoesNotFit)
{
    TextureCalls calls;
    ByteBlockAllocator allocator(&calls);
    SystemDescription system = FloorAndWallSystem();
    ProbeSetDescription description;
    description.guid = SolverGuid(0xC0, 0xC1);
    description.positions = { { 1, 1, -3 }, { 3, 1, -3 } };
    description.systems = { &system };
    LoadedProbeSet probes(description);
    MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(EngineProperties(&allocator, nullptr));
    std::vector<float> output(24);
    // In turn the calls pass no output memory, an order outside the supported ones, one position
    // where the core was built for two, and no core. The valid call after them uses the same core,
    // so the refusals left it usable.
    EXPECT_EQ(manager->AllocateProbeSet(probes.core, false, probes.positions.data(), 2, SH_ORDER_L1, nullptr), nullptr);
    EXPECT_EQ(manager->AllocateProbeSet(probes.core, false, probes.positions.data(), 2, (eSHOrder)9, output.data()), nullptr);
    EXPECT_EQ(manager->AllocateProbeSet(probes.core, false, probes.positions.data(), 1, SH_ORDER_L1, output.data()), nullptr);
    EXPECT_EQ(manager->AllocateProbeSet(nullptr, false, probes.positions.data(), 2, SH_ORDER_L1, output.data()), nullptr);
    BaseProbeSet* probeSet = manager->AllocateProbeSet(probes.core, false, probes.positions.data(), 2, SH_ORDER_L1, output.data());
    ASSERT_NE(probeSet, nullptr);
    EXPECT_TRUE(manager->EnqueueAddProbeSet(probeSet));
    EXPECT_FALSE(manager->EnqueueAddProbeSet(probeSet));

    CubeMapDescription cubeDescription;
    cubeDescription.guid = SolverGuid(0xD0, 0xD1);
    cubeDescription.faceSize = 16;
    Geo::MemoryGeoStream stream(WriteCubeMapCoreFile(cubeDescription));
    RadCubeMapCore* cubeCore = ReadRadCubeMapCore(&stream, 0);
    Geo::Matrix identity = {};
    // A missing GPU texture does not make the allocation fail: the cube map exists, can be added
    // and is found by its GUID. The allocator was asked once, as the counter below confirms.
    BaseCubeMap* withoutTexture = manager->AllocateCubeMap(cubeCore, nullptr, 1, identity);
    ASSERT_NE(withoutTexture, nullptr);
    EXPECT_EQ(withoutTexture->GetGpuTexture(), nullptr) << "the engine's allocator answers null";
    EXPECT_EQ(calls.cubeMapsAsked.load(), 1);
    EXPECT_TRUE(manager->EnqueueAddCubeMap(withoutTexture));
    manager->FlushCommands();
    EXPECT_TRUE(manager->HasCubeMap(cubeDescription.guid));
    allocator.answerCubeMaps = true;
    BaseCubeMap* withTexture = manager->AllocateCubeMap(cubeCore, nullptr, 1, identity);
    EXPECT_NE(withTexture->GetGpuTexture(), nullptr);
    EXPECT_FALSE(manager->EnqueueAddCubeMap(withTexture)) << "same GUID";
    withTexture->Release();
    // The count comes from the refused cube map alone; the one in the manager has no texture to
    // give back.
    EXPECT_EQ(calls.released.load(), 1);
    manager->EnqueueRemoveCubeMap(cubeDescription.guid, 0);
    manager->FlushCommands();
    EXPECT_FALSE(manager->HasCubeMap(cubeDescription.guid));
    manager->Release();
    // Deleted after the manager, since a cube map was built on this core while the manager was
    // alive.
    DeleteRadCubeMapCore(cubeCore);
}

TEST_F(EnlightenSolverTest, ThreadGroupSeesInitRunsOfEachPhaseThenShutdownAndRelease)
{
    {
        SceneOptions options;
        SolverScene scene(options);
        // Drops what construction recorded so that the final comparison starts at the first Run.
        // The init counter is separate and keeps its value.
        scene.groupCalls.order.clear();
        EXPECT_EQ(scene.groupCalls.init, 1);
        scene.Updates(2);
        const std::vector<std::wstring> phases = { L"Enlighten Input Lighting", L"Enlighten Solvers", L"Enlighten Dynamic Object Interpolation" };
        // Two updates of three phases each. The phases run in a fixed order, input lighting before
        // solvers before probes, so entry i must be phase i modulo 3. A record count of 1 is the
        // scene's thread count.
        ASSERT_EQ(scene.groupCalls.phases.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(scene.groupCalls.phases[i], phases[i % 3]);
            EXPECT_EQ(scene.groupCalls.recordCounts[i], 1);
        }
        StandIn::CallRecord record;
        ASSERT_TRUE(StandIn::CallLog::FindLast("Run:Enlighten Solvers", record));
        EXPECT_EQ(record.arguments[0], 1);
        ASSERT_TRUE(StandIn::CallLog::FindLast("UpdateManagerProperties", record));
        EXPECT_EQ(record.arguments[0], 6);
        ASSERT_TRUE(StandIn::CallLog::FindLast("EnqueueAddSystem", record));
        // B was queued after A, so the last logged add carries the first half of B's GUID.
        EXPECT_EQ((uint64_t)record.arguments[0], 0xB0u);
        // What the group records lives past its release in this test's copy.
        scene.manager->Release();
        // Tells the scene's destructor that the manager is already gone.
        scene.manager = nullptr;
        EXPECT_EQ(scene.groupCalls.order, std::vector<std::string>({ "Run", "Run", "Run", "Run", "Run", "Run", "Shutdown", "Release" }));
        EXPECT_EQ(scene.groupCalls.shutdown, 1);
        EXPECT_EQ(scene.groupCalls.release, 1);
    }
}

TEST_F(EnlightenSolverTest, APhaseWithNothingToTakeWakesNoWorker)
{
    // With every counter at 0 no system solves, so only the probes' phase has
    // work; its interpolation still runs on the group, and the output stays.
    SceneOptions options;
    options.group = GroupKind::Threaded;
    options.threads = 3;
    SolverScene scene(options);
    scene.Updates(1);
    // This change is consumed by the update that follows, before the recording is cleared, so the
    // two recorded updates start with the counters already at 0.
    scene.manager->EnqueueSetAllUpdateCounters(0);
    scene.Updates(1);
    const std::vector<uint8_t> settled = scene.Snapshot();
    scene.groupCalls.phases.clear();
    scene.groupCalls.recordCounts.clear();
    scene.Updates(2);
    EXPECT_EQ(scene.groupCalls.phases,
              (std::vector<std::wstring>{ L"Enlighten Dynamic Object Interpolation", L"Enlighten Dynamic Object Interpolation" }));
    // One record per thread of the group, in both recorded updates.
    EXPECT_EQ(scene.groupCalls.recordCounts, (std::vector<int>{ 3, 3 }));
    EXPECT_EQ(scene.Snapshot(), settled);
}

TEST_F(EnlightenSolverTest, AnUpdateWithoutSystemsOrProbeSetsRunsNoPhaseUntilOneIsAddedAgain)
{
    SceneOptions options;
    options.group = GroupKind::Threaded;
    options.threads = 2;
    SolverScene scene(options);
    scene.Updates(1);
    EXPECT_FALSE(scene.groupCalls.phases.empty());
    // The GUID is read before its remove is queued, because the object may be destroyed from then
    // on. Afterwards scene.systemA, systemB and probeSet must not be used, which also rules out
    // Snapshot in this test.
    scene.manager->EnqueueRemoveSystem(scene.systemA->GetSystemGuid(), 0);
    scene.manager->EnqueueRemoveSystem(scene.systemB->GetSystemGuid(), 0);
    scene.manager->EnqueueRemoveProbeSet(scene.probeSet->GetGuid(), 0);
    scene.groupCalls.phases.clear();
    scene.Updates(3);
    EXPECT_TRUE(scene.groupCalls.phases.empty());

    // A probe set queued again is interpolated at the next update.
    BaseProbeSet* again = scene.manager->AllocateProbeSet(scene.probes.core, false, scene.probes.positions.data(),
                                                         (int)scene.probes.positions.size(), SH_ORDER_L1, scene.coefficients.data());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(scene.manager->EnqueueAddProbeSet(again));
    scene.Updates(1);
    EXPECT_EQ(scene.groupCalls.phases, (std::vector<std::wstring>{ L"Enlighten Dynamic Object Interpolation" }));
    scene.manager->EnqueueRemoveProbeSet(again->GetGuid(), 0);
    scene.groupCalls.phases.clear();
    scene.Updates(1);
    EXPECT_TRUE(scene.groupCalls.phases.empty());
}

// Commands posted by one thread while another flushes: every command posted
// before a flush began has run when it returns.
TEST_F(EnlightenSolverTest, AFlushSeesEveryCommandPostedBeforeItFromAnyThread)
{
    MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(EngineProperties(nullptr, nullptr));
    std::atomic<int> ran{ 0 };
    std::atomic<int> posted{ 0 };
    std::thread poster([&] {
        for (int i = 0; i < 2000; ++i)
        {
            manager->GetWorker()->PostCommand(RecordingCommand(&ran, 0));
            // Raised after PostCommand returns, so its value is at most the number of commands
            // already in the ring. Raised earlier, it could count one not yet posted and the check
            // below could fail without cause.
            posted.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        // Read before the flush starts. The poster may add more meanwhile, so the check is for at
        // least this many, not for equality.
        const int before = posted.load();
        manager->FlushCommands();
        ASSERT_GE(ran.load(), before);
    }
    poster.join();
    manager->FlushCommands();
    EXPECT_EQ(ran.load(), 2000);
    manager->Release();
}

TEST_F(EnlightenSolverTest, UpdateCountersChooseWhichUpdatesSolve)
{
    SceneOptions options;
    SolverScene scene(options);
    scene.Updates(1);
    const SystemSolveState* state = scene.systemA->GetSolveState();
    EXPECT_EQ(state->solveCount, 1) << "a new system solves on every update";
    // Set directly on the system, not through the queue. From 1 solve, three updates with a
    // counter of 2 lead to 3 solves and a counter of 0.
    scene.systemA->SetUpdateCounter(2);
    scene.Updates(3);
    EXPECT_EQ(state->solveCount, 3) << "two more solves, none in the third update";
    EXPECT_EQ(scene.systemA->GetUpdateCounter(), 0);
    // A light added wakes a system at 0.
    PointLight second = MakePointLight(1, 1, -1, 0.5f, 0.5f, 0.5f, 5.0f, &scene.falloff);
    scene.HandOverLight(second, MakeLightInfo(2, &second, false));
    scene.Updates(1);
    EXPECT_EQ(state->solveCount, 4);
    // Puts the counter back to 0 whatever the wake-up left in it, so that the next solve can be
    // credited to the removal of the light.
    scene.manager->EnqueueSetAllUpdateCounters(0);
    scene.Updates(2);
    EXPECT_EQ(state->solveCount, 4);
    // The info is built again from the same number 2 just to obtain the GUID under which the light
    // was added.
    scene.manager->EnqueueRemoveLight(MakeLightInfo(2, &second, false).m_Guid);
    scene.Updates(1);
    EXPECT_EQ(state->solveCount, 5) << "a removed light wakes it too";

    // A full solve restarts from zero radiance: the first update's output again.
    SolverScene fresh(options);
    fresh.Updates(1);
    const std::vector<uint8_t> firstUpdate = fresh.Snapshot();
    fresh.Updates(4);
    // Shows that later updates really changed the output; without it the equality at the end would
    // prove nothing.
    EXPECT_NE(fresh.Snapshot(), firstUpdate);
    fresh.manager->EnqueueSetAllUpdateCounters(0);
    // The counters are at 0, so the full solve must run regardless of them and discard the
    // radiance gathered over five updates.
    fresh.manager->EnqueueSetDoFullSolveNextFrame();
    fresh.Updates(1);
    EXPECT_EQ(fresh.Snapshot(), firstUpdate);
}

TEST_F(EnlightenSolverTest, InputLightingCopiesAndLitDebugPoints)
{
    SolverScene scene;
    scene.Updates(1);
    const int64_t live = StandIn::LiveAllocations("inputBuffer");
    void* posted = nullptr;
    // Starts as a non-null junk value, so the check for null below cannot serve as proof by
    // itself; the live count and the byte comparison show that a real buffer was written.
    void* inline_ = reinterpret_cast<void*>(1);
    CpuWorker* worker = scene.manager->GetWorker();
    ASSERT_TRUE(worker->IsWorkerThreadRunning());
    worker->PostCommand(CopyInputLightingBufferCommand(CopyInputLightingBufferInfo{ scene.a.guid, &posted }));
    // The command stores its result through the address of posted, so the flush is needed before
    // the pointer may be read.
    scene.manager->FlushCommands();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(StandIn::LiveAllocations("inputBuffer"), live + 1);
    // With the thread stopped, the direct call below cannot run at the same time as the worker's
    // own commands.
    scene.manager->StopWorking();
    worker->CopyInputLightingBuffer(CopyInputLightingBufferInfo{ scene.a.guid, &inline_ });
    ASSERT_NE(inline_, nullptr);
    EXPECT_EQ(StandIn::LiveAllocations("inputBuffer"), live + 2);
    const InputLightingBuffer* copy = static_cast<const InputLightingBuffer*>(posted);
    ASSERT_EQ(copy->GetPointCount(), scene.a.inputWorkspace->pointCount);
    EXPECT_EQ(0, memcmp(posted, inline_, InputLightingBuffer::CalcSize(copy->GetPointCount())));
    EXPECT_TRUE(scene.systemA->IsStatic() == false) << "one solve only";

    SolverLight light;
    ASSERT_TRUE(Solver::ConvertLight(&scene.light, light));
    // Every seventh point is sampled. The scene has one light, so the stored colour must equal
    // what LightAtPoint gives for that light on its own.
    for (int i = 0; i < (int)copy->GetPointCount(); i += 7)
    {
        InputWorkspaceDebugPoint point;
        ASSERT_TRUE(GetInputWorkspaceLitDebugPoint(scene.a.inputWorkspace, copy, &point, i));
        float expected[3];
        Solver::LightAtPoint(light, point.position, point.normal, expected);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(point.litColour[k], expected[k]) << "point " << i;
        EXPECT_EQ(point.debug[0], (uint8_t)i);
    }
    InputWorkspaceDebugPoint point;
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(scene.b.inputWorkspace, copy, &point, 0)) << "another system's buffer";
    // The count is one past the last valid index.
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(scene.a.inputWorkspace, copy, &point, (int)copy->GetPointCount()));
    // The copies belong to the caller and go back under the same tag with which they are counted.
    Geo::AlignedFree(posted, "inputBuffer");
    Geo::AlignedFree(inline_, "inputBuffer");

    void* unknown = reinterpret_cast<void*>(1);
    // For an unknown system the result is set to null, replacing the junk value, and nothing is
    // allocated.
    worker->CopyInputLightingBuffer(CopyInputLightingBufferInfo{ SolverGuid(5, 5), &unknown });
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(StandIn::LiveAllocations("inputBuffer"), live);
}

TEST_F(EnlightenSolverTest, EnvironmentIsTakenWhenQueuedAndCanBeRemoved)
{
    SceneOptions options;
    options.environment = 0.4f;
    SolverScene scene(options);
    // The engine reuses its buffer right away.
    std::fill(scene.environmentValues.begin(), scene.environmentValues.end(), 3.0f);
    scene.Updates(1);
    ByteBlockUpdater* lone = OutputOf(scene.systemB, OutputTextureType_Irradiance);
    // B receives nothing but the environment, so its texel shows directly which values were taken:
    // 0.4 as queued, not the 3.0 written over the buffer afterwards.
    const std::array<uint8_t, 4> handedOver = Encoded(0.4f, 0.4f, 0.4f);
    EXPECT_EQ(0, memcmp(lone->Texel(0, 0), handedOver.data(), 4));
    // The buffer is valid and holds 3.0, so the resolution of 0 is what makes the call be ignored;
    // the earlier environment stays in force.
    scene.manager->EnqueueUpdateEmissiveEnvironment(kSceneEnvironment, 0, scene.environmentValues.data()); // ignored
    scene.Updates(1);
    EXPECT_EQ(0, memcmp(lone->Texel(0, 0), handedOver.data(), 4));
    scene.manager->EnqueueRemoveEmissiveEnvironment(kSceneEnvironment);
    scene.Updates(1);
    const uint8_t black[4] = { 0, 0, 0, 0 };
    EXPECT_EQ(0, memcmp(lone->Texel(0, 0), black, 4));
}

TEST_F(EnlightenSolverTest, OutputsGoOnlyWhereAnUpdaterNamesMemoryOfTheFormat)
{
    struct Case
    {
        const char* what;
        int extraPitch;
        TextureFormat format;
        bool nullMemory;
        bool written;
    };
    // The allocation succeeds in the three cases, and the difference appears at the update: memory
    // is written when the updater gives a pointer and claims the expected format, whatever its row
    // pitch.
    const Case cases[] = {
        { "padded rows", 12, TextureFormat_RGBM8, false, true },
        { "another format", 0, (TextureFormat)4, false, false },
        { "no memory", 0, TextureFormat_RGBM8, true, false },
    };
    for (const Case& c : cases)
    {
        TextureCalls calls;
        ByteBlockAllocator allocator(&calls);
        allocator.extraPitch = c.extraPitch;
        allocator.claimedFormat = c.format;
        allocator.nullMemory = c.nullMemory;
        LoadedSystem lone(LoneQuadSystem());
        MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(EngineProperties(&allocator, new CallingThreadGroup(2, nullptr)));
        BaseSystem* system = manager->AllocateSystem(lone.core, lone.inputWorkspace, lone.visibility, 1);
        ASSERT_TRUE(manager->EnqueueAddSystem(system));
        manager->EnqueueSetObjectParameter(system, &BaseSystem::SetEmissiveEnvironment, kSceneEnvironment);
        std::vector<float> environment = FlatEnvironment(4, 1.0f, 1.0f, 1.0f);
        manager->EnqueueUpdateEmissiveEnvironment(kSceneEnvironment, 4, environment.data());
        manager->Update();
        ByteBlockUpdater* output = OutputOf(system, OutputTextureType_Irradiance);
        size_t nonZero = 0;
        for (uint8_t byte : output->GetBytes())
            nonZero += byte != 0;
        EXPECT_EQ(nonZero != 0, c.written) << c.what;
        EXPECT_EQ(calls.updates.load() != 0, c.written) << c.what;
        for (int y = 0; y < 6; ++y)
        {
            for (int pad = 0; pad < c.extraPitch; ++pad)
            {
                // A row holds 6 texels of 4 bytes, 24 in all. With 12 bytes of padding the pitch
                // is 36, so row 1 has its padding at bytes 60 to 71. In the cases without padding
                // this loop does not run.
                EXPECT_EQ(output->GetBytes()[(size_t)y * (24 + c.extraPitch) + 24 + pad], 0) << "row padding untouched";
            }
        }
        EXPECT_FALSE(system->IsUpdatePending()) << "UpdateGpuTexture cleared the flags";
        manager->Release();
    }
}

TEST_F(EnlightenSolverTest, BadInputIsIgnoredAndNothingNotFiniteReachesTheOutputs)
{
    SceneOptions options;
    SolverScene scene(options);
    scene.Updates(2);
    const std::vector<uint8_t> reference = scene.Snapshot();

    // Unknown GUIDs, a buffer of another cluster count, an environment of resolution 0.
    scene.manager->EnqueueRemoveSystem(SolverGuid(1, 2), 0);
    scene.manager->EnqueueRemoveProbeSet(SolverGuid(1, 2), 0);
    scene.manager->EnqueueRemoveCubeMap(SolverGuid(1, 2), 0);
    scene.manager->EnqueueRemoveLight(SolverGuid(1, 2));
    scene.manager->EnqueueRemoveEmissiveEnvironment(SolverGuid(1, 2));
    ColourBuffers others(scene.b.inputWorkspace);
    // Cluster 0 of this buffer glows at 50, so if A took it in spite of its 9 clusters against 32,
    // the comparison with the twin would fail at once.
    others.SetEmission(0, 50, 50, 50);
    scene.manager->EnqueueSetObjectParameter(scene.systemA, &BaseSystem::SetAlbedoData, others.Record());
    scene.manager->EnqueueUpdateEmissiveEnvironment(kSceneEnvironment, 0, nullptr);
    scene.Updates(2);
    EXPECT_TRUE(scene.manager->HasSystem(scene.a.guid));
    SolverScene twin(options);
    // Four updates match the 2 plus 2 made by the scene, since the output depends on how many
    // solves have run.
    twin.Updates(4);
    EXPECT_EQ(scene.Snapshot(), twin.Snapshot());
    EXPECT_NE(reference.size(), 0u);

    // Values that are not finite count as 0.
    PointLight broken = MakePointLight(2, 2, -2, NAN, 1, 1, 10, &scene.falloff);
    // An infinite range is tested apart from a NaN colour because it enters through the falloff
    // distance, not the colour.
    PointLight endless = MakePointLight(2, 2, -2, 1, 1, 1, INFINITY, &scene.falloff);
    scene.HandOverLight(broken, MakeLightInfo(5, &broken, false));
    scene.HandOverLight(endless, MakeLightInfo(6, &endless, false));
    scene.albedoA.SetEmission(3, NAN, INFINITY, -INFINITY);
    scene.albedoA.SetAlbedo(4, NAN, 1, 1);
    scene.manager->EnqueueSetObjectParameter(scene.systemA, &BaseSystem::SetAlbedoData, scene.albedoA.Record());
    std::vector<float> environment = FlatEnvironment(8, 0.1f, 0.1f, 0.1f);
    environment[5] = NAN;
    environment[9] = INFINITY;
    scene.manager->EnqueueUpdateEmissiveEnvironment(kSceneEnvironment, 8, environment.data());
    scene.Updates(3);
    for (float value : scene.coefficients)
        EXPECT_TRUE(std::isfinite(value));
    // Both arrays hold three floats per cluster. They are checked besides the outputs because a
    // NaN kept here would be carried into later solves.
    for (uint32_t c = 0; c < scene.systemA->GetSolveState()->clusterCount * 3; ++c)
    {
        EXPECT_TRUE(std::isfinite(scene.systemA->GetSolveState()->irradiance[c]));
        EXPECT_TRUE(std::isfinite(scene.systemA->GetSolveState()->bounce[c]));
    }
    EXPECT_FALSE(scene.manager->IsUpdateLimited());
    StandIn::SetUpdateLimited(true);
    EXPECT_TRUE(scene.manager->IsUpdateLimited());
    StandIn::SetUpdateLimited(false);
}

namespace
{
// A group whose threads take no chunk (as when every stop check answers true).
class IdleGroup : public CallingThreadGroup
{
public:
    using CallingThreadGroup::CallingThreadGroup;
    // Does none of the work and returns at once, checking just that the records are numbered from
    // 0.
    void Run(TaskProcessor* tasks, const wchar_t*) override
    {
        for (int i = 0; i < m_Threads; ++i)
            EXPECT_EQ(tasks[i].threadIndex, i);
    }
};
} // namespace

TEST_F(EnlightenSolverTest, ChunksAGroupLeavesRunOnTheCallingThread)
{
    // With no tasks there is nothing to take, and the answer false is what ends a loop that keeps
    // asking.
    EXPECT_FALSE(MultithreadCpuWorkerCommon::DoNextTask(nullptr, 0));
    TextureCalls calls[2];
    std::vector<uint8_t> outputs[2];
    for (int idle = 0; idle < 2; ++idle)
    {
        ByteBlockAllocator allocator(&calls[idle]);
        LoadedSystem lone(LoneQuadSystem());
        IThreadGroup* group = idle ? static_cast<IThreadGroup*>(new IdleGroup(3, nullptr)) : new CallingThreadGroup(3, nullptr);
        MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(EngineProperties(&allocator, group));
        BaseSystem* system = manager->AllocateSystem(lone.core, lone.inputWorkspace, lone.visibility, 1);
        ASSERT_TRUE(manager->EnqueueAddSystem(system));
        manager->EnqueueSetObjectParameter(system, &BaseSystem::SetEmissiveEnvironment, kSceneEnvironment);
        std::vector<float> environment = FlatEnvironment(2, 0.7f, 0.2f, 0.1f);
        manager->EnqueueUpdateEmissiveEnvironment(kSceneEnvironment, 2, environment.data());
        manager->Update();
        outputs[idle] = OutputOf(system, OutputTextureType_Irradiance)->GetBytes();
        // Exactly one solve in both cases: the chunks left over are neither dropped nor run again
        // when the calling thread picks them up.
        EXPECT_EQ(system->GetSolveState()->solveCount, 1);
        manager->Release();
    }
    // The pass with working threads serves as the reference for the idle one.
    EXPECT_EQ(outputs[0], outputs[1]);
}
