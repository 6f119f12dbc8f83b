using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

// Scenes as scripts see them: a handle and the scene manager's calls.
namespace OrvelEngine.SceneManagement
{
    public partial struct Scene
    {
#pragma warning disable 0649 // set by the engine
        int m_Handle;
#pragma warning restore 0649
        public int handle { get { return m_Handle; } }


        public bool IsValid() { return IsValidInternal(m_Handle); }
        public string path { get { return GetPathInternal(m_Handle); } }
        public string name { get { return GetNameInternal(m_Handle); } }
        public bool isLoaded { get { return GetIsLoadedInternal(m_Handle); } }
        public bool isDirty { get { return GetIsDirtyInternal(m_Handle); } }
        public int buildIndex { get { return GetBuildIndexInternal(m_Handle); } }
        public int rootCount { get { return GetRootCountInternal(m_Handle); } }
        public void GetRootGameObjects(List<GameObject> rootGameObjects)
        {
            if (rootGameObjects.Capacity < rootCount)
                rootGameObjects.Capacity = rootCount;
            rootGameObjects.Clear();
            GetRootGameObjectsInternal(m_Handle, rootGameObjects);
        }
        public void GetRootGameObjectsUnchecked(object list) { GetRootGameObjectsInternal(m_Handle, list); }
    }

    public enum LoadSceneMode
    {
        Single = 0,
        Additive = 1
    }

    public partial class SceneManager
    {
        // A scene load by name or build index; null (with the scene manager's
        // error in the log) when the build holds no such scene. LoadScene
        // completes in the next frame, LoadSceneAsync over as many as it takes.
        public static void LoadScene(string sceneName) { LoadScene(sceneName, LoadSceneMode.Single); }
        public static void LoadScene(string sceneName, LoadSceneMode mode) { LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, true); }
        public static void LoadScene(int sceneBuildIndex) { LoadScene(sceneBuildIndex, LoadSceneMode.Single); }
        public static void LoadScene(int sceneBuildIndex, LoadSceneMode mode) { LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, true); }
        public static AsyncOperation LoadSceneAsync(string sceneName) { return LoadSceneAsync(sceneName, LoadSceneMode.Single); }
        public static AsyncOperation LoadSceneAsync(string sceneName, LoadSceneMode mode) { return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, false); }
        public static AsyncOperation LoadSceneAsync(int sceneBuildIndex) { return LoadSceneAsync(sceneBuildIndex, LoadSceneMode.Single); }
        public static AsyncOperation LoadSceneAsync(int sceneBuildIndex, LoadSceneMode mode) { return LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, false); }
        public static Scene GetActiveScene() { Scene s; INTERNAL_CALL_GetActiveScene(out s); return s; }
        public static bool SetActiveScene(Scene scene) { return INTERNAL_CALL_SetActiveScene(ref scene); }
        public static Scene GetSceneByPath(string scenePath) { Scene s; INTERNAL_CALL_GetSceneByPath(scenePath, out s); return s; }
        public static Scene GetSceneByName(string name) { Scene s; INTERNAL_CALL_GetSceneByName(name, out s); return s; }
        public static Scene GetSceneAt(int index) { Scene s; INTERNAL_CALL_GetSceneAt(index, out s); return s; }
        public static AsyncOperation LoadSceneAsync(string sceneName, bool additive) { return LoadSceneAsyncNameIndexInternal(sceneName, -1, additive, false); }
        public static Scene CreateScene(string sceneName) { Scene s; INTERNAL_CALL_CreateScene(sceneName, out s); return s; }
        public static bool UnloadScene(string sceneName) { return UnloadSceneNameIndexInternal(sceneName, -1); }
        public static void MergeScenes(Scene sourceScene, Scene destinationScene) { INTERNAL_CALL_MergeScenes(ref sourceScene, ref destinationScene); }
        public static void MoveGameObjectToScene(GameObject go, Scene scene) { INTERNAL_CALL_MoveGameObjectToScene(go, ref scene); }
    }
}
