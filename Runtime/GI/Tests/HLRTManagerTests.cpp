/*
 * Checks the solver manager, its worker properties and its atlased systems against the kit's
 * live-allocation counters and call log. The tests that need a system load a small grid system,
 * let a manager allocate a solver system from it, drive that by hand and then compare the counters
 * with values taken earlier. A system that was enqueued with success is left to the manager's
 * Release, while one that was not enqueued is released by the test. The allocators and thread call
 * records are locals made before the manager, because it works with their addresses until it is
 * released.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/Tests/GITestFiles.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Platform/Enlighten/Tests/SolverTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/GI/OrvelGPUTexture.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

using namespace Enlighten::TestData;


TEST(GIWorkerThreads, CountFollowsTheUsage)
{
    // The share is rounded down and then kept between 1 and the number of processors. 40 per cent
    // of 6 is 2.4 and gives 2, 10 per cent of 4 is 0.4 and is raised to 1, and 150 per cent of 6
    // would be 9 but stays at 6. A negative usage also ends at 1.
    const struct
    {
        int usage, processors, threads;
    } cases[] = { { 0, 8, 1 }, { 10, 4, 1 }, { 25, 12, 3 }, { 40, 6, 2 }, { 100, 6, 6 }, { 150, 6, 6 }, { 25, 8, 2 }, { 25, 2, 1 }, { -5, 4, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.threads, CalculateWorkerThreadCount(c.usage, c.processors)) << c.usage << " of " << c.processors;
    EXPECT_EQ(3, CalculateWorkerThreadCount(nullptr, 12)) << "no settings count as 25 per cent";
}

TEST(GIWorkerThreads, CreationRecord)
{
    // The record holds the plain addresses of the allocator and the group, so both have to outlive
    // its use.
    OrvelGPUTextureAllocator allocator;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(2);
    const Enlighten::UpdateManagerProperties p = MakeUpdateManagerProperties(&allocator, group);
    EXPECT_EQ(&allocator, p.m_TextureAllocator);
    EXPECT_EQ(group, p.m_ThreadGroup);
    EXPECT_EQ(6, p.m_IrradianceOutputFormat);
    EXPECT_EQ(6, p.m_CubemapOutputFormat);
    EXPECT_EQ(1, p.m_OutputFormatByteOrder);
    EXPECT_EQ(1, p.m_SolveType);
    EXPECT_EQ(4, p.m_ProbeShOrder);
    EXPECT_EQ(~0ull, p.m_WorkerThreadAffinity);
    EXPECT_EQ(nullptr, p.m_Limiter);
    EXPECT_FALSE(p.m_UseEntireProbeSetSolver);
    // No manager is created here to hand the group to, so the test releases it itself.
    group->Release();
}

class GIWorkerPropertiesTest : public ObjectModelTest
{
};

TEST_F(GIWorkerPropertiesTest, PushOnlyWhatChanged)
{
    QuietConsole quiet;
    Enlighten::UpdateManagerWorkerProperties properties = DefaultWorkerProperties();
    EXPECT_EQ(1, properties.m_Revision);
    EXPECT_EQ(1.0f, properties.m_IndirectOutputScale);
    EXPECT_EQ(0.9f, properties.m_BounceScale);
    EXPECT_EQ(1.0f, properties.m_TemporalCoherenceThreshold);
    EXPECT_EQ(0.0625f, properties.m_ProbeChangeThreshold);
    EXPECT_EQ(1.0f, properties.m_EnvironmentScale);
    EXPECT_EQ(0.0f, properties.m_ReservedScale);
    EXPECT_EQ(0, properties.m_Flags[0]);
    // The AND is 1 only if the lowest bit is set in all three flags, so one check covers them
    // together.
    EXPECT_EQ(1, properties.m_Flags[1] & properties.m_Flags[2] & properties.m_Flags[3]);
    EXPECT_EQ(0, properties.m_ForcePush);

    LightmapSettings* settings = Track(static_cast<LightmapSettings*>(Object::Produce(157, 0, kMemBaseObject, kCreateObjectDefault)));
    ASSERT_NE(nullptr, settings);
    // The three values differ from the defaults 0.9, 1 and 1 checked above, so the first push has
    // something to send.
    settings->GetGISettings().m_BounceScale = 1.5f;
    settings->GetGISettings().m_IndirectOutputScale = 2.0f;
    settings->GetGISettings().m_TemporalCoherenceThreshold = 3.0f;

    ThreadGroupCalls calls;
    TextureCalls textures;
    ByteBlockAllocator allocator(&textures);
    HLRTManager* manager = HLRTManager::Create(EngineProperties(&allocator, new CallingThreadGroup(1, &calls)));
    // Cleared after the manager is made, so the counts below cover just what the pushes enqueue.
    Enlighten::StandIn::CallLog::Clear();
    EXPECT_TRUE(PushWorkerProperties(properties, manager, settings, false));
    // A push that finds a change copies the settings into the record and raises its revision, here
    // from 1 to 2.
    EXPECT_EQ(2, properties.m_Revision);
    // The test did not set this one: the push itself moves it from the default 0.0625 to 0.2.
    EXPECT_EQ(0.2f, properties.m_ProbeChangeThreshold);
    EXPECT_EQ(1.5f, properties.m_BounceScale);
    EXPECT_EQ(2.0f, properties.m_IndirectOutputScale);
    EXPECT_EQ(3.0f, properties.m_TemporalCoherenceThreshold);
    EXPECT_EQ(1.0f, properties.m_EnvironmentScale) << "the sixth field stays";
    Enlighten::StandIn::CallRecord record;
    ASSERT_TRUE(Enlighten::StandIn::CallLog::FindLast("EnqueueSetAllUpdateCounters", record));
    // The push enqueues this second command beside the properties, with -1 as its first argument.
    EXPECT_EQ(-1, record.arguments[0]);
    EXPECT_EQ(1, KitCallCount("EnqueueSetWorkerProperties"));

    EXPECT_FALSE(PushWorkerProperties(properties, manager, settings, false));
    EXPECT_EQ(1, KitCallCount("EnqueueSetWorkerProperties")) << "nothing changed, nothing sent";
    // The last argument forces a send although no value differs, so the count goes from 1 to 2.
    EXPECT_TRUE(PushWorkerProperties(properties, manager, settings, true));
    EXPECT_EQ(2, KitCallCount("EnqueueSetWorkerProperties"));

    // The push copies the NaN into the record, but NaN differs even from itself, so the next
    // comparison reports a change again. One such setting makes each unforced push send.
    settings->GetGISettings().m_BounceScale = std::nanf("");
    EXPECT_TRUE(PushWorkerProperties(properties, manager, settings, false));
    EXPECT_TRUE(PushWorkerProperties(properties, manager, settings, false)) << "a NaN never compares equal";

    Enlighten::UpdateManagerWorkerProperties fresh = DefaultWorkerProperties();
    // Neither a manager nor settings are needed: the record is still updated, with 1 for both
    // scales. The default bounce of 0.9 therefore counts as a change and the push returns true.
    EXPECT_TRUE(PushWorkerProperties(fresh, nullptr, nullptr, false));
    EXPECT_EQ(1.0f, fresh.m_BounceScale);
    EXPECT_EQ(1.0f, fresh.m_IndirectOutputScale);
    manager->Release();
}

TEST(HLRTManager, SystemsAreAtlasedAndReleaseStopsEverything)
{
    QuietConsole quiet;
    SystemDescription description = FlatGridSystem(2, 4);
    description.guid.A = 9;
    LoadedSystem loaded(description);
    // The baselines are taken after the system data is loaded, because that data outlives the
    // manager and would otherwise upset the final comparison.
    const int64_t live = Enlighten::StandIn::TotalLiveAllocations();
    const int64_t made = Enlighten::StandIn::LiveAllocations("HLRTManager (properties)");
    const int64_t freed = Enlighten::StandIn::LiveAllocations("HLRTManager this");
    const int64_t systems = Enlighten::StandIn::LiveAllocations("AtlasedSystem");
    OrvelGPUTextureAllocator allocator;
    HLRTManager* manager = HLRTManager::Create(MakeUpdateManagerProperties(&allocator, HLRTThreadGroup::Create(3)));
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(made + 1, Enlighten::StandIn::LiveAllocations("HLRTManager (properties)"));
    Enlighten::BaseSystem* system = manager->AllocateSystem(loaded.core, loaded.inputWorkspace, loaded.visibility, 1);
    ASSERT_NE(nullptr, system);
    // The manager hands out the base type, so a cast at run time is what shows that its own kind
    // of system was made.
    EXPECT_NE(nullptr, dynamic_cast<AtlasedSystem*>(system));
    EXPECT_LT(systems, Enlighten::StandIn::LiveAllocations("AtlasedSystem"));
    // From here on the manager owns the system, and the test does not release it.
    ASSERT_TRUE(manager->EnqueueAddSystem(system));
    manager->Update();
    manager->FlushCommands();
    manager->StopWorking();
    manager->Release();
    // Made under one description and freed under the other.
    EXPECT_EQ(freed - 1, Enlighten::StandIn::LiveAllocations("HLRTManager this"));
    EXPECT_EQ(systems, Enlighten::StandIn::LiveAllocations("AtlasedSystem"));
    // The extra block under one description and the missing one under the other cancel out, so the
    // total returns exactly to its start.
    EXPECT_EQ(live, Enlighten::StandIn::TotalLiveAllocations());
}

TEST(AtlasedSystem, CountsItselfOutOfItsAtlas)
{
    QuietConsole quiet;
    ThreadGroupCalls calls;
    OrvelGPUTextureAllocator allocator;
    HLRTManager* manager = HLRTManager::Create(MakeUpdateManagerProperties(&allocator, new CallingThreadGroup(1, &calls)));
    SystemDescription description = FlatGridSystem(2, 4);
    description.guid.A = 10;
    LoadedSystem loaded(description);
    std::unique_ptr<DynamicOutputTextures> atlas(new DynamicOutputTextures());

    // This system is never enqueued, so the test keeps it and releases it. The cast relies on the
    // manager making AtlasedSystem objects, which the test above checks.
    AtlasedSystem* bare = static_cast<AtlasedSystem*>(manager->AllocateSystem(loaded.core, loaded.inputWorkspace, loaded.visibility, 1));
    ASSERT_NE(nullptr, bare);
    // No scene mapping names the system: its outputs have no memory and no atlas.
    ASSERT_NE(nullptr, bare->GetOrvelGPUTextureUpdater(Enlighten::OutputTextureType_Irradiance));
    EXPECT_EQ(nullptr, bare->GetOrvelGPUTextureUpdater(Enlighten::OutputTextureType_Irradiance)->GetCpuAccessiblePointer(0));
    EXPECT_EQ(nullptr, bare->GetAtlas());
    bare->Release();
    EXPECT_EQ(1, atlas->users.load()) << "a system without outputs gives nothing back";

    AtlasedSystem* system = static_cast<AtlasedSystem*>(manager->AllocateSystem(loaded.core, loaded.inputWorkspace, loaded.visibility, 1));
    // Both outputs share this block, the second one from byte 1024 on. The system is given raw
    // pointers into it, so the block has to live until the system is released.
    std::vector<uint8_t> memory(4096);
    // Attaching an output does not add a user; the caller adds one for each output beforehand. The
    // count goes from 1 to 3 here and is still 3 after both calls.
    atlas->users += 2;
    ASSERT_TRUE(system->AttachOutput(Enlighten::OutputTextureType_Irradiance, Enlighten::TextureFormat_RGBM8, 64, memory.data(), atlas.get()));
    ASSERT_TRUE(system->AttachOutput(Enlighten::OutputTextureType_Directional, Enlighten::TextureFormat_RGBM8, 64, memory.data() + 1024, atlas.get()));
    OrvelGPUTextureUpdater* updater = system->GetOrvelGPUTextureUpdater(Enlighten::OutputTextureType_Directional);
    ASSERT_NE(nullptr, updater);
    EXPECT_EQ(memory.data() + 1024, updater->GetCpuAccessiblePointer(0));
    EXPECT_EQ(64, updater->GetRowPitch());

    // A mark stays pending on the system until UpdateGpuTexture passes it on to the atlas and
    // clears it. The third entry stays false because just two outputs were marked.
    system->MarkUpdate(Enlighten::OutputTextureType_Irradiance);
    system->MarkUpdate(Enlighten::OutputTextureType_Directional);
    system->UpdateGpuTexture();
    EXPECT_TRUE(atlas->updated[0]);
    EXPECT_TRUE(atlas->updated[1]);
    EXPECT_FALSE(atlas->updated[2]);
    EXPECT_FALSE(system->IsOutputUpdatePending(Enlighten::OutputTextureType_Irradiance));
    EXPECT_FALSE(system->IsOutputUpdatePending(Enlighten::OutputTextureType_Directional));

    EXPECT_EQ(3, atlas->users.load());
    system->Release();
    EXPECT_EQ(1, atlas->users.load()) << "two outputs give back two users";
    // Compared with zero and not with a baseline, so this also needs earlier tests in the process
    // to have left no updater alive.
    EXPECT_EQ(0, Enlighten::StandIn::LiveAllocations("OrvelGPUTextureUpdater"));
    // The remaining user stands for the test's own hold. It is cleared by hand because the
    // unique_ptr deletes the atlas directly and does not count it down.
    atlas->users = 0;
    manager->Release();
}

TEST(HLRTManager, RefusedSystemIsReleasedAndTheHeldOneStays)
{
    QuietConsole quiet;
    ThreadGroupCalls calls;
    OrvelGPUTextureAllocator allocator;
    SystemDescription description = FlatGridSystem(2, 4);
    description.guid.A = 11;
    LoadedSystem loaded(description);
    const int64_t systems = Enlighten::StandIn::LiveAllocations("AtlasedSystem");
    HLRTManager* manager = HLRTManager::Create(MakeUpdateManagerProperties(&allocator, new CallingThreadGroup(1, &calls)));
    Enlighten::BaseSystem* first = manager->AllocateSystem(loaded.core, loaded.inputWorkspace, loaded.visibility, 1);
    // Built from the same loaded data, so both systems carry the same GUID, and that makes the
    // second add a duplicate.
    Enlighten::BaseSystem* second = manager->AllocateSystem(loaded.core, loaded.inputWorkspace, loaded.visibility, 1);
    ASSERT_TRUE(first && second);
    const int64_t bothLive = Enlighten::StandIn::LiveAllocations("AtlasedSystem");
    EXPECT_TRUE(EnqueueAddSystemOrRelease(*manager, first));
    // The refusal comes before any flush or update, so a system that is merely enqueued already
    // blocks its GUID. The pointer must not be used after this call.
    EXPECT_FALSE(EnqueueAddSystemOrRelease(*manager, second));
    EXPECT_GT(bothLive, Enlighten::StandIn::LiveAllocations("AtlasedSystem")) << "the refused system was released";
    manager->FlushCommands();
    // The lookup goes by GUID, which the refused system shared, so this shows that releasing it
    // did not take out the first.
    EXPECT_TRUE(manager->HasSystem(description.guid)) << "the system added first is still held";
    manager->Update();
    EXPECT_TRUE(manager->HasSystem(description.guid));
    // A null system is reported as refused, with nothing to release.
    EXPECT_FALSE(EnqueueAddSystemOrRelease(*manager, nullptr));
    manager->Release();
    EXPECT_EQ(systems, Enlighten::StandIn::LiveAllocations("AtlasedSystem"));
}
