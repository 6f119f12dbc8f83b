using System;
using System.Collections.Generic;
using OrvelEngine;
using OrvelEngine.SceneManagement;

// Managed callers of the scene manager; each reports what it saw.
namespace SceneCalls
{
    public static class Calls
    {
        static Scene At(int handle)
        {
            object boxed = new Scene();
            typeof(Scene).GetField("m_Handle", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).SetValue(boxed, handle);
            return (Scene)boxed;
        }

        public static string Try(Func<string> call)
        {
            try { return call(); }
            catch (ArgumentNullException e) { return "ArgumentNullException: " + e.ParamName; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static int Create(string name) { return SceneManager.CreateScene(name).handle; }
        public static string TryCreate(string name) { return Try(() => SceneManager.CreateScene(name).handle.ToString()); }
        public static string TryAt(int index) { return Try(() => SceneManager.GetSceneAt(index).name); }
        public static int Count() { return SceneManager.sceneCount; }
        public static string TrySetActive(int handle) { return Try(() => SceneManager.SetActiveScene(At(handle)).ToString()); }
        public static int ActiveHandle() { return SceneManager.GetActiveScene().handle; }
        public static int ByName(string name) { return SceneManager.GetSceneByName(name).handle; }
        public static string TryMerge(int source, int destination)
        {
            return Try(() => { SceneManager.MergeScenes(At(source), At(destination)); return "merged"; });
        }
        public static string TryMove(GameObject go, int handle)
        {
            return Try(() => { SceneManager.MoveGameObjectToScene(go, At(handle)); return "moved"; });
        }
        public static bool Unload(string name) { return SceneManager.UnloadScene(name); }
        public static bool LoadIsNull(string name) { return SceneManager.LoadSceneAsync(name, true) == null; }
        public static string Describe(int handle)
        {
            Scene s = At(handle);
            return s.IsValid() + " " + (s.name ?? "null") + " " + (s.path ?? "null") + " " + s.isLoaded + " " +
                   s.isDirty + " " + s.buildIndex + " " + s.rootCount;
        }

        static List<GameObject> stale;
        public static string Roots(int handle)
        {
            stale = new List<GameObject>();
            for (int i = 0; i < 5; ++i) stale.Add(null);
            int version = Version(stale);
            At(handle).GetRootGameObjectsUnchecked(stale);
            string text = stale.Count + " +" + (Version(stale) - version) + ":";
            foreach (GameObject go in stale) text += " " + (go == null ? "null" : go.name);
            return text;
        }
        public static string RootsIntoShortList(int handle)
        {
            List<GameObject> shortList = new List<GameObject>(0);
            string text = Try(() => { At(handle).GetRootGameObjectsUnchecked(shortList); return "filled"; });
            return text + " " + shortList.Count;
        }
        static int Version(List<GameObject> list)
        {
            return (int)typeof(List<GameObject>).GetField("_version", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(list);
        }
    }
}
