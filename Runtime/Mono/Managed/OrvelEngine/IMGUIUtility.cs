using System;
using System.Reflection;

namespace OrvelEngine
{
    // The displays (0 to 7) an OnGUI method draws on; without it, display 0.
    [AttributeUsage(AttributeTargets.Method)]
    public partial class GUITargetAttribute : Attribute
    {
        internal readonly int displayMask;

        public GUITargetAttribute(int displayIndex) { displayMask = 1 << displayIndex; }

        public GUITargetAttribute(int displayIndex, int displayIndex1)
        {
            displayMask = (1 << displayIndex) | (1 << displayIndex1);
        }

        public GUITargetAttribute(int displayIndex, int displayIndex1, params int[] displayIndexList)
        {
            displayMask = (1 << displayIndex) | (1 << displayIndex1);
            foreach (int index in displayIndexList)
                displayMask |= 1 << index;
        }

        // Asked by the engine for each script class with an OnGUI: the display
        // mask of the method, -1 when it has no attribute.
        static int GetGUITargetAttrValue(Type klass, string method)
        {
            BeforeTargetQuery(klass);
            MethodInfo info = klass.GetMethod(method, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic);
            if (info == null)
                return -1;
            foreach (object attribute in info.GetCustomAttributes(true))
            {
                var target = attribute as GUITargetAttribute;
                if (target != null)
                    return target.displayMask;
            }
            return -1;
        }

        static partial void BeforeTargetQuery(Type klass);
    }

    // What the engine calls around every OnGUI: the skin of the mode asked for
    // becomes the current one, and an OnGUI that uses the automatic layout
    // gets its layout pass (entries recorded in the layout event and placed
    // at its end, their rectangles handed out in the events after it).
    // Leaving OnGUI through ExitGUI is the one exception the GUI accepts.
    public partial class GUIUtility
    {
        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            OnBeginGUI(skinMode, instanceID, useGUILayout);
            GUI.skin = GetDefaultSkin(skinMode);
            if (useGUILayout != 0)
                GUILayoutUtility.Begin(instanceID);
        }

        internal static void EndGUI(int layoutType)
        {
            OnEndGUI(layoutType);
            Event current = Event.current;
            if (layoutType != 0 && current != null && current.type == EventType.Layout)
                GUILayoutUtility.Layout();
        }

        // Whether the exception that left OnGUI or a window function was the GUI's own.
        internal static bool EndGUIFromException(Exception exception)
        {
            OnEndGUIFromException();
            while (exception is TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception is ExitGUIException;
        }

        static partial void OnBeginGUI(int skinMode, int instanceID, int useGUILayout);
        static partial void OnEndGUI(int layoutType);
        static partial void OnEndGUIFromException();
    }

    public partial class GUI
    {
        // The native window code runs a window's function through this; a
        // window without a function only draws its background.
        internal static void CallWindowDelegate(WindowFunction func, int id, GUISkin skin, int forceRect, float width,
                                                float height, GUIStyle style)
        {
            OnWindowCall(id, skin, forceRect, width, height);
            if (func != null)
                func(id);
        }

        static partial void OnWindowCall(int id, GUISkin skin, int forceRect, float width, float height);
    }
}
