/*
 * Follows the runtime manager through its life: first as a local instance that makes and replaces
 * its solver, then as the one instance behind InitializeClass and CleanupClass, with the globals
 * these set and clear. What happened inside is read from the kit's call log and allocation counts.
 * The class tests change process-wide state, so they note whether the class was up and bring it up
 * again at the end.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/Tests/GITestFiles.h"

#include <cstring>
#include <memory>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"


TEST(EnlightenRuntimeManager, PrepareMakesTheSolverForTheThreadCount)
{
    // The thread count is that share of the processors: 25 percent of 12 gives 3, and of 4 gives
    // 1. Live lightmap settings could bring another share.
    ASSERT_EQ(nullptr, GetLightmapSettingsPtr()) << "this test counts on the default usage of 25";
    QuietConsole quiet;
    // This count drops by one with each release and does not rise when a solver is made, so the
    // checks below expect one less, then two less, than here.
    const int64_t freedBefore = Enlighten::StandIn::LiveAllocations("HLRTManager this");
    {
        std::unique_ptr<EnlightenRuntimeManager> manager(new EnlightenRuntimeManager());
        EXPECT_EQ(1, manager->GetWorkerThreadCount());
        EXPECT_EQ(1, manager->GetWorkerProperties().m_Revision);
        EXPECT_EQ(0.9f, manager->GetWorkerProperties().m_BounceScale);
        manager->SetProcessorCountForTests(12);
        Enlighten::StandIn::CallLog::Clear();
        // The solver is made on this first request; the same step moves the revision from 1 to 2
        // and sends the worker properties once.
        HLRTManager* first = manager->GetUpdateManager();
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(3, manager->GetWorkerThreadCount());
        EXPECT_EQ(2, manager->GetWorkerProperties().m_Revision);
        EXPECT_EQ(1.0f, manager->GetWorkerProperties().m_BounceScale);
        EXPECT_EQ(1, KitCallCount("EnqueueSetWorkerProperties"));
        Enlighten::StandIn::CallRecord record;
        ASSERT_TRUE(Enlighten::StandIn::CallLog::FindLast("EnqueueSetAllUpdateCounters", record));
        EXPECT_EQ(-1, record.arguments[0]);
        EXPECT_EQ(first, manager->GetUpdateManager()) << "made once";

        manager->SetWorkerProperties(false);
        EXPECT_EQ(1, KitCallCount("EnqueueSetWorkerProperties")) << "nothing changed";

        // Going from 3 threads to 1 makes Prepare replace the solver, and the new one has to be
        // sent its properties, hence the second call.
        manager->SetProcessorCountForTests(4);
        manager->Prepare();
        EXPECT_EQ(freedBefore - 1, Enlighten::StandIn::LiveAllocations("HLRTManager this")) << "the first manager was released";
        EXPECT_EQ(1, manager->GetWorkerThreadCount());
        EXPECT_EQ(2, KitCallCount("EnqueueSetWorkerProperties"));
    }
    EXPECT_EQ(freedBefore - 2, Enlighten::StandIn::LiveAllocations("HLRTManager this"));
}

TEST(EnlightenRuntimeManager, ClassLifeInstallsAndRemovesTheKitAllocator)
{
    const bool wasAvailable = EnlightenRuntimeManager::IsAvailable();
    EnlightenRuntimeManager::InitializeClass(nullptr);
    ASSERT_TRUE(EnlightenRuntimeManager::IsAvailable());
    ASSERT_NE(nullptr, g_EnlightenAlloc);
    EXPECT_EQ(g_EnlightenAlloc, Geo::GetMemoryAllocator());
    EXPECT_TRUE(GlobalCallbacks::Get().beforeCleanupAllObjects.GetNumRegistered() > 0);
    void* block = Geo::AlignedMalloc(64, 16, "RuntimeManagerTest");
    EXPECT_EQ(0u, (uintptr_t)block % 16);
    Geo::AlignedFree(block, "RuntimeManagerTest");
    EXPECT_EQ(&EnlightenRuntimeManager::Get(), gRuntimeManagerPtr);

    // Taken before the solver is requested, so an equal count after CleanupClass shows that the
    // solver's memory went too.
    const int64_t live = Enlighten::StandIn::TotalLiveAllocations();
    EnlightenRuntimeManager::Get().SetProcessorCountForTests(2);
    ASSERT_NE(nullptr, EnlightenRuntimeManager::Get().GetUpdateManager());
    EnlightenRuntimeManager::CleanupClass();
    EXPECT_FALSE(EnlightenRuntimeManager::IsAvailable());
    EXPECT_EQ(nullptr, g_EnlightenAlloc);
    EXPECT_NE(nullptr, Geo::GetMemoryAllocator()) << "the kit falls back to its own allocator";
    EXPECT_EQ(live, Enlighten::StandIn::TotalLiveAllocations()) << "the update manager went with the runtime manager";
    // A repeated cleanup, with no manager left, has to do no harm.
    EnlightenRuntimeManager::CleanupClass();

    if (wasAvailable)
        EnlightenRuntimeManager::InitializeClass(nullptr);
}

TEST(EnlightenRuntimeManager, ClassLifeRegistersTheModuleInterfaceAndTheFrameHook)
{
    const bool wasAvailable = EnlightenRuntimeManager::IsAvailable();
    // The null check below holds just while the class is down, so a running one is taken down
    // first.
    if (wasAvailable)
        EnlightenRuntimeManager::CleanupClass();
    EXPECT_EQ(nullptr, GetIEnlighten());
    EnlightenRuntimeManager::InitializeClass(nullptr);
    ASSERT_TRUE(EnlightenRuntimeManager::IsAvailable());
    EXPECT_EQ(static_cast<IEnlighten*>(&EnlightenRuntimeManager::Get()), GetIEnlighten());
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.UpdateEnlightenRuntimeManager);
    gPlayerLoopCallbacks.UpdateEnlightenRuntimeManager(); // no solver yet: nothing happens
    EXPECT_EQ(0u, EnlightenRuntimeManager::Get().GetUpdateCount());
    EnlightenRuntimeManager::CleanupClass();
    EXPECT_EQ(nullptr, GetIEnlighten());
    gPlayerLoopCallbacks.UpdateEnlightenRuntimeManager(); // the hook outlives the manager safely
    if (wasAvailable)
        EnlightenRuntimeManager::InitializeClass(nullptr);
}
