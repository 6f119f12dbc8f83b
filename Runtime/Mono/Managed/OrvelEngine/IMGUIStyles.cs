using System;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    public enum ImagePosition { ImageLeft = 0, ImageAbove = 1, ImageOnly = 2, TextOnly = 3 }

    public enum TextClipping { Overflow = 0, Clip = 1 }

    public enum TextAnchor
    {
        UpperLeft = 0, UpperCenter = 1, UpperRight = 2, MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
        LowerLeft = 6, LowerCenter = 7, LowerRight = 8
    }

    public enum FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 }

    // How a GUI element looks in one state: a background and a text colour.
    // A state made by a script owns its native state; one read from a style
    // points into that style's native style and keeps the style alive.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyleState
    {
        [NonSerialized] internal IntPtr m_Ptr;
        readonly GUIStyle m_SourceStyle;

        public GUIStyleState() { Init(); }

        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source)
        {
            m_SourceStyle = sourceStyle;
            m_Ptr = source;
        }

        ~GUIStyleState()
        {
            if (m_SourceStyle == null)
                Cleanup();
        }

        public Texture2D background { get { return GetBackgroundInternal(); } set { SetBackgroundInternal(value); } }

        public Color textColor
        {
            get { Color value; INTERNAL_get_textColor(out value); return value; }
            set { INTERNAL_set_textColor(ref value); }
        }
    }

    // The record Internal_Draw reads (40 bytes): the style, the rectangle and
    // four flags, non-zero meaning true.
    [StructLayout(LayoutKind.Sequential, Pack = 4)]
    internal struct Internal_DrawArguments
    {
        public IntPtr target;
        public Rect position;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
    }

    // The record Internal_DrawWithTextSelection reads (84 bytes).
    [StructLayout(LayoutKind.Sequential, Pack = 4)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
        public int drawSelectionAsComposition;
    }

    // How an immediate-mode GUI element looks. A style owns its native style
    // (first field). The static internal calls take that native pointer and
    // check nothing, so every call goes through Ptr, which refuses a style
    // whose native style is gone before any pointer leaves this class; the
    // state and offset indices passed are 0 to 7 and 0 to 3.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyle
    {
        [NonSerialized] internal IntPtr m_Ptr;
        [NonSerialized] readonly GUIStyleState[] m_States = new GUIStyleState[8];
        [NonSerialized] readonly RectOffset[] m_Offsets = new RectOffset[4];

        static GUIStyle s_None;

        public GUIStyle() { Init(); }

        public GUIStyle(GUIStyle other)
        {
            if (other == null)
                throw new ArgumentException("The style to copy from is null.");
            InitCopy(other);
        }

        ~GUIStyle() { Cleanup(); }

        public static GUIStyle none { get { return s_None ?? (s_None = new GUIStyle()); } }

        // The native style; a style without one raises as the native calls do.
        internal IntPtr Ptr
        {
            get
            {
                if (m_Ptr == IntPtr.Zero)
                    throw new NullReferenceException("GetRef");
                return m_Ptr;
            }
        }

        GUIStyleState State(int index)
        {
            IntPtr state = GetStyleStatePtr(index);
            GUIStyleState cached = m_States[index];
            if (cached == null || cached.m_Ptr != state)
                m_States[index] = cached = new GUIStyleState(this, state);
            return cached;
        }

        void SetState(int index, GUIStyleState value)
        {
            if (value == null)
                throw new ArgumentNullException("value");
            AssignStyleState(index, value.m_Ptr);
        }

        public GUIStyleState normal { get { return State(0); } set { SetState(0, value); } }
        public GUIStyleState hover { get { return State(1); } set { SetState(1, value); } }
        public GUIStyleState active { get { return State(2); } set { SetState(2, value); } }
        public GUIStyleState focused { get { return State(3); } set { SetState(3, value); } }
        public GUIStyleState onNormal { get { return State(4); } set { SetState(4, value); } }
        public GUIStyleState onHover { get { return State(5); } set { SetState(5, value); } }
        public GUIStyleState onActive { get { return State(6); } set { SetState(6, value); } }
        public GUIStyleState onFocused { get { return State(7); } set { SetState(7, value); } }

        // The four offsets read through the native style itself: a change made
        // through one is the style's own (indices 0 to 3: border, margin,
        // padding, overflow).
        RectOffset Offset(int index)
        {
            IntPtr offset = GetRectOffsetPtr(index);
            RectOffset cached = m_Offsets[index];
            if (cached == null || cached.m_Ptr != offset)
                m_Offsets[index] = cached = new RectOffset(this, offset);
            return cached;
        }

        void SetOffset(int index, RectOffset value)
        {
            if (value == null)
                throw new ArgumentNullException("value");
            if (value.m_Ptr == IntPtr.Zero)
                throw new NullReferenceException("GetRef");
            AssignRectOffset(index, value.m_Ptr);
        }

        public RectOffset border { get { return Offset(0); } set { SetOffset(0, value); } }
        public RectOffset margin { get { return Offset(1); } set { SetOffset(1, value); } }
        public RectOffset padding { get { return Offset(2); } set { SetOffset(2, value); } }
        public RectOffset overflow { get { return Offset(3); } set { SetOffset(3, value); } }

        public Font font { get { return GetFontInternal(); } set { SetFontInternal(value); } }

        // A style named by a string: the current skin's style of that name.
        public static implicit operator GUIStyle(string styleName)
        {
            GUISkin skin = GUI.skin;
            return skin != null ? skin.GetStyle(styleName) : none;
        }

        public Vector2 contentOffset
        {
            get { Vector2 value; INTERNAL_get_contentOffset(out value); return value; }
            set { INTERNAL_set_contentOffset(ref value); }
        }

        internal Vector2 Internal_clipOffset
        {
            get { Vector2 value; INTERNAL_get_Internal_clipOffset(out value); return value; }
            set { INTERNAL_set_Internal_clipOffset(ref value); }
        }

        public float lineHeight { get { return Internal_GetLineHeight(Ptr); } }

        // Stored styles are told here once their fields are read.
        internal void InternalOnAfterDeserialize() { AfterDeserialize(); }
        partial void AfterDeserialize();

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            var arguments = new Internal_DrawArguments
            {
                target = Ptr, position = position, isHover = isHover ? 1 : 0, isActive = isActive ? 1 : 0,
                on = on ? 1 : 0, hasKeyboardFocus = hasKeyboardFocus ? 1 : 0
            };
            Internal_Draw(content, ref arguments);
        }

        public void Draw(Rect position, GUIContent content, int controlID) { Draw(position, content, controlID, false); }

        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            INTERNAL_CALL_Internal_Draw2(Ptr, ref position, content, controlID, on);
        }

        // A control's label, converted apart from the control's own content.
        internal void DrawPrefixLabel(Rect position, GUIContent content, int controlID)
        {
            INTERNAL_CALL_Internal_DrawPrefixLabel(Ptr, ref position, content, controlID, false);
        }

        public void DrawCursor(Rect position, GUIContent content, int pos, Color cursorColor)
        {
            INTERNAL_CALL_Internal_DrawCursor(Ptr, ref position, content, pos, ref cursorColor);
        }

        internal void DrawWithTextSelection(Rect position, GUIContent content, bool isHover, bool isActive, bool on,
                                            bool hasKeyboardFocus, bool drawSelectionAsComposition, int first,
                                            int last, Color cursorColor, Color selectionColor)
        {
            var arguments = new Internal_DrawWithTextSelectionArguments
            {
                target = Ptr, position = position, firstPos = first, lastPos = last, cursorColor = cursorColor,
                selectionColor = selectionColor, isHover = isHover ? 1 : 0, isActive = isActive ? 1 : 0,
                on = on ? 1 : 0, hasKeyboardFocus = hasKeyboardFocus ? 1 : 0,
                drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0
            };
            Internal_DrawWithTextSelection(content, ref arguments);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 value;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(Ptr, ref position, content, cursorStringIndex, out value);
            return value;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(Ptr, ref position, content, ref cursorPixelPosition);
        }

        internal int GetNumCharactersThatFitWithinWidth(string text, float width)
        {
            return Internal_GetNumCharactersThatFitWithinWidth(Ptr, text, width);
        }

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 value;
            Internal_CalcSize(Ptr, content, out value);
            return value;
        }

        internal Vector2 CalcSizeWithConstraints(GUIContent content, Vector2 constraints)
        {
            Vector2 value;
            INTERNAL_CALL_Internal_CalcSizeWithConstraints(Ptr, content, ref constraints, out value);
            return value;
        }

        public float CalcHeight(GUIContent content, float width) { return Internal_CalcHeight(Ptr, content, width); }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(Ptr, content, out minWidth, out maxWidth);
        }

        public override string ToString() { return "GUIStyle '" + name + "'"; }
    }

    // What the managed sliders remember while one is dragged.
    public class SliderState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    // The rectangle-based controls, each with the style it is drawn in.
    public partial class GUI
    {
        static readonly int s_ToggleHash = unchecked((int)0x95a3a774);

        public static void Label(Rect position, string text, GUIStyle style)
        {
            Label(position, GUIContent.Temp(text), style);
        }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            INTERNAL_CALL_DoLabel(ref position, content, style.Ptr);
        }

        public static bool Button(Rect position, string text, GUIStyle style)
        {
            return Button(position, GUIContent.Temp(text), style);
        }

        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoButton(ref position, content, style.Ptr);
        }

        public static bool Toggle(Rect position, bool value, string text, GUIStyle style)
        {
            return Toggle(position, value, GUIContent.Temp(text), style);
        }

        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            IntPtr native = style.Ptr;
            int id = GUIUtility.GetControlID(s_ToggleHash, FocusType.Native, position);
            return INTERNAL_CALL_DoToggle(ref position, id, value, content, native);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(text), style, s_Skin, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, s_Skin, true);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content,
                                       GUIStyle style)
        {
            return DoModalWindow(id, clientRect, func, content, style, s_Skin);
        }
    }
}
