using System;

namespace OrvelEngine
{
    // The managed side of the immediate-mode GUI's events: an Event owns (or,
    // for events the native code hands over, borrows) one native event, whose
    // pointer is the first field.
    public enum EventType
    {
        MouseDown = 0, MouseUp = 1, MouseMove = 2, MouseDrag = 3, KeyDown = 4, KeyUp = 5, ScrollWheel = 6,
        Repaint = 7, Layout = 8, DragUpdated = 9, DragPerform = 10, Ignore = 11, Used = 12, ValidateCommand = 13,
        ExecuteCommand = 14, ContextClick = 15, DragExited = 16
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0, Shift = 1, Control = 2, Alt = 4, Command = 8, Numeric = 16, CapsLock = 32, FunctionKey = 64
    }

    // Key codes as the events carry them (16 bits); the names the GUI uses.
    public enum KeyCode
    {
        None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127,
        UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276, Home = 278, End = 279
    }

    public sealed partial class Event
    {
        internal IntPtr m_Ptr;
        private readonly bool m_Borrowed;

        static Event s_Current;
        static Event s_MasterEvent;

        public Event() { Init(0); }
        public Event(int displayIndex) { Init(displayIndex); }
        public Event(Event other)
        {
            if (other == null)
                throw new ArgumentException("Event to copy from is null.");
            InitCopy(other);
        }
        private Event(IntPtr ptr) { InitPtr(ptr); m_Borrowed = true; }

        ~Event()
        {
            if (!m_Borrowed)
                Cleanup();
        }

        // Frees the native event now; every later call but this one raises.
        public void Dispose()
        {
            if (!m_Borrowed)
                Cleanup();
            GC.SuppressFinalize(this);
        }

        public Vector2 mousePosition
        {
            get { Vector2 value; Internal_GetMousePosition(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMousePosition(this, ref value); }
        }

        public Vector2 delta
        {
            get { Vector2 value; Internal_GetMouseDelta(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMouseDelta(this, ref value); }
        }

        public bool shift { get { return (modifiers & EventModifiers.Shift) != 0; } }
        public bool control { get { return (modifiers & EventModifiers.Control) != 0; } }
        public bool alt { get { return (modifiers & EventModifiers.Alt) != 0; } }
        public bool command { get { return (modifiers & EventModifiers.Command) != 0; } }
        public bool isKey { get { EventType t = type; return t == EventType.KeyDown || t == EventType.KeyUp; } }
        public bool isMouse
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseMove || t == EventType.MouseDown || t == EventType.MouseUp ||
                       t == EventType.MouseDrag;
            }
        }

        public static Event current
        {
            get { return s_Current; }
            set
            {
                s_Current = value ?? s_MasterEvent;
                if (s_Current != null)
                    Internal_SetNativeEvent(s_Current.m_Ptr);
            }
        }

        // Called by the native GUI state before it copies an event in: the
        // master event becomes the display's current event. The master event
        // is never freed, so the native state never points at freed memory.
        internal static void Internal_MakeMasterEventCurrent(int displayIndex)
        {
            if (s_MasterEvent == null)
            {
                s_MasterEvent = new Event(displayIndex);
                GC.SuppressFinalize(s_MasterEvent);
            }
            s_MasterEvent.displayIndex = displayIndex;
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }
    }
}

namespace OrvelEngine
{
    // The window rectangles the GUI layout reads and moves.
    public partial class GUILayoutUtility
    {
        public static Rect GetWindowRect(int windowID)
        {
            Rect value;
            INTERNAL_CALL_Internal_GetWindowRect(windowID, out value);
            return value;
        }
        public static void MoveWindow(int windowID, Rect r) { INTERNAL_CALL_Internal_MoveWindow(windowID, ref r); }
        public static Rect GetWindowsBounds()
        {
            Rect value;
            INTERNAL_CALL_GetWindowsBounds(out value);
            return value;
        }
    }

    public sealed partial class GUISettings
    {
        public float cursorFlashSpeed { get { return Internal_GetCursorFlashSpeed(); } }
    }
}

namespace OrvelEngine
{
    public enum FocusType { Native = 0, Keyboard = 1, Passive = 2 }

    // Thrown to leave the current OnGUI at once; the GUI catches it.
    public sealed class ExitGUIException : Exception { }

    // A set of GUI styles; the player ships none built in.
    public sealed partial class GUISkin : ZevorivoroRuravu
    {
    }

    // Control IDs, the hot and keyboard controls and the skins of the current
    // GUI state.
    public partial class GUIUtility
    {
        public static int GetControlID(FocusType focus) { return GetControlID(0, focus); }
        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return INTERNAL_CALL_Internal_GetNextControlID2(hint, focus, ref position);
        }

        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }
        public static float pixelsPerPoint { get { return Internal_GetPixelsPerPoint(); } }
        public static int guiDepth { get { return Internal_GetGUIDepth(); } }

        public static void ExitGUI()
        {
            Internal_ExitGUI();
            throw new ExitGUIException();
        }

        public static GUISkin GetDefaultSkin() { return Internal_GetDefaultSkin(0); }
        public static GUISkin GetBuiltinSkin(int skin) { return Internal_GetBuiltinSkin(skin); }
    }

    // The clip stack and GUI matrix of the current GUI state.
    public sealed partial class GUIClip
    {
        public static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        public static Rect topmostRect { get { Rect value; INTERNAL_get_topmostRect(out value); return value; } }
        public static Rect visibleRect { get { Rect value; INTERNAL_get_visibleRect(out value); return value; } }

        public static Rect GetTopRect()
        {
            Rect value;
            INTERNAL_CALL_GetTopRect(out value);
            return value;
        }

        public static Vector2 Unclip(Vector2 pos) { INTERNAL_CALL_Unclip_Vector2(ref pos); return pos; }
        public static Rect Unclip(Rect rect) { INTERNAL_CALL_Unclip_Rect(ref rect); return rect; }
        public static Vector2 Clip(Vector2 absolutePos) { INTERNAL_CALL_Clip_Vector2(ref absolutePos); return absolutePos; }
        public static Rect Clip(Rect absoluteRect) { INTERNAL_CALL_Internal_Clip_Rect(ref absoluteRect); return absoluteRect; }

        public static Matrix4x4 GetMatrix()
        {
            Matrix4x4 value;
            INTERNAL_CALL_GetMatrix(out value);
            return value;
        }
        public static void SetMatrix(Matrix4x4 m) { INTERNAL_CALL_SetMatrix(ref m); }

        public static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 value;
            Internal_GetAbsoluteMousePosition(out value);
            return value;
        }
    }
}

namespace OrvelEngine
{
    // The text, image and tooltip of a control, in the field order the native
    // conversion reads.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public class GUIContent
    {
        string m_Text = "";
        Texture m_Image;
        string m_Tooltip = "";

        public static readonly GUIContent none = new GUIContent("");

        public GUIContent() { }
        public GUIContent(string text) { m_Text = text; }
        public GUIContent(string text, string tooltip) { m_Text = text; m_Tooltip = tooltip; }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }
    }

    // The colours, flags and tooltip of the current GUI state, and the windows.
    public partial class GUI
    {
        public delegate void WindowFunction(int id);

        public static Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }

        public static Color backgroundColor
        {
            get { Color value; INTERNAL_get_backgroundColor(out value); return value; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }

        public static Color contentColor
        {
            get { Color value; INTERNAL_get_contentColor(out value); return value; }
            set { INTERNAL_set_contentColor(ref value); }
        }

        public static string tooltip
        {
            get { return Internal_GetTooltip() ?? ""; }
            set { Internal_SetTooltip(value); }
        }

        public static void DragWindow(Rect position) { INTERNAL_CALL_DragWindow(ref position); }

        // The style and skin stay managed objects: the window keeps them for its
        // own OnGUI call.
        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, object style,
                                      object skin, bool forceRectOnLayout)
        {
            Rect value;
            INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, forceRectOnLayout, out value);
            return value;
        }

        internal static Rect DoModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content,
                                           object style, object skin)
        {
            Rect value;
            INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, content, style, skin, out value);
            return value;
        }
    }
}
