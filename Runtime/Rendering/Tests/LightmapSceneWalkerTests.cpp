// The lightmap ranges of additively loaded and unloaded scenes as the renderer
// scene's walker, which the rendering area installs before main, reaches the
// renderers.

#include "Runtime/Lighting/Tests/LightmapScenesTestSupport.h"

// Loads small scenes side by side and checks how their lightmap lists merge into one, then how the
// remaining indices close up when a scene unloads. The scene loaded alone supplies the settings
// that hold the merged list, and each additive scene is appended behind it in load order.
// Renderers are moved through a process-wide walker function, while terrains and Enlighten are
// observed through recorded calls.
TEST_F(LightmapScenesTest, AdditiveScenesAppendAndUnloadedScenesLeave)
{
    LoadedScene& a = NewScene(10, 4, 1, {0, 3, 0xFFFF});
    LoadedScene& b = NewScene(11, 1, 1, {0, 0xFFFE, 0xFFFF});
    LoadedScene& c = NewScene(12, 2, 1, {0, 1});
    Load(a, kAlone);
    LightmapSettings& active = *a.settings;
    // Ranges flattens each entry to three numbers: scene handle, first index, count.
    EXPECT_EQ((std::vector<int>{10, 0, 4}), Ranges(active.GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{10, 0, 1}), Ranges(active.GetEnlightenSceneMapping().GetSceneRanges()));
    Load(b, kAdditive);
    Load(c, kAdditive);

    EXPECT_EQ((std::vector<int>{10, 0, 4, 11, 4, 1, 12, 5, 2}), Ranges(active.GetLightmapSceneRanges()));
    EXPECT_EQ(7u, active.GetLightmaps().size());
    EXPECT_EQ(7u, active.GetLightmapTextureCount());
    EXPECT_EQ((std::vector<int>{0, 3, 0xFFFF}), Baked(a));
    EXPECT_EQ((std::vector<int>{4, 0xFFFE, 0xFFFF}), Baked(b)) << "the reserved indices never move";
    // Scene 12 starts behind 4 + 1 atlases, so its own indices 0 and 1 become 5 and 6.
    EXPECT_EQ((std::vector<int>{5, 6}), Baked(c));
    EXPECT_EQ(2, c.renderers[0]->m_LightmapIndexDynamic) << "behind the two atlases already there";
    EXPECT_EQ((std::vector<std::string>{"scene 10", "scene 11", "scene 12"}), m_Enlighten.calls);
    // Scene 10 starts at 0 and records no offset call.
    EXPECT_EQ((std::vector<std::string>{"offset 4 1", "offset 5 2"}), m_Terrains.calls);
    // Emptied so that the next expectations see just what the unload records.
    m_Enlighten.calls.clear();
    m_Terrains.calls.clear();

    // Taking out the middle scene frees index 4, so scene 12 slides from start 5 to 4 and its
    // dynamic index from 2 to 1.
    Unload(11);
    EXPECT_EQ(6u, active.GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{10, 0, 4, 12, 4, 2}), Ranges(active.GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{4, 5}), Baked(c));
    EXPECT_EQ(1, c.renderers[0]->m_LightmapIndexDynamic);
    EXPECT_EQ((std::vector<int>{0, 3, 0xFFFF}), Baked(a));
    EXPECT_EQ((std::vector<std::string>{"folder ''"}), m_Enlighten.calls);
    EXPECT_EQ((std::vector<std::string>{"remap 5 -1 2 -1"}), m_Terrains.calls);
    m_Enlighten.calls.clear();
    m_Terrains.calls.clear();

    // The last scene leaves without moving anything.
    EXPECT_EQ(-1, active.RemoveLightmaps(99).startIndex) << "a scene without a range";
    Unload(12);
    EXPECT_EQ(4u, active.GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{4, 5}), Baked(c)) << "no walk: nothing moved";
    EXPECT_TRUE(m_Terrains.calls.empty());
    EXPECT_EQ((std::vector<std::string>{"folder ''"}), m_Enlighten.calls);
    EXPECT_EQ(1, active.GetEnlightenSceneMapping().GetSystemCount());
}

TEST_F(LightmapScenesTest, UnloadingRemapsTheRenderersTheSceneWalkerVisits)
{
    const ForEachSceneRendererFunction installed = GetLightmapSceneRendererWalker();
    EXPECT_NE(nullptr, installed) << "the renderer scene installs its walker before main";
    const struct
    {
        ForEachSceneRendererFunction walker;
        // Third scene's indices after the unload: without a walker they stay 3 and 4, with it they
        // drop by the one atlas removed.
        std::vector<int> bakedAfter;
    } cases[] = { { nullptr, { 3, 4 } }, { installed, { 2, 3 } } };
    int handle = 20;
    for (const auto& c : cases)
    {
        LoadedScene& first = NewScene(handle, 2, 0, {});
        LoadedScene& second = NewScene(handle + 1, 1, 0, {0});
        LoadedScene& third = NewScene(handle + 2, 2, 0, {0, 1});
        Load(first, kAlone);
        Load(second, kAdditive);
        Load(third, kAdditive);
        // An assertion that fails here returns before the walker is swapped, so later tests keep
        // the installed one.
        ASSERT_EQ((std::vector<int>{3, 4}), Baked(third));
        SetLightmapSceneRendererWalker(c.walker);
        m_Terrains.calls.clear();
        Unload(handle + 1);
        // Restored before the checks, because the walker outlives this test.
        SetLightmapSceneRendererWalker(installed);
        EXPECT_EQ(c.bakedAfter, Baked(third)) << "only the renderers the walker visits move";
        EXPECT_EQ(1u, m_Terrains.calls.size()) << "the terrains are remapped either way";
        // Gives the next case handles of its own: 20 to 22, then 30 to 32.
        handle += 10;
    }
}
