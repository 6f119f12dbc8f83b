// The files of the game's Resources that start-up opens before the first
// scene: the files the Resources container's objects lie in, through the
// player's own service table.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
class StartupResourceFilesTest : public SerializedFileTest
{
protected:
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        if (resources != nullptr)
            DestroySingleObject(resources);
        SerializedFileTest::TearDown();
    }

    ResourceManager* resources = nullptr;
};
}

TEST_F(StartupResourceFilesTest, EachDataFileTheResourcesLieInIsListedOnceWhetherThereOrNot)
{
    // Two files of Resources as the game's data folder holds them, the
    // second then deleted: start-up must name it rather than leave every
    // load of its objects answering nothing. The built-in resources are not
    // files of the data folder, wherever they are.
    manager->SetPathRemap("resources.assets", Write(TestFile(15, false, {1, 2}), "resources.assets"));
    manager->SetPathRemap("gone.assets", Write(TestFile(15, false, {1}), "gone.assets"));
    ASSERT_EQ(0, std::remove(folder.File("gone.assets").c_str()));
    resources = static_cast<ResourceManager*>(
        Object::Produce(ResourceManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    const std::pair<const char*, int> entries[] = {
        {"sample/one", ID("resources.assets", 1)},
        {"sample/gone", ID("gone.assets", 1)},
        {"sample/two", ID("resources.assets", 2)},
        {"sample/skin", ID("library/orvel default resources", 11000)},
        {"sample/extra", ID("resources/orvel_builtin_extra", 10)},
    };
    for (const auto& entry : entries)
    {
        PPtr<Object> object;
        object.SetInstanceID(entry.second);
        resources->m_Container.insert(std::make_pair(OrvelStr(entry.first), object));
    }
    const PlayerServices& real = PlayerServices::Defaults();
    EXPECT_EQ(std::vector<std::string>(), real.ResourceFiles()) << "no Resources manager is loaded yet";
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    // In the container's order (by name): "sample/gone" comes first.
    EXPECT_EQ(std::vector<std::string>({"gone.assets", "resources.assets"}), real.ResourceFiles());
}
