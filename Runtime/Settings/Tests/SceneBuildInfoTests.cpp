/*
 * Looks scenes up by index or by name in the list of a BuildSettings object and checks the file
 * names, the build index and the log that result. The fixture creates the settings, fills their
 * list and puts them into the global slot, then takes them out again after the test.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Settings/BuildSettings.h"

// Scene resolution over the scene list of the build settings, which hand it
// their list when they are created.

namespace
{
class SceneManagerTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        if (settings != nullptr)
        {
            // The slot is emptied before the object is destroyed, so it never holds a dangling
            // pointer.
            SetBuildSettingsPtr(nullptr);
            DestroySingleObject(settings);
        }
        GameObjectTest::TearDown();
    }

    void InstallBuildSettings(const std::vector<std::string>& scenes)
    {
        settings = static_cast<BuildSettings*>(
            Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->SetScenes(scenes);
        SetBuildSettingsPtr(settings);
    }

    BuildSettings* settings = nullptr;
};
}

TEST_F(SceneManagerTest, SceneBuildInfoByIndexAndByName)
{
    // The position in the list is the build index. The empty entry still occupies 2, so D.scene
    // becomes level3.
    InstallBuildSettings({"Assets/A.scene", "Assets/Sub/B.scene", "", "Assets/D.scene"});
    struct Case
    {
        const char* name;
        int index;
        bool result;
        const char* file;
        const char* shared;
        int buildIndex;
    };
    // An index of -1 means lookup by name, which ignores case and accepts a bare name, a partial
    // path or the full path. For 4 and -2 the paths stay empty, yet buildIndex repeats the number
    // asked for.
    const Case cases[] = {
        {"", 3, true, "level3", "sharedassets3.assets", 3},
        {"b", -1, true, "level1", "sharedassets1.assets", 1},
        {"Sub/B", -1, true, "level1", "sharedassets1.assets", 1},
        {"assets/a.scene", -1, true, "level0", "sharedassets0.assets", 0},
        {"", 4, false, "", "", 4},
        {"", -2, false, "", "", -2},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        SceneBuildInfo info;
        EXPECT_EQ(c.result, GetSceneBuildInfo(c.name, c.index, info)) << c.name << c.index;
        EXPECT_EQ(c.file, info.file);
        EXPECT_EQ(c.shared, info.sharedAssetsPath);
        EXPECT_EQ(c.buildIndex, info.buildIndex);
        EXPECT_TRUE(log.entries().empty()) << "a bad index fails silently";
    }
    // An unknown name logs an error, and so does index 2: it is within the list, but its entry is
    // empty.
    for (const std::pair<const char*, int>& unknown : {std::make_pair("Missing", -1), std::make_pair("", 2)})
    {
        LogRecorder log;
        SceneBuildInfo info;
        EXPECT_FALSE(GetSceneBuildInfo(unknown.first, unknown.second, info));
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ(std::string("Scene '") + unknown.first + "' (" + std::to_string(unknown.second) +
                      ") couldn't be loaded because it has not been added to the build settings or the AssetBundle has "
                      "not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                  log.entries()[0].text);
    }
    EXPECT_FALSE(GetHasLateBoundSceneFromAssetBundle("A"));
}
