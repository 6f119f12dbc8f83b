/*
 * Clears the world between scenes and supplies the small steps the loading code calls around a
 * load. UnloadGameScene first collects ids, then destroys objects in two passes, and only
 * afterwards unloads the scenes and invokes didDestroyWorld, so its listeners run once both steps
 * are done.
 */
#include "Runtime/Player/SceneLoading.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/Transform.h"

#include <chrono>

namespace
{
const int kHideFlagKeptAcrossLoad = 4;
}

void SceneLoadingLoop()
{
    Thread::Sleep(0.01);
}

void UnloadGameScene()
{
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Ids are kept instead of pointers because destroying one object may take others with it; each
    // id is looked up again just before its turn.
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassTraits_GameObject::kClassID, ids, true);
    dynamic_array<int> roots(kMemTempAlloc);
    dynamic_array<int> others(kMemTempAlloc);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object* object = Object::IDToPointer(ids[i]);
        // Ids without a live object, persistent objects and those carrying hide flag 4 stay out of
        // both lists and so survive.
        if (object == nullptr || object->IsPersistent() || (object->GetHideFlags() & kHideFlagKeptAcrossLoad) != 0)
            continue;
        Transform* transform = static_cast<Orvel::GameObject*>(object)->QueryComponentTransform();
        // An object without a transform counts as a root too, since it has no parent to go with.
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(ids[i]);
        else
            others.push_back(ids[i]);
    }
    for (size_t i = 0; i < roots.size(); ++i)
        DestroyObjectHighLevel(Object::IDToPointer(roots[i]));
    for (size_t i = 0; i < others.size(); ++i)
        DestroyObjectHighLevel(Object::IDToPointer(others[i]));

    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
    GlobalCallbacks::Get().didDestroyWorld.Invoke();

    // The time includes the didDestroyWorld listeners, not just the destruction.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf_console("UnloadTime: %f ms\n", ms);
}

void CleanupAfterLoad()
{
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
}

void PostprocessScene()
{
}

void VerifyNothingIsPersistentInLoadedScene(const std::string&)
{
}
