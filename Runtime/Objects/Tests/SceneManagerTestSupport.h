#pragma once

// The fixtures and helpers of the scene manager tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <set>

namespace
{
std::vector<std::string> gActiveChanges;
inline void RecordActiveChange(OrvelScene* previous, OrvelScene* active)
{
    gActiveChanges.push_back((previous != nullptr ? previous->GetName() : std::string("null")) + " -> " +
                             (active != nullptr ? active->GetName() : std::string("null")));
}
inline void NoRoots(GarbageCollectorThreadState&) {}

class SceneManagerTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        ManagerContextInitializeClasses();
    }
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gActiveChanges.clear();
        GlobalCallbacks::Get().didChangeActiveScene.Register(&RecordActiveChange);
    }
    void TearDown() override
    {
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        for (int slot = ManagerContext::kSceneSettings; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        GlobalCallbacks::Get().didChangeActiveScene.Unregister(&RecordActiveChange);
        GameObjectTest::TearDown();
    }

    /// A loaded scene with a path, as a load would leave it.
    OrvelScene* NamedScene(const char* path)
    {
        OrvelScene* scene = GetSceneManager().CreateScene();
        scene->SetPathAndGUID(path, OrvelGUID());
        return scene;
    }
};
}
