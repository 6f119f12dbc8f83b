using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using OrvelEngine;

// Managed callers of the GUI style calls; each reports what it saw as text,
// exceptions as "Type: message".
namespace IMGUICalls
{
    public static class Styles
    {
        const BindingFlags kInstance = BindingFlags.Instance | BindingFlags.NonPublic;

        static string Run(Action action) { return Calls.Run(action); }

        static object Private(object target, Type type, string method, params object[] arguments)
        {
            return type.GetMethod(method, kInstance).Invoke(target, arguments);
        }

        static object PrivateStatic(Type type, string method, params object[] arguments)
        {
            return type.GetMethod(method, BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, arguments);
        }

        public static IntPtr PtrOf(object owner)
        {
            return (IntPtr)owner.GetType().GetField("m_Ptr", kInstance).GetValue(owner);
        }

        static string Colour(Color c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }

        static Rect R(float x, float y, float width, float height)
        {
            return new Rect { m_XMin = x, m_YMin = y, m_Width = width, m_Height = height };
        }

        static GUIStyleState[] States(GUIStyle s)
        {
            return new[] {s.normal, s.hover, s.active, s.focused, s.onNormal, s.onHover, s.onActive, s.onFocused};
        }

        public static GUIStyle NewStyle() { return new GUIStyle(); }
        public static GUIStyleState NewState() { return new GUIStyleState(); }

        // A new style's rich text, stretch width, stretch height and word
        // wrap, then its other fields and the text colour of its eight states.
        public static string Defaults()
        {
            var s = new GUIStyle();
            string text = s.richText + " " + s.stretchWidth + " " + s.stretchHeight + " " + s.wordWrap + " | [" + s.name +
                          "] " + (s.font == null) + " " + s.alignment + " " + s.clipping + " " + s.imagePosition + " " +
                          s.fixedWidth + " " + s.fixedHeight + " " + s.fontSize + " " + s.fontStyle + " " +
                          s.contentOffset.x + "," + s.contentOffset.y + " |";
            foreach (GUIStyleState state in States(s))
                text += " " + Colour(state.textColor) + (state.background == null ? "" : " background");
            return text;
        }

        // Every field set then read back, on the style and on a copy of it.
        public static string Fields()
        {
            var s = new GUIStyle();
            s.name = "box";
            s.imagePosition = ImagePosition.TextOnly;
            s.alignment = TextAnchor.LowerRight;
            s.wordWrap = true;
            s.clipping = TextClipping.Clip;
            s.contentOffset = new Vector2 {x = 1.5f, y = -2};
            s.fixedWidth = 30;
            s.fixedHeight = 12;
            s.stretchWidth = false;
            s.stretchHeight = true;
            s.fontSize = 17;
            s.fontStyle = FontStyle.Italic;
            s.richText = false;
            s.hover.textColor = new Color {r = 0.25f, g = 0.5f, b = 0.75f, a = 1};
            var copy = new GUIStyle(s);
            copy.name = "copy";
            copy.fontSize = 3;
            return s.name + " " + s.imagePosition + " " + s.alignment + " " + s.wordWrap + " " + s.clipping + " " +
                   s.contentOffset.x + "," + s.contentOffset.y + " " + s.fixedWidth + " " + s.fixedHeight + " " +
                   s.stretchWidth + " " + s.stretchHeight + " " + s.fontSize + " " + s.fontStyle + " " + s.richText +
                   " | " + copy.name + " " + copy.fontSize + " " + copy.alignment + " " + Colour(copy.hover.textColor);
        }

        public static string Fonts(GUIStyle s, Font f)
        {
            s.font = f;
            string text = ReferenceEquals(s.font, f) + " " + ReferenceEquals(Private(s, typeof(GUIStyle),
                                                                                     "GetFontInternalDuringLoadingThread"), f);
            s.font = null;
            return text + " " + (s.font == null);
        }

        public static string Backgrounds(GUIStyleState state, Texture2D texture)
        {
            state.background = texture;
            string text = ReferenceEquals(state.background, texture) + " " +
                          ReferenceEquals(Private(state, typeof(GUIStyleState), "GetBackgroundInternalFromDeserialization"),
                                          texture);
            state.background = null;
            return text + " " + (state.background == null);
        }

        // The state made by a script copied into the style's hover state.
        public static void AssignHover(GUIStyle style, GUIStyleState source) { style.hover = source; }

        // The four values at source copied into the style's offset idx.
        public static void AssignOffset(GUIStyle style, int idx, IntPtr source)
        {
            Private(style, typeof(GUIStyle), "AssignRectOffset", idx, source);
        }

        public static IntPtr OffsetPtr(GUIStyle style, int idx)
        {
            return (IntPtr)Private(style, typeof(GUIStyle), "GetRectOffsetPtr", idx);
        }

        // The state and offset calls with indices out of range, in order.
        public static string BadIndices()
        {
            var s = new GUIStyle();
            var state = new GUIStyleState();
            IntPtr source = PtrOf(state);
            var results = new List<string>();
            foreach (int i in new[] {-1, 8})
            {
                results.Add(Run(() => Private(s, typeof(GUIStyle), "GetStyleStatePtr", i)));
                results.Add(Run(() => Private(s, typeof(GUIStyle), "AssignStyleState", i, source)));
            }
            foreach (int i in new[] {-1, 4})
            {
                results.Add(Run(() => Private(s, typeof(GUIStyle), "GetRectOffsetPtr", i)));
                results.Add(Run(() => Private(s, typeof(GUIStyle), "AssignRectOffset", i, source)));
            }
            var distinct = new List<string>();
            foreach (string result in results)
                if (!distinct.Contains(result.Split(':')[0]))
                    distinct.Add(result.Split(':')[0]);
            GC.KeepAlive(state);
            return results.Count + " " + string.Join(" ", distinct.ToArray()) + " | " + Colour(s.normal.textColor) +
                   " " + Colour(s.onFocused.textColor);
        }

        static List<KeyValuePair<string, Action<GUIStyle>>> StyleCalls()
        {
            var calls = new List<KeyValuePair<string, Action<GUIStyle>>>();
            Action<string, Action<GUIStyle>> add =
                (name, call) => calls.Add(new KeyValuePair<string, Action<GUIStyle>>(name, call));
            var content = new GUIContent("x");
            var rect = R(0, 0, 10, 10);
            add("name", s => { var v = s.name; });
            add("name=", s => s.name = "a");
            add("normal", s => { var v = s.normal; });
            add("normal=", s => s.normal = new GUIStyleState());
            add("GetRectOffsetPtr", s => Private(s, typeof(GUIStyle), "GetRectOffsetPtr", 0));
            add("AssignRectOffset", s => Private(s, typeof(GUIStyle), "AssignRectOffset", 0, IntPtr.Zero));
            add("imagePosition", s => { var v = s.imagePosition; });
            add("imagePosition=", s => s.imagePosition = ImagePosition.ImageOnly);
            add("alignment", s => { var v = s.alignment; });
            add("alignment=", s => s.alignment = TextAnchor.MiddleCenter);
            add("wordWrap", s => { var v = s.wordWrap; });
            add("wordWrap=", s => s.wordWrap = true);
            add("clipping", s => { var v = s.clipping; });
            add("clipping=", s => s.clipping = TextClipping.Clip);
            add("contentOffset", s => { var v = s.contentOffset; });
            add("contentOffset=", s => s.contentOffset = new Vector2());
            add("Internal_clipOffset", s => Private(s, typeof(GUIStyle), "INTERNAL_get_Internal_clipOffset", new Vector2()));
            add("Internal_clipOffset=", s => Private(s, typeof(GUIStyle), "INTERNAL_set_Internal_clipOffset", new Vector2()));
            add("fixedWidth", s => { var v = s.fixedWidth; });
            add("fixedWidth=", s => s.fixedWidth = 1);
            add("fixedHeight", s => { var v = s.fixedHeight; });
            add("fixedHeight=", s => s.fixedHeight = 1);
            add("stretchWidth", s => { var v = s.stretchWidth; });
            add("stretchWidth=", s => s.stretchWidth = false);
            add("stretchHeight", s => { var v = s.stretchHeight; });
            add("stretchHeight=", s => s.stretchHeight = true);
            add("font", s => { var v = s.font; });
            add("font=", s => s.font = null);
            add("GetFontInternalDuringLoadingThread", s => Private(s, typeof(GUIStyle), "GetFontInternalDuringLoadingThread"));
            add("fontSize", s => { var v = s.fontSize; });
            add("fontSize=", s => s.fontSize = 1);
            add("fontStyle", s => { var v = s.fontStyle; });
            add("fontStyle=", s => s.fontStyle = FontStyle.Bold);
            add("richText", s => { var v = s.richText; });
            add("richText=", s => s.richText = false);
            // The wrappers of the static calls refuse before passing a pointer.
            add("lineHeight", s => { var v = s.lineHeight; });
            add("Draw", s => s.Draw(rect, content, false, false, false, false));
            add("Draw2", s => s.Draw(rect, content, 1, false));
            add("DrawCursor", s => s.DrawCursor(rect, content, 0, new Color()));
            add("CalcSize", s => s.CalcSize(content));
            add("CalcHeight", s => s.CalcHeight(content, 10));
            add("CalcMinMaxWidth", s => { float a, b; s.CalcMinMaxWidth(content, out a, out b); });
            add("GetCursorPixelPosition", s => s.GetCursorPixelPosition(rect, content, 0));
            add("GetCursorStringIndex", s => s.GetCursorStringIndex(rect, content, new Vector2()));
            add("GUI.Label", s => GUI.Label(rect, content, s));
            add("GUI.Button", s => GUI.Button(rect, content, s));
            add("GUI.Toggle", s => GUI.Toggle(rect, true, content, s));
            add("copy", s => new GUIStyle(s));
            return calls;
        }

        static List<KeyValuePair<string, Action<GUIStyleState>>> StateCalls()
        {
            var calls = new List<KeyValuePair<string, Action<GUIStyleState>>>();
            Action<string, Action<GUIStyleState>> add =
                (name, call) => calls.Add(new KeyValuePair<string, Action<GUIStyleState>>(name, call));
            add("background", s => { var v = s.background; });
            add("background=", s => s.background = null);
            add("GetBackgroundInternalFromDeserialization",
                s => Private(s, typeof(GUIStyleState), "GetBackgroundInternalFromDeserialization"));
            add("textColor", s => { var v = s.textColor; });
            add("textColor=", s => s.textColor = new Color());
            return calls;
        }

        static bool Refused(bool isNull, string raised)
        {
            if (isNull)
                return raised.StartsWith("NullReferenceException: ") || raised.StartsWith("TargetException: ") ||
                       raised.StartsWith("ArgumentException: ");
            return raised == "NullReferenceException: GetRef";
        }

        // Every call on a null and on a disposed style and state: the calls
        // that were not refused, space separated; then how many were tried,
        // and whether Cleanup twice and Cleanup of a null pointer are harmless.
        public static string CallsWithoutGetRef()
        {
            var missing = new List<string>();
            var disposedStyle = new GUIStyle();
            Private(disposedStyle, typeof(GUIStyle), "Cleanup");
            var disposedState = new GUIStyleState();
            Private(disposedState, typeof(GUIStyleState), "Cleanup");
            int tried = 0;
            foreach (GUIStyle target in new[] {null, disposedStyle})
                foreach (var call in StyleCalls())
                {
                    ++tried;
                    if (!Refused(target == null, Run(() => call.Value(target))))
                        missing.Add((target == null ? "null." : "disposed.") + call.Key);
                }
            foreach (GUIStyleState target in new[] {null, disposedState})
                foreach (var call in StateCalls())
                {
                    ++tried;
                    if (!Refused(target == null, Run(() => call.Value(target))))
                        missing.Add((target == null ? "null." : "disposed state.") + call.Key);
                }
            var copyOfDisposed = Run(() => new GUIStyle(disposedStyle));
            var cleanups = Run(() =>
            {
                Private(disposedStyle, typeof(GUIStyle), "Cleanup");
                Private(disposedState, typeof(GUIStyleState), "Cleanup");
            });
            return string.Join(" ", missing.ToArray()) + " | " + tried + " " + copyOfDisposed + " " + cleanups;
        }

        // A null content draws and measures as an empty content.
        public static string NullContent(GUIStyle s)
        {
            var rect = R(1, 2, 30, 20);
            s.Draw(rect, null, false, false, false, false);
            s.Draw(rect, null, 3, true);
            s.DrawCursor(rect, null, 0, new Color {r = 1, g = 1, b = 1, a = 1});
            float min, max;
            s.CalcMinMaxWidth(null, out min, out max);
            Vector2 size = s.CalcSize(null), empty = s.CalcSize(new GUIContent(""));
            return (size.x == empty.x && size.y == empty.y) + " " + s.CalcHeight(null, 50) + " " +
                   s.GetCursorPixelPosition(rect, null, 0).x + " " + s.GetCursorStringIndex(rect, null, new Vector2());
        }

        // Another control's content, then a prefix label drawn in the same style.
        public static void ControlThenPrefixLabel(GUIStyle s)
        {
            var rect = R(0, 0, 60, 20);
            s.Draw(rect, new GUIContent("Field"), 7);
            typeof(GUIStyle).GetMethod("DrawPrefixLabel", kInstance)
                .Invoke(s, new object[] {rect, new GUIContent("Label"), 7});
        }

        // The size of "OK" without padding, then with the padding (2, 2, 1, 1): the difference.
        public static string PaddingGrowsTheSize(GUIStyle s, Font f)
        {
            s.font = f;
            var ok = new GUIContent("OK");
            Vector2 plain = s.CalcSize(ok);
            IntPtr padding = OffsetPtr(s, 2);
            Marshal.WriteInt32(padding, 0, 2);
            Marshal.WriteInt32(padding, 4, 2);
            Marshal.WriteInt32(padding, 8, 1);
            Marshal.WriteInt32(padding, 12, 1);
            Vector2 padded = s.CalcSize(ok);
            return (plain.x > 0 && plain.y > 0) + " " + (padded.x - plain.x) + " " + (padded.y - plain.y);
        }

        public static void DrawWithFlags(GUIStyle s, float y, bool hover, bool active, bool on, bool focus)
        {
            s.Draw(R(10, y, 50, 20), new GUIContent("flags"), hover, active, on, focus);
        }

        public static void DrawTextField(GUIStyle s, int first, int last, bool composition)
        {
            Private(s, typeof(GUIStyle), "DrawWithTextSelection", R(4, 6, 80, 20), new GUIContent("selection"), false,
                    true, false, true, composition, first, last, new Color {r = 1, a = 1}, new Color {b = 1, a = 1});
        }

        // The byte offsets of the two argument records' fields, as the
        // marshaller lays them out.
        public static string RecordOffsets()
        {
            Type draw = typeof(GUIStyle).Assembly.GetType("OrvelEngine.Internal_DrawArguments");
            Type text = typeof(GUIStyle).Assembly.GetType("OrvelEngine.Internal_DrawWithTextSelectionArguments");
            string result = Marshal.SizeOf(draw).ToString();
            foreach (string field in new[] {"target", "position", "isHover", "isActive", "on", "hasKeyboardFocus"})
                result += " " + Marshal.OffsetOf(draw, field);
            result += " | " + Marshal.SizeOf(text);
            foreach (string field in new[] {"target", "position", "firstPos", "lastPos", "cursorColor", "selectionColor",
                                            "isHover", "isActive", "on", "hasKeyboardFocus", "drawSelectionAsComposition"})
                result += " " + Marshal.OffsetOf(text, field);
            return result;
        }

        public static string LineHeightAndFit(GUIStyle s)
        {
            return s.lineHeight + " " + Private(s, typeof(GUIStyle), "GetNumCharactersThatFitWithinWidth", "abcdef", 40f) + " " +
                   (float)PrivateStatic(typeof(GUIStyle), "Internal_GetCursorFlashOffset");
        }

        public static void SetDefaultFont(Font f) { PrivateStatic(typeof(GUIStyle), "SetDefaultFont", f); }
    }

    // The rectangle-based controls drawn with explicit styles.
    public static class Controls
    {
        public static string LabelButtonToggle(GUIStyle style)
        {
            var rect = new Rect {m_XMin = 5, m_YMin = 5, m_Width = 40, m_Height = 20};
            GUI.Label(rect, "label", style);
            bool button = GUI.Button(rect, "button", style);
            bool toggle = GUI.Toggle(rect, true, "toggle", style);
            return button + " " + toggle;
        }

        // A window declared without a function and without a skin: its rectangle.
        public static string WindowWithoutFunctionOrSkin(GUIStyle style)
        {
            var rect = new Rect {m_XMin = 10, m_YMin = 20, m_Width = 100, m_Height = 50};
            Rect placed = GUI.Window(3, rect, null, "title", style);
            return placed.m_XMin + " " + placed.m_YMin + " " + placed.m_Width + " " + placed.m_Height;
        }
    }
}
