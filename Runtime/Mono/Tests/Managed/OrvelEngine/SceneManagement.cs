using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

// Scenes as scripts see them: a handle and the scene manager's calls.
namespace OrvelEngine.SceneManagement
{
    public struct Scene
    {
        int m_Handle;
        public int handle { get { return m_Handle; } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsValidInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetPathInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetNameInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsLoadedInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsDirtyInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetBuildIndexInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetRootCountInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRootGameObjectsInternal(int sceneHandle, object resultRootList);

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

    public class SceneManager
    {
        public static extern int sceneCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int sceneCountInBuildSettings { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetActiveScene(out Scene value);
        public static Scene GetActiveScene() { Scene s; INTERNAL_CALL_GetActiveScene(out s); return s; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SetActiveScene(ref Scene scene);
        public static bool SetActiveScene(Scene scene) { return INTERNAL_CALL_SetActiveScene(ref scene); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSceneByPath(string scenePath, out Scene value);
        public static Scene GetSceneByPath(string scenePath) { Scene s; INTERNAL_CALL_GetSceneByPath(scenePath, out s); return s; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSceneByName(string name, out Scene value);
        public static Scene GetSceneByName(string name) { Scene s; INTERNAL_CALL_GetSceneByName(name, out s); return s; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSceneAt(int index, out Scene value);
        public static Scene GetSceneAt(int index) { Scene s; INTERNAL_CALL_GetSceneAt(index, out s); return s; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AsyncOperation LoadSceneAsyncNameIndexInternal(string sceneName, int sceneBuildIndex, bool isAdditive, bool mustCompleteNextFrame);
        public static AsyncOperation LoadSceneAsync(string sceneName, bool additive) { return LoadSceneAsyncNameIndexInternal(sceneName, -1, additive, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CreateScene(string sceneName, out Scene value);
        public static Scene CreateScene(string sceneName) { Scene s; INTERNAL_CALL_CreateScene(sceneName, out s); return s; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool UnloadSceneNameIndexInternal(string sceneName, int sceneBuildIndex);
        public static bool UnloadScene(string sceneName) { return UnloadSceneNameIndexInternal(sceneName, -1); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MergeScenes(ref Scene sourceScene, ref Scene destinationScene);
        public static void MergeScenes(Scene sourceScene, Scene destinationScene) { INTERNAL_CALL_MergeScenes(ref sourceScene, ref destinationScene); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MoveGameObjectToScene(GameObject go, ref Scene scene);
        public static void MoveGameObjectToScene(GameObject go, Scene scene) { INTERNAL_CALL_MoveGameObjectToScene(go, ref scene); }
    }
}
