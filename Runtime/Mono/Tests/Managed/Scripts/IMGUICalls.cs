using System;
using System.Collections.Generic;
using System.Reflection;
using OrvelEngine;

// Managed callers of the immediate-mode GUI calls; each reports what it saw
// as text, exceptions as "Type: message".
namespace IMGUICalls
{
    public static class Calls
    {
        internal static string Describe(Exception e)
        {
            if (e is TargetInvocationException && e.InnerException != null)
                e = e.InnerException;
            return e.GetType().Name + ": " + e.Message;
        }

        internal static string Run(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        static object Private(Event e, string method, params object[] arguments)
        {
            MethodInfo info = typeof(Event).GetMethod(method, BindingFlags.Instance | BindingFlags.NonPublic);
            return info.Invoke(e, arguments);
        }

        static Event Disposed()
        {
            var e = new Event();
            e.Dispose();
            return e;
        }

        // The field accessors as a script sees them.
        public static string Fields()
        {
            var e = new Event(1);
            string initial = e.rawType + " " + e.displayIndex + " " + e.button + " [" + e.commandName + "] " +
                             (e.commandName != null);
            e.keyCode = (KeyCode)0x12345;
            e.mousePosition = new Vector2 { x = 3, y = 4 };
            e.delta = new Vector2 { x = -1, y = 2.5f };
            e.button = 2;
            e.modifiers = EventModifiers.Shift | EventModifiers.Alt;
            e.pressure = 0.5f;
            e.clickCount = 3;
            e.character = 'q';
            e.commandName = "Copy";
            e.displayIndex = 2;
            e.type = EventType.KeyDown;
            string after = (int)e.keyCode + " " + e.mousePosition.x + "," + e.mousePosition.y + " " + e.delta.x + "," +
                           e.delta.y + " " + e.button + " " + e.modifiers + " " + e.shift + " " + e.pressure + " " +
                           e.clickCount + " " + e.character + " " + e.commandName + " " + e.displayIndex + " " +
                           e.rawType + " " + e.isKey;
            e.commandName = null;
            after += " [" + e.commandName + "]";
            e.Use();
            after += " " + e.rawType;
            e.Dispose();
            return initial + " | " + after;
        }

        // A copy is independent of its source; a disposed source raises.
        public static string Copy()
        {
            var source = new Event();
            source.commandName = "Paste";
            source.button = 1;
            var copy = new Event(source);
            copy.commandName = "Cut";
            copy.button = 4;
            string text = source.commandName + " " + source.button + " " + copy.commandName + " " + copy.button;
            text += " | " + Run(() => Private(Disposed(), "InitCopy", new object[] {Disposed()}));
            text += " | " + Run(() => Private(Disposed(), "InitCopy", new object[] {null}));
            return text;
        }

        // Cleanup twice and Cleanup without a native event do nothing.
        public static string CleanupTwice()
        {
            var e = new Event();
            return Run(() => { Private(e, "Cleanup"); Private(e, "Cleanup"); }) + " " + Run(() => Disposed().Dispose());
        }

        // A command name of 1 MiB is stored whole.
        public static string LongCommandName()
        {
            var e = new Event();
            e.commandName = new string('x', 1 << 20);
            int length = e.commandName.Length;
            e.Dispose();
            return length.ToString();
        }

        // Events left to the collector while a script makes large strings: the
        // collections those allocations start run while the runtime's
        // finalizer thread frees the events found before. Returns the
        // characters made.
        public static string FinalizedWhileAllocating()
        {
            long characters = 0;
            for (int round = 0; round < 100; ++round)
            {
                for (int i = 0; i < 50; ++i)
                    new Event();
                characters += new string('x', 1 << 20).Length;
            }
            return characters.ToString();
        }

        static List<KeyValuePair<string, Action<Event>>> InstanceCalls()
        {
            var calls = new List<KeyValuePair<string, Action<Event>>>();
            Action<string, Action<Event>> add = (name, call) => calls.Add(new KeyValuePair<string, Action<Event>>(name, call));
            add("rawType", e => { var v = e.rawType; });
            add("type", e => { var v = e.type; });
            add("type=", e => e.type = EventType.Used);
            add("GetTypeForControl", e => e.GetTypeForControl(1));
            add("mousePosition", e => { var v = e.mousePosition; });
            add("mousePosition=", e => e.mousePosition = new Vector2 { x = 1, y = 1 });
            add("delta", e => { var v = e.delta; });
            add("delta=", e => e.delta = new Vector2 { x = 1, y = 1 });
            add("button", e => { var v = e.button; });
            add("button=", e => e.button = 1);
            add("modifiers", e => { var v = e.modifiers; });
            add("modifiers=", e => e.modifiers = EventModifiers.Shift);
            add("pressure", e => { var v = e.pressure; });
            add("pressure=", e => e.pressure = 1);
            add("clickCount", e => { var v = e.clickCount; });
            add("clickCount=", e => e.clickCount = 1);
            add("character", e => { var v = e.character; });
            add("character=", e => e.character = 'a');
            add("commandName", e => { var v = e.commandName; });
            add("commandName=", e => e.commandName = "a");
            add("keyCode", e => { var v = e.keyCode; });
            add("keyCode=", e => e.keyCode = KeyCode.Tab);
            add("displayIndex", e => { var v = e.displayIndex; });
            add("displayIndex=", e => e.displayIndex = 1);
            add("Use", e => e.Use());
            add("PopEvent", e => Event.PopEvent(e));
            return calls;
        }

        // Every instance call on a null and on a disposed event: the calls
        // that did not raise the null-reference exception ("GetRef" from the
        // native side; a null receiver is refused before the call), space
        // separated.
        public static string CallsWithoutGetRef()
        {
            var missing = new List<string>();
            foreach (Event target in new[] {null, Disposed()})
                foreach (var call in InstanceCalls())
                {
                    string raised = Run(() => call.Value(target));
                    bool refused = target == null && call.Key != "PopEvent"
                                       ? raised.StartsWith("NullReferenceException: ")
                                       : raised == "NullReferenceException: GetRef";
                    if (!refused)
                        missing.Add((target == null ? "null." : "disposed.") + call.Key);
                }
            return string.Join(" ", missing.ToArray());
        }

        public static int CallCount() { return InstanceCalls().Count; }

        // Key codes at the edges of their groups, each through an event, as names.
        public static string KeyCodes()
        {
            var e = new Event();
            var names = new List<string>();
            foreach (int code in new[] {8, 48, 64, 91, 122, 127, 160, 255, 256, 272, 277, 281, 296, 300, 310, 322, 323,
                                        329, 330, 349, 350, 369, 569, 570})
            {
                e.keyCode = (KeyCode)code;
                names.Add(e.keyCode.ToString());
            }
            e.Dispose();
            return Enum.GetValues(typeof(KeyCode)).Length + " " + string.Join(" ", names.ToArray());
        }

        // PopEvent on the queue: false and the event untouched when empty.
        public static string Pop()
        {
            var e = new Event();
            e.button = 7;
            bool popped = Event.PopEvent(e);
            string text = Event.GetEventCount() + " " + popped + " " + e.button + " " + e.rawType;
            e.Dispose();
            return text;
        }

        public static string PopInto(Event e)
        {
            int before = Event.GetEventCount();
            bool popped = Event.PopEvent(e);
            return before + " " + popped + " " + Event.GetEventCount() + " " + e.rawType + " " + e.button + " " +
                   e.commandName;
        }

        // type and rawType of a mouse down on a display: filtered, stored.
        public static string Types(int displayIndex, int controlID)
        {
            var e = new Event(displayIndex);
            e.type = EventType.MouseDown;
            string text = e.type + " " + e.rawType + " " + e.GetTypeForControl(controlID);
            e.Dispose();
            return text;
        }

        public static Event NewEvent() { return new Event(); }
        public static void Dispose(Event e) { e.Dispose(); }

        public static string Layout()
        {
            var bounds = GUILayoutUtility.GetWindowsBounds();
            var missing = GUILayoutUtility.GetWindowRect(12345);
            GUILayoutUtility.MoveWindow(12345, new Rect { m_XMin = 1, m_YMin = 2, m_Width = 3, m_Height = 4 });
            return new GUISettings().cursorFlashSpeed + " " + bounds.m_Width + " " + missing.m_Width;
        }
    }
}

namespace IMGUICalls
{
    public static class Current
    {
        // The current event as scripts see it: its button and display, or "none".
        public static string Describe()
        {
            Event e = Event.current;
            return e == null ? "none" : e.button + " " + e.displayIndex + " " + e.rawType;
        }
    }
}

namespace IMGUICalls
{
    public static class Utility
    {
        // Differences between permanent IDs, with a control ID between the second and third.
        public static string PermanentIds()
        {
            int a = GUIUtility.GetPermanentControlID();
            int b = GUIUtility.GetPermanentControlID();
            int c = GUIUtility.GetControlID(0, FocusType.Passive);
            int d = GUIUtility.GetPermanentControlID();
            return (b - a) + " " + (c - b) + " " + (d - c);
        }

        public static string Skins()
        {
            GUISkin builtin = GUIUtility.Internal_GetBuiltinSkin(0);
            string text = (builtin == null).ToString();
            foreach (int n in new[] {0, 5, -1})
                text += " " + ReferenceEquals(GUIUtility.Internal_GetDefaultSkin(n), builtin);
            return text;
        }

        public static string Controls()
        {
            int hot = GUIUtility.hotControl, keyboard = GUIUtility.keyboardControl;
            GUIUtility.hotControl = 41;
            GUIUtility.keyboardControl = 42;
            GUIUtility.mouseUsed = true;
            string text = GUIUtility.hotControl + " " + GUIUtility.keyboardControl + " " + GUIUtility.mouseUsed + " " +
                          GUIUtility.hasModalWindow + " " + GUIUtility.pixelsPerPoint + " " + GUIUtility.guiDepth;
            GUIUtility.hotControl = hot;
            GUIUtility.keyboardControl = keyboard;
            GUIUtility.mouseUsed = false;
            return text;
        }

        public static string CopyBuffer(string text)
        {
            GUIUtility.systemCopyBuffer = text;
            return GUIUtility.systemCopyBuffer;
        }

        // Push, unclip and clip back, pop; then a singular matrix, refused.
        public static string Clips()
        {
            Rect before = GUIClip.GetTopRect();
            GUIClip.Push(new Rect { m_XMin = 10, m_YMin = 20, m_Width = 100, m_Height = 50 }, new Vector2 { },
                         new Vector2 { }, false);
            Vector2 unclipped = GUIClip.Unclip(new Vector2 { x = 1, y = 2 });
            Vector2 clipped = GUIClip.Clip(unclipped);
            Rect top = GUIClip.GetTopRect();
            GUIClip.Pop();
            Rect after = GUIClip.GetTopRect();
            GUIClip.SetMatrix(new Matrix4x4());
            Matrix4x4 kept = GUIClip.GetMatrix();
            return unclipped.x + "," + unclipped.y + " " + clipped.x + "," + clipped.y + " " + top.m_XMin + "," +
                   top.m_YMin + "," + top.m_Width + "," + top.m_Height + " " +
                   (after.m_Width == before.m_Width && after.m_XMin == before.m_XMin) + " " + kept.m00 + " " +
                   kept.m33 + " " + GUIClip.enabled;
        }

        public static string UnbalancedPop()
        {
            GUIClip.Pop();
            return GUIClip.topmostRect.m_Width.ToString();
        }
    }
}

namespace IMGUICalls
{
    public static class GUICalls
    {
        static string Text(string text) { return text == null ? "null" : text; }

        // Colours round-trip exactly; the flags and the depth as set.
        public static string State()
        {
            var colour = new Color { r = 0.1f, g = 0.2f, b = 0.3f, a = 0.4f };
            GUI.color = colour;
            GUI.backgroundColor = new Color { r = 1, g = 0.5f, b = 0.25f, a = 0.125f };
            GUI.contentColor = new Color { r = 0.7f, g = 0.8f, b = 0.9f, a = 1 };
            GUI.changed = true;
            GUI.enabled = false;
            GUI.depth = -3;
            Color c = GUI.color, b = GUI.backgroundColor, n = GUI.contentColor;
            return (c.r == 0.1f && c.g == 0.2f && c.b == 0.3f && c.a == 0.4f) + " " + b.g + " " + b.a + " " + n.b + " " +
                   GUI.changed + " " + GUI.enabled + " " + GUI.depth;
        }

        public static string Tooltips() { return Text(GUI.Internal_GetTooltip()) + " " + Text(GUI.Internal_GetMouseTooltip()); }
        public static void SetTooltip(string text) { GUI.Internal_SetTooltip(text); }
        public static bool PageScrollbars() { return GUI.usePageScrollbars; }
        public static void Focus(int id) { GUI.FocusWindow(id); }
        public static void Unfocus() { GUI.UnfocusWindow(); }
        public static string FocusedControlName() { return "[" + GUI.GetNameOfFocusedControl() + "]"; }
    }
}

namespace IMGUICalls
{
    // The draw calls with a null content, through a style the test edition
    // makes: drawn as empty content (the missing content is logged).
    public static class NullContent
    {
        public static string Draw()
        {
            var style = new GUIStyle();
            object ptr = typeof(GUIStyle).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic).GetValue(style);
            var flags = BindingFlags.Static | BindingFlags.NonPublic;
            var rect = new Rect { m_XMin = 1, m_YMin = 2, m_Width = 30, m_Height = 20 };
            string text = "";
            foreach (string name in new[] {"INTERNAL_CALL_DoLabel", "INTERNAL_CALL_DoButton"})
            {
                object[] arguments = {rect, null, ptr};
                object result = typeof(GUI).GetMethod(name, flags).Invoke(null, arguments);
                text += (result == null ? "drawn" : result.ToString()) + " ";
            }
            object[] toggle = {rect, 5, true, null, ptr};
            text += typeof(GUI).GetMethod("INTERNAL_CALL_DoToggle", flags).Invoke(null, toggle);
            GC.KeepAlive(style);
            return text;
        }
    }
}
