using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OrvelEngine
{
    // More managed twins of engine classes (with those of Components.cs): the
    // rest of the engine classes are represented by their nearest ancestor
    // with a twin.
    public class StateMachineBehaviour : ZevorivoroRuravu { }
    public partial class GameObject : Object
    {
        public GameObject() { Internal_CreateGameObject(this, null); }
        public GameObject(string name) { Internal_CreateGameObject(this, name); }
        public unsafe T GetComponentThroughFastPath<T>() where T : Component
        {
            CastHelper<T> helper = new CastHelper<T>();
            GetComponentFastPath(typeof(T), new IntPtr(&helper.onePointerFurtherThanT));
            return helper.t;
        }
        public Component[] GetComponents(Type type) { return (Component[])GetComponentsInternal(type, false, false, true, false, null); }
        public Array GetComponentsOfType(Type type) { return GetComponentsInternal(type, true, false, true, false, null); }
        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) { GetComponentsInternal(typeof(T), true, true, includeInactive, false, results); }
        public void GetComponentsList<T>(List<T> results) { GetComponentsInternal(typeof(T), true, false, true, false, results); }
        public Component AddComponent(Type componentType) { return Internal_AddComponentWithType(componentType); }
        public OrvelEngine.SceneManagement.Scene scene { get { OrvelEngine.SceneManagement.Scene v; INTERNAL_get_scene(out v); return v; } }
    }
    public partial class RectTransform : Transform
    {
        static int ReapplyCount;
        static void SendReapplyDrivenProperties(RectTransform driven) { if (driven != null) ReapplyCount++; }
        public static int GetReapplyCount() { return ReapplyCount; }
    }
    public sealed partial class Canvas : Behaviour
    {
        public delegate void WillRenderCanvases();
        public static event WillRenderCanvases willRenderCanvases;
        // Called by the engine once per frame before the canvases rebuild their batches.
        static void SendWillRenderCanvases() { if (willRenderCanvases != null) willRenderCanvases(); }
        // Test support: a handler that counts its calls and then throws.
        // Adding it starts the count again; RemoveFailingHandler takes it away.
        static int FailingHandlerCalls;
        static void FailingHandler() { FailingHandlerCalls++; throw new InvalidOperationException("will render failed"); }
        public static void AddFailingHandler()
        {
            RemoveFailingHandler();
            FailingHandlerCalls = 0;
            willRenderCanvases += FailingHandler;
        }
        public static void RemoveFailingHandler() { willRenderCanvases -= FailingHandler; }
        public static int GetFailingHandlerCalls() { return FailingHandlerCalls; }
    }

    // Run once per loading of the engine assembly.
    public static class ClassLibraryInitializer
    {
        public static int InitCount;
        static void Init() { InitCount++; }
        public static int GetInitCount() { return InitCount; }
    }
}
