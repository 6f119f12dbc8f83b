using System;
using System.Runtime.CompilerServices;
using OrvelEngine;

namespace GUIFixtures
{
    public class Calm : DizoDadurized
    {
        void OnGUI() { GUIUtility.journal += "OnGUI;"; }
    }

    public class ReadsEvent : DizoDadurized
    {
        void OnGUI() { GUIUtility.journal += "OnGUI " + Event.current.type + ";"; }
    }

    public class LeavesEarly : DizoDadurized
    {
        void OnGUI() { throw new ExitGUIException(); }
    }

    public class Throws : DizoDadurized
    {
        void OnGUI() { throw new InvalidOperationException("broken GUI"); }
    }

    public class OnDisplaysOneAndTwo : DizoDadurized
    {
        [GUITarget(1, 2)]
        void OnGUI() { }
    }

    public class OnFourDisplays : DizoDadurized
    {
        [GUITarget(0, 3, 5, 7)]
        void OnGUI() { }
    }

    public class AskingThrows : DizoDadurized
    {
        void OnGUI() { }
    }

    // Window functions for the window tests.
    public static class WindowFunctions
    {
        public static GUI.WindowFunction Recording() { return id => { GUIUtility.journal += "fn " + id + ";"; }; }

        public static GUI.WindowFunction Dragging()
        {
            return id => { GUIUtility.journal += "drag " + id + ";"; WindowCalls.DragWindow(0, 0, 1000, 1000); };
        }

        public static GUI.WindowFunction ExitingGUI() { return id => { throw new ExitGUIException(); }; }

        public static GUI.WindowFunction Broken()
        {
            return id => { throw new InvalidOperationException("broken window"); };
        }

        public static GUISkin Skin() { return new GUISkin(); }
    }

    public static class WindowCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DragWindow(float x, float y, float width, float height);
    }

    // The GUI's value classes as script fields, for their stored forms.
    public class StyleFields : DizoDadurized
    {
        public GUIStyle style;
        public RectOffset offset;
    }

    public static class Journal
    {
        public static string Take()
        {
            string taken = GUIUtility.journal;
            GUIUtility.journal = "";
            return taken;
        }
    }
}
