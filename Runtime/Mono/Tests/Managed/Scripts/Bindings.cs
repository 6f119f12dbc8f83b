using System;
using System.Collections.Generic;
using OrvelEngine;
using Object = OrvelEngine.Object;

// Scripts that call the object, component, game object and transform
// bindings from managed code; each test entry reports what it saw.
namespace Bindings
{
    public class Plain : DizoDadurized { }
    public class Marked : Plain, ITransformLike { }
    public class Other : DizoDadurized { }

    public class Receiver : DizoDadurized
    {
        public static int destroyFromPing;
        void Ping()
        {
            Lifecycle.Journal.Add(gameObject.name);
            int id = destroyFromPing;
            destroyFromPing = 0;
            if (id != 0)
                DestroyNow(id);
        }
        void M(float value) { Lifecycle.Journal.Add("M " + (int)(value * 2)); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void DestroyNow(int instanceID);
    }

    public static class Calls
    {
        // Creates and destroys game objects, asking each for its transform:
        // every wrapper is allocated inside a binding, so collections start
        // there. Returns how many transforms were seen.
        public static int ChurnTransformWrappers(int count)
        {
            int seen = 0;
            for (int i = 0; i < count; ++i)
            {
                GameObject gameObject = new GameObject("Churn");
                if (gameObject.transform != null)
                    ++seen;
                Object.DestroyImmediate(gameObject, false);
            }
            return seen;
        }

        // Whole numbers only: formatting reals needs culture data the fixture lacks.
        static string F(float v) { return ((int)Math.Round(v)).ToString(); }
        static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }

        static string Describe(Exception e) { return e.GetType().Name + ": " + e.Message; }

        public static string Try(Func<object> call)
        {
            try
            {
                object result = call();
                return result == null ? "null" : result.ToString();
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string DestroyNulls()
        {
            return Try(() => { Object.Destroy(null); Object.DontDestroyOnLoad(null); Object.DestroyObject(null, 0); return "fine"; });
        }

        public static string Name(Object o) { return Try(() => o.name); }
        public static string Text(Object o) { return Try(() => o.ToString()); }
        public static void Destroy(Object o) { Object.Destroy(o); }
        public static bool Exists(int instanceID) { return Object.Exists(instanceID); }

        public static string ChildAt(Transform t, int index) { return Try(() => t.GetChild(index).name); }
        public static int ChildCount(Transform t) { return t.childCount; }
        public static string LookAtOwnPosition(Transform t)
        {
            Quaternion before = t.rotation;
            t.LookAt(t.position, new Vector3(0, 1, 0));
            Quaternion after = t.rotation;
            return before.x == after.x && before.y == after.y && before.z == after.z && before.w == after.w ? "same" : "changed";
        }
        public static string LookAlongZ(Transform t)
        {
            Vector3 p = t.position;
            t.LookAt(new Vector3(p.x + 1, p.y, p.z), new Vector3(0, 1, 0));
            Vector3 forward = t.TransformDirection(new Vector3(0, 0, 1));
            return V(forward);
        }
        public static void SetAsLast(Transform t) { t.SetAsLastSibling(); }
        public static void SetAsFirst(Transform t) { t.SetAsFirstSibling(); }
        public static int SiblingIndex(Transform t) { return t.GetSiblingIndex(); }
        public static void DetachChildren(Transform t) { t.DetachChildren(); }
        public static string MovePosition(Transform t)
        {
            t.position = new Vector3(1, 2, 3);
            t.localScale = new Vector3(2, 2, 2);
            Vector3 p = t.position;
            Vector3 q = t.TransformPoint(new Vector3(1, 0, 0));
            return V(p) + " | " + V(q) + " | " + t.hasChanged;
        }
        public static string ParentName(Transform t) { return Try(() => t.parent); }
        public static string Root(Transform t) { return Try(() => t.root.name); }
        public static string Find(Transform t, string path) { return Try(() => t.Find(path)); }
        public static string IsChildOf(Transform t, Transform parent) { return Try(() => t.IsChildOf(parent)); }

        public static string Tag(GameObject go) { return Try(() => go.tag); }
        public static string CompareTag(Component c, string tag) { return Try(() => c.CompareTag(tag)); }
        public static string TransformOf(Component c) { return Try(() => c.transform.name); }

        public static string InChildren(GameObject go, Type type, bool includeInactive)
        {
            return Try(() => { Component c = go.GetComponentInChildren(type, includeInactive); return c == null ? null : c.gameObject.name; });
        }
        public static string InParent(GameObject go, Type type)
        {
            return Try(() => { Component c = go.GetComponentInParent(type); return c == null ? null : c.gameObject.name; });
        }
        public static string All(GameObject go, Type type)
        {
            return Try(() =>
            {
                Component[] found = go.GetComponents(type);
                string text = found.GetType().GetElementType().Name + ":";
                foreach (Component c in found) text += " " + c.GetType().Name;
                return text;
            });
        }
        public static string AllOfType(GameObject go, Type type)
        {
            return Try(() => go.GetComponentsOfType(type).GetType().GetElementType().Name);
        }
        public static string NullType(GameObject go) { return Try(() => go.GetComponent(null)); }

        static List<Plain> kept = new List<Plain>();
        public static string FillList(GameObject go, bool children)
        {
            int versionBefore = Version(kept);
            if (children) go.GetComponentsInChildren<Plain>(true, kept); else go.GetComponentsList<Plain>(kept);
            Plain[] items = (Plain[])typeof(List<Plain>).GetField("_items", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(kept);
            int nulls = 0;
            foreach (Plain p in items) if (p == null) nulls++;
            return kept.Count + " items, " + nulls + " nulls of " + items.Length + ", version +" + (Version(kept) - versionBefore);
        }
        static int Version(List<Plain> list)
        {
            return (int)typeof(List<Plain>).GetField("_version", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(list);
        }
        public static void ForgetList() { kept = new List<Plain>(); }

        public static string FastPath(GameObject go)
        {
            Transform fast = go.GetComponentThroughFastPath<Transform>();
            Component slow = go.GetComponent(typeof(Transform));
            return fast == slow && fast != null ? "same" : "different";
        }
        public static string FastPathOfComponent(Component c)
        {
            return Try(() => c.GetComponentThroughFastPath<Transform>() == c.transform ? "same" : "different");
        }

        public static string Broadcast(GameObject go, string message)
        {
            return Try(() => { go.BroadcastMessage(message, null, 0); return "sent"; });
        }
        public static string SendValue(GameObject go, string message, object value)
        {
            return Try(() => { go.SendMessage(message, value, 0); return "sent"; });
        }
        public static string SendTo(GameObject go, string message, int options)
        {
            return Try(() => { go.SendMessage(message, null, options); return "sent"; });
        }
        public static string NewGameObject(string name)
        {
            GameObject go = name == null ? new GameObject() : new GameObject(name);
            return go.name + " " + go.activeSelf + " " + (go.transform != null);
        }
    }
}
