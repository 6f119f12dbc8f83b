/*
 * Keeps the scenes, their root transforms and their per-scene managers, and drives loading,
 * activation, merging and unloading from the main thread. A scene to be loaded is created empty,
 * handed to a queued operation and marked loaded when its integration ends; it becomes active then
 * if no other scene is. Roots hang in a linked list with the newest in front, so a backward walk
 * gives the order in which they were added. Managers are held as instance IDs, and activating a
 * scene puts its managers into the shared manager context.
 */
#include "Runtime/Objects/OrvelScene.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/GlobalGameManagerLoading.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CollectPPtrs.h"
#include "Runtime/Serialize/LoadSceneOperation.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadManager.h"

#include <cstdio>
#include <cstring>

namespace
{
// Can load as a side effect: an object that isn't live is read through the persistent manager.
// Negative IDs are never read, so they resolve only while their object lives.
Object* ResolveOrLoad(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr && GetPersistentManagerPtr() != nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return object;
}

std::string Formatted(const char* format, const std::string& text, int number)
{
    // The text and the format length bound the copied characters, and the extra 32 hold the number
    // (at most 11 characters, as in -2147483648) and the terminator. The format must take a %s
    // followed by a %d.
    std::vector<char> buffer(text.size() + strlen(format) + 32);
    snprintf(buffer.data(), buffer.size(), format, text.c_str(), number);
    return std::string(buffer.data());
}
}

// A manager ID of 0 means an empty slot, and a build index of -1 stays until SetBuildIndex is
// called.
OrvelScene::OrvelScene()
    : m_Handle(AllocateNextLowestInstanceID()), m_BuildIndex(-1), m_LoadingState(kNotLoaded), m_LevelGameManagers{0, 0, 0, 0}
{
}

void OrvelScene::AddRootToScene(OrvelScene& scene, Transform& root)
{
    // A root that is linked already stays where it is, even in another scene's list; it must be
    // removed there before it can be added here.
    if (root.m_SceneRootLink.IsInList())
        return;
    root.m_RootScene = &scene;
    // The newest root goes in front, linked in constant time: moving every
    // older root behind it made loading n roots cost n * n / 2 links.
    scene.m_Roots.push_front(root.m_SceneRootLink);
}

// Membership is told by the link: m_RootScene keeps its value here, and the unnamed flag has no
// effect.
void OrvelScene::RemoveRootFromScene(Transform& root, bool)
{
    root.m_SceneRootLink.RemoveFromList();
}

// Drops the links only; the transforms and their game objects aren't destroyed.
void OrvelScene::ClearRoots()
{
    m_Roots.UnlinkAllAtTeardown(AreSceneObjectsLeftToProcessExit());
}

// Walks the whole list on each call, so the cost grows with the number of roots.
int OrvelScene::GetRootCount()
{
    int count = 0;
    for (List<ListNode<Transform> >::iterator it = m_Roots.begin(); it != m_Roots.end(); ++it)
        ++count;
    return count;
}

void OrvelScene::GetRoots(dynamic_array<Transform*>& out)
{
    // The backward walk gives the oldest root first: roots added as A, B, C lie as C, B, A and are
    // returned as A, B, C.
    ListNode<Transform>& head = m_Roots.root();
    for (ListNode<Transform>* node = head.GetPrev(); node != &head; node = node->GetPrev())
        out.push_back(node->GetData());
}

void OrvelScene::UnloadSceneObjects()
{
    ListNode<Transform>& head = m_Roots.root();
    // The list end is read afresh in each round because destroying one root may run code that
    // unlinks others. The node in last may be gone after the destruction, so it is touched again
    // only if the list still ends in it.
    while (head.GetNext() != &head)
    {
        ListNode<Transform>* last = head.GetPrev();
        Transform* root = last->GetData();
        // A root without a game object has nothing to destroy and is just unlinked below.
        Orvel::GameObject* go = root != nullptr ? root->GetGameObjectPtr() : nullptr;
        if (go != nullptr)
            DestroyObjectHighLevel(go);
        // A root whose destruction did not unlink it must not stop the loop.
        if (head.GetPrev() == last)
            last->RemoveFromList();
    }
}

void OrvelScene::TakeRootsFrom(OrvelScene& source)
{
    // Nodes are gathered before any is moved, since relinking a node during the walk would lead
    // the walk into the other list.
    dynamic_array<ListNode<Transform>*> order(kMemTempAlloc);
    ListNode<Transform>& sourceHead = source.m_Roots.root();
    for (ListNode<Transform>* node = sourceHead.GetNext(); node != &sourceHead; node = node->GetNext())
    {
        node->GetData()->m_RootScene = this;
        order.push_back(node);
    }
    ListNode<Transform>& head = m_Roots.root();
    for (ListNode<Transform>* node = head.GetNext(); node != &head; node = node->GetNext())
        order.push_back(node);
    // Appending everything in this order puts the source's roots in front of the scene's own. With
    // own roots B, A and source roots D, C the list becomes D, C, B, A, so GetRoots returns A, B,
    // C, D: the destination's roots come first.
    for (size_t i = 0; i < order.size(); ++i)
        m_Roots.push_back(*order[i]);
}

void OrvelScene::SetPathAndGUID(const std::string& path, const OrvelGUID& guid)
{
    m_Path = path;
    // The name is the file name without folder and extension: "Levels/Intro.scene" gives "Intro".
    m_Name = DeletePathNameExtension(GetLastPathNameComponent(path));
    m_GUID = guid;
}

// Fills each slot from the loaded managers in the queue and creates those that are absent. Slot i
// belongs to context entry kSceneSettings + i, and registering and unloading rely on the same
// pairing.
void OrvelScene::ExtractLevelGameManagers(AwakeFromLoadQueue& queue)
{
    for (int i = 0; i < kLevelGameManagerCount; ++i)
        m_LevelGameManagers[i] = 0;
    ManagerContext& context = GetManagerContext();
    const AwakeFromLoadQueue::ItemArray& managers = queue.GetQueue(AwakeFromLoadQueue::kManagersQueue);
    for (int i = 0; i < kLevelGameManagerCount; ++i)
    {
        const int classID = context.m_ManagerClassIDs[ManagerContext::kSceneSettings + i];
        for (size_t j = 0; j < managers.size(); ++j)
        {
            const AwakeFromLoadQueue::Item& item = managers[j];
            if (item.classID != classID)
                continue;
            // The first manager that resolves keeps the slot and later ones of its class are
            // reported and skipped. An ID that no longer resolves doesn't block a later item.
            if (m_LevelGameManagers[i] != 0 && ResolveOrLoad(m_LevelGameManagers[i]) != nullptr)
            {
                ErrorString(std::string("Multiple managers are loaded of type: ") + Object::ClassIDToString(classID));
                continue;
            }
            // An object of another kind leaves the slot at 0, so the loop below creates a proper
            // manager for it.
            Object* object = item.object != nullptr ? item.object : ResolveOrLoad(item.instanceID);
            m_LevelGameManagers[i] =
                object != nullptr && object->IsDerivedFrom(ClassTraits_LevelGameManager::kClassID) ? item.instanceID : 0;
        }
    }
    for (int i = 0; i < kLevelGameManagerCount; ++i)
    {
        const int classID = context.m_ManagerClassIDs[ManagerContext::kSceneSettings + i];
        // A class ID of -1 means the slot has no manager class, so nothing is created for it.
        if (classID == -1 || ResolveOrLoad(m_LevelGameManagers[i]) != nullptr)
            continue;
        if (Object* manager = CreateGameManager(classID))
            m_LevelGameManagers[i] = manager->GetInstanceID();
    }
}

void OrvelScene::CreateLevelGameManagers()
{
    // An empty queue matches no slot, so each slot that has a class gets a newly created manager.
    AwakeFromLoadQueue empty(kMemTempAlloc);
    ExtractLevelGameManagers(empty);
}

// A slot that resolves to nothing leaves the context entry as it was.
void OrvelScene::RegisterLevelGameManagersWithManagerContext()
{
    for (int i = 0; i < kLevelGameManagerCount; ++i)
    {
        if (Object* manager = ResolveOrLoad(m_LevelGameManagers[i]))
            SetManagerPtrInContext(ManagerContext::kSceneSettings + i, manager);
    }
}

// Context entries are cleared only where they still hold this scene's manager. When UnloadScene
// has already activated another scene, that scene's managers stay in place.
void OrvelScene::UnloadLevelGameManagers()
{
    for (int i = 0; i < kLevelGameManagerCount; ++i)
    {
        Object* manager = ResolveOrLoad(m_LevelGameManagers[i]);
        if (manager != nullptr)
        {
            // The context must not keep a destroyed manager.
            if (GetManagerPtrFromContext(ManagerContext::kSceneSettings + i) == manager)
                SetManagerPtrInContext(ManagerContext::kSceneSettings + i, nullptr);
            DestroyObjectHighLevel(manager);
        }
        m_LevelGameManagers[i] = 0;
    }
}

// The scene holds its managers by ID, not through object references the collector could follow, so
// it has to mark them itself.
void OrvelScene::MarkLevelGameManagerDependencies(GarbageCollectorThreadState& state)
{
    for (int i = 0; i < kLevelGameManagerCount; ++i)
        MarkInstanceIDAsRoot(m_LevelGameManagers[i], state);
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemSceneManager), m_ActiveScene(nullptr), m_IntegratingScenes(kMemSceneManager),
      m_DontDestroyOnLoadObjects(kMemSceneManager)
{
    // The result is kept so that the destructor unregisters only a callback that was really
    // registered.
    m_RegisteredRoots =
        GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&RuntimeSceneManager::MarkLevelGameManagerDependencies);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    if (m_RegisteredRoots)
        GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&RuntimeSceneManager::MarkLevelGameManagerDependencies);
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        ORVEL_DELETE(m_Scenes[i], kMemSceneManager);
}

// The manager owns the scene from here on; it is deleted by UnloadAndRemoveScene, by
// UnloadAllScenesWithoutDestroyingGameObjects or with the manager.
OrvelScene* RuntimeSceneManager::NewScene()
{
    OrvelScene* scene = ORVEL_NEW(OrvelScene, kMemSceneManager)();
    m_Scenes.push_back(scene);
    return scene;
}

// Compares addresses and never reads the scene, so UnloadScene can use it before it touches the
// pointer it was given.
bool RuntimeSceneManager::Contains(OrvelScene* scene) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i] == scene)
            return true;
    return false;
}

// The scene is handed out through outScene while it is still loading and has no content yet. The
// returned operation carries a reference that the caller releases, as LoadScene does.
AsyncOperation* RuntimeSceneManager::LoadSceneAsync(const std::string& path, const std::string& file,
                                                    const std::string& sharedAssetsPath, const OrvelGUID& guid,
                                                    int buildIndex, LoadingMode mode, bool mustCompleteNextFrame,
                                                    OrvelScene*& outScene)
{
    DebugAssertMainThread();
    OrvelScene* scene = NewScene();
    scene->SetPathAndGUID(path, guid);
    scene->SetSharedAssetsPath(sharedAssetsPath);
    scene->SetBuildIndex(buildIndex);
    outScene = scene;
    return LoadSceneAsyncInto(scene, file, mode, mustCompleteNextFrame);
}

AsyncOperation* RuntimeSceneManager::LoadSceneAsyncInto(OrvelScene* scene, const std::string& file, LoadingMode mode,
                                                        bool mustCompleteNextFrame)
{
    DebugAssertMainThread();
    LoadSceneOperation* operation = new LoadSceneOperation(scene, file, (int)mode, mustCompleteNextFrame);
    // Set before the operation is queued. This state makes UnloadScene refuse the scene and makes
    // UnloadAllScenesWithoutDestroyingGameObjects keep it, which matters because the operation was
    // given a pointer to it.
    scene->SetLoadingState(OrvelScene::kLoading);
    GetPreloadManager().AddToQueue(operation);
    // Replacing the scenes leaves assets behind that nothing uses. The reference is released at
    // once because nothing here waits for that operation.
    if (mode == kLoadSceneSingle)
        CreateUnloadUnusedAssetsOperation(true)->Release();
    return operation;
}

OrvelScene* RuntimeSceneManager::LoadScene(const std::string& path, const std::string& file,
                                           const std::string& sharedAssetsPath, const OrvelGUID& guid, int buildIndex,
                                           LoadingMode mode)
{
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadSceneAsync(path, file, sharedAssetsPath, guid, buildIndex, mode, true, scene);
    // Waits for all queued operations, not just this one, so asynchronous loads started earlier
    // finish here too.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    return scene;
}

OrvelScene* RuntimeSceneManager::CreateScene()
{
    DebugAssertMainThread();
    OrvelScene* scene = NewScene();
    // The managers exist before the scene counts as loaded, because only a loaded scene can be
    // activated and activation registers them in the context.
    scene->CreateLevelGameManagers();
    scene->SetLoadingState(OrvelScene::kLoaded);
    return scene;
}

OrvelScene* RuntimeSceneManager::PrepareNewBootstrapScene()
{
    OrvelScene* scene = CreateScene();
    SetActiveScene(scene);
    return scene;
}

OrvelScene* RuntimeSceneManager::GetScene(int handle)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetHandle() == handle)
            return m_Scenes[i];
    return nullptr;
}

OrvelScene* RuntimeSceneManager::FindSceneByPath(const std::string& path)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetPath() == path)
            return m_Scenes[i];
    return nullptr;
}

OrvelScene* RuntimeSceneManager::FindSceneByName(const std::string& name)
{
    // A scene name is its own last component, so a name with a folder never matches.
    if (name.find('/') != std::string::npos)
        return nullptr;
    // The comparison ignores case, so "intro" finds "Intro", and the first match in list order
    // wins. Comparing sizes first also rejects a name with an embedded null whose first part alone
    // would match.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetName().size() == name.size() && StrICmp(m_Scenes[i]->GetName().c_str(), name.c_str()) == 0)
            return m_Scenes[i];
    return nullptr;
}

// The same scene may be loaded more than once; the first one in the list is returned.
OrvelScene* RuntimeSceneManager::FindSceneByBuildIndex(int buildIndex)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetBuildIndex() == buildIndex)
            return m_Scenes[i];
    return nullptr;
}

// Until a scene has been activated, the one being integrated stands in, so code that runs during
// its integration still gets a scene. Null means there is neither.
OrvelScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

OrvelScene* RuntimeSceneManager::GetIntegratingScene() const
{
    // Integrations can nest, and the last one begun is the current one.
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

// The scene must not be null, though the previous one may be. The pointer and the manager context
// are both switched before the callback, so listeners see the new state.
void RuntimeSceneManager::ChangeActiveScene(OrvelScene* scene)
{
    OrvelScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    scene->RegisterLevelGameManagersWithManagerContext();
    GlobalCallbacks::Get().didChangeActiveScene.Invoke(previous, scene);
}

bool RuntimeSceneManager::SetActiveScene(OrvelScene* scene)
{
    DebugAssertMainThread();
    // False also covers a scene that is active already, in which case no callback is sent.
    if (scene == nullptr || !scene->IsLoaded() || scene == m_ActiveScene)
        return false;
    ChangeActiveScene(scene);
    return true;
}

bool RuntimeSceneManager::UnloadScene(OrvelScene* scene)
{
    DebugAssertMainThread();
    if (scene == nullptr || !Contains(scene))
        return false;
    // Already unloaded counts as success, which lets UnloadAndRemoveScene delete the record of
    // such a scene.
    if (scene->GetLoadingState() == OrvelScene::kNotLoaded)
        return true;
    if (scene->GetLoadingState() == OrvelScene::kLoading)
        return false;

    // Some other loaded scene must remain to take over as the active one; the first in the list is
    // chosen.
    OrvelScene* other = nullptr;
    for (size_t i = 0; i < m_Scenes.size() && other == nullptr; ++i)
        if (m_Scenes[i] != scene && m_Scenes[i]->IsLoaded())
            other = m_Scenes[i];
    if (other == nullptr)
    {
        DebugStringToFile(Formatted("Unloading the last scene %s(build index: %d), is not supported. Please use "
                                    "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                                    scene->GetPath(), scene->GetBuildIndex())
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeWarning);
        return false;
    }
    // Switching comes before any destruction, so code that runs while objects are torn down finds
    // a scene that stays and the managers of that scene in the context.
    if (scene == m_ActiveScene)
        ChangeActiveScene(other);

    // The game objects go first and the scene's managers last, so the managers still exist while
    // objects are destroyed and while listeners are told.
    scene->UnloadSceneObjects();
    GlobalCallbacks::Get().didUnloadScene.Invoke(scene->GetHandle());
    scene->UnloadLevelGameManagers();
    scene->SetLoadingState(OrvelScene::kNotLoaded);
    return true;
}

// After true the scene pointer is invalid; after false the scene is still in the list.
bool RuntimeSceneManager::UnloadAndRemoveScene(OrvelScene* scene)
{
    if (!UnloadScene(scene))
        return false;
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i] == scene)
        {
            m_Scenes.erase(m_Scenes.begin() + i);
            break;
        }
    }
    // Keeps the active pointer from outliving the scene it points at.
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    ORVEL_DELETE(scene, kMemSceneManager);
    return true;
}

bool RuntimeSceneManager::MergeScenes(OrvelScene* source, OrvelScene* destination)
{
    DebugAssertMainThread();
    if (source == nullptr || destination == nullptr || source == destination)
        return false;
    // The roots move before the source is unloaded, so its unloading finds none of them to destroy
    // and removes only its managers.
    destination->TakeRootsFrom(*source);
    return UnloadAndRemoveScene(source);
}

void RuntimeSceneManager::UnloadAllScenesWithoutDestroyingGameObjects()
{
    // All callbacks are sent before the first scene is deleted, so a listener can still look up
    // every scene by its handle.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->IsLoaded())
            GlobalCallbacks::Get().didUnloadScene.Invoke(m_Scenes[i]->GetHandle());
    dynamic_array<OrvelScene*> remaining(kMemSceneManager);
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        OrvelScene* scene = m_Scenes[i];
        // A load operation still works on this scene, so it is neither told as unloaded nor
        // deleted.
        if (scene->GetLoadingState() == OrvelScene::kLoading)
        {
            remaining.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            // The managers are destroyed but the game objects live on, so their links are taken
            // out of the list before the scene that holds it is deleted.
            scene->UnloadLevelGameManagers();
            scene->ClearRoots();
        }
        ORVEL_DELETE(scene, kMemSceneManager);
    }
    m_Scenes.clear();
    for (size_t i = 0; i < remaining.size(); ++i)
        m_Scenes.push_back(remaining[i]);
    // With no active scene, the next one to finish integration becomes active in
    // EndIntegrateMainThread.
    m_ActiveScene = nullptr;
}

// Each call needs a matching EndIntegrateMainThread, which takes scenes off in reverse order.
void RuntimeSceneManager::BeginIntegrateMainThread(OrvelScene& scene)
{
    m_IntegratingScenes.push_back(&scene);
}

void RuntimeSceneManager::EndIntegrateMainThread()
{
    if (m_IntegratingScenes.empty())
        return;
    OrvelScene* scene = m_IntegratingScenes.back();
    m_IntegratingScenes.pop_back();
    // Marked as loaded before it can be activated, so listeners to the change of active scene see
    // a loaded one.
    scene->SetLoadingState(OrvelScene::kLoaded);
    if (m_ActiveScene == nullptr)
        ChangeActiveScene(scene);
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    // A component stands for its game object. Any other kind of object leaves go null and ends in
    // the warning below.
    Orvel::GameObject* go = nullptr;
    if (object.IsDerivedFrom(ClassTraits_GameObject::kClassID))
        go = static_cast<Orvel::GameObject*>(&object);
    else if (object.IsDerivedFrom(ClassTraits_Component::kClassID))
        go = static_cast<Orvel::Component&>(object).GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    // A game object without a transform has no parent and so counts as a root.
    if (go != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
    {
        // Stored as an ID, so an object destroyed later is noticed when the ID no longer resolves.
        // Leaving the scene's root list is what keeps UnloadSceneObjects from destroying the
        // object.
        m_DontDestroyOnLoadObjects.push_back(go->GetInstanceID());
        if (transform != nullptr)
            OrvelScene::RemoveRootFromScene(*transform, false);
        return true;
    }
    DebugStringToFile("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0,
                      __FILE__, __LINE__, kLogModeWarning, object.GetInstanceID());
    return false;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<int>& out)
{
    out.clear();
    size_t i = 0;
    while (i < m_DontDestroyOnLoadObjects.size())
    {
        Object* object = ResolveOrLoad(m_DontDestroyOnLoadObjects[i]);
        if (object != nullptr)
        {
            CollectPPtrs(*object, &out);
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays, so the moved entry is tested next: in {7, 8,
        // 9} with 8 gone, the list becomes {7, 9} and index 1 is looked at again. The order isn't
        // kept.
        m_DontDestroyOnLoadObjects[i] = m_DontDestroyOnLoadObjects.back();
        m_DontDestroyOnLoadObjects.pop_back();
    }
}

void RuntimeSceneManager::MarkLevelGameManagerDependencies(GarbageCollectorThreadState& state)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    // The callback is registered inside the constructor, before gSceneManager is assigned, so the
    // pointer can still be null here.
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < manager->m_Scenes.size(); ++i)
        manager->m_Scenes[i]->MarkLevelGameManagerDependencies(state);
}

SceneSourceHooks gSceneSourceHooks;

namespace
{
// An empty path means that no hook is set or that the hook knows no such scene; callers treat both
// alike.
std::string AssetBundleScenePath(const std::string& name)
{
    return gSceneSourceHooks.assetBundleScenePath != nullptr ? gSceneSourceHooks.assetBundleScenePath(name)
                                                               : std::string();
}
}

bool GetHasLateBoundSceneFromAssetBundle(const std::string& name)
{
    const std::string path = AssetBundleScenePath(name);
    return !path.empty() && GetPersistentManagerPtr() != nullptr &&
           GetPersistentManager().HasMemoryOrCachedSerializedFile(path);
}

// A build index other than -1 decides alone and the name then serves only the error text. With -1
// the name is tried as an asset bundle scene, then as a listed scene name, then as a full listed
// path.
bool GetSceneBuildInfo(const std::string& name, int buildIndex, SceneBuildInfo& info)
{
    info = SceneBuildInfo();
    const SceneSourceHooks& scenes = gSceneSourceHooks;
    // A set sceneCount stands for the whole scene list: sceneIndex, scenePath and sceneLoadName
    // are called without checks of their own, so they must be set together with it.
    const bool listed = scenes.sceneCount != nullptr;
    const int sceneCount = listed ? scenes.sceneCount() : 0;
    int index = -1;
    if (buildIndex != -1)
    {
        info.buildIndex = buildIndex;
        // The unsigned comparison rejects negative and too large values at once, since -2 becomes
        // 4294967294. Without a scene list the count is 0 and every index fails. This exit logs no
        // error.
        if ((unsigned)buildIndex >= (unsigned)sceneCount)
            return false;
        index = buildIndex;
    }
    else
    {
        const std::string bundlePath = AssetBundleScenePath(name);
        if (!bundlePath.empty() && GetPersistentManagerPtr() != nullptr &&
            GetPersistentManager().HasMemoryOrCachedSerializedFile(bundlePath))
        {
            info.path = bundlePath;
            info.file = bundlePath;
            info.sharedAssetsPath = bundlePath + ".sharedAssets";
            return true;
        }
        index = listed ? scenes.sceneIndex(name) : -1;
        // Scene loads also accept the full listed path, ignoring case.
        for (int i = 0; listed && index == -1 && i < sceneCount; ++i)
        {
            const std::string path = scenes.scenePath(i);
            if (!path.empty() && path.size() == strlen(name.c_str()) && StrICmp(path.c_str(), name.c_str()) == 0)
                index = i;
        }
        if (index != -1)
            info.buildIndex = index;
    }
    if (index != -1)
    {
        info.path = scenes.scenePath(index);
        info.file = scenes.sceneLoadName(index);
    }
    // The path stays empty when no index was found or the listed scene has no path; both lead to
    // the error below.
    if (!info.path.empty())
    {
        // The fixed text takes 19 characters and the number at most 11, so 48 is ample. Build
        // index 3 gives "sharedassets3.assets".
        char shared[48];
        snprintf(shared, sizeof(shared), "sharedassets%d.assets", info.buildIndex);
        info.sharedAssetsPath = shared;
        return true;
    }
    ErrorString(Formatted("Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings or "
                          "the AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
                          "File->Build Settings...",
                          name, buildIndex));
    return false;
}

namespace
{
RuntimeSceneManager* gSceneManager = nullptr;

void CreateSceneManager(void*)
{
    // A repeated call keeps the existing manager and its scenes.
    if (gSceneManager == nullptr)
        gSceneManager = ORVEL_NEW(RuntimeSceneManager, kMemSceneManager)();
}

void DestroySceneManager(void*)
{
    if (gSceneManager != nullptr)
        ORVEL_DELETE(gSceneManager, kMemSceneManager);
    gSceneManager = nullptr;
}

// Constructing this static object is what hooks creation and destruction into the runtime's start
// and shutdown.
RegisterRuntimeInitializeAndCleanup s_SceneManagerCallbacks(&CreateSceneManager, &DestroySceneManager);
}

// Valid only between runtime initialization and cleanup; code that may run outside that span uses
// GetSceneManagerPtr and tests for null.
RuntimeSceneManager& GetSceneManager()
{
    return *gSceneManager;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return gSceneManager;
}
