using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OrvelEngine
{
    // More managed twins of engine classes (with those of Components.cs): the
    // rest of the engine classes are represented by their nearest ancestor
    // with a twin.
    public class StateMachineBehaviour : ZevorivoroRuravu { }
    public class GameObject : Object
    {
        public GameObject() { Internal_CreateGameObject(this, null); }
        public GameObject(string name) { Internal_CreateGameObject(this, name); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject CreatePrimitive(int type);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component GetComponent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Component GetComponentFastPath(Type type, IntPtr oneFurtherThanResultValue);
        public unsafe T GetComponentThroughFastPath<T>() where T : Component
        {
            CastHelper<T> helper = new CastHelper<T>();
            GetComponentFastPath(typeof(T), new IntPtr(&helper.onePointerFurtherThanT));
            return helper.t;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component GetComponentByName(string type);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component GetComponentInChildren(Type type, bool includeInactive);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component GetComponentInParent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Array GetComponentsInternal(Type type, bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive, bool reverse, object resultList);
        public Component[] GetComponents(Type type) { return (Component[])GetComponentsInternal(type, false, false, true, false, null); }
        public Array GetComponentsOfType(Type type) { return GetComponentsInternal(type, true, false, true, false, null); }
        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) { GetComponentsInternal(typeof(T), true, true, includeInactive, false, results); }
        public void GetComponentsList<T>(List<T> results) { GetComponentsInternal(typeof(T), true, false, true, false, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component AddComponentInternal(string className);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Component Internal_AddComponentWithType(Type componentType);
        public Component AddComponent(Type componentType) { return Internal_AddComponentWithType(componentType); }
        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int layer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetActive(bool value);
        public extern bool activeSelf { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool activeInHierarchy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetActiveRecursively(bool state);
        public extern bool isStatic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal extern bool isStaticBatchable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string tag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool CompareTag(string tag);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject FindGameObjectWithTag(string tag);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject[] FindGameObjectsWithTag(string tag);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SendMessageUpwards(string methodName, object value, int options);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SendMessage(string methodName, object value, int options);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void BroadcastMessage(string methodName, object value, int options);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateGameObject(GameObject mono, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject Find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_scene(out OrvelEngine.SceneManagement.Scene value);
        public OrvelEngine.SceneManagement.Scene scene { get { OrvelEngine.SceneManagement.Scene v; INTERNAL_get_scene(out v); return v; } }
    }
    public class RectTransform : Transform
    {
        static int ReapplyCount;
        static void SendReapplyDrivenProperties(RectTransform driven) { if (driven != null) ReapplyCount++; }
        public static int GetReapplyCount() { return ReapplyCount; }
    }
    public class Collision { }
    public class Collision2D { }

    // Run once per loading of the engine assembly.
    public static class ClassLibraryInitializer
    {
        public static int InitCount;
        static void Init() { InitCount++; }
        public static int GetInitCount() { return InitCount; }
    }
}
