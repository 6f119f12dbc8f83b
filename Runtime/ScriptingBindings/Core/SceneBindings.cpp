/*
 * Backs the managed SceneManager and Scene calls by translating between integer scene handles and
 * native scenes held by the runtime scene manager. Managed code keeps just the number, so calls
 * that take a handle look the scene up again, and 0 stands for no scene. Lookups that find nothing
 * answer with a neutral value, while operations that change scenes raise a managed exception
 * before they touch anything. The functions have internal linkage, so the two export functions at
 * the end must stay in this file to register them.
 */
#include <cstring>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Settings/BuildSettings.h"

namespace
{
// Null for handle 0, for a handle the manager doesn't find, and when there is no manager, so
// callers have one test for all three.
OrvelScene* SceneOf(int handle)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    return handle != 0 && manager != nullptr ? manager->GetScene(handle) : nullptr;
}

// The reverse of SceneOf: a null scene becomes 0, which SceneOf maps back to null.
int HandleOf(const OrvelScene* scene)
{
    return scene != nullptr ? scene->GetHandle() : 0;
}

// OrvelEngine.SceneManagement.SceneManager

int SceneManager_Get_Custom_PropSceneCount()
{
    return GetSceneManager().GetSceneCount();
}

int SceneManager_Get_Custom_PropSceneCountInBuildSettings()
{
    // Read through the pointer form so that absent build settings count as 0 scenes.
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetActiveScene(int* handle)
{
    *handle = HandleOf(GetSceneManager().GetActiveScene());
}

bool SceneManager_CUSTOM_INTERNAL_CALL_SetActiveScene(const int& handle)
{
    // The raises below must not return, since the scene is dereferenced straight after the null
    // test.
    OrvelScene* scene = SceneOf(handle);
    if (scene == nullptr)
        Scripting::RaiseArgumentException("SceneManager.SetActiveScene failed; invalid scene");
    // Rejects kNotLoaded alone; a scene in another state, such as one still loading, goes on to
    // the manager, whose answer is returned.
    if (scene->GetLoadingState() == OrvelScene::kNotLoaded)
        Scripting::RaiseArgumentException(
            "SceneManager.SetActiveScene failed; scene '%s' is not loaded and therefore cannot be set active",
            scene->GetName().c_str());
    return GetSceneManager().SetActiveScene(scene);
}

// A path that matches no scene yields handle 0 and raises nothing.
void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneByPath(MonoString* scenePath, int* handle)
{
    *handle = HandleOf(GetSceneManager().FindSceneByPath(ICallString(scenePath).AsUTF8()));
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneByName(MonoString* name, int* handle)
{
    *handle = HandleOf(GetSceneManager().FindSceneByName(ICallString(name).AsUTF8()));
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneAt(int index, int* handle)
{
    RuntimeSceneManager& manager = GetSceneManager();
    // The count is the exclusive upper bound: with 2 scenes, 0 and 1 pass while -1 and 2 raise.
    // The handle is written only after this check.
    if (index < 0 || index >= manager.GetSceneCount())
        Scripting::RaiseManagedException("System", "ArgumentOutOfRangeException", "Scene index \"%d\" is out of range.",
                                         index);
    *handle = HandleOf(manager.GetSceneAt(index));
}

// Starts a load chosen by name or build index and wraps the native operation for managed code. The
// result is null when the scene isn't in the build, when no operation was made or when the managed
// class is missing.
MonoObject* SceneManager_CUSTOM_LoadSceneAsyncNameIndexInternal(MonoString* sceneName, int sceneBuildIndex,
                                                                bool isAdditive, bool mustCompleteNextFrame)
{
    const std::string name = ICallString(sceneName).AsUTF8();
    SceneBuildInfo info;
    if (!GetSceneBuildInfo(name, sceneBuildIndex, info))
        return nullptr;
    // Filled in by the load call with the scene it made; it may stay null, hence the test before
    // renaming.
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = GetSceneManager().LoadSceneAsync(
        info.path, info.file, info.sharedAssetsPath, OrvelGUID(), info.buildIndex,
        isAdditive ? RuntimeSceneManager::kLoadSceneAdditive : RuntimeSceneManager::kLoadSceneSingle,
        mustCompleteNextFrame, scene);
    // Index -1 marks a request by name, and the scene then takes the string the caller passed. A
    // load by index keeps the name the manager gave it.
    if (sceneBuildIndex == -1 && scene != nullptr)
        scene->SetName(name);
    MonoClass* klass = GetCoreScriptingClasses().asyncOperation;
    if (operation == nullptr || klass == nullptr)
        return nullptr;
    MonoObject* managed = scripting_object_new(klass);
    // The managed object carries just the native pointer, so it must be set before the object is
    // handed to a script.
    ScriptingObjectWithIntPtrField<AsyncOperation>(managed).SetPtr(operation);
    return managed;
}

// Null, empty and already used names raise before anything is created, so a failed call leaves no
// unnamed scene behind.
void SceneManager_CUSTOM_INTERNAL_CALL_CreateScene(MonoString* sceneName, int* handle)
{
    if (sceneName == nullptr)
        Scripting::RaiseArgumentNullException("The input scene name cannot be null");
    const std::string name = ICallString(sceneName).AsUTF8();
    if (name.empty())
        Scripting::RaiseArgumentException("The input scene name cannot be empty");
    RuntimeSceneManager& manager = GetSceneManager();
    if (manager.FindSceneByName(name) != nullptr)
        Scripting::RaiseArgumentException("Scene with name \"%s\" already exists", name.c_str());
    OrvelScene* scene = manager.CreateScene();
    scene->SetName(name);
    *handle = HandleOf(scene);
}

// Index -1 selects by name; with another value the name is ignored. False means either that no
// scene matched or that the manager didn't unload it.
bool SceneManager_CUSTOM_UnloadSceneNameIndexInternal(MonoString* sceneName, int sceneBuildIndex)
{
    RuntimeSceneManager& manager = GetSceneManager();
    OrvelScene* scene = sceneBuildIndex == -1 ? manager.FindSceneByName(ICallString(sceneName).AsUTF8())
                                              : manager.FindSceneByBuildIndex(sceneBuildIndex);
    return scene != nullptr && manager.UnloadAndRemoveScene(scene);
}

// The destination is checked in full before the source, so if both are invalid the error names the
// destination. Both must be fully loaded, a stricter test than the one for moving a single object.
void SceneManager_CUSTOM_INTERNAL_CALL_MergeScenes(const int& sourceHandle, const int& destinationHandle)
{
    OrvelScene* destination = SceneOf(destinationHandle);
    if (destination == nullptr)
        Scripting::RaiseArgumentException("DestinationScene is invalid");
    if (destination->GetLoadingState() != OrvelScene::kLoaded)
        Scripting::RaiseArgumentException("Destination scene is not loaded");
    OrvelScene* source = SceneOf(sourceHandle);
    if (source == nullptr)
        Scripting::RaiseArgumentException("Source scene is invalid");
    if (source->GetLoadingState() != OrvelScene::kLoaded)
        Scripting::RaiseArgumentException("Source scene is not loaded");
    // Merging a scene into itself does nothing, but only after passing the same checks.
    if (source != destination)
        GetSceneManager().MergeScenes(source, destination);
}

void SceneManager_CUSTOM_INTERNAL_CALL_MoveGameObjectToScene(MonoObject* go, const int& handle)
{
    OrvelScene* destination = SceneOf(handle);
    if (destination == nullptr)
        Scripting::RaiseArgumentException("Destination scene is not valid");
    if (destination->GetLoadingState() == OrvelScene::kNotLoaded)
        Scripting::RaiseArgumentException("Destination scene is not loaded");
    Orvel::GameObject& gameObject = ReadOnlyScriptingObjectOfType<Orvel::GameObject>(go).GetReference();
    Transform* transform = gameObject.QueryComponentTransform();
    // Only roots are listed per scene; a child belongs to its parent's hierarchy and can't be
    // moved alone.
    if (transform == nullptr || transform->GetParent() != nullptr)
        Scripting::RaiseArgumentException("Gameobject is not a root in a scene");
    // Leaves the old scene's roots before joining the new one's, so the transform isn't listed as
    // a root of both.
    OrvelScene::RemoveRootFromScene(*transform, true);
    OrvelScene::AddRootToScene(*destination, *transform);
}

// OrvelEngine.SceneManagement.Scene

bool Scene_CUSTOM_IsValidInternal(int handle)
{
    return handle != 0 && SceneOf(handle) != nullptr;
}

// An invalid handle gives a null string, unlike a valid scene with an empty path.
MonoString* Scene_CUSTOM_GetPathInternal(int handle)
{
    OrvelScene* scene = SceneOf(handle);
    return scene != nullptr ? scripting_string_new(scene->GetPath().c_str()) : nullptr;
}

MonoString* Scene_CUSTOM_GetNameInternal(int handle)
{
    OrvelScene* scene = SceneOf(handle);
    return scene != nullptr ? scripting_string_new(scene->GetName().c_str()) : nullptr;
}

// Only kLoaded counts, so a scene still loading reports false even though its handle is valid.
bool Scene_CUSTOM_GetIsLoadedInternal(int handle)
{
    OrvelScene* scene = SceneOf(handle);
    return scene != nullptr && scene->GetLoadingState() == OrvelScene::kLoaded;
}

// The handle is ignored: scenes here never report unsaved changes.
bool Scene_CUSTOM_GetIsDirtyInternal(int)
{
    return false;
}

int Scene_CUSTOM_GetBuildIndexInternal(int handle)
{
    OrvelScene* scene = SceneOf(handle);
    // -1 is the answer for an invalid handle, since 0 is a usable build index.
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

int Scene_CUSTOM_GetRootCountInternal(int handle)
{
    OrvelScene* scene = SceneOf(handle);
    return scene != nullptr ? scene->GetRootCount() : 0;
}

/// The roots' game objects into the list's own item array. The array must
/// hold them all: a shorter or missing array raises and leaves the list alone.
void Scene_CUSTOM_GetRootGameObjectsInternal(int handle, MonoObject* resultRootList)
{
    OrvelScene* scene = SceneOf(handle);
    if (scene == nullptr || resultRootList == nullptr)
        return;
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene->GetRoots(roots);
    dynamic_array<MonoObject*> wrappers(kMemTempAlloc);
    // Roots without a game object are skipped, so the wrapper count can be below the root count;
    // the capacity check and final size use the wrapper count.
    for (Transform* root : roots)
        if (Orvel::GameObject* gameObject = root->GetGameObjectPtr())
            wrappers.push_back(Scripting::ScriptingWrapperFor(gameObject));
    MonoArray* items = GetScriptingListItems(resultRootList);
    if (items == nullptr || mono_array_length_safe(items) < (uint32_t)wrappers.size())
        Scripting::RaiseArgumentException("The list's item array cannot hold the %d root game objects",
                                          (int)wrappers.size());
    for (size_t i = 0; i < wrappers.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(items, (int)i, wrappers[i]);
    // Set last, once the items are stored: 3 roots in an array of 8 give a list of size 3.
    ResizeScriptingList(resultRootList, (int32_t)wrappers.size());
}
}

void ExportSceneManagerBindings()
{
// The table to register is chosen by this macro, and the header is included again below with
// another table, so it must stay free of an include guard.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/SceneManagerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportSceneBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/SceneBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
