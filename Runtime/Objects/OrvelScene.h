#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/LinkedList.h"

#include <set>
#include <string>

class AsyncOperation;
class AwakeFromLoadQueue;
class GarbageCollectorThreadState;
class Object;
class Transform;

/// A scene: its root transforms and its four level game managers.
class OrvelScene
{
public:
    enum LoadingState
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2
    };
    enum
    {
        kLevelGameManagerCount = 4
    };

    /// A scene with a fresh handle, no path and build index -1.
    OrvelScene();
    ~OrvelScene() { ClearRoots(); }
    OrvelScene(const OrvelScene&) = delete;
    OrvelScene& operator=(const OrvelScene&) = delete;

    /// Inserts root at the front of the scene's roots and points it at the
    /// scene, when it is in no root list.
    static void AddRootToScene(OrvelScene& scene, Transform& root);
    /// Unlinks root from whatever root list holds it; a transform in no list
    /// stays as it is. The transform keeps pointing at its last scene.
    static void RemoveRootFromScene(Transform& root, bool);
    /// Unlinks every root; nothing is destroyed.
    void ClearRoots();
    int GetRootCount();
    /// The roots, oldest first.
    void GetRoots(dynamic_array<Transform*>& out);
    /// Destroys the game object of the last root until no root is left.
    void UnloadSceneObjects();
    /// Moves every root of source in front of this scene's roots, keeping their order.
    void TakeRootsFrom(OrvelScene& source);

    /// Stores the path, the name (last component without extension) and the GUID.
    void SetPathAndGUID(const std::string& path, const OrvelGUID& guid);
    void SetName(const std::string& name) { m_Name = name; }
    void SetSharedAssetsPath(const std::string& path) { m_SharedAssetsPath = path; }
    void SetBuildIndex(int index) { m_BuildIndex = index; }
    void SetLoadingState(LoadingState state) { m_LoadingState = state; }

    int GetHandle() const { return m_Handle; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const OrvelGUID& GetGUID() const { return m_GUID; }
    int GetBuildIndex() const { return m_BuildIndex; }
    LoadingState GetLoadingState() const { return m_LoadingState; }
    bool IsLoaded() const { return m_LoadingState == kLoaded; }

    /// Takes the level managers of slots 23-26 from the queue's managers and
    /// creates those that are missing.
    void ExtractLevelGameManagers(AwakeFromLoadQueue& queue);
    /// Creates all four level managers afresh.
    void CreateLevelGameManagers();
    /// Puts the scene's level managers into the manager context.
    void RegisterLevelGameManagersWithManagerContext();
    /// Destroys the scene's level managers.
    void UnloadLevelGameManagers();
    /// Marks the scene's level managers as roots of the unused-asset collection.
    void MarkLevelGameManagerDependencies(GarbageCollectorThreadState& state);
    int GetLevelGameManagerID(int index) const { return m_LevelGameManagers[index]; }

private:
    int m_Handle;
    std::string m_Path;
    std::string m_Name;
    std::string m_SharedAssetsPath;
    OrvelGUID m_GUID;
    int m_BuildIndex;
    LoadingState m_LoadingState;
    int m_LevelGameManagers[kLevelGameManagerCount];
    List<ListNode<Transform> > m_Roots;
};

/// What a scene request resolves to.
struct SceneBuildInfo
{
    std::string path;
    std::string file;
    std::string sharedAssetsPath;
    int buildIndex = -1;
};

/// The scenes the player knows about, the active one, the stack of scenes
/// being integrated and the objects kept across single-mode loads. Main thread only.
class RuntimeSceneManager
{
public:
    enum LoadingMode
    {
        kLoadSceneSingle = 0,
        kLoadSceneAdditive = 1,
        kLoadSceneFirstScene = 2
    };

    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    /// The first scene with the handle, or null.
    virtual OrvelScene* GetScene(int handle);
    /// Moves the roots of source into destination, then unloads and removes source.
    virtual bool MergeScenes(OrvelScene* source, OrvelScene* destination);

    /// Creates and lists the scene and queues its load; the caller owns the returned reference.
    AsyncOperation* LoadSceneAsync(const std::string& path, const std::string& file, const std::string& sharedAssetsPath,
                                   const OrvelGUID& guid, int buildIndex, LoadingMode mode, bool mustCompleteNextFrame,
                                   OrvelScene*& outScene);
    /// Queues the load of scene; a single-mode load is followed by an unused-asset unload.
    AsyncOperation* LoadSceneAsyncInto(OrvelScene* scene, const std::string& file, LoadingMode mode,
                                       bool mustCompleteNextFrame);
    /// Loads the scene and waits for every queued load.
    OrvelScene* LoadScene(const std::string& path, const std::string& file, const std::string& sharedAssetsPath,
                          const OrvelGUID& guid, int buildIndex, LoadingMode mode);
    /// A loaded empty scene with four fresh level managers.
    OrvelScene* CreateScene();
    /// CreateScene, made active.
    OrvelScene* PrepareNewBootstrapScene();

    OrvelScene* FindSceneByPath(const std::string& path);
    /// ASCII case-insensitive; a name with a folder finds nothing.
    OrvelScene* FindSceneByName(const std::string& name);
    OrvelScene* FindSceneByBuildIndex(int buildIndex);
    int GetSceneCount() const { return (int)m_Scenes.size(); }
    OrvelScene* GetSceneAt(int index) const { return m_Scenes[index]; }

    /// The active scene; when none is set, the top of the integrating stack; else null.
    OrvelScene* GetActiveScene() const;
    /// The top of the integrating stack, or null.
    OrvelScene* GetIntegratingScene() const;
    /// Refused unless scene is loaded and not already active.
    bool SetActiveScene(OrvelScene* scene);
    bool UnloadScene(OrvelScene* scene);
    bool UnloadAndRemoveScene(OrvelScene* scene);
    /// Forgets loaded scenes without destroying their objects; loading scenes stay.
    void UnloadAllScenesWithoutDestroyingGameObjects();
    /// Pushes scene on the integrating stack.
    void BeginIntegrateMainThread(OrvelScene& scene);
    /// Pops the top scene, marks it loaded and makes it active when none is.
    void EndIntegrateMainThread();

    /// Keeps a root game object (or the root of a component) across single-mode loads.
    bool DontDestroyOnLoad(Object& object);
    /// The kept objects and everything they reference; forgets kept objects that are gone.
    void CollectDontDestroyOnLoadObjects(std::set<int>& out);

    static void MarkLevelGameManagerDependencies(GarbageCollectorThreadState& state);

private:
    OrvelScene* NewScene();
    void ChangeActiveScene(OrvelScene* scene);
    bool Contains(OrvelScene* scene) const;

    dynamic_array<OrvelScene*> m_Scenes;
    OrvelScene* m_ActiveScene;
    dynamic_array<OrvelScene*> m_IntegratingScenes;
    dynamic_array<int> m_DontDestroyOnLoadObjects;
    bool m_RegisteredRoots;
};

/// The manager, created at run-time initialisation.
RuntimeSceneManager& GetSceneManager();
/// The manager, or null outside run-time initialisation and clean-up.
RuntimeSceneManager* GetSceneManagerPtr();

/// What resolving a scene asks of the build's scene list and of the loaded
/// asset bundles, which live above the object model: the build settings fill
/// the scene-list hooks when they are created, the asset-bundle manager the
/// bundle hook. Without them the build lists no scene and no bundle holds one.
struct SceneSourceHooks
{
    /// The number of scenes in the build.
    int (*sceneCount)() = nullptr;
    /// The build index of the scene named name (as the build settings match
    /// names); -1 when none.
    int (*sceneIndex)(const std::string& name) = nullptr;
    /// The listed path of the scene at a valid index.
    std::string (*scenePath)(int index) = nullptr;
    /// The file name the scene at a valid index is loaded from ("level3").
    std::string (*sceneLoadName)(int index) = nullptr;
    /// The path a loaded asset bundle holds the scene under; "" when none does.
    std::string (*assetBundleScenePath)(const std::string& sceneName) = nullptr;
};
extern SceneSourceHooks gSceneSourceHooks;

/// Resolves a scene by build index, or by name when buildIndex is -1.
bool GetSceneBuildInfo(const std::string& name, int buildIndex, SceneBuildInfo& info);
/// Whether a loaded asset bundle holds the scene.
bool GetHasLateBoundSceneFromAssetBundle(const std::string& name);
