/*
 * Checks how lightmap tables, scene ranges and renderer indices change as scenes are added to and
 * removed from the active settings. The tests build scenes through the fixture, load the first one
 * alone and the others additively, then compare the active table with the indices left on the
 * renderers. They cover removal of ranges, the upper limit of the table, scenes with just probes
 * or another mode, and registration of the callbacks themselves. That last test changes
 * process-wide callback lists and has to leave them as it found them.
 */
#include "Runtime/Lighting/Tests/LightmapScenesTestSupport.h"

TEST_F(LightmapScenesTest, RemovingTheLastRangeMovesNothing)
{
    LoadedScene& a = NewScene(1, 2, 0, {});
    LoadedScene& b = NewScene(2, 3, 0, {});
    Load(a, kAlone);
    Load(b, kAdditive);
    // Scene 1 owns entries 0 and 1, so indices from 2 upwards must drop by 2. The range of scene 2
    // moves from 2..4 to 0..2.
    const RemapLightmapIndex first = a.settings->RemoveLightmaps(1);
    EXPECT_EQ(2, first.startIndex);
    EXPECT_EQ(-2, first.offset);
    // No entries follow this range, which is reported as start -1 with offset 0: there is nothing
    // to remap.
    const RemapLightmapIndex last = a.settings->RemoveLightmaps(2);
    EXPECT_EQ(-1, last.startIndex);
    EXPECT_EQ(0, last.offset);
    EXPECT_EQ(0u, a.settings->GetLightmaps().size());
}

TEST_F(LightmapScenesTest, TheLightmapLimitRefusesAWholeScene)
{
    // The sizes sit on the edge of the limit: 65530 + 4 = 65534 is one too many, while 65530 + 3 =
    // 65533 just fits.
    LoadedScene& a = NewScene(1, 65530, 0, {});
    // Index 2 is an ordinary entry of the scene's own four lightmaps and has to be reset on
    // refusal. 0xFFFE is a special value that must come through unchanged.
    LoadedScene& tooMany = NewScene(2, 4, 1, {2, 0xFFFE});
    LoadedScene& fits = NewScene(3, 3, 0, {2});
    Load(a, kAlone);
    {
        LogCapture log;
        Load(tooMany, kAdditive);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit. \n",
                  log.Messages()[0].first) << "the trailing space is kept";
        EXPECT_TRUE(log.AllModesAre(1)) << "an error";
    }
    EXPECT_EQ(65530u, a.settings->GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{1, 0, 65530}), Ranges(a.settings->GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{0xFFFF, 0xFFFE}), Baked(tooMany))
        << "a refused scene's renderers point at no lightmap rather than past the table";
    EXPECT_EQ(0, tooMany.renderers[0]->m_LightmapIndexDynamic) << "its GI systems are still appended";
    // The active scene had no systems, so the appended one is number 0 and the renderer's realtime
    // index 0 needs no shift.
    EXPECT_EQ(1, a.settings->GetEnlightenSceneMapping().GetSystemCount());

    // The refused scene left no entries behind, so this one starts at 65530 and its local index 2
    // becomes 65532, the last entry of the full table.
    Load(fits, kAdditive);
    EXPECT_EQ(65533u, a.settings->GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{65532}), Baked(fits));
}

TEST_F(LightmapScenesTest, ProbesModesAndForgottenRanges)
{
    LoadedScene& a = NewScene(1, 2, 0, {1});
    // Has no lightmaps, so its load should add neither entries nor a range; its renderer's index 0
    // must therefore stay 0.
    LoadedScene& probesOnly = NewScene(2, 0, 0, {0});
    LoadedScene& otherMode = NewScene(3, 1, 0, {0});
    LightProbes& probes = *NewObject<LightProbes>(LightProbes::GetClassIDStatic());
    probesOnly.settings->SetLightProbes(&probes);
    otherMode.settings->SetLightmapsMode(2);
    Load(a, kAlone);

    Load(probesOnly, kAdditive);
    EXPECT_EQ(&probes, a.settings->GetLightProbes());
    EXPECT_EQ(2u, a.settings->GetLightmaps().size());
    EXPECT_EQ(1u, a.settings->GetLightmapSceneRanges().size());
    EXPECT_EQ((std::vector<int>{0}), Baked(probesOnly)) << "nothing else changes";

    {
        LogCapture log;
        Load(otherMode, kAdditive);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ("The loaded level has a different lightmaps mode than the current one. "
                  "Current: 1. Loaded: 2. Will use: 1.\n",
                  log.Messages()[0].first);
        EXPECT_TRUE(log.AllModesAre(512)) << "a warning";
    }
    // Despite the warning the lightmap is appended: 2 + 1 = 3, and the renderer's index 0 becomes
    // 2.
    EXPECT_EQ(3u, a.settings->GetLightmaps().size());
    EXPECT_EQ(1, a.settings->GetLightmapsMode());
    EXPECT_EQ(&probes, a.settings->GetLightProbes()) << "a scene without probes keeps the active ones";

    // SetLightmaps forgets the ranges: a later unload removes no lightmap.
    a.settings->SetLightmaps(a.settings->GetLightmaps());
    EXPECT_TRUE(a.settings->GetLightmapSceneRanges().empty());
    // With no range for handle 3 there is nothing to tell which entries belonged to that scene, so
    // table and indices stay as they are.
    Unload(3);
    EXPECT_EQ(3u, a.settings->GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{1}), Baked(a));
    EXPECT_EQ((std::vector<int>{2}), Baked(otherMode));
}

TEST_F(LightmapScenesTest, TheCallbacksComeAndGoAsOnePair)
{
    // The callbacks are registered before the test starts; they are taken off first to show that a
    // load then records no range.
    StaticUnregisterSceneLoadedCallback_LightmapSettings();
    LoadedScene& a = NewScene(1, 2, 0, {});
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, a.settings);
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, a.queue, kAlone);
    EXPECT_TRUE(a.settings->GetLightmapSceneRanges().empty()) << "unregistered";
    StaticRegisterSceneLoadedCallback_LightmapSettings();
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, a.queue, kAlone);
    EXPECT_EQ(1u, a.settings->GetLightmapSceneRanges().size());

    // A full list refuses the registration with the callback convention's error.
    StaticUnregisterSceneLoadedCallback_LightmapSettings();
    auto& loaded = GlobalCallbacks::Get().sceneLoadedAfterAwake;
    auto filler = [](int, AwakeFromLoadQueue&, int) {};
    int added = 0;
    // The same filler is registered until the list is full, and the count is kept so that exactly
    // as many can be taken off again.
    while (loaded.m_NumRegistered < (uint32_t)kMaxCallback)
    {
        loaded.Register(filler);
        ++added;
    }
    {
        LogCapture log;
        StaticRegisterSceneLoadedCallback_LightmapSettings();
        // One message, not two: just the load list is full, and the unload list still has room.
        EXPECT_EQ(1, log.Count("Callback registration failed. Increase kMaxCallback."));
    }
    for (int i = 0; i < added; ++i)
        loaded.Unregister(filler);
    // The failed attempt may have left the unload callback without its partner. Removing both
    // before registering again gives one complete pair, which later tests in the process rely on.
    StaticUnregisterSceneLoadedCallback_LightmapSettings();
    StaticRegisterSceneLoadedCallback_LightmapSettings();
    EXPECT_TRUE(loaded.Contains(&PostLoadSceneStatic_LightmapSettings));
    EXPECT_TRUE(GlobalCallbacks::Get().didUnloadScene.Contains(&DidUnloadScene));
}
