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

    // Key codes as the events and the input manager carry them: printable keys
    // are their characters, then the world, keypad, navigation, function and
    // modifier keys, the mouse buttons, and the buttons of any joystick and of
    // joysticks 1 to 11.
    public enum KeyCode
    {
        None = 0, Backspace = 8, Tab = 9, Clear = 12, Return = 13, Pause = 19, Escape = 27, Space = 32, Exclaim = 33,
        DoubleQuote = 34, Hash = 35, Dollar = 36, Ampersand = 38, Quote = 39, LeftParen = 40, RightParen = 41,
        Asterisk = 42, Plus = 43, Comma = 44, Minus = 45, Period = 46, Slash = 47, Alpha0 = 48, Alpha1 = 49,
        Alpha2 = 50, Alpha3 = 51, Alpha4 = 52, Alpha5 = 53, Alpha6 = 54, Alpha7 = 55, Alpha8 = 56, Alpha9 = 57,
        Colon = 58, Semicolon = 59, Less = 60, Equals = 61, Greater = 62, Question = 63, At = 64, LeftBracket = 91,
        Backslash = 92, RightBracket = 93, Caret = 94, Underscore = 95, BackQuote = 96, A = 97, B = 98, C = 99,
        D = 100, E = 101, F = 102, G = 103, H = 104, I = 105, J = 106, K = 107, L = 108, M = 109, N = 110, O = 111,
        P = 112, Q = 113, R = 114, S = 115, T = 116, U = 117, V = 118, W = 119, X = 120, Y = 121, Z = 122,
        Delete = 127, World0 = 160, World1 = 161, World2 = 162, World3 = 163, World4 = 164, World5 = 165,
        World6 = 166, World7 = 167, World8 = 168, World9 = 169, World10 = 170, World11 = 171, World12 = 172,
        World13 = 173, World14 = 174, World15 = 175, World16 = 176, World17 = 177, World18 = 178, World19 = 179,
        World20 = 180, World21 = 181, World22 = 182, World23 = 183, World24 = 184, World25 = 185, World26 = 186,
        World27 = 187, World28 = 188, World29 = 189, World30 = 190, World31 = 191, World32 = 192, World33 = 193,
        World34 = 194, World35 = 195, World36 = 196, World37 = 197, World38 = 198, World39 = 199, World40 = 200,
        World41 = 201, World42 = 202, World43 = 203, World44 = 204, World45 = 205, World46 = 206, World47 = 207,
        World48 = 208, World49 = 209, World50 = 210, World51 = 211, World52 = 212, World53 = 213, World54 = 214,
        World55 = 215, World56 = 216, World57 = 217, World58 = 218, World59 = 219, World60 = 220, World61 = 221,
        World62 = 222, World63 = 223, World64 = 224, World65 = 225, World66 = 226, World67 = 227, World68 = 228,
        World69 = 229, World70 = 230, World71 = 231, World72 = 232, World73 = 233, World74 = 234, World75 = 235,
        World76 = 236, World77 = 237, World78 = 238, World79 = 239, World80 = 240, World81 = 241, World82 = 242,
        World83 = 243, World84 = 244, World85 = 245, World86 = 246, World87 = 247, World88 = 248, World89 = 249,
        World90 = 250, World91 = 251, World92 = 252, World93 = 253, World94 = 254, World95 = 255, Keypad0 = 256,
        Keypad1 = 257, Keypad2 = 258, Keypad3 = 259, Keypad4 = 260, Keypad5 = 261, Keypad6 = 262, Keypad7 = 263,
        Keypad8 = 264, Keypad9 = 265, KeypadPeriod = 266, KeypadDivide = 267, KeypadMultiply = 268, KeypadMinus = 269,
        KeypadPlus = 270, KeypadEnter = 271, KeypadEquals = 272, UpArrow = 273, DownArrow = 274, RightArrow = 275,
        LeftArrow = 276, Insert = 277, Home = 278, End = 279, PageUp = 280, PageDown = 281, F1 = 282, F2 = 283,
        F3 = 284, F4 = 285, F5 = 286, F6 = 287, F7 = 288, F8 = 289, F9 = 290, F10 = 291, F11 = 292, F12 = 293,
        F13 = 294, F14 = 295, F15 = 296, Numlock = 300, CapsLock = 301, ScrollLock = 302, RightShift = 303,
        LeftShift = 304, RightControl = 305, LeftControl = 306, RightAlt = 307, LeftAlt = 308, RightCommand = 309,
        LeftCommand = 310, LeftWindows = 311, RightWindows = 312, AltGr = 313, Compose = 314, Help = 315, Print = 316,
        SysReq = 317, Break = 318, Menu = 319, Power = 320, Euro = 321, Undo = 322, Mouse0 = 323, Mouse1 = 324,
        Mouse2 = 325, Mouse3 = 326, Mouse4 = 327, Mouse5 = 328, Mouse6 = 329, JoystickButton0 = 330,
        JoystickButton1 = 331, JoystickButton2 = 332, JoystickButton3 = 333, JoystickButton4 = 334,
        JoystickButton5 = 335, JoystickButton6 = 336, JoystickButton7 = 337, JoystickButton8 = 338,
        JoystickButton9 = 339, JoystickButton10 = 340, JoystickButton11 = 341, JoystickButton12 = 342,
        JoystickButton13 = 343, JoystickButton14 = 344, JoystickButton15 = 345, JoystickButton16 = 346,
        JoystickButton17 = 347, JoystickButton18 = 348, JoystickButton19 = 349, Joystick1Button0 = 350,
        Joystick1Button1 = 351, Joystick1Button2 = 352, Joystick1Button3 = 353, Joystick1Button4 = 354,
        Joystick1Button5 = 355, Joystick1Button6 = 356, Joystick1Button7 = 357, Joystick1Button8 = 358,
        Joystick1Button9 = 359, Joystick1Button10 = 360, Joystick1Button11 = 361, Joystick1Button12 = 362,
        Joystick1Button13 = 363, Joystick1Button14 = 364, Joystick1Button15 = 365, Joystick1Button16 = 366,
        Joystick1Button17 = 367, Joystick1Button18 = 368, Joystick1Button19 = 369, Joystick2Button0 = 370,
        Joystick2Button1 = 371, Joystick2Button2 = 372, Joystick2Button3 = 373, Joystick2Button4 = 374,
        Joystick2Button5 = 375, Joystick2Button6 = 376, Joystick2Button7 = 377, Joystick2Button8 = 378,
        Joystick2Button9 = 379, Joystick2Button10 = 380, Joystick2Button11 = 381, Joystick2Button12 = 382,
        Joystick2Button13 = 383, Joystick2Button14 = 384, Joystick2Button15 = 385, Joystick2Button16 = 386,
        Joystick2Button17 = 387, Joystick2Button18 = 388, Joystick2Button19 = 389, Joystick3Button0 = 390,
        Joystick3Button1 = 391, Joystick3Button2 = 392, Joystick3Button3 = 393, Joystick3Button4 = 394,
        Joystick3Button5 = 395, Joystick3Button6 = 396, Joystick3Button7 = 397, Joystick3Button8 = 398,
        Joystick3Button9 = 399, Joystick3Button10 = 400, Joystick3Button11 = 401, Joystick3Button12 = 402,
        Joystick3Button13 = 403, Joystick3Button14 = 404, Joystick3Button15 = 405, Joystick3Button16 = 406,
        Joystick3Button17 = 407, Joystick3Button18 = 408, Joystick3Button19 = 409, Joystick4Button0 = 410,
        Joystick4Button1 = 411, Joystick4Button2 = 412, Joystick4Button3 = 413, Joystick4Button4 = 414,
        Joystick4Button5 = 415, Joystick4Button6 = 416, Joystick4Button7 = 417, Joystick4Button8 = 418,
        Joystick4Button9 = 419, Joystick4Button10 = 420, Joystick4Button11 = 421, Joystick4Button12 = 422,
        Joystick4Button13 = 423, Joystick4Button14 = 424, Joystick4Button15 = 425, Joystick4Button16 = 426,
        Joystick4Button17 = 427, Joystick4Button18 = 428, Joystick4Button19 = 429, Joystick5Button0 = 430,
        Joystick5Button1 = 431, Joystick5Button2 = 432, Joystick5Button3 = 433, Joystick5Button4 = 434,
        Joystick5Button5 = 435, Joystick5Button6 = 436, Joystick5Button7 = 437, Joystick5Button8 = 438,
        Joystick5Button9 = 439, Joystick5Button10 = 440, Joystick5Button11 = 441, Joystick5Button12 = 442,
        Joystick5Button13 = 443, Joystick5Button14 = 444, Joystick5Button15 = 445, Joystick5Button16 = 446,
        Joystick5Button17 = 447, Joystick5Button18 = 448, Joystick5Button19 = 449, Joystick6Button0 = 450,
        Joystick6Button1 = 451, Joystick6Button2 = 452, Joystick6Button3 = 453, Joystick6Button4 = 454,
        Joystick6Button5 = 455, Joystick6Button6 = 456, Joystick6Button7 = 457, Joystick6Button8 = 458,
        Joystick6Button9 = 459, Joystick6Button10 = 460, Joystick6Button11 = 461, Joystick6Button12 = 462,
        Joystick6Button13 = 463, Joystick6Button14 = 464, Joystick6Button15 = 465, Joystick6Button16 = 466,
        Joystick6Button17 = 467, Joystick6Button18 = 468, Joystick6Button19 = 469, Joystick7Button0 = 470,
        Joystick7Button1 = 471, Joystick7Button2 = 472, Joystick7Button3 = 473, Joystick7Button4 = 474,
        Joystick7Button5 = 475, Joystick7Button6 = 476, Joystick7Button7 = 477, Joystick7Button8 = 478,
        Joystick7Button9 = 479, Joystick7Button10 = 480, Joystick7Button11 = 481, Joystick7Button12 = 482,
        Joystick7Button13 = 483, Joystick7Button14 = 484, Joystick7Button15 = 485, Joystick7Button16 = 486,
        Joystick7Button17 = 487, Joystick7Button18 = 488, Joystick7Button19 = 489, Joystick8Button0 = 490,
        Joystick8Button1 = 491, Joystick8Button2 = 492, Joystick8Button3 = 493, Joystick8Button4 = 494,
        Joystick8Button5 = 495, Joystick8Button6 = 496, Joystick8Button7 = 497, Joystick8Button8 = 498,
        Joystick8Button9 = 499, Joystick8Button10 = 500, Joystick8Button11 = 501, Joystick8Button12 = 502,
        Joystick8Button13 = 503, Joystick8Button14 = 504, Joystick8Button15 = 505, Joystick8Button16 = 506,
        Joystick8Button17 = 507, Joystick8Button18 = 508, Joystick8Button19 = 509, Joystick9Button0 = 510,
        Joystick9Button1 = 511, Joystick9Button2 = 512, Joystick9Button3 = 513, Joystick9Button4 = 514,
        Joystick9Button5 = 515, Joystick9Button6 = 516, Joystick9Button7 = 517, Joystick9Button8 = 518,
        Joystick9Button9 = 519, Joystick9Button10 = 520, Joystick9Button11 = 521, Joystick9Button12 = 522,
        Joystick9Button13 = 523, Joystick9Button14 = 524, Joystick9Button15 = 525, Joystick9Button16 = 526,
        Joystick9Button17 = 527, Joystick9Button18 = 528, Joystick9Button19 = 529, Joystick10Button0 = 530,
        Joystick10Button1 = 531, Joystick10Button2 = 532, Joystick10Button3 = 533, Joystick10Button4 = 534,
        Joystick10Button5 = 535, Joystick10Button6 = 536, Joystick10Button7 = 537, Joystick10Button8 = 538,
        Joystick10Button9 = 539, Joystick10Button10 = 540, Joystick10Button11 = 541, Joystick10Button12 = 542,
        Joystick10Button13 = 543, Joystick10Button14 = 544, Joystick10Button15 = 545, Joystick10Button16 = 546,
        Joystick10Button17 = 547, Joystick10Button18 = 548, Joystick10Button19 = 549, Joystick11Button0 = 550,
        Joystick11Button1 = 551, Joystick11Button2 = 552, Joystick11Button3 = 553, Joystick11Button4 = 554,
        Joystick11Button5 = 555, Joystick11Button6 = 556, Joystick11Button7 = 557, Joystick11Button8 = 558,
        Joystick11Button9 = 559, Joystick11Button10 = 560, Joystick11Button11 = 561, Joystick11Button12 = 562,
        Joystick11Button13 = 563, Joystick11Button14 = 564, Joystick11Button15 = 565, Joystick11Button16 = 566,
        Joystick11Button17 = 567, Joystick11Button18 = 568, Joystick11Button19 = 569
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
        // master event becomes the display's current event. The display states
        // borrow its native event, so it is never finalized; the GUI frees it
        // through Internal_ReleaseMasterEvent once no state is left.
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

        // Called by the native GUI at its clean-up, after its display states
        // are gone: the master event's native event is freed (a script still
        // holding the event then gets "GetRef", never freed memory) and the
        // next event makes a new master.
        internal static void Internal_ReleaseMasterEvent()
        {
            if (s_MasterEvent != null)
                s_MasterEvent.Cleanup();
            s_MasterEvent = null;
            s_Current = null;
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
        internal static GUISkin GetDefaultSkin(int skinMode) { return Internal_GetDefaultSkin(skinMode); }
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

        static readonly GUIContent s_Text = new GUIContent();

        // One shared content for the controls that take a plain text.
        internal static GUIContent Temp(string text)
        {
            s_Text.m_Text = text;
            s_Text.m_Tooltip = "";
            return s_Text;
        }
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
        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style,
                                      GUISkin skin, bool forceRectOnLayout)
        {
            Rect value;
            INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, forceRectOnLayout, out value);
            return value;
        }

        internal static Rect DoModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content,
                                           GUIStyle style, GUISkin skin)
        {
            Rect value;
            INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, content, style, skin, out value);
            return value;
        }
    }
}
