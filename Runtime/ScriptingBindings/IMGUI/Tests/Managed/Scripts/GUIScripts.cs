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

    // Laid out in an area of 200 x 100: a box holding two entries, the second
    // 30 wide; every repaint journals the box's and the entries' rectangles
    // (area coordinates) and the clip of a group of negative size pushed after
    // them. Offsets(sign) gives the styles their offsets, positive or negative.
    public class LaysOut : DizoDadurized
    {
        static GUIStyle s_Box;
        static GUIStyle s_Item;

        public static void Offsets(int sign)
        {
            s_Box = new GUIStyle();
            s_Box.padding = new RectOffset(5 * sign, 5 * sign, 5 * sign, 5 * sign);
            s_Item = new GUIStyle();
            s_Item.margin = new RectOffset(2 * sign, 3 * sign, 4 * sign, 6 * sign);
            s_Item.overflow = new RectOffset(sign, sign, sign, sign);
            s_Item.border = new RectOffset(3 * sign, 3 * sign, 3 * sign, 3 * sign);
            if (sign > 0)
                s_Item.fixedHeight = 20;
            else
                s_Item.padding = new RectOffset(-100, -100, -100, -100);
        }

        static string R(Rect r) { return (int)r.m_XMin + " " + (int)r.m_YMin + " " + (int)r.m_Width + " " + (int)r.m_Height; }

        void OnGUI()
        {
            GUILayout.BeginArea(new Rect { m_XMin = 10, m_YMin = 20, m_Width = 200, m_Height = 100 });
            GUILayout.BeginVertical(s_Box);
            GUILayout.Label("a", s_Item);
            Rect a = GUILayoutUtility.GetLastRect();
            GUILayout.Label("b", s_Item, GUILayout.Width(30));
            Rect b = GUILayoutUtility.GetLastRect();
            GUILayout.EndVertical();
            Rect box = GUILayoutUtility.GetLastRect();
            GUI.BeginGroup(new Rect { m_XMin = 5, m_YMin = 5, m_Width = -50, m_Height = -50 });
            Rect clip = GUIClip.visibleRect;
            GUI.EndGroup();
            GUILayout.EndArea();
            if (Event.current.type == EventType.Repaint)
                GUIUtility.journal += R(box) + "|" + R(a) + "|" + R(b) + "|clip " + R(clip) + ";";
        }
    }

    // Lays out one label and then draws two: the layout of the event before
    // does not match.
    public class Mismatched : DizoDadurized
    {
        void OnGUI()
        {
            GUILayout.BeginArea(new Rect { m_XMin = 0, m_YMin = 0, m_Width = 100, m_Height = 100 });
            GUILayout.Label("one");
            if (Event.current.type != EventType.Layout)
                GUILayout.Label("two");
            GUILayout.EndArea();
        }
    }

    // What OnGUI sees of the skin: the current one, its button style, the style
    // a control given none draws in, a style found by name twice over.
    public class SkinUser : DizoDadurized
    {
        void OnGUI()
        {
            GUISkin skin = GUI.skin;
            GUIStyle named = "box";
            GUIStyle unknown = "nosuchstyle";
            unknown = "nosuchstyle";
            GUIUtility.journal += (skin == null ? "no skin" : skin.name) + " " +
                                  (skin != null && skin.button != null ? skin.button.name : "-") + " " +
                                  (named == GUIStyle.none ? "none" : named.name) + " " +
                                  (unknown == GUIStyle.none ? "none" : unknown.name) + ";";
        }
    }

    public static class Skins
    {
        // A skin with a named button and box style, as the built-in one has.
        public static GUISkin Make(string name)
        {
            GUISkin skin = (GUISkin)ZevorivoroRuravu.CreateInstance(typeof(GUISkin));
            skin.name = name;
            skin.button = new GUIStyle();
            skin.button.name = "button";
            skin.box = new GUIStyle();
            skin.box.name = "box";
            return skin;
        }

        // A style's offsets read through its own native style and written back.
        public static string Offsets()
        {
            GUIStyle style = new GUIStyle();
            RectOffset padding = style.padding;
            padding.left = 7;
            style.margin = new RectOffset(1, 2, 3, 4);
            style.overflow.bottom = -3;
            RectOffset kept = new GUIStyle { border = new RectOffset(9, 8, 7, 6) }.border;
            return style.padding.left + " " + style.margin.left + style.margin.right + style.margin.top +
                   style.margin.bottom + " " + style.overflow.bottom + " " + (padding == style.padding) + " " +
                   kept.left + kept.bottom;
        }

        // An offset read from a style outlives every other reference to it.
        public static RectOffset OffsetOfADroppedStyle()
        {
            GUIStyle style = new GUIStyle();
            style.padding = new RectOffset(11, 12, 13, 14);
            return style.padding;
        }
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
